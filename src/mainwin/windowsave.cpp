#include "mainwin/windowsave.h"

#include "base/winstate.h"
#include "files/filesave.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/windesign.h"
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

// Every other window showing the style file a save left as it is now follows it: it shows
// what the file holds, unless it holds style changes of its own, which its save brings in.
void StyFileFollowers(const ChildWindow& saver, const QString& styFile)
{
    frmMain* main = frmMain::instance();
    if (!main || styFile.isEmpty())
        return;
    bool followed = false;
    for (ChildWindow* other : main->Children()) {
        if (other == &saver)
            continue;
        const StyFollow follow = StyFileFollow(other->Tag, other->Files, styFile);
        if (!follow.shown)
            continue;
        other->Tag = follow.doc;
        other->Files = follow.files;
        other->StyBlockShow();
        followed = true;
    }
    if (followed)
        main->MainMenuAgg();
}

// Show Styles opens a style window on its arrangement window's own block (StyDocTab's
// ArrLinked); the two find each other by the path they share. Once a Save As gives either of
// them another path they show different files: the style window goes on as a window on its
// own file, and neither takes the other's styles again, nor does an arrangement window opened
// later on the old path.
void StyBlockSharingEnds(const ChildWindow& window, const QString& pathBefore)
{
    if (DocPathOf(window.Tag) == pathBefore)
        return;
    int n = 0;
    if (window.Kind() == WinStyFile)
        n = DocByte(window.Tag, HdrWinNo);
    else if (window.Kind() == WinArrFile)
        n = OpenWindowOf(StyDocTab, FrmStyUNInst, pathBefore);
    if (n >= 1 && n <= DocSlotCount)
        StyDocTab[n].ArrLinked = 0;
}

int TakeBack(ChildWindow& window, const SaveOutcome& saved)
{
    const QString pathBefore = DocPathOf(window.Tag);
    window.Tag = saved.doc;
    window.Files = saved.files;
    if (saved.pathChanged)
        StyBlockSharingEnds(window, pathBefore);
    if (saved.styTaken)
        window.StyBlockTaken(saved.styMoved);
    StyFileFollowers(window, saved.styFile);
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
