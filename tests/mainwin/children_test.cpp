/*
 * Tests how the main window drives and follows its MDI children. Menu items relay to the active
 * child's command timers, and items are enabled from that child's buttons and selection. The
 * Window menu, a child's remembered layout and a child that refuses to close are also covered.
 * TestChild provides a List1 and named buttons the menus look at, plus timers that record their id
 * in ran when they fire. Closed windows are deleted later, so some tests flush DeferredDelete
 * before checking counts and menus.
 */
#include "files/windoc.h"
#include "mainfixture.h"
#include "mainwin/menuagg.h"
#include "platform/twips.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace v40;

namespace {

// A child window for the tests: a list of 19 rows, command buttons by name, the command
// timers of its kind, and a close question answered from `refuse`.
class TestChild : public ChildWindow {
public:
    // kind sets the ChildWindow kind that the menus, titles and counters read. Each button name is
    // used as both caption and objectName.
    explicit TestChild(int kind, QStringList buttons = {}) : ChildWindow(kind)
    {
        auto* layout = new QVBoxLayout(Body());
        List1 = new QListWidget(Body());
        List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The rows read "11  Row" through "29  Row".
        for (int i = 0; i < 19; ++i)
            List1->addItem(QStringLiteral("%1  Row").arg(11 + i));
        layout->addWidget(List1);
        for (const QString& name : buttons) {
            auto* b = new QPushButton(name, Body());
            b->setObjectName(name);
            layout->addWidget(b);
        }
        // Every timer disables itself when it fires. So one start gives exactly one entry in ran,
        // however far the clock advances.
        for (CmdTimer id : {CmdTimer::TimerLoadArr, CmdTimer::TimerLoadSty, CmdTimer::TimerShowSty,
                            CmdTimer::TimerLoadPrg, CmdTimer::TimerShowPrg, CmdTimer::TimerEdit,
                            CmdTimer::TimerCancella, CmdTimer::TimerApri, CmdTimer::TimerAddAll,
                            TimerLoadStyGrp(0), TimerLoadStyGrp(1), TimerLoadStyGrp(2), TimerLoadStyGrp(3)}) {
            AddTimer(id, [this, id] {
                Timer(id)->setEnabled(false);
                ran.push_back(id);
            });
        }
    }
    void Form_Load() override
    {
        // A style file window gets a style document, an arrangement file window gets an
        // arrangement document, and any other kind keeps a tool document.
        Tag = Kind() == WinStyFile ? WinDocStyFile(WinStyFile, {}, "/m/S", 1, false) : WinDocTool(Kind());
        if (Kind() == WinArrFile)
            Tag = WinDocArrFile({test::arrImage(), "/m/Pop", 1, false, false, {}, false, {}, 0});
        LayoutLoad();
        setWindowTitle(QStringLiteral("Test %1").arg(Kind()));
    }
    // Refusing also sets Closing to false, so a main window close already under way stops. close()
    // then returns false.
    bool Form_QueryUnload() override
    {
        ++asked;
        if (refuse)
            Closing = false;
        return !refuse;
    }
    void Form_Unload() override { ++unloads; }

    std::vector<CmdTimer> ran;
    bool refuse = false;
    int asked = 0;
    int unloads = 0;
};

using Children = test::MainWindowTest;

} // namespace

TEST_F(Children, EditRelaysStartTheActiveWindowsTimers)
{
    OpenMain();
    auto* arr = new TestChild(WinArrFile, {"CommLoadArr"});
    arr->Show();
    EXPECT_TRUE(enabled("mnuLoadArr")) << "mirrors CommLoadArr";
    EXPECT_FALSE(enabled("mnuShowSty"));
    item("mnuLoadArr")->trigger();
    EXPECT_TRUE(arr->Timer(CmdTimer::TimerLoadArr)->isEnabled());
    // The relay only enables the timer; the id appears once the clock advances by 10.
    EXPECT_TRUE(arr->ran.empty()) << "the command runs on the next tick";
    timers.advance(10);
    EXPECT_EQ(arr->ran, std::vector<CmdTimer>{CmdTimer::TimerLoadArr});

    // The relays themselves test nothing more: each starts its own timer.
    arr->ran.clear();
    main->mnuLoadSty_Click();
    main->mnuShowSty_Click();
    main->mnuLoadPrg_Click();
    main->mnuShowPrg_Click();
    main->mnuEdit_Click();
    timers.advance(10);
    // Each of the five relays started one timer on the same active child.
    EXPECT_EQ(arr->ran.size(), 5u);

    // A style window loads the group of its current row.
    auto* sty = new TestChild(WinStyFile);
    sty->Show();
    // Row 7 of the style window is expected to start TimerLoadStyGrp(1), not the plain
    // TimerLoadSty.
    sty->List1->setCurrentRow(7);
    main->mnuLoadSty_Click();
    timers.advance(10);
    EXPECT_EQ(sty->ran, std::vector<CmdTimer>{TimerLoadStyGrp(1)});

    auto* db = new TestChild(WinEditDBArr, {"CommDelete", "CommApri", "CommAddAll"});
    db->Show();
    EXPECT_TRUE(enabled("mnuCancella") && enabled("mnuDBArrApri") && enabled("mnuAddAll"));
    db->findChild<QPushButton*>("CommApri")->setEnabled(false);
    // The button change alone does not update the menu. MainMenuAgg recomputes the menu from the
    // active child.
    main->MainMenuAgg();
    EXPECT_FALSE(enabled("mnuDBArrApri"));
    item("mnuCancella")->trigger();
    item("mnuAddAll")->trigger();
    timers.advance(10);
    EXPECT_EQ(db->ran, (std::vector<CmdTimer>{CmdTimer::TimerCancella, CmdTimer::TimerAddAll}));
}

TEST_F(Children, MenusFollowTheActiveWindowAndItsSelection)
{
    OpenMain();
    item("mnuArrA")->trigger();
    ASSERT_TRUE(ChildOpen(FrmArrABInst[WinArrA]));
    ChildWindow* bankA = FrmArrABInst[WinArrA];
    EXPECT_EQ(main->ActiveChild(), bankA);
    EXPECT_EQ(ArrWinCount, 1);
    EXPECT_FALSE(enabled("mnuArrA")) << "the bank's window disables its item";
    EXPECT_TRUE(enabled("mnuChiudi") && enabled("mnuWindow") && enabled("mnuSalvaAs") && enabled("mnuStampa"));
    EXPECT_FALSE(enabled("mnuCopia"));
    bankA->List1->setCurrentRow(5);
    main->MainMenuAgg();
    EXPECT_TRUE(enabled("mnuCopia")) << "a selected row offers Copy";
    EXPECT_EQ(main->windowTitle(), AppTitle);
    EXPECT_EQ(bankA->windowTitle(), "Arr A - Read Only");

    // A message box takes the focus from the area: the active child stays.
    emit main->MdiArea->subWindowActivated(nullptr);
    EXPECT_EQ(main->ActiveChild(), bankA);

    item("mnuWProgC")->trigger();
    ChildWindow* bankC = FrmPcgAEInst[WinPrgC];
    ASSERT_NE(bankC, nullptr);
    EXPECT_EQ(PrgWinCount, 1) << "a program bank counts once";
    EXPECT_FALSE(enabled("mnuWProgC"));
    EXPECT_EQ(main->ActiveChild(), bankC);
    EXPECT_FALSE(enabled("mnuSalvaAs"));
    // Stored channel index 1 is shown one-based, as Channel 2.
    EXPECT_EQ(bankC->windowTitle(), "Prg C - MIDI Channel 2 - Read Only") << "channel index 1 of a first run";

    item("mnuChiudi")->trigger();
    // The closed window is deleted through a posted DeferredDelete. Counts and menus are checked
    // only after that event runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PrgWinCount, 0);
    EXPECT_TRUE(enabled("mnuWProgC"));
    EXPECT_EQ(main->ActiveChild(), bankA);
    EXPECT_TRUE(enabled("mnuSalvaAs"));

    item("mnuChiudi")->trigger();
    EXPECT_EQ(ArrWinCount, 0);
    EXPECT_FALSE(enabled("mnuChiudi") || enabled("mnuWindow") || enabled("mnuSalvaAs"));
    EXPECT_EQ(main->ActiveChild(), nullptr);
}

TEST_F(Children, RightButtonShowsTheEditMenu)
{
    OpenMain();
    auto* child = new TestChild(WinArrFile);
    child->Show();
    // The event goes to the list's viewport, where a right click would land. Its global position
    // is mapped from the body.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), child->Body()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(child->List1->viewport(), &event);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();

    auto* notebook = new TestChild(WinNotebook);
    notebook->Show();
    QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(5, 5), notebook->Body()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(notebook->Body(), &again);
    EXPECT_FALSE(main->mnuModifica->isVisible()) << "the notebook has no Edit pop-up";
}

TEST_F(Children, TheWindowMenuListsTheOpenWindows)
{
    OpenMain();
    auto* first = new TestChild(WinArrFile);
    first->Show();
    auto* second = new TestChild(WinKbd);
    second->Show();
    QMenu* menu = main->Menu("mnuWindow");
    // aboutToShow rebuilds the entries. Test 19 and Test 15 are the titles Form_Load builds from
    // the two children's kinds.
    emit menu->aboutToShow();
    QStringList captions;
    QAction* firstEntry = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->objectName() == "mnuWCascade")
            continue;
        captions << a->text();
        if (a->text().endsWith("Test 19"))
            firstEntry = a;
    }
    EXPECT_EQ(captions, (QStringList{"&1 Test 19", "&2 Test 15"}));
    ASSERT_NE(firstEntry, nullptr);
    EXPECT_FALSE(firstEntry->isChecked());
    firstEntry->trigger();
    EXPECT_EQ(main->ActiveChild(), first);
    emit menu->aboutToShow();
    // The menu then holds the cascade item, one separator and the two window entries.
    EXPECT_EQ(menu->actions().size(), 1 + 1 + 2) << "the list is rebuilt, not added to";
}

TEST_F(Children, ALayoutWindowKeepsItsNaturalSizeAsItsLargest)
{
    OpenMain();
    item("mnuStyA")->trigger();
    ChildWindow* list = FrmStyABInst[WinStyA];
    ASSERT_NE(list, nullptr);
    const WinSizeRec natural = KindSizeTab[WinStyA];
    EXPECT_GT(natural.Width, 0) << "measured at the first opening";
    EXPECT_EQ(list->TopTwips(), 0);
    EXPECT_EQ(list->HeightTwips(), natural.Height);
    EXPECT_EQ(WinLayout[WinStyA].State, 1);
    EXPECT_FALSE(enabled("mnuIngrandisci")) << "at its full size";

    // Growing by 40 pixels each way still leaves the natural width. Shrinking by 10 pixels is
    // kept, recorded in the layout row, and re-enables mnuIngrandisci.
    list->resize(list->width() + 40, list->height() + 40);
    EXPECT_EQ(list->WidthTwips(), natural.Width) << "never larger than its natural size";
    list->resize(list->width() - 10, list->height());
    EXPECT_EQ(WinLayout[WinStyA].Width, list->WidthTwips());
    EXPECT_TRUE(enabled("mnuIngrandisci"));
    list->move(30, 45);
    const int width = list->WidthTwips();

    item("mnuChiudi")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing sets the row's State to 0 and stores the position converted from pixels to twips.
    EXPECT_EQ(WinLayout[WinStyA].State, 0);
    EXPECT_EQ(WinLayout[WinStyA].Left, pixelsToTwipsX(30));
    EXPECT_EQ(WinLayout[WinStyA].Top, pixelsToTwipsY(45));

    item("mnuStyA")->trigger();
    list = FrmStyABInst[WinStyA];
    EXPECT_EQ(list->LeftTwips(), pixelsToTwipsX(30)) << "the second opening takes the layout row";
    EXPECT_EQ(list->WidthTwips(), width);
    // The natural size stays as measured at the first opening.
    EXPECT_EQ(KindSizeTab[WinStyA], natural);
}

TEST_F(Children, ALayoutRowWithoutASizeOpensAtTheNaturalSize)
{
    // The settings file keeps the kind's size but this row holds none (or a damaged one).
    KindSizeTab[WinStyA] = {3000, 4000};
    // An empty layout row leaves only the kind's stored size to open at.
    WinLayout[WinStyA] = {};
    OpenMain();
    item("mnuStyA")->trigger();
    ChildWindow* list = FrmStyABInst[WinStyA];
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->WidthTwips(), 0);
    EXPECT_GT(list->HeightTwips(), 0);
    EXPECT_LE(list->WidthTwips(), 4000 + 15) << "the kind's size, to the nearest pixel";
    EXPECT_EQ(list->TopTwips(), 0);
}

TEST_F(Children, AWindowThatRefusesStaysOpen)
{
    OpenMain();
    auto* child = new TestChild(WinKbd);
    child->Show();
    EXPECT_EQ(OtherWinCount, 1);
    // While refuse is set, close() asks once but neither unloads the window nor changes
    // OtherWinCount.
    child->refuse = true;
    EXPECT_FALSE(child->close());
    EXPECT_EQ(child->asked, 1);
    EXPECT_EQ(child->unloads, 0);
    EXPECT_EQ(OtherWinCount, 1);
    child->refuse = false;
    EXPECT_TRUE(child->close());
    EXPECT_EQ(child->unloads, 1);
    EXPECT_EQ(OtherWinCount, 0);
}
