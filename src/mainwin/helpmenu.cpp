// The main window's members that open the user guide, the About box and the notebook.
#include "mainwin/frmmain.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "files/fileio.h"
#include "mainwin/childwindow.h"
#include "mainwin/frmguida.h"
#include "mainwin/guidetext.h"
#include "mainwin/openers.h"
#include "mainwin/windowclasses.h"

#include <limits>

namespace v40 {

namespace {

constexpr int TextOpening = 111; // "Apertura di " / "Opening "
constexpr int ErrFileNotFound = 27; // "File assente" / "File not found"

} // namespace

void frmMain::mnuGuida_Click()
{
    const QString path = LangIndex == 1 ? GuideFileIt : GuideFileEn;
    MsgTitle = LangText(TextOpening) + FileNameOnly(path);
    // Read whole, whatever its length; an empty guide is an empty text.
    const RawFile file = ReadFileHead(path, std::numeric_limits<qint64>::max(), MsgTitle, true);
    const bool emptyFile = file.status == ReadStatus::Missing && file.size == 0 && RegularFileExists(path);
    if (file.status != ReadStatus::Read && !emptyFile) {
        ErrMsg(ErrFileNotFound, MsgTitle);
        return;
    }
    GuideText = GuideTextOf(file.bytes);
    ShowChild(FrmGuidaInst, NewFrmGuida);
    GuideText.clear(); // an open viewer keeps the text it loaded
}

void frmMain::mnuInfo_Click()
{
    ShowChild(FrmAboutInst, NewFrmAbout);
}

void frmMain::mnuBloccoNote_Click()
{
    ShowChild(FrmBloccoNoteInst, NewFrmBloccoNote);
}

} // namespace v40
