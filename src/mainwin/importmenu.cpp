// File > Import of the main window: the files of the i30 and of the old i-series instruments
// converted into this instrument's documents and opened in windows.
#include "mainwin/frmmain.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/dbarr.h"
#include "files/docslots.h"
#include "files/fileopen.h"
#include "files/filestate.h"
#include "files/imports.h"
#include "files/pathcheck.h"
#include "files/readers.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/openers.h"
#include "mainwin/recentfiles.h"
#include "mainwin/windowclasses.h"

#include <array>

namespace v40 {

namespace {

constexpr int ErrAlreadyOpen = 16; // "File already open"
constexpr int ErrNotFound = 27;    // "File not found"
constexpr int StatusStyI30 = 9;    // "Processing file sty i30"

// A flag on while the import runs, off on every way out.
class FlagOn {
public:
    explicit FlagOn(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagOn() { flag_ = false; }
    FlagOn(const FlagOn&) = delete;
    FlagOn& operator=(const FlagOn&) = delete;

private:
    bool& flag_;
};

// The arrangement window n on ArrFileBuf, ArrFileDir and ArrFileName: its row is free (no
// number of a row waiting to be reopened is ever given out), so the window takes this file
// at the natural size.
void ArrImportWinShow(int n)
{
    ArrSlot = n;
    ArrDocTab[n].State = 0;
    ShowChild(FrmArrUInst[n], NewFrmArrU);
}

} // namespace

// Each import runs to its last step before the start's reopening goes on and holds its window
// numbers while its dialog is open, as the Open commands do (filemenu.cpp).

void frmMain::mnuImportaArri30_Click()
{
    const OpenCommandRuns running(*this);
    // Two numbers, one per bank, both held while the dialog is open.
    HeldNumbers numbers = HeldArrNumbers();
    if (!numbers.take(ArrUSlotFree()) || !numbers.take(ArrUSlotFree()))
        return;
    if (!FileOpenDone(OpenArrI30))
        return;
    const int a = numbers[0];
    const int b = numbers[1];
    numbers.keep();
    {
        // Both windows take the i30 file's path and mark their documents imported.
        FlagOn importing(ImportI30Arr);
        ArrFileBuf = ArrI30Bank(ArrI30Buf, 1);
        ArrImportWinShow(a);
        ArrFileBuf = ArrI30Bank(ArrI30Buf, 2);
        ArrImportWinShow(b);
    }
    if (ArrUSlotFree() == 0)
        SetItemEnabled("mnuApriArr", false);
}

void frmMain::mnuImportaPrgi30_Click()
{
    const OpenCommandRuns running(*this);
    HeldNumbers numbers = HeldPrgNumbers();
    if (!numbers.take(PrgUNSlotFree()) || !numbers.take(PrgUNSlotFree()))
        return;
    if (!FileOpenDone(OpenPrgI30))
        return;
    const int a = numbers[0];
    const int b = numbers[1];
    numbers.keep();
    {
        // Both windows mark their documents changed and converted, so that no Save writes
        // over the i30 file.
        FlagOn importing(ImportI30Prg);
        PrgWinKind = WinPrgFile;
        PrgFileData = PrgI30Bank(PrgI30Buf, 1);
        PrgSlot = a;
        PrgWinShow(WinPrgFile);
        PrgFileData = PrgI30Bank(PrgI30Buf, 2);
        PrgSlot = b;
        PrgWinShow(WinPrgFile);
    }
    if (PrgUNSlotFree() == 0)
        SetItemEnabled("mnuApriPrg", false);
}

void frmMain::mnuImportaStyi30_Click()
{
    const OpenCommandRuns running(*this);
    if (!FileOpenDone(OpenStyI30))
        return;
    const QString source = OpenedFile;
    // The three files it writes must be able to keep their paths, and none may be open in a
    // window that would later save its own copy over it.
    if (!PathCheck(WithoutExt(source) + QStringLiteral("-3"), MsgTitle))
        return;
    for (int f = 1; f <= 3; ++f) {
        const QString out = StyI30OutPath(source, f);
        if (StyDocIsOpen(WithoutExt(out)) == 1) {
            ErrMsg(ErrAlreadyOpen, OpeningTitle(out));
            return;
        }
    }
    StatusMsg(StatusStyI30);
    if (StyImportI30(source) > 0) {
        StatusMsg(0);
        return;
    }
    bool all = true;
    for (int f = 1; f <= 3; ++f) {
        FilePath = StyI30OutPath(source, f);
        const int n = StyUNSlotFree();
        StySlot = n;
        if (n == 0) {
            all = false;
            break;
        }
        if (StyFileRead(FilePath) != StyBsqReadOk) {
            StatusMsg(0);
            return;
        }
        StySlotUsed[n] = 1;
        SetItemEnabled("mnuWindow", true);
        StyDocTab[n].ArrLinked = 0;
        StyNewSlot = 0;
        if (ChildWindow* window = ShowChild(FrmStyUNInst[n], NewFrmStyUN))
            window->Files.file = FilePath; // its Save writes this file, as named on disk
        if (StyUNSlotFree() == 0)
            SetItemEnabled("mnuApriSty", false);
        RecentFileAdd(StyFileDir + QLatin1Char('/') + StyFileName + QStringLiteral(".sty"), OpenReadOnly);
    }
    if (all)
        mnuWCascade_Click();
    StatusMsg(0);
}

void frmMain::mnuImportaArri5_Click()
{
    const OpenCommandRuns running(*this);
    HeldNumbers number = HeldArrNumbers();
    if (!number.take(ArrUSlotFree()))
        return;
    // On from before the dialog (which then reads an old arrangement file) until the window
    // has loaded and the file has gone to the database.
    FlagOn importing(ImportOldArr);
    if (!FileOpenDone(OpenArr))
        return;
    const int n = number[0];
    number.keep();
    ArrFileBuf = ArrConvI5(ArrOldFileData);
    ArrOpenBusy = true;
    ArrImportWinShow(n);
    if (ArrUSlotFree() == 0)
        SetItemEnabled("mnuApriArr", false);
    if (DBArrAddSucceeded(DBArrAddOnOpen()))
        ArrDbIdShow(n);
}

void frmMain::mnuImportaPcgi5_Click()
{
    const OpenCommandRuns running(*this);
    HeldNumbers number = HeldPrgNumbers();
    if (!number.take(PrgUNSlotFree()))
        return;
    FlagOn importing(ImportPcg); // the dialog starts on the PCG filter and takes only PCG
    if (!FileOpenDone(OpenPrg))
        return;
    const int n = number[0];
    // The programs go into the template "d40Prg"; it has reported a bad file itself.
    const int t = PrgFileRead(PrgBuiltinFile);
    if (t == ReadMissing)
        ErrMsg(ErrNotFound, MsgTitle);
    if (t != ReadOk)
        return;
    PrgFileData = PcgConvI5(PcgBuf, PrgFileData);
    number.keep();
    PrgSlot = n;
    PrgWinKind = WinPrgFile;
    PrgWinShow(WinPrgFile);
    if (PrgUNSlotFree() == 0) {
        SetItemEnabled("mnuApriPrg", false);
        SetItemEnabled("mnuImportaPcgi5", false);
    }
}

} // namespace v40
