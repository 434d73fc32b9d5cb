// End to end over a real MIDI server (see support/jackfixture.h): what the program's MIDI
// layer sends arrives whole, paced at the wire rate, and MIDI thru passes the keyboard.
#include "midi/mididevices.h"
#include "midi/midimodes.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "platform/midijack.h"
#include "platform/midioutqueue.h"
#include "support/devicestream.h"
#include "support/thruplaying.h"
#include "support/jackfixture.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

using namespace v40;
using test::WaitFor;

namespace {

using JackEndToEnd = test::JackFixture;

} // namespace

TEST_F(JackEndToEnd, ModeChangeBankDumpAndThru)
{
    // The program's output on the instrument's port: a mode change and a 12002-byte
    // arrangement bank dump arrive whole and in order.
    openInstrumentOutput();
    if (HasFatalFailure())
        return;

    TxModeArrPlay();
    QByteArray records(10496, 0);
    for (int i = 0; i < records.size(); ++i)
        records[i] = static_cast<char>((i * 37 + i / 164) & 0xFF);
    SysExPack7(records);
    MidiHdr = SysExHdr() + QByteArray(1, char(SysExArrBankDump)) + MidiHdr + QByteArray(1, char(0xF7));
    ASSERT_EQ(MidiHdr.size(), 12002);
    const QByteArray dump = MidiHdr;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(MidiTxSysEx(), 0);
    EXPECT_LT(timer.elapsed(), 200); // queued, not waited for
    MidiHdr.fill(0); // the layer sends its own copy

    const QByteArray expected = ModeChangeMsg(0x0A) + dump;
    const QByteArray got = instrument->waitFor(static_cast<int>(expected.size()), 15000);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes received differ from the bytes sent";
    // Paced at the wire rate: 12009 bytes take about 3.8 s.
    EXPECT_GE(timer.elapsed(), (expected.size() - MidiPieceMax) * MidiWireMicrosPerByte / 1000);
    EXPECT_TRUE(boxes.shown().empty());

    // MIDI thru: the keyboard's port connected to the instrument's port inside JACK passes
    // what is played without the program reading it.
    instrument->clear();
    MidiInDev = idOf(MidiInCaps, MidiInCount, instrument->srcName());
    ASSERT_GE(MidiInDev, 0) << listed(MidiInCaps, MidiInCount);
    ASSERT_EQ(MidiInOpen(), 0);
    ASSERT_EQ(MidiThruConnect(), 0);
    ASSERT_EQ(MidiInStart(), 0);
    EXPECT_TRUE(instrument->becomes(true, instrument->srcName(), instrument->sinkName()));

    const QByteArray note("\x90\x3C\x64", 3);
    instrument->play(note);
    EXPECT_EQ(instrument->waitFor(3, 5000), note);

    // Closing the input removes the connection the program made.
    ASSERT_EQ(MidiInClose(), 0);
    EXPECT_TRUE(instrument->becomes(false, instrument->srcName(), instrument->sinkName()));
}

TEST_F(JackEndToEnd, OutputClosedRightAfterASendDeliversItOnce)
{
    // The receiver reads the output port's buffer in every cycle until the port is gone: the
    // last events must not be handed over again while the output closes.
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    ASSERT_EQ(MidiOutClose(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // about ten cycles
    EXPECT_EQ(instrument->received().toHex(' '), QByteArray("90 3c 40"));
}

TEST_F(JackEndToEnd, AnOutputOpenedWhileACycleRunsLateIsNotTakenForAGoneReceiver)
{
    // A new connection shows in the program's view of the server only after the server's
    // next cycle; a cycle that runs late (a loaded machine) must not make the just opened
    // output look as if its receiver had gone, which the first dump then reported as a
    // device error.
    instrument->stall(600); // the synchronous server's cycle waits for this client
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    MidiHdr = test::Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x06, 0xF7});
    EXPECT_EQ(MidiTxSysEx(), 0);
    EXPECT_EQ(instrument->waitFor(7, 15000).toHex(' '), QByteArray("f0 42 30 4d 4e 06 f7"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(JackEndToEnd, EachPieceKeepsTheSpacingItWaitsForSoPausesAndTheWireRateHold)
{
    // Program parameter changes handed over at once leave one after another, each followed by
    // its pause; a dump leaves in pieces at the wire rate. Each placed its least spacing
    // after the piece it waits for, they keep that spacing on the receiver's clock, though
    // several are handed over to the server within one cycle.
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    constexpr int Changes = 24;
    for (int p = 0; p < Changes; ++p)
        TxPrgParam(1, p, p); // distinct parameters: none replaces another
    QByteArray dump(1300, char(0x11));
    dump[0] = char(0xF0);
    dump[dump.size() - 1] = char(0xF7);
    MidiHdr = dump;
    ASSERT_EQ(MidiTxSysEx(), 0);
    const int expectedBytes = Changes * 10 + static_cast<int>(dump.size());
    ASSERT_EQ(instrument->waitFor(expectedBytes, 15000).size(), expectedBytes);

    const std::vector<test::JackTestClient::Event> events = instrument->events();
    ASSERT_EQ(events.size(), static_cast<size_t>(Changes + (dump.size() + MidiPieceMax - 1) / MidiPieceMax));
    const double framesPerMicro = 48000 / 1e6; // the test server's rate
    // A change and its pause: 30 bytes on the wire; a piece of a dump: 256 bytes.
    const auto least = [&](int bytes) { return static_cast<int64_t>(bytes * MidiWireMicrosPerByte * framesPerMicro) - 1; };
    for (size_t i = 1; i < events.size(); ++i) {
        const bool inDump = i > static_cast<size_t>(Changes);
        const int64_t spacing = events[i].frame - events[i - 1].frame;
        EXPECT_GE(spacing, inDump ? least(MidiPieceMax) : least(30))
            << "event " << i << " (" << events[i].bytes.left(6).toHex(' ').toStdString() << ")";
    }
}

TEST_F(JackEndToEnd, ANoteHandedToAnIdleWireArrivesWithinAPeriodAfterABurst)
{
    // After a burst that kept the wire busy for a while, each note handed over on an idle
    // wire goes out at the start of the next cycle: at a random moment of the period, it
    // arrives half a period later, in the median, and never a delay of the burst later.
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    jack_status_t status{};
    jack_client_t* clock = jack_client_open("v40clock", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                            &status, server.name.constData());
    ASSERT_NE(clock, nullptr);
    const int64_t period = jack_get_buffer_size(clock);
    for (int k = 0; k < 100; ++k) {
        MidiShortMsg = 0x403C90;
        MidiTxShort();
    }
    ASSERT_EQ(instrument->waitFor(300, 15000).size(), 300);
    std::mt19937 rng(41);
    std::vector<int64_t> delays;
    for (int k = 0; k < 21; ++k) {
        // A random moment of the period (not a wait for anything).
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(5000, 30000)(rng)));
        const int64_t handed = jack_frame_time(clock);
        MidiShortMsg = 0x403C80;
        MidiTxShort();
        const int count = 303 + 3 * k;
        ASSERT_EQ(instrument->waitFor(count, 15000).size(), count);
        delays.push_back(instrument->events().back().frame - handed);
    }
    jack_client_close(clock);
    std::sort(delays.begin(), delays.end());
    EXPECT_LT(delays[delays.size() / 2], period) << "median of " << delays.front() << " .. " << delays.back() << " frames";
}

TEST_F(JackEndToEnd, ANoteAfterADumpArrivesWithinAPeriodOfItsHandOverOrOfTheDumpsEnd)
{
    // A global dump (481 bytes, 153.9 ms on the wire), then a note handed over once it has
    // left, on either side of a second after the dump's own hand-over: the note arrives
    // within a period of its hand-over (the median), never after a rest behind the dump. (A
    // loaded machine may hold the dump up past the note's hand-over: the note is then timed
    // from the end of the dump's last piece on the wire.) A note handed over while a bank
    // leaves arrives as soon as the bank's last piece has left.
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    jack_status_t status{};
    jack_client_t* clock = jack_client_open("v40clock", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                            &status, server.name.constData());
    ASSERT_NE(clock, nullptr);
    const int64_t period = jack_get_buffer_size(clock);
    const double framesPerMicro = jack_get_sample_rate(clock) / 1e6;
    const auto frames = [&](int64_t micros) { return static_cast<int64_t>(micros * framesPerMicro); };
    QByteArray global(481, char(0x11));
    global[0] = char(0xF0);
    global[global.size() - 1] = char(0xF7);
    int count = 0;
    std::vector<int64_t> delays;
    for (const int afterMs : {160, 300, 600, 999, 1001, 1300, 160, 999, 1001}) {
        MidiHdr = global;
        MidiHdrTag = {MidiValueKey(SysExGblDump, 1), 0, true};
        const auto dumpHanded = std::chrono::steady_clock::now();
        ASSERT_EQ(MidiTxSysEx(), 0);
        std::this_thread::sleep_until(dumpHanded + std::chrono::milliseconds(afterMs));
        const int64_t handed = jack_frame_time(clock);
        TxNoteOn(0, 60, 100);
        count += static_cast<int>(global.size()) + 3;
        ASSERT_EQ(instrument->waitFor(count, 15000).size(), count);
        const std::vector<test::JackTestClient::Event> events = instrument->events();
        ASSERT_GE(events.size(), 2u);
        const test::JackTestClient::Event& lastPiece = events[events.size() - 2];
        const int64_t wireFree = lastPiece.frame + frames(lastPiece.bytes.size() * MidiWireMicrosPerByte);
        delays.push_back(events.back().frame - std::max(handed, wireFree));
        EXPECT_LT(delays.back(), frames(481 * MidiWireMicrosPerByte))
            << afterMs << " ms after the dump, handed over " << wireFree - handed << " frames before the wire was free";
    }
    std::vector<int64_t> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LT(sorted[sorted.size() / 2], period) << "median of " << sorted.front() << " .. " << sorted.back() << " frames";

    // A bank (12,002 bytes: its last piece 226 bytes) and a note handed over a second into it.
    QByteArray bank(12002, char(0x22));
    bank[0] = char(0xF0);
    bank[bank.size() - 1] = char(0xF7);
    MidiHdr = bank;
    const auto bankHanded = std::chrono::steady_clock::now();
    ASSERT_EQ(MidiTxSysEx(), 0);
    std::this_thread::sleep_until(bankHanded + std::chrono::milliseconds(1000));
    TxNoteOn(0, 62, 100);
    count += static_cast<int>(bank.size()) + 3;
    ASSERT_EQ(instrument->waitFor(count, 15000).size(), count);
    const std::vector<test::JackTestClient::Event> events = instrument->events();
    ASSERT_GE(events.size(), 2u);
    const int64_t afterBank = events.back().frame - events[events.size() - 2].frame;
    EXPECT_GE(afterBank, frames(226 * MidiWireMicrosPerByte) - 1) << "not before the bank's last piece has left";
    EXPECT_LT(afterBank, frames(226 * MidiWireMicrosPerByte) + 2 * period) << "and no rest after it";
    jack_client_close(clock);
}

TEST_F(JackEndToEnd, TheStartsCountTakesThePortsListedAtTheOpenAndLaterCountsListAnew)
{
    // The fixture counted as the start does, from the lists the client made as it opened:
    // the same devices, in the same order, as listing them now gives.
    const auto names = [](const std::array<QString, MidiDevIdMax + 1>& caps, int count) {
        return QStringList(caps.begin(), caps.begin() + count);
    };
    const QStringList outputs = names(MidiOutCaps, MidiOutCount);
    const QStringList inputs = names(MidiInCaps, MidiInCount);
    EXPECT_TRUE(outputs.contains(instrument->sinkName())) << outputs.join(", ").toStdString();
    EXPECT_TRUE(inputs.contains(instrument->srcName())) << inputs.join(", ").toStdString();
    MidiOutCountDevices();
    MidiInCountDevices();
    EXPECT_EQ(names(MidiOutCaps, MidiOutCount), outputs);
    EXPECT_EQ(names(MidiInCaps, MidiInCount), inputs);

    // A device that comes later is in the next count.
    jack_status_t status{};
    jack_client_t* late = jack_client_open("v40late", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                           &status, server.name.constData());
    ASSERT_NE(late, nullptr);
    ASSERT_NE(jack_port_register(late, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0), nullptr);
    ASSERT_NE(jack_port_register(late, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0), nullptr);
    MidiOutCountDevices();
    MidiInCountDevices();
    EXPECT_TRUE(names(MidiOutCaps, MidiOutCount).contains(QStringLiteral("v40late:in")));
    EXPECT_TRUE(names(MidiInCaps, MidiInCount).contains(QStringLiteral("v40late:out")));
    jack_client_close(late);
}

namespace {

// A dump whose data bytes count up: by default a bank of 12,002 bytes (3.84 s on the wire).
QByteArray Bank(int size = 12002)
{
    QByteArray bank(size, 0);
    for (int i = 1; i < bank.size() - 1; ++i)
        bank[i] = static_cast<char>(i % 0x7F);
    bank[0] = char(0xF0);
    bank[bank.size() - 1] = char(0xF7);
    return bank;
}

QByteArray Note(int status, int key, int velocity)
{
    const char bytes[] = {static_cast<char>(status), static_cast<char>(key), static_cast<char>(velocity)};
    return QByteArray(bytes, 3);
}

// Keys struck and released one after the other on a client's "src" every `stepMs`, from the
// player's start until stop(), which ends with a release.
class KeyPlayer {
public:
    KeyPlayer(test::JackTestClient& client, int stepMs)
        : thread_([this, &client, stepMs] {
            for (int k = 0; !stop_.load() || k % 2 == 1; ++k) {
                const int key = 0x40 + (k / 2) % 24;
                played_.push_back(k % 2 == 0 ? Note(0x90, key, 0x50) : Note(0x80, key, 0x40));
                client.play(played_.back());
                std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
            }
        })
    {
    }
    ~KeyPlayer() { stop(); }
    // What was played, in order.
    std::vector<QByteArray> stop()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
        return played_;
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<QByteArray> played_;
    std::thread thread_; // last: it starts once the rest is there
};

// The fate of the data queued up to `mark`, once it has left (or 30 s have passed).
MidiTxFate FateOnceLeft(const MidiTxMark& mark)
{
    MidiTxFate fate = MidiTxFate::Leaving;
    WaitFor([&] { return (fate = MidiTxFateOf(mark)) != MidiTxFate::Leaving; }, 30000);
    return fate;
}

// The frames of the test server's clock in a microsecond.
constexpr double FramesPerMicro = 0.048;

// A JACK client's events as the thru judge takes them (support/thruplaying.h), frames as times;
// `lateFrames` added (a keyboard whose client runs after ours is heard a cycle later).
std::vector<test::TimedMidi> Timed(const std::vector<test::JackTestClient::Event>& events, int64_t lateFrames = 0)
{
    std::vector<test::TimedMidi> timed;
    for (const test::JackTestClient::Event& e : events)
        timed.push_back({e.frame + lateFrames, e.bytes});
    return timed;
}

// What is wrong in what the instrument got around `dumps`, judged against what `keys` played:
// on an asynchronous server (`lossy`) only what no server may lose; a dump that failed
// (`failed`: a doubt on a loaded machine, or a stall) arrives cut and ended by an F7.
std::vector<std::string> JudgeThru(test::JackTestClient& instrument, test::JackTestClient& keys,
                                   const std::vector<QByteArray>& dumps, bool failed = false, bool lossy = false,
                                   int64_t lateFrames = 0)
{
    test::ThruJudging judging;
    judging.perMicro = FramesPerMicro;
    judging.mayBeCut = failed;
    judging.mayLose = lossy;
    return test::JudgeThruAroundDumps(test::MessagesOf(Timed(instrument.eventsWithoutCyclesReadTwice())),
                                      Timed(keys.playedEvents(), lateFrames), dumps, judging);
}

// Waits until the keyboard `keys` has played everything handed to it and the instrument has run
// a few cycles more, so that it has what was played last (the player's releases): on a loaded
// machine that may come well after it was handed over. False when the instrument ran no more
// cycles within `ms` (the server no longer runs it).
[[nodiscard]] bool HeardAll(test::JackTestClient& keys, test::JackTestClient& instrument, int ms = 10000)
{
    EXPECT_TRUE(WaitFor([&] { return keys.playedAll(); }, 10000)) << "the keyboard did not play what it was given";
    const uint64_t cycles = instrument.cycles();
    return WaitFor([&] { return instrument.cycles() > cycles + 2; }, ms);
}

std::string First(const std::vector<std::string>& wrong)
{
    std::string text = std::to_string(wrong.size()) + " faults, the first:";
    for (size_t i = 0; i < std::min<size_t>(wrong.size(), 3); ++i)
        text += (i > 0 ? "\n - " : " ") + wrong[i];
    return text;
}

// Opens the instrument's output and the input on the port `keyboard`, with thru from it into
// the instrument, and waits until the server tells of the connection.
void OpenThru(test::JackFixture& fixture, const QString& keyboard)
{
    fixture.openInstrumentOutput();
    if (::testing::Test::HasFatalFailure())
        return;
    MidiInCountDevices();
    MidiInDev = test::JackFixture::idOf(MidiInCaps, MidiInCount, keyboard);
    ASSERT_GE(MidiInDev, 0) << test::JackFixture::listed(MidiInCaps, MidiInCount);
    ASSERT_EQ(MidiInOpen(), 0);
    ASSERT_EQ(MidiThruConnect(), 0);
    ASSERT_EQ(MidiInStart(), 0);
    ASSERT_TRUE(fixture.instrument->becomes(true, keyboard, fixture.instrument->sinkName()));
}

// The program's output on the instrument, and a keyboard of its own (a JACK client of the
// test, "v40keys") connected to it through thru.
struct JackThruDuringADump : test::JackFixture {
    std::unique_ptr<test::JackTestClient> keys;

    void SetUp() override
    {
        JackFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        keys = std::make_unique<test::JackTestClient>(server.name, "v40keys");
        ASSERT_TRUE(keys->ok());
        OpenThru(*this, keys->srcName());
    }
    // The keyboard is connected to the instrument directly (waits up to 10 s for `wanted`).
    bool direct(bool wanted = true) { return instrument->becomes(wanted, keys->srcName(), instrument->sinkName()); }
    // The keyboard is connected to a port of the program's client.
    bool captured()
    {
        for (const QString& ours : instrument->portsOf(QStringLiteral("Varudor40")))
            if (instrument->connected(keys->srcName(), ours))
                return true;
        return false;
    }
};

} // namespace

TEST_F(JackThruDuringADump, WhatIsPlayedDuringABankDumpArrivesAfterItAsTheHoldRuleSays)
{
    // With no dump leaving, a note played reaches the instrument over the direct connection.
    keys->play(Note(0x90, 0x3C, 0x64));
    EXPECT_EQ(instrument->waitFor(3, 5000).toHex(' '), QByteArray("90 3c 64"));
    keys->play(Note(0x80, 0x3C, 0x40));
    ASSERT_EQ(instrument->waitFor(6, 5000).size(), 6);
    instrument->clear();
    keys->clear();

    // Keys struck and released every 15 ms, from before a bank dump until after it: the dump
    // arrives whole and counts as sent (or, should a loaded machine make the server miss a
    // cycle of ours or stop a while, fails, shown, cut and ended by an F7), none of the keys
    // inside it, and after it what the hold
    // passes on: nothing struck more than 100 ms before its end, what was played in its last
    // 100 ms in the order played. No note sounds twice at once or is left sounding.
    const QByteArray bank = Bank();
    KeyPlayer player(*keys, 15);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    MidiHdr = bank;
    ASSERT_EQ(MidiTxSysEx(), 0);
    const MidiTxMark mark = MidiTxLastMark();
    ASSERT_TRUE(WaitFor([&] { return instrument->received().size() > 2000; }, 15000));
    EXPECT_TRUE(captured());
    EXPECT_FALSE(instrument->connected(keys->srcName(), instrument->sinkName())) << "held while the dump leaves";
    const MidiTxFate fate = FateOnceLeft(mark);
    EXPECT_NE(fate, MidiTxFate::Leaving);
    EXPECT_TRUE(direct()) << "direct again once it has left";
    EXPECT_TRUE(WaitFor([&] { return !captured(); }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<QByteArray> played = player.stop();

    // The last key was released well after thru was direct again.
    ASSERT_TRUE(WaitFor([&] { return instrument->received().endsWith(played.back()); }, 10000));
    const test::DeviceStream got(instrument->received());
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    ASSERT_EQ(got.exclusives.size(), 1u);
    const bool failed = fate == MidiTxFate::Failed;
    EXPECT_TRUE(failed || got.exclusives[0] == bank) << "the dump whole";
    EXPECT_EQ(boxes.shown().empty(), !failed) << "a failure shown, and only one";
    const std::vector<std::string> wrong = JudgeThru(*instrument, *keys, {bank}, failed);
    EXPECT_TRUE(wrong.empty()) << First(wrong);
    EXPECT_TRUE(got.struckAgain.empty()) << got.struckAgain.front();
    EXPECT_TRUE(got.sounding.empty());
}

TEST_F(JackThruDuringADump, AKeyStruckDuringOneDumpAndReleasedAfterItLeavesTheNextDumpsNoteOffsAlone)
{
    // A key struck early in a dump is not sent after it (it would sound late), and its release
    // after the dump goes directly. The same key struck again before the next dump sounds, and
    // its release during that dump ends it: the first dump's dropped strike does not make the
    // next dump drop that release.
    const QByteArray strike = Note(0x92, 0x40, 0x50);
    const QByteArray release = Note(0x82, 0x40, 0x40);
    const auto dumpWith = [&](const QByteArray& bank, const QByteArray& played) {
        MidiHdr = bank;
        ASSERT_EQ(MidiTxSysEx(), 0);
        const MidiTxMark mark = MidiTxLastMark();
        // Played once the dump has gone some way and thru is held: well before its end.
        ASSERT_TRUE(WaitFor([&] { return instrument->received().size() > 300 && captured(); }, 15000));
        ASSERT_FALSE(instrument->connected(keys->srcName(), instrument->sinkName())) << "held while the dump leaves";
        keys->play(played);
        const MidiTxFate fate = FateOnceLeft(mark);
        ASSERT_NE(fate, MidiTxFate::Leaving);
        ASSERT_TRUE(direct()) << "direct again once it has left";
        ASSERT_TRUE(WaitFor([&] { return !captured(); }, 10000));
        MidiSysExOk = true; // (a failure on a loaded machine is shown with the next send: taken here)
        boxes.clear();
    };
    const QByteArray first = Bank(3000);
    dumpWith(first, strike);
    if (HasFatalFailure())
        return;
    keys->play(release);
    ASSERT_TRUE(WaitFor([&] { return instrument->received().endsWith(release); }, 5000));
    keys->play(strike);
    ASSERT_TRUE(WaitFor([&] { return instrument->received().endsWith(strike); }, 5000));
    const QByteArray second = Bank(3000);
    dumpWith(second, release);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(HeardAll(*keys, *instrument)) << "the instrument ran no more cycles";
    const test::DeviceStream got(instrument->received());
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    EXPECT_TRUE(got.sounding.empty()) << "the key released during the second dump still sounds; what arrived after it: "
                                      << instrument->received().mid(instrument->received().lastIndexOf('\xF7') + 1).toHex(' ').toStdString();
}

TEST_F(JackEndToEnd, ThruFromAKeyboardOfTheInstrumentsOwnClientLeavesNoNoteSoundingAroundDumps)
{
    // The keyboard and the instrument are ports of one client (a bridge of hardware ports),
    // which depends on our output, so our capture port gets its events a cycle late; the
    // bridge passes thru on in the same cycle, or a cycle late. Keys played all through three
    // dumps: every dump arrives whole (or, should a loaded machine make the server miss a cycle
    // of ours, fails, shown, cut), no note sounds twice at once, none is left sounding, and
    // what arrives after each dump is what the hold passes on (heard a cycle late, as our capture
    // port gets it).
    OpenThru(*this, instrument->srcName());
    if (HasFatalFailure())
        return;
    const QByteArray bank = Bank(1500);
    const int dumps = 3;
    for (const bool sameCycle : {true, false}) {
        SCOPED_TRACE(sameCycle ? "passed on in the same cycle" : "passed on a cycle late");
        instrument->playBeforeReading(sameCycle);
        instrument->clear();
        KeyPlayer player(*instrument, 8);
        int failed = 0;
        for (int d = 0; d < dumps; ++d) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            MidiHdr = bank;
            ASSERT_EQ(MidiTxSysEx(), 0);
            const MidiTxMark mark = MidiTxLastMark();
            const MidiTxFate fate = FateOnceLeft(mark);
            EXPECT_NE(fate, MidiTxFate::Leaving);
            failed += fate == MidiTxFate::Failed ? 1 : 0;
            MidiSysExOk = true; // (a failure is shown with the next send: taken here)
            ASSERT_TRUE(WaitFor([&] { return instrument->connected(instrument->srcName(), instrument->sinkName()); },
                                  10000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<QByteArray> played = player.stop();
        ASSERT_TRUE(HeardAll(*instrument, *instrument)) << "the instrument ran no more cycles";

        const test::DeviceStream got(instrument->received());
        EXPECT_TRUE(got.faults.empty()) << got.faults.front();
        EXPECT_EQ(std::count(got.exclusives.begin(), got.exclusives.end(), bank), dumps - failed);
        EXPECT_EQ(got.exclusives.size(), static_cast<size_t>(dumps));
        EXPECT_TRUE(got.struckAgain.empty()) << got.struckAgain.front();
        EXPECT_TRUE(got.sounding.empty()) << got.sounding.size() << " notes left sounding";
        const std::vector<std::string> wrong =
            JudgeThru(*instrument, *instrument, std::vector<QByteArray>(dumps, bank), failed > 0, false, 1024);
        EXPECT_TRUE(wrong.empty()) << First(wrong);
        EXPECT_EQ(boxes.shown().size(), static_cast<size_t>(failed)) << "each failure shown, once";
        boxes.clear();
    }
}

TEST_F(JackThruDuringADump, ThruChangedOrTheOutputClosedDuringADumpLeavesNoNoteSoundingAndNoConnectionBehind)
{
    // A note struck before a dump is released while the dump leaves; then thru is switched
    // off, or the output closed. The release, played while thru was on, arrives right after
    // the dump; a key struck afterwards does not pass, and no connection of the keyboard is
    // left, to the instrument or to the program. Thru switched on while a dump leaves holds
    // what is played as well, which the hold's rule then passes on.
    enum class Change { ThruOff, OutputClosed, ThruOn };
    struct Case {
        const char* name;
        Change change;
    };
    const QByteArray bank = Bank(4000); // 1.28 s on the wire
    for (const Case& c : {Case{"thru switched off", Change::ThruOff}, Case{"the output closed", Change::OutputClosed},
                          Case{"thru switched on during the dump", Change::ThruOn}}) {
        SCOPED_TRACE(c.name);
        if (!MidiOutIsOpen) {
            openInstrumentOutput();
            ASSERT_FALSE(HasFatalFailure());
        }
        if (c.change == Change::ThruOn) {
            ASSERT_EQ(MidiThruDisconnect(), 0);
            ASSERT_TRUE(direct(false));
        } else {
            ASSERT_EQ(MidiThruConnect(), 0);
            ASSERT_TRUE(direct());
        }
        instrument->clear();
        if (c.change != Change::ThruOn) {
            keys->play(Note(0x90, 0x3C, 0x64));
            ASSERT_EQ(instrument->waitFor(3, 5000).size(), 3);
        }
        MidiHdr = bank;
        ASSERT_EQ(MidiTxSysEx(), 0);
        ASSERT_TRUE(WaitFor([&] { return instrument->received().size() > 500; }, 15000))
            << instrument->received().size() << " bytes; the dump's fate " << int(MidiTxFateOf(MidiTxLastMark()))
            << ", shown: " << shownTexts() << ", captured " << captured() << "; the server's log: "
            << server.takeLog().toStdString();
        if (c.change == Change::ThruOn) {
            ASSERT_EQ(MidiThruConnect(), 0);
            keys->play(Note(0x90, 0x3C, 0x64));
        }
        keys->play(Note(0x80, 0x3C, 0x40));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        switch (c.change) {
        case Change::ThruOff:
            ASSERT_EQ(MidiThruDisconnect(), 0);
            break;
        case Change::OutputClosed:
            ASSERT_EQ(MidiOutClose(), 0);
            break;
        case Change::ThruOn:
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        keys->play(Note(0x90, 0x40, 0x64)); // after thru went (or while held)
        const bool passes = c.change == Change::ThruOn;
        const int total = static_cast<int>(bank.size() + (passes ? 0 : 6));
        ASSERT_GE(instrument->waitFor(total, 15000).size(), total);
        if (passes) {
            EXPECT_TRUE(direct()) << "direct again once the dump has left";
            keys->play(Note(0x80, 0x40, 0x40));
            ASSERT_TRUE(WaitFor([&] { return instrument->received().endsWith(Note(0x80, 0x40, 0x40)); }, 5000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const test::DeviceStream got(instrument->received());
        EXPECT_TRUE(got.faults.empty()) << got.faults.front();
        ASSERT_EQ(got.exclusives.size(), 1u);
        EXPECT_TRUE(got.exclusives[0] == bank);
        std::vector<QByteArray> after = got.after(bank);
        if (passes) {
            // A release played in the very cycle thru's direct connection came back may reach the
            // instrument twice, directly and from the capture (which keeps all but what starts a
            // sound then: see captureThru): the second ends nothing.
            if (after.size() >= 2 && after.back() == Note(0x80, 0x40, 0x40) && after[after.size() - 2] == after.back())
                after.pop_back();
            // What was held was played more than 100 ms before the dump's end: the keys struck do
            // not sound late (nor does the release of one that never sounded); only the last one,
            // should a loaded machine have played it within the dump's last 100 ms.
            const std::vector<QByteArray> released = {Note(0x80, 0x40, 0x40)};
            const std::vector<QByteArray> lastStruck = {Note(0x90, 0x40, 0x64), Note(0x80, 0x40, 0x40)};
            std::string afterText;
            for (const QByteArray& m : after)
                afterText += " [" + m.toHex(' ').toStdString() + "]";
            EXPECT_TRUE(after == released || after == lastStruck) << after.size() << " messages after the dump:" << afterText;
        } else {
            EXPECT_EQ(after, std::vector<QByteArray>{Note(0x80, 0x3C, 0x40)});
        }
        EXPECT_TRUE(got.sounding.empty());
        EXPECT_TRUE(WaitFor([&] { return !captured(); }, 10000));
        EXPECT_EQ(instrument->connected(keys->srcName(), instrument->sinkName()), passes);
        EXPECT_TRUE(boxes.shown().empty());
    }
}

TEST_F(JackThruDuringADump, WhatIsPassedOnAfterADumpTakesTheWireBeforeTheNextDump)
{
    // Controllers moved while a dump leaves (only while thru is held): their last values go to
    // the instrument right after it, and the next dump, queued behind it, starts only once they
    // have left the wire, as a message of the queue's own would.
    const QByteArray first = Bank(3000);
    const QByteArray second = Bank(3001);
    MidiHdr = first;
    ASSERT_EQ(MidiTxSysEx(), 0);
    MidiHdr = second;
    ASSERT_EQ(MidiTxSysEx(), 0);
    const MidiTxMark mark = MidiTxLastMark();
    ASSERT_TRUE(WaitFor([&] { return captured(); }, 5000));
    for (int k = 0; k < 300 && captured(); ++k) {
        keys->play(Note(0xB0 | k % 16, k / 16, k % 128));
        if (k % 30 == 29)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(FateOnceLeft(mark), MidiTxFate::Left);
    ASSERT_TRUE(direct());

    const std::vector<test::JackTestClient::Event> events = instrument->events();
    const auto firstEnd = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.bytes.endsWith(char(0xF7)); });
    ASSERT_NE(firstEnd, events.end());
    const auto secondStart = std::find_if(firstEnd + 1, events.end(), [](const auto& e) { return e.bytes.startsWith(char(0xF0)); });
    ASSERT_NE(secondStart, events.end());
    qsizetype between = 0;
    for (auto e = firstEnd + 1; e != secondStart; ++e)
        between += e->bytes.size();
    EXPECT_GT(between, 300) << "the last values went out between the dumps";
    const auto wire = static_cast<int64_t>((firstEnd->bytes.size() + between) * MidiWireMicrosPerByte * FramesPerMicro);
    EXPECT_GE(secondStart->frame - firstEnd->frame, wire - 2) << between << " bytes of thru between the dumps";
    const test::DeviceStream got(instrument->received());
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    EXPECT_EQ(got.exclusives, (std::vector<QByteArray>{first, second}));
}

namespace {

// A keyboard of its own (a JACK client of the test, "v40keys") for the program's thru into the
// instrument, on the fixture's synchronous server.
struct JackThruPlayed : test::JackFixture {
    std::unique_ptr<test::JackTestClient> keys;

    // The server's default, asynchronous mode, where a late client misses cycles (and a
    // receiver late loses what a connection carries as well).
    virtual bool async() const { return false; }
    void SetUp() override
    {
        server.sync = !async();
        JackFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        keys = std::make_unique<test::JackTestClient>(server.name, "v40keys");
        ASSERT_TRUE(keys->ok());
    }
    bool direct() { return instrument->becomes(true, keys->srcName(), instrument->sinkName()); }
    // The fate of the data up to `mark` once a dump of `size` bytes has had time to leave.
    static MidiTxFate Fate(const MidiTxMark& mark, qsizetype size)
    {
        MidiTxFate fate = MidiTxFate::Leaving;
        WaitFor([&] { return (fate = MidiTxFateOf(mark)) != MidiTxFate::Leaving; },
                static_cast<int>(size * MidiWireMicrosPerByte / 1000) + 20000);
        return fate;
    }

    // A musician plays through thru (four channels, every 20 to 250 ms) from before each dump
    // until after it; the thru the program made, or one a killed run left in place. On an
    // asynchronous server a dump may fail for a doubt on a loaded machine (an xrun told): it is
    // then cut, and ended by an F7.
    void playAroundDumps(bool leftover, const std::vector<int>& sizes)
    {
        if (leftover) {
            ASSERT_TRUE(instrument->connect(keys->srcName(), instrument->sinkName()));
            ASSERT_TRUE(direct());
        }
        OpenThru(*this, keys->srcName());
        ASSERT_FALSE(HasFatalFailure());
        for (const int size : sizes) {
            SCOPED_TRACE(size);
            instrument->clear();
            keys->clear();
            const unsigned seed = std::random_device{}();
            SCOPED_TRACE("the player's seed " + std::to_string(seed));
            test::ThruPlayer player([&](const QByteArray& m) { keys->play(m); }, seed);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const QByteArray dump = Bank(size);
            MidiHdr = dump;
            ASSERT_EQ(MidiTxSysEx(), 0);
            // (A loaded machine may make the server miss a cycle of ours, or stop a while, on
            // a synchronous server too: the dump then fails, shown, cut and ended by an F7.)
            const MidiTxFate fate = Fate(MidiTxLastMark(), size);
            EXPECT_NE(fate, MidiTxFate::Leaving);
            EXPECT_TRUE(direct()) << "direct again once the dump has left; its fate " << int(fate) << "; the server's log: "
                                  << server.takeLog().toStdString();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            player.stop();
            ASSERT_TRUE(HeardAll(*keys, *instrument)) << "the instrument ran no more cycles";
            const std::vector<std::string> wrong = JudgeThru(*instrument, *keys, {dump}, fate == MidiTxFate::Failed, async());
            EXPECT_TRUE(wrong.empty()) << First(wrong) << "\nthe server's log: " << server.takeLog().toStdString();
            MidiSysExOk = true; // (a failure is shown with the next send: taken here)
            boxes.clear();
        }
    }
};

struct JackThruPlayedAsync : JackThruPlayed {
    bool async() const override { return true; }
};

} // namespace

TEST_F(JackThruPlayed, AroundABankAndABackingSequenceOverTheThruTheProgramMade)
{
    playAroundDumps(false, {12002, 90000});
}

TEST_F(JackThruPlayed, AroundABankAndABackingSequenceOverAThruAKilledRunLeftInPlace)
{
    playAroundDumps(true, {12002, 90000});
}

TEST_F(JackThruPlayedAsync, AroundABankOnAnAsynchronousServer)
{
    playAroundDumps(false, {12002});
}

TEST_F(JackThruPlayedAsync, AReceiverLateDuringAHoldLosesNothingHeldAndNothingLandsInsideTheCutDump)
{
    // The instrument's client is held up 150 or 400 ms while a bank leaves with thru held (an
    // instrument port of a bridging client): the server tells of a client's xrun, and the
    // client may miss our cycles until its client timeout. What is held stays held until then
    // and goes after the dump's F7: a key struck before the dump and released during it ends
    // its note, nothing played lands inside the dump (cut or whole), and nothing played more
    // than 100 ms before the hold's end sounds after it. (What a connection carries to a late
    // receiver may be lost, the direct thru's too: the rest is not judged here.)
    OpenThru(*this, keys->srcName());
    ASSERT_FALSE(HasFatalFailure());
    for (const int ms : {150, 400}) {
        SCOPED_TRACE(ms);
        // A loaded machine may fail the dump for a doubt before the receiver is held up: the
        // case is played again (three times at most).
        for (int attempt = 1;; ++attempt) {
            instrument->clear();
            keys->clear();
            const QByteArray held = Note(0x95, 0x3C, 0x64); // (a channel the player leaves alone)
            keys->play(held);
            ASSERT_TRUE(WaitFor([&] { return instrument->received().contains(held); }, 5000));
            const unsigned seed = std::random_device{}();
            SCOPED_TRACE("the player's seed " + std::to_string(seed));
            test::ThruPlayer player([&](const QByteArray& m) { keys->play(m); }, seed);
            const QByteArray bank = Bank();
            MidiHdr = bank;
            ASSERT_EQ(MidiTxSysEx(), 0);
            const MidiTxMark mark = MidiTxLastMark();
            ASSERT_TRUE(WaitFor([&] { return instrument->received().size() > 2000 || MidiTxFateOf(mark) != MidiTxFate::Leaving; },
                                15000))
                << instrument->received().size() << " bytes; the server's log: " << server.takeLog().toStdString();
            const bool heldUp = MidiTxFateOf(mark) == MidiTxFate::Leaving;
            keys->play(Note(0x85, 0x3C, 0x40));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (heldUp)
                instrument->stall(ms);
            const MidiTxFate fate = Fate(mark, bank.size());
            EXPECT_NE(fate, MidiTxFate::Leaving);
            EXPECT_TRUE(direct()) << "direct again once the dump has left; its fate " << int(fate) << "; the server's log: "
                                  << server.takeLog().toStdString();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            player.stop();
            // A loaded machine may stretch the receiver's stop past the server's client timeout
            // (500 ms): the server then runs it no more, and nothing after can be judged.
            if (!HeardAll(*keys, *instrument, 3000))
                GTEST_SKIP() << "the server no longer runs the test's receiver, held up " << ms
                             << " ms on a loaded machine: this case and those after it were not judged; the server's log: "
                             << server.takeLog().toStdString();
            const std::vector<std::string> wrong = JudgeThru(*instrument, *keys, {bank}, fate == MidiTxFate::Failed, true);
            EXPECT_TRUE(wrong.empty()) << First(wrong);
            const test::DeviceStream got(instrument->receivedWithoutCyclesReadTwice());
            EXPECT_FALSE(got.sounding.count({5, 0x3C})) << "the key released during the dump was held, and ends its note";
            // (MidiTxSysEx shows a failure with the next send: taken here.)
            MidiSysExOk = true;
            boxes.clear();
            if (heldUp || attempt == 3)
                break;
        }
    }
}

TEST_F(JackThruPlayedAsync, ACycleOfOursRunLateDuringAHoldEndsEverySoundAfterWhatWasHeld)
{
    // Our process callback runs late while a bank leaves with thru held (a loaded machine):
    // what the keyboard played in the cycles it missed reached only the capture port, which
    // nobody read then (a key released there would leave its note sounding). The bank is cut
    // and ended by an F7; after it, what the hold passes on, then every channel's sustain
    // pedal released and All Notes Off, so that no note is left sounding. (A loaded machine
    // may fail the dump for a doubt before our cycle is made late: the case is played again,
    // three times at most.)
    OpenThru(*this, keys->srcName());
    ASSERT_FALSE(HasFatalFailure());
    for (int attempt = 1;; ++attempt) {
        instrument->clear();
        const QByteArray struck = Note(0x92, 0x40, 0x64);
        keys->play(struck);
        ASSERT_TRUE(WaitFor([&] { return instrument->received().contains(struck); }, 5000));
        const QByteArray bank = Bank();
        MidiHdr = bank;
        ASSERT_EQ(MidiTxSysEx(), 0);
        const MidiTxMark mark = MidiTxLastMark();
        ASSERT_TRUE(WaitFor([&] { return instrument->received().size() > 1000 || MidiTxFateOf(mark) != MidiTxFate::Leaving; },
                            15000));
        const bool leaving = MidiTxFateOf(mark) == MidiTxFate::Leaving;
        if (leaving)
            JackMidiBackend::makeNextLongCycleLate(150);
        keys->play(Note(0x82, 0x40, 0x40));
        EXPECT_EQ(Fate(mark, bank.size()), MidiTxFate::Failed);
        EXPECT_TRUE(direct()) << "direct again once the dump has left; the server's log: " << server.takeLog().toStdString();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const QByteArray got = instrument->receivedWithoutCyclesReadTwice();
        const test::DeviceStream stream(got);
        EXPECT_TRUE(stream.faults.empty()) << stream.faults.front();
        EXPECT_TRUE(stream.sounding.empty());
        // (MidiTxSysEx shows a failure with the next send: taken here.)
        MidiSysExOk = true;
        boxes.clear();
        if (!leaving && attempt < 3)
            continue;
        ASSERT_TRUE(leaving) << "the dump failed early three times";
        const qsizetype end = got.indexOf(char(0xF7));
        ASSERT_GT(end, 0);
        for (int channel = 0; channel < 16; ++channel) {
            const qsizetype pedal = got.indexOf(Note(0xB0 | channel, 0x40, 0), end);
            EXPECT_GT(pedal, end) << "channel " << channel;
            EXPECT_GT(got.indexOf(Note(0xB0 | channel, 0x7B, 0), pedal), pedal) << "channel " << channel;
        }
        break;
    }
}
