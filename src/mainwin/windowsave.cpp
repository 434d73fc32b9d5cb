#include "mainwin/windowsave.h"

#include "base/winstate.h"
#include "files/filesave.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/frmmain.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

// The open-document row of a file window follows a new path (windows 1..8; the user
// windows' rows name the files in the instrument and stay); a new window records the path it
// was saved under.
void RowFollows(const QByteArray& doc)
{
    const int n = DocByte(doc, HdrWinNo);
    if (n < 1 || n > DocSlotCount)
        return;
    const QByteArray path = PaddedPath(DocPathBytes(doc), DocPathLen);
    switch (DocKind(doc)) {
    case WinArrFile:
        ArrDocTab[n].Path = path;
        break;
    case WinPrgFile:
        PrgDocTab[n].Path = path;
        PrgDocTab[n].Pgg = DocByte(doc, HdrPrgIsPgg) != 0 ? 1 : 0;
        break;
    case WinStyFile:
        StyDocTab[n].Path = path;
        break;
    case WinGblFile:
        GblDocTab[n].Path = path;
        break;
    // A new window saved under a name has that file open from now on.
    case WinArrNew:
        ArrNewPath[n] = DocPathBytes(doc);
        break;
    case WinStyNew:
        StyNewPath[n] = DocPathBytes(doc);
        break;
    case WinPrgNew:
        PrgNewPath[n] = DocPathBytes(doc);
        break;
    default:
        break;
    }
}

int TakeBack(ChildWindow& window, const SaveOutcome& saved)
{
    window.Tag = saved.doc;
    window.Files = saved.files;
    if (saved.styTaken)
        window.StyBlockTaken(saved.styMoved);
    if (saved.pathChanged) {
        window.setWindowTitle(WinCaptionMake(window.Tag));
        RowFollows(window.Tag);
        if (frmMain* main = frmMain::instance())
            main->MainMenuAgg();
    }
    return saved.result;
}

} // namespace

int DocSave(ChildWindow& window)
{
    return TakeBack(window, DocSave(window.Tag, window.Files));
}

int DocSaveAs(ChildWindow& window)
{
    return TakeBack(window, DocSaveAs(window.Tag, window.Files));
}

int ArrSaveOnClose(ChildWindow& window)
{
    return TakeBack(window, ArrSaveOnClose(window.Tag, window.Files));
}

} // namespace v40
