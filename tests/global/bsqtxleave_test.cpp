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

TEST_F(BsqTxLeave, TheStatusTextStaysUntilTheDumpHasLeft)
{
    Start();
    frmBsq* w = OpenBsq("Songs", test::BsqImageOf({{{0, 1}, test::BsqUnits(3, {27})}}));
    ASSERT_TRUE(w);
    midi.clearLog();
    midi.pendingMicros = 2000000;
    w->CommLoadBSQ->click();
    timers.advance(11);
    ASSERT_EQ(midi.sent().size(), 1u);
    timers.advance(1000);
    EXPECT_EQ(StatusLineText(), "Loading Back. Seq.");
    w->CommLoadBSQ->click();
    w->close();
    timers.advance(100);
    EXPECT_EQ(midi.sent().size(), 1u) << "not sent again while it leaves";
    EXPECT_TRUE(ChildOpen(FrmBsqInst[1])) << "the close waits for the end";
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_FALSE(ChildOpen(FrmBsqInst[1]));
}
