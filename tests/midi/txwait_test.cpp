// The wait of a transfer for its data to leave the output, on the recording MIDI system and
// the manual clock.
#include "base/messages.h"
#include "midi/txwait.h"
#include "support/manualtimerengine.h"
#include "support/midifixture.h"

using namespace v40;

namespace {

constexpr int LoadingArrangement = 3;

struct TxWait : test::MidiFixture {
    test::ManualTimerEngine timers;
    int ends = 0;
    QString statusAtEnd;
    TxDataWait wait{[this] {
        ++ends;
        statusAtEnd = StatusLineText();
    }};
};

} // namespace

TEST_F(TxWait, TheEndRunsOnceTheDataHasLeftAndTheStatusTextStaysUntilThen)
{
    // Nothing to wait for with the output closed, nor with an empty queue.
    EXPECT_FALSE(wait.Leaving(LoadingArrangement));
    openDevices();
    EXPECT_FALSE(wait.Leaving(LoadingArrangement));
    EXPECT_FALSE(wait.Waiting());

    midi.pendingMicros = 3840000;
    EXPECT_TRUE(wait.Leaving(LoadingArrangement));
    EXPECT_EQ(StatusLineText(), "Loading Arrangement");
    StatusMsg(0); // something else clears the line meanwhile
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(StatusLineText(), "Loading Arrangement") << "shown again";
    timers.advance(3000);
    EXPECT_EQ(ends, 0);
    midi.pendingMicros = 0;
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(statusAtEnd, "Loading Arrangement") << "the end clears it itself";
    EXPECT_FALSE(wait.Waiting());
    timers.runUntilIdle(1000);
    EXPECT_EQ(ends, 1);

    // Stopped: the end never runs.
    midi.pendingMicros = 1000;
    EXPECT_TRUE(wait.Leaving(LoadingArrangement));
    wait.Stop();
    midi.pendingMicros = 0;
    timers.runUntilIdle(1000);
    EXPECT_EQ(ends, 1);
}
