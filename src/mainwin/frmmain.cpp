/*
 * Holds the main multiple-document window: a document area above a six-label status strip, menus
 * built from a row table, and the handlers behind every menu item. Menu actions and submenus are
 * kept by object name in items_ and menus_, and the static SetItemEnabled and SetItemCaption reach
 * them through theMainWindow, which other windows use to enable and disable their own items. The
 * creation order is menus, then the status line, the per-kind reopen timers, the MIDI menu adapter
 * and the handler connections. MDIForm_Load then restores options, menus and the saved mode, and
 * starts reopening the windows the settings mark open. activation_ keeps the children in
 * most-recent-first order for ActiveChild. Closing asks every child before any unloads, then
 * closes the MIDI ports and writes the settings.
 */
#include "mainwin/frmmain.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/dbarr.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/mainmenus.h"
#include "mainwin/menuagg.h"
#include "mainwin/openers.h"
#include "mainwin/recentfiles.h"
#include "mainwin/settingsfile.h"
#include "mainwin/statusline.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "midi/mididevices.h"
#include "midi/midimenu.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "midi/txwait.h"
#include "platform/bytes.h"
#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>

namespace v40 {

namespace {

// Set by the constructor and cleared by the destructor; the static item helpers do nothing while
// it is null.
frmMain* theMainWindow = nullptr;

// The values of the main window's layout-row State. Show turns them into a window state, and
// MDIForm_Unload writes them back.
constexpr int MainStateNormal = 0;
constexpr int MainStateMinimised = 1;
constexpr int MainStateMaximised = 2;

constexpr int TextChangeLanguage = 84;
constexpr int TextClosingMidiOut = 114; // title of the messages of the closing
constexpr int TextEmptyDevice = 153;
constexpr int ErrChangeNextRun = 24;
constexpr int ErrArrANotFound = 14;
constexpr int ErrArrBNotFound = 15;
constexpr int ErrReadOnlyFile = 17;
constexpr int ErrDiskReading = 18;
constexpr int StatusUpdate = 8;

constexpr int DBArrTimerInterval = 10; // Timer(0) at rest; 0 while its tick runs the update

// The status line, in twips: Picture1 is 300 high; the labels stand side by side.
constexpr int StatusHeight = 300;
// Each label is 10 twips lower than the 300-twip strip, so 290 twips.
constexpr int StatusLabelHeight = StatusHeight - 10;
constexpr int LabelNomeApplLeft = 20;
constexpr int LabelNomeApplWidth = 2244;
constexpr int LabelModeWidth = 1116;
constexpr int Label1Width = 1812;
constexpr int LabelArrWidth = 1428;
constexpr int StatusLabelGap = 20;
const QColor StatusCyan(192, 255, 255);   // RGB
const QColor StatusYellow(255, 255, 128); // RGB
// The status texts are written for the face the window designs are measured in.
constexpr double StatusPoints = 8.25;
// A text made longer by its substitution (a file name) is drawn down to this size.
constexpr double StatusPointsMin = 5.25;
// From 8.25 down to 5.25 in steps of 0.25 points, StatusTextShow tries at most 12 smaller sizes
// before eliding.
constexpr double StatusPointsStep = 0.25;

// Each of the two device submenus gets one item for every device index from 0 through
// MidiDevIdMax.
constexpr int DeviceItems = MidiDevIdMax + 1; // mnuDevMIDIOut(0..19), mnuDevMIDIIn(0..19)

// The device and thru entries of the Preferences menu as the MIDI menu handlers see them.
class ActionMidiMenu : public MidiMenu {
public:
    // Holds a reference to the main window, which owns this adapter through midiMenu_, so the
    // adapter is destroyed with the window.
    explicit ActionMidiMenu(const frmMain& main) : main_(main) {}

    // Every getter treats an action that cannot be found as unchecked, disabled, hidden or
    // captionless, and every setter ignores it.
    bool checked(MidiMenuEntry entry, int index) const override
    {
        const QAction* a = action(entry, index);
        return a && a->isChecked();
    }
    void setChecked(MidiMenuEntry entry, int index, bool on) override
    {
        if (QAction* a = action(entry, index))
            a->setChecked(on);
    }
    bool enabled(MidiMenuEntry entry, int index) const override
    {
        const QAction* a = action(entry, index);
        return a && a->isEnabled();
    }
    void setEnabled(MidiMenuEntry entry, int index, bool on) override
    {
        if (QAction* a = action(entry, index))
            a->setEnabled(on);
    }
    bool visible(MidiMenuEntry entry, int index) const override
    {
        const QAction* a = action(entry, index);
        return a && a->isVisible();
    }
    void setVisible(MidiMenuEntry entry, int index, bool on) override
    {
        if (QAction* a = action(entry, index))
            a->setVisible(on);
    }
    QString caption(MidiMenuEntry entry, int index) const override
    {
        const QAction* a = action(entry, index);
        return a ? a->text() : QString();
    }
    void setCaption(MidiMenuEntry entry, int index, const QString& text) override
    {
        if (QAction* a = action(entry, index))
            a->setText(text);
    }

private:
    // The index matters only for the two device entries; the other three entries are single items
    // looked up by name.
    QAction* action(MidiMenuEntry entry, int index) const
    {
        switch (entry) {
        case MidiMenuEntry::MIDIOut:
            return main_.Item(QStringLiteral("mnuMIDIOut"));
        case MidiMenuEntry::DevMIDIOut:
            return main_.Item("mnuDevMIDIOut", index);
        case MidiMenuEntry::MIDIIn:
            return main_.Item(QStringLiteral("mnuMIDIIn"));
        case MidiMenuEntry::DevMIDIIn:
            return main_.Item("mnuDevMIDIIn", index);
        case MidiMenuEntry::MIDIThru:
            return main_.Item(QStringLiteral("mnuMIDIThru"));
        }
        // Reached only for a value outside the enum's listed entries.
        return nullptr;
    }
    const frmMain& main_;
};

QLabel* StatusLabel(QWidget* parent, const char* name, const QColor& back)
{
    // Without auto-filled background the Window colour set below would not be painted behind the
    // text.
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

// Shows `text` whole on the label: in the designs' face, or smaller where a substitution
// makes it wider than the label; what still does not fit at the smallest size ends in "...".
void StatusTextShow(QLabel* label, const QString& text)
{
    QFont font = ArialOf(StatusPoints);
    // The room is the label's content rectangle, so the 1-pixel box frame is not counted as space
    // for text.
    const int room = label->contentsRect().width();
    // The loop shrinks the face by 0.25 points while the text is wider than the room, stopping at
    // 5.25. A text that fits at 8.25 keeps 8.25 and never enters the loop.
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSizeF() > StatusPointsMin)
        font.setPointSizeF(font.pointSizeF() - StatusPointsStep);
    label->setFont(font);
    // At the smallest size a text that is still too wide is cut on the right and ends in an
    // ellipsis; a text that fits is shown unchanged.
    label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, room));
}

void PlaceTwips(QWidget* w, int top, int left, int height, int width)
{
    // The arguments arrive as top, left, height, width, but TwipsRect takes left, top, width,
    // height, so they are reordered here.
    w->setGeometry(TwipsRect(left, top, width, height));
}

} // namespace

// ---- Construction ----

frmMain::frmMain(LoadWhen when)
    : TimerArrU1([this] { TimerArrU_Timer(); }, 10), Timer0([this] { Timer_Timer(); }, DBArrTimerInterval)
{
    // Set first, because MDIForm_Load, run at the end of this constructor, enables items through
    // the static SetItemEnabled, which goes through this pointer.
    theMainWindow = this;
    setObjectName(QStringLiteral("frmMain"));
    // An accepted close deletes the window, and the destructor then unhooks the sinks that capture
    // it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    // A window that closes gives the activation back to the window that was active before
    // it, as the platform's own multiple-document windows do (a window minimised stays
    // active); the area's default would activate the first window created.
    MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // Stretch 1 gives all spare height to the document area, while Picture1 keeps the fixed height
    // BuildStatusLine sets.
    column->addWidget(MdiArea, 1);
    Picture1 = new QWidget(central);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    column->addWidget(Picture1);
    setCentralWidget(central);

    // The menus must exist before ConnectHandlers and the MIDI adapter look up their actions by
    // name, and the status labels must exist before Label1 is captured below.
    BuildMenus();
    BuildStatusLine();
    // One timer per reopenable kind, WinArrA through WinPerc. Each passes its own kind to
    // TimerAuto_Timer, and MDIForm_Load enables only the kinds whose rows are open.
    for (int k = WinArrA; k <= WinPerc; ++k)
        timerAuto_[k] = std::make_unique<CommandTimer>([this, k] { TimerAuto_Timer(k); }, 10);
    midiMenu_ = std::make_unique<ActionMidiMenu>(*this);
    ConnectHandlers();

    // The sink can be called after the label is gone; the guarded pointer turns null then and the
    // text is dropped.
    QPointer<QLabel> label = Label1;
    SetStatusLineSink([label](const QString& text) {
        if (label)
            StatusTextShow(label, text);
    });
    SetModeShowHook([this] { ModeShow(); });
    SetRecentFilesMenuHook([this] { RecentFilesShow(); });
    DBArrMenusEnable = [this] { DBArrMenusShow(); };
    // Subwindows that are not ChildWindows, or that are not yet loaded or already unloaded, are
    // ignored. Any other activation is recorded in the activation order before the child's own
    // Form_Activate runs.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        auto* child = qobject_cast<ChildWindow*>(w);
        if (!child || !child->Loaded() || child->Unloaded())
            return;
        ChildActivated(child);
        child->Form_Activate();
    });

    // With any other value the caller must run MDIForm_Load itself before Show.
    if (when == LoadNow)
        MDIForm_Load();
}

frmMain::~frmMain()
{
    // Every hook that captures this window is cleared, so calls made after deletion reach nothing
    // instead of a destroyed object.
    SetStatusLineSink(nullptr);
    SetModeShowHook({});
    SetRecentFilesMenuHook({});
    DBArrMenusEnable = nullptr;
    // Cleared only if no other main window has since taken the pointer.
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

frmMain* frmMain::instance()
{
    return theMainWindow;
}

void frmMain::BuildMenus()
{
    // Rows are handled in table order, and a parent is looked up among the menus already built. A
    // row whose parent name is empty or not yet built therefore lands on the menu bar itself.
    for (const MainMenuRow& row : MainMenuRows()) {
        const QString name = QString::fromLatin1(row.name);
        QMenu* parent = menus_.value(QString::fromLatin1(row.parent));
        QAction* action = nullptr;
        switch (row.type) {
        case MenuRowType::Menu: {
            auto* menu = new QMenu(MainMenuCaption(row), this);
            menu->setObjectName(name);
            action = menu->menuAction();
            if (parent)
                parent->addMenu(menu);
            else
                menuBar()->addMenu(menu);
            menus_.insert(name, menu);
            break;
        }
        case MenuRowType::Item:
        case MenuRowType::Check:
            action = new QAction(MainMenuCaption(row), this);
            action->setCheckable(row.type == MenuRowType::Check);
            // An empty shortcut string leaves the action without a shortcut.
            if (*row.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
            if (parent)
                parent->addAction(action);
            else
                menuBar()->addAction(action);
            break;
        case MenuRowType::Separator:
            // A separator row at the top level creates nothing and is not registered.
            if (parent)
                action = parent->addSeparator();
            break;
        }
        // Only named rows are registered; a later row with the same name replaces the earlier one
        // in items_.
        if (action && !name.isEmpty()) {
            action->setObjectName(name);
            items_.insert(name, action);
        }
    }
    mnuModifica = menus_.value(QStringLiteral("mnuModifica"));

    // The recent files after mnuSep16, hidden until a file is listed.
    QMenu* file = menus_.value(QStringLiteral("mnuFile"));
    // The separator before the recent files stays hidden until RecentFilesShow lists a first file.
    Item(QStringLiteral("mnuSep16"))->setVisible(false);
    // The recent-file items are numbered from 1 to RecentFileCount and added at the end of the
    // File menu, after every table row.
    for (int k = 1; k <= RecentFileCount; ++k) {
        const QString name = IndexedMenuName("mnuRecentFile", k);
        QAction* a = file->addAction(QString());
        a->setObjectName(name);
        a->setVisible(false);
        items_.insert(name, a);
    }
    // The device entries: entry 0 visible, the others hidden until a device fills them.
    for (const char* menu : {"mnuDevMIDIOut", "mnuDevMIDIIn"}) {
        // The output items go into the MIDI Out submenu and the input items into the MIDI In
        // submenu.
        QMenu* sub = menus_.value(QLatin1String(menu) == QLatin1String("mnuDevMIDIOut") ? QStringLiteral("mnuMIDIOut")
                                                                                       : QStringLiteral("mnuMIDIIn"));
        for (int i = 0; i < DeviceItems; ++i) {
            const QString name = IndexedMenuName(menu, i);
            QAction* a = sub->addAction(QString());
            a->setObjectName(name);
            a->setCheckable(true);
            // Only item 0 starts visible; SetMenuCaptionsAndDevices shows the items of the devices
            // found.
            a->setVisible(i == 0);
            items_.insert(name, a);
        }
    }
    QMenu* window = menus_.value(QStringLiteral("mnuWindow"));
    // The list of open windows is rebuilt each time the Window menu is about to open, so it always
    // reflects the children open at that moment.
    connect(window, &QMenu::aboutToShow, this, &frmMain::WindowListShow);
}

void frmMain::BuildStatusLine()
{
    // A fixed height lets the column layout give all remaining height to the document area.
    Picture1->setFixedHeight(twipsToPixelsY(StatusHeight));
    LabelNomeAppl = StatusLabel(Picture1, "LabelNomeAppl", StatusCyan);
    LabelMode = StatusLabel(Picture1, "LabelMode", StatusYellow);
    Label1 = StatusLabel(Picture1, "Label1", StatusCyan);
    LabelArr = StatusLabel(Picture1, "LabelArr", StatusYellow);
    LabelSty = StatusLabel(Picture1, "LabelSty", StatusYellow);
    LabelPrg = StatusLabel(Picture1, "LabelPrg", StatusYellow);
    QFont small(QStringLiteral("Arial"));
    // The program-name label uses a smaller 7.5-point face; the other five labels use
    // StatusPoints.
    small.setPointSizeF(7.5);
    LabelNomeAppl->setFont(small);
    for (QLabel* label : {LabelMode, Label1, LabelArr, LabelSty, LabelPrg})
        label->setFont(ArialOf(StatusPoints));
    // The mode shows in the system's menu-text colour.
    QPalette p = LabelMode->palette();
    // The colour is taken from the palette the application uses for menus.
    p.setColor(QPalette::WindowText, QApplication::palette("QMenu").color(QPalette::WindowText));
    LabelMode->setPalette(p);
    // The load lays the labels out (LabelSty and LabelPrg take LabelArr's width there).
}

void frmMain::ConnectHandlers()
{
    // Connects a named item's trigger to a member handler with no arguments.
    const auto on = [this](const char* name, void (frmMain::*handler)()) {
        connect(Item(QLatin1String(name)), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    // Items whose handlers set the check mark themselves: the toolkit's own toggle is undone
    // first, so the handler reads the state the user saw.
    const auto onCheck = [this](QAction* a, std::function<void()> handler) {
        // The toolkit has already flipped the mark when triggered fires, so it is flipped back
        // before the handler runs. For example, a checked item clicked by the user is unchecked by
        // the toolkit, checked again here, and the handler's OptionToggle then unchecks it.
        connect(a, &QAction::triggered, this, [a, handler = std::move(handler)] {
            a->setChecked(!a->isChecked());
            handler();
        });
    };
    // The same as onCheck for an item looked up by name with a member handler.
    const auto onChecked = [this, &onCheck](const char* name, void (frmMain::*handler)()) {
        onCheck(Item(QLatin1String(name)), [this, handler] { (this->*handler)(); });
    };

    on("mnuNuovoArr", &frmMain::mnuNuovoArr_Click);
    on("mnuNuovoSty", &frmMain::mnuNuovoSty_Click);
    on("mnuNuovoPrg", &frmMain::mnuNuovoPrg_Click);
    on("mnuApriArr", &frmMain::mnuApriArr_Click);
    on("mnuApriSty", &frmMain::mnuApriSty_Click);
    on("mnuApriPrg", &frmMain::mnuApriPrg_Click);
    on("mnuApriGbl", &frmMain::mnuApriGbl_Click);
    on("mnuApriBSQ", &frmMain::mnuApriBSQ_Click);
    on("mnuImportaArri30", &frmMain::mnuImportaArri30_Click);
    on("mnuImportaStyi30", &frmMain::mnuImportaStyi30_Click);
    on("mnuImportaPrgi30", &frmMain::mnuImportaPrgi30_Click);
    on("mnuImportaArri5", &frmMain::mnuImportaArri5_Click);
    on("mnuImportaPcgi5", &frmMain::mnuImportaPcgi5_Click);
    on("mnuChiudi", &frmMain::mnuChiudi_Click);
    on("mnuSalva", &frmMain::mnuSalva_Click);
    on("mnuSalvaAs", &frmMain::mnuSalvaAs_Click);
    on("mnuStampaLista", &frmMain::mnuStampaLista_Click);
    on("mnuStampaTabella", &frmMain::mnuStampaTabella_Click);
    on("mnuExit", &frmMain::mnuExit_Click);
    // Each recent-file item passes its own number, 1 to RecentFileCount, to the shared handler.
    for (int k = 1; k <= RecentFileCount; ++k)
        connect(Item("mnuRecentFile", k), &QAction::triggered, this, [this, k] { mnuRecentFile_Click(k); });

    on("mnuIngrandisci", &frmMain::mnuIngrandisci_Click);
    on("mnuTaglia", &frmMain::mnuTaglia_Click);
    on("mnuCopia", &frmMain::mnuCopia_Click);
    on("mnuIncolla", &frmMain::mnuIncolla_Click);
    on("mnuLoadArr", &frmMain::mnuLoadArr_Click);
    on("mnuLoadSty", &frmMain::mnuLoadSty_Click);
    on("mnuShowSty", &frmMain::mnuShowSty_Click);
    on("mnuLoadPrg", &frmMain::mnuLoadPrg_Click);
    on("mnuShowPrg", &frmMain::mnuShowPrg_Click);
    on("mnuEdit", &frmMain::mnuEdit_Click);
    on("mnuEditPerf", &frmMain::mnuEditPerf_Click);
    onChecked("mnuArrPlay", &frmMain::mnuArrPlay_Click);
    onChecked("mnuSongPlay", &frmMain::mnuSongPlay_Click);
    onChecked("mnuProgram", &frmMain::mnuProgram_Click);
    onChecked("mnuBSq", &frmMain::mnuBSq_Click);
    on("mnuCancella", &frmMain::mnuCancella_Click);
    on("mnuDBArrApri", &frmMain::mnuDBArrApri_Click);
    on("mnuAddAll", &frmMain::mnuAddAll_Click);
    on("mnuWFindID", &frmMain::mnuWFindID_Click);
    on("mnuAggArr", &frmMain::mnuAggArr_Click);

    on("mnuArrA", &frmMain::mnuArrA_Click);
    on("mnuArrB", &frmMain::mnuArrB_Click);
    on("mnuArrU", &frmMain::mnuArrU_Click);
    on("mnuStyA", &frmMain::mnuStyA_Click);
    on("mnuStyB", &frmMain::mnuStyB_Click);
    on("mnuWProgA", &frmMain::mnuWProgA_Click);
    on("mnuWProgB", &frmMain::mnuWProgB_Click);
    on("mnuWProgC", &frmMain::mnuWProgC_Click);
    on("mnuWProgD", &frmMain::mnuWProgD_Click);
    on("mnuWProgE", &frmMain::mnuWProgE_Click);
    on("mnuPrgU", &frmMain::mnuPrgU_Click);
    on("mnuDrum", &frmMain::mnuDrum_Click);
    on("mnuPerc", &frmMain::mnuPerc_Click);
    on("mnuMultisample", &frmMain::mnuMultisample_Click);
    on("mnuGlobalParam", &frmMain::mnuGlobalParam_Click);
    on("mnuMsgEx", &frmMain::mnuMsgEx_Click);
    on("mnuWEditDBArr", &frmMain::mnuWEditDBArr_Click);
    on("mnuTastiera", &frmMain::mnuTastiera_Click);

    onChecked("mnuItaliano", &frmMain::mnuItaliano_Click);
    onChecked("mnuInglese", &frmMain::mnuInglese_Click);
    // Each device item passes its index to its menu's handler, with the toolkit's toggle undone
    // first.
    for (int i = 0; i < DeviceItems; ++i) {
        onCheck(Item("mnuDevMIDIOut", i), [this, i] { mnuDevMIDIOut_Click(i); });
        onCheck(Item("mnuDevMIDIIn", i), [this, i] { mnuDevMIDIIn_Click(i); });
    }
    onChecked("mnuMIDIThru", &frmMain::mnuMIDIThru_Click);
    on("mnuMIDI", &frmMain::mnuMIDI_Click);
    onChecked("mnuCaricaArr", &frmMain::mnuCaricaArr_Click);
    onChecked("mnuCaricaSty", &frmMain::mnuCaricaSty_Click);
    onChecked("mnuCaricaStyNuovoArr", &frmMain::mnuCaricaStyNuovoArr_Click);
    onChecked("mnuCaricaPrg", &frmMain::mnuCaricaPrg_Click);
    onChecked("mnuAutoPrgSel", &frmMain::mnuAutoPrgSel_Click);
    onChecked("mnuRdOnly", &frmMain::mnuRdOnly_Click);
    onChecked("mnuVisBarraStato", &frmMain::mnuVisBarraStato_Click);
    onChecked("mnuAddi40DBArr", &frmMain::mnuAddi40DBArr_Click);

    on("mnuBloccoNote", &frmMain::mnuBloccoNote_Click);
    on("mnuWCascade", &frmMain::mnuWCascade_Click);
    on("mnuGuida", &frmMain::mnuGuida_Click);
    on("mnuInfo", &frmMain::mnuInfo_Click);
}

// ---- Items and children ----

QAction* frmMain::Item(const QString& name) const
{
    // Returns null for a name that was never registered.
    return items_.value(name);
}

QAction* frmMain::Item(const char* name, int index) const
{
    // The name is built with the same IndexedMenuName that BuildMenus used to register the item.
    return items_.value(IndexedMenuName(name, index));
}

QMenu* frmMain::Menu(const QString& name) const
{
    return menus_.value(name);
}

void frmMain::SetItemEnabled(const char* name, bool on)
{
    // Does nothing when there is no main window or no item of that name, so other windows can call
    // it at any time.
    if (theMainWindow)
        if (QAction* a = theMainWindow->Item(QLatin1String(name)))
            a->setEnabled(on);
}

void frmMain::SetItemCaption(const char* name, const QString& caption)
{
    if (theMainWindow)
        if (QAction* a = theMainWindow->Item(QLatin1String(name)))
            a->setText(caption);
}

QList<ChildWindow*> frmMain::Children() const
{
    QList<ChildWindow*> children;
    // Lists children in creation order, leaving out those not yet loaded or already unloaded.
    for (QMdiSubWindow* w : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<ChildWindow*>(w); child && child->Loaded() && !child->Unloaded())
            children << child;
    return children;
}

void frmMain::ChildActivated(ChildWindow* child)
{
    // Removing the child and the null pointers of deleted windows before prepending keeps one
    // entry per window, most recent first. For example, [B, A] becomes [A, B] when A is activated.
    activation_.removeAll(child);
    activation_.removeAll(nullptr);
    activation_.prepend(child);
}

void frmMain::ChildTakesPlaceOf(ChildWindow* child, ChildWindow* closed)
{
    // The child takes over the closed window's position in the order instead of the front. [A, X,
    // B] with X closed and C taking its place becomes [A, C, B], and when X is not listed C goes
    // to the end as the least recent.
    activation_.removeAll(child);
    activation_.removeAll(nullptr);
    const qsizetype at = activation_.indexOf(closed);
    if (at >= 0)
        activation_[at] = child;
    else
        activation_.append(child);
}

ChildWindow* frmMain::ActiveChild() const
{
    // Stale entries are skipped here rather than removed; the first live, loaded child is the
    // active one.
    for (const QPointer<ChildWindow>& child : activation_)
        if (child && child->Loaded() && !child->Unloaded())
            return child;
    return nullptr;
}

// ---- Load ----

void frmMain::MDIForm_Load()
{
    // 1. Open-window counters.
    OtherWinCount = ArrWinCount = StyWinCount = PrgWinCount = GblWinCount = BsqWinCount = 0;

    // 3. The status line, left to right, in twips.
    Picture1->setVisible(StatusBarOpt);
    // The labels follow one another left to right: modeLeft = 2244 + 30 = 2274, label1Left = 2274
    // + 1116 + 20 = 3410, arrLeft = 3410 + 1812 + 20 = 5242, styLeft = 5242 + 1428 + 20 = 6690 and
    // prgLeft = 6690 + 1428 + 20 = 8138.
    const int modeLeft = LabelNomeApplWidth + 30;
    const int label1Left = modeLeft + LabelModeWidth + StatusLabelGap;
    const int arrLeft = label1Left + Label1Width + StatusLabelGap;
    const int styLeft = arrLeft + LabelArrWidth + StatusLabelGap;
    // The style and program labels reuse LabelArr's width of 1428 twips.
    const int prgLeft = styLeft + LabelArrWidth + StatusLabelGap;
    PlaceTwips(LabelNomeAppl, 0, LabelNomeApplLeft, StatusLabelHeight, LabelNomeApplWidth);
    PlaceTwips(LabelMode, 0, modeLeft, StatusLabelHeight, LabelModeWidth);
    PlaceTwips(Label1, 0, label1Left, StatusLabelHeight, Label1Width);
    PlaceTwips(LabelArr, 0, arrLeft, StatusLabelHeight, LabelArrWidth);
    PlaceTwips(LabelSty, 0, styLeft, StatusLabelHeight, LabelArrWidth);
    PlaceTwips(LabelPrg, 0, prgLeft, StatusLabelHeight, LabelArrWidth);
    LabelNomeAppl->setText(QStringLiteral("Morvek v 4.0"));
    Label1->clear();
    LabelMode->clear();
    LabelSty->clear();
    LabelPrg->clear();

    // 4. Shared values.
    for (int n = 1; n <= DocSlotCount; ++n)
        PrgSlotUsed[n] = 0;
    // The clipboard starts empty, and ClipKind 0 goes with the empty clipboard.
    ClipData.clear();
    ClipKind = 0;
    PrgSelByArr = false;
    SkipListClick = false;
    UsePrgModeChannel = true;

    // 5, 6. Caption, menu captions (set as the menus were built), recent files, user
    // windows, devices.
    setWindowTitle(AppTitle);
    // Fills the recent files, the user-window captions and the device items before step 7 sets
    // enabled states.
    SetMenuCaptionsAndDevices();

    // 7. Initial enabled states.
    for (const char* name : {"mnuTaglia", "mnuCopia", "mnuIncolla", "mnuChiudi", "mnuSalva", "mnuSalvaAs", "mnuWindow"})
        SetItemEnabled(name, false);
    // Done after the list above, so the Edit menu itself starts enabled while its Cut, Copy and
    // Paste items start disabled.
    SetItemEnabled("mnuModifica", true);

    // 8. Check marks of the options.
    MidiLogOn = false;
    PrgEditOpen = false;
    Item(QStringLiteral("mnuAutoPrgSel"))->setChecked(AutoPrgSel);
    // LangIndex 1 checks Italian and 2 checks English; any other value leaves both unchecked.
    Item(QStringLiteral("mnuItaliano"))->setChecked(LangIndex == 1);
    Item(QStringLiteral("mnuInglese"))->setChecked(LangIndex == 2);
    Item(QStringLiteral("mnuCaricaArr"))->setChecked(LoadArrOpt);
    Item(QStringLiteral("mnuCaricaSty"))->setChecked(LoadStyOpt);
    Item(QStringLiteral("mnuCaricaStyNuovoArr"))->setChecked(LoadStyNewArrOpt);
    Item(QStringLiteral("mnuCaricaPrg"))->setChecked(LoadPrgOpt);
    Item(QStringLiteral("mnuRdOnly"))->setChecked(ReadOnlyOpt);
    Item(QStringLiteral("mnuAddi40DBArr"))->setChecked(DBArrAutoAdd);
    Item(QStringLiteral("mnuMIDIThru"))->setChecked(MidiThru);
    Item(QStringLiteral("mnuVisBarraStato"))->setChecked(StatusBarOpt);
    SetItemEnabled("mnuGlobalParam", GblDataPresent == 1);
    // The strip's visibility is taken from the check mark just set from StatusBarOpt, so the two
    // agree from the start.
    Picture1->setVisible(Item(QStringLiteral("mnuVisBarraStato"))->isChecked());

    // 9. The database menus follow the database file (no message during the start).
    const bool database = DBArrFileRead() == DBArrReadOk;
    for (const char* name : {"mnuWEditDBArr", "mnuAggArr", "mnuWFindID"})
        SetItemEnabled(name, database);

    // 10. The empty style template, for new style files and for Cut.
    StyFileRead(StyBuiltinFile);

    // 11. The saved instrument mode (MidiLogOn is off, step 8). A saved PROGRAM mode is not
    // sent again: its sender skips a mode already in force.
    TxModeOf(InstrMode);
    ModeShow();

    // 12. The files last sent.
    LabelSty->setText(LoadedNameShown(StyLoadedName) + QStringLiteral(".sty"));
    LabelArr->setText(LoadedNameShown(ArrLoadedName) + QStringLiteral(".arr"));
    LabelPrg->setText(LoadedNameShown(PrgLoadedName) + QStringLiteral(".prg"));

    // 13. Reopening: the factory lists one per tick after the load, then the arrangement
    // windows; the program and backing-sequence windows now.
    ReopenCount = 0;
    ReopenDone = 0;
    ArrRowsAwaitReopen = true; // until TimerArrU1 has reopened them
    for (int k = WinArrA; k <= WinPerc; ++k) {
        if (DocRowOpen(WinLayout[k].State)) {
            timerAuto_[k]->setEnabled(true);
            ++ReopenCount;
        }
    }
    if (ReopenCount == 0)
        TimerArrU1.setEnabled(true);
    ReopenProgramWindows();
    ReopenBsqWindows();

    // 14. The main window's normal-state place (its state is applied by Show).
    // A row never measured, or of an unknown state, keeps the designed size.
    const WinLayoutRec& row = WinLayout[WinKindMain];
    // Uses the saved place only when State is 0, 1 or 2 and both sizes are positive. A row with
    // State 5 or Width 0 gets an 800 by 600 pixel window instead.
    if (row.State <= MainStateMaximised && row.Width > 0 && row.Height > 0)
        setGeometry(TwipsRect(row.Left, row.Top, row.Width, row.Height));
    else
        resize(800, 600);

    // 15.
    MainMenuAgg();
}

void frmMain::SetMenuCaptionsAndDevices()
{
    RecentFilesShow();

    // The user windows' items name the files of document rows 9.
    const QString arrUser = DocRowPathText(ArrDocTab[DocUserSlot].Path);
    QAction* arrU = Item(QStringLiteral("mnuArrU"));
    // A path that is blank or holds a NUL character leaves the user arrangement item disabled. A
    // usable path also becomes the current arrangement directory and name, and its name is
    // appended to the caption as "(name.arr)".
    if (arrUser.trimmed().isEmpty() || arrUser.contains(QChar(0))) {
        arrU->setEnabled(false);
    } else {
        arrU->setEnabled(true);
        ArrFileDir = PathOnly(arrUser);
        ArrFileName = FileNameOnly(arrUser);
        arrU->setText(arrU->text() + QLatin1Char('(') + MenuTextOf(ArrFileName) + QStringLiteral(".arr)"));
    }
    const PrgDocRec& prgRow = PrgDocTab[DocUserSlot];
    const QString prgUser = DocRowPathText(prgRow.Path);
    QAction* prgU = Item(QStringLiteral("mnuPrgU"));
    if (prgUser.trimmed().isEmpty() || prgUser.contains(QChar(0))) {
        prgU->setEnabled(false);
    } else {
        prgU->setEnabled(true);
        PrgFileDir = PathOnly(prgUser);
        PrgFileName = FileNameOnly(prgUser);
        // A nonzero Pgg flag gives the user program file the "pgg" extension in the caption
        // instead of "prg".
        FileExt = prgRow.Pgg != 0 ? QStringLiteral("pgg") : QStringLiteral("prg");
        prgU->setText(prgU->text() + QLatin1Char('(') + MenuTextOf(PrgFileName) + QLatin1Char('.') + FileExt + QLatin1Char(')'));
    }

    // MIDI thru and the devices. Without an output device the output and thru menus are
    // disabled.
    QAction* thru = Item(QStringLiteral("mnuMIDIThru"));
    thru->setChecked(MidiThru);
    // Thru is offered only when it is available and at least one output device exists.
    thru->setEnabled(MidiThruAvail && MidiOutCount > 0);
    SetItemEnabled("mnuMIDIOut", MidiOutCount > 0);
    // Item 0 first shows the empty-device text; fill replaces it when device 0 is usable.
    Item("mnuDevMIDIOut", 0)->setText(LangText(TextEmptyDevice));
    Item("mnuDevMIDIIn", 0)->setText(LangText(TextEmptyDevice));
    // fill shows each index below both count and DeviceItems whose MidiDevOk flag in the given
    // column is 1. Its caption is the device name up to the first NUL, so "Synth\0x" shows as
    // "Synth". The chosen device is checked when its index is in range.
    const auto fill = [this](const char* menu, int count, int column, const auto& caps, int chosen) {
        for (int i = 0; i < std::min(count, DeviceItems); ++i) {
            if (MidiDevOk[i][column] != 1)
                continue;
            QAction* a = Item(menu, i);
            a->setText(MenuTextOf(caps[i].section(QChar(0), 0, 0)));
            a->setVisible(true);
        }
        if (chosen >= 0 && chosen < DeviceItems)
            Item(menu, chosen)->setChecked(true);
    };
    fill("mnuDevMIDIOut", MidiOutCount, MidiDevOut, MidiOutCaps, MidiOutDev);
    fill("mnuDevMIDIIn", MidiInCount, MidiDevIn, MidiInCaps, MidiInDev);
}

void frmMain::Show()
{
    // Any State other than minimised or maximised, including an unknown value, shows a normal
    // window.
    switch (WinLayout[WinKindMain].State) {
    case MainStateMinimised:
        showMinimized();
        break;
    case MainStateMaximised:
        showMaximized();
        break;
    default:
        show();
        break;
    }
}

// ---- Menu refresh, mode and recent files ----

void frmMain::MainMenuAgg()
{
    // Skipped while closing, when children unloading one by one would otherwise trigger a refresh
    // each time.
    if (Closing)
        return;
    const MenuAggResult r = MainMenuAggDecide(ActiveChild(), Item(QStringLiteral("mnuRdOnly"))->isChecked());
    // The clipboard kind is recomputed along with the item states, from the active child and the
    // read-only mark.
    ClipKind = r.clipKind;
    for (int i = 0; i < AggItemCount; ++i)
        SetItemEnabled(AggItemName(static_cast<AggItem>(i)), r.enabled[i]);
}

void frmMain::ModeShow()
{
    // All four mode marks are cleared first. An InstrMode outside the table then leaves them all
    // clear and the mode label unchanged.
    for (const char* name : {"mnuArrPlay", "mnuSongPlay", "mnuProgram", "mnuBSq"})
        Item(QLatin1String(name))->setChecked(false);
    if (InstrMode < 0 || InstrMode >= static_cast<int>(InstrModeTab.size()))
        return;
    const InstrModeRow& mode = InstrModeTab[InstrMode];
    LabelMode->setText(QLatin1String(mode.caption));
    // A mode whose table row names no menu entry gets no check mark.
    if (mode.menuEntry)
        Item(QLatin1String(mode.menuEntry))->setChecked(true);
}

void frmMain::RecentFilesShow()
{
    // Listing stops at the first free row, so files are shown from number 1 onward without gaps.
    // The separator is shown as soon as one file is listed.
    for (int k = 1; k <= RecentFileCount && !RecentFileRowFree(k); ++k) {
        Item(QStringLiteral("mnuSep16"))->setVisible(true);
        QAction* a = Item("mnuRecentFile", k);
        a->setText(RecentFileCaption(k));
        a->setVisible(true);
    }
}

void frmMain::DBArrMenusShow()
{
    // Each tool item is enabled only while its window is closed; the update item is always enabled
    // here.
    SetItemEnabled("mnuWEditDBArr", !ChildOpen(FrmEditDBArr));
    SetItemEnabled("mnuAggArr", true);
    SetItemEnabled("mnuWFindID", !ChildOpen(FrmFindID));
}

void frmMain::WindowListShow()
{
    QMenu* menu = Menu(QStringLiteral("mnuWindow"));
    // The entries added the last time the menu opened are removed and scheduled for deletion, so
    // the list never grows from one opening to the next.
    for (QAction* a : windowList_)
        menu->removeAction(a), a->deleteLater();
    windowList_.clear();
    const QList<ChildWindow*> children = Children();
    if (children.isEmpty())
        return;
    windowList_ << menu->addSeparator();
    const ChildWindow* active = ActiveChild();
    int number = 1;
    for (ChildWindow* child : children) {
        QString caption = child->windowTitle();
        // A literal ampersand is doubled so the menu shows it rather than taking it as a shortcut
        // marker.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first nine windows get the accelerators &1 to &9; the tenth and later show the bare
        // caption.
        QAction* a = menu->addAction(number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(caption) : caption);
        a->setCheckable(true);
        a->setChecked(child == active);
        // The guarded pointer lets a window that closed after the list was built be skipped when
        // its entry is chosen.
        QPointer<ChildWindow> target = child;
        connect(a, &QAction::triggered, this, [target] {
            if (target && !target->Unloaded())
                target->Show();
        });
        windowList_ << a;
        ++number;
    }
}

// ---- Timers ----

void frmMain::TimerAuto_Timer(int index)
{
    // Only the kinds that have a reopen timer are accepted.
    if (index < WinArrA || index > WinPerc)
        return;
    // The timer stays enabled, so the kind is retried on a later tick rather than lost.
    if (openCommandsRunning_ != 0)
        return; // ticks again once the command has ended
    // Disabled before the open, so each kind's timer fires its command once.
    timerAuto_[index]->setEnabled(false);
    switch (index) {
    case WinArrA:
        mnuArrA_Click();
        break;
    case WinArrB:
        mnuArrB_Click();
        break;
    case WinPrgA:
        mnuWProgA_Click();
        break;
    case WinPrgB:
        mnuWProgB_Click();
        break;
    case WinPrgC:
        mnuWProgC_Click();
        break;
    case WinPrgD:
        mnuWProgD_Click();
        break;
    case WinPrgE:
        mnuWProgE_Click();
        break;
    case WinDrum:
        mnuDrum_Click();
        break;
    // Every other index in range opens the percussion list.
    default:
        mnuPerc_Click();
        break;
    }
    ++ReopenDone;
    // The last factory list to open starts the arrangement reopening; see the count set in
    // MDIForm_Load.
    if (ReopenDone == ReopenCount)
        TimerArrU1.setEnabled(true);
}

void frmMain::TimerArrU_Timer()
{
    if (openCommandsRunning_ != 0)
        return; // ticks again once the command has ended
    // Disabled first so the arrangement windows are reopened once, whatever ReopenArrWindows does.
    TimerArrU1.setEnabled(false);
    ReopenArrWindows();
}

void frmMain::Timer_Timer()
{
    Timer0.setEnabled(false);
    // A zero interval tells mnuAggArr_Click that it is being called from this tick and must run
    // the update itself.
    Timer0.setInterval(0);
    mnuAggArr_Click();
}

void frmMain::mnuAggArr_Click()
{
    // A menu click arrives with the interval at 10: it shows the status message and starts Timer0,
    // so the update runs on the next tick after the message is up. The tick sets the interval to 0
    // and calls back here. The update then runs, the interval goes back to 10 and the message is
    // cleared.
    if (Timer0.interval() != 0) {
        StatusMsg(StatusUpdate, QStringLiteral("d40DBArr"));
        Timer0.setEnabled(true);
        return;
    }
    Timer0.setInterval(DBArrTimerInterval);
    DBArrUpdate();
    StatusMsg(0);
}

void frmMain::DBArrUpdate()
{
    // The namespace qualifier selects the free function; an unqualified name would find this
    // member and call it again.
    v40::DBArrUpdate(); // shows its own messages and refills the editor's list
}

void frmMain::mnuWFindID_Click()
{
    SetItemEnabled("mnuWindow", true);
    ShowChild(FrmFindID, NewFrmFindID);
}

void frmMain::mnuWEditDBArr_Click()
{
    ShowChild(FrmEditDBArr, NewFrmEditDBArr);
}

// ---- File menu ----

void frmMain::mnuChiudi_Click()
{
    // Closes the most recently active live child; with none open it does nothing.
    if (ChildWindow* child = ActiveChild())
        child->close();
}

void frmMain::mnuExit_Click()
{
    close();
}

// ---- Edit-menu relays ----

namespace {

void StartTimer(const frmMain& main, CmdTimer id)
{
    // Nothing happens without an active child or when that child has no timer of that id.
    if (ChildWindow* child = main.ActiveChild())
        if (CommandTimer* timer = child->Timer(id))
            timer->setEnabled(true);
}

} // namespace

void frmMain::mnuLoadArr_Click()
{
    StartTimer(*this, CmdTimer::TimerLoadArr);
}

void frmMain::mnuLoadSty_Click()
{
    ChildWindow* child = ActiveChild();
    if (!child)
        return;
    // Style file windows pick the load timer of the group their selected list row belongs to.
    if (child->Kind() == WinStyFile || child->Kind() == WinStyNew)
        StartTimer(*this, TimerLoadStyGrp(LoadStyGroupOf(child->ListIndex())));
    else
        StartTimer(*this, CmdTimer::TimerLoadSty);
}

void frmMain::mnuShowSty_Click()
{
    StartTimer(*this, CmdTimer::TimerShowSty);
}

void frmMain::mnuLoadPrg_Click()
{
    StartTimer(*this, CmdTimer::TimerLoadPrg);
}

void frmMain::mnuShowPrg_Click()
{
    StartTimer(*this, CmdTimer::TimerShowPrg);
}

void frmMain::mnuEdit_Click()
{
    StartTimer(*this, CmdTimer::TimerEdit);
}

void frmMain::mnuCancella_Click()
{
    StartTimer(*this, CmdTimer::TimerCancella);
}

void frmMain::mnuDBArrApri_Click()
{
    StartTimer(*this, CmdTimer::TimerApri);
}

void frmMain::mnuAddAll_Click()
{
    StartTimer(*this, CmdTimer::TimerAddAll);
}

// The mode items: the sender records the mode and calls ModeShow.
void frmMain::mnuArrPlay_Click()
{
    TxModeArrPlay();
    WatchSentData();
}

void frmMain::mnuSongPlay_Click()
{
    TxModeSongPlay();
    WatchSentData();
}

void frmMain::mnuProgram_Click()
{
    TxModePrg();
    WatchSentData();
}

void frmMain::mnuBSq_Click()
{
    TxModeBsq();
    WatchSentData();
}

void frmMain::WatchSentData()
{
    // The watch is created on first use and reused by every mode item after that.
    if (!sentWatch_)
        sentWatch_ = TxDataWait::SentWatch();
    sentWatch_->Leaving(0);
}

// ---- View menu: factory lists and user windows ----

void frmMain::mnuArrA_Click()
{
    // The bank is set before the read. A positive result from the read is treated as the file not
    // being found, and no window opens.
    ArrABBank = WinArrA;
    if (ArrFileRead(ArrAFile) > 0) {
        ErrMsg(ErrArrANotFound, QString());
        return;
    }
    ArrABWinShow();
}

void frmMain::mnuArrB_Click()
{
    ArrABBank = WinArrB;
    if (ArrFileRead(ArrBFile) > 0) {
        ErrMsg(ErrArrBNotFound, QString());
        return;
    }
    ArrABWinShow();
}

void frmMain::mnuArrU_Click()
{
    const QString path = DocRowPathText(ArrDocTab[DocUserSlot].Path);
    // Only a plain read opens the window; its directory and name then become the current
    // arrangement file.
    if (ArrFileRead(FindWithExt(path, QStringLiteral("arr"))) != ReadOk)
        return;
    ArrFileDir = PathOnly(path);
    ArrFileName = FileNameOnly(path);
    ArrSlot = DocUserSlot;
    ShowChild(FrmArrUInst[DocUserSlot], NewFrmArrU);
    // The item stays disabled while the user window is open.
    SetItemEnabled("mnuArrU", false);
}

void frmMain::mnuPrgU_Click()
{
    const int r = PrgFileOpenByStem(DocRowPathText(PrgDocTab[DocUserSlot].Path));
    // Both a program file and a pgg file open the user program window.
    if (r != ReadOk && r != ReadOkPgg)
        return;
    PrgWinKind = WinPrgFile;
    PrgSlot = DocUserSlot;
    PrgWinShow(WinPrgFile);
    SetItemEnabled("mnuPrgU", false);
}

void frmMain::mnuStyA_Click()
{
    StyABKind = WinStyA;
    ShowChild(FrmStyABInst[WinStyA], NewFrmStyAB);
}

void frmMain::mnuStyB_Click()
{
    StyABKind = WinStyB;
    ShowChild(FrmStyABInst[WinStyB], NewFrmStyAB);
}

namespace {

void ProgramBankOpen(int kind, const char* item)
{
    // The kind is set before the bank window opens, and the item is disabled so the same bank is
    // not opened twice.
    PrgWinKind = kind;
    frmMain::SetItemEnabled(item, false);
    PrgBankWinOpen();
}

void DrumListOpen(int kind, const char* item)
{
    PrgWinKind = kind;
    frmMain::SetItemEnabled(item, false);
    DrumWinOpen();
}

} // namespace

void frmMain::mnuWProgA_Click()
{
    ProgramBankOpen(WinPrgA, "mnuWProgA");
}

void frmMain::mnuWProgB_Click()
{
    ProgramBankOpen(WinPrgB, "mnuWProgB");
}

void frmMain::mnuWProgC_Click()
{
    ProgramBankOpen(WinPrgC, "mnuWProgC");
}

void frmMain::mnuWProgD_Click()
{
    ProgramBankOpen(WinPrgD, "mnuWProgD");
}

void frmMain::mnuWProgE_Click()
{
    ProgramBankOpen(WinPrgE, "mnuWProgE");
}

void frmMain::mnuDrum_Click()
{
    DrumListOpen(WinDrum, "mnuDrum");
}

void frmMain::mnuPerc_Click()
{
    DrumListOpen(WinPerc, "mnuPerc");
}

void frmMain::mnuGlobalParam_Click()
{
    SetItemEnabled("mnuGlobalParam", false);
    // Slot 0 is the global-parameter window opened from this menu; the item stays disabled while
    // it is open.
    GblSlot = 0;
    ShowChild(FrmGblInst[0], NewFrmGbl);
}

// ---- View and Preferences: the MIDI tool windows ----

void frmMain::mnuMsgEx_Click()
{
    SetItemEnabled("mnuWindow", true);
    ShowChild(FrmMsgExInst, NewFrmMsgEx);
    SetItemEnabled("mnuMsgEx", false);
}

void frmMain::mnuMIDI_Click()
{
    ShowChild(FrmMIDIInst, NewFrmMIDI);
}

void frmMain::mnuTastiera_Click()
{
    ShowChild(FrmTastieraInst, NewFrmTastiera);
}

void frmMain::mnuMultisample_Click()
{
    ShowChild(FrmMultisampleInst, NewFrmMultisample);
}

// ---- Edit > Performance Edit ----

void frmMain::mnuEditPerf_Click()
{
    // A program of the file's own: not an empty slot (the row shows its label alone) and
    // not a reference to a factory program ("*" after the label).
    ChildWindow* child = ActiveChild();
    // Works only on a program file window with a selected row.
    if (!child || child->Kind() != WinPrgFile)
        return;
    const int i = child->ListIndex();
    if (i < 0 || !child->ListSelected(i))
        return;
    QString row = child->ListText(i);
    // Trailing blanks are cut before the checks.
    while (row.endsWith(QLatin1Char(' ')))
        row.chop(1);
    // A row of two characters or fewer is an empty slot, and a "*" as the fourth character marks a
    // factory reference. For example, "A12*Piano" is refused and "A12 Piano" passes.
    if (row.size() <= 2 || (row.size() >= 4 && row[3] == QLatin1Char('*')))
        return;
    // The instrument is put into program mode before the performance editor opens.
    TxModePrg();
    WatchSentData();
    ShowChild(FrmEditPerfInst, NewFrmEditPerf);
}

// ---- Preferences ----

void frmMain::OptionToggle(const char* name)
{
    QAction* a = Item(QLatin1String(name));
    // The handlers reach this after onCheck has undone the toolkit's toggle, so this flip is the
    // one the user sees.
    a->setChecked(!a->isChecked());
}

void frmMain::mnuCaricaArr_Click()
{
    // LoadArrOpt is not set here; MDIForm_Unload reads it from the check mark.
    OptionToggle("mnuCaricaArr"); // the check mark is the option
}

void frmMain::mnuCaricaSty_Click()
{
    OptionToggle("mnuCaricaSty");
    LoadStyOpt = Item(QStringLiteral("mnuCaricaSty"))->isChecked();
}

void frmMain::mnuCaricaStyNuovoArr_Click()
{
    OptionToggle("mnuCaricaStyNuovoArr");
    LoadStyNewArrOpt = Item(QStringLiteral("mnuCaricaStyNuovoArr"))->isChecked();
}

void frmMain::mnuCaricaPrg_Click()
{
    OptionToggle("mnuCaricaPrg");
    LoadPrgOpt = Item(QStringLiteral("mnuCaricaPrg"))->isChecked();
}

void frmMain::mnuAddi40DBArr_Click()
{
    OptionToggle("mnuAddi40DBArr");
    DBArrAutoAdd = Item(QStringLiteral("mnuAddi40DBArr"))->isChecked();
    // The "+ d40DBArr" button of the open arrangement file windows follows the option.
    for (int n = 1; n <= DocSlotCount; ++n)
        if (ArrDocTab[n].State != 0 && FrmArrUInst[n])
            if (auto* add = FrmArrUInst[n]->findChild<QWidget*>(QStringLiteral("CommAdd")))
                add->setEnabled(!DBArrAutoAdd);
}

void frmMain::mnuAutoPrgSel_Click()
{
    OptionToggle("mnuAutoPrgSel");
    AutoPrgSel = Item(QStringLiteral("mnuAutoPrgSel"))->isChecked();
}

void frmMain::mnuRdOnly_Click()
{
    OptionToggle("mnuRdOnly");
    ReadOnlyOpt = Item(QStringLiteral("mnuRdOnly"))->isChecked();
}

void frmMain::mnuVisBarraStato_Click()
{
    OptionToggle("mnuVisBarraStato"); // the close saves the check mark
    Picture1->setVisible(Item(QStringLiteral("mnuVisBarraStato"))->isChecked());
}

void frmMain::LanguageChoose(int lang)
{
    // Choosing the language already in use changes nothing and shows no message.
    if (LangIndex == lang)
        return;
    // The texts in use stay in the old language until the next start.
    LangIndex = lang;
    // Both marks are set from the choice, so exactly one of the two is checked.
    Item(QStringLiteral("mnuItaliano"))->setChecked(lang == 1);
    Item(QStringLiteral("mnuInglese"))->setChecked(lang == 2);
    ErrMsg(ErrChangeNextRun, LangText(TextChangeLanguage));
}

void frmMain::mnuItaliano_Click()
{
    LanguageChoose(1);
}

void frmMain::mnuInglese_Click()
{
    LanguageChoose(2);
}

void frmMain::mnuDevMIDIOut_Click(int index)
{
    ::v40::mnuDevMIDIOut_Click(*midiMenu_, index);
}

void frmMain::mnuDevMIDIIn_Click(int index)
{
    ::v40::mnuDevMIDIIn_Click(*midiMenu_, index);
}

void frmMain::mnuMIDIThru_Click()
{
    ::v40::mnuMIDIThru_Click(*midiMenu_);
}

// ---- Closing ----

void frmMain::closeEvent(QCloseEvent* event)
{
    // A refusal from any child keeps the main window and every child open.
    if (!MDIForm_QueryUnload()) {
        event->ignore();
        return;
    }
    MDIForm_Unload();
    event->accept();
}

bool frmMain::MDIForm_QueryUnload()
{
    // Set first, so MainMenuAgg stops refreshing and children that check it, such as the notebook,
    // let the close go through.
    Closing = true;
    // The two database tool windows are unloaded at once without being asked.
    for (QPointer<ChildWindow>* tool : {&FrmFindID, &FrmEditDBArr})
        if (ChildOpen(*tool))
            (*tool)->UnloadNow();

    // The open windows put their State back as they unload, so exactly the windows still
    // open at the end are marked for the next start. A close that comes before the start has
    // reopened the arrangement file windows keeps the rows still waiting for it (no window
    // holds their number): they are reopened at the next start instead.
    const bool arrRowsWaiting = ArrRowsAwaitReopen;
    // The document rows' states are copied so a refusal can put every one back.
    std::array<uint8_t, DocSlotCount + 1> prgStates{};
    std::array<uint8_t, DocSlotCount + 1> arrStates{};
    for (int n = 1; n <= DocSlotCount; ++n) {
        prgStates[n] = PrgDocTab[n].State;
        arrStates[n] = ArrDocTab[n].State;
        PrgDocTab[n].State = 0;
    }
    // While the startup arrangement reopening is still waiting, rows that no window holds keep
    // their open state for the next start; every other row is cleared.
    for (int n = 1; n <= DocSlotCount; ++n)
        if (!arrRowsWaiting || ArrSlotUsed[n] != 0)
            ArrDocTab[n].State = 0;

    // Every child is asked before any unloads: one refusal keeps them all. A child's question
    // may close another child (an editor closed with its document): that one is not asked.
    QList<QPointer<ChildWindow>> children;
    // Guarded pointers, because a child's question can close another child, which is then skipped.
    for (ChildWindow* child : Children())
        children.append(child);
    for (const QPointer<ChildWindow>& child : children) {
        if (!child || child->Unloaded())
            continue;
        if (!child->Form_QueryUnload()) {
            // After a refusal, Closing and the document states are restored and the menus are
            // refreshed, as if no close had been tried.
            Closing = false;
            for (int n = 1; n <= DocSlotCount; ++n) {
                PrgDocTab[n].State = prgStates[n];
                ArrDocTab[n].State = arrStates[n];
            }
            MainMenuAgg();
            return false;
        }
    }
    // Unloading starts only after every child has agreed.
    for (const QPointer<ChildWindow>& child : children)
        if (child && !child->Unloaded())
            child->UnloadNow();
    return true;
}

void frmMain::MDIForm_Unload()
{
    // Messages shown by the port closes and the settings write carry this title.
    MsgTitle = LangText(TextClosingMidiOut);
    // A reopening still under way stops: what it had still to open stays marked in the
    // settings for the next start.
    TimerArrU1.setEnabled(false);
    // Stops any reopening still pending, so windows not yet opened stay marked in the settings.
    for (const auto& timer : timerAuto_)
        if (timer)
            timer->setEnabled(false);

    // Thru first, then the output and the input; a failure is reported by the close itself
    // (also one of data still leaving, which no watch looks for any more) and never stops the
    // settings from being written.
    if (sentWatch_)
        sentWatch_->Stop();
    // Thru is disconnected before the output and input ports are closed.
    if (MidiThru)
        MidiThruDisconnect();
    if (MidiOutIsOpen)
        MidiOutClose();
    if (MidiInIsOpen)
        MidiInClose();

    // A minimised or maximised window keeps the normal-state geometry it last had.
    WinLayoutRec& row = WinLayout[WinKindMain];
    // Only a normal window records its geometry; a minimised or maximised one keeps the place
    // saved before.
    if (isMinimized()) {
        row.State = MainStateMinimised;
    } else if (isMaximized()) {
        row.State = MainStateMaximised;
    } else {
        row.State = MainStateNormal;
        const QRect g = geometry();
        // The twips are clamped to the 16-bit field. A width of 40000 twips is saved as 32767, and
        // a negative size as 0.
        row.Top = static_cast<int16_t>(std::clamp(pixelsToTwipsY(g.y()), -32768, 32767));
        row.Left = static_cast<int16_t>(std::clamp(pixelsToTwipsX(g.x()), -32768, 32767));
        row.Height = static_cast<int16_t>(std::clamp(pixelsToTwipsY(g.height()), 0, 32767));
        row.Width = static_cast<int16_t>(std::clamp(pixelsToTwipsX(g.width()), 0, 32767));
    }
    // Two options live in their check marks.
    StatusBarOpt = Item(QStringLiteral("mnuVisBarraStato"))->isChecked();
    // LoadArrOpt lives only in its check mark while the program runs, so it is copied back before
    // the save.
    LoadArrOpt = Item(QStringLiteral("mnuCaricaArr"))->isChecked();

    // A settings file reported missing counts as success; only a read-only file or a failed write
    // shows an error.
    switch (SettingsSave(SettingsPath)) {
    case SettingsIo::Ok:
    case SettingsIo::Missing:
        break;
    case SettingsIo::ReadOnly:
        ErrMsg(ErrReadOnlyFile, MsgTitle);
        break;
    case SettingsIo::Failed:
        ErrMsg(ErrDiskReading, MsgTitle);
        break;
    }
}

} // namespace v40
