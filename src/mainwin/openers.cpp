#include "mainwin/openers.h"

#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/dbarr.h"
#include "files/docslots.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/frmmain.h"
#include "mainwin/recentfiles.h"
#include "mainwin/windowclasses.h"
#include "platform/bytes.h"

#include <QLineEdit>

namespace v40 {

namespace {

// The file name of `file` without its four-character extension.
QString NameWithoutExt(const QString& file)
{
    const QString name = FileNameOnly(file);
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

// Closes an open window; false when it refused (its close question was cancelled).
bool CloseChild(QPointer<ChildWindow>& slot)
{
    if (!ChildOpen(slot))
        return true;
    slot->close();
    return !ChildOpen(slot);
}

// Whether the window in `slot` is open and the one the user is in.
bool IsActiveChild(const QPointer<ChildWindow>& slot)
{
    const frmMain* main = frmMain::instance();
    return main && ChildOpen(slot) && main->ActiveChild() == slot.data();
}

// Shows the window of `slot` (created with `create`) that the end of a transfer opens again
// after closing the one there: in front when that one was the one the user was in (`userIn`),
// else in its place, and the window the user is in keeps the activation and the keyboard.
void ShowChildAfterTransfer(QPointer<ChildWindow>& slot, const std::function<ChildWindow*()>& create, bool userIn)
{
    const QPointer<ChildWindow> closed = slot;
    ShowChild(slot, create, userIn ? nullptr : closed.data());
}

} // namespace

bool ChildOpen(const QPointer<ChildWindow>& slot)
{
    return slot && !slot->Unloaded();
}

ChildWindow* ShowChild(QPointer<ChildWindow>& slot, const std::function<ChildWindow*()>& create,
                       ChildWindow* inPlaceOf)
{
    if (!ChildOpen(slot))
        slot = create();
    ChildWindow* window = slot;
    if (inPlaceOf)
        window->ShowInPlaceOf(inPlaceOf);
    else
        window->Show();
    return window;
}

void PrgWinShow(int kind)
{
    if (kind == WinPrgFile) {
        if (PrgSlot >= 1 && PrgSlot <= DocUserSlot)
            ShowChild(FrmPrgUNInst[PrgSlot], NewFrmPrgUN);
    } else if (PrgSlot >= 1 && PrgSlot <= DocSlotCount) {
        ShowChild(FrmPrgNewInst[PrgSlot], NewFrmPrgUN);
    }
}

int PrgWinOpen(const QString& path)
{
    PrgSlot = PrgUNSlotFree();
    if (PrgSlot == 0)
        return 1;
    const int r = PrgFileOpenByStem(path);
    if (r != ReadOk && r != ReadOkPgg)
        return 1;
    PrgWinKind = WinPrgFile;
    PrgWinShow(WinPrgFile);
    PrgSlotUsed[PrgSlot] = 1;
    if (PrgUNSlotFree() == 0)
        frmMain::SetItemEnabled("mnuApriPrg", false);
    return 0;
}

HeldNumbers HeldArrNumbers()
{
    return HeldNumbers(ArrSlotUsed, [] {
        frmMain::SetItemEnabled("mnuApriArr", true);
        frmMain::SetItemEnabled("mnuImportaArri5", true);
        frmMain::SetItemEnabled("mnuImportaArri30", true);
    });
}

HeldNumbers HeldStyNumbers()
{
    return HeldNumbers(StySlotUsed, [] { frmMain::SetItemEnabled("mnuApriSty", true); });
}

HeldNumbers HeldPrgNumbers()
{
    return HeldNumbers(PrgSlotUsed, [] {
        frmMain::SetItemEnabled("mnuApriPrg", true);
        frmMain::SetItemEnabled("mnuImportaPrgi30", true);
        frmMain::SetItemEnabled("mnuImportaPcgi5", true);
    });
}

void ArrDbIdShow(int n)
{
    ArrDocTab[n].DbId = static_cast<int16_t>(DBArrID);
    if (ChildOpen(FrmArrUInst[n]))
        if (auto* id = FrmArrUInst[n]->findChild<QLineEdit*>(QStringLiteral("Text1")))
            id->setText(QString::number(DBArrID));
}

void ArrAutoPrgOpen()
{
    FilePath = ArrFileDir + QLatin1Char('/') + ArrFileName;
    if (AutoPrgOpen && PrgDocIsOpen(FilePath) == 0)
        PrgWinOpen(FilePath); // a missing program file simply opens nothing
}

void ArrABWinShow()
{
    frmMain::SetItemEnabled("mnuWindow", true);
    frmMain::SetItemEnabled("mnuChiudi", true);
    if (ArrABBank == WinArrA || ArrABBank == WinArrB)
        ShowChild(FrmArrABInst[ArrABBank], NewFrmArrAB);
}

namespace {

// While a user window opens again on the document just sent, OpenReadOnly is that
// document's: the window shows the same file, and a file opened read only stays so there
// whatever the last Open dialog chose.
class ReadOnlyOf {
public:
    explicit ReadOnlyOf(const QByteArray& doc) : before_(OpenReadOnly)
    {
        OpenReadOnly = DocByte(doc, HdrReadOnly) == 1 ? 1 : 0;
    }
    ~ReadOnlyOf() { OpenReadOnly = before_; }
    ReadOnlyOf(const ReadOnlyOf&) = delete;
    ReadOnlyOf& operator=(const ReadOnlyOf&) = delete;

private:
    int before_;
};

} // namespace

void ArrUserShow(const QByteArray& doc)
{
    if (!DocHasOwnFile(doc))
        return;
    ArrUserPath = DocPathOf(doc);
    ArrDocRec& row = ArrDocTab[DocUserSlot];
    const bool userIn = IsActiveChild(FrmArrUInst[DocUserSlot]);
    if (row.State == 0) {
        row.Path = DocRowPathField(ArrUserPath);
        frmMain::SetItemEnabled("mnuArrU", true);
    } else if (CloseChild(FrmArrUInst[DocUserSlot])) {
        // The window opens again on the file just sent: its folder and name, and the image
        // the instrument now holds.
        ArrFileDir = PathOnly(ArrUserPath);
        ArrFileName = FileNameOnly(ArrUserPath);
        ArrFileBuf = bytes::mid(doc, DocBodyPos, ArrDocImageLen);
        ArrSlot = DocUserSlot;
        const ReadOnlyOf sameAccess(doc);
        ShowChildAfterTransfer(FrmArrUInst[DocUserSlot], NewFrmArrU, userIn);
        frmMain::SetItemEnabled("mnuArrU", false);
    } else {
        // The open window kept its document (its close was cancelled): the row still names
        // the file just sent, so View > Arrangement User opens what the menu says.
        row.Path = DocRowPathField(ArrUserPath);
    }
    frmMain::SetItemCaption("mnuArrU", QStringLiteral("Arrangement User (") + MenuTextOf(FileNameOnly(ArrUserPath)) +
                                           QStringLiteral(".arr)"));
}

void PrgUserShow(const QByteArray& doc)
{
    if (!DocHasOwnFile(doc))
        return;
    PrgUserPath = DocPathOf(doc);
    PrgDocRec& row = PrgDocTab[DocUserSlot];
    const bool userIn = IsActiveChild(FrmPrgUNInst[DocUserSlot]);
    if (row.State == 0) {
        row.Path = DocRowPathField(PrgUserPath);
        row.Pgg = PrgOrPgg(doc) != QLatin1String("prg") ? 1 : 0;
        frmMain::SetItemEnabled("mnuPrgU", true);
    } else if (CloseChild(FrmPrgUNInst[DocUserSlot])) {
        PrgFileDir = PathOnly(PrgUserPath);
        PrgFileName = FileNameOnly(PrgUserPath);
        PrgFileData = bytes::mid(doc, DocBodyPos, PrgDocImageLen);
        FileExt = PrgOrPgg(doc);
        PrgWinKind = WinPrgFile;
        PrgSlot = DocUserSlot;
        const ReadOnlyOf sameAccess(doc);
        ShowChildAfterTransfer(FrmPrgUNInst[DocUserSlot], NewFrmPrgUN, userIn);
        frmMain::SetItemEnabled("mnuPrgU", false);
    } else {
        row.Path = DocRowPathField(PrgUserPath);
        row.Pgg = PrgOrPgg(doc) != QLatin1String("prg") ? 1 : 0;
    }
    const QString ext = row.Pgg != 0 ? QStringLiteral("pgg") : QStringLiteral("prg");
    frmMain::SetItemCaption("mnuPrgU", QStringLiteral("Program F/User (") + MenuTextOf(FileNameOnly(PrgUserPath)) +
                                           QLatin1Char('.') + ext + QLatin1Char(')'));
}

void PrgBankWinOpen()
{
    frmMain::SetItemEnabled("mnuWindow", true);
    frmMain::SetItemEnabled("mnuChiudi", true);
    if (PrgWinKind >= WinPrgA && PrgWinKind <= WinPrgE)
        ShowChild(FrmPcgAEInst[PrgWinKind], NewFrmPcgAE);
}

void DrumWinOpen()
{
    if (PrgWinKind == WinDrum || PrgWinKind == WinPerc)
        ShowChild(FrmDrumInst[PrgWinKind], NewFrmDrum);
}

void ReopenProgramWindows()
{
    const int readOnlyBefore = OpenReadOnly;
    for (int n = 1; n <= DocSlotCount; ++n) {
        if (!DocRowOpen(PrgDocTab[n].State))
            continue;
        const int s = PrgUNSlotFree();
        PrgSlot = s;
        if (s == 0)
            break;
        if (n > s) { // reopened windows are numbered from 1 without gaps
            PrgDocTab[s] = PrgDocTab[n];
            PrgDocTab[n].State = 0;
        }
        PrgDocRec& row = PrgDocTab[s];
        const QString file = FindWithExt(DocRowPathText(row.Path), row.Pgg != 0 ? QStringLiteral("pgg") : QStringLiteral("prg"));
        if (PrgFileRead(file) == ReadOk) {
            PrgSlotUsed[s] = 1;
            PrgWinKind = WinPrgFile;
            PrgFileDir = PathOnly(file);
            PrgFileName = NameWithoutExt(file);
            // The window keeps the read-only choice it was opened with.
            OpenReadOnly = row.ReadOnly != 0 ? 1 : 0;
            PrgWinShow(WinPrgFile);
        } else {
            row.State = 0;
            PrgFileDir.clear();
            PrgFileName.clear();
        }
    }
    OpenReadOnly = readOnlyBefore;
}

void ReopenBsqWindows()
{
    for (int n = 1; n <= DocSlotCount; ++n) {
        BsqSlot = n;
        BsqDocRec& row = BsqDocTab[n];
        if (!DocRowOpen(row.State))
            continue;
        const QString file = FindWithExt(DocRowPathText(row.Path), QStringLiteral("bsq"));
        if (BsqFileRead(file) == StyBsqReadOk) {
            BsqFileDir = PathOnly(file);
            BsqFileName = NameWithoutExt(file);
            ShowChild(FrmBsqInst[n], NewFrmBsq);
            RecentFileAdd(BsqFileDir + QLatin1Char('/') + BsqFileName + QStringLiteral(".bsq"), OpenReadOnly);
        } else {
            row.State = 0;
            BsqFileDir.clear();
            BsqFileName.clear();
        }
        if (BsqSlotFree() == 0)
            frmMain::SetItemEnabled("mnuApriBSQ", false);
    }
}

void ReopenArrWindows()
{
    // The rows still waiting are reopened in their order into the lowest numbers no window
    // holds; a number below a waiting row that is free then holds no waiting row any more
    // (those before it have been reopened or closed). A row whose number a window holds is
    // that window's: a file the user opened before the reopening, never taken for one waiting.
    for (int n = 1; n <= DocSlotCount; ++n) {
        if (!ArrRowAwaitsReopen(n))
            continue;
        const int s = ArrSlotUnheld();
        ArrSlot = s;
        if (n > s) {
            ArrDocTab[s] = ArrDocTab[n];
            ArrDocTab[n].State = 0;
        }
        ArrSlotUsed[s] = 1;
        const QString path = DocRowPathText(ArrDocTab[s].Path);
        ArrFileDir = PathOnly(path);
        ArrFileName = FileNameOnly(path);
        if (ArrFileRead(FindWithExt(path, QStringLiteral("arr"))) == ReadOk) {
            ArrOpenBusy = false;
            ShowChild(FrmArrUInst[s], NewFrmArrU);
            ArrAutoPrgOpen();
        } else {
            ArrSlotUsed[s] = 0;
            ArrDocTab[s].State = 0;
        }
    }
    ArrRowsAwaitReopen = false;
    // A file opened while the rows waited may have taken the last number no row waited for;
    // the numbers of the rows that could not be reopened are free again.
    frmMain::SetItemEnabled("mnuApriArr", ArrUSlotFree() != 0);
}

} // namespace v40
