// A load ends seconds after the click that started it, once its data has left: by then the
// user may work in another window. The end never takes the front or the keyboard from that
// window (the list of the window that loaded takes the focus back only when the user stayed
// there), and a user window the load opens again on the file just sent opens in its own place,
// behind the window the user is in.
#include "arrwindow.h"

#include "arrangements/arrlist.h"
#include "files/stylefile.h"
#include "files/windoc.h"

#include <QApplication>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace v40;
using test::Rec;

namespace {

class LoadFront : public test::ArrWindowTest {
protected:
    void SetUp() override
    {
        ArrWindowTest::SetUp();
        // Live Set: a row with a user style of its own, and its program file.
        file("Live Set.arr", test::ArrFile({{0, Rec("Intro", 1, 0)}, {1, Rec("Verse")}}));
        file("Live Set.sty", test::styBlock({test::style("Rock", 60), test::style("Jazz", 60),
                                             test::style("Soul", 60), test::style("Funk", 60)}));
        file("Live Set.prg", test::prgImage());
        file("Gig.arr", test::ArrFile({{0, Rec("Waltz")}, {1, Rec("Polka")}, {2, Rec("Tango")}, {3, Rec("Swing")}}));
        file("Gig.prg", test::prgImage());
    }
    // The main window as the user has it: shown and active, the recording output open; Live
    // Set.arr and Gig.arr opened with File > Open Arr.
    void StartActive()
    {
        Start();
        main->activateWindow();
        Settle();
        ASSERT_TRUE(main->isActiveWindow());
        live = Open("Live Set");
        gig = Open("Gig");
        ASSERT_TRUE(live && gig);
        Settle();
    }
    void Settle()
    {
        QApplication::processEvents();
        timers.runUntilIdle(3000);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The user's clicks, as the window system hands them over: a press that moves the focus
    // into another window activates it.
    static void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void ClickRow(QListWidget* list, int row)
    {
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // The user is in `w`: active, in front of every other window, its list with the keyboard.
    void ExpectUserIn(ChildWindow* w)
    {
        EXPECT_EQ(main->MdiArea->activeSubWindow(), w);
        EXPECT_EQ(main->ActiveChild(), w);
        EXPECT_EQ(main->MdiArea->subWindowList(QMdiArea::StackingOrder).last(), w);
        EXPECT_EQ(QApplication::focusWidget(), w->List1);
    }

    QPointer<frmArrU> live;
    QPointer<frmArrU> gig;
};

} // namespace

TEST_F(LoadFront, TheEndOfALoadLeavesTheWindowTheUserWentToInFrontWithTheKeyboard)
{
    struct Way {
        const char* name;
        std::function<void()> start; // in Live Set.arr, with the mouse
    };
    const Way ways[] = {
        {"a row click that loads the styles first",
         [this] {
             Option("mnuCaricaSty", true);
             ClickRow(live->List1, 0);
         }},
        {"Load Styles", [this] { Press(live->CommLoadSty); }},
        {"Load Prog", [this] { Press(live->CommLoadPrg); }},
    };
    StartActive();
    int row = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        StyLoadedName.clear();
        midi.clearLog();
        midi.pendingMicros = 60000000; // what was sent is leaving
        way.start();
        timers.advance(30);
        ASSERT_EQ(main->ActiveChild(), live.data());
        ASSERT_FALSE(sent().empty()) << "the load has begun";

        // The user goes on in Gig.arr while the data leaves, and the load ends there.
        ClickRow(gig->List1, row);
        Settle();
        ExpectUserIn(gig);
        midi.pendingMicros = 0;
        Settle();
        EXPECT_EQ(StatusLineText(), "") << "the load has ended";
        ExpectUserIn(gig);
        // Keys act on the window the user is in: Delete cuts the row chosen there.
        const QByteArray liveBefore = live->Tag;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        Settle();
        EXPECT_TRUE(ArrDocRecord(gig->Tag, row).isEmpty());
        EXPECT_EQ(live->Tag, liveBefore);
        Option("mnuCaricaSty", false);
        ++row;
    }
}

TEST_F(LoadFront, AtTheEndOfALoadTheListOfTheWindowTheUserStayedInTakesTheKeyboard)
{
    StartActive();
    live->Show();
    Settle();
    Press(live->CommLoadSty);
    ASSERT_EQ(QApplication::focusWidget(), live->CommLoadSty);
    Settle();
    ASSERT_EQ(StyLoadedName, "Live Set");
    ExpectUserIn(live);
}

TEST_F(LoadFront, AUserWindowOpenedAgainOnTheFileJustSentTakesItsPlaceBehindTheUsersWindow)
{
    StartActive();
    // Live Set is in the instrument, shown in the Arrangement User and Program F/User windows.
    live->Show();
    Press(live->CommLoadArr);
    Press(live->CommLoadPrg);
    Settle();
    item("mnuArrU")->trigger();
    item("mnuPrgU")->trigger();
    Settle();
    QPointer<ChildWindow> arrUser = FrmArrUInst[DocUserSlot];
    QPointer<ChildWindow> prgUser = FrmPrgUNInst[DocUserSlot];
    ASSERT_TRUE(ChildOpen(arrUser) && ChildOpen(prgUser));

    // Gig's bank and programs leave while the user works in Live Set.
    midi.pendingMicros = 60000000;
    Press(gig->CommLoadArr);
    Press(gig->CommLoadPrg);
    timers.advance(30);
    ClickRow(live->List1, 1);
    Settle();
    midi.pendingMicros = 0;
    Settle();
    EXPECT_EQ(ArrUserPath, stem("Gig"));
    EXPECT_EQ(PrgUserPath, stem("Gig"));
    EXPECT_FALSE(arrUser) << "the Arrangement User window opened again";
    EXPECT_FALSE(prgUser) << "so did the Program F/User window";
    ASSERT_TRUE(ChildOpen(FrmArrUInst[DocUserSlot]) && ChildOpen(FrmPrgUNInst[DocUserSlot]));
    EXPECT_EQ(DocPathOf(FrmArrUInst[DocUserSlot]->Tag), stem("Gig"));
    EXPECT_EQ(DocPathOf(FrmPrgUNInst[DocUserSlot]->Tag), stem("Gig"));
    ExpectUserIn(live);
    // In the places the windows they replace held: under Gig, the Program F/User window over
    // the Arrangement User window.
    const QList<QMdiSubWindow*> stacking = main->MdiArea->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(stacking, (QList<QMdiSubWindow*>{FrmArrUInst[DocUserSlot], FrmPrgUNInst[DocUserSlot], gig, live}));

    // Live Set closes: the window active before it comes back, not a user window.
    item("mnuChiudi")->trigger();
    Settle();
    EXPECT_FALSE(live);
    ExpectUserIn(gig);
    // Then the Program F/User window, which was active before Gig.
    item("mnuChiudi")->trigger();
    Settle();
    EXPECT_EQ(main->ActiveChild(), FrmPrgUNInst[DocUserSlot].data());
    EXPECT_EQ(main->MdiArea->activeSubWindow(), FrmPrgUNInst[DocUserSlot].data());
}
