#include "arrangements/frmarru.h"

#include "arrangements/arrcompanions.h"
#include "arrangements/arredit.h"
#include "arrangements/arrlist.h"
#include "arrangements/arrspacekey.h"
#include "arrangements/arrulayout.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/arrrecord.h"
#include "files/dbarr.h"
#include "files/docslots.h"
#include "files/fileopen.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/styblock.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/listclicks.h"
#include "mainwin/openers.h"
#include "mainwin/recentfiles.h"
#include "mainwin/statusline.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "mainwin/windowsave.h"
#include "midi/displaystyle.h"
#include "midi/mididumps.h"
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midiselect.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "platform/twips.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace v40 {

namespace {

// Command phases kept in the timers' Interval.
constexpr int AtRest = 10;
constexpr int LoadArrPending = 9;
constexpr int StySending = 20;
constexpr int StyGroupPause = 1000;
constexpr int PrgWindowFound = 9;
constexpr int PrgWindowSend = 8;
constexpr int PrgFileReadDone = 7;
constexpr int PrgFileSend = 6;
constexpr int ListAfterArrLoad = 11;
constexpr int ListAfterStyLoad = 12;
constexpr int AddPending = 0;
// Load Arrang, Load Styles and Load Prog have sent and wait for their data to leave the
// output (their timers' Interval).
constexpr int DataLeaving = 100;
// The transfers TxWait looks after, one per command.
enum Transfer : int { TransferArrBank = 1, TransferStyGroups, TransferPrgFile };
// The steps of the find-by-ID chain.
constexpr int FindFile = 10;
constexpr int FindStyles = 20;
constexpr int FindStylesAfterFile = 800;
constexpr int FindPrograms = 30;
constexpr int FindProgramsAfterStyles = 820;
constexpr int FindSelect = 40;

// Texts and messages.
constexpr int TextClose = 8;
constexpr int StatusLoadingArr = 3;
constexpr int StatusLoadingStyle = 2;
constexpr int StatusLoadingPrg = 4;
constexpr int StatusUpdate = 8;
constexpr int ErrReadOnly = 17;
constexpr int ErrNameTooLong = 39; // "The name _ is longer than 24 characters: ..."
constexpr int SaveChangesFile = 1;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

// Selects the row on the instrument and shows the eight bytes in the monitor.
void ArrSelect(int row)
{
    if (TxArrSelect(row, WinArrFile))
        MsgMonitorAdd(MidiHdr);
}

} // namespace

frmArrU::frmArrU() : ChildWindow(WinArrFile), TxWait([this](int transfer) { TxDataLeft(transfer); })
{
    BuildControls();
    // Each tick disables its timer, then runs its command.
    const auto once = [this](CmdTimer id, void (frmArrU::*command)()) {
        CommandTimer* timer = &AddTimer(id, {});
        timer->setOnTick([this, timer, command] {
            timer->setEnabled(false);
            (this->*command)();
        });
        return timer;
    };
    TimerLoadArr = once(CmdTimer::TimerLoadArr, &frmArrU::CommLoadArr_Click);
    TimerLoadPrg = once(CmdTimer::TimerLoadPrg, &frmArrU::CommLoadPrg_Click);
    TimerShowSty = once(CmdTimer::TimerShowSty, &frmArrU::TimerShowSty_Timer);
    TimerShowPrg = once(CmdTimer::TimerShowPrg, &frmArrU::CommShowPrg_Click);
    TimerEdit = once(CmdTimer::TimerEdit, &frmArrU::CommEdit_Click);
    TimerLoadSty = &AddTimer(CmdTimer::TimerLoadSty, {});
    TimerLoadSty->setOnTick([this] {
        TimerLoadSty->setEnabled(false);
        CommLoadSty_Click();
        FocusIfActive(List1);
    });
    TimerList1.setInterval(AtRest);
    TimerList1.setOnTick([this] {
        TimerList1.setEnabled(false);
        listClickResumed_ = true;
        List1_Click();
        listClickResumed_ = false;
    });
    for (CommandTimer& timer : TimerTxSty) {
        timer.setInterval(AtRest);
        timer.setOnTick([this, &timer] {
            timer.setEnabled(false);
            CommLoadSty_Click();
        });
    }
    Timer4.setInterval(AtRest);
    Timer4.setOnTick([this] {
        Timer4.setEnabled(false);
        Timer4.setInterval(AddPending);
        CommAdd_Click();
    });
    TimerFindID.setInterval(FindFile);
    TimerFindID.setOnTick([this] { TimerFindID_Timer(); });
}

frmArrU::~frmArrU()
{
    // The list outlives this part of the window: its last row changes reach no handler.
    List1->blockSignals(true);
}

void frmArrU::BuildControls()
{
    QWidget* body = Body();
    List1 = new RowClickList(body, [this] { List1_Click(); });
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setFont(ListFont());
    List1->installEventFilter(this);
    connect(List1, &QListWidget::doubleClicked, this, [this] { List1_DblClick(); });

    const auto button = [&](QPushButton*& b, const char* name, const QString& caption, void (frmArrU::*click)()) {
        b = new QPushButton(caption, body);
        b->setObjectName(QLatin1String(name));
        b->setFont(ArialOf(9));
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    };
    button(CommClose, "CommClose", QString(), &frmArrU::CommClose_Click);
    button(CommLoadArr, "CommLoadArr", QStringLiteral("&Load Arrang"), &frmArrU::CommLoadArr_Click);
    button(CommLoadSty, "CommLoadSty", QStringLiteral("Load &Styles"), &frmArrU::CommLoadSty_Click);
    button(CommShowSty, "CommShowSty", QStringLiteral("Show Styles"), &frmArrU::CommShowSty_Click);
    button(CommLoadPrg, "CommLoadPrg", QStringLiteral("Load &Prog"), &frmArrU::CommLoadPrg_Click);
    button(CommShowPrg, "CommShowPrg", QStringLiteral("Show Prog"), &frmArrU::CommShowPrg_Click);
    button(CommAdd, "CommAdd", QStringLiteral("+ d40DBArr"), &frmArrU::CommAdd_Click);
    button(CommEdit, "CommEdit", QStringLiteral("&Edit"), &frmArrU::CommEdit_Click);
    button(CommArrPlay, "CommArrPlay", QStringLiteral("&ARR PLAY"), &frmArrU::CommArrPlay_Click);
    button(CommSongPlay, "CommSongPlay", QStringLiteral("SO&NG PLAY"), &frmArrU::CommSongPlay_Click);
    CommEdit->setEnabled(false);

    const auto box = [&](QLineEdit*& t, const char* name, bool darkGrey) {
        t = new QLineEdit(body);
        t->setObjectName(QLatin1String(name));
        t->setReadOnly(true);
        t->setAlignment(Qt::AlignCenter);
        t->setFrame(false);
        t->setFont(ArialOf(9.75));
        ApplyDisplayStyle(t, darkGrey);
        t->installEventFilter(this);
    };
    box(Text1, "Text1", false);
    box(Text2, "Text2", true);
    Combo1 = new QComboBox(body);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->lineEdit()->setReadOnly(true);
    Combo1->setFont(ArialOf(9.75));
    ApplyDisplayStyle(Combo1);
    ShowFromStart(Combo1);
    Combo1->installEventFilter(this);
    Combo1->lineEdit()->installEventFilter(this);

    const char* labels[] = {"ID", "Style", "User/UPPER1"};
    for (int i = 0; i < 3; ++i) {
        Label1[i] = new QLabel(QLatin1String(labels[i]), body);
        Label1[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        Label1[i]->setFont(ArialOf(9));
        Label1[i]->adjustSize();
    }
}

void frmArrU::PlaceControls()
{
    // The letter "A" of the list's font, in whole twips.
    const QFontMetrics fm(ListFont());
    const int w = pixelsToTwipsX(fm.horizontalAdvance(QLatin1Char('A')));
    const int h = pixelsToTwipsY(fm.height());
    const ArrULayout l = ArrULayoutMake(w, h, ToTwips(Label1[0]->size()), ToTwips(Label1[1]->size()),
                                        ToTwips(Label1[2]->size()));
    List1->setGeometry(ToPixels(l.list));
    QPushButton* column[ColCount] = {CommClose, CommLoadArr, CommLoadSty, CommShowSty,
                                     CommLoadPrg, CommShowPrg, CommAdd, CommEdit};
    for (int i = 0; i < ColCount; ++i)
        column[i]->setGeometry(ToPixels(l.column[i]));
    Text1->setGeometry(ToPixels(l.idBox));
    Label1[0]->move(ToPixels(l.idLabel).topLeft());
    Combo1->setGeometry(ToPixels(l.styleBox));
    Label1[1]->move(ToPixels(l.styleLabel).topLeft());
    Text2->setGeometry(ToPixels(l.programBox));
    Label1[2]->move(ToPixels(l.programLabel).topLeft());
    CommArrPlay->setGeometry(ToPixels(l.arrPlay));
    CommSongPlay->setGeometry(ToPixels(l.songPlay));
    // The window's frame (title bar and borders) comes on top of the inside.
    const QMargins frame = contentsMargins();
    natural_ = ToTwips(QSize(twipsToPixelsX(l.inner.width()) + frame.left() + frame.right(),
                             twipsToPixelsY(l.inner.height()) + frame.top() + frame.bottom()));
}

QSize frmArrU::NaturalSizeTwips() const
{
    return natural_;
}

void frmArrU::SetCommand(QPushButton* button, const char* menuItem, bool on)
{
    button->setEnabled(on);
    frmMain::SetItemEnabled(menuItem, on);
}

QString frmArrU::FileName() const
{
    return LoadedNameOf(Tag);
}

bool frmArrU::AddOffered() const
{
    // "+ d40DBArr" while the database is not updated automatically; never in the Arrangement
    // User window.
    return !DBArrAutoAdd && winNo_ != DocUserSlot;
}

bool frmArrU::LoadArrOption() const
{
    // Preferences > Load Arrangement: its check mark is the option.
    const frmMain* main = frmMain::instance();
    const QAction* item = main ? main->Item(QStringLiteral("mnuCaricaArr")) : nullptr;
    return item ? item->isChecked() : LoadArrOpt;
}

// ---- Opening and closing ----

void frmArrU::Form_Load()
{
    winNo_ = ArrSlot;
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    PlaceControls();
    KindSizeStoreFirst(natural_);

    // The document row: a free row takes this file at the new window's place in the natural
    // size; a row being reopened names the file and gives the place.
    ArrDocRec& row = ArrDocTab[winNo_];
    if (row.State != 0) {
        ArrFileDir = PathOnly(DocRowPathText(row.Path));
        ArrFileName = FileNameOnly(DocRowPathText(row.Path));
        // A row without a size (a damaged settings file) opens at the natural size, not as a
        // window of no size.
        if (row.Height <= 0 || row.Width <= 0) {
            row.Height = ClampToInt16(natural_.height());
            row.Width = ClampToInt16(natural_.width());
        }
    } else {
        row.Path = DocRowPathField(ArrFileDir + QLatin1Char('/') + ArrFileName);
        RowOpenAtNaturalSize(row, natural_);
    }
    SetGeometryTwips(row.Top, row.Left, row.Height, row.Width);

    CommClose->setText(LangText(TextClose));
    SetCommand(CommAdd, "mnui40DBArr", AddOffered());
    Text2->clear();

    ArrFileDocParts parts;
    parts.arrImage = ArrFileBuf;
    parts.path = DocRowPathBytes(row.Path);
    parts.winNo = winNo_;
    parts.readOnly = OpenReadOnly != 0;
    parts.imported = ImportOldArr || ImportI30Arr;
    Tag = WinDocArrFile(parts);
    setWindowTitle(WinCaptionMake(Tag));

    // The database ID; the Arrangement User window shows none.
    const QString path = DocRowPathText(row.Path);
    row.DbId = 0;
    if (winNo_ != DocUserSlot) {
        row.DbId = static_cast<int16_t>(DBArrLookup(path));
        Text1->setText(ArrIdText(row.DbId));
    }

    // The companion files; an imported document has none.
    const bool companions = !parts.imported;
    if (companions) {
        const ArrCompanions c = ArrCompanionsRead(path, windowTitle());
        parts.prgImage = c.prgImage;
        parts.prgIsPgg = c.prgIsPgg;
        parts.styBlock = c.styBlock;
        parts.styLinked = c.styLinked;
        if (c.styUnreadable)
            Files.styKept = FilePath;    // never written over nor deleted by this window
        Files.styContent = c.styContent; // what its saves compare the file on disk with
        Files.styBlock = c.styBlock;     // and the styles they take its changes from
        Tag = WinDocArrFile(parts);
    }
    const bool styles = companions && DocByte(Tag, HdrStyLinked) == 2;
    const bool programs = companions && DocByte(Tag, HdrPrgLinked) == 1;
    SetCommand(CommLoadSty, "mnuLoadSty", styles);
    SetCommand(CommShowSty, "mnuShowSty", styles);
    SetCommand(CommLoadPrg, "mnuLoadPrg", programs);
    SetCommand(CommShowPrg, "mnuShowPrg", programs);

    // The rows, the style box and Load Arrang.
    findUserSty_ = findUserPrg_ = false;
    for (int n = 0; n < ArrRecordCount; ++n) {
        const ArrRecord r = ArrDocRecord(Tag, n);
        List1->addItem(QString::fromLatin1(ArrRowText(n, r)));
        if (FindIDActive && n == FindIDArrIndex) {
            findUserSty_ = ArrUsesUserStyle(r);
            findUserPrg_ = ArrNeedsUserPrograms(r);
        }
    }
    SetCommand(CommLoadArr, "mnuLoadArr", ArrDocHasArrangement(Tag));
    Combo1->addItems(ArrStyleBoxItems(Tag));
    Combo1->setEditText(QString());

    // Opened by a find by ID: the target row is chosen and the chain starts. The Arrangement
    // User window is never the target of a find (it reopens while one runs, after a file of
    // the find was sent).
    if (FindIDActive && winNo_ != DocUserSlot && FindIDArrIndex >= 0 && FindIDArrIndex < ArrRecordCount) {
        List1->setCurrentRow(FindIDArrIndex);
        findChain_ = true;
        TimerFindID.setInterval(FindFile);
        TimerFindID.setEnabled(true);
    }

    SetCommand(CommEdit, "mnuEdit", false);
    if (winNo_ == DocUserSlot) {
        Text1->hide();
        Label1[0]->hide();
        CommAdd->hide();
    }
}

void frmArrU::Form_Activate()
{
    ChildWindow::Form_Activate();
    SetCommand(CommAdd, "mnui40DBArr", AddOffered());
    const int i = List1->currentRow();
    if (i >= 0 && ArrRowHoldsArrangement(ListText(i).toLatin1()) && !ArrEditOpen && ListSelected(i))
        SetCommand(CommEdit, "mnuEdit", true);
}

void frmArrU::Form_Resize()
{
    // Smaller than the natural size, never larger.
    ClampToKindSize();
    ArrDocRec& row = ArrDocTab[winNo_];
    row.Height = ClampToInt16(HeightTwips());
    row.Width = ClampToInt16(WidthTwips());
    if (const int state = RowState(); state != 0)
        row.State = static_cast<uint8_t>(state);
    ChildWindow::Form_Resize();
}

bool frmArrU::Form_QueryUnload()
{
    // A window whose data is still leaving closes once it has left, as a close asked for
    // during a send that returned only then would.
    if (!Closing && DataLeavingAny()) {
        closeAfterTx_ = true;
        return false;
    }
    // The arrangement editor holding a row of this window closes first, with its own question.
    if (ArrEditOpen && ArrEditBufIsFrom(winNo_)) {
        if (!ArrEditClose()) {
            Closing = false;
            return false;
        }
        ArrEditOpen = false;
    }
    if (DocByte(Tag, HdrDocModified) == 0)
        return true;
    const int answer = MsgSaveChanges(SaveChangesFile, windowTitle());
    if (answer == AnswerNo)
        return true;
    if (answer == AnswerYes) {
        // An imported document is saved through Save As. Anything but "written" (a cancelled
        // dialog, a refused or failed write) keeps the window open with its changes.
        const bool imported = DocByte(Tag, HdrDocConverted) >= 1;
        closeSaving_ = true;
        const int saved = imported ? DocSaveAs(*this) : ArrSaveOnClose(*this);
        closeSaving_ = false;
        if (saved == 0) {
            RecentFileAdd(DocPathOf(Tag) + QStringLiteral(".arr"), DocByte(Tag, HdrReadOnly));
            return true;
        }
    }
    Closing = false;
    return false;
}

void frmArrU::Form_Unload()
{
    // Nothing of a command still under way outlives the window: a find by ID it was running
    // is over, and a status text it showed goes.
    const bool busy = TimerLoadArr->interval() != AtRest || TimerTxSty[0].interval() != AtRest
                      || TimerLoadPrg->interval() != AtRest || Timer4.isEnabled();
    for (CommandTimer* timer : {&TimerList1, &TimerFindID, &TimerTxSty[0], &TimerTxSty[1], &Timer4})
        timer->setEnabled(false);
    TxWait.Stop();
    StyWindowKeptDrop();
    // Data still leaving while the main window closes: whether it arrives whole is not known
    // any more, so no file counts as loaded.
    if (TimerLoadArr->interval() == DataLeaving)
        LabelArrLost();
    if (TimerTxSty[0].interval() == DataLeaving && styTxIndex_ > 0)
        LabelStyLost();
    if (TimerLoadPrg->interval() == DataLeaving)
        LabelPrgLost();
    if (busy)
        StatusMsg(0);
    FindChainStops();

    if (winNo_ == DocUserSlot) {
        frmMain::SetItemEnabled("mnuArrU", true);
    } else {
        ArrSlotUsed[winNo_] = 0;
        frmMain::SetItemEnabled("mnuApriArr", true);
        frmMain::SetItemEnabled("mnuImportaArri5", true);
        frmMain::SetItemEnabled("mnuImportaArri30", true);
    }
    ArrDocRec& row = ArrDocTab[winNo_];
    if (!Closing)
        row.State = 0;
    else if (DocByte(Tag, HdrDocConverted) == 1)
        row.State = 0; // an imported document is not reopened
    else
        row.State = static_cast<uint8_t>(ClosingRowState());
    row.Top = ClampToInt16(TopTwips());
    row.Left = ClampToInt16(LeftTwips());
    row.Height = ClampToInt16(HeightTwips());
    row.Width = ClampToInt16(WidthTwips());
    if (!Closing && winNo_ != DocUserSlot)
        RecentFileGeomSave(Tag, TopTwips(), LeftTwips(), HeightTwips(), WidthTwips());
}

void frmArrU::CommClose_Click()
{
    close();
}

// ---- Load Arrang ----

void frmArrU::LoadArrStart()
{
    // A bank of this window still leaving: its end resumes the click or the find waiting.
    if (TimerLoadArr->interval() == DataLeaving)
        return;
    StatusMsg(StatusLoadingArr);
    TimerLoadArr->setInterval(LoadArrPending);
    TimerLoadArr->setEnabled(true);
}

void frmArrU::CommLoadArr_Click()
{
    // The same bank is still leaving: nothing to send again.
    if (TimerLoadArr->interval() == DataLeaving)
        return;
    if (TimerLoadArr->interval() == AtRest) {
        // The editor's question comes with the command, once: its answer holds for the bank
        // the tick sends (Yes puts the changes into it, No leaves them out).
        ArrEditKeepQuestion();
        LoadArrStart();
        return;
    }
    // The instrument goes through SONG PLAY into ARR PLAY, then takes the whole bank.
    TxWait.Starting(TransferArrBank);
    TxModeSongPlay();
    TxModeArrPlay();
    MsgMonitorAdd({});
    if (!TxArrBank(Tag)) {
        WatchSentData(); // the mode changes, when they went
        LoadArrEnd(false); // nothing went: nothing to wait for
    } else if (!TxLeaving(*TimerLoadArr, TransferArrBank, StatusLoadingArr))
        LoadArrEnd(true);
}

void frmArrU::LoadArrEnd(bool sent)
{
    // Only a bank that reached the instrument is its bank now; the command goes on either way.
    const bool loaded = sent && TxWait.LeftWhole(TransferArrBank);
    if (loaded)
        LabelArrShow(Tag);
    else if (sent)
        LabelArrLost(); // it went, and something failed while it left
    StatusMsg(0);
    TimerLoadArr->setInterval(AtRest);
    if (loaded && winNo_ != DocUserSlot)
        ArrUserShow(Tag);
    if (FindIDActive && findChain_) {
        TimerFindID.setInterval(FindStylesAfterFile);
        TimerFindID.setEnabled(true);
    }
    if (TimerList1.interval() == ListAfterArrLoad)
        TimerList1.setEnabled(true);
}

// ---- Load Styles ----

void frmArrU::CommLoadSty_Click()
{
    // Every group has been sent and is still leaving: the end comes with the last byte.
    if (TimerTxSty[0].interval() == DataLeaving)
        return;
    if (TimerTxSty[0].interval() == AtRest) {
        // Only a style file read with the window is sent: the empty template that stands in
        // for a missing or unreadable one never goes over the instrument's user styles.
        styGroupCount_ = DocByte(Tag, HdrStyLinked) == 2 ? StyDocGrpCount(Tag) : 0;
        if (styGroupCount_ == 0) {
            FocusIfActive(List1);
            FindChainStops();
            // A row click waiting for the styles goes on and selects its row.
            if (TimerList1.interval() == ListAfterStyLoad)
                TimerList1.setEnabled(true);
            return;
        }
        styTxIndex_ = 0;
        styTxFailed_ = false;
        styTransfer_ = MidiTransferNew();
        TxWait.Starting(TransferStyGroups);
        TimerTxSty[1].setInterval(StyGroupPause);
        StatusMsg(StatusLoadingStyle);
        TimerTxSty[0].setInterval(StySending);
        TimerTxSty[0].setEnabled(true);
        return;
    }
    const int r = styTxIndex_ < styGroupCount_ ? TxSty(styTxIndex_, Tag, styTransfer_, StyGroupPause) : 1;
    if (r == 0) {
        ++styTxIndex_;
        TimerTxSty[1].setEnabled(true);
        return;
    }
    // A group that could not go ends the transfer at once, as a refused one does.
    styTxFailed_ = r == 2;
    if (styTxFailed_ || !TxLeaving(TimerTxSty[0], TransferStyGroups, StatusLoadingStyle))
        LoadStyEnd();
}

void frmArrU::LoadStyEnd()
{
    StatusMsg(0);
    TimerTxSty[0].setInterval(AtRest);
    TimerTxSty[0].setEnabled(false);
    TimerTxSty[1].setEnabled(false);
    // The file counts as the one in the instrument only once one of its groups went over, and
    // not when one of them could not go.
    if (styTxIndex_ > 0 && !styTxFailed_ && TxWait.LeftWhole(TransferStyGroups))
        LabelStyShow(Tag);
    else if (styTxIndex_ > 0)
        LabelStyLost(); // some of it went, and a group failed
    ArrSelect(List1->currentRow());
    WatchSentData();
    if (TimerList1.interval() == ListAfterStyLoad)
        TimerList1.setEnabled(true);
    if (FindIDActive && findChain_) {
        TimerFindID.setInterval(FindProgramsAfterStyles);
        TimerFindID.setEnabled(true);
    }
    FocusIfActive(List1);
}

// ---- Load Prog ----

void frmArrU::CommLoadPrg_Click()
{
    if (TimerLoadPrg->interval() == AtRest) {
        const QString p = DocPathOf(Tag);
        prgWindow_ = nullptr;
        prgDoc_.clear();
        // The copy in an open program window (with its unsaved edits), else the file.
        if (const int n = OpenWindowOf(PrgDocTab, FrmPrgUNInst, p); n != 0) {
            prgWindow_ = FrmPrgUNInst[n];
            prgExt_ = DocByte(prgWindow_->Tag, HdrPrgIsPgg) != 0 ? QStringLiteral("pgg") : QStringLiteral("prg");
            TimerLoadPrg->setInterval(PrgWindowFound);
        } else {
            const int r = PrgFileOpenByStem(p);
            if (r != ReadOk && r != ReadOkPgg) {
                FocusIfActive(List1);
                FindChainStops();
                return;
            }
            PrgFileDocParts parts;
            parts.prgImage = PrgFileData;
            parts.path = PathToNative(p);
            parts.winNo = 0;
            parts.isPgg = r == ReadOkPgg;
            prgDoc_ = WinDocPrgFile(parts);
            prgExt_ = r == ReadOkPgg ? QStringLiteral("pgg") : QStringLiteral("prg");
            TimerLoadPrg->setInterval(PrgFileReadDone);
        }
    }
    switch (TimerLoadPrg->interval()) {
    case PrgWindowFound:
    case PrgFileReadDone:
        StatusMsg(StatusLoadingPrg);
        TimerLoadPrg->setEnabled(true);
        TimerLoadPrg->setInterval(TimerLoadPrg->interval() == PrgWindowFound ? PrgWindowSend : PrgFileSend);
        return;
    case PrgWindowSend:
        // The window may have closed since: then the command ends quietly.
        if (!ChildOpen(prgWindow_)) {
            LoadPrgEnd(false);
            return;
        }
        prgDoc_ = prgWindow_->Tag;
        [[fallthrough]];
    case PrgFileSend:
        TxWait.Starting(TransferPrgFile);
        if (!TxPrgBank(prgDoc_))
            LoadPrgSent(false); // nothing went: nothing to wait for
        else if (!TxLeaving(*TimerLoadPrg, TransferPrgFile, StatusLoadingPrg))
            LoadPrgSent(true);
        return;
    default:
        // DataLeaving included: the file sent is still leaving.
        return;
    }
}

void frmArrU::LoadPrgSent(bool sent)
{
    // Only a file that reached the instrument is its program file now; the command (and a
    // find waiting for it) goes on either way.
    if (sent && TxWait.LeftWhole(TransferPrgFile)) {
        const QByteArray doc = prgDoc_;
        LabelPrgShow(doc, prgExt_);
        PrgUserShow(doc);
    } else if (sent) {
        LabelPrgLost(); // it went, and something failed while it left
    }
    LoadPrgEnd(true);
}

void frmArrU::LoadPrgEnd(bool goesOn)
{
    TimerLoadPrg->setInterval(AtRest);
    StatusMsg(0);
    prgWindow_ = nullptr;
    prgDoc_.clear();
    if (!goesOn) {
        FindChainStops();
    } else if (FindIDActive && findChain_) {
        TimerFindID.setInterval(FindSelect);
        TimerFindID.setEnabled(true);
    }
    FocusIfActive(List1);
}

// ---- The data leaving ----

bool frmArrU::TxLeaving(CommandTimer& command, int transfer, int status)
{
    if (!TxWait.Leaving(transfer, status))
        return false;
    command.setInterval(DataLeaving);
    return true;
}

bool frmArrU::DataLeavingAny() const
{
    return TimerLoadArr->interval() == DataLeaving || TimerTxSty[0].interval() == DataLeaving
           || TimerLoadPrg->interval() == DataLeaving;
}

void frmArrU::TxDataLeft(int transfer)
{
    if (transfer == TransferArrBank && TimerLoadArr->interval() == DataLeaving)
        LoadArrEnd(true);
    if (transfer == TransferStyGroups && TimerTxSty[0].interval() == DataLeaving)
        LoadStyEnd();
    if (transfer == TransferPrgFile && TimerLoadPrg->interval() == DataLeaving)
        LoadPrgSent(true);
    if (closeAfterTx_ && !DataLeavingAny()) {
        closeAfterTx_ = false;
        close();
    }
}

// ---- Show Styles, Show Prog, Edit ----

// Whichever way the style window shows, a closed one kept for its place has served.
void frmArrU::CommShowSty_Click()
{
    StyWindowShow(nullptr);
    StyWindowKeptDrop();
}

void frmArrU::TimerShowSty_Timer()
{
    StyWindowShow(styKept_);
    StyWindowKeptDrop();
}

void frmArrU::StyWindowKeptDrop()
{
    if (styKept_)
        styKept_->deleteLater();
    styKept_ = nullptr;
}

void frmArrU::StyWindowShow(ChildWindow* inPlaceOf)
{
    if (DocByte(Tag, HdrStyLinked) == 0)
        return; // no style block to show
    const QString p = DocPathOf(Tag);
    FilePath = p;
    int n = OpenWindowOf(StyDocTab, FrmStyUNInst, p);
    if (n != 0 && StyDocTab[n].ArrLinked == 1) {
        // Open already (the user asked for it meanwhile): only the user's request brings it
        // to the front.
        if (!inPlaceOf)
            BringToFront(FrmStyUNInst[n]);
        return;
    }
    if (n != 0) {
        // The same .sty opened on its own gives way to this window's style block; when it
        // will not close (its changes kept), no second window opens on the file.
        FrmStyUNInst[n]->close();
        if (ChildOpen(FrmStyUNInst[n]))
            return;
    }
    n = StyUNSlotFree();
    if (n == 0)
        return;
    StyData = Tag.mid(ArrDocStyPos - 1);
    StyFileDir = PathOnly(p);
    StyFileName = FileNameOnly(p);
    StyDocTab[n].ArrLinked = 1;
    StySlotUsed[n] = 1;
    StySlot = n;
    StyNewSlot = 0;
    OpenReadOnly = ReadOnlyOpt ? 1 : 0;
    // The window shows this window's block, and knows of the style file what this window
    // knows: its save brings the styles changed since into the file as it is then, and never
    // replaces a file this window could not read.
    if (ChildWindow* styles = ShowChild(FrmStyUNInst[n], NewFrmStyUN, inPlaceOf)) {
        styles->Files.styContent = Files.styContent;
        styles->Files.styBlock = Files.styBlock;
        styles->Files.styKept = Files.styKept;
    }
    if (StyUNSlotFree() == 0)
        frmMain::SetItemEnabled("mnuApriSty", false);
    RecentFileAdd(StyFileDir + QLatin1Char('/') + StyFileName + QStringLiteral(".sty"), OpenReadOnly);
}

void frmArrU::CommShowPrg_Click()
{
    const QString p = DocPathOf(Tag);
    if (const int n = OpenWindowOf(PrgDocTab, FrmPrgUNInst, p); n != 0) {
        BringToFront(FrmPrgUNInst[n]);
        return;
    }
    OpenReadOnly = ReadOnlyOpt ? 1 : 0;
    if (PrgWinOpen(p) == 0)
        RecentFileAdd(p + QLatin1Char('.') + FileExt, OpenReadOnly);
}

void frmArrU::CommEdit_Click()
{
    const int i = List1->currentRow();
    if (i < 0)
        return;
    // An editor already open on another row keeps its changes only when the user says so.
    ArrEditKeepQuestion();
    ArrEditBufBuild(Tag, i);
    SetCommand(CommEdit, "mnuEdit", false);
    ArrEditShow();
}

void frmArrU::StyComboFill(const QByteArray& doc)
{
    int first = -1;
    for (int i = 0; i < ListCount() && first < 0; ++i)
        if (ListSelected(i))
            first = i;
    const StyComboFillResult fill = StyComboFillItems(doc, first);
    Combo1->clear();
    Combo1->addItems(fill.items);
    Combo1->setCurrentIndex(fill.index);
    if (fill.index < 0)
        Combo1->setEditText(QString());
}

// ---- + d40DBArr, ARR PLAY, SONG PLAY ----

void frmArrU::CommAdd_Click()
{
    if (Timer4.interval() == AtRest) {
        StatusMsg(StatusUpdate, QStringLiteral("d40DBArr"));
        Timer4.setEnabled(true);
        FocusIfActive(List1);
        return;
    }
    Timer4.setInterval(AtRest);
    const QString p = DocPathOf(Tag);
    ArrFileDir = PathOnly(p);
    ArrFileName = FileNameOnly(p);
    const DBArrAddResult added = DBArrAdd(DBArrKindArrFile);
    if (DBArrAddSucceeded(added)) {
        Text1->setText(ArrIdText(DBArrID));
        ArrDocTab[winNo_].DbId = static_cast<int16_t>(DBArrID);
    } else if (added == DBArrAddResult::NameRefused && PathToNative(ArrFileName).size() > DBArrNameMax) {
        // The database holds names of at most 24 characters; a longer one cut to fit would
        // never be found again. Nothing is added; the user learns why.
        ErrMsg(ErrNameTooLong, MsgTitle, ArrFileName);
    }
    StatusMsg(0);
    FocusIfActive(List1);
}

void frmArrU::CommArrPlay_Click()
{
    TxModeArrPlay();
    WatchSentData();
    FocusIfActive(List1);
}

void frmArrU::CommSongPlay_Click()
{
    TxModeSongPlay();
    WatchSentData();
    FocusIfActive(List1);
}

// ---- The list ----

void frmArrU::List1_Click()
{
    if (SkipListClick) {
        SkipListClick = false;
        return;
    }
    const int i = List1->currentRow();
    if (FormLoading || Unloaded() || i < 0)
        return;
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();

    if (!ArrRowHoldsArrangement(ListText(i).toLatin1())) {
        // A load that an earlier click started no longer comes back to this click: left
        // pending, it would make the next click skip its Load options and its boxes.
        TimerList1.setInterval(AtRest);
        SetCommand(CommEdit, "mnuEdit", false);
        Combo1->setEditText(QString());
        Text1->clear();
        Text2->clear();
        StatusMsg(0);
        return;
    }

    // The Load options: the bank first when another file is in the instrument; the end of
    // that transfer runs this click again.
    bool stylesDone = false;    // this is the click that waited for its styles
    bool stylesSending = false; // another click of this window has its styles on the way
    switch (TimerList1.interval()) {
    case AtRest:
        if (LoadArrOption() && FileName() != ArrLoadedName) {
            // The editor's question comes with the click, before the bank leaves: its answer
            // holds for the bank sent, and the click that comes back after it asks again only
            // about changes made since.
            ArrEditRowQuestion();
            TimerList1.setInterval(ListAfterArrLoad);
            LoadArrStart();
            return;
        }
        break;
    case ListAfterArrLoad:
        TimerList1.setInterval(AtRest);
        break;
    case ListAfterStyLoad:
        // Only the tick that the end of the style transfer arms resumes the waiting click; a
        // click made meanwhile is a click of its own, with its own boxes, and does not start
        // the styles a second time.
        TimerList1.setInterval(AtRest);
        stylesDone = listClickResumed_;
        stylesSending = !listClickResumed_;
        break;
    default:
        break;
    }

    const ArrRecord r = ArrDocRecord(Tag, i);
    if (!stylesDone) {
        if (ArrEditOpen) {
            ArrEditRowQuestion();
            ArrEditBufBuild(Tag, i);
            ArrEditFill();
        } else {
            SetCommand(CommEdit, "mnuEdit", true);
        }
        if (InstrMode != ModeArrPlay)
            TxModeArrPlay();
        Text1->setText(ArrFullID(ArrDocTab[winNo_].DbId, i));
        Text2->setText(ArrProgramBoxText(r));
        Combo1->setEditText(ArrStyleText(r, Tag));
        // A user style: the style file first when another one is in the instrument.
        if (!stylesSending && ArrUsesUserStyle(r) && LoadStyOpt && DocByte(Tag, HdrStyLinked) == 2
            && FileName() != StyLoadedName) {
            TimerList1.setInterval(ListAfterStyLoad);
            CommLoadSty_Click();
            return;
        }
    }

    MidiLogOn = true;
    ArrSelect(i);
    WatchSentData();
    StatusMsg(0);
}

void frmArrU::List1_DblClick()
{
    const int i = List1->currentRow();
    if (i >= 0 && ArrRowHoldsArrangement(ListText(i).toLatin1()))
        CommEdit_Click();
}

void frmArrU::List1_KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Delete) {
        if (DocByte(Tag, HdrReadOnly) != 0) {
            ErrMsg(ErrReadOnly, QString());
        } else if (frmMain* main = frmMain::instance()) {
            main->mnuTaglia_Click();
        }
        return;
    }
    if (key == Qt::Key_Space)
        ArrListSpaceKey();
}

bool frmArrU::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !Unloaded()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == List1) {
            List1_KeyDown(key->key(), key->modifiers());
            if (Unloaded())
                return true;
            if (ListHandleKey(List1, event))
                List1_Click();
            return true;
        }
        if (watched == Text1 || watched == Text2 || watched == Combo1 || watched == Combo1->lineEdit()) {
            // The boxes pass every key on to the list.
            List1->setFocus();
            List1_KeyDown(key->key(), key->modifiers());
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

// ---- The find by ID ----

void frmArrU::FindChainStops()
{
    if (findChain_) {
        // A step still waiting on the timer would set the find going again, and nothing
        // would end it then.
        TimerFindID.setEnabled(false);
        TimerFindID.setInterval(FindFile);
        findChain_ = false;
        FindIDActive = false;
    }
}

void frmArrU::TimerFindID_Timer()
{
    TimerFindID.setEnabled(false);
    FindIDActive = true;
    const auto next = [this](int step) {
        TimerFindID.setInterval(step);
        TimerFindID.setEnabled(true);
    };
    switch (TimerFindID.interval()) {
    case FindFile:
        findArrName_ = FileName();
        findStyName_ = StyLoadedName;
        if (LoadArrOption() && ArrLoadedName != findArrName_)
            LoadArrStart(); // its end goes on with 800
        else
            next(FindStyles);
        break;
    case FindStyles:
    case FindStylesAfterFile:
        // Without a style file of its own the window has no styles to send.
        if (LoadStyOpt && findUserSty_ && findStyName_ != findArrName_ && DocByte(Tag, HdrStyLinked) == 2)
            CommLoadSty_Click(); // its end goes on with 820
        else
            next(FindPrograms);
        break;
    case FindPrograms:
    case FindProgramsAfterStyles:
        if (LoadPrgOpt && findUserPrg_ && PrgLoadedName != findArrName_)
            CommLoadPrg_Click(); // its end goes on with 40
        else
            next(FindSelect);
        break;
    case FindSelect:
        List1_Click();
        FindIDActive = false;
        findChain_ = false;
        TimerFindID.setInterval(FindFile);
        break;
    default:
        break;
    }
}

ChildWindow* NewFrmArrU()
{
    return new frmArrU;
}

} // namespace v40
