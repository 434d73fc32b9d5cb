#include "mainwin/childwindow.h"

#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "platform/twips.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>
#include <algorithm>
#include <vector>

namespace v40 {

namespace {

bool HasEditPopup(int kind)
{
    return kind != WinFindID && kind != WinGuide && kind != WinAbout && kind != WinNotebook;
}

} // namespace

CmdTimer TimerLoadStyGrp(int g)
{
    return static_cast<CmdTimer>(static_cast<int>(CmdTimer::TimerLoadStyGrp0) + std::clamp(g, 0, 3));
}

int* OpenWindowCounter(int kind)
{
    switch (kind) {
    case WinArrA:
    case WinArrB:
    case WinArrFile:
    case WinArrNew:
        return &ArrWinCount;
    case WinStyA:
    case WinStyB:
    case WinStyFile:
    case WinStyNew:
        return &StyWinCount;
    case WinPrgFile:
    case WinPrgNew:
        return &PrgWinCount;
    case WinGblInstr:
    case WinGblFile:
        return &GblWinCount;
    case WinBsqFile:
        return &BsqWinCount;
    case 0: // a window without a kind (the MIDI channel window)
    case WinEditArr:
    case WinEditPrg:
        return nullptr;
    default:
        if (kind >= WinPrgA && kind <= WinPerc)
            return &PrgWinCount;
        return &OtherWinCount;
    }
}

ChildWindow::ChildWindow(int kind)
    : kind_(kind), body_(new QWidget)
{
    setAttribute(Qt::WA_DeleteOnClose);
    EditPopup = HasEditPopup(kind);
    setWidget(body_);
    body_->installEventFilter(this);
    Tag = WinDocTool(kind);
    if (frmMain* main = frmMain::instance())
        main->MdiArea->addSubWindow(this);
    hide();
}

ChildWindow::~ChildWindow() = default;

int ChildWindow::ListIndex() const
{
    return List1 ? List1->currentRow() : -1;
}

bool ChildWindow::ListSelected(int i) const
{
    const QListWidgetItem* item = List1 ? List1->item(i) : nullptr;
    return item && item->isSelected();
}

QString ChildWindow::ListText(int i) const
{
    const QListWidgetItem* item = List1 ? List1->item(i) : nullptr;
    return item ? item->text() : QString();
}

int ChildWindow::ListCount() const
{
    return List1 ? List1->count() : 0;
}

bool ChildWindow::ButtonEnabled(const QString& name) const
{
    const auto* button = findChild<QAbstractButton*>(name);
    return button && button->isEnabled();
}

int ChildWindow::TopTwips() const
{
    return pixelsToTwipsY(normal_.y());
}

int ChildWindow::LeftTwips() const
{
    return pixelsToTwipsX(normal_.x());
}

int ChildWindow::HeightTwips() const
{
    return pixelsToTwipsY(normal_.height());
}

int ChildWindow::WidthTwips() const
{
    return pixelsToTwipsX(normal_.width());
}

void ChildWindow::SetGeometryTwips(int top, int left, int height, int width)
{
    const bool wasNormal = !isMinimized() && !isMaximized();
    if (!wasNormal)
        showNormal();
    setGeometry(TwipsRect(left, top, width, height));
    normal_ = geometry();
}

int ChildWindow::RowState() const
{
    if (isMinimized())
        return 2;
    if (isMaximized())
        return 0;
    return 1;
}

CommandTimer* ChildWindow::Timer(CmdTimer id) const
{
    const auto it = timers_.find(id);
    return it == timers_.end() ? nullptr : it->second.get();
}

CommandTimer& ChildWindow::AddTimer(CmdTimer id, std::function<void()> onTick)
{
    auto& slot = timers_[id];
    slot = std::make_unique<CommandTimer>(std::move(onTick), CmdTimerInterval);
    return *slot;
}

void ChildWindow::Show()
{
    ShowAs(nullptr);
}

void ChildWindow::ShowInPlaceOf(ChildWindow* closed)
{
    const frmMain* main = frmMain::instance();
    const ChildWindow* active = main ? main->ActiveChild() : nullptr;
    ShowAs(!loaded_ && active && active != this ? closed : nullptr);
}

void ChildWindow::ShowAs(ChildWindow* closed)
{
    frmMain* main = frmMain::instance();
    const bool activate = !closed;
    const bool opening = !loaded_;
    // The window frame elides its title again on every change of its geometry, state and
    // activation: a window being opened gets the title its load gave it once it is shown,
    // active and laid out, before its first paint.
    QString title;
    if (opening) {
        FormLoading = true;
        Form_Load();
        FormLoading = false;
        loaded_ = true;
        if (int* counter = OpenWindowCounter(kind_))
            ++*counter;
        title = windowTitle();
        setWindowTitle(QString());
        if (activate) {
            show();
        } else {
            // A sub-window activates itself as it shows, unless it is disabled then.
            setEnabled(false);
            show();
            setEnabled(true);
        }
        rememberNormalGeometry();
    }
    if (!activate) {
        // Where the closed window stood among its siblings (closed, it keeps its place until
        // it is deleted), else behind the active window.
        QWidget* place = closed->parentWidget() == parentWidget() ? closed : main->ActiveChild();
        stackUnder(place);
        main->ChildTakesPlaceOf(this, closed);
    } else {
        if (main) {
            main->ChildActivated(this);
            main->MdiArea->setActiveSubWindow(this);
        }
        raise();
    }
    if (opening) {
        // What the showing left for the frame to lay out is done before the title comes too.
        // Controls before the boxes that hold them: a box laid out asks its parent to lay out
        // in turn, up to the window's body, whose request the frame answers by measuring its
        // title again.
        QCoreApplication::sendPostedEvents(this, QEvent::PolishRequest);
        // The children come each before what it holds: taken backwards, controls come first.
        const QList<QWidget*> inner = findChildren<QWidget*>();
        for (auto it = inner.crbegin(); it != inner.crend(); ++it)
            QCoreApplication::sendPostedEvents(*it, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
        setWindowTitle(title);
    }
}

void ChildWindow::FocusIfActive(QWidget* control)
{
    const frmMain* main = frmMain::instance();
    if (control && main && main->ActiveChild() == this)
        control->setFocus();
}

void ChildWindow::UnloadNow()
{
    skipQuery_ = true;
    close();
}

void ChildWindow::Form_Activate()
{
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
}

void ChildWindow::Form_Resize()
{
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
}

QSize ChildWindow::NaturalSizeTwips() const
{
    const QSize px = sizeHint().expandedTo(minimumSizeHint());
    return {pixelsToTwipsX(px.width()), pixelsToTwipsY(px.height())};
}

bool ChildWindow::KindSizeStoreFirst(QSize natural)
{
    if (kind_ < 1 || kind_ > WinKindCount || KindSizeTab[kind_].Width > 0)
        return false;
    KindSizeTab[kind_].Height = ClampToInt16(natural.height());
    KindSizeTab[kind_].Width = ClampToInt16(natural.width());
    return true;
}

void ChildWindow::ClampToKindSize()
{
    if (kind_ < 1 || kind_ > WinKindCount || isMinimized() || isMaximized())
        return;
    const WinSizeRec size = KindSizeTab[kind_];
    if (size.Width <= 0)
        return;
    const int height = std::min(HeightTwips(), static_cast<int>(size.Height));
    const int width = std::min(WidthTwips(), static_cast<int>(size.Width));
    if (height != HeightTwips() || width != WidthTwips())
        SetGeometryTwips(TopTwips(), LeftTwips(), height, width);
}

void ChildWindow::LayoutLoad()
{
    const QSize natural = NaturalSizeTwips();
    WinLayoutRec& row = WinLayout[kind_];
    // A row without a size (a kind whose row the settings file does not keep, or a damaged
    // one) would give a window of 0 x 0: such a row opens as a first opening does.
    if (KindSizeStoreFirst(natural) || row.Height <= 0 || row.Width <= 0) {
        PlaceNew(natural.height(), natural.width());
        ClampToKindSize();
    } else {
        SetGeometryTwips(row.Top, row.Left, row.Height, row.Width);
    }
    row.State = 1;
}

QPoint ChildWindow::NewPlaceTwips() const
{
    const frmMain* main = frmMain::instance();
    if (!main)
        return {};
    // Where the other open windows stand (a minimised one where it stands when restored).
    std::vector<QPoint> held;
    for (const QMdiSubWindow* w : main->MdiArea->subWindowList()) {
        if (w == this || !w->isVisible())
            continue;
        const auto* child = qobject_cast<const ChildWindow*>(w);
        held.push_back(child ? QPoint(child->LeftTwips(), child->TopTwips())
                             : QPoint(pixelsToTwipsX(w->x()), pixelsToTwipsY(w->y())));
    }
    // One step is a title bar with the frame above it.
    const int step = std::max(contentsMargins().top(), style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    const int steps = std::max(1, main->MdiArea->viewport()->height() / (3 * step) + 1);
    const auto place = [step, steps](int k) {
        const int offset = step * (k % steps);
        return QPoint(pixelsToTwipsX(offset), pixelsToTwipsY(offset));
    };
    // The place of the number of other windows, or the next one that no open window holds
    // (after a close, that place can still be held by a window opened later).
    const int first = static_cast<int>(held.size());
    for (int k = first; k < first + steps; ++k)
        if (std::find(held.begin(), held.end(), place(k)) == held.end())
            return place(k);
    return place(first);
}

void ChildWindow::PlaceNew(int height, int width)
{
    const QPoint at = NewPlaceTwips();
    SetGeometryTwips(at.y(), at.x(), height, width);
}

void ChildWindow::LayoutResize()
{
    if (FormLoading)
        return;
    ClampToKindSize();
    WinLayoutRec& row = WinLayout[kind_];
    row.Height = ClampToInt16(HeightTwips());
    row.Width = ClampToInt16(WidthTwips());
    if (const int state = RowState(); state != 0)
        row.State = static_cast<uint8_t>(state);
}

void ChildWindow::LayoutUnload(bool withSize)
{
    WinLayoutRec& row = WinLayout[kind_];
    row.Top = ClampToInt16(TopTwips());
    row.Left = ClampToInt16(LeftTwips());
    if (withSize) {
        row.Height = ClampToInt16(HeightTwips());
        row.Width = ClampToInt16(WidthTwips());
    }
    if (!Closing)
        row.State = 0;
}

void ChildWindow::WatchSentData()
{
    if (!sentWatch_)
        sentWatch_ = TxDataWait::SentWatch();
    sentWatch_->Leaving(0);
}

void ChildWindow::closeEvent(QCloseEvent* event)
{
    if (unloaded_) {
        event->accept();
        return;
    }
    if (loaded_ && !skipQuery_ && !Form_QueryUnload()) {
        event->ignore();
        return;
    }
    unloaded_ = true;
    if (loaded_) {
        Form_Unload();
        if (int* counter = OpenWindowCounter(kind_))
            --*counter;
    }
    for (auto& [id, timer] : timers_)
        timer->setEnabled(false);
    if (sentWatch_)
        sentWatch_->Stop();
    // The window the user worked in before this one takes the activation back, in the order
    // the program keeps: the area's own order counts a window opened behind the active one as
    // activated last, and would give it the activation (or give it to none).
    if (frmMain* main = frmMain::instance(); main && main->MdiArea->activeSubWindow() == this)
        if (ChildWindow* before = main->ActiveChild())
            main->MdiArea->setActiveSubWindow(before);
    QMdiSubWindow::closeEvent(event);
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
}

void ChildWindow::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    rememberNormalGeometry();
    sizeChanged();
}

void ChildWindow::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    rememberNormalGeometry();
}

void ChildWindow::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        sizeChanged();
}

bool ChildWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == body_ && event->type() == QEvent::ContextMenu && EditPopup) {
        if (frmMain* main = frmMain::instance()) {
            main->mnuModifica->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void ChildWindow::rememberNormalGeometry()
{
    if (!isMinimized() && !isMaximized() && !isHidden())
        normal_ = geometry();
}

void ChildWindow::sizeChanged()
{
    if (loaded_ && !unloaded_ && !FormLoading && !isHidden())
        Form_Resize();
}

} // namespace v40
