// Load Prog of the program file window keeps its status text until the bank has left the
// output, and names the file loaded and gives the instrument its mode back only then.
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "prgwindow.h"

#include <QLabel>
#include <QPushButton>

using namespace v40;

namespace {

using PrgTxLeave = test::PrgWindowTest;

} // namespace

TEST_F(PrgTxLeave, LoadProgEndsOnceTheBankHasLeft)
{
    file("Set.prg", test::PrgFile({{0, test::Program("Grand Piano")}}));
    Start();
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    InstrMode = ModeSongPlay;
    midi.clearLog();
    midi.pendingMicros = 4800000;
    w->CommLoad->click();
    timers.advance(9);
    ASSERT_EQ(sent().size(), 2u) << "ARR PLAY, the bank";
    timers.advance(3000);
    EXPECT_EQ(StatusLineText(), "Loading Program");
    EXPECT_EQ(PrgLoadedName, "");
    EXPECT_EQ(main->LabelPrg->text(), ".prg");
    w->CommLoad->click();
    timers.advance(100);
    EXPECT_EQ(sent().size(), 2u) << "the bank is not sent again while it leaves";
    w->close();
    EXPECT_TRUE(ChildOpen(FrmPrgUNInst[1])) << "the close waits for the end";

    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(PrgLoadedName, "Set");
    EXPECT_EQ(main->LabelPrg->text(), "Set.prg");
    ASSERT_EQ(sent().size(), 3u);
    EXPECT_EQ(sent()[2], ModeChangeMsg(0x06)) << "SONG PLAY again, after the bank";
    EXPECT_FALSE(ChildOpen(FrmPrgUNInst[1]));
}
