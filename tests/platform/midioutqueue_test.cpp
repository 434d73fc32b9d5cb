// Pacing and splitting of an output queue, driven with a fake clock.
#include "platform/midioutqueue.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

using namespace v40;

namespace {

struct Written {
    int64_t at;
    QByteArray bytes;
    MidiMsgKind kind;
    bool last;
};

constexpr int64_t Ms = 1000;

// The fake clock and a device that logs what it is given.
struct FakeWire {
    MidiOutQueue queue;
    int64_t now = 0;
    std::vector<Written> written;
    std::function<int(const MidiPiece&)> result = [](const MidiPiece&) { return 0; };

    void push(int64_t at, MidiMsgKind kind, const QByteArray& bytes)
    {
        now = at;
        queue.push(at, kind, bytes);
    }
    // Runs the queue, moving the clock to each due time, until it waits past `until`, is idle
    // or has finished. Returns the last step.
    MidiQueueStep run(int64_t until = INT64_MAX)
    {
        for (;;) {
            MidiQueueStep step = queue.next(now);
            if (step.kind == MidiQueueStep::WaitUntil) {
                if (step.untilMicros > until) {
                    now = until;
                    return step;
                }
                now = step.untilMicros;
                continue;
            }
            if (step.kind != MidiQueueStep::Write)
                return step;
            written.push_back({now, step.piece.bytes, step.piece.kind, step.piece.lastOfMessage});
            queue.written(step.piece, result(step.piece));
        }
    }
    QByteArray joined() const
    {
        QByteArray all;
        for (const Written& w : written)
            all += w.bytes;
        return all;
    }
    // Start time of the first piece whose bytes begin with `first`.
    int64_t startOf(char first) const
    {
        for (const Written& w : written)
            if (!w.bytes.isEmpty() && w.bytes[0] == first)
                return w.at;
        return -1;
    }
};

QByteArray sysEx(int length, char fill)
{
    QByteArray m(length, fill);
    m[0] = char(0xF0);
    m[length - 1] = char(0xF7);
    return m;
}

} // namespace

TEST(MidiOutQueue, BankDumpIsSplitIntoPiecesThatJoinToTheMessage)
{
    FakeWire wire;
    QByteArray dump = sysEx(12002, 0);
    for (int i = 1; i < dump.size() - 1; ++i)
        dump[i] = char(i % 128);
    wire.push(0, MidiMsgKind::Long, dump);
    EXPECT_EQ(wire.run().kind, MidiQueueStep::Idle);
    ASSERT_EQ(wire.written.size(), 47u); // ceil(12002 / 256)
    for (const Written& w : wire.written)
        EXPECT_LE(w.bytes.size(), MidiPieceMax);
    EXPECT_TRUE(wire.written.back().last);
    EXPECT_EQ(wire.joined(), dump);
}

TEST(MidiOutQueue, NeverFasterThanTheWireRate)
{
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(5000, 1));
    for (int i = 0; i < 40; ++i)
        wire.queue.push(0, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    wire.queue.push(0, MidiMsgKind::Long, sysEx(700, 2));
    wire.run();
    int64_t before = 0;
    const int64_t t0 = wire.written.front().at;
    for (const Written& w : wire.written) {
        // Bytes handed over before this piece never exceed 3125 a second of time passed.
        EXPECT_LE(before * 1000000, int64_t(MidiWireBytesPerSecond) * (w.at - t0)) << "at " << w.at;
        before += w.bytes.size();
    }
    // Back to back when everything was queued at once: the last piece starts after all the
    // bytes before it have left.
    EXPECT_EQ(wire.written.back().at, (before - wire.written.back().bytes.size()) * MidiWireMicrosPerByte);
}

TEST(MidiOutQueue, ShortMessageNeverOvertakesQueuedLongData)
{
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(1000, 1));
    wire.run(1 * Ms);
    wire.push(1 * Ms, MidiMsgKind::Short, QByteArray("\xC0\x05", 2));
    wire.run();
    ASSERT_EQ(wire.written.size(), 5u);
    EXPECT_EQ(wire.written.back().bytes, QByteArray("\xC0\x05", 2));
    EXPECT_EQ(wire.written.back().kind, MidiMsgKind::Short);
    // After the dump has fully left (1000 bytes = 320 ms) plus the 1 ms between hand-overs.
    EXPECT_EQ(wire.written.back().at, 320 * Ms + 1 * Ms);
}

TEST(MidiOutQueue, PauseBetweenHandOversSurvivesBehindALongMessage)
{
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(1000, 'A')); // on the wire 0 .. 320 ms
    wire.run(100 * Ms);
    wire.push(100 * Ms, MidiMsgKind::Long, sysEx(100, 'B'));
    wire.run();
    // Handed 100 ms after A while A was still leaving: starts 100 ms after A has left.
    const auto startB = std::find_if(wire.written.begin(), wire.written.end(),
                                     [](const Written& w) { return w.bytes.size() == 100; });
    ASSERT_NE(startB, wire.written.end());
    EXPECT_EQ(startB->at, 320 * Ms + 100 * Ms);
}

TEST(MidiOutQueue, PauseAfterADumpSurvivesEvenWhenTheWireFellIdle)
{
    // Style groups one second apart: a group that leaves in under a second still gets its
    // whole second of rest before the next one.
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(3000, 'A')); // on the wire 0 .. 960 ms
    wire.run(1000 * Ms);
    wire.push(1000 * Ms, MidiMsgKind::Long, sysEx(3000, 'B'));
    wire.run();
    // A leaves in 12 pieces; B's first piece follows them.
    ASSERT_GT(wire.written.size(), 12u);
    EXPECT_TRUE(wire.written[11].last);
    EXPECT_EQ(wire.written[12].at, 960 * Ms + 1000 * Ms);
}

TEST(MidiOutQueue, MessagesLongAfterADumpAreNotHeldBack)
{
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(12002, 'A')); // on the wire 0 .. 3840.64 ms
    wire.run(30000 * Ms);
    // A row click 30 s later goes out at once, not a dump's wire time later.
    wire.push(30000 * Ms, MidiMsgKind::Short, QByteArray("\xB0\x00\x00", 3));
    wire.run();
    EXPECT_EQ(wire.written.back().at, 30000 * Ms);
    // A click 2 s after another dump, while it is still leaving: at most 1 s of rest after it.
    wire.push(31000 * Ms, MidiMsgKind::Long, sysEx(12002, 'C'));
    wire.run(33000 * Ms);
    wire.push(33000 * Ms, MidiMsgKind::Short, QByteArray("À", 2));
    wire.run();
    const int64_t endC = 31000 * Ms + 12002 * 320;
    EXPECT_EQ(wire.written.back().at, endC + 1000 * Ms);
}

TEST(MidiOutQueue, AStreamOfSmallMessagesIsNotDelayedByItsWireTime)
{
    // Parameter changes from a slider every 20 ms: each leaves when it is handed over.
    FakeWire wire;
    for (int k = 0; k < 200; ++k) {
        wire.push(k * 20 * Ms, MidiMsgKind::Long, sysEx(10, 'P'));
        wire.run(k * 20 * Ms);
    }
    wire.run();
    ASSERT_EQ(wire.written.size(), 200u);
    EXPECT_EQ(wire.written.back().at, 199 * 20 * Ms);
}

TEST(MidiOutQueue, MessageHandedToAnIdleWireStartsAtOnce)
{
    FakeWire wire;
    wire.push(0, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    wire.run();
    wire.push(500 * Ms, MidiMsgKind::Short, QByteArray("\x80\x3C\x40", 3));
    wire.run();
    ASSERT_EQ(wire.written.size(), 2u);
    EXPECT_EQ(wire.written[1].at, 500 * Ms);
}

TEST(MidiOutQueue, ZeroBytesArePauseOnTheWireNotData)
{
    FakeWire wire;
    const QByteArray param = sysEx(10, 0x11);
    wire.push(0, MidiMsgKind::Long, param);
    wire.queue.push(0, MidiMsgKind::Long, QByteArray(20, '\0'));
    wire.queue.push(0, MidiMsgKind::Long, param);
    wire.run();
    ASSERT_EQ(wire.written.size(), 2u);
    EXPECT_EQ(wire.joined(), param + param);
    // 10 bytes and the 20-byte pause: 30 * 320 us = 9.6 ms.
    EXPECT_EQ(wire.written[1].at, 9600);
}

TEST(MidiOutQueue, ClosingSendsWhatWasQueuedWithItsKeptPauses)
{
    // A 90 KB dump, a Note On and a short SysEx handed during it, each a second after the
    // other, then the output closes: the deadline counts the pauses kept after the dump, so
    // both still leave, after their pauses.
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(90000, 'A')); // 28.8 s on the wire
    wire.run(1000 * Ms);
    wire.push(1000 * Ms, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    wire.run(2000 * Ms);
    wire.push(2000 * Ms, MidiMsgKind::Long, sysEx(10, 'B'));
    wire.queue.close(2000 * Ms);
    const int64_t left = 90000 * MidiWireMicrosPerByte;
    EXPECT_EQ(wire.queue.finishMicros(2000 * Ms), left + 1000 * Ms + 3 * MidiWireMicrosPerByte + 1000 * Ms + 10 * MidiWireMicrosPerByte);
    EXPECT_EQ(wire.run().kind, MidiQueueStep::Finished);
    EXPECT_EQ(wire.joined(), sysEx(90000, 'A') + QByteArray("\x90\x3C\x40", 3) + sysEx(10, 'B'));
    EXPECT_EQ(wire.startOf(char(0x90)), left + 1000 * Ms);
    EXPECT_EQ(wire.queue.droppedMessages(), 0);
    EXPECT_FALSE(wire.queue.takeFailures().any());
}

TEST(MidiOutQueue, StartedMessageIsFinishedEvenPastTheDeadline)
{
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(600, 'A'));
    wire.queue.push(0, MidiMsgKind::Short, QByteArray("\xB0\x07\x64", 3));
    MidiQueueStep first = wire.queue.next(0);
    ASSERT_EQ(first.kind, MidiQueueStep::Write);
    wire.queue.written(first.piece, 0);
    wire.queue.close(0);
    // The sender wakes long after the deadline: A's two other pieces still go, the control
    // change that had not started does not.
    wire.now = 60 * 1000 * Ms;
    wire.run();
    ASSERT_EQ(wire.written.size(), 2u);
    EXPECT_EQ(first.piece.bytes + wire.joined(), sysEx(600, 'A'));
    EXPECT_EQ(wire.queue.droppedMessages(), 1);
    // ... and is reported as not sent, never dropped unseen.
    const MidiSendFailures failures = wire.queue.takeFailures();
    EXPECT_EQ(failures.shortResult, MidiErrNotReady);
    EXPECT_EQ(failures.longResult, 0);
}

TEST(MidiOutQueue, AGoneDestinationDropsEverythingAndReportsEachKindOnce)
{
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(2000, 'A'));
    wire.run(100 * Ms); // part of the dump has left
    wire.queue.push(100 * Ms, MidiMsgKind::Long, sysEx(10, 'B'));
    wire.queue.push(100 * Ms, MidiMsgKind::Long, QByteArray(20, 0)); // a pause
    wire.queue.abort(MidiErrNoDevice);
    EXPECT_EQ(wire.queue.queuedMessages(), 0);
    EXPECT_EQ(wire.queue.pendingMicros(wire.now + MidiPieceMax * MidiWireMicrosPerByte), 0);
    const MidiSendFailures failures = wire.queue.takeFailures();
    EXPECT_EQ(failures.longResult, MidiErrNoDevice);
    EXPECT_EQ(failures.shortResult, 0) << "no short message was lost";
    const size_t pieces = wire.written.size();
    wire.queue.push(wire.now, MidiMsgKind::Short, QByteArray("\xC0\x01", 2));
    wire.run();
    EXPECT_EQ(wire.written.size(), pieces) << "nothing more goes to a destination that is gone";

    // A dump damaged on its way after its last piece was written: reported, and the long
    // messages stop as after a failed write; short ones go on.
    FakeWire late;
    late.push(0, MidiMsgKind::Long, sysEx(600, 'A'));
    late.run();
    late.queue.failLeaving(MidiMsgKind::Long, MidiErrGeneral);
    late.queue.push(late.now, MidiMsgKind::Long, sysEx(10, 'B'));
    late.queue.push(late.now, MidiMsgKind::Short, QByteArray("\xC0\x01", 2));
    late.run();
    EXPECT_EQ(late.joined(), sysEx(600, 'A') + QByteArray("\xC0\x01", 2));
    EXPECT_EQ(late.queue.takeFailures().longResult, MidiErrGeneral);
}

TEST(MidiOutQueue, FailedShortMessagesStopOnlyShortMessages)
{
    FakeWire wire;
    wire.result = [](const MidiPiece& p) { return p.kind == MidiMsgKind::Short ? 68 : 0; };
    wire.push(0, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    wire.queue.push(0, MidiMsgKind::Short, QByteArray("\x80\x3C\x40", 3));
    wire.queue.push(0, MidiMsgKind::Long, sysEx(7, 1));
    wire.run();
    ASSERT_EQ(wire.written.size(), 2u); // the failed note on, then the SysEx
    EXPECT_EQ(wire.written[1].bytes, sysEx(7, 1));
    const MidiSendFailures failures = wire.queue.takeFailures();
    EXPECT_EQ(failures.shortResult, 68);
    EXPECT_EQ(failures.longResult, 0);
    EXPECT_FALSE(wire.queue.takeFailures().any()); // taken once
}

TEST(MidiOutQueue, LongMessageFailingPartWayIsNotContinued)
{
    FakeWire wire;
    int pieces = 0;
    wire.result = [&](const MidiPiece&) { return ++pieces == 2 ? 67 : 0; };
    wire.push(0, MidiMsgKind::Long, sysEx(1000, 1));
    wire.queue.push(0, MidiMsgKind::Long, sysEx(10, 2));
    wire.queue.push(0, MidiMsgKind::Short, QByteArray("\xC0\x01", 2));
    wire.run();
    ASSERT_EQ(wire.written.size(), 3u); // two pieces of the dump, then the program change
    EXPECT_EQ(wire.written[2].kind, MidiMsgKind::Short);
    EXPECT_EQ(wire.queue.takeFailures().longResult, 67);
    EXPECT_EQ(wire.queue.queuedMessages(), 0);
}

TEST(MidiOutQueue, PendingTimeCountsDownToZeroOnlyOnceTheLastByteHasLeft)
{
    FakeWire wire;
    EXPECT_EQ(wire.queue.pendingMicros(0), 0) << "an idle wire";
    wire.push(0, MidiMsgKind::Long, sysEx(1000, 'A')); // on the wire 0 .. 320 ms
    EXPECT_EQ(wire.queue.pendingMicros(0), 320 * Ms);
    wire.run(100 * Ms);
    EXPECT_EQ(wire.queue.pendingMicros(100 * Ms), 220 * Ms) << "part sent, part on the wire, part queued";
    wire.run();
    EXPECT_EQ(wire.queue.queuedMessages(), 0);
    EXPECT_GT(wire.queue.pendingMicros(wire.now), 0) << "the last piece is still on the wire";
    EXPECT_EQ(wire.queue.pendingMicros(319 * Ms), 1 * Ms);
    EXPECT_EQ(wire.queue.pendingMicros(320 * Ms), 0);

    // A group handed a second after a dump waits for its kept pause: it has all left 1 s
    // after the dump left plus its own wire time.
    FakeWire groups;
    groups.push(0, MidiMsgKind::Long, sysEx(3000, 'A')); // on the wire 0 .. 960 ms
    groups.run(1000 * Ms);
    groups.push(1000 * Ms, MidiMsgKind::Long, sysEx(3000, 'B'));
    EXPECT_EQ(groups.queue.pendingMicros(1000 * Ms), 960 * Ms + 960 * Ms);
    groups.run();
    EXPECT_EQ(groups.queue.pendingMicros(2920 * Ms), 0);
    EXPECT_GT(groups.queue.pendingMicros(2919 * Ms), 0);

    // A message dropped at closing is not waited for.
    FakeWire closing;
    closing.push(0, MidiMsgKind::Long, sysEx(10, 'A'));
    closing.queue.close(0);
    closing.run();
    closing.push(2000 * Ms, MidiMsgKind::Long, sysEx(100, 'B')); // past the deadline
    EXPECT_GT(closing.queue.pendingMicros(2000 * Ms), 0);
    closing.run();
    EXPECT_EQ(closing.written.size(), 1u);
    EXPECT_EQ(closing.queue.pendingMicros(2000 * Ms), 0);
}

TEST(MidiOutQueue, EachPieceSaysWhereItsMessageStartsAndEndsAndTheSpacingItKeeps)
{
    // An output places the pieces in time by these: the start in the model, and the least
    // time after the previous piece's start (its wire time, the pause kept behind it).
    FakeWire wire;
    std::vector<MidiPiece> pieces;
    wire.result = [&](const MidiPiece& piece) {
        pieces.push_back(piece);
        return 0;
    };
    wire.push(0, MidiMsgKind::Long, sysEx(10, 'P'));
    wire.queue.push(0, MidiMsgKind::Long, QByteArray(20, '\0')); // the pause after a change
    wire.queue.push(0, MidiMsgKind::Long, sysEx(600, 'D'));
    wire.queue.push(0, MidiMsgKind::Short, QByteArray("\xC0\x01", 2));
    wire.run();
    ASSERT_EQ(pieces.size(), 5u);
    struct Expected {
        bool first;
        bool last;
        int64_t start;
        int64_t minGap;
    };
    const Expected expected[] = {
        {true, true, 0, 0},                     // the change
        {true, false, 9600, 9600},              // the dump: after the change and its pause
        {false, false, 9600 + 81920, 81920},    // a piece of it: after the one before
        {false, true, 9600 + 2 * 81920, 81920},
        {true, true, 9600 + 600 * 320, 88 * 320}, // the program change: after the dump's end
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].firstOfMessage, expected[i].first);
        EXPECT_EQ(pieces[i].lastOfMessage, expected[i].last);
        EXPECT_EQ(pieces[i].startMicros, expected[i].start);
        EXPECT_EQ(pieces[i].minGapMicros, expected[i].minGap);
    }
}

TEST(MidiOutQueue, AnOutputThatStopsTakingDataFailsOnceForBothKinds)
{
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(2000, 'A'));
    wire.run(100 * Ms);
    wire.queue.push(100 * Ms, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    wire.queue.stop(MidiErrNotReady, MidiMsgKind::Long);
    EXPECT_EQ(wire.queue.queuedMessages(), 0);
    MidiSendFailures failures = wire.queue.takeFailures();
    EXPECT_EQ(failures.longResult, MidiErrNotReady);
    EXPECT_EQ(failures.shortResult, 0) << "told once, as the failure of the oldest data";
    // Nothing of either kind goes after it, and nothing more is reported: not a write that
    // fails meanwhile, a damaged dump, nor the destination going.
    const size_t written = wire.written.size();
    wire.queue.push(wire.now, MidiMsgKind::Short, QByteArray("\x80\x3C\x40", 3));
    wire.queue.push(wire.now, MidiMsgKind::Long, sysEx(10, 'B'));
    wire.run();
    EXPECT_EQ(wire.written.size(), written);
    MidiPiece late;
    late.kind = MidiMsgKind::Short;
    wire.queue.written(late, MidiErrNotReady);
    wire.queue.failLeaving(MidiMsgKind::Long, MidiErrGeneral);
    wire.queue.abort(MidiErrNoDevice);
    EXPECT_FALSE(wire.queue.takeFailures().any());
}
