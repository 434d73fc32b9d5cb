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

TEST(MidiOutQueue, ClosingDropsWhatCannotStartByTheDeadline)
{
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(6000, 'A')); // 1.92 s on the wire
    wire.run(1500 * Ms);
    wire.push(1500 * Ms, MidiMsgKind::Long, sysEx(10, 'B')); // due 1.92 s + 1.5 s
    wire.queue.close(1500 * Ms);
    // 19 pieces had started: 1136 bytes of A and the 10 of B are left.
    EXPECT_EQ(wire.queue.drainDeadlineMicros(), 1500 * Ms + 1146 * MidiWireMicrosPerByte + MidiDrainGraceMicros);
    EXPECT_EQ(wire.run().kind, MidiQueueStep::Finished);
    EXPECT_EQ(wire.joined(), sysEx(6000, 'A')); // A finished whole, B dropped whole
    EXPECT_EQ(wire.queue.droppedMessages(), 1);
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
