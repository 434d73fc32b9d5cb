#include "arrangements/frmstyun.h"

#include "arrangements/arredit.h"
#include "arrangements/arrlistlayout.h"
#include "base/arrpick.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/styblock.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/listclicks.h"
#include "mainwin/menuagg.h"
#include "mainwin/recentfiles.h"
#include "mainwin/statusline.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "mainwin/windowsave.h"
#include "midi/displaystyle.h"
#include "midi/mididumps.h"
#include "midi/midiselect.h"
#include "midi/midisend.h"
#include "platform/bytes.h"
#include "platform/twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace v40 {

namespace {

// Command phases kept in the timers' Interval.
constexpr int AtRest = 10;
constexpr int GroupSendDue = 11;
constexpr int StyFirstGroup = 20;
constexpr int StyGroupPause = 800;
// A send has been made and waits for its data to leave the output.
constexpr int DataLeaving = 100;
// The transfers TxWait looks after: group g's own load is transfer g (0..3), the load of
// every group TxAllGroups.
constexpr int TxAllGroups = 4;

// Texts and messages.
constexpr int TextClose = 8;
constexpr int StatusLoadingStyle = 2;
constexpr int ErrReadOnly = 17;
constexpr int SaveChangesFile = 1;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

// The design: the list is 17 letters wide and 20 high; the size boxes 6 letters wide.
constexpr int ListLetterColumns = 17;
constexpr int ListLetterRows = 20;
constexpr int SizeBoxLetters = 6;

// The separator rows of the list.
bool IsSeparator(int row)
{
    return row % 5 == 4;
}

// A size as the boxes show it: one blank before and one after.
QString SizeText(int bytes)
{
    return QLatin1Char(' ') + QString::number(bytes) + QLatin1Char(' ');
}

// A black picture box.
QWidget* PictureBox(QWidget* parent, const QString& name)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("background-color: #000000;"));
    box->setAttribute(Qt::WA_StyledBackground);
    return box;
}

// A locked size box, green on black, right-aligned.
QLineEdit* SizeBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFrame(false);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFont(ArialOf(8.25));
    box->setTextMargins(0, 0, 0, 0);
    box->setFocusPolicy(Qt::NoFocus);
    ApplyDisplayStyle(box);
    return box;
}

} // namespace

frmStyUN::frmStyUN() : ChildWindow(StyNewSlot > 0 ? WinStyNew : WinStyFile), TxWait([this](int transfer) { TxDataLeft(transfer); })
{
    QWidget* body = Body();
    List1 = new RowClickList(body, [this] { List1_Click(); });
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setFont(ListFont());
    List1->setUniformItemSizes(true);
    List1->installEventFilter(this);

    Picture1 = PictureBox(body, QStringLiteral("Picture1"));
    for (int s = 0; s < StyEntryCount; ++s)
        Text1[s] = SizeBox(Picture1, QStringLiteral("Text1(%1)").arg(s));
    const auto button = [&](QPushButton*& b, const QString& name, const QString& caption) {
        b = new QPushButton(caption, body);
        b->setObjectName(name);
        b->setFont(ArialOf(9));
    };
    for (int g = 0; g < 4; ++g) {
        button(CommLoadStyGrp[g], StyGroupButtonName(g), QStringLiteral("Load Styles"));
        connect(CommLoadStyGrp[g], &QPushButton::clicked, this, [this, g] { CommLoadStyGrp_Click(g); });
        Picture2[g] = PictureBox(body, QStringLiteral("Picture2(%1)").arg(g));
        Text2[g] = SizeBox(Picture2[g], QStringLiteral("Text2(%1)").arg(g));
    }
    button(CommLoadSty, QStringLiteral("CommLoadSty"), QStringLiteral("Load &Styles"));
    connect(CommLoadSty, &QPushButton::clicked, this, [this] { CommLoadSty_Click(); });
    button(CommClose, QStringLiteral("CommClose"), QString());
    connect(CommClose, &QPushButton::clicked, this, [this] { CommClose_Click(); });
    Text3 = new QLineEdit(body);
    Text3->setObjectName(QStringLiteral("Text3"));
    Text3->setReadOnly(true);
    Text3->setFont(ArialOf(9));
    Text3->setFocusPolicy(Qt::NoFocus);
    ApplyDisplayStyle(Text3);
    Label3 = new QLabel(QStringLiteral("Bytes"), body);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(ArialOf(9));
    Label3->adjustSize();

    // Each tick disables its timer, then runs its command.
    for (int g = 0; g < 4; ++g) {
        CommandTimer* timer = &AddTimer(v40::TimerLoadStyGrp(g), {});
        timer->setOnTick([this, timer, g] {
            timer->setEnabled(false);
            CommLoadStyGrp_Click(g);
        });
        TimerLoadStyGrp[g] = timer;
    }
    for (CommandTimer& timer : TimerTxSty) {
        timer.setInterval(AtRest);
        timer.setOnTick([this, &timer] {
            timer.setEnabled(false);
            CommLoadSty_Click();
        });
    }
}

frmStyUN::~frmStyUN()
{
    // The list outlives this part of the window: its last row changes reach no handler.
    List1->blockSignals(true);
}

void frmStyUN::PlaceControls()
{
    // The letter "A" of the list's font; the list's rows are one letter high, so each size
    // box stands level with its style's row.
    const QFontMetrics fm(ListFont());
    const int w = pixelsToTwipsX(fm.horizontalAdvance(QLatin1Char('A')));
    const int h = pixelsToTwipsY(fm.height());
    const int rowHeight = fm.height();
    const QRect list = ToPixels(QRect(0, 0, ListLetterColumns * w, ListLetterRows * h));
    List1->setGeometry(list);
    List1->setGridSize(QSize(list.width() - 2 * List1->frameWidth(), rowHeight));
    const int firstRow = List1->frameWidth();

    const int boxWidth = twipsToPixelsX(SizeBoxLetters * w);
    Picture1->setGeometry(list.right() + 1, 0, boxWidth, list.height());
    for (int s = 0; s < StyEntryCount; ++s)
        Text1[s]->setGeometry(0, firstRow + StyIdxToSlot(s) * rowHeight, boxWidth, rowHeight);

    // Each group's button and size right of the boxes, level with the group's rows.
    const QSize button = ToPixels(QRect(0, 0, ArrListButtonWidth, ArrListButtonHeight)).size();
    const int letter = twipsToPixelsX(w);
    const int groupLeft = Picture1->geometry().right() + 1 + letter;
    for (int g = 0; g < 4; ++g) {
        const int top = firstRow + 5 * g * rowHeight;
        CommLoadStyGrp[g]->setGeometry(groupLeft, top, button.width(), button.height());
        Picture2[g]->setGeometry(groupLeft, top + button.height() + 2, button.width(), rowHeight + 2);
        Text2[g]->setGeometry(0, 1, button.width() - 2, rowHeight);
    }
    const QSize innerPx(groupLeft + button.width() + letter, list.height() + button.height() * 160 / 100);

    // The row under the list: the file size with its label, "Load Styles" and Close.
    const QMargins frame = contentsMargins();
    natural_ = ToTwips(QSize(innerPx.width() + frame.left() + frame.right(), innerPx.height() + frame.top() + frame.bottom()));
    const int sizeWidth = SizeBoxLetters * w;
    const QSize label = ToTwips(Label3->size());
    const std::vector<int> x = ArrListRowLefts(ToTwips(innerPx).width(), {{sizeWidth, false}, {label.width(), true},
                                                                       {ArrListButtonWidth, false}, {ArrListButtonWidth, false}},
                                                3);
    const int top = ListLetterRows * h + ArrListButtonHeight / 3;
    Text3->setGeometry(ToPixels(QRect(x[0], top, sizeWidth, ArrListIdBoxSize.height())));
    Label3->move(ToPixels(QRect(x[1], top + ArrListLabelDrop, label.width(), label.height())).topLeft());
    CommLoadSty->setGeometry(ToPixels(QRect(x[2], top, ArrListButtonWidth, ArrListButtonHeight)));
    CommClose->setGeometry(ToPixels(QRect(x[3], top, ArrListButtonWidth, ArrListButtonHeight)));
}

QSize frmStyUN::NaturalSizeTwips() const
{
    return natural_;
}

// ---- Opening and closing ----

void frmStyUN::Form_Load()
{
    const bool isNew = Kind() == WinStyNew;
    winNo_ = isNew ? StyNewSlot : StySlot;
    // Always at the new window's place in the natural size, the largest size of both kinds.
    PlaceControls();
    KindSizeTab[WinStyFile].Height = ClampToInt16(natural_.height());
    KindSizeTab[WinStyFile].Width = ClampToInt16(natural_.width());
    PlaceNew(natural_.height(), natural_.width());

    QByteArray path;
    if (isNew) {
        StyNewUsed[winNo_] = 1;
    } else {
        StyDocRec& row = StyDocTab[winNo_];
        row.State = 1;
        row.Top = ClampToInt16(TopTwips());
        row.Left = ClampToInt16(LeftTwips());
        row.Path = DocRowPathField(StyFileDir + QLatin1Char('/') + StyFileName);
        path = DocRowPathBytes(row.Path);
    }
    CommClose->setText(LangText(TextClose));
    if (isNew)
        StyFileName = QStringLiteral("Untitled (") + QString::number(winNo_) + QLatin1Char(')');
    Tag = WinDocStyFile(Kind(), StyData, path, winNo_, OpenReadOnly != 0);

    // What the file held when the window read it: its save brings only the styles changed
    // since into a file another save changed meanwhile. A window Show Styles opens takes what
    // its arrangement window saw of the file instead.
    if (!isNew) {
        Files.styContent = FileContentOfBytes(StyData);
        Files.styBlock = StyData;
    }

    for (int row = 0; row < StyDocListRows; ++row)
        List1->addItem(QString());
    setWindowTitle(WinCaptionMake(Tag));
    StyBlockShow();
}

void frmStyUN::StyBlockShow()
{
    // The rows and sizes: style s on row s + s / 4, a blank row after each group. A style of
    // length 0 has no name: its row shows its number only.
    const QByteArray block = StyDocBlock(Tag);
    int sum = 0;
    for (int row = 0; row < StyDocListRows; ++row) {
        const int g = row / 5;
        if (IsSeparator(row)) {
            List1->item(row)->setText(QStringLiteral(" "));
            sum = 0;
            continue;
        }
        const int s = row - g;
        const int len = StyBlkEntryLen(s, block);
        const QByteArray name = len > 0 ? StyBlkEntryName(s, block) : QByteArray();
        List1->item(row)->setText(QString::fromLatin1(ArrRowLabel(s).toLatin1() + "  " + name));
        Text1[s]->setText(SizeText(len));
        sum += len;
        if (s % 4 == 3) {
            Text2[g]->setText(SizeText(sum));
            CommLoadStyGrp[g]->setEnabled(sum > 0);
        }
    }
    Text3->setText(QString::number(block.size()));
}

void frmStyUN::Form_Resize()
{
    // Both kinds are as large as the style file window's size at most.
    const WinSizeRec size = KindSizeTab[WinStyFile];
    if (!isMinimized() && !isMaximized() && size.Width > 0
        && (HeightTwips() > size.Height || WidthTwips() > size.Width))
        SetGeometryTwips(TopTwips(), LeftTwips(), std::min<int>(HeightTwips(), size.Height),
                         std::min<int>(WidthTwips(), size.Width));
    if (const int state = RowState(); state != 0) {
        if (Kind() == WinStyFile)
            StyDocTab[winNo_].State = static_cast<uint8_t>(state);
        else
            StyNewUsed[winNo_] = static_cast<uint8_t>(state);
    }
    ChildWindow::Form_Resize();
}

void frmStyUN::RecentAdd()
{
    const QString p = DocPathOf(Tag);
    StyFileDir = PathOnly(p);
    StyFileName = FileNameOnly(p);
    OpenReadOnly = DocByte(Tag, HdrReadOnly);
    RecentFileAdd(StyFileDir + QLatin1Char('/') + StyFileName + QStringLiteral(".sty"), OpenReadOnly);
}

bool frmStyUN::Form_QueryUnload()
{
    // Data of this window still leaving: the window closes once it has left.
    if (!Closing && DataLeavingAny()) {
        closeAfterTx_ = true;
        return false;
    }
    const bool untitled = DocByte(Tag, HdrDocUntitled) == 1;
    if (DocByte(Tag, HdrStyModified) == 0 && !untitled) {
        RecentAdd();
        return true;
    }
    const int answer = MsgSaveChanges(SaveChangesFile, windowTitle());
    if (answer == AnswerNo)
        return true;
    if (answer == AnswerYes) {
        // Anything but "written" (a cancelled dialog, a refused or failed write) keeps the
        // window open with its changes.
        if (untitled) {
            if (DocSaveAs(*this) == 0) {
                RecentAdd();
                return true;
            }
        } else if (DocSave(*this) == 0) {
            return true;
        }
    }
    Closing = false;
    return false;
}

void frmStyUN::Form_Unload()
{
    // Nothing of a send still under way outlives the window, nor its status text.
    bool busy = TimerTxSty[0].interval() != AtRest;
    for (CommandTimer* timer : TimerLoadStyGrp)
        busy = busy || timer->interval() != AtRest;
    for (CommandTimer& timer : TimerTxSty)
        timer.setEnabled(false);
    TxWait.Stop();
    // Groups still leaving while the main window closes: whether they arrive whole is not
    // known any more, so no file counts as loaded.
    if (TimerTxSty[0].interval() == DataLeaving && styTxIndex_ > 0)
        LabelStyLost();
    if (busy)
        StatusMsg(0);

    if (Kind() == WinStyNew) {
        StyNewUsed[winNo_] = 0;
        StyNewPath[winNo_].clear();
        frmMain::SetItemEnabled("mnuNuovoSty", true);
        return;
    }
    StySlotUsed[winNo_] = 0;
    frmMain::SetItemEnabled("mnuApriSty", true);
    StyDocRec& row = StyDocTab[winNo_];
    row.State = Closing ? static_cast<uint8_t>(ClosingRowState()) : 0;
    row.Top = ClampToInt16(TopTwips());
    row.Left = ClampToInt16(LeftTwips());
    if (!Closing)
        RecentFileGeomSave(Tag, TopTwips(), LeftTwips(), HeightTwips(), WidthTwips());
}

void frmStyUN::CommClose_Click()
{
    close();
}

// ---- Sending one group ----

void frmStyUN::CommLoadStyGrp_Click(int g)
{
    if (g < 0 || g > 3)
        return;
    CommandTimer* timer = TimerLoadStyGrp[g];
    // The group is still leaving: nothing to send again.
    if (timer->interval() == DataLeaving)
        return;
    if (timer->interval() == AtRest) {
        StatusMsg(StatusLoadingStyle); // painted before the transfer
        timer->setInterval(GroupSendDue);
        timer->setEnabled(true);
        return;
    }
    timer->setInterval(AtRest);
    // A group holding a style of length 0 is not sent.
    TxWait.Starting(g);
    if (TxSty(g, Tag) == 0 && TxWait.Leaving(g, StatusLoadingStyle)) {
        timer->setInterval(DataLeaving);
        return;
    }
    StatusMsg(0);
}

// ---- Sending every used group ----

void frmStyUN::CommLoadSty_Click()
{
    // Every group has been sent and is still leaving: the end comes with the last byte.
    if (TimerTxSty[0].interval() == DataLeaving)
        return;
    if (TimerTxSty[0].interval() == AtRest) {
        styTxCount_ = StyDocGrpCount(Tag);
        if (styTxCount_ == 0)
            return;
        styTxIndex_ = 0;
        styTxFailed_ = false;
        styTransfer_ = MidiTransferNew();
        TxWait.Starting(TxAllGroups);
        TimerTxSty[1].setInterval(StyGroupPause);
        StatusMsg(StatusLoadingStyle);
        TimerTxSty[0].setInterval(StyFirstGroup);
        TimerTxSty[0].setEnabled(true);
        return;
    }
    // A step: the next group, the next step 800 ms later; the end after the last group or
    // at the first one the sender refuses or that cannot go.
    const int r = styTxIndex_ < styTxCount_ ? TxSty(styTxIndex_, Tag, styTransfer_, StyGroupPause) : 1;
    if (r == 0) {
        ++styTxIndex_;
        TimerTxSty[1].setEnabled(true);
        return;
    }
    styTxFailed_ = r == 2;
    if (!styTxFailed_ && TxWait.Leaving(TxAllGroups, StatusLoadingStyle)) {
        TimerTxSty[0].setInterval(DataLeaving);
        return;
    }
    LoadStyEnd();
}

// ---- The data leaving ----

bool frmStyUN::DataLeavingAny() const
{
    bool leaving = TimerTxSty[0].interval() == DataLeaving;
    for (const CommandTimer* timer : TimerLoadStyGrp)
        leaving = leaving || timer->interval() == DataLeaving;
    return leaving;
}

void frmStyUN::TxDataLeft(int transfer)
{
    if (transfer >= 0 && transfer < 4 && TimerLoadStyGrp[transfer]->interval() == DataLeaving) {
        TimerLoadStyGrp[transfer]->setInterval(AtRest);
        StatusMsg(0);
    }
    if (transfer == TxAllGroups && TimerTxSty[0].interval() == DataLeaving)
        LoadStyEnd();
    if (closeAfterTx_ && !DataLeavingAny()) {
        closeAfterTx_ = false;
        close();
    }
}

void frmStyUN::LoadStyEnd()
{
    StatusMsg(0);
    TimerTxSty[0].setInterval(AtRest);
    TimerTxSty[0].setEnabled(false);
    TimerTxSty[1].setEnabled(false);
    // The file counts as the one in the instrument only once one of its groups went over, and
    // not when one of them could not go.
    if (styTxIndex_ > 0 && !styTxFailed_ && TxWait.LeftWhole(TxAllGroups))
        LabelStyShow(Tag);
    else if (styTxIndex_ > 0)
        LabelStyLost(); // some of it went, and a group failed
    TxArrSelect(0, WinArrFile); // user arrangement "11": bank select LSB 1, program 0
    WatchSentData();
}

// ---- The list ----

void frmStyUN::List1_Click()
{
    const int i = List1->currentRow();
    if (FormLoading || Unloaded() || i < 0)
        return;
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
    if (IsSeparator(i)) {
        frmMain::SetItemEnabled("mnuLoadSty", false);
        return;
    }
    if (Kind() == WinStyNew) {
        // A style without a name (its row shows its number only) has nothing to send.
        QString text = ListText(i);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        frmMain::SetItemEnabled("mnuLoadSty", text.size() != 2);
        return;
    }
    if (PickStyle) {
        // The arrangement editor waits for a style: this row's style becomes its user style.
        ArrEditStySet(i, Tag);
        ArrEditChanged = true;
    }
}

void frmStyUN::List1_KeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return;
    if (DocByte(Tag, HdrReadOnly) == 1)
        ErrMsg(ErrReadOnly, QString());
    else if (frmMain* main = frmMain::instance())
        main->mnuTaglia_Click();
}

bool frmStyUN::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == List1 && event->type() == QEvent::KeyPress && !Unloaded()) {
        auto* key = static_cast<QKeyEvent*>(event);
        List1_KeyDown(key->key());
        if (Unloaded())
            return true;
        if (ListHandleKey(List1, event))
            List1_Click();
        return true;
    }
    return ChildWindow::eventFilter(watched, event);
}

ChildWindow* NewFrmStyUN()
{
    return new frmStyUN;
}

} // namespace v40
