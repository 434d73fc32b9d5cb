// The new arrangement window and the style file window keep their status text until the data
// they sent has left the output, and record the file as loaded only then.
#include "arrwindow.h"

#include "arrangements/frmarrnew.h"
#include "arrangements/frmstyun.h"
#include "base/messages.h"
#include "files/fixtures.h"

#include <QLabel>
#include <QPushButton>

using namespace v40;

namespace {

using TxLeave = test::ArrWindowTest;

} // namespace

// After the click the bank goes out within 9 ms. While midi.pendingMicros is above zero the output
// still holds data, so the window keeps "Loading Arrangement" on the status line and LabelArr
// stays ".arr" with no name, even 2 s later.
TEST_F(TxLeave, TheNewArrangementWindowsBankEndsOnceItHasLeft)
{
    Start();
    item("mnuNuovoArr")->trigger();
    auto* w = qobject_cast<frmArrNew*>(FrmArrNewInst[1].data());
    ASSERT_TRUE(w);

    midi.pendingMicros = 3900000;
    w->CommLoadArr_Click();
    timers.advance(9);
    ASSERT_EQ(sent().size(), 1u) << "the bank";
    timers.advance(2000);
    EXPECT_EQ(StatusLineText(), "Loading Arrangement");
    EXPECT_EQ(main->LabelArr->text(), ".arr");
    // A second click while the bank is still leaving starts nothing new: the count stays at one
    // block.
    w->CommLoadArr_Click();
    timers.advance(100);
    EXPECT_EQ(sent().size(), 1u) << "not sent again while it leaves";
    // close() is held back while the output drains. The window closes itself on the first timer
    // tick after pendingMicros falls to zero, which is also when ArrLoadedName and LabelArr are
    // set.
    w->close();
    EXPECT_TRUE(ChildOpen(FrmArrNewInst[1])) << "the close waits for the end";
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_NE(ArrLoadedName, "");
    EXPECT_EQ(main->LabelArr->text(), ArrLoadedName + ".arr");
    EXPECT_FALSE(ChildOpen(FrmArrNewInst[1]));
}

TEST_F(TxLeave, TheStyleWindowsSendsEndOnceTheyHaveLeft)
{
    Start();
    file("Band.sty", test::styBlock({test::style("Rock", 60), test::style("Jazz", 60), test::style("Soul", 60),
                                     test::style("Funk", 60)}));
    dialogs.queueChoice(stem("Band.sty"));
    item("mnuApriSty")->trigger();
    auto* w = qobject_cast<frmStyUN*>(FrmStyUNInst[1].data());
    ASSERT_TRUE(w);

    // All groups.
    w->CommLoadSty->click();
    timers.advance(20);
    ASSERT_EQ(sent().size(), 1u);
    // pendingMicros is raised only after the first block has left the queue. The next 800 ms
    // therefore send nothing more, and StyLoadedName stays empty while that block is still
    // leaving.
    midi.pendingMicros = 1500000;
    timers.advance(800);
    EXPECT_EQ(sent().size(), 1u);
    timers.advance(1000);
    EXPECT_EQ(StatusLineText(), "Loading Style");
    EXPECT_EQ(StyLoadedName, "");
    midi.pendingMicros = 0;
    timers.advance(100);
    // Only after the output drains is the file recorded as loaded: StyLoadedName, LabelSty and the
    // cleared status line change together.
    EXPECT_EQ(StyLoadedName, "Band");
    EXPECT_EQ(main->LabelSty->text(), "Band.sty");
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(sent().size(), 4u) << "the group, then user arrangement 11 selected";

    // One group.
    midi.clearLog();
    // clearLog empties the sent list so this count starts from zero.
    w->CommLoadStyGrp[0]->click();
    midi.pendingMicros = 1500000;
    timers.advance(11);
    ASSERT_EQ(sent().size(), 1u);
    timers.advance(500);
    EXPECT_EQ(StatusLineText(), "Loading Style");
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "");
    // runUntilIdle proves a one-group load ends after its single block, with no follow-up sends
    // such as the all-groups load makes.
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent().size(), 1u);
}
