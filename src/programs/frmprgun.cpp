#include "programs/frmprgun.h"

#include "arrangements/arredit.h"
#include "base/arrpick.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/fileopen.h"
#include "files/filestate.h"
#include "files/prgrecord.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/recentfiles.h"
#include "mainwin/statusline.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "mainwin/windowsave.h"
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "midi/midiselect.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "platform/twips.h"
#include "programs/prgedit.h"
#include "programs/prglist.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

namespace v40 {

namespace {

// Command phases kept in the timers' Interval.
constexpr int AtRest = 10;
constexpr int LoadPrgPending = 9;
constexpr int ListWaitsForLoad = 9;
constexpr int DataLeaving = 100;

// Texts and messages.
constexpr int StatusLoadingPrg = 4;
constexpr int SaveChangesFile = 1;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;
constexpr int LabelDrop = 30;
constexpr int NameBlanks = 10; // a new file's programs lose the first 10 name characters
// Header bytes of a program window's document: 2 once loaded, and the row's state at load.
constexpr int HdrPrgLoaded = 6;
constexpr int HdrRowState = 17;

// Preferences > Load Program: its check mark is the option.
bool LoadPrgOption()
{
    const frmMain* main = frmMain::instance();
    const QAction* item = main ? main->Item(QStringLiteral("mnuCaricaPrg")) : nullptr;
    return item ? item->isChecked() : LoadPrgOpt;
}

void MenuRefresh()
{
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
}

} // namespace

frmPrgUN::frmPrgUN(int kind)
    : PrgListWindow(kind, QStringLiteral("MIDI Chn"), QAbstractItemView::ExtendedSelection),
      TxWait([this] { TxDataLeft(); })
{
    CommEdit = AddButton("CommEdit", QStringLiteral("&Edit"), [this] { CommEdit_Click(); });
    CommProgram = AddButton("CommProgram", QStringLiteral("&PROGRAM"), [this] { CommProgram_Click(); });
    CommSongPlay = AddButton("CommSongPlay", QStringLiteral("SO&NG PLAY"), [this] { CommSongPlay_Click(); });
    CommLoad = AddButton("CommLoad", QStringLiteral("&Load Prog"), [this] { CommLoad_Click(); });
    CommEdit->setEnabled(false);

    // Each tick disables its timer, then runs its command.
    TimerEdit = &AddTimer(CmdTimer::TimerEdit, {});
    TimerEdit->setOnTick([this] {
        TimerEdit->setEnabled(false);
        CommEdit_Click();
    });
    TimerLoadPrg = &AddTimer(CmdTimer::TimerLoadPrg, {});
    TimerLoadPrg->setOnTick([this] {
        TimerLoadPrg->setEnabled(false);
        CommLoad_Click();
    });
    TimerList1.setInterval(AtRest);
    TimerList1.setOnTick([this] { TimerList1_Timer(); });
    Combo1->installEventFilter(this);
}

frmPrgUN::~frmPrgUN() = default;

QByteArray frmPrgUN::RowText(int i) const
{
    return ListText(i).toLatin1();
}

QString frmPrgUN::FileExtOfDoc() const
{
    return DocByte(Tag, HdrPrgIsPgg) == 0 ? QStringLiteral("prg") : QStringLiteral("pgg");
}

void frmPrgUN::SetEdit(bool on)
{
    CommEdit->setEnabled(on);
    frmMain::SetItemEnabled("mnuEdit", on);
}

// ---- Opening and closing ----

void frmPrgUN::Form_Load()
{
    const int kind = Kind();
    winNo_ = PrgSlot;
    PlaceControls(PrgListRows * CharSize().height(), {CommEdit, CommProgram, CommSongPlay, CommLoad, CommClose},
                  false, LabelDrop);
    const QSize natural = NaturalSizeTwips();
    KindSizeStoreFirst(natural);

    PrgFileDocParts parts;
    parts.kind = kind;
    parts.prgImage = PrgFileData;
    parts.winNo = winNo_;
    if (kind == WinPrgNew) {
        PrgNewUsed[winNo_] = 1;
        PlaceNew(natural.height(), natural.width());
        Tag = WinDocPrgFile(parts);
        DocSetByte(Tag, PrgDocChannelPos, 0);
        for (int k = 0; k < PrgRecordCount; ++k)
            DocWrite(Tag, DocBodyPos + PrgRecordOffset(k), QByteArray(NameBlanks, ' '));
        CommLoad->setEnabled(false);
    } else {
        // PrgFileName is the file name without its extension, taken whole: "Live.prg" is the
        // window of "Live.prg.prg".
        const QString path = PrgFileDir + QLatin1Char('/') + PrgFileName;
        PrgDocRec& row = PrgDocTab[winNo_];
        if (row.State == 0) {
            RowOpenAtNaturalSize(row, natural);
        } else if (row.Height <= 0 || row.Width <= 0) {
            // A row without a size (a damaged settings file) opens at the natural size.
            row.Height = ClampToInt16(natural.height());
            row.Width = ClampToInt16(natural.width());
        }
        SetGeometryTwips(row.Top, row.Left, row.Height, row.Width);
        row.Path = DocRowPathField(path);
        parts.path = DocRowPathBytes(row.Path);
        parts.readOnly = OpenReadOnly != 0;
        // The file's own format: the reader has matched its tag to its extension, and the
        // saves write the extension this flag names, so the two never part.
        parts.isPgg = !PrgFileData.startsWith("KORG");
        // An imported file (i30 or PCG) is changed and converted: its path names the file it
        // came from, so Save goes through Save As and never writes or deletes a file of that
        // name.
        parts.imported = ImportI30Prg || ImportPcg;
        Tag = WinDocPrgFile(parts);
        row.Channel = static_cast<uint8_t>(DocByte(Tag, PrgDocChannelPos));
        row.Pgg = parts.isPgg ? 1 : 0;
        row.ReadOnly = parts.readOnly ? 1 : 0;
        DocSetByte(Tag, HdrRowState, row.State);
    }
    DocSetByte(Tag, HdrPrgLoaded, 2);

    QList<QByteArray> rows;
    for (int k = 0; k < PrgRecordCount; ++k)
        rows << PrgFileRowText(Tag, k);
    FillList(rows);
    setWindowTitle(WinCaptionMake(Tag));
    ShowChannel(PrgDocChannel(Tag));
    SetEdit(false);
}

void frmPrgUN::Form_Activate()
{
    ChildWindow::Form_Activate();
    const int i = List1->currentRow();
    if (i >= 0 && !PrgRowEmpty(RowText(i)) && !PrgEditOpen && ListSelected(i))
        SetEdit(true);
}

void frmPrgUN::Form_Resize()
{
    // Smaller than the natural size of the kind, never larger.
    ClampToKindSize();
    const int state = RowState();
    if (Kind() == WinPrgFile) {
        PrgDocRec& row = PrgDocTab[winNo_];
        row.Height = ClampToInt16(HeightTwips());
        row.Width = ClampToInt16(WidthTwips());
        if (state != 0)
            row.State = static_cast<uint8_t>(state);
    } else if (state != 0) {
        PrgNewUsed[winNo_] = static_cast<uint8_t>(state);
    }
    ChildWindow::Form_Resize();
}

bool frmPrgUN::Form_QueryUnload()
{
    // A file still leaving: the window closes once it has left.
    if (!Closing && TimerLoadPrg->interval() == DataLeaving) {
        closeAfterTx_ = true;
        return false;
    }
    // An editor holding one of this window's programs closes first, with its own question.
    const bool fromHere = PrgEditBufIsFrom(Kind(), winNo_);
    if (PrgEditOpen && fromHere) {
        if (!PrgEditClose()) {
            Closing = false;
            return false;
        }
        PrgEditOpen = false;
    }
    if (PerfEditOpen && fromHere) {
        if (!PerfEditClose()) {
            Closing = false;
            return false;
        }
        PerfEditOpen = false;
    }
    FileExt = FileExtOfDoc();
    MsgTitle = QStringLiteral("File Program - ") + FileNameOnly(DocPathOf(Tag)) + QLatin1Char('.') + FileExt +
               QStringLiteral(" (") + QString::number(winNo_) + QLatin1Char(')');
    if (DocByte(Tag, HdrPrgModified) == 0)
        return true;
    const int answer = MsgSaveChanges(SaveChangesFile, MsgTitle);
    if (answer == AnswerNo) {
        DocSetByte(Tag, HdrPrgModified, 0);
        return true;
    }
    if (answer == AnswerYes) {
        const bool converted = DocByte(Tag, HdrDocConverted) >= 1;
        const bool untitled = DocByte(Tag, HdrDocUntitled) == 1;
        if (!converted && !untitled) {
            if (DocSave(*this) == 0)
                return true;
        } else if (DocSaveAs(*this) == 0) {
            if (converted) {
                // The imported file now has a name of its own: it joins the recent files
                // under the extension it was written with.
                const QString path = DocPathOf(Tag);
                PrgFileDir = PathOnly(path);
                PrgFileName = FileNameOnly(path);
                OpenReadOnly = DocByte(Tag, HdrReadOnly);
                FileExt = FileExtOfDoc();
                RecentFileAdd(PrgFileDir + QLatin1Char('/') + PrgFileName + QLatin1Char('.') + FileExt, OpenReadOnly);
            }
            return true;
        }
    }
    // Cancel, or a save that did not write the file: the window stays open with its changes.
    Closing = false;
    return false;
}

void frmPrgUN::Form_Unload()
{
    // A Load Prog under way ends with the window: its status text goes. Data still leaving
    // while the main window closes may not arrive whole: no file counts as loaded.
    TxWait.Stop();
    if (TimerLoadPrg->interval() == DataLeaving)
        LabelPrgLost();
    if (TimerLoadPrg->interval() != AtRest)
        StatusMsg(0);
    TimerList1.setEnabled(false);

    if (Kind() == WinPrgFile) {
        if (winNo_ != DocUserSlot) {
            PrgSlotUsed[winNo_] = 0;
            frmMain::SetItemEnabled("mnuApriPrg", true);
            frmMain::SetItemEnabled("mnuImportaPrgi30", true);
            frmMain::SetItemEnabled("mnuImportaPcgi5", true);
        }
        PrgDocRec& row = PrgDocTab[winNo_];
        // A converted document (the i30 and PCG imports) is not reopened: its path names the
        // source it was converted from, not a program file holding it.
        const bool converted = DocByte(Tag, HdrDocConverted) >= 1;
        row.State = Closing && !converted ? static_cast<uint8_t>(ClosingRowState()) : 0;
        row.Pgg = bytes::mid(Tag, DocBodyPos, 4) != "KORG" ? 1 : 0;
        row.Top = ClampToInt16(TopTwips());
        row.Left = ClampToInt16(LeftTwips());
        row.Height = ClampToInt16(HeightTwips());
        row.Width = ClampToInt16(WidthTwips());
    } else {
        PrgNewUsed[winNo_] = 0;
        frmMain::SetItemEnabled("mnuNuovoPrg", true);
    }
    if (winNo_ != DocUserSlot)
        RecentFileGeomSave(Tag, TopTwips(), LeftTwips(), HeightTwips(), WidthTwips());
    else
        frmMain::SetItemEnabled("mnuPrgU", true);
}

void frmPrgUN::CommClose_Click()
{
    close();
}

// ---- The channel ----

void frmPrgUN::Combo1_GotFocus()
{
    UsePrgModeChannel = false;
}

void frmPrgUN::Combo1_Click()
{
    const int channel = Combo1->currentIndex();
    // Picking the channel the file already has changes nothing; a byte above 15 (shown as
    // channel 1) is replaced by the channel picked.
    if (channel < 0 || channel == DocByte(Tag, PrgDocChannelPos))
        return;
    DocSetByte(Tag, PrgDocChannelPos, channel);
    DocSetByte(Tag, HdrPrgModified, 1);
    UsePrgModeChannel = false;
    setWindowTitle(WinCaptionMake(Tag));
    if (Kind() == WinPrgFile)
        PrgDocTab[winNo_].Channel = static_cast<uint8_t>(channel);
}

// ---- Load Prog ----

void frmPrgUN::CommLoad_Click()
{
    // The file is still leaving: nothing to send again; its end resumes a waiting click.
    if (TimerLoadPrg->interval() == DataLeaving)
        return;
    if (TimerLoadPrg->interval() == AtRest) {
        TimerLoadPrg->setInterval(LoadPrgPending);
        StatusMsg(StatusLoadingPrg);
        ModeBeforeLoad = InstrMode;
        TxWait.Starting();
        if (InstrMode != ModeArrPlay)
            TxModeArrPlay();
        WatchSentData();
        TimerLoadPrg->setEnabled(true);
        return;
    }
    TimerLoadPrg->setInterval(AtRest);
    MidiLogOn = true;
    const bool sent = TxPrgBank(Tag);
    MidiLogOn = false;
    // Back to the mode the instrument was in before the load; after ARR PLAY nothing is sent.
    if (ModeBeforeLoad != ModeArrPlay)
        TxModeOf(ModeBeforeLoad);
    WatchSentData();
    if (sent && TxWait.Leaving(StatusLoadingPrg))
        TimerLoadPrg->setInterval(DataLeaving);
    else
        LoadPrgEnd(sent);
}

void frmPrgUN::LoadPrgEnd(bool sent)
{
    TimerLoadPrg->setInterval(AtRest);
    FileExt = FileExtOfDoc();
    // A file never saved, or converted from another instrument's file, has no name the
    // instrument's user programs could be known by: the file loaded before no longer counts
    // as loaded, and the Program F/User window stays as it is. A file that did not reach the
    // instrument changes none of it (a click of "Load Program" then sends it again); one that
    // went and met a failure while it left leaves no file loaded.
    if (sent && TxWait.LeftWhole()) {
        LabelPrgShow(Tag, FileExt);
        if (winNo_ != DocUserSlot)
            PrgUserShow(Tag);
    } else if (sent) {
        LabelPrgLost();
    }
    StatusMsg(0);
    if (TimerList1.interval() == ListWaitsForLoad)
        TimerList1.setEnabled(true);
}

void frmPrgUN::TxDataLeft()
{
    if (TimerLoadPrg->interval() == DataLeaving)
        LoadPrgEnd(true);
    if (closeAfterTx_) {
        closeAfterTx_ = false;
        // The row click that waited for the file still selects its program first.
        if (TimerList1.isEnabled())
            TimerList1_Timer();
        close();
    }
}

// ---- Edit, PROGRAM, SONG PLAY ----

void frmPrgUN::CommEdit_Click()
{
    const int i = List1->currentRow();
    if (i < 0)
        return;
    const QByteArray row = RowText(i);
    // Nothing to edit in an empty slot, and a reference names a factory program.
    if (PrgRowEmpty(row) || PrgRowIsRef(row))
        return;
    if (!PerfEditOpen) {
        PrgEditBufLoad(Tag, i);
        TxModePrg();
        WatchSentData();
    }
    SetEdit(false);
    PrgEditShow();
}

void frmPrgUN::CommProgram_Click()
{
    MidiLogOn = true;
    TxModePrg();
    WatchSentData();
    List1->setFocus();
}

void frmPrgUN::CommSongPlay_Click()
{
    MidiLogOn = true;
    TxModeSongPlay();
    WatchSentData();
    List1->setFocus();
}

// ---- The list ----

void frmPrgUN::List1_Click()
{
    codeClickRow_ = -1;
    if (PrgSelByArr || FormLoading || Unloaded())
        return;
    const int i = List1->currentRow();
    if (i < 0)
        return;
    const QByteArray row = RowText(i);
    if (PrgRowEmpty(row)) {
        MenuRefresh();
        return;
    }
    const bool ref = PrgRowIsRef(row);
    if (ref)
        SetEdit(false);
    else if (!PrgEditOpen)
        SetEdit(true);
    MenuRefresh();

    // "Load Program": the file first when another one is in the instrument; the end of that
    // load runs this click again.
    switch (TimerList1.interval()) {
    case ListWaitsForLoad:
        TimerList1.setInterval(AtRest);
        break;
    case AtRest: {
        const bool loaded = DocHasOwnFile(Tag) && LoadedNameOf(Tag) == PrgLoadedName;
        if (LoadPrgOption() && !loaded) {
            TimerList1.setInterval(ListWaitsForLoad);
            CommLoad_Click();
            return;
        }
        break;
    }
    default:
        break;
    }

    if (!ref)
        PrgEditRowChange(Tag, i);
    if (PickPrg) {
        ArrEditPartPrgSet(i, Tag);
        ArrEditChanged = true;
    }
    MidiLogOn = true;
    TxPrgSelect(Tag, i);
    WatchSentData();
}

void frmPrgUN::List1_DblClick()
{
    CommEdit_Click();
}

void frmPrgUN::List1_ChangedByCode(bool currentRow)
{
    if (PrgSelByArr)
        return;
    const int i = List1->currentRow();
    if (currentRow) {
        // A move that also selects the row reports the selection first (the current row is
        // already the new one then): that change has been answered.
        if (i == codeClickRow_) {
            codeClickRow_ = -1;
            return;
        }
        List1_Click();
    } else if (i >= 0 && ListSelected(i)) {
        // A selection change answers once the current row is selected; one that only clears
        // rows is no click.
        List1_Click();
        codeClickRow_ = i;
    }
}

void frmPrgUN::TimerList1_Timer()
{
    TimerList1.setEnabled(false);
    List1_Click();
}

void frmPrgUN::List1_KeyDown(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Delete) {
        if (frmMain* main = frmMain::instance())
            main->mnuTaglia_Click();
        return;
    }
    const bool userWindow = winNo_ == DocUserSlot && Kind() == WinPrgFile;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && userWindow && AutoPrgSel) {
        // Back to the row remembered with "P", as a click on it.
        if (AutoPrgNum < 0 || AutoPrgNum >= List1->count())
            return;
        if (QListWidgetItem* current = List1->currentItem())
            current->setSelected(false);
        List1->setCurrentRow(AutoPrgNum, QItemSelectionModel::NoUpdate);
        List1->item(AutoPrgNum)->setSelected(true);
        List1_Click();
        return;
    }
    if (e->text().compare(QLatin1String("p"), Qt::CaseInsensitive) == 0 && userWindow && AutoPrgSel) {
        if (List1->currentRow() >= 0)
            AutoPrgNum = static_cast<int16_t>(List1->currentRow());
        return;
    }
    if (key == Qt::Key_Space && AutoPrgSel && !ArrEditOpen && !PrgEditOpen) {
        // The arrangement window of the same file comes to the front (not a minimised one,
        // nor the Arrangement User window).
        const QString path = DocPathOf(Tag);
        FilePath = path;
        for (int n = 1; n <= DocSlotCount; ++n) {
            const ArrDocRec& row = ArrDocTab[n];
            if (row.State == 1 && DocRowPathText(row.Path) == path && ChildOpen(FrmArrUInst[n])) {
                BringToFront(FrmArrUInst[n]);
                break;
            }
        }
    }
}

bool frmPrgUN::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Combo1 && event->type() == QEvent::FocusIn && !Unloaded())
        Combo1_GotFocus();
    return PrgListWindow::eventFilter(watched, event);
}

ChildWindow* NewFrmPrgUN()
{
    return new frmPrgUN(PrgWinKind == WinPrgNew ? WinPrgNew : WinPrgFile);
}

} // namespace v40
