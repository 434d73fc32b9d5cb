// Pacing and splitting of an output queue, driven with a fake clock.
#include "platform/midioutqueue.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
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
    std::vector<MidiPiece> pieces; // as the queue gave them
    std::function<int(const MidiPiece&)> result = [](const MidiPiece&) { return 0; };
    // Whether the device settles each piece as it is written (as ALSA does); false keeps them
    // unsettled until the test settles them, as a JACK output before its cycles ran.
    bool settles = true;

    MidiTicket push(int64_t at, MidiMsgKind kind, const QByteArray& bytes, const MidiValueTag& tag = {})
    {
        now = at;
        return queue.push(at, kind, bytes, tag);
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
            pieces.push_back(step.piece);
            queue.written(step.piece, result(step.piece));
            if (settles)
                queue.settled(queue.writtenPieces());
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
    // Start time of the System Exclusive message whose fill byte (the byte after F0) is
    // `fill`.
    int64_t startOfSysEx(char fill) const
    {
        for (const Written& w : written)
            if (w.bytes.size() > 1 && w.bytes[0] == char(0xF0) && w.bytes[1] == fill)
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

QByteArray chars(std::initializer_list<char> c)
{
    return QByteArray(c.begin(), static_cast<qsizetype>(c.size()));
}

// The messages written, each as its fill byte (the byte after F0), in order.
QByteArray fills(const QByteArray& joined)
{
    QByteArray out;
    for (int i = 0; i + 1 < joined.size(); ++i)
        if (joined[i] == char(0xF0))
            out.append(joined[i + 1]);
    return out;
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
    // Once the dump has fully left (1000 bytes = 320 ms): a select waits for no rest.
    EXPECT_EQ(wire.written.back().at, 320 * Ms);
}

TEST(MidiOutQueue, WhatTheUserPlaysOrClicksAfterADumpLeavesOnceTheDumpHasLeft)
{
    // A global dump (481 bytes, 153.92 ms on the wire, tagged as the global block) or a bank
    // (12,002 bytes, 3840.64 ms): a note, a select, a mode change or a parameter change handed
    // over after it has left starts at its hand-over, on either side of a second after the
    // dump's own hand-over; one handed over while it leaves starts as soon as it has left.
    const MidiValueTag global{0x510000, 0, true};
    struct Dump {
        const char* name;
        int length;
        MidiValueTag tag;
    };
    struct Click {
        const char* name;
        MidiMsgKind kind;
        QByteArray bytes;
    };
    const Click clicks[] = {
        {"a Note On", MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3)},
        {"a select's program change", MidiMsgKind::Short, QByteArray("\xC0\x05", 2)},
        {"a mode change", MidiMsgKind::Long, chars({char(0xF0), 0x42, 0x30, 0x4D, 0x4E, 0x0A, char(0xF7)})},
        {"a parameter change", MidiMsgKind::Long, sysEx(10, 'P')},
    };
    for (const Dump& dump : {Dump{"a global dump", 481, global}, Dump{"a bank", 12002, {}}}) {
        const int64_t left = dump.length * MidiWireMicrosPerByte;
        for (const Click& click : clicks) {
            for (const int64_t at : {int64_t(1), left / 2, left - 1, left, left + 6 * Ms, int64_t(300) * Ms, int64_t(999) * Ms,
                                     int64_t(1000) * Ms, int64_t(1001) * Ms, left + 999 * Ms, left + 1001 * Ms}) {
                SCOPED_TRACE(std::string(dump.name) + ", then " + click.name + " at " + std::to_string(at) + " us");
                FakeWire wire;
                wire.push(0, MidiMsgKind::Long, sysEx(dump.length, 'D'), dump.tag);
                wire.run(at);
                wire.push(at, click.kind, click.bytes);
                wire.run();
                EXPECT_EQ(wire.written.back().bytes, click.bytes.left(MidiPieceMax));
                EXPECT_EQ(wire.written.back().at, std::max(at, left));
            }
        }
    }
}

TEST(MidiOutQueue, TheRestBetweenTheDumpsOfATransferHasNoStepWhateverTheTimersJitter)
{
    // Style groups (3000 bytes, 960 ms on the wire) of one transfer handed over by a timer of
    // a second, which ticks anywhere from 953 to 1063 ms: the next group gets the time between
    // the hand-overs as a rest once the one before has left, up to a second, on both sides of
    // a second; a group handed over later still starts at its hand-over.
    const MidiValueTag groups{0, 0, false, 7};
    const int64_t left = 3000 * MidiWireMicrosPerByte;
    struct Case {
        int64_t gap;  // between the two groups' hand-overs
        int64_t rest; // between the first one's end and the second one's start
    };
    const Case cases[] = {
        {20 * Ms, 20 * Ms},       {800 * Ms, 800 * Ms},         {953 * Ms, 953 * Ms},
        {999 * Ms, 999 * Ms},     {1000 * Ms, 1000 * Ms},       {1000 * Ms + 1, 1000 * Ms},
        {1001 * Ms, 1000 * Ms},   {1063 * Ms, 1000 * Ms},       {1959 * Ms, 1000 * Ms},
        {1961 * Ms, 1001 * Ms},   {3000 * Ms, 3000 * Ms - left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        FakeWire wire;
        wire.push(0, MidiMsgKind::Long, sysEx(3000, 'A'), groups);
        wire.run(c.gap);
        wire.push(c.gap, MidiMsgKind::Long, sysEx(3000, 'B'), groups);
        wire.run();
        ASSERT_EQ(wire.written.size(), 24u);
        EXPECT_TRUE(wire.written[11].last);
        EXPECT_EQ(wire.written[12].at - left, c.rest);
    }

    // The rest is kept whatever is sent between the groups (a note played, a select, another
    // transfer's dump).
    FakeWire played;
    played.push(0, MidiMsgKind::Long, sysEx(3000, 'A'), groups);
    played.run(500 * Ms);
    played.push(500 * Ms, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    played.run(970 * Ms);
    played.push(970 * Ms, MidiMsgKind::Short, QByteArray("\x80\x3C\x40", 3));
    played.run(1010 * Ms);
    played.push(1010 * Ms, MidiMsgKind::Long, sysEx(3000, 'B'), groups);
    played.run();
    ASSERT_EQ(played.written.size(), 26u);
    EXPECT_EQ(played.written[12].at, left) << "the note as soon as the group has left";
    EXPECT_EQ(played.written[13].at, 970 * Ms);
    EXPECT_EQ(played.written[14].at, left + 1000 * Ms) << "the next group after its rest";

    const MidiValueTag others{0, 0, false, 8};
    FakeWire twoTransfers;
    twoTransfers.push(0, MidiMsgKind::Long, sysEx(300, 'A'), groups); // 96 ms on the wire
    twoTransfers.push(0, MidiMsgKind::Long, sysEx(300, 'X'), others);
    twoTransfers.push(0, MidiMsgKind::Short, QByteArray("\xC0\x05", 2));
    twoTransfers.run(800 * Ms);
    twoTransfers.push(800 * Ms, MidiMsgKind::Long, sysEx(300, 'B'), groups);
    twoTransfers.push(800 * Ms, MidiMsgKind::Long, sysEx(300, 'Y'), others);
    twoTransfers.run();
    EXPECT_EQ(fills(twoTransfers.joined()), "AXBY");
    EXPECT_EQ(twoTransfers.startOfSysEx('B'), 96 * Ms + 800 * Ms) << "800 ms after A, its own transfer's group";
    EXPECT_EQ(twoTransfers.startOfSysEx('Y'), 2 * 96 * Ms + 800 * Ms) << "800 ms after X, and after B";

    // A tagged dump (the global block, a user's edit) neither waits for a rest nor leaves
    // one behind it.
    const MidiValueTag global{0x510000, 0, true};
    FakeWire edits;
    edits.push(0, MidiMsgKind::Long, sysEx(3000, 'A'), groups);
    edits.run(1000 * Ms);
    edits.push(1000 * Ms, MidiMsgKind::Long, sysEx(481, 'G'), global);
    edits.run(2500 * Ms);
    edits.push(2500 * Ms, MidiMsgKind::Long, sysEx(3000, 'B'), groups);
    edits.run();
    ASSERT_EQ(edits.written.size(), 12u + 2u + 12u);
    EXPECT_EQ(edits.written[12].at, 1000 * Ms) << "the edit at once, a second after the group";
    EXPECT_EQ(edits.written[14].at, 2500 * Ms) << "the next group 0.35 s after the edit: no rest behind it";
}

TEST(MidiOutQueue, ADumpThatAsksForARestGetsAtLeastItWhateverItsHandOver)
{
    // Style groups (3000 bytes, 960 ms on the wire) of a transfer whose sender asks for a rest
    // of a second (or 800 ms) between them: hand-overs that came closer (a coarse timer that
    // fired early, a click that sent the next group at once) keep the asked rest; later ones
    // keep their time between the hand-overs, up to the cap; the rest never goes beyond it.
    const int64_t left = 3000 * MidiWireMicrosPerByte;
    struct Case {
        int64_t asked; // the rest the group asks for
        int64_t gap;   // between the two groups' hand-overs
        int64_t rest;  // between the first one's end and the second one's start
    };
    const Case cases[] = {
        {1000 * Ms, 20 * Ms, 1000 * Ms},   {1000 * Ms, 946 * Ms, 1000 * Ms}, {1000 * Ms, 999 * Ms, 1000 * Ms},
        {1000 * Ms, 1007 * Ms, 1000 * Ms}, {800 * Ms, 760 * Ms, 800 * Ms},   {800 * Ms, 850 * Ms, 850 * Ms},
        {2000 * Ms, 500 * Ms, 1000 * Ms},  {1000 * Ms, 3000 * Ms, 3000 * Ms - left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + " asked, " + std::to_string(c.gap) + " between the hand-overs");
        const MidiValueTag groups{0, 0, false, 9, c.asked};
        FakeWire wire;
        wire.push(0, MidiMsgKind::Long, sysEx(3000, 'A'), groups);
        wire.run(c.gap);
        wire.push(c.gap, MidiMsgKind::Long, sysEx(3000, 'B'), groups);
        EXPECT_EQ(wire.queue.finishMicros(c.gap), std::max(c.gap, left + c.rest) + left) << "the close counts it";
        wire.run();
        EXPECT_EQ(wire.startOfSysEx('B') - left, c.rest);
    }

    // A timer that keeps its schedule: group B came 140 ms late, C on time, 860 ms after B.
    // C still rests a whole second after B has left.
    const MidiValueTag groups{0, 0, false, 10, 1000 * Ms};
    FakeWire late;
    late.push(0, MidiMsgKind::Long, sysEx(3000, 'A'), groups);
    late.run(1140 * Ms);
    late.push(1140 * Ms, MidiMsgKind::Long, sysEx(3000, 'B'), groups);
    late.run(2000 * Ms);
    late.push(2000 * Ms, MidiMsgKind::Long, sysEx(3000, 'C'), groups);
    late.run();
    EXPECT_EQ(late.startOfSysEx('B'), left + 1000 * Ms);
    EXPECT_EQ(late.startOfSysEx('C'), late.startOfSysEx('B') + left + 1000 * Ms);

    // The rest kept is idle wire in the order of the rules: a select handed over after the
    // moment the time between the hand-overs would have ended the rest, but before the asked
    // rest ends, goes ahead of the group; one handed over after it stays behind.
    FakeWire order;
    order.push(0, MidiMsgKind::Long, sysEx(3000, 'A'), groups);
    order.run(950 * Ms);
    order.push(950 * Ms, MidiMsgKind::Long, sysEx(3000, 'B'), groups); // rests until 1960 ms
    order.run(1930 * Ms);
    order.push(1930 * Ms, MidiMsgKind::Short, QByteArray("\xC0\x05", 2));
    order.run(1970 * Ms);
    order.push(1970 * Ms, MidiMsgKind::Short, QByteArray("\xC0\x06", 2));
    order.run();
    EXPECT_EQ(order.startOf(char(0xC0)), 1930 * Ms);
    EXPECT_EQ(order.startOfSysEx('B'), left + 1000 * Ms);
    EXPECT_EQ(order.written.back().bytes, QByteArray("\xC0\x06", 2));
    EXPECT_EQ(order.written.back().at, left + 1000 * Ms + left);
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
    // A click 2 s after another dump, while it is still leaving: as soon as it has left.
    wire.push(31000 * Ms, MidiMsgKind::Long, sysEx(12002, 'C'));
    wire.run(33000 * Ms);
    wire.push(33000 * Ms, MidiMsgKind::Short, QByteArray("\xC0\x01", 2));
    wire.run();
    const int64_t endC = 31000 * Ms + 12002 * 320;
    EXPECT_EQ(wire.written.back().at, endC);
    // A row click just after a load's dump has left (its transfer ended): at once too.
    wire.push(40000 * Ms, MidiMsgKind::Long, sysEx(12002, 'D'));
    const int64_t endD = 40000 * Ms + 12002 * 320;
    wire.run(endD + 300 * Ms);
    wire.push(endD + 300 * Ms, MidiMsgKind::Short, QByteArray("\xB0\x20\x01", 3));
    wire.run();
    EXPECT_EQ(wire.written.back().at, endD + 300 * Ms);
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

TEST(MidiOutQueue, AfterAnyBurstAMessageHandedToAnIdleWireStartsAtOnce)
{
    // What came before may have waited long for the wire, or started late; once it has all
    // left, a new message starts at its hand-over, a moment or long after.
    struct Case {
        const char* name;
        std::function<void(FakeWire&)> burst;
    };
    const QByteArray note("\x90\x3C\x40", 3);
    const std::vector<Case> cases = {
        {"100 notes at once", [&](FakeWire& w) {
             for (int k = 0; k < 100; ++k)
                 w.push(0, MidiMsgKind::Short, note);
         }},
        {"parameter changes with their pauses, one every millisecond",
         [](FakeWire& w) {
             for (int k = 0; k < 40; ++k) {
                 w.run(k * Ms);
                 w.push(k * Ms, MidiMsgKind::Long, sysEx(10, 'P'));
                 w.push(k * Ms, MidiMsgKind::Long, QByteArray(20, 0));
             }
         }},
        {"a bank dump", [](FakeWire& w) { w.push(0, MidiMsgKind::Long, sysEx(12002, 'D')); }},
        {"notes whose sender woke 50 ms late", [&](FakeWire& w) {
             for (int k = 0; k < 10; ++k)
                 w.push(k * Ms, MidiMsgKind::Short, note);
             w.now = 60 * Ms;
         }},
        {"a dump, then notes handed while it leaves", [&](FakeWire& w) {
             w.push(0, MidiMsgKind::Long, sysEx(1000, 'D'));
             for (int k = 1; k <= 20; ++k) {
                 w.run(k * 10 * Ms);
                 w.push(k * 10 * Ms, MidiMsgKind::Short, note);
             }
         }},
    };
    for (const Case& c : cases) {
        for (const int64_t after : {int64_t(10) * Ms, int64_t(10000) * Ms}) {
            SCOPED_TRACE(std::string(c.name) + ", then a note " + std::to_string(after / Ms) + " ms after it has left");
            FakeWire wire;
            c.burst(wire);
            wire.run();
            // Left: the last byte is off the wire.
            const int64_t idle = wire.queue.wireFreeMicros() + after;
            wire.run(idle);
            wire.push(idle, MidiMsgKind::Short, QByteArray("\x80\x3C\x40", 3));
            wire.run();
            EXPECT_EQ(wire.written.back().at, idle);
        }
    }
}

TEST(MidiOutQueue, ALateStartDelaysLaterMessagesOnlyAsFarAsTheWireNeeds)
{
    // Notes handed one every millisecond (0.96 ms on the wire each), the sender's first wake
    // 5 ms late: each note arrives while the one before still waits, yet the stream catches
    // up at the wire's pace and then leaves at its hand-overs.
    FakeWire wire;
    const QByteArray note("\x90\x3C\x40", 3);
    for (int k = 0; k < 5; ++k)
        wire.push(k * Ms, MidiMsgKind::Short, note);
    wire.now = 5 * Ms;
    for (int k = 5; k < 200; ++k) {
        wire.run(k * Ms);
        wire.push(k * Ms, MidiMsgKind::Short, note);
    }
    wire.run();
    ASSERT_EQ(wire.written.size(), 200u);
    for (size_t k = 1; k < wire.written.size(); ++k) {
        // Never faster than the wire, never later than the wire needs.
        EXPECT_EQ(wire.written[k].at, std::max<int64_t>(k * Ms, wire.written[k - 1].at + 3 * MidiWireMicrosPerByte)) << k;
    }
    EXPECT_EQ(wire.written.back().at, 199 * Ms);

    // Two notes handed 50 ms apart while a dump leaves: both as soon as the wire has room,
    // the first when the sender wakes (late), the second right after it; the time between
    // their hand-overs is not kept behind a backlog.
    FakeWire behind;
    behind.push(0, MidiMsgKind::Long, sysEx(1000, 'D')); // on the wire 0 .. 320 ms
    behind.run(10 * Ms);
    behind.push(10 * Ms, MidiMsgKind::Short, note);
    behind.run(20 * Ms);
    behind.push(60 * Ms, MidiMsgKind::Short, QByteArray("\x80\x3C\x40", 3));
    const MidiQueueStep waiting = behind.run(320 * Ms - 1);
    ASSERT_EQ(waiting.kind, MidiQueueStep::WaitUntil);
    EXPECT_EQ(waiting.untilMicros, 320 * Ms) << "as soon as the dump has left";
    behind.now = 335 * Ms; // the sender wakes 15 ms late for the first note
    behind.run();
    ASSERT_EQ(behind.written.size(), 6u);
    EXPECT_EQ(behind.written[4].at, 335 * Ms);
    EXPECT_EQ(behind.written[5].at, 335 * Ms + 3 * MidiWireMicrosPerByte) << "once the first note has left";
}

TEST(MidiOutQueue, APieceOnAnIdleWireKeepsOnlyTheWireTimeAndPauseOfThePieceBefore)
{
    // An output places a piece by its least spacing after the piece before: for a message
    // handed to an idle wire that is what the wire needed (the piece and the pause after it),
    // never the idle time between them, which would carry a late placement over.
    FakeWire wire;
    const std::vector<MidiPiece>& pieces = wire.pieces;
    wire.push(0, MidiMsgKind::Long, sysEx(10, 'P'));
    wire.queue.push(0, MidiMsgKind::Long, QByteArray(20, '\0'));
    wire.run();
    wire.run(500 * Ms);
    wire.push(500 * Ms, MidiMsgKind::Long, sysEx(10, 'A')); // 3.2 ms on the wire
    wire.run(501 * Ms);
    wire.push(501 * Ms, MidiMsgKind::Long, sysEx(10, 'B')); // waits for A
    wire.run(505 * Ms);
    wire.push(505 * Ms, MidiMsgKind::Long, sysEx(10, 'C')); // waits for B
    wire.run();
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1].startMicros, 500 * Ms);
    EXPECT_EQ(pieces[1].minGapMicros, 30 * MidiWireMicrosPerByte) << "the change and its pause";
    EXPECT_EQ(pieces[2].startMicros, 503200);
    EXPECT_EQ(pieces[2].minGapMicros, 3200) << "A's wire time";
    EXPECT_EQ(pieces[3].startMicros, 506400);
    EXPECT_EQ(pieces[3].minGapMicros, 3200) << "B's wire time, not the 4 ms between B's and C's hand-overs";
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

TEST(MidiOutQueue, ClosingSendsWhatWasQueuedWithItsKeptRests)
{
    // A 90 KB dump, then handed during it: the next dump of its transfer half a second later,
    // a Note On a second later and a short SysEx two seconds later; then the output closes.
    // The deadline counts the rest kept between the two dumps, so everything still leaves:
    // the note and the SysEx as soon as the first dump has left (handed before the second
    // dump's rest ends, they go ahead of it), the second dump half a second after the first
    // has left.
    const MidiValueTag transfer{0, 0, false, 3};
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(90000, 'A'), transfer); // 28.8 s on the wire
    wire.run(500 * Ms);
    wire.push(500 * Ms, MidiMsgKind::Long, sysEx(300, 'C'), transfer); // 96 ms on the wire
    wire.run(1000 * Ms);
    wire.push(1000 * Ms, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    wire.run(2000 * Ms);
    wire.push(2000 * Ms, MidiMsgKind::Long, sysEx(10, 'B'));
    wire.queue.close(2000 * Ms);
    const int64_t left = 90000 * MidiWireMicrosPerByte;
    const int64_t group = left + 500 * Ms;
    EXPECT_EQ(wire.queue.finishMicros(2000 * Ms), group + 300 * MidiWireMicrosPerByte);
    EXPECT_EQ(wire.run().kind, MidiQueueStep::Finished);
    EXPECT_EQ(wire.joined(), sysEx(90000, 'A') + QByteArray("\x90\x3C\x40", 3) + sysEx(10, 'B') + sysEx(300, 'C'));
    EXPECT_EQ(wire.startOf(char(0x90)), left);
    EXPECT_EQ(wire.startOfSysEx('B'), left + 3 * MidiWireMicrosPerByte);
    EXPECT_EQ(wire.startOfSysEx('C'), group);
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
    // A message queued as the destination went (after the caller's look found it there):
    // dropped, and told with its own kind's report.
    const MidiTicket change = wire.queue.push(wire.now, MidiMsgKind::Short, QByteArray("\xC0\x01", 2));
    wire.run();
    EXPECT_EQ(wire.written.size(), pieces) << "nothing more goes to a destination that is gone";
    EXPECT_EQ(wire.queue.takeFailures().shortResult, MidiErrNoDevice);
    EXPECT_EQ(wire.queue.ticketState(change, wire.now).shortResult, MidiErrNoDevice);

    // A note the output took as its destination went (its server died, which runs no more
    // cycles): nothing settles it any more, and nothing waits for it.
    FakeWire racing;
    racing.settles = false;
    const MidiTicket note = racing.push(0, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    const MidiQueueStep step = racing.queue.next(0);
    ASSERT_EQ(step.kind, MidiQueueStep::Write);
    racing.queue.abort(MidiErrNoDevice);
    racing.queue.written(step.piece, MidiOk);
    EXPECT_TRUE(racing.queue.ticketState(note, 1000 * Ms).left);
    EXPECT_EQ(racing.queue.ticketState(note, 1000 * Ms).shortResult, 0) << "taken: sent, as the others";

    // A dump damaged on its way after its last piece was written (a doubt: its bytes may
    // have been lost): reported once, as no refusal, and the next dump goes, as do short
    // messages; the failure stays with the damaged dump's ticket.
    FakeWire late;
    late.settles = false;
    const MidiTicket damaged = late.push(0, MidiMsgKind::Long, sysEx(600, 'A'));
    late.run();
    late.queue.failLeaving(MidiMsgKind::Long, MidiErrGeneral);
    const MidiTicket next = late.queue.push(late.now, MidiMsgKind::Long, sysEx(10, 'B'));
    late.queue.push(late.now, MidiMsgKind::Short, QByteArray("\xC0\x01", 2));
    late.run();
    late.queue.settled(late.queue.writtenPieces());
    EXPECT_EQ(late.joined(), sysEx(600, 'A') + sysEx(10, 'B') + QByteArray("\xC0\x01", 2));
    const MidiSendFailures lateFailures = late.queue.takeFailures();
    EXPECT_EQ(lateFailures.longResult, MidiErrGeneral);
    EXPECT_FALSE(lateFailures.longRefused);
    EXPECT_EQ(late.queue.ticketState(damaged, late.now).longResult, MidiErrGeneral);
    EXPECT_EQ(late.queue.ticketState(next, late.now, damaged).longResult, 0) << "the next dump's own data";
    EXPECT_EQ(late.queue.ticketState(next, late.now).longResult, MidiErrGeneral) << "everything up to it";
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

    // A group handed a second after a group waits for its kept rest: it has all left 1 s
    // after the first left plus its own wire time.
    FakeWire groups;
    const MidiValueTag transfer{0, 0, false, 1};
    groups.push(0, MidiMsgKind::Long, sysEx(3000, 'A'), transfer); // on the wire 0 .. 960 ms
    groups.run(1000 * Ms);
    groups.push(1000 * Ms, MidiMsgKind::Long, sysEx(3000, 'B'), transfer);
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

namespace {

// A message to hand over at a time.
struct Handing {
    int64_t at;
    MidiMsgKind kind;
    QByteArray bytes;
    MidiValueTag tag = {};
};

// A tap on a key of the keyboard: its Note On, and its Note Off 30 ms later.
void tap(std::vector<Handing>& out, int64_t at, int note)
{
    out.push_back({at, MidiMsgKind::Short, chars({char(0x90), char(note), 0x40})});
    out.push_back({at + 30 * Ms, MidiMsgKind::Short, chars({char(0x80), char(note), 0x40})});
}

// Sorts the messages by their times and hands each over at its time, running the queue
// meanwhile, then runs it to the end.
void handOver(FakeWire& wire, std::vector<Handing>& messages)
{
    std::stable_sort(messages.begin(), messages.end(), [](const Handing& a, const Handing& b) { return a.at < b.at; });
    for (const Handing& m : messages) {
        wire.run(m.at);
        wire.push(m.at, m.kind, m.bytes, m.tag);
    }
    wire.run();
}

// A message as it left the queue: when it started, and its pieces joined.
struct Left {
    int64_t at;
    QByteArray bytes;
    int64_t end() const { return at + bytes.size() * MidiWireMicrosPerByte; }
};

std::vector<Left> messagesLeft(const FakeWire& wire)
{
    std::vector<Left> out;
    bool inMessage = false;
    for (const Written& w : wire.written) {
        if (!inMessage)
            out.push_back({w.at, {}});
        out.back().bytes += w.bytes;
        inMessage = !w.last;
    }
    return out;
}

// Whether every piece continues the message of the piece before it until that message ends:
// nothing lands inside another message.
bool messagesWhole(const FakeWire& wire)
{
    bool inMessage = false;
    for (const MidiPiece& p : wire.pieces) {
        if (p.firstOfMessage == inMessage)
            return false;
        inMessage = !p.lastOfMessage;
    }
    return !inMessage;
}

} // namespace

TEST(MidiOutQueue, BehindABacklogWhatIsHandedOverLeavesAsSoonAsTheWireHasRoomThenAtItsHandOver)
{
    // Taps on the keyboard, a row's select or a slider's parameter changes handed over behind
    // a backlog: each starts once the one before it has left and never before its hand-over,
    // whatever the times between the hand-overs. So they leave back to back, in the order
    // handed over, until the wire has caught up, and at their hand-overs from then on: a tap
    // handed 1 s or more after the backlog has left starts within 5 ms of its hand-over (at
    // it, in fact).
    struct Case {
        const char* name;
        size_t backlog; // the first messages, the backlog
        std::vector<Handing> messages;
    };
    std::vector<Case> cases;
    {
        Case c{"a bank (12,002 bytes), then a tap every 500 ms", 1, {{0, MidiMsgKind::Long, sysEx(12002, 'D')}}};
        for (int k = 0; k < 24; ++k)
            tap(c.messages, 100 * Ms + k * 500 * Ms, 48 + k);
        cases.push_back(c);
    }
    {
        Case c{"the backing sequence's dump (32.4 s), a tap every second, then a row's select", 1,
               {{0, MidiMsgKind::Long, sysEx(101250, 'S')}}};
        for (int k = 0; k < 45; ++k)
            tap(c.messages, 500 * Ms + k * 1000 * Ms, 60);
        for (const QByteArray& select : {chars({char(0xB0), 0x00, 0x00}), chars({char(0xB0), 0x20, 0x01}), chars({char(0xC0), 0x05})})
            c.messages.push_back({45500 * Ms, MidiMsgKind::Short, select});
        cases.push_back(c);
    }
    {
        Case c{"200 notes at once, then a tap every 500 ms", 200, {}};
        for (int k = 0; k < 200; ++k)
            c.messages.push_back({0, MidiMsgKind::Short, chars({char(0x90), char(k % 128), 0x40})});
        for (int k = 0; k < 8; ++k)
            tap(c.messages, 50 * Ms + k * 500 * Ms, 60);
        cases.push_back(c);
    }
    {
        Case c{"a dump, then a parameter change (3.2 ms on the wire) every 5 ms", 1, {{0, MidiMsgKind::Long, sysEx(1000, 'D')}}};
        for (int k = 0; k < 500; ++k)
            c.messages.push_back({1 * Ms + k * 5 * Ms, MidiMsgKind::Long, sysEx(10, 'p')});
        cases.push_back(c);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWire wire;
        handOver(wire, c.messages);
        const std::vector<Left> left = messagesLeft(wire);
        ASSERT_EQ(left.size(), c.messages.size());
        int64_t wireFree = 0;
        for (size_t i = 0; i < left.size(); ++i) {
            ASSERT_EQ(left[i].bytes, c.messages[i].bytes) << "in the order handed over: " << i;
            EXPECT_EQ(left[i].at, std::max(c.messages[i].at, wireFree)) << i;
            wireFree = left[i].end();
        }
        const int64_t backlogLeft = left[c.backlog - 1].end();
        int late = 0;
        for (size_t i = c.backlog; i < left.size(); ++i)
            if (c.messages[i].at >= backlogLeft + 1000 * Ms) {
                EXPECT_LE(left[i].at - c.messages[i].at, 5 * Ms) << i;
                ++late;
            }
        EXPECT_GE(late, 10) << "messages handed a second after the backlog had left";
    }
}

TEST(MidiOutQueue, TapsDuringLoadStylesLeaveInTheRestsAndWaitOnlyForTheGroupOnTheWire)
{
    // Four style groups of one transfer (2,320 bytes, 742.4 ms on the wire each) handed a
    // second apart, and a tap every 700 ms meanwhile. The groups keep their rests (a second
    // after the one before has left, so the later ones wait in the queue), and a rest is idle
    // wire for the taps: each starts at its hand-over, or once the group on the wire then has
    // left, ahead of the groups that wait; never inside a group.
    const MidiValueTag transfer{0, 0, false, 5};
    std::vector<Handing> messages;
    for (int g = 0; g < 4; ++g)
        messages.push_back({g * 1000 * Ms, MidiMsgKind::Long, sysEx(2320, char('A' + g)), transfer});
    for (int k = 0; k < 10; ++k)
        tap(messages, 100 * Ms + k * 700 * Ms, 60 + k);
    FakeWire wire;
    handOver(wire, messages);
    EXPECT_TRUE(messagesWhole(wire));

    std::vector<Left> groups;
    std::vector<Left> notes;
    for (const Left& l : messagesLeft(wire))
        (l.bytes[0] == char(0xF0) ? groups : notes).push_back(l);
    ASSERT_EQ(groups.size(), 4u);
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(groups[g].bytes[1], char('A' + g));
        EXPECT_EQ(groups[g].at, g == 0 ? 0 : groups[g - 1].end() + 1000 * Ms) << "group " << g << ": its rest as before";
    }
    std::vector<Handing> taps;
    for (const Handing& m : messages)
        if (m.kind == MidiMsgKind::Short)
            taps.push_back(m);
    ASSERT_EQ(notes.size(), taps.size());
    int ahead = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i].bytes, taps[i].bytes) << "in the order handed over";
        // The end of the group on the wire at the hand-over, if one was.
        int64_t pieceEnd = taps[i].at;
        for (const Left& g : groups)
            if (g.at <= taps[i].at && taps[i].at < g.end())
                pieceEnd = g.end();
        EXPECT_GE(notes[i].at, taps[i].at);
        EXPECT_LE(notes[i].at - pieceEnd, 5 * Ms);
        for (int g = 0; g < 4; ++g)
            ahead += g * 1000 * Ms < taps[i].at && notes[i].at < groups[g].at ? 1 : 0;
    }
    EXPECT_GT(ahead, 0) << "taps went ahead of a group handed before them";
}

TEST(MidiOutQueue, WhatIsHandedOverBeforeARestEndsGoesAheadOfTheGroupAndWhatComesAfterStaysBehind)
{
    // Group A of a transfer has left at 96 ms; group B, handed over at 800 ms, rests until
    // 896 ms, and counts as handed over then. Whatever is handed over before that leaves ahead
    // of B, whatever it is, waiting only for the wire; what is handed over at or after it
    // stays behind B, and so do the transfer's later groups. Each message starts when it is
    // due (its hand-over; for a group, the end of its rest) or once the message before it has
    // left, never later.
    constexpr uint64_t Transfer = 4;
    struct Message {
        char name;
        MidiMsgKind kind;
        QByteArray bytes;
        MidiValueTag tag = {};
    };
    const Message note{'n', MidiMsgKind::Short, chars({char(0x91), 0x3C, 0x40})};
    const Message noteOff{'f', MidiMsgKind::Short, chars({char(0x81), 0x3C, 0x40})};
    const Message otherNote{'N', MidiMsgKind::Short, chars({char(0x91), 0x40, 0x40})};
    const Message bankMsb{'b', MidiMsgKind::Short, chars({char(0xB1), 0x00, 0x00})};
    const Message bankLsb{'l', MidiMsgKind::Short, chars({char(0xB1), 0x20, 0x01})};
    const Message program{'p', MidiMsgKind::Short, chars({char(0xC1), 0x05})};
    const Message volume{'c', MidiMsgKind::Short, chars({char(0xB1), 0x07, 0x64})};
    const Message bend{'e', MidiMsgKind::Short, chars({char(0xE1), 0x00, 0x50})};
    const Message mode{'m', MidiMsgKind::Long, chars({char(0xF0), 0x42, 0x30, 0x4D, 0x4E, 0x0A, char(0xF7)})};
    const Message param{'a', MidiMsgKind::Long, sysEx(9, 'a'), {0x410007, 0, false}};
    const Message global{'g', MidiMsgKind::Long, sysEx(481, 'g'), {0x510000, 0, true}};
    const Message bank{'k', MidiMsgKind::Long, sysEx(12002, 'k')};
    const Message otherGroup{'x', MidiMsgKind::Long, sysEx(300, 'x'), {0, 0, false, 9}};
    const Message nextGroup{'C', MidiMsgKind::Long, sysEx(300, 'C'), {0, 0, false, Transfer}};
    // An oscillator's select and a change of it: one unit, handed over together.
    const Message oscSelect{'s', MidiMsgKind::Long, sysEx(10, 's'), {0, 77, false}};
    const Message oscChange{'o', MidiMsgKind::Long, sysEx(10, 'o'), {0x600107, 77, false}};
    struct Handing {
        int64_t at;
        Message message;
    };
    struct Row {
        const char* name;
        std::vector<Handing> handed;
        const char* order; // the names as they left, B the resting group
    };
    const std::vector<Row> rows = {
        {"a tap", {{850 * Ms, note}, {851 * Ms, noteOff}}, "nfB"},
        {"a select", {{850 * Ms, bankMsb}, {850 * Ms, bankLsb}, {850 * Ms, program}}, "blpB"},
        {"a controller", {{850 * Ms, volume}}, "cB"},
        {"a pitch bend", {{850 * Ms, bend}}, "eB"},
        {"a mode change", {{850 * Ms, mode}}, "mB"},
        {"an arrangement parameter", {{850 * Ms, param}}, "aB"},
        {"the global block", {{850 * Ms, global}}, "gB"},
        {"a bank: the group after it", {{850 * Ms, bank}}, "kB"},
        {"another transfer's group", {{850 * Ms, otherGroup}}, "xB"},
        {"a select handed during the rest behind a bank: still before the group",
         {{850 * Ms, bank}, {860 * Ms, bankMsb}, {860 * Ms, bankLsb}, {860 * Ms, program}},
         "kblpB"},
        {"a select handed after the rest behind a bank: after the group",
         {{850 * Ms, bank}, {900 * Ms, bankMsb}, {900 * Ms, bankLsb}, {900 * Ms, program}},
         "kBblp"},
        {"a controller handed as the rest ends", {{896 * Ms, volume}}, "Bc"},
        {"a tap after the rest", {{900 * Ms, note}, {930 * Ms, noteOff}}, "Bnf"},
        {"the transfer's next group, handed during the rest, and notes around it",
         {{850 * Ms, note}, {860 * Ms, nextGroup}, {870 * Ms, otherNote}},
         "nNBC"},
        {"a unit handed across the rest's end stays whole, before the group",
         {{895 * Ms, oscSelect}, {897 * Ms, oscChange}},
         "soB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWire wire;
        wire.push(0, MidiMsgKind::Long, sysEx(300, 'A'), {0, 0, false, Transfer});
        wire.run(800 * Ms);
        wire.push(800 * Ms, MidiMsgKind::Long, sysEx(300, 'B'), {0, 0, false, Transfer});
        std::map<QByteArray, char> names{{sysEx(300, 'B'), 'B'}};
        std::map<QByteArray, int64_t> handed{{sysEx(300, 'B'), 800 * Ms}};
        for (const Handing& h : row.handed) {
            wire.run(h.at);
            wire.push(h.at, h.message.kind, h.message.bytes, h.message.tag);
            names[h.message.bytes] = h.message.name;
            handed[h.message.bytes] = h.at;
        }
        wire.run();
        EXPECT_TRUE(messagesWhole(wire));
        std::string order;
        int64_t wireFree = 96 * Ms;
        int64_t groupHanded = 0; // the transfer's group that left last
        int64_t groupLeft = 96 * Ms;
        for (const Left& l : messagesLeft(wire)) {
            if (!names.count(l.bytes))
                continue;
            const char name = names[l.bytes];
            order += name;
            int64_t due = handed[l.bytes];
            if (name == 'B' || name == 'C')
                due = std::max(due, groupLeft + std::min(due - groupHanded, MidiKeptPauseMax));
            EXPECT_EQ(l.at, std::max(due, wireFree)) << name;
            wireFree = l.end();
            if (name == 'B' || name == 'C') {
                groupHanded = handed[l.bytes];
                groupLeft = l.end();
            }
        }
        EXPECT_EQ(order, row.order);
    }
}

TEST(MidiOutQueue, AChangeReplacesOneWaitingOnlyWhenNoGroupLeavesBetweenThem)
{
    // Group A of a transfer has left at 96 ms; group B, handed over at 800 ms, rests until
    // 896 ms. A bank goes ahead of B and holds the wire until after 4.5 s, so the changes
    // handed over meanwhile wait. A newer change of a value replaces a waiting one when the
    // two are neighbours in the order they leave: B, which goes after what was handed over
    // during its rest, stands between them only when the newer one came after its rest.
    struct Handing {
        int64_t at;
        char name;
        MidiMsgKind kind;
        QByteArray bytes;
        MidiValueTag tag = {};
    };
    const MidiValueTag group{0, 0, false, 4};
    const MidiValueTag arrParam{0x410007, 0, false};
    const MidiValueTag global{0x510000, 0, true};
    const auto change = [](char value) {
        QByteArray p = sysEx(9, 'a');
        p[5] = value;
        return p;
    };
    const Handing b{800 * Ms, 'B', MidiMsgKind::Long, sysEx(300, 'B'), group};
    const auto bank = [](int64_t at) { return Handing{at, 'k', MidiMsgKind::Long, sysEx(12002, 'k')}; };
    struct Row {
        const char* name;
        std::vector<Handing> handed;
        const char* order;
    };
    const std::vector<Row> rows = {
        {"one waiting from before B was handed, the newer during B's rest: replaced",
         {bank(700 * Ms), {750 * Ms, '1', MidiMsgKind::Long, change(1), arrParam}, b,
          {850 * Ms, '2', MidiMsgKind::Long, change(2), arrParam}},
         "k2B"},
        {"both during B's rest: replaced",
         {b, bank(850 * Ms), {860 * Ms, '1', MidiMsgKind::Long, change(1), arrParam},
          {870 * Ms, '2', MidiMsgKind::Long, change(2), arrParam}},
         "k2B"},
        {"the newer after B's rest: B between them",
         {b, bank(850 * Ms), {860 * Ms, '1', MidiMsgKind::Long, change(1), arrParam},
          {900 * Ms, '2', MidiMsgKind::Long, change(2), arrParam}},
         "k1B2"},
        {"the global block right behind, across B's place in the queue",
         {bank(700 * Ms), {750 * Ms, 'g', MidiMsgKind::Long, sysEx(481, 'g'), global}, b,
          {850 * Ms, 'h', MidiMsgKind::Long, sysEx(481, 'h'), global}},
         "khB"},
        {"not across a mode change handed during the rest",
         {bank(700 * Ms), {750 * Ms, '1', MidiMsgKind::Long, change(1), arrParam}, b,
          {820 * Ms, 'm', MidiMsgKind::Long, chars({char(0xF0), 0x42, 0x30, 0x4D, 0x4E, 0x0A, char(0xF7)})},
          {850 * Ms, '2', MidiMsgKind::Long, change(2), arrParam}},
         "k1m2B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWire wire;
        wire.push(0, MidiMsgKind::Long, sysEx(300, 'A'), group);
        std::map<QByteArray, char> names;
        std::map<char, MidiTicket> tickets;
        for (const Handing& h : row.handed) {
            wire.run(h.at);
            tickets[h.name] = wire.push(h.at, h.kind, h.bytes, h.tag);
            names[h.bytes] = h.name;
        }
        wire.run();
        std::string order;
        for (const Left& l : messagesLeft(wire))
            if (names.count(l.bytes))
                order += names[l.bytes];
        EXPECT_EQ(order, row.order);
        if (order.find('2') != std::string::npos && order.find('1') == std::string::npos) {
            EXPECT_EQ(tickets['2'], tickets['1']) << "the newer change brings the data of the one it replaced";
        }
    }
}

TEST(MidiOutQueue, AnotherTransferStartsAtOnceAfterADumpHasLeft)
{
    // A transfer the user starts shortly after another one's dump has left (a second bank, the
    // groups of another Load Styles, a group sent alone) starts at its hand-over, and a
    // select handed right behind it goes once it has left: the rest is kept only between the
    // dumps of one transfer.
    struct Case {
        const char* name;
        int length;
        MidiValueTag first;
        MidiValueTag second;
    };
    const Case cases[] = {
        {"two banks", 12002, {}, {}},
        {"two runs of Load Styles", 2320, {0, 0, false, 1}, {0, 0, false, 2}},
        {"two groups sent alone", 2320, {}, {}},
    };
    for (const Case& c : cases) {
        for (const int64_t after : {int64_t(1) * Ms, int64_t(500) * Ms, int64_t(900) * Ms}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(after / Ms) + " ms after the first has left");
            const int64_t left = c.length * MidiWireMicrosPerByte;
            FakeWire wire;
            wire.push(0, MidiMsgKind::Long, sysEx(c.length, 'A'), c.first);
            wire.run(left + after);
            wire.push(left + after, MidiMsgKind::Long, sysEx(c.length, 'B'), c.second);
            wire.push(left + after, MidiMsgKind::Short, chars({char(0xC0), 0x05}));
            wire.run();
            EXPECT_EQ(wire.startOfSysEx('B'), left + after);
            EXPECT_EQ(wire.startOf(char(0xC0)), 2 * left + after);
        }
    }
}

TEST(MidiOutQueue, ANewerGlobalDumpMakesTheOneWaitingUseless)
{
    // A global slider dragged for a second, a whole block (481 bytes, 153.92 ms) every 2 ms.
    const MidiValueTag global{0x510000, 0, true};
    const MidiValueTag other{0x510001, 0, false};
    FakeWire wire;
    int64_t lastStep = 0;
    char value = 0;
    for (int64_t t = 0; t <= 1000 * Ms; t += 2 * Ms) {
        value = static_cast<char>(1 + (t / (2 * Ms)) % 100);
        wire.run(t);
        wire.push(t, MidiMsgKind::Long, sysEx(481, value), global);
        lastStep = t;
    }
    // A dump of another value stays, and so does a plain message after it, across which
    // nothing is merged.
    wire.push(lastStep, MidiMsgKind::Long, sysEx(481, 'W'), other);
    wire.push(lastStep, MidiMsgKind::Long, sysEx(7, 'M'));
    wire.push(lastStep, MidiMsgKind::Long, sysEx(481, value), global);
    wire.run();
    const QByteArray sent = fills(wire.joined());
    ASSERT_GE(sent.size(), 4);
    EXPECT_EQ(sent.right(3), chars({'W', 'M', value}));
    EXPECT_EQ(sent[sent.size() - 4], value) << "the last value of the drag before the other dump";
    // One dump leaving and one waiting at most: the drag's dumps follow each other with
    // short pauses (eight of the 501 handed over, then the three above), and the last value
    // is on the wire within two dumps' time.
    EXPECT_LE(sent.size(), 1000 / 150 + 2 + 3);
    EXPECT_GE(sent.size(), 1000 / 160 + 3) << "the instrument follows the drag while it lasts";
    const int64_t dragEnd = [&] {
        int64_t end = 0;
        for (const Written& w : wire.written)
            if (w.bytes.endsWith(char(0xF7)) && w.bytes.contains(value) && w.at < lastStep + 400 * Ms)
                end = w.at + w.bytes.size() * MidiWireMicrosPerByte;
        return end;
    }();
    EXPECT_LE(dragEnd - lastStep, 2 * 481 * MidiWireMicrosPerByte + 10 * Ms);
}

namespace {

// One step of an oscillator slider as the program editor sends it: the select of oscillator
// `osc` and its pause, the parameter change and its pause, one unit.
void oscStep(FakeWire& wire, int64_t at, uint64_t unit, int osc, char param, char value)
{
    const MidiValueTag select{0, unit, false};
    const MidiValueTag change{0x600000ull | uint64_t(osc) << 16 | uint64_t(uint8_t(param)), unit, false};
    wire.run(at);
    wire.push(at, MidiMsgKind::Long, sysEx(10, char('0' + osc)), select);
    wire.push(at, MidiMsgKind::Long, QByteArray(20, 0), select);
    QByteArray p = sysEx(10, param);
    p[5] = value;
    wire.push(at, MidiMsgKind::Long, p, change);
    wire.push(at, MidiMsgKind::Long, QByteArray(20, 0), change);
}

// The messages written after a dump that was leaving: each parameter change as
// "<oscillator select just before it, or -><param><value>", any other message as its fill.
std::vector<QByteArray> oscChanges(const FakeWire& wire)
{
    std::vector<QByteArray> out;
    char select = 0;
    for (const Written& w : wire.written) {
        const char what = w.bytes[1];
        if (w.bytes.size() == 10 && (what == '1' || what == '2')) {
            select = what;
        } else if (w.bytes.size() == 10) {
            out.push_back(QByteArray(1, select != 0 ? select : '-') + what + w.bytes[5]);
            select = 0;
        } else if (what != 'D') {
            out.push_back(QByteArray(1, what));
        }
    }
    return out;
}

} // namespace

TEST(MidiOutQueue, AnOscillatorChangeMakesTheWaitingOneUselessWithItsSelect)
{
    // A program editor slider of oscillator 1 stepped every 2 ms for a second: 60 bytes
    // (19.2 ms) a step. The select stays with its change, the queue never holds more than
    // one step waiting, and the last value goes out last.
    FakeWire wire;
    uint64_t unit = 0;
    char value = 0;
    int64_t t = 0;
    for (; t <= 1000 * Ms; t += 2 * Ms) {
        value = static_cast<char>(t / (2 * Ms) % 128);
        oscStep(wire, t, ++unit, 1, 'C', value);
    }
    const int64_t lastStep = t - 2 * Ms;
    wire.run();
    const std::vector<QByteArray> changes = oscChanges(wire);
    ASSERT_FALSE(changes.empty());
    for (const QByteArray& c : changes)
        EXPECT_EQ(c.left(2), "1C") << "every change after its oscillator's select";
    EXPECT_EQ(changes.back(), chars({'1', 'C', value}));
    EXPECT_LE(changes.size(), 1000u / 19 + 2);
    const Written& last = wire.written.back();
    EXPECT_LE(last.at + last.bytes.size() * MidiWireMicrosPerByte - lastStep, 2 * 60 * MidiWireMicrosPerByte);
}

TEST(MidiOutQueue, AWaitingValueIsDroppedOnlyWhenNothingBetweenChangesWhatItMeans)
{
    // Each row: what is queued behind a dump that is leaving, then the messages written
    // after the dump. Steps: 'o' a parameter of oscillator 1 or 2 with its select, 'n' a
    // parameter of no oscillator, 's' one that sets what others mean (a placement, a type),
    // 'm' a message that sets nothing replaceable (a mode change, a select).
    struct Step {
        char what;
        int osc;
        char param;
        char value;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::vector<QByteArray> written;
    };
    const std::vector<Row> rows = {
        {"the same parameter twice", {{'o', 1, 'A', 1}, {'o', 1, 'A', 2}}, {"1A\x02"}},
        {"across another parameter of the same oscillator: the newer goes where it was handed",
         {{'o', 1, 'A', 1}, {'o', 1, 'B', 5}, {'o', 1, 'A', 2}},
         {"1B\x05", "1A\x02"}},
        {"across a parameter of no oscillator",
         {{'o', 1, 'A', 1}, {'n', 0, 'N', 5}, {'o', 1, 'A', 2}},
         {"-N\x05", "1A\x02"}},
        {"across the other oscillator's change with its own select",
         {{'o', 1, 'A', 1}, {'o', 2, 'B', 5}, {'o', 1, 'A', 2}},
         {"2B\x05", "1A\x02"}},
        {"both oscillators stepped in turn (a performance row in DOUBLE mode)",
         {{'o', 1, 'A', 1}, {'o', 2, 'A', 1}, {'o', 1, 'A', 2}, {'o', 2, 'A', 2}, {'o', 1, 'A', 3}, {'o', 2, 'A', 3}},
         {"1A\x03", "2A\x03"}},
        {"not across a message that sets nothing replaceable",
         {{'o', 1, 'A', 1}, {'m', 0, 'M', 0}, {'o', 1, 'A', 2}},
         {"1A\x01", "M", "1A\x02"}},
        {"not across a change of what it means",
         {{'n', 0, 'N', 1}, {'s', 0, 'S', 3}, {'n', 0, 'N', 2}},
         {"-N\x01", "-S\x03", "-N\x02"}},
        {"a change of meaning is replaced right behind it",
         {{'s', 0, 'S', 3}, {'s', 0, 'S', 4}},
         {"-S\x04"}},
        {"but not across another value",
         {{'s', 0, 'S', 3}, {'n', 0, 'N', 1}, {'s', 0, 'S', 4}},
         {"-S\x03", "-N\x01", "-S\x04"}},
        {"the same parameter of the other oscillator is another value",
         {{'o', 1, 'A', 1}, {'o', 2, 'A', 5}},
         {"1A\x01", "2A\x05"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWire wire;
        wire.push(0, MidiMsgKind::Long, sysEx(1000, 'D'));
        wire.run(0);
        uint64_t unit = 0;
        for (const Step& s : row.steps) {
            if (s.what == 'o') {
                oscStep(wire, wire.now + Ms, ++unit, s.osc, s.param, s.value);
            } else if (s.what == 'n' || s.what == 's') {
                const MidiValueTag change{0x600000ull | uint64_t(uint8_t(s.param)), ++unit, s.what == 's'};
                QByteArray p = sysEx(10, s.param);
                p[5] = s.value;
                wire.push(wire.now + Ms, MidiMsgKind::Long, p, change);
                wire.push(wire.now, MidiMsgKind::Long, QByteArray(20, 0), change);
            } else {
                wire.push(wire.now + Ms, MidiMsgKind::Long, sysEx(7, s.param));
            }
        }
        wire.run();
        EXPECT_EQ(oscChanges(wire), row.written);
    }
}

TEST(MidiOutQueue, TicketsTellWhenTheDataUpToThemHasLeftAndWhatFailedOfIt)
{
    FakeWire wire;
    const MidiTicket dump = wire.push(0, MidiMsgKind::Long, sysEx(1000, 'A')); // 0 .. 320 ms
    const MidiValueTag gbl{0x510000, 0, 0};
    const MidiTicket first = wire.push(1 * Ms, MidiMsgKind::Long, sysEx(481, 'B'), gbl);
    const MidiTicket note = wire.push(1 * Ms, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    const MidiTicket newer = wire.push(2 * Ms, MidiMsgKind::Long, sysEx(481, 'C'), gbl);
    EXPECT_LT(dump, first);
    EXPECT_LT(first, note);
    EXPECT_EQ(newer, note + 1) << "a plain message keeps a newer value behind it";
    wire.run(3 * Ms);
    // Two dumps of the window in a row: the newer takes the older one's place and ticket.
    const MidiTicket newest = wire.push(3 * Ms, MidiMsgKind::Long, sysEx(481, 'E'), gbl);
    EXPECT_EQ(newest, newer);
    EXPECT_EQ(wire.queue.lastTicket(), newer);

    EXPECT_FALSE(wire.queue.ticketState(dump, 3 * Ms).left);
    wire.run(400 * Ms);
    EXPECT_TRUE(wire.queue.ticketState(dump, wire.now).left);
    EXPECT_FALSE(wire.queue.ticketState(first, wire.now).left) << "on the wire";
    // B's second piece fails: B and every long message after it fail; what left before did not.
    wire.result = [](const MidiPiece&) { return MidiErrNotReady; };
    wire.run();
    EXPECT_EQ(fills(wire.joined()), "AB");
    EXPECT_EQ(wire.queue.ticketState(dump, wire.now).longResult, 0);
    EXPECT_EQ(wire.queue.ticketState(first, wire.now).longResult, MidiErrNotReady);
    EXPECT_EQ(wire.queue.ticketState(newest, wire.now).longResult, MidiErrNotReady);
    EXPECT_TRUE(wire.queue.ticketState(newest, wire.now + 1 * Ms).left) << "dropped: nothing more to wait for";
    EXPECT_EQ(wire.queue.takeFailures().longResult, MidiErrNotReady);
    EXPECT_EQ(wire.queue.ticketState(newest, wire.now).longResult, MidiErrNotReady) << "kept once taken";

    // Tickets keep growing past a place taken again, even after everything has left.
    FakeWire again;
    again.push(0, MidiMsgKind::Long, sysEx(1000, 'A'));
    again.queue.next(0);
    const MidiTicket b = again.push(0, MidiMsgKind::Long, sysEx(10, 'B'), {0x410002, 0, 0});
    const MidiTicket c = again.push(0, MidiMsgKind::Long, sysEx(10, 'C'), {0x410003, 0, 0});
    EXPECT_EQ(again.push(0, MidiMsgKind::Long, sysEx(10, 'b'), {0x410002, 0, 0}), b);
    again.run();
    EXPECT_GT(again.push(again.now, MidiMsgKind::Long, sysEx(10, 'D')), c);
}

TEST(MidiOutQueue, DataThatWentAheadOfARestingGroupIsJudgedOnItsOwn)
{
    // A window's Load Styles began after a note: its group A, handed over at 10 ms, has left
    // at 106 ms; its group B, handed over at 800 ms, rests until 896 ms. At 850 ms another window's select goes ahead
    // of B. That window's data (after the ticket queued last before it began) has left once
    // the select has, while B waits, leaves or fails; the Load Styles' data, B among it, has
    // not left before B has, and B's failure is its failure. Asked without a start, the data
    // up to the select counts B as well.
    const MidiValueTag group{0, 0, false, 4};
    FakeWire wire;
    wire.settles = false;
    const MidiTicket before = wire.push(0, MidiMsgKind::Short, chars({char(0x90), 0x3C, 0x40}));
    wire.run(10 * Ms);
    wire.push(10 * Ms, MidiMsgKind::Long, sysEx(300, 'A'), group);
    wire.run(800 * Ms);
    const MidiTicket b = wire.push(800 * Ms, MidiMsgKind::Long, sysEx(300, 'B'), group);
    wire.run(850 * Ms);
    const MidiTicket start = wire.queue.lastTicket();
    for (const QByteArray& m : {chars({char(0xB0), 0x00, 0x00}), chars({char(0xB0), 0x20, 0x01}), chars({char(0xC0), 0x05})})
        wire.push(850 * Ms, MidiMsgKind::Short, m);
    const MidiTicket select = wire.queue.lastTicket();
    wire.run(860 * Ms);
    EXPECT_EQ(wire.startOf(char(0xC0)), 850 * Ms + 6 * MidiWireMicrosPerByte) << "ahead of B";
    EXPECT_FALSE(wire.queue.ticketState(select, 860 * Ms, start).left) << "not settled yet";
    wire.queue.settled(wire.queue.writtenPieces());
    const auto left = [&](MidiTicket ticket, MidiTicket after) { return wire.queue.ticketState(ticket, wire.now, after).left; };
    EXPECT_TRUE(left(select, start)) << "B waits for its rest";
    EXPECT_FALSE(left(select, before)) << "the Load Styles' group rests";
    EXPECT_FALSE(left(select, MidiNoTicket));

    // B's first piece is on the wire and not settled; its second one fails.
    wire.result = [](const MidiPiece& p) { return p.firstOfMessage ? 0 : int(MidiErrNotReady); };
    wire.run(900 * Ms);
    EXPECT_EQ(wire.startOfSysEx('B'), 896 * Ms);
    EXPECT_TRUE(left(select, start)) << "B on the wire";
    EXPECT_FALSE(left(b, before));
    EXPECT_FALSE(left(select, before));
    wire.run();
    EXPECT_EQ(wire.queue.ticketState(select, wire.now, start).longResult, 0);
    EXPECT_EQ(wire.queue.ticketState(select, wire.now, before).longResult, MidiErrNotReady);
    EXPECT_EQ(wire.queue.ticketState(b, wire.now, before).longResult, MidiErrNotReady);
}

TEST(MidiOutQueue, EachPieceSaysWhereItsMessageStartsAndEndsAndTheSpacingItKeeps)
{
    // An output places the pieces in time by these: the start in the model, and the least
    // time after the previous piece's start (its wire time, the pause kept behind it).
    FakeWire wire;
    const std::vector<MidiPiece>& pieces = wire.pieces;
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

TEST(MidiOutQueue, AStallFailsTheKindThatWasLeavingAndTheOtherGoesOnOrFailsInTurn)
{
    // A dump leaving when the output stalls, a note and a program change queued behind it.
    FakeWire wire;
    wire.settles = false;
    const MidiTicket dump = wire.push(0, MidiMsgKind::Long, sysEx(2000, 'A'));
    wire.run(100 * Ms); // two pieces written, none settled
    const MidiTicket note = wire.queue.push(100 * Ms, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
    ASSERT_EQ(wire.queue.writtenPieces(), 2u);
    wire.queue.stall(MidiErrNotReady, 2, 0);
    MidiSendFailures failures = wire.queue.takeFailures();
    EXPECT_EQ(failures.longResult, MidiErrNotReady);
    EXPECT_EQ(failures.shortResult, 0) << "no short message was in the output";
    EXPECT_EQ(wire.queue.ticketState(dump, wire.now).longResult, MidiErrNotReady);

    // The rest of the dump and later dumps are dropped; the short messages go on, and once
    // the output settles them they have left whole.
    const MidiTicket later = wire.queue.push(wire.now, MidiMsgKind::Long, sysEx(10, 'B'));
    const MidiTicket change = wire.queue.push(wire.now, MidiMsgKind::Short, QByteArray("\xC0\x05", 2));
    const size_t before = wire.written.size();
    wire.run();
    ASSERT_EQ(wire.written.size(), before + 2);
    EXPECT_EQ((wire.written[before].bytes + wire.written[before + 1].bytes).toHex(' '), QByteArray("90 3c 40 c0 05"));
    EXPECT_EQ(wire.queue.ticketState(later, wire.now).longResult, MidiErrNotReady);
    EXPECT_FALSE(wire.queue.ticketState(note, wire.now + 1000 * Ms).left) << "not settled yet";
    wire.queue.settled(3);
    EXPECT_TRUE(wire.queue.ticketState(note, wire.now + 1000 * Ms).left);
    EXPECT_FALSE(wire.queue.ticketState(change, wire.now + 1000 * Ms).left);
    EXPECT_EQ(wire.queue.ticketState(note, wire.now).shortResult, 0);

    // Still stalled: the program change that waited in the output fails in turn, with its
    // own report; the note that had reached the port stands.
    wire.queue.stall(MidiErrNotReady, 4, 3);
    failures = wire.queue.takeFailures();
    EXPECT_EQ(failures.shortResult, MidiErrNotReady);
    EXPECT_EQ(failures.longResult, 0) << "told once for each kind";
    EXPECT_EQ(wire.queue.ticketState(note, wire.now).shortResult, 0);
    EXPECT_EQ(wire.queue.ticketState(change, wire.now).shortResult, MidiErrNotReady);
    EXPECT_TRUE(wire.queue.ticketState(change, wire.now + 1000 * Ms).left) << "nothing more to wait for";
    // Both kinds have failed: nothing more goes, and nothing is reported again (a write that
    // fails meanwhile, a damaged dump, the destination going).
    wire.queue.push(wire.now, MidiMsgKind::Short, QByteArray("\x80\x3C\x40", 3));
    const size_t after = wire.written.size();
    wire.run();
    EXPECT_EQ(wire.written.size(), after);
    MidiPiece late;
    late.kind = MidiMsgKind::Short;
    wire.queue.written(late, MidiErrNotReady);
    wire.queue.failLeaving(MidiMsgKind::Long, MidiErrGeneral);
    wire.queue.abort(MidiErrNoDevice);
    EXPECT_FALSE(wire.queue.takeFailures().any());
}

TEST(MidiOutQueue, WhatAStallLosesIsWhatTheOutputHadNotSettled)
{
    struct Case {
        const char* what;
        uint64_t settledBefore; // pieces settled when the stall is told
        uint64_t played;        // ... and handed to the port
        int longResult;
        int shortResult;
    };
    // Written: a 300-byte dump in two pieces (1, 2), a note (3), a 10-byte dump (4).
    const Case cases[] = {
        {"all settled: nothing lost", 4, 4, 0, 0},
        {"the last dump in the port, not settled", 3, 4, MidiErrNotReady, 0},
        {"the note and the last dump in the port", 2, 4, MidiErrNotReady, 0},
        {"the note not taken yet", 2, 2, MidiErrNotReady, MidiErrNotReady},
        {"the first dump's last piece not settled", 1, 4, MidiErrNotReady, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWire wire;
        wire.settles = false;
        const MidiTicket first = wire.push(0, MidiMsgKind::Long, sysEx(300, 'A'));
        wire.queue.push(0, MidiMsgKind::Short, QByteArray("\x90\x3C\x40", 3));
        const MidiTicket second = wire.queue.push(0, MidiMsgKind::Long, sysEx(10, 'B'));
        wire.run();
        ASSERT_EQ(wire.queue.writtenPieces(), 4u);
        wire.queue.settled(c.settledBefore);
        wire.queue.stall(MidiErrNotReady, 4, c.played);
        const MidiSendFailures failures = wire.queue.takeFailures();
        EXPECT_EQ(failures.longResult, c.longResult);
        EXPECT_EQ(failures.shortResult, c.shortResult);
        // The oldest dump not settled is where the failure starts.
        EXPECT_EQ(wire.queue.ticketState(first, wire.now).longResult, c.settledBefore < 2 ? c.longResult : 0);
        EXPECT_EQ(wire.queue.ticketState(second, wire.now).longResult, c.longResult);
        EXPECT_TRUE(wire.queue.ticketState(second, wire.now + 1000 * Ms).left);
    }

    // A write that the output took before the stall was told, reported only after it: lost
    // with the others, and the rest of its message is not sent.
    FakeWire racing;
    racing.settles = false;
    racing.push(0, MidiMsgKind::Long, sysEx(600, 'C'));
    const MidiQueueStep step = racing.queue.next(0);
    ASSERT_EQ(step.kind, MidiQueueStep::Write);
    racing.queue.stall(MidiErrNotReady, 1, 0);
    EXPECT_FALSE(racing.queue.takeFailures().any()) << "nothing the queue knew of was lost";
    racing.queue.written(step.piece, MidiOk);
    EXPECT_EQ(racing.queue.takeFailures().longResult, MidiErrNotReady);
    racing.run();
    EXPECT_TRUE(racing.written.empty()) << "the rest of the dump is dropped";
}

TEST(MidiOutQueue, ADamagedDumpFailsFromItsOldestPieceNotSettled)
{
    // Dump A has been written whole and dump B has begun, when the output finds that bytes in
    // its last cycles may be lost: A, not settled yet, fails with B; what settled before stands,
    // and so does the dump C after them: a doubt stops nothing.
    FakeWire wire;
    wire.settles = false;
    const MidiTicket before = wire.push(0, MidiMsgKind::Long, sysEx(10, 'Z'));
    wire.run();
    wire.queue.settled(wire.queue.writtenPieces());
    const MidiTicket a = wire.queue.push(wire.now, MidiMsgKind::Long, sysEx(300, 'A'));
    const MidiTicket b = wire.queue.push(wire.now, MidiMsgKind::Long, sysEx(600, 'B'));
    wire.run(wire.now + 200 * Ms);
    ASSERT_EQ(fills(wire.joined()), "ZAB");
    wire.queue.failLeaving(MidiMsgKind::Long, MidiErrGeneral);
    EXPECT_EQ(wire.queue.ticketState(before, wire.now).longResult, 0);
    EXPECT_EQ(wire.queue.ticketState(a, wire.now).longResult, MidiErrGeneral);
    EXPECT_EQ(wire.queue.ticketState(b, wire.now).longResult, MidiErrGeneral);
    const size_t written = wire.written.size();
    wire.run();
    EXPECT_EQ(wire.written.size(), written) << "the rest of B is not sent";
    EXPECT_EQ(wire.queue.takeFailures().longResult, MidiErrGeneral);
    const MidiTicket c = wire.queue.push(wire.now, MidiMsgKind::Long, sysEx(10, 'C'));
    wire.run();
    wire.queue.settled(wire.queue.writtenPieces());
    EXPECT_EQ(fills(wire.joined()), "ZABC");
    EXPECT_TRUE(wire.queue.ticketState(c, wire.now + 1000 * Ms, b).left);
    EXPECT_EQ(wire.queue.ticketState(c, wire.now, b).longResult, 0);
    EXPECT_EQ(wire.queue.ticketState(c, wire.now, before).longResult, MidiErrGeneral) << "A and B among its data";
    EXPECT_FALSE(wire.queue.takeFailures().any()) << "told once";
}

TEST(MidiOutQueue, AChangeThatLeftBeforeItsPauseWasHandedOverCountsInThePausesMark)
{
    // A parameter change is taken by a quick sender before its pause is handed over, so the
    // pause has no queued message of its unit to join. The mark after the pause (the caller's
    // last ticket) still covers the change: should the change's bytes be found damaged, the
    // mark fails, with or without an `after` from before the change; otherwise it leaves.
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged);
        FakeWire wire;
        wire.settles = false;
        const MidiTicket before = wire.push(0, MidiMsgKind::Long, sysEx(10, 'Z'));
        wire.run();
        wire.queue.settled(wire.queue.writtenPieces());
        const MidiValueTag tag{0x1007, 42, false};
        wire.push(wire.now + 100 * Ms, MidiMsgKind::Long, sysEx(10, 'C'), tag);
        wire.run(wire.now);
        ASSERT_EQ(fills(wire.joined()), "ZC") << "the change has been written";
        const MidiTicket mark = wire.push(wire.now, MidiMsgKind::Long, QByteArray(20, '\0'), tag);
        const MidiTicket dump = wire.push(wire.now, MidiMsgKind::Long, sysEx(600, 'D'));
        wire.run(wire.now + 10 * Ms);
        if (damaged)
            wire.queue.failLeaving(MidiMsgKind::Long, MidiErrGeneral);
        wire.run();
        wire.queue.settled(wire.queue.writtenPieces());
        const int64_t later = wire.now + 1000 * Ms;
        for (const MidiTicket after : {MidiNoTicket, before}) {
            const MidiTicketState state = wire.queue.ticketState(mark, later, after);
            EXPECT_EQ(state.longResult, damaged ? MidiErrGeneral : 0) << "after " << after;
            EXPECT_TRUE(state.left);
        }
        EXPECT_EQ(wire.queue.ticketState(dump, later, mark).longResult, damaged ? MidiErrGeneral : 0);
    }
}

TEST(MidiOutQueue, AValueThatTookAnOlderTicketFailsWhenWhatLeftBeforeItFails)
{
    // A value of X waits behind a dump, then a value of Y; a newer value of X drops the older
    // one and goes to the end with its ticket, so it carries a lower ticket than Y's in front
    // of it. Whatever fails Y's message and the long messages after it fails that ticket too:
    // a transfer that waits for it must not end as arrived.
    const MidiValueTag x{0x410002, 0, false};
    const MidiValueTag y{0x410003, 0, false};
    struct Case {
        const char* what;
        bool damaged; // Y and X written, then found damaged; otherwise Y's write fails
    };
    for (const Case c : {Case{"Y's write fails", false}, Case{"the pieces in flight are damaged", true}}) {
        SCOPED_TRACE(c.what);
        FakeWire wire;
        wire.settles = !c.damaged;
        wire.push(0, MidiMsgKind::Long, sysEx(300, 'D'));
        wire.run(0);
        wire.queue.push(1 * Ms, MidiMsgKind::Long, sysEx(10, 'A'), x);
        const MidiTicket yTicket = wire.queue.push(1 * Ms, MidiMsgKind::Long, sysEx(10, 'B'), y);
        const MidiTicket xTicket = wire.queue.push(2 * Ms, MidiMsgKind::Long, sysEx(10, 'C'), x);
        ASSERT_LT(xTicket, yTicket);
        if (!c.damaged) {
            wire.result = [](const MidiPiece& p) { return p.bytes[1] == 'B' ? MidiErrNotReady : MidiOk; };
            wire.run();
            EXPECT_EQ(fills(wire.joined()), "DB");
        } else {
            wire.run();
            wire.queue.settled(2); // the dump's pieces
            EXPECT_EQ(fills(wire.joined()), "DBC");
            wire.queue.failLeaving(MidiMsgKind::Long, MidiErrGeneral);
            wire.queue.settled(wire.queue.writtenPieces()); // the cycles ran on afterwards
        }
        const MidiTicketState state = wire.queue.ticketState(xTicket, wire.now + 1000 * Ms);
        EXPECT_TRUE(state.left);
        EXPECT_NE(state.longResult, 0) << "the newer X was dropped or damaged";
    }
}

TEST(MidiOutQueue, ALongPieceWrittenWhileItsKindFailedFailsToo)
{
    // The sender writes a message's last piece while another thread tells the queue that the
    // long data leaving was damaged, or that the destination went: the piece, reported
    // written only afterwards, is not known to arrive either.
    const MidiValueTag x{0x410002, 0, false};
    const MidiValueTag y{0x410003, 0, false};
    struct Case {
        const char* what;
        std::function<void(MidiOutQueue&)> fault;
        int result;
    };
    // (Bytes in flight damaged are a doubt about what the output had taken: C, taken after,
    // goes whole, and so its value arrives.)
    const Case cases[] = {
        {"damaged", [](MidiOutQueue& q) { q.failLeaving(MidiMsgKind::Long, MidiErrGeneral); }, 0},
        {"destination gone", [](MidiOutQueue& q) { q.abort(MidiErrNoDevice); }, MidiErrNoDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // B (a value of Y) is written and not settled; C, a newer value of X that took the
        // ticket of one waiting before B, is being written.
        FakeWire wire;
        wire.settles = false;
        wire.push(0, MidiMsgKind::Long, sysEx(10, 'D'));
        wire.run(0);
        wire.queue.settled(1);
        wire.queue.push(0, MidiMsgKind::Long, sysEx(10, 'A'), x);
        wire.queue.push(0, MidiMsgKind::Long, sysEx(10, 'B'), y);
        const MidiTicket cTicket = wire.queue.push(0, MidiMsgKind::Long, sysEx(10, 'C'), x);
        wire.run(5 * Ms); // D and B take 3.2 ms each on the wire
        ASSERT_EQ(fills(wire.joined()), "DB");
        const MidiQueueStep step = wire.queue.next(7 * Ms);
        ASSERT_EQ(step.kind, MidiQueueStep::Write);
        c.fault(wire.queue);
        wire.queue.written(step.piece, MidiOk);
        wire.queue.settled(wire.queue.writtenPieces());
        const MidiTicketState state = wire.queue.ticketState(cTicket, wire.now + 1000 * Ms);
        EXPECT_TRUE(state.left);
        EXPECT_EQ(state.longResult, c.result);
    }
}

TEST(MidiOutQueue, BytesTheOutputWroteOfItsOwnTakeTheWireBeforeWhatComesNext)
{
    // After a dump's last piece the output passed on 100 bytes of thru (a hold's): the next
    // message, queued at once, starts only once they too have left the wire, and its spacing
    // after the piece before says so; a message handed over after they left starts at once.
    FakeWire wire;
    wire.push(0, MidiMsgKind::Long, sysEx(100, 'a'));
    wire.push(0, MidiMsgKind::Long, sysEx(50, 'b'));
    MidiQueueStep step = wire.queue.next(wire.now);
    ASSERT_EQ(step.kind, MidiQueueStep::Write);
    wire.queue.written(step.piece, 0);
    wire.queue.settled(wire.queue.writtenPieces());
    wire.queue.occupyWire(wire.now, 100);
    wire.run();
    EXPECT_EQ(wire.startOfSysEx('b'), (100 + 100) * MidiWireMicrosPerByte);
    ASSERT_FALSE(wire.pieces.empty());
    EXPECT_EQ(wire.pieces.back().minGapMicros, (100 + 100) * MidiWireMicrosPerByte);

    wire.queue.occupyWire(wire.now, 10);
    wire.push(wire.now + 50 * MidiWireMicrosPerByte + 10 * MidiWireMicrosPerByte, MidiMsgKind::Short, chars({char(0x90), 0x3C, 0x40}));
    const int64_t handed = wire.now;
    wire.run();
    EXPECT_EQ(wire.startOf(char(0x90)), handed);
}
