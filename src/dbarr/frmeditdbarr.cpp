#include "dbarr/frmeditdbarr.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "dbarr/dbarrlist.h"
#include "files/dbarr.h"
#include "files/dbarrfile.h"
#include "files/docslots.h"
#include "files/fileopen.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/listclicks.h"
#include "mainwin/openers.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "platform/bytes.h"
#include "platform/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>

namespace v40 {

namespace {

constexpr int AtRest = 10; // Timer(0), Timer(2) at rest; 0 when the second phase is due

// The design, in twips.
constexpr int ListTop = 576;
constexpr int ListLeft = 24;
constexpr int ListLetters = 36; // the list's width in letters "A"
constexpr int ListLines = 31;   // its height in lines
constexpr int ButtonWidth = 948;
constexpr int ButtonHeight = 336;
constexpr int Label4Left = 120;
constexpr int Label4Top = 48;
constexpr int Label2Left = 120;
constexpr int Label2Top = 312;
constexpr int HeadingTop = 308;
constexpr int ListMinPercent = 55;  // the narrowest window keeps this much of the list
constexpr int NameColumnPercent = 20; // the names (and their heading) start here in the list
constexpr int CountPercent = 19;      // the count stands this far from the window's right edge

// Texts.
constexpr int TextClose = 8;
constexpr int TextDelete = 44;
constexpr int TextFileName = 46;
constexpr int TextOpen = 51;
constexpr int StatusOpening = 6;
constexpr int StatusUpdate = 8;
const QString Caption = QStringLiteral("Edit d40DBArr");

// The rows hold the ID, a tab and the name: the name is drawn where its heading stands.
class TabRowDelegate : public QStyledItemDelegate {
public:
    TabRowDelegate(QObject* parent, const int& tabPx) : QStyledItemDelegate(parent), tabPx_(tabPx) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        painter->drawText(r, flags, tab < 0 ? text : text.left(tab));
        if (tab >= 0) {
            QRect name = r;
            name.setLeft(std::max(r.left(), option.rect.left() + tabPx_));
            painter->drawText(name, flags, text.mid(tab + 1));
        }
        painter->restore();
    }

private:
    const int& tabPx_;
};

} // namespace

frmEditDBArr::frmEditDBArr() : ChildWindow(WinEditDBArr)
{
    setObjectName(QStringLiteral("frmEditDBArr"));
    QWidget* body = Body();
    const auto label = [body](QLabel*& l, const char* name) {
        l = new QLabel(body);
        l->setObjectName(QLatin1String(name));
        l->setFont(ArialOf(9));
    };
    label(Label4, "Label4");
    label(Label2, "Label2");
    label(Label1, "Label1");
    label(Label3, "Label3");
    Label2->setText(QStringLiteral("ID"));
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    List1 = new RowClickList(body, [this] { List1_Click(); });
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of the list's font: the list lays out no row to learn its
    // height, which for 999 rows would take longer than the rest of the window.
    List1->setUniformItemSizes(true);
    List1->installEventFilter(this);
    connect(List1, &QListWidget::doubleClicked, this, [this] { List1_DblClick(); });

    const auto button = [&](QPushButton*& b, const char* name, void (frmEditDBArr::*click)()) {
        b = new QPushButton(body);
        b->setObjectName(QLatin1String(name));
        b->setFont(ArialOf(9));
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    };
    button(CommDelete, "CommDelete", &frmEditDBArr::CommDelete_Click);
    button(CommApri, "CommApri", &frmEditDBArr::CommApri_Click);
    button(CommAddAll, "CommAddAll", &frmEditDBArr::CommAddAll_Click);
    button(CommClose, "CommClose", &frmEditDBArr::CommClose_Click);
    CommAddAll->setText(QStringLiteral("Add All"));

    Timer0.setInterval(AtRest);
    Timer0.setOnTick([this] {
        Timer0.setEnabled(false);
        Timer0.setInterval(0);
        CommAddAll_Click();
    });
    Timer2.setInterval(AtRest);
    Timer2.setOnTick([this] {
        Timer2.setEnabled(false);
        Timer2.setInterval(0);
        List1_DblClick();
    });
    const auto relay = [this](CmdTimer id, void (frmEditDBArr::*command)()) {
        CommandTimer* timer = &AddTimer(id, {});
        timer->setOnTick([this, timer, command] {
            timer->setEnabled(false);
            (this->*command)();
        });
    };
    relay(CmdTimer::TimerAddAll, &frmEditDBArr::CommAddAll_Click);
    relay(CmdTimer::TimerApri, &frmEditDBArr::CommApri_Click);
    relay(CmdTimer::TimerCancella, &frmEditDBArr::CommDelete_Click);
}

frmEditDBArr::~frmEditDBArr()
{
    // A window deleted without its unload (the main window going) leaves no hook behind.
    if (DBArrWinOpen && !Unloaded() && Loaded()) {
        DBArrWinOpen = false;
        DBArrListRefill = nullptr;
    }
    // The list outlives this part of the window: its last row changes reach no handler.
    List1->blockSignals(true);
}

QSize frmEditDBArr::NaturalSizeTwips() const
{
    return natural_;
}

// ---- Opening and closing ----

void frmEditDBArr::Form_Load()
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowTitle(Caption);
    List1->setFont(ListFont());

    // The list from the letter "A" of its font; the natural size holds the list and a row of
    // buttons below it.
    const QFontMetrics fm(ListFont());
    const int w = pixelsToTwipsX(fm.horizontalAdvance(QLatin1Char('A')));
    const int h = pixelsToTwipsY(fm.height());
    listWidth_ = ListLetters * w;
    listHeight_ = ListLines * h;
    const QMargins m = contentsMargins();
    const int frameW = pixelsToTwipsX(m.left() + m.right());
    const int frameH = pixelsToTwipsY(m.top() + m.bottom());
    const int below = ButtonHeight * 160 / 100;
    // In whole pixels, so the window in its natural size is exactly the kind's size.
    natural_ = ToTwips(ToPixels(QRect(0, 0, frameW + listWidth_, frameH + ListTop + listHeight_ + below)).size());
    List1->setItemDelegate(new TabRowDelegate(List1, tabPx_));

    // The first opening of the kind (or a layout row without a size): at the new window's
    // place in the natural size, which becomes the kind's size; later ones at the row's place
    // and size, never larger than the kind's size.
    WinLayoutRec& row = WinLayout[WinEditDBArr];
    if (KindSizeStoreFirst(natural_) || row.Height <= 0 || row.Width <= 0) {
        PlaceNew(natural_.height(), natural_.width());
    } else {
        SetGeometryTwips(row.Top, row.Left, row.Height, row.Width);
    }
    ClampToKindSize();
    row.State = 1;
    ListLayout();

    // The database; one that cannot be read, or is no database, shows only the factory rows.
    if (DBArrFileRead() != DBArrReadOk)
        DBArrBuf.clear();
    DBArrWinOpen = true;
    DBArrListRefill = [this] { ListFill(); };
    DBArrWorkDirShow();

    Label1->setText(LangText(TextFileName));
    Label1->adjustSize();
    Label2->adjustSize();
    CommDelete->setText(LangText(TextDelete));
    CommApri->setText(LangText(TextOpen));
    CommClose->setText(LangText(TextClose));
    ListFill();
    CommClose->setEnabled(true);
    CommAddAll->setEnabled(true);

    frmMain::SetItemEnabled("mnuWEditDBArr", false);
    StatusMsg(0);
}

void frmEditDBArr::Form_Activate()
{
    ChildWindow::Form_Activate();
    if (RowSelected()) {
        CommApri->setEnabled(true);
        if (List1->currentRow() >= 2)
            frmMain::SetItemEnabled("mnuTaglia", true);
    } else {
        frmMain::SetItemEnabled("mnuTaglia", false);
        CommApri->setEnabled(false);
    }
}

void frmEditDBArr::Form_Resize()
{
    WinLayoutRec& row = WinLayout[WinEditDBArr];
    if (isMinimized()) {
        row.Height = ClampToInt16(HeightTwips());
        row.Width = ClampToInt16(WidthTwips());
        row.State = 2;
        ChildWindow::Form_Resize();
        return;
    }
    if (!isMaximized()) {
        // Never wider or taller than the natural size, never narrower than 55 % of the list.
        const WinSizeRec natural = KindSizeTab[WinEditDBArr];
        const int minWidth = ListLeft + listWidth_ * ListMinPercent / 100;
        int width = WidthTwips();
        int height = HeightTwips();
        if (natural.Width > 0 && width > natural.Width)
            width = natural.Width;
        if (width < minWidth)
            width = minWidth;
        if (natural.Height > 0 && height > natural.Height)
            height = natural.Height;
        if (width != WidthTwips() || height != HeightTwips())
            SetGeometryTwips(TopTwips(), LeftTwips(), height, width); // lays out again
    }
    ListLayout();
    DBArrWorkDirShow();
    row.Height = ClampToInt16(HeightTwips());
    row.Width = ClampToInt16(WidthTwips());
    if (!isMaximized())
        row.State = 1;
    ChildWindow::Form_Resize();
}

void frmEditDBArr::Form_Unload()
{
    // A second phase still due goes with the window, and so does its status text.
    const bool pending = Timer0.isEnabled() || Timer2.isEnabled();
    Timer0.setEnabled(false);
    Timer2.setEnabled(false);
    if (pending)
        StatusMsg(0);
    DBArrWinOpen = false;
    DBArrListRefill = nullptr;
    frmMain::SetItemEnabled("mnuWEditDBArr", true);
    LayoutUnload(true);
    WinLayout[WinEditDBArr].State = 0; // never reopened at start
}

void frmEditDBArr::CommClose_Click()
{
    close();
}

// ---- Layout ----

void frmEditDBArr::ListLayout()
{
    // The list fills the inside above the buttons (its width is the design's); the buttons
    // stand a third of their height below it, spread over the natural width.
    const QMargins m = contentsMargins();
    const int inner = pixelsToTwipsY(height() - m.top() - m.bottom());
    const int below = ButtonHeight * 160 / 100;
    if (inner - ListTop - below > 0)
        listHeight_ = inner - ListTop - below;
    List1->setGeometry(ToPixels(QRect(ListLeft, ListTop, listWidth_, listHeight_)));
    tabPx_ = twipsToPixelsX(listWidth_ * NameColumnPercent / 100);

    const int top = ListTop + listHeight_ + ButtonHeight / 3;
    const int gap = (natural_.width() - 4 * ButtonWidth) / 4;
    int left = gap / 2 - ListLeft;
    for (QPushButton* b : {CommDelete, CommApri, CommAddAll, CommClose}) {
        b->setGeometry(ToPixels(QRect(left, top, ButtonWidth, ButtonHeight)));
        left += ButtonWidth + gap;
    }
}

void frmEditDBArr::DBArrWorkDirShow()
{
    // The folder measured in the list font (the label shows it a little smaller), cut from
    // the left to the window's width.
    const int windowWidth = WidthTwips();
    const QFontMetrics fm(ListFont());
    const QString folder = PathForDisplay(DBArrWorkFolder(DBArrBuf));
    const int room = twipsToPixelsX(windowWidth);
    Label4->setText(DBArrDirShorten(folder, room, [&fm](const QString& s) { return fm.horizontalAdvance(s); }));
    Label4->setGeometry(ToPixels(QRect(Label4Left, Label4Top, windowWidth, 240)));

    Label2->move(ToPixels(QRect(Label2Left, Label2Top, 0, 0)).topLeft());
    Label1->move(ToPixels(QRect(ListLeft + listWidth_ * NameColumnPercent / 100, HeadingTop, 0, 0)).topLeft());
    Label3->move(ToPixels(QRect(windowWidth - listWidth_ * CountPercent / 100, HeadingTop, 0, 0)).topLeft());
}

// ---- The list ----

void frmEditDBArr::ListFill()
{
    List1->clear();
    List1->addItems(DBArrListRows(DBArrBuf));
    List1->setCurrentRow(-1);
    CountShow();
    // No row is chosen now: Delete and Open wait for a click.
    CommDelete->setEnabled(false);
    CommApri->setEnabled(false);
    if (Loaded() && !Unloaded())
        if (frmMain* main = frmMain::instance())
            main->MainMenuAgg();
}

void frmEditDBArr::CountShow()
{
    Label3->setText(DBArrCountText(List1->count()));
    Label3->adjustSize();
}

bool frmEditDBArr::RowSelected() const
{
    const int i = List1->currentRow();
    return i >= 0 && ListSelected(i);
}

void frmEditDBArr::List1_Click()
{
    if (Unloaded())
        return;
    const int i = List1->currentRow();
    if (i < 0)
        return;
    CommApri->setEnabled(true);
    // The factory rows open, never go.
    CommDelete->setEnabled(i >= 2);
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
    // Cut deletes as Delete does: offered for a database row, as the window's activation
    // offers it.
    if (i >= 2 && RowSelected())
        frmMain::SetItemEnabled("mnuTaglia", true);
}

void frmEditDBArr::List1_KeyDown(int key)
{
    if (key == Qt::Key_Delete && List1->currentRow() >= 2)
        CommDelete_Click();
}

bool frmEditDBArr::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key is the window's; the other keys move the row as the list does (and a
    // new row runs the row click).
    if (watched == List1 && event->type() == QEvent::KeyPress && !Unloaded()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            List1_KeyDown(key);
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

// ---- Open ----

void frmEditDBArr::CommApri_Click()
{
    List1_DblClick();
}

void frmEditDBArr::List1_DblClick()
{
    const bool secondPhase = Timer2.interval() == 0;
    if (secondPhase)
        Timer2.setInterval(AtRest);
    // Without a chosen row there is nothing to open.
    if (!RowSelected()) {
        if (secondPhase)
            StatusMsg(0);
        return;
    }
    const int r = List1->currentRow();
    if (!secondPhase) {
        StatusMsg(StatusOpening, DBArrRowFileName(ListText(r)));
        Timer2.setEnabled(true);
        return;
    }
    OpenRow(r);
    StatusMsg(0);
}

void frmEditDBArr::OpenRow(int r)
{
    frmMain* main = frmMain::instance();
    // An open is no find: the window that opens now selects nothing by itself.
    FindIDActive = false;

    if (r == 0 || r == 1) {
        // A factory bank: its window to the front when it is open (minimised too), else read
        // and shown by the View menu's command.
        const int kind = r == 0 ? WinArrA : WinArrB;
        DBArrID = r + 1;
        if (ChildOpen(FrmArrABInst[kind])) {
            BringToFront(FrmArrABInst[kind]);
            return;
        }
        if (ArrFileRead(kind == WinArrA ? ArrAFile : ArrBFile) == ReadFileError)
            return;
        frmMain::SetItemEnabled("mnuWindow", true);
        ArrABBank = kind;
        if (main)
            kind == WinArrA ? main->mnuArrA_Click() : main->mnuArrB_Click();
        return;
    }

    // A database row: the file of its slot, found by its name in the working folder.
    const int k = r + 1;
    const QString path = DBArrEntryPath(DBArrBuf, k);
    if (path.isEmpty())
        return; // no file name: never joined to a path
    ArrFileDir = DBArrWorkFolder(DBArrBuf);
    ArrFileName = PathFromNative(bytes::rtrim(DBArrSlotName(DBArrBuf, k)));
    if (ArrDocIsOpen(ArrFileDir + QLatin1Char('/') + ArrFileName))
        return; // open already: nothing, no message
    if (ArrFileRead(path) != ReadOk)
        return; // the reader has told what it tells
    const int n = ArrUSlotFree();
    ArrSlot = n;
    if (n == 0)
        return;
    ArrSlotUsed[n] = 1;
    ArrDocTab[n].State = 0; // the window takes the file just read
    OpenReadOnly = 0;
    ImportOldArr = false;
    if (ChildWindow* window = ShowChild(FrmArrUInst[n], NewFrmArrU))
        window->Files.file = path; // the file as named on disk, for its Save
    DBArrID = DBArrSlotId(DBArrBuf, k);
    const int next = ArrUSlotFree();
    ArrSlot = next != 0 ? next : DocUserSlot;
    if (next == 0)
        frmMain::SetItemEnabled("mnuApriArr", false);
}

// ---- Add All and Delete ----

void frmEditDBArr::CommAddAll_Click()
{
    if (Timer0.interval() > 0) {
        StatusMsg(StatusUpdate, QStringLiteral("d40DBArr"));
        Timer0.setEnabled(true);
        return;
    }
    Timer0.setInterval(AtRest);
    DBArrAddAll(); // the list is refilled from the image
    StatusMsg(0);
}

void frmEditDBArr::CommDelete_Click()
{
    int r = List1->currentRow();
    if (r < 2 || Unloaded())
        return;
    if (DBArrDelete(r + 1) != DBArrOpResult::Done)
        return; // nothing went (a failure has refilled the list from the file)
    delete List1->takeItem(r);
    CountShow();
    if (r == List1->count())
        --r;
    List1->setCurrentRow(r, QItemSelectionModel::ClearAndSelect); // a new row runs its click
    // Delete waits for the next click; Open and Cut follow the row now chosen.
    CommDelete->setEnabled(false);
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
    const bool chosen = RowSelected();
    CommApri->setEnabled(chosen);
    frmMain::SetItemEnabled("mnuTaglia", chosen);
}

ChildWindow* NewFrmEditDBArr()
{
    return new frmEditDBArr;
}

} // namespace v40
