// The joined device lists, opening, sending through the sender thread, and thru, over fake
// backends; and the real backends on a machine without a sequencer or JACK server.
#include "platform/midialsa.h"
#include "platform/mididevicesystem.h"
#include "platform/midijack.h"
#include "platform/midisender.h"
#include "support/recordingmessageboxes.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <thread>
#include <mutex>
#include <utility>

using namespace v40;

namespace {

struct FakeLog {
    std::mutex mutex;
    // Each piece with the time the queue started it: the spacing rule holds on that clock (a
    // backend writes the piece at that time), while the call itself may come late on a busy machine.
    std::vector<std::pair<int64_t, QByteArray>> pieces;
    std::vector<QString> calls; // connect / disconnect / open / close, in order
    int writeResult = 0;
    bool stallAtWrite = false; // the next write finds that the output takes nothing any more
    int stalled = 0;           // ... which its fault then tells, once
    uint64_t taken = 0;        // pieces the output took
    int usedAfterClose = 0;    // calls into an output after its close
    // An output that settles nothing (a server that runs no cycle), and finds that stall only
    // when it is looked at, once its first piece has waited `stallAfterMicros` (as the JACK
    // output does): when it told it.
    bool holdUnsettled = false;
    int64_t stallAfterMicros = 0;
    int64_t firstHeldMicros = 0;
    int64_t stallToldMicros = 0;
};

class FakeOutput : public MidiBackendOutput {
public:
    FakeOutput(FakeLog& log, QString address) : log_(log), address_(std::move(address)) {}
    ~FakeOutput() override
    {
        std::lock_guard lock(log_.mutex);
        log_.calls.push_back(QStringLiteral("close ") + address_);
    }
    int write(const MidiPiece& piece) override
    {
        std::lock_guard lock(log_.mutex);
        log_.usedAfterClose += closed_ ? 1 : 0;
        log_.pieces.emplace_back(piece.startMicros, piece.bytes);
        if (std::exchange(log_.stallAtWrite, false)) {
            log_.stalled = MidiErrNotReady;
            return MidiErrNotReady;
        }
        log_.taken += log_.writeResult == 0 ? 1 : 0;
        if (log_.holdUnsettled && log_.firstHeldMicros == 0)
            log_.firstHeldMicros = MidiClockMicros();
        return log_.writeResult;
    }
    MidiOutputFault takeFault() override
    {
        std::lock_guard lock(log_.mutex);
        log_.usedAfterClose += closed_ ? 1 : 0;
        MidiOutputFault fault;
        fault.stalled = std::exchange(log_.stalled, 0);
        fault.stalledThrough = log_.taken;
        fault.stalledPlayed = log_.taken;
        const int64_t now = MidiClockMicros();
        if (log_.holdUnsettled && log_.stallToldMicros == 0 && log_.firstHeldMicros != 0
            && now - log_.firstHeldMicros > log_.stallAfterMicros) {
            fault.stalled = MidiErrNotReady;
            fault.stalledPlayed = 0; // none reached the port
            log_.stallToldMicros = now;
        }
        return fault;
    }
    uint64_t settledPieces(uint64_t taken) override
    {
        std::lock_guard lock(log_.mutex);
        log_.usedAfterClose += closed_ ? 1 : 0;
        return log_.holdUnsettled ? 0 : taken;
    }
    int close() override
    {
        std::lock_guard lock(log_.mutex);
        log_.usedAfterClose += closed_ ? 1 : 0;
        closed_ = true;
        return 0;
    }

private:
    FakeLog& log_;
    QString address_;
    bool closed_ = false; // what a real output frees at its close
};

class FakeBackend : public MidiBackend {
public:
    FakeBackend(FakeLog& log, QString tag) : log_(log), tag_(std::move(tag)) {}
    std::vector<MidiPortName> outs;
    std::vector<MidiPortName> ins;
    int openResult = 0;
    bool connectionExists = false;

    void addOut(const QString& client, const QString& port) { outs.push_back(name(client, port)); }
    void addIn(const QString& client, const QString& port) { ins.push_back(name(client, port)); }

    std::vector<MidiPortName> outputPorts() override { return outs; }
    std::vector<MidiPortName> inputPorts() override { return ins; }
    int openOutput(const MidiPortName& port, std::unique_ptr<MidiBackendOutput>& output) override
    {
        if (openResult != 0)
            return openResult;
        log_.calls.push_back(QStringLiteral("open ") + port.address);
        output = std::make_unique<FakeOutput>(log_, port.address);
        return 0;
    }
    int checkInput(const MidiPortName&) override { return 0; }
    int connectThru(const MidiPortName& from, const MidiPortName& to, bool& made) override
    {
        made = !connectionExists;
        log_.calls.push_back(QStringLiteral("connect %1>%2").arg(from.address, to.address));
        return 0;
    }
    int disconnectThru(const MidiPortName& from, const MidiPortName& to) override
    {
        log_.calls.push_back(QStringLiteral("disconnect %1>%2").arg(from.address, to.address));
        return 0;
    }

private:
    MidiPortName name(const QString& client, const QString& port)
    {
        return {client, port, client + QLatin1Char(':') + port, tag_ + client + QLatin1Char(':') + port};
    }
    FakeLog& log_;
    QString tag_;
};

struct DeviceSystemFixture : ::testing::Test {
    FakeLog log;
    FakeBackend* alsa = nullptr;
    FakeBackend* jack = nullptr;
    std::unique_ptr<DeviceMidiSystem> system;
    test::RecordingMessageBoxes boxes;

    void SetUp() override
    {
        auto a = std::make_unique<FakeBackend>(log, "alsa/");
        auto j = std::make_unique<FakeBackend>(log, "jack/");
        alsa = a.get();
        jack = j.get();
        alsa->addOut("Zeta", "port");
        alsa->addOut("Alpha", "b");
        alsa->addOut("Alpha", "a");
        jack->addOut("system", "midi_playback_1");
        alsa->addIn("Keys", "out");
        jack->addIn("system", "midi_capture_1");
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::move(a));
        backends.push_back(std::move(j));
        system = std::make_unique<DeviceMidiSystem>(std::move(backends));
        system->outCount();
        system->inCount();
    }
    QStringList outNames()
    {
        QStringList names;
        QString name;
        for (int id = 0; system->outDevName(id, name) == 0; ++id)
            names << name;
        return names;
    }
};

} // namespace

TEST_F(DeviceSystemFixture, ListsJoinAlsaFirstThenJackEachOrderedByClientAndPort)
{
    EXPECT_EQ(system->outCount(), 4);
    EXPECT_EQ(outNames(), (QStringList{"Alpha:a", "Alpha:b", "Zeta:port", "system:midi_playback_1"}));
    QString name;
    EXPECT_EQ(system->outDevName(4, name), MidiErrBadDeviceId);
    EXPECT_EQ(system->inDevName(1, name), 0);
    EXPECT_EQ(name, "system:midi_capture_1");
}

TEST_F(DeviceSystemFixture, OpeningChecksIdsAndUse)
{
    MidiHandle out = 0;
    EXPECT_EQ(system->outOpen(7, out), MidiErrBadDeviceId);
    EXPECT_EQ(system->outOpen(-1, out), MidiErrBadDeviceId);
    ASSERT_EQ(system->outOpen(0, out), 0);
    MidiHandle again = 0;
    EXPECT_EQ(system->outOpen(0, again), MidiErrAllocated);
    alsa->openResult = MidiErrAllocated; // taken by another program
    EXPECT_EQ(system->outOpen(1, again), MidiErrAllocated);
    MidiSendFailures failures;
    EXPECT_EQ(system->outClose(out, failures), 0);
    EXPECT_EQ(system->outClose(out, failures), MidiErrInvalidHandle);
    EXPECT_EQ(system->outShortMsg(out, 0x403C90), MidiErrInvalidHandle);
}

TEST_F(DeviceSystemFixture, MessagesLeaveInOrderAndCloseWaitsForThem)
{
    MidiHandle out = 0;
    ASSERT_EQ(system->outOpen(0, out), 0);
    QByteArray dump(600, 0x11);
    dump[0] = char(0xF0);
    dump[599] = char(0xF7);
    const QByteArray original = dump;
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(system->outLongMsg(out, dump), 0);
    dump.fill(0x22); // the layer kept its own copy
    ASSERT_EQ(system->outShortMsg(out, 0x0507C0), 0);  // program change: two bytes
    EXPECT_EQ(system->outShortMsg(out, 0x00), MidiErrInvalidParam); // no status byte
    MidiSendFailures failures;
    ASSERT_EQ(system->outClose(out, failures), 0);
    EXPECT_FALSE(failures.any());
    // Three pieces of the dump (the last starts 512 bytes * 320 us after the first), then the
    // program change.
    EXPECT_GE(timer.elapsed(), 160);
    std::lock_guard lock(log.mutex);
    ASSERT_EQ(log.pieces.size(), 4u);
    EXPECT_EQ(log.pieces[0].second + log.pieces[1].second + log.pieces[2].second, original);
    EXPECT_EQ(log.pieces[3].second, QByteArray("\xC0\x07", 2));
    EXPECT_GE(log.pieces[2].first - log.pieces[0].first, 512 * MidiWireMicrosPerByte);
    EXPECT_FALSE(boxes.busy());
}

TEST_F(DeviceSystemFixture, PendingTimeEndsOnlyOnceTheDumpHasLeftTheWire)
{
    MidiHandle out = 0;
    ASSERT_EQ(system->outOpen(0, out), 0);
    EXPECT_EQ(system->outPendingMicros(out), 0);
    QByteArray dump(600, 0x11);
    dump[0] = char(0xF0);
    dump[599] = char(0xF7);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(system->outLongMsg(out, dump), 0);
    const int64_t first = system->outPendingMicros(out);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 600 * MidiWireMicrosPerByte);
    int64_t pending = first;
    for (int i = 0; i < 400 && pending > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pending = system->outPendingMicros(out);
    }
    EXPECT_EQ(pending, 0);
    EXPECT_GE(timer.elapsed(), 600 * MidiWireMicrosPerByte / 1000) << "not before its wire time";
    MidiSendFailures failures;
    ASSERT_EQ(system->outClose(out, failures), 0);
    EXPECT_EQ(system->outPendingMicros(out), 0) << "a handle that is not open";
}

TEST_F(DeviceSystemFixture, SenderFailuresComeBackToTheCaller)
{
    MidiHandle out = 0;
    ASSERT_EQ(system->outOpen(0, out), 0);
    log.writeResult = MidiErrNoDevice;
    ASSERT_EQ(system->outLongMsg(out, QByteArray("\xF0\x42\xF7", 3)), 0);
    MidiSendFailures failures;
    for (int i = 0; i < 200 && !failures.any(); ++i) {
        failures = system->outTakeFailures(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(failures.longResult, MidiErrNoDevice);
    ASSERT_EQ(system->outShortMsg(out, 0x403C90), 0);
    MidiSendFailures atClose;
    system->outClose(out, atClose);
    EXPECT_EQ(atClose.shortResult, MidiErrNoDevice);
    EXPECT_EQ(atClose.longResult, 0); // already taken
}

TEST_F(DeviceSystemFixture, ThruIsAConnectionWhileTheInputIsStarted)
{
    MidiHandle out = 0;
    MidiHandle in = 0;
    MidiHandle jackOut = 0;
    ASSERT_EQ(system->outOpen(0, out), 0);
    ASSERT_EQ(system->outOpen(3, jackOut), 0);
    EXPECT_EQ(system->thruConnect(in, out), MidiErrInvalidHandle); // input not open
    ASSERT_EQ(system->inOpen(0, in), 0);
    EXPECT_EQ(system->thruConnect(in, jackOut), MidiErrNotSupported); // ALSA input, JACK output
    EXPECT_EQ(system->thruConnect(in, out), 0);
    EXPECT_EQ(system->inStart(in), 0);
    EXPECT_EQ(system->inStop(in), 0);
    EXPECT_EQ(system->inStart(in), 0);
    MidiSendFailures failures;
    system->outClose(out, failures); // removes the connection with it
    EXPECT_EQ(log.calls, (std::vector<QString>{
                             "open alsa/Alpha:a", "open jack/system:midi_playback_1",
                             "connect alsa/Keys:out>alsa/Alpha:a", "disconnect alsa/Keys:out>alsa/Alpha:a",
                             "connect alsa/Keys:out>alsa/Alpha:a", "disconnect alsa/Keys:out>alsa/Alpha:a",
                             "close alsa/Alpha:a"}));
}

TEST_F(DeviceSystemFixture, AConnectionMadeByOthersGoesOnlyWhenThruIsSwitchedOff)
{
    // The connection was in place before thru was connected (another program's, or one a
    // run ended without removing): the input stopped and a device closed leave it; thru
    // switched off removes it, also when a device was closed and opened again, or changed, in
    // between.
    alsa->connectionExists = true;
    MidiHandle out = 0;
    MidiHandle in = 0;
    ASSERT_EQ(system->outOpen(0, out), 0);
    ASSERT_EQ(system->inOpen(0, in), 0);
    ASSERT_EQ(system->thruConnect(in, out), 0);
    ASSERT_EQ(system->inStart(in), 0);
    ASSERT_EQ(system->inStop(in), 0);
    ASSERT_EQ(system->inStart(in), 0);
    MidiSendFailures failures;
    ASSERT_EQ(system->outClose(out, failures), 0);
    ASSERT_EQ(system->outOpen(0, out), 0);
    const auto disconnects = [&] {
        return std::count_if(log.calls.begin(), log.calls.end(), [](const QString& c) { return c.startsWith("disconnect"); });
    };
    EXPECT_EQ(disconnects(), 0);
    EXPECT_EQ(system->thruDisconnect(in, out), 0);
    EXPECT_EQ(log.calls.back(), "disconnect alsa/Keys:out>alsa/Alpha:a");
    EXPECT_EQ(disconnects(), 1);

    // The output moves to another device before thru is switched off: the connection thru was
    // on goes as well, once.
    ASSERT_EQ(system->thruConnect(in, out), 0);
    ASSERT_EQ(system->outClose(out, failures), 0);
    ASSERT_EQ(system->outOpen(1, out), 0);
    log.calls.clear();
    EXPECT_EQ(system->thruDisconnect(in, out), 0);
    EXPECT_EQ(log.calls, (std::vector<QString>{"disconnect alsa/Keys:out>alsa/Alpha:a",
                                               "disconnect alsa/Keys:out>alsa/Alpha:b"}));
    log.calls.clear();
    EXPECT_EQ(system->thruDisconnect(in, out), 0);
    EXPECT_EQ(log.calls, (std::vector<QString>{"disconnect alsa/Keys:out>alsa/Alpha:b"}));
}

TEST_F(DeviceSystemFixture, DestroyingTheSystemRemovesItsConnections)
{
    MidiHandle out = 0;
    MidiHandle in = 0;
    ASSERT_EQ(system->outOpen(3, out), 0);
    ASSERT_EQ(system->inOpen(1, in), 0);
    ASSERT_EQ(system->thruConnect(in, out), 0);
    ASSERT_EQ(system->inStart(in), 0);
    system.reset();
    EXPECT_EQ(log.calls.back(), "close jack/system:midi_playback_1");
    EXPECT_EQ(log.calls[log.calls.size() - 2], "disconnect jack/system:midi_capture_1>jack/system:midi_playback_1");
}

TEST(MidiBackendsWithoutServers, ListNothingAndFailNothing)
{
    // A server name no JACK server runs under; the ALSA backend finds no sequencer on machines
    // without /dev/snd/seq.
    qputenv("JACK_DEFAULT_SERVER", "v40-no-such-server-" + QByteArray::number(QCoreApplication::applicationPid()));
    QElapsedTimer timer;
    timer.start();
    JackMidiBackend jack;
    EXPECT_FALSE(jack.available());
    EXPECT_TRUE(jack.outputPorts().empty());
    EXPECT_TRUE(jack.inputPorts().empty());
    std::unique_ptr<MidiBackendOutput> output;
    EXPECT_NE(jack.openOutput({"a", "b", "a:b", "a:b"}, output), 0);
    // No server is started or waited for. (The bound is loose: the JACK library can take a few
    // seconds when another test's server is stopping at the same moment.)
    EXPECT_LT(timer.elapsed(), 10000);
    qunsetenv("JACK_DEFAULT_SERVER");

    AlsaMidiBackend alsa;
    if (!alsa.available()) {
        EXPECT_TRUE(alsa.outputPorts().empty());
        EXPECT_TRUE(alsa.inputPorts().empty());
        EXPECT_EQ(alsa.openOutput({"a", "b", "a:b", "20:0"}, output), MidiErrNoDevice);
        EXPECT_EQ(alsa.checkInput({"a", "b", "a:b", "20:0"}), MidiErrNoDevice);
    }
}

TEST(MidiShortMsgBytes, LengthFollowsTheStatusByte)
{
    EXPECT_EQ(ShortMsgBytes(0x403C90), QByteArray("\x90\x3C\x40", 3));
    EXPECT_EQ(ShortMsgBytes(0x0005C3), QByteArray("\xC3\x05", 2));
    EXPECT_EQ(ShortMsgBytes(0x0001D0), QByteArray("\xD0\x01", 2));
    EXPECT_EQ(ShortMsgBytes(0x7F00E0), QByteArray("\xE0\x00\x7F", 3));
    EXPECT_EQ(ShortMsgBytes(0x0000F8), QByteArray("\xF8", 1));
    EXPECT_EQ(ShortMsgBytes(0x0000F0), QByteArray());
    EXPECT_EQ(ShortMsgBytes(0x00003C), QByteArray());
    EXPECT_EQ(ShortMsgBytes(0xFFFFB0), QByteArray("\xB0\x7F\x7F", 3)); // data bytes masked
}

TEST_F(DeviceSystemFixture, AStallFailsTheKindItMetAndTheOtherKindGoesOn)
{
    // A note's write meets an output that stopped taking data, which its fault then tells:
    // the failure is the note's, told once; the dump queued behind it still goes.
    MidiHandle out = 0;
    ASSERT_EQ(system->outOpen(0, out), 0);
    {
        std::lock_guard lock(log.mutex);
        log.stallAtWrite = true;
    }
    QByteArray dump(600, 0x11);
    dump[0] = char(0xF0);
    dump[599] = char(0xF7);
    ASSERT_EQ(system->outShortMsg(out, 0x403C90), 0);
    ASSERT_EQ(system->outLongMsg(out, dump), 0);
    for (int i = 0; i < 400 && system->outPendingMicros(out) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const MidiSendFailures failures = system->outTakeFailures(out);
    EXPECT_EQ(failures.shortResult, MidiErrNotReady);
    EXPECT_EQ(failures.longResult, 0);
    EXPECT_EQ(system->outShortMsg(out, 0x403C80), 0) << "skipped, as after any failed short message";
    MidiSendFailures closing;
    EXPECT_EQ(system->outClose(out, closing), 0);
    EXPECT_FALSE(closing.any());
    std::lock_guard lock(log.mutex);
    ASSERT_EQ(log.pieces.size(), 4u) << "the write that met the stall, then the dump";
    EXPECT_EQ(log.pieces[1].second + log.pieces[2].second + log.pieces[3].second, dump);
}

TEST_F(DeviceSystemFixture, TheSenderFindsAStallItselfWhileNothingElseLooks)
{
    // A select handed to an output whose server then runs no cycle: nothing more is sent and
    // nobody asks the output anything, yet the sender looks at its faults while its pieces
    // are not settled, so the stall is found as soon as the output can tell it, and the
    // select's failure waits for the window that watches it.
    MidiHandle out = 0;
    ASSERT_EQ(system->outOpen(0, out), 0);
    {
        std::lock_guard lock(log.mutex);
        log.holdUnsettled = true;
        log.stallAfterMicros = 200000;
    }
    const int64_t sent = MidiClockMicros();
    ASSERT_EQ(system->outShortMsg(out, 0x0000B0), 0);
    ASSERT_EQ(system->outShortMsg(out, 0x0120B0), 0);
    ASSERT_EQ(system->outShortMsg(out, 0x0005C0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    {
        std::lock_guard lock(log.mutex);
        ASSERT_NE(log.stallToldMicros, 0) << "told to the sender with nobody asking";
        EXPECT_LT(log.stallToldMicros - sent, 200000 + 2 * MidiSender::FaultLookMicros + 200000)
            << "within a look of the stall's time (a loaded machine's late wake allowed)";
    }
    EXPECT_EQ(system->outTakeFailures(out).shortResult, MidiErrNotReady);
}

TEST_F(DeviceSystemFixture, AnOutputIsNeverUsedAfterItsClose)
{
    // Closing an output frees what it holds (a JACK output its ring): nothing may reach it
    // afterwards, whether it is closed by itself, with the system at exit, or after its
    // output stalled.
    MidiHandle out = 0;
    MidiHandle other = 0;
    ASSERT_EQ(system->outOpen(0, out), 0);
    ASSERT_EQ(system->outOpen(1, other), 0);
    ASSERT_EQ(system->outShortMsg(out, 0x403C90), 0);
    {
        std::lock_guard lock(log.mutex);
        log.stallAtWrite = true;
    }
    ASSERT_EQ(system->outShortMsg(other, 0x403C90), 0);
    MidiSendFailures failures;
    system->outClose(out, failures);
    EXPECT_EQ(system->outTakeFailures(out).any(), false);
    EXPECT_EQ(system->outPendingMicros(out), 0);
    system.reset();
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.usedAfterClose, 0);
}
