// The File menu of the main window: New, Open, Save, Save file as and the recent files.
// (Close and Exit, and the other menus, are in mainwin/frmmain.cpp.)
#include "mainwin/frmmain.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/arrrecord.h"
#include "files/dbarr.h"
#include "files/docslots.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/fileopen.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/openers.h"
#include "mainwin/recentfiles.h"
#include "mainwin/windowclasses.h"
#include "mainwin/windowsave.h"
#include "platform/bytes.h"

#include <QLineEdit>
#include <array>

namespace v40 {

namespace {

constexpr int ErrBadFormat = 4;    // "Error reading _"
constexpr int ErrFileNotFoundX = 5; // "File _ not found"
constexpr int ErrAlreadyOpen = 16; // "File already open"
constexpr int ErrNotFound = 27;    // "File not found"

// The lowest number 1..8 whose mark is 0, else 0.
int FirstFree(const std::array<uint8_t, 9>& marks)
{
    for (int n = 1; n <= DocSlotCount; ++n)
        if (marks[n] == 0)
            return n;
    return 0;
}

bool GblRowFree()
{
    for (int n = 1; n <= DocSlotCount; ++n)
        if (GblDocTab[n].State == 0)
            return true;
    return false;
}

QString Joined(const QString& folder, const QString& name, const QString& ext)
{
    return folder + QLatin1Char('/') + name + QLatin1Char('.') + ext;
}

// The window just opened on the file FileOpenDlg read remembers that file as named on disk,
// so its Save writes it again (never another file differing only in the extension's case).
void RemembersOpenedFile(ChildWindow* window)
{
    if (window)
        window->Files.file = OpenedFile;
}

// A recent entry without geometry (a new entry, or one whose window never closed) opens
// its window as a new document does: at 0, 0 in its natural size. So does one whose size
// is not a size at all (a damaged settings file), never as a window of no size.
bool HasGeometry(const RecentFileRec& entry)
{
    return entry.Width > 0 && entry.Height > 0;
}

} // namespace

// ---- New ----

void frmMain::mnuNuovoArr_Click()
{
    if (ArrFileRead(ArrAFile) != ReadOk) {
        ErrMsg(ErrFileNotFoundX, AppTitle, ArrAFile);
        return;
    }
    // The new document is d40ArrA's header with 64 empty arrangements.
    for (int k = 0; k < ArrRecordCount; ++k)
        ArrRecordStore(ArrFileBuf, k, ArrRecord{});
    const int n = FirstFree(ArrNewUsed);
    ArrNewSlot = n;
    if (n != 0) {
        SetItemEnabled("mnuWindow", true);
        ArrNewUsed[n] = 1;
        ArrNewPath[n].clear();
        ShowChild(FrmArrNewInst[n], NewFrmArrNew);
    }
    if (FirstFree(ArrNewUsed) == 0)
        SetItemEnabled("mnuNuovoArr", false);
}

void frmMain::mnuNuovoSty_Click()
{
    const int n = FirstFree(StyNewUsed);
    StyNewSlot = n;
    if (n != 0) {
        FilePath = StyBuiltinFile;
        switch (StyFileRead(FilePath)) {
        case StyBsqReadOk:
            break;
        case StyBsqReadMissing:
            ErrMsg(ErrFileNotFoundX, windowTitle(), QStringLiteral("d40Sty"));
            return;
        default:
            ErrMsg(ErrBadFormat, windowTitle(), QStringLiteral("d40Sty"));
            return;
        }
        SetItemEnabled("mnuWindow", true);
        StyNewUsed[n] = 1;
        StyNewPath[n].clear();
        StySlot = 0;
        ShowChild(FrmStyNewInst[n], NewFrmStyUN);
    }
    if (FirstFree(StyNewUsed) == 0)
        SetItemEnabled("mnuNuovoSty", false);
}

void frmMain::mnuNuovoPrg_Click()
{
    const int n = FirstFree(PrgNewUsed);
    PrgSlot = n;
    if (n != 0) {
        const int r = FileOpenDlg(OpenPrgNew);
        if (r == OpenMissing)
            ErrMsg(ErrNotFound, MsgTitle);
        if (r != OpenDone)
            return;
        PrgNewUsed[n] = 1;
        PrgNewPath[n].clear();
        PrgWinKind = WinPrgNew;
        PrgWinShow(WinPrgNew);
    }
    if (FirstFree(PrgNewUsed) == 0)
        SetItemEnabled("mnuNuovoPrg", false);
}

// ---- Open ----

// An open command runs to its last step before the start's reopening goes on
// (OpenCommandRuns), so the files the reopening reads never change the values the command
// still uses. Its dialog's event loop runs the other windows' timers too, which may open a
// window of the family meanwhile (the database editor's Open, Edit > Show Prog): the command
// holds its window number (HeldNumbers) and hands it to the window (ArrSlot, StySlot,
// PrgSlot) only once the file is read.

void frmMain::mnuApriArr_Click()
{
    const OpenCommandRuns running(*this);
    HeldNumbers number = HeldArrNumbers();
    if (!number.take(ArrUSlotFree()))
        return;
    if (!FileOpenDone(OpenArr))
        return;
    const int n = number[0];
    number.keep();
    ArrSlot = n;
    // The window takes the file just read at its natural size: no row waiting to be reopened
    // has this number, and whatever the row still holds is not this file's.
    ArrDocTab[n].State = 0;
    RemembersOpenedFile(ShowChild(FrmArrUInst[n], NewFrmArrU));
    ArrAutoPrgOpen();
    if (ArrUSlotFree() == 0)
        SetItemEnabled("mnuApriArr", false);
    if (DBArrAddSucceeded(DBArrAddOnOpen()))
        ArrDbIdShow(n);
    RecentFileAdd(Joined(ArrFileDir, ArrFileName, QStringLiteral("arr")), OpenReadOnly);
}

void frmMain::mnuApriSty_Click()
{
    const OpenCommandRuns running(*this);
    HeldNumbers number = HeldStyNumbers();
    if (!number.take(StyUNSlotFree()))
        return;
    if (!FileOpenDone(OpenSty))
        return;
    const int n = number[0];
    number.keep();
    StySlot = n;
    SetItemEnabled("mnuWindow", true);
    StyDocTab[n].ArrLinked = 0;
    StyNewSlot = 0;
    RemembersOpenedFile(ShowChild(FrmStyUNInst[n], NewFrmStyUN));
    if (StyUNSlotFree() == 0)
        SetItemEnabled("mnuApriSty", false);
    RecentFileAdd(Joined(StyFileDir, StyFileName, QStringLiteral("sty")), OpenReadOnly);
}

void frmMain::mnuApriPrg_Click()
{
    const OpenCommandRuns running(*this);
    HeldNumbers number = HeldPrgNumbers();
    if (!number.take(PrgUNSlotFree()))
        return;
    if (!FileOpenDone(OpenPrg))
        return;
    const int n = number[0];
    number.keep();
    FileExt = FileExt.toLower();
    const QString file = Joined(PrgFileDir, PrgFileName, FileExt);
    PrgSlot = n;
    PrgWinKind = WinPrgFile;
    PrgWinShow(WinPrgFile);
    RemembersOpenedFile(FrmPrgUNInst[n]);
    RecentFileAdd(file, OpenReadOnly);
    if (PrgUNSlotFree() == 0)
        SetItemEnabled("mnuApriPrg", false);
}

void frmMain::mnuApriGbl_Click()
{
    const OpenCommandRuns running(*this);
    // The global and backing-sequence families count their numbers by their rows, which a
    // window marks open as it loads: nothing else opens such a window while the dialog is
    // open, and the number is taken again, with its hand-over, once the file is read.
    if (GblSlotFree() == 0)
        return;
    if (!FileOpenDone(OpenGbl) || GblSlotFree() == 0)
        return;
    RemembersOpenedFile(ShowChild(FrmGblInst[GblSlot], NewFrmGbl));
    RecentFileAdd(Joined(GblFileDir, GblFileName, QStringLiteral("gbl")), OpenReadOnly);
    if (!GblRowFree())
        SetItemEnabled("mnuApriGbl", false);
}

void frmMain::mnuApriBSQ_Click()
{
    const OpenCommandRuns running(*this);
    if (BsqSlotFree() == 0)
        return;
    if (!FileOpenDone(OpenBsq))
        return;
    const int n = BsqSlotFree();
    BsqSlot = n;
    if (n == 0)
        return;
    RemembersOpenedFile(ShowChild(FrmBsqInst[n], NewFrmBsq));
    if (BsqSlotFree() == 0)
        SetItemEnabled("mnuApriBSQ", false);
    RecentFileAdd(Joined(BsqFileDir, BsqFileName, QStringLiteral("bsq")), OpenReadOnly);
}

// ---- Save ----

void frmMain::mnuSalva_Click()
{
    ChildWindow* child = ActiveChild();
    if (!child)
        return;
    // A document never saved, and an imported one (its path names the file it was converted
    // from, which Save must never overwrite), go through Save As.
    if (DocByte(child->Tag, HdrDocUntitled) == 1 || DocByte(child->Tag, HdrDocConverted) != 0)
        mnuSalvaAs_Click();
    else
        DocSave(*child);
}

void frmMain::mnuSalvaAs_Click()
{
    ChildWindow* child = ActiveChild();
    if (!child || DocSaveAs(*child) != 0)
        return;
    // An imported program file now saved under its own name is an ordinary file.
    if (child->Kind() != WinPrgFile || DocByte(child->Tag, HdrDocConverted) < 1)
        return;
    DocSetByte(child->Tag, HdrDocConverted, 0);
    const QString path = DocPathOf(child->Tag);
    FileExt = DocByte(child->Tag, HdrPrgIsPgg) != 0 ? QStringLiteral("pgg") : QStringLiteral("prg");
    PrgFileDir = PathOnly(path);
    PrgFileName = FileNameOnly(path);
    OpenReadOnly = DocByte(child->Tag, HdrReadOnly);
    RecentFileAdd(Joined(PrgFileDir, PrgFileName, FileExt), OpenReadOnly);
    MainMenuAgg();
}

// ---- Recent files ----

void frmMain::mnuRecentFile_Click(int index)
{
    const OpenCommandRuns running(*this);
    if (index < 1 || index > RecentFileCount || RecentFileRowFree(index))
        return;
    const RecentFileRec entry = RecentFiles[index];
    const QString stem = DocRowPathText(entry.Path);
    const QString ext = RecentFileExt(entry.Kind);
    if (ext.isEmpty())
        return;
    FilePath = stem;
    FileExt = ext;
    const QString title = OpeningTitle(stem + QLatin1Char('.') + ext);
    MsgTitle = title;
    LastDir = PathOnly(stem);
    const QString file = FindWithExt(stem, ext);
    const QString folder = PathOnly(stem);
    const QString name = FileNameOnly(stem);

    switch (entry.Kind) {
    case FileKindArr: {
        if (ArrDocIsOpen(stem) == 1) {
            ErrMsg(ErrAlreadyOpen, title);
            return;
        }
        const int r = ArrFileRead(file);
        if (r == ReadMissing)
            ErrMsg(ErrNotFound, title);
        if (r != ReadOk)
            return;
        ArrFileDir = folder;
        ArrFileName = name;
        const int n = ArrUSlotFree();
        ArrSlot = n;
        if (n == 0)
            return;
        ArrSlotUsed[n] = 1;
        OpenReadOnly = entry.ReadOnly;
        ArrDocRec& row = ArrDocTab[n];
        row.DbId = 0;
        if (HasGeometry(entry)) {
            row.State = 1;
            row.Path = entry.Path;
            row.Top = entry.Top;
            row.Left = entry.Left;
            row.Height = entry.Height;
            row.Width = entry.Width;
        } else {
            row.State = 0; // the window takes ArrFileDir / ArrFileName and its natural size
        }
        ShowChild(FrmArrUInst[n], NewFrmArrU);
        if (ArrUSlotFree() == 0)
            SetItemEnabled("mnuApriArr", false);
        return;
    }
    case FileKindSty: {
        if (StyDocIsOpen(stem) == 1) {
            ErrMsg(ErrAlreadyOpen, title);
            return;
        }
        const int r = StyFileRead(file);
        if (r == StyBsqReadMissing)
            ErrMsg(ErrNotFound, title);
        if (r != StyBsqReadOk)
            return;
        StyFileDir = folder;
        StyFileName = name;
        const int n = StyUNSlotFree();
        StySlot = n;
        if (n == 0)
            return;
        StySlotUsed[n] = 1;
        SetItemEnabled("mnuWindow", true);
        StyNewSlot = 0;
        OpenReadOnly = entry.ReadOnly;
        StyDocRec& row = StyDocTab[n];
        row.ArrLinked = 0;
        row.State = 1;
        row.Path = entry.Path;
        ShowChild(FrmStyUNInst[n], NewFrmStyUN);
        if (StyUNSlotFree() == 0)
            SetItemEnabled("mnuApriSty", false);
        return;
    }
    case FileKindPrg:
    case FileKindPgg: {
        if (PrgDocIsOpen(stem) == 1) {
            ErrMsg(ErrAlreadyOpen, title);
            return;
        }
        const int r = PrgFileOpenByName(file);
        if (r == ReadMissing)
            ErrMsg(ErrNotFound, title);
        if (r != ReadOk && r != ReadOkPgg)
            return;
        const int n = PrgUNSlotFree();
        PrgSlot = n;
        if (n == 0)
            return;
        PrgSlotUsed[n] = 1;
        PrgWinKind = WinPrgFile;
        PrgFileDir = folder;
        PrgFileName = name;
        OpenReadOnly = entry.ReadOnly;
        PrgDocRec& row = PrgDocTab[n];
        if (HasGeometry(entry)) {
            row.State = 1;
            row.Top = entry.Top;
            row.Left = entry.Left;
            row.Height = entry.Height;
            row.Width = entry.Width;
        } else {
            row.State = 0; // natural size
        }
        PrgWinShow(WinPrgFile);
        if (PrgUNSlotFree() == 0)
            SetItemEnabled("mnuApriPrg", false);
        return;
    }
    case FileKindGbl: {
        if (GblSlotFree() == 0)
            return;
        // The test takes a file name with its extension: it drops the last four characters
        // of whatever it is given, so a bare "Gig.v01" would be tested as "Gig".
        if (GblDocIsOpen(file) == 1) {
            ErrMsg(ErrAlreadyOpen, title);
            return;
        }
        const int r = GblFileRead(file);
        if (r == ReadMissing)
            ErrMsg(ErrNotFound, title);
        if (r != ReadOk)
            return;
        GblFileDir = folder;
        GblFileName = name;
        OpenReadOnly = entry.ReadOnly;
        ShowChild(FrmGblInst[GblSlot], NewFrmGbl);
        if (!GblRowFree())
            SetItemEnabled("mnuApriGbl", false);
        return;
    }
    case FileKindBsq: {
        const int n = BsqSlotFree();
        BsqSlot = n;
        if (n == 0)
            return;
        if (BsqDocIsOpen(stem) == 1) {
            ErrMsg(ErrAlreadyOpen, title);
            return;
        }
        const int r = BsqFileRead(file);
        if (r == StyBsqReadMissing)
            ErrMsg(ErrNotFound, title);
        if (r != StyBsqReadOk)
            return;
        BsqFileDir = folder;
        BsqFileName = name;
        ShowChild(FrmBsqInst[n], NewFrmBsq);
        if (BsqSlotFree() == 0)
            SetItemEnabled("mnuApriBSQ", false);
        return;
    }
    default:
        return;
    }
}

} // namespace v40
