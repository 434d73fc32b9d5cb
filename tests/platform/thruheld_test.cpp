// The rule of what a held thru passes on after a long message (platform/thruheld.h), without
// a MIDI system: what is played when, and what leaves once the message has left.
#include "platform/thruheld.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace v40;

namespace {

struct Played {
    int64_t ms;
    const char* hex;
    int source = 0;
};

QByteArray Bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

void Add(ThruHeld& held, const Played& p)
{
    const QByteArray bytes = Bytes(p.hex);
    ASSERT_TRUE(held.add(p.ms * 1000, reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size(), p.source));
}

// What leaves at `endMs`, as hex.
std::vector<std::string> Release(ThruHeld& held, int64_t endMs)
{
    held.settle(endMs * 1000);
    std::vector<std::string> out;
    ThruHeld::Message m;
    while (held.front(m)) {
        out.push_back(QByteArray(reinterpret_cast<const char*>(m.bytes), static_cast<qsizetype>(m.size)).toHex(' ').toStdString());
        held.pop();
    }
    return out;
}

} // namespace

TEST(ThruHeld, PassesOnWhatWasPlayedLastWholeAndOfWhatCameBeforeOnlyWhatTheInstrumentShouldEndWith)
{
    struct Case {
        const char* name;
        std::vector<Played> played;
        int64_t endMs;
        std::vector<std::string> passed;
    };
    const std::vector<Case> cases = {
        {"a hold shorter than the recent span passes everything on, in order",
         {{0, "903c64"}, {20, "904064"}, {40, "b0407f"}, {80, "803c40"}},
         90,
         {"90 3c 64", "90 40 64", "b0 40 7f", "80 3c 40"}},
        {"what was played in the last 100 ms passes whole; a note struck and released earlier does not",
         {{0, "903c64"}, {50, "803c40"}, {950, "904064"}, {960, "b0407f"}, {990, "e00050"}},
         1000,
         {"90 40 64", "b0 40 7f", "e0 00 50"}},
        {"a key struck before the hold and released during it ends its note",
         {{100, "803c40"}, {150, "903c00"}},
         2000,
         {"90 3c 00"}},
        {"a key released, struck again and released earlier ends its note once",
         {{100, "803c40"}, {200, "903c64"}, {300, "803c40"}, {400, "903c64"}, {500, "803c40"}},
         2000,
         {"80 3c 40"}},
        {"a key struck earlier and still down at the end does not sound",
         {{100, "903c64"}},
         2000,
         {}},
        {"the same note on two channels is two notes",
         {{100, "803c40"}, {110, "813c40"}, {120, "903e64"}},
         2000,
         {"80 3c 40", "81 3c 40"}},
        {"the last value of each controller, pitch bend and pressure, where it was played last",
         {{100, "b0070a"}, {150, "e00040"}, {200, "b00714"}, {250, "d01e"}, {300, "e00050"}, {350, "b00105"},
          {400, "a03c20"}, {450, "a03c00"}},
         2000,
         {"b0 07 14", "d0 1e", "e0 00 50", "b0 01 05", "a0 3c 00"}},
        {"a pedal pressed earlier is not sent, its last release is",
         {{100, "b0407f"}, {200, "b04000"}, {300, "b0407f"}, {400, "b04000"}, {500, "b0437f"}, {600, "b0427f"}},
         2000,
         {"b0 40 00"}},
        {"the bank and program selected last",
         {{100, "b00001"}, {110, "c005"}, {200, "b00002"}, {210, "c007"}, {300, "c109"}},
         2000,
         {"b0 00 02", "c0 07", "c1 09"}},
        {"data entry and the parameter numbers it sets are kept whole, in order",
         {{100, "b06500"}, {110, "b06400"}, {120, "b00602"}, {130, "b0657f"}, {140, "b0647f"}},
         2000,
         {"b0 65 00", "b0 64 00", "b0 06 02", "b0 65 7f", "b0 64 7f"}},
        {"All Notes Off and the channel modes are values of their own",
         {{100, "b07b00"}, {200, "b07900"}, {300, "b07b00"}},
         2000,
         {"b0 79 00", "b0 7b 00"}},
        {"timing, Start and Continue played earlier are not sent, Stop is; recent timing is",
         {{100, "f8"}, {110, "fa"}, {120, "fc"}, {130, "fe"}, {140, "fb"}, {150, "f108"}, {990, "f8"}},
         1000,
         {"fc", "f8"}},
        {"song position and song select: the last of each",
         {{100, "f20000"}, {110, "f301"}, {120, "f21000"}},
         2000,
         {"f3 01", "f2 10 00"}},
        {"System Exclusive messages are kept whole, in order",
         {{100, "f07e7f0601f7"}, {200, "b0070a"}, {300, "f07e7f0602f7"}},
         2000,
         {"f0 7e 7f 06 01 f7", "b0 07 0a", "f0 7e 7f 06 02 f7"}},
        {"what was played earlier leaves before what was played last",
         {{100, "b00701"}, {950, "904064"}, {960, "b00702"}, {970, "804040"}},
         1000,
         {"b0 07 01", "90 40 64", "b0 07 02", "80 40 40"}},
        {"exactly 100 ms before the end is recent",
         {{900, "904064"}, {899, "904164"}},
         1000,
         {"90 40 64", "90 41 64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThruHeld held;
        for (const Played& p : c.played)
            Add(held, p);
        EXPECT_EQ(Release(held, c.endMs), c.passed);
        EXPECT_TRUE(held.empty());
    }
}

TEST(ThruHeld, SettledAsTimeGoesOnAHoldOfMinutesStaysSmallAndEndsEveryNoteItHeard)
{
    // Four channels, a note struck every 20 ms and released 60 ms later, a controller moved
    // now and then, for ten minutes: every message is kept (nothing is lost for room), and
    // what leaves at the end is the last moment's playing and one Note Off for the key held
    // from before the hold.
    ThruHeld held;
    Add(held, {0, "803c40"}); // the key struck before the hold is released
    int64_t ms = 1;
    const auto message = [](int status, int k, int data2) {
        return std::array<uint8_t, 3>{static_cast<uint8_t>(status | k % 4), static_cast<uint8_t>(0x30 + k % 24),
                                      static_cast<uint8_t>(data2)};
    };
    for (int k = 0; k < 30000; ++k, ms += 20) {
        if (k >= 3) {
            ASSERT_TRUE(held.add(ms * 1000, message(0x80, k - 3, 0x40).data(), 3)); // struck 60 ms ago
        }
        ASSERT_TRUE(held.add(ms * 1000, message(0x90, k, 0x64).data(), 3));
        if (k % 7 == 0) {
            const uint8_t wheel[3] = {static_cast<uint8_t>(0xB0 | k % 4), 1, static_cast<uint8_t>(k % 128)};
            ASSERT_TRUE(held.add(ms * 1000, wheel, 3));
        }
        held.settle(ms * 1000);
    }
    const std::vector<std::string> passed = Release(held, ms);
    ASSERT_FALSE(passed.empty());
    EXPECT_EQ(passed.front(), "80 3c 40");
    EXPECT_LE(passed.size(), 30u);
    int noteOns = 0;
    for (const std::string& m : passed)
        noteOns += m.rfind("9", 0) == 0 ? 1 : 0;
    EXPECT_LE(noteOns, 6) << "only those of the last 100 ms";
}

TEST(ThruHeld, AnInputNoLongerRoutedSendsNoHeldStartOfASound)
{
    // Two keyboards; the second one's thru goes while keys of both are down: its held Note On
    // and pedal are not sent (their release would never pass), its Note Off is, and the first
    // keyboard's playing is untouched.
    ThruHeld held;
    for (const Played& p : std::vector<Played>{{10, "903c64", 0},
                                               {20, "904064", 1},
                                               {30, "b0407f", 1},
                                               {40, "804040", 1},
                                               {50, "904364", 1},
                                               {60, "b0017f", 1}})
        Add(held, p);
    held.dropStarts(1);
    EXPECT_EQ(Release(held, 80), (std::vector<std::string>{"90 3c 64", "80 40 40", "b0 01 7f"}));

    // Every input: the output closes.
    Add(held, {100, "903c64", 0});
    Add(held, {110, "904064", 1});
    Add(held, {120, "803c40", 0});
    held.dropStarts(-1);
    EXPECT_EQ(Release(held, 130), (std::vector<std::string>{"80 3c 40"}));

    // A Note Off put under the rule for what was played earlier, after its Note On was dropped
    // so, ends nothing and is not sent either.
    Add(held, {1000, "903c64", 0});
    Add(held, {1010, "803c40", 0});
    held.dropStarts(0);
    EXPECT_EQ(Release(held, 2000), std::vector<std::string>{});
}

TEST(ThruHeld, BeyondItsRoomTheOldestRecentMessagesComeUnderTheRuleAndOnlyThenIsAMessageRefused)
{
    // More than Capacity messages within the recent span (a flood no keyboard plays): the
    // oldest are put under the rule early, so every Note Off still leaves.
    ThruHeld held;
    for (int k = 0; k < 3 * ThruHeld::Capacity; ++k) {
        const uint8_t note = static_cast<uint8_t>(k % 128);
        const uint8_t on[3] = {0x90, note, 0x64};
        const uint8_t off[3] = {0x80, note, 0x40};
        ASSERT_TRUE(held.add(k, on, 3));
        ASSERT_TRUE(held.add(k, off, 3));
    }
    const std::vector<std::string> passed = Release(held, 0);
    std::vector<std::string> sounding;
    for (const std::string& m : passed) {
        if (m.rfind("90", 0) == 0) {
            sounding.push_back(m.substr(3, 2));
        } else {
            std::erase(sounding, m.substr(3, 2));
        }
    }
    EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes left sounding";
    EXPECT_LE(passed.size(), static_cast<size_t>(ThruHeld::Capacity));

    // System Exclusive messages are kept whole: once they fill the room, the next is refused.
    QByteArray sysex(1000, 0x01);
    sysex[0] = char(0xF0);
    sysex[999] = char(0xF7);
    const auto* bytes = reinterpret_cast<const uint8_t*>(sysex.constData());
    int kept = 0;
    while (held.add(0, bytes, sysex.size()))
        ++kept;
    EXPECT_EQ(kept, ThruHeld::ByteCapacity / 1000);
    EXPECT_EQ(Release(held, 1000).size(), static_cast<size_t>(kept));
}

TEST(ThruHeld, WhatIsPlayedWhileTheHeldMessagesLeaveFollowsThem)
{
    // A server's cycle passes on part of what is held; what is played meanwhile comes after.
    ThruHeld held;
    Add(held, {10, "903c64"});
    Add(held, {20, "803c40"});
    held.settle(30000);
    ThruHeld::Message m;
    ASSERT_TRUE(held.front(m));
    EXPECT_EQ(m.time, 10000);
    held.pop();
    Add(held, {40, "904064"});
    std::vector<std::string> rest = Release(held, 50);
    EXPECT_EQ(rest, (std::vector<std::string>{"80 3c 40", "90 40 64"}));
    EXPECT_TRUE(held.empty());
}

TEST(ThruHeld, StartsOfASound)
{
    struct Case {
        const char* hex;
        bool starts;
    };
    for (const Case c : {Case{"903c64", true}, Case{"903c00", false}, Case{"803c40", false}, Case{"b0407f", true},
                         Case{"b04040", true}, Case{"b0403f", false}, Case{"b0457f", true}, Case{"b0467f", false},
                         Case{"fa", true}, Case{"fb", true}, Case{"fc", false}, Case{"e00040", false}}) {
        SCOPED_TRACE(c.hex);
        const QByteArray bytes = Bytes(c.hex);
        EXPECT_EQ(ThruStartsSound(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()), c.starts);
    }
}
