#include "arrangements/frmarrnew.h"

#include "arrangements/arrlist.h"
#include "arrangements/arrlistlayout.h"
#include "arrangements/frmarrab.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/arrrecord.h"
#include "files/filestate.h"
#include "files/styblock.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/listclicks.h"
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

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace v40 {

namespace {

// Command phases kept in the timers' Interval.
constexpr int AtRest = 10;
constexpr int LoadArrPending = 9;
constexpr int StyFirstGroup = 20;
constexpr int StyGroupPause = 800;
constexpr int ListAfterArrLoad = 11;
constexpr int ListAfterStyLoad = 12;
// Load Arr and Load Styles have sent and wait for their data to leave the output.
constexpr int DataLeaving = 100;
// The transfers TxWait looks after, one per command.
enum Transfer : int { TransferArrBank = 1, TransferStyGroups };

// Texts and messages.
constexpr int TextClose = 8;
constexpr int TextNewFileArr = 80;
constexpr int TextUntitled = 81;
constexpr int StatusLoadingArr = 3;
constexpr int StatusLoadingStyle = 2;
constexpr int SaveChangesFile = 1;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

} // namespace

frmArrNew::frmArrNew() : ChildWindow(WinArrNew), TxWait([this](int transfer) { TxDataLeft(transfer); })
{
    QWidget* body = Body();
    List1 = new RowClickList(body, [this] { List1_Click(); });
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setFont(ListFont());
    List1->installEventFilter(this);

    Combo1 = new QComboBox(body);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->lineEdit()->setReadOnly(true);
    Combo1->setFont(ArialOf(9.75));
    ApplyDisplayStyle(Combo1);
    ShowFromStart(Combo1);
    Label1 = new QLabel(QStringLiteral("Style"), body);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(ArialOf(9));
    Label1->adjustSize();
    const auto button = [&](QPushButton*& b, const char* name, const QString& caption, void (frmArrNew::*click)()) {
        b = new QPushButton(caption, body);
        b->setObjectName(QLatin1String(name));
        b->setFont(ArialOf(9));
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    };
    button(CommLoadArr, "CommLoadArr", QStringLiteral("Load &Arr"), &frmArrNew::CommLoadArr_Click);
    button(CommLoadSty, "CommLoadSty", QStringLiteral("Load &Styles"), &frmArrNew::CommLoadSty_Click);
    button(CommArrPlay, "CommArrPlay", QStringLiteral("&ARR PLAY"), &frmArrNew::CommArrPlay_Click);
    button(CommClose, "CommClose", QString(), &frmArrNew::CommClose_Click);

    // Each tick disables its timer, then runs its command.
    TimerLoadArr = &AddTimer(CmdTimer::TimerLoadArr, {});
    TimerLoadArr->setOnTick([this] {
        TimerLoadArr->setEnabled(false);
        CommLoadArr_Click();
    });
    TimerLoadSty = &AddTimer(CmdTimer::TimerLoadSty, {});
    TimerLoadSty->setOnTick([this] {
        TimerLoadSty->setEnabled(false);
        CommLoadSty_Click();
    });
    TimerList1.setInterval(AtRest);
    TimerList1.setOnTick([this] {
        TimerList1.setEnabled(false);
        listClickResumed_ = true;
        List1_Click();
        listClickResumed_ = false;
    });
}

frmArrNew::~frmArrNew()
{
    // The list outlives this part of the window: its last row changes reach no handler.
    List1->blockSignals(true);
}

void frmArrNew::PlaceControls()
{
    int h = 0;
    natural_ = PlaceArrList(this, List1, h);

    const QSize label = ToTwips(Label1->size());
    const std::vector<int> x = ArrListRowLefts(
        natural_.width(), {{ArrListStyleBoxSize.width(), false}, {label.width(), true}, {ArrListButtonWidth, false},
                           {ArrListButtonWidth, false}, {ArrListButtonWidth, false}, {ArrListButtonWidth, false}});
    const int top = ArrListRowTop(h);
    const QSize button(ArrListButtonWidth, ArrListButtonHeight);
    Combo1->setGeometry(ToPixels(QRect(QPoint(x[0], top), ArrListStyleBoxSize)));
    Label1->move(ToPixels(QRect(QPoint(x[1], top + ArrListLabelDrop), label)).topLeft());
    CommLoadArr->setGeometry(ToPixels(QRect(QPoint(x[2], top), button)));
    CommLoadSty->setGeometry(ToPixels(QRect(QPoint(x[3], top), button)));
    CommArrPlay->setGeometry(ToPixels(QRect(QPoint(x[4], top), button)));
    CommClose->setGeometry(ToPixels(QRect(QPoint(x[5], top), button)));
}

QSize frmArrNew::NaturalSizeTwips() const
{
    return natural_;
}

QString frmArrNew::FileName() const
{
    // As the loaded names keep it: whole.
    return LoadedNameOf(Tag);
}

// ---- Opening and closing ----

void frmArrNew::Form_Load()
{
    winNo_ = ArrNewSlot;
    ArrNewTab[winNo_] = 1;
    // Always at the new window's place in the natural size, which is the kind's size.
    PlaceControls();
    KindSizeTab[WinArrNew].Height = ClampToInt16(natural_.height());
    KindSizeTab[WinArrNew].Width = ClampToInt16(natural_.width());
    PlaceNew(natural_.height(), natural_.width());
    CommClose->setText(LangText(TextClose));

    Tag = WinDocArrNew(ArrFileBuf, StyBuiltinBuf, winNo_);
    setWindowTitle(LangText(TextNewFileArr) + QStringLiteral(" - ") + LangText(TextUntitled) + QStringLiteral(".arr (") +
                   QString::number(winNo_) + QLatin1Char(')'));
    for (int n = 0; n < ArrRecordCount; ++n)
        List1->addItem(ArrRowLabel(n));
    CommLoadSty->setEnabled(false);
    CommLoadArr->setEnabled(false);
}

void frmArrNew::Form_Resize()
{
    ClampToKindSize();
    if (const int state = RowState(); state != 0)
        ArrNewTab[winNo_] = static_cast<uint8_t>(state);
    ChildWindow::Form_Resize();
}

bool frmArrNew::Form_QueryUnload()
{
    // Data of this window still leaving: the window closes once it has left.
    if (!Closing && DataLeavingAny()) {
        closeAfterTx_ = true;
        return false;
    }
    // Nothing to lose while no row holds an arrangement or nothing has changed.
    bool filled = false;
    for (int i = 0; i < List1->count() && !filled; ++i)
        filled = ArrRowHoldsArrangement(ListText(i).toLatin1());
    if (!filled || DocByte(Tag, HdrDocModified) == 0)
        return true;
    const int answer = MsgSaveChanges(SaveChangesFile, windowTitle());
    if (answer == AnswerNo)
        return true;
    if (answer == AnswerYes) {
        // Anything but "written" (a cancelled dialog, a refused or failed write) keeps the
        // window open with its changes.
        const int saved = DocByte(Tag, HdrDocUntitled) == 1 ? DocSaveAs(*this) : DocSave(*this);
        if (saved == 0)
            return true;
    }
    Closing = false;
    return false;
}

void frmArrNew::Form_Unload()
{
    // Nothing of a command still under way outlives the window, nor its status text.
    const bool busy = TimerLoadArr->interval() != AtRest || TimerLoadSty->interval() != AtRest;
    TimerList1.setEnabled(false);
    TxWait.Stop();
    // Data still leaving while the main window closes: whether it arrives whole is not known
    // any more, so no file counts as loaded.
    if (TimerLoadArr->interval() == DataLeaving)
        LabelArrLost();
    if (TimerLoadSty->interval() == DataLeaving && styTxIndex_ > 0)
        LabelStyLost();
    if (busy)
        StatusMsg(0);
    ArrNewTab[winNo_] = 0;
    ArrNewUsed[winNo_] = 0;
    ArrNewPath[winNo_].clear();
    frmMain::SetItemEnabled("mnuNuovoArr", true);
}

void frmArrNew::CommClose_Click()
{
    close();
}

// ---- Load Arr ----

void frmArrNew::CommLoadArr_Click()
{
    // The bank is still leaving: nothing to send again; its end resumes a waiting click.
    if (TimerLoadArr->interval() == DataLeaving)
        return;
    if (TimerLoadArr->interval() == AtRest) {
        StatusMsg(StatusLoadingArr);
        TimerLoadArr->setInterval(LoadArrPending);
        TimerLoadArr->setEnabled(true);
        return;
    }
    MsgMonitorAdd({});
    TxWait.Starting(TransferArrBank);
    const bool sent = TxArrBank(Tag);
    if (sent && TxWait.Leaving(TransferArrBank, StatusLoadingArr)) {
        TimerLoadArr->setInterval(DataLeaving);
        return;
    }
    LoadArrEnd(sent);
}

void frmArrNew::LoadArrEnd(bool sent)
{
    // Only a bank that reached the instrument is its bank now; the command goes on either way.
    if (sent && TxWait.LeftWhole(TransferArrBank))
        LabelArrShow(Tag);
    else if (sent)
        LabelArrLost(); // it went, and something failed while it left
    StatusMsg(0);
    TimerLoadArr->setInterval(AtRest);
    if (TimerList1.interval() == ListAfterArrLoad)
        TimerList1.setEnabled(true);
}

// ---- Load Styles ----

void frmArrNew::CommLoadSty_Click()
{
    // Every group has been sent and is still leaving: the end comes with the last byte.
    if (TimerLoadSty->interval() == DataLeaving)
        return;
    if (TimerLoadSty->interval() == AtRest) {
        // The window's own block, template or pasted styles, up to its last named style.
        styTxCount_ = StyDocGrpCount(Tag);
        if (styTxCount_ == 0) {
            // A row click waiting for the styles goes on and selects its row.
            if (TimerList1.interval() == ListAfterStyLoad)
                TimerList1.setEnabled(true);
            return;
        }
        styTxIndex_ = 0;
        styTxFailed_ = false;
        styTransfer_ = MidiTransferNew();
        TxWait.Starting(TransferStyGroups);
        StatusMsg(StatusLoadingStyle);
        TimerLoadSty->setInterval(StyFirstGroup);
        TimerLoadSty->setEnabled(true);
        return;
    }
    const int r = styTxIndex_ < styTxCount_ ? TxSty(styTxIndex_, Tag, styTransfer_, StyGroupPause) : 1;
    if (r == 0) {
        ++styTxIndex_;
        TimerLoadSty->setInterval(StyGroupPause);
        TimerLoadSty->setEnabled(true);
        return;
    }
    // A group that could not go ends the transfer at once, as a refused one does.
    styTxFailed_ = r == 2;
    if (!styTxFailed_ && TxWait.Leaving(TransferStyGroups, StatusLoadingStyle)) {
        TimerLoadSty->setInterval(DataLeaving);
        return;
    }
    LoadStyEnd();
}

// ---- The data leaving ----

bool frmArrNew::DataLeavingAny() const
{
    return TimerLoadArr->interval() == DataLeaving || TimerLoadSty->interval() == DataLeaving;
}

void frmArrNew::TxDataLeft(int transfer)
{
    if (transfer == TransferArrBank && TimerLoadArr->interval() == DataLeaving)
        LoadArrEnd(true);
    if (transfer == TransferStyGroups && TimerLoadSty->interval() == DataLeaving)
        LoadStyEnd();
    if (closeAfterTx_ && !DataLeavingAny()) {
        closeAfterTx_ = false;
        close();
    }
}

void frmArrNew::LoadStyEnd()
{
    StatusMsg(0);
    TimerLoadSty->setInterval(AtRest);
    TimerLoadSty->setEnabled(false);
    // The file counts as the one in the instrument only once one of its groups went over, and
    // not when one of them could not go.
    if (styTxIndex_ > 0 && !styTxFailed_ && TxWait.LeftWhole(TransferStyGroups))
        LabelStyShow(Tag);
    else if (styTxIndex_ > 0)
        LabelStyLost(); // some of it went, and a group failed
    if (const int i = List1->currentRow(); i >= 0) {
        TxArrSelect(i, WinArrNew);
        WatchSentData();
    }
    if (TimerList1.interval() == ListAfterStyLoad)
        TimerList1.setEnabled(true);
}

// ---- ARR PLAY ----

void frmArrNew::CommArrPlay_Click()
{
    TxModeArrPlay();
    WatchSentData();
}

// ---- The list ----

void frmArrNew::List1_Click()
{
    const int i = List1->currentRow();
    if (FormLoading || Unloaded() || i < 0)
        return;
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();

    if (!ArrRowHoldsArrangement(ListText(i).toLatin1())) {
        // A load that an earlier click started no longer comes back to this click: left
        // pending, it would make the next click skip its Load options and its style box.
        TimerList1.setInterval(AtRest);
        Combo1->setEditText(QString());
        StatusMsg(0);
        return;
    }

    // The Load options: the bank first when another file is in the instrument; the end of
    // that transfer runs this click again.
    bool stylesDone = false;    // this is the click that waited for its styles
    bool stylesSending = false; // another click of this window has its styles on the way
    switch (TimerList1.interval()) {
    case AtRest: {
        const QAction* option = frmMain::instance() ? frmMain::instance()->Item(QStringLiteral("mnuCaricaArr")) : nullptr;
        if ((option ? option->isChecked() : LoadArrOpt) && ArrLoadedName != FileName()) {
            TimerList1.setInterval(ListAfterArrLoad);
            CommLoadArr_Click();
            return;
        }
        break;
    }
    case ListAfterArrLoad:
        TimerList1.setInterval(AtRest);
        break;
    case ListAfterStyLoad:
        // Only the tick that the end of the style transfer arms resumes the waiting click; a
        // click made meanwhile is a click of its own, with its own style box, and does not
        // start the styles a second time.
        TimerList1.setInterval(AtRest);
        stylesDone = listClickResumed_;
        stylesSending = !listClickResumed_;
        break;
    default:
        break;
    }

    if (!stylesDone) {
        if (InstrMode != ModeArrPlay) {
            TxModeArrPlay();
            WatchSentData();
        }
        const ArrRecord r = ArrDocRecord(Tag, i);
        Combo1->setEditText(ArrStyleText(r, Tag));
        // A user style: the styles first when another style file is in the instrument.
        if (!stylesSending && ArrUsesUserStyle(r) && LoadStyOpt && StyLoadedName != FileName()) {
            TimerList1.setInterval(ListAfterStyLoad);
            CommLoadSty_Click();
            return;
        }
    }

    MsgMonitorAdd({});
    if (TxArrSelect(i, WinArrNew))
        MsgMonitorAdd(MidiHdr);
    WatchSentData();
    StatusMsg(0);
}

bool frmArrNew::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1 && event->type() == QEvent::KeyPress && !Unloaded()) {
        if (ListHandleKey(List1, event))
            List1_Click();
        return true;
    }
    return ChildWindow::eventFilter(watched, event);
}

ChildWindow* NewFrmArrNew()
{
    return new frmArrNew;
}

} // namespace v40
