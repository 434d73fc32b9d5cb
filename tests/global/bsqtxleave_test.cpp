// Load of the backing-sequence window keeps its status text until the dump has left the
// output.
#include "base/messages.h"
#include "bsqimage.h"
#include "globalwindow.h"

#include <QPushButton>

using namespace v40;

namespace {

using BsqTxLeave = test::GlobalWindowTest;

} // namespace

// Both Load clicks go to the same window while its first dump is still on the wire.
TEST_F(BsqTxLeave, TheStatusTextStaysUntilTheDumpHasLeft)
{
    Start();
    frmBsq* w = OpenBsq("Songs", test::BsqImageOf({{{0, 1}, test::BsqUnits(3, {27})}}));
    ASSERT_TRUE(w);
    midi.clearLog();
    // The dump takes 2 s to leave, so at 11 + 1000 ms on the clock it is still leaving and the
    // status text must still show.
    midi.pendingMicros = 2000000;
    w->CommLoadBSQ->click();
    timers.advance(11);
    ASSERT_EQ(midi.sent().size(), 1u);
    timers.advance(1000);
    EXPECT_EQ(StatusLineText(), "Loading Back. Seq.");
    // A second Load and a close both come while the dump leaves: neither may send it again, and
    // the window stays open until it has left.
    w->CommLoadBSQ->click();
    w->close();
    timers.advance(100);
    EXPECT_EQ(midi.sent().size(), 1u) << "not sent again while it leaves";
    EXPECT_TRUE(ChildOpen(FrmBsqInst[1])) << "the close waits for the end";
    // With nothing pending the dump leaves at the next tick, which clears the text and lets the
    // waiting close finish.
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_FALSE(ChildOpen(FrmBsqInst[1]));
}

TEST_F(BsqTxLeave, ADumpCutPartWayIsToldAtOnceAndItsStatusTextGoes)
{
    Start();
    frmBsq* w = OpenBsq("Songs", test::BsqImageOf({{{0, 1}, test::BsqUnits(3, {27})}}));
    ASSERT_TRUE(w);
    midi.pendingMicros = 30000000; // 30 s on the wire
    w->CommLoadBSQ->click();
    timers.advance(11);
    timers.advance(3000);
    EXPECT_EQ(StatusLineText(), "Loading Back. Seq.");
    // The output fails the dump while it is still leaving. The box and the cleared text come
    // within the next 100 ms tick, and the timer is back at the 10 ms it has after a whole send.
    midi.failLeaving(MidiErrNoDevice);
    timers.advance(100);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 268)"});
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(w->TimerLoadBSQ.interval(), 10);
    // Nothing to show at the next click.
    midi.pendingMicros = 0;
    w->CommBSQ->click();
    EXPECT_EQ(boxes.shown().size(), 1u);
}
