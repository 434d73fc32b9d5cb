// The wait of a window's transfers for their data to leave the output, on the recording MIDI
// system and the manual clock.
#include "base/messages.h"
#include "midi/mididevices.h"
#include "midi/midistate.h"
#include "midi/txwait.h"
#include "support/manualtimerengine.h"
#include "support/midifixture.h"

using namespace v40;
using v40::test::Bytes;

namespace {

constexpr int LoadingStyle = 2;
constexpr int LoadingArrangement = 3;

struct TxWait : test::MidiFixture {
    test::ManualTimerEngine timers;
    std::vector<int> ended;
    QString statusAtEnd;
    TxDataWait wait{[this](int id) {
        ended.push_back(id);
        statusAtEnd = StatusLineText();
    }};

    // A dump queued on the output.
    void Send(char fill)
    {
        MidiHdr = QByteArray(600, fill);
        MidiHdr[0] = char(0xF0);
        MidiHdr[599] = char(0xF7);
        ASSERT_TRUE(MidiTxSysExSent());
    }
};

} // namespace

TEST_F(TxWait, TheEndRunsOnceTheDataHasLeftAndTheStatusTextStaysUntilThen)
{
    // Nothing to wait for with the output closed, nor with nothing queued.
    EXPECT_FALSE(wait.Leaving(LoadingArrangement));
    openDevices();
    EXPECT_FALSE(wait.Leaving(LoadingArrangement));
    EXPECT_FALSE(wait.Waiting());
    Send(1);
    EXPECT_FALSE(wait.Leaving(LoadingArrangement)) << "it has all left already";
    EXPECT_TRUE(wait.LeftWhole());

    midi.pendingMicros = 3840000;
    Send(2);
    EXPECT_TRUE(wait.Leaving(LoadingArrangement));
    EXPECT_FALSE(wait.LeftWhole()) << "not yet";
    EXPECT_EQ(StatusLineText(), "Loading Arrangement");
    StatusMsg(0); // something else clears the line meanwhile
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(StatusLineText(), "Loading Arrangement") << "shown again";
    timers.advance(3000);
    EXPECT_TRUE(ended.empty());
    midi.pendingMicros = 0;
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_TRUE(wait.LeftWhole());
    EXPECT_EQ(statusAtEnd, "Loading Arrangement") << "the end clears it itself";
    EXPECT_FALSE(wait.Waiting());
    timers.runUntilIdle(1000);
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_TRUE(boxes.shown().empty());

    // Stopped: the end never runs.
    midi.pendingMicros = 1000;
    Send(3);
    EXPECT_TRUE(wait.Leaving(LoadingArrangement));
    wait.Stop();
    midi.pendingMicros = 0;
    timers.runUntilIdle(1000);
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(TxWait, AFailureEndsTheTransferAtOnceAndIsShownThere)
{
    openDevices();
    midi.pendingMicros = 30000000; // a long backing sequence
    Send(1);
    ASSERT_TRUE(wait.Leaving(LoadingArrangement));
    timers.advance(3000);
    // Cut part-way: the next look shows the failure and ends the transfer, though the queue
    // still holds data.
    midi.failLeaving(MidiErrNoDevice);
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_FALSE(wait.LeftWhole());
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 268)"}));
    EXPECT_FALSE(wait.Waiting());
    timers.runUntilIdle(1000);
    EXPECT_EQ(boxes.shown().size(), 1u) << "shown once";

    // A failure that the next send already showed still fails the transfer, without a second box.
    MidiOutClose();
    ASSERT_EQ(MidiOutOpen(), 0);
    boxes.clear();
    ended.clear();
    midi.pendingMicros = 30000000;
    Send(2);
    ASSERT_TRUE(wait.Leaving(LoadingArrangement));
    midi.failLeaving(MidiErrNoDevice);
    EXPECT_FALSE(MidiTxSysExSent()) << "the send shows the failure and stops";
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_FALSE(wait.LeftWhole());
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(TxWait, EachTransferEndsOnItsOwnDataAndOnlyItsOwnFailure)
{
    openDevices();
    midi.pendingMicros = 5000000;
    Send(1);
    ASSERT_TRUE(wait.Leaving(1, LoadingArrangement));
    Send(2);
    ASSERT_TRUE(wait.Leaving(2, LoadingStyle));
    EXPECT_EQ(StatusLineText(), "Loading Style") << "the one started last shows its text";
    // The second dump fails: its transfer ends at once; the first one's data had gone before
    // it, so that transfer ends whole once it has left.
    midi.failLeaving(MidiErrNoDevice);
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(ended, std::vector<int>{2});
    EXPECT_FALSE(wait.LeftWhole(2));
    EXPECT_TRUE(wait.Waiting(1));
    EXPECT_EQ(StatusLineText(), "Loading Arrangement");
    midi.pendingMicros = 0;
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(ended, (std::vector<int>{2, 1}));
    EXPECT_TRUE(wait.LeftWhole(1));
    EXPECT_EQ(boxes.shown().size(), 1u);

    // A transfer without a status text leaves the status line alone.
    StatusMsg(LoadingStyle);
    MidiOutClose();
    ASSERT_EQ(MidiOutOpen(), 0);
    midi.pendingMicros = 1000;
    Send(3);
    ASSERT_TRUE(wait.Leaving(3, 0));
    StatusMsg(0);
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(StatusLineText(), "");
    midi.pendingMicros = 0;
    timers.advance(TxDataWait::PollMs);
    EXPECT_TRUE(wait.LeftWhole(3));
}

TEST_F(TxWait, ADoubtFailsOnlyTheTransferWhoseDataItHitAndTheNextOneGoesAndEndsWhole)
{
    // The output finds that bytes of a dump leaving may have been lost (an xrun of a client,
    // say): a doubt, not a refusal. That transfer ends failed and the failure shows once; the
    // window's next transfer, started afterwards, is sent, and ends whole once its data has
    // left, though the earlier failure lies before its last message.
    openDevices();
    midi.pendingMicros = 30000000;
    wait.Starting(1);
    Send(1);
    ASSERT_TRUE(wait.Leaving(1, LoadingArrangement));
    midi.doubtLeaving(MidiErrGeneral);
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(ended, std::vector<int>{1});
    EXPECT_FALSE(wait.LeftWhole(1));
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 201)"}));
    EXPECT_TRUE(MidiSysExOk) << "a doubt stops nothing";

    wait.Starting(1);
    Send(2);
    ASSERT_TRUE(wait.Leaving(1, LoadingArrangement));
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(ended, std::vector<int>{1}) << "still leaving";
    midi.pendingMicros = 0;
    timers.advance(TxDataWait::PollMs);
    EXPECT_EQ(ended, (std::vector<int>{1, 1}));
    EXPECT_TRUE(wait.LeftWhole(1));
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(midi.calls(test::MidiCall::OutLongMsg).size(), 2u);

    // A transfer not said to start counts every failure up to its last message.
    Send(3);
    midi.pendingMicros = 0;
    EXPECT_FALSE(wait.Leaving(2, LoadingStyle)) << "its fate is known at once";
    EXPECT_FALSE(wait.LeftWhole(2));
}
