// Faults of the MIDI output over a real JACK server (see support/jackfixture.h): a receiver
// that ends in the middle of a dump, and a server that stops answering, then answers again
// and finally dies. Every fault is reported at the next send, and nothing hangs.
#include "midi/mididevices.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "platform/midijack.h"
#include "support/jackfixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

using namespace v40;

namespace {

constexpr int DeadlineMs = 1000;

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A dump of `size` bytes: F0, a pattern, F7.
QByteArray Dump(int size)
{
    QByteArray d(size, '\0');
    for (int i = 0; i < size; ++i)
        d[i] = static_cast<char>((i * 7) & 0x7F);
    d[0] = static_cast<char>(0xF0);
    d[size - 1] = static_cast<char>(0xF7);
    return d;
}

// An output error of `place` (2 long, 4 short message): the destination gone (68), or, on
// an asynchronous server that missed a cycle meanwhile, a damaged dump (01).
bool DeviceError(const QString& text, int place)
{
    const QString head = QStringLiteral("Error accessing MIDI output device (Cod Err: %1").arg(place);
    return text == head + QStringLiteral("68)") || text == head + QStringLiteral("01)");
}

class JackFaults : public test::JackFixture {
protected:
    void SetUp() override
    {
        server.sync = false; // the server's default mode, in which clients may die or run late
        JackFixture::SetUp();
    }
    void TearDown() override
    {
        resume(); // a stopped server would never end
        JackFixture::TearDown();
        JackMidiBackend::setCallDeadlineMs(JackMidiBackend::DefaultCallDeadlineMs);
    }
    void stop()
    {
        ::kill(static_cast<pid_t>(server.process.processId()), SIGSTOP);
        stopped_ = true;
    }
    void resume()
    {
        if (stopped_)
            ::kill(static_cast<pid_t>(server.process.processId()), SIGCONT);
        stopped_ = false;
    }
    // Counts the devices again and opens the output named `name`.
    bool openOutputNamed(const QString& name)
    {
        MidiOutCountDevices();
        MidiOutDev = idOf(MidiOutCaps, MidiOutCount, name);
        return MidiOutDev >= 0 && MidiOutOpen() == 0;
    }
    int sendDump(int size)
    {
        MidiHdr = Dump(size);
        return MidiTxSysEx();
    }

    bool stopped_ = false;
};

} // namespace

TEST_F(JackFaults, AReceiverThatEndsMidDumpIsReportedAndClosingDoesNotWaitForIt)
{
    const QString dumper = QStandardPaths::findExecutable(QStringLiteral("jack_midi_dump"));
    if (dumper.isEmpty())
        GTEST_SKIP() << "jack_midi_dump (package jackd2) is not installed";
    QProcess receiver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QString::fromLatin1(server.name));
    receiver.setProcessEnvironment(env);
    receiver.setStandardOutputFile(QProcess::nullDevice());
    receiver.setStandardErrorFile(QProcess::nullDevice());
    receiver.start(dumper, {});
    ASSERT_TRUE(receiver.waitForStarted(3000));
    const QString port = QStringLiteral("midi-monitor:input");
    // Its port is listed a moment before its client runs and takes connections.
    ASSERT_TRUE(waitUntil([&] { return openOutputNamed(port); }, 5000)) << listed(MidiOutCaps, MidiOutCount);
    boxes.clear();

    // A 90 KB dump (29 s on the wire); the receiver is killed a moment after it started.
    ASSERT_EQ(sendDump(90000), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    receiver.kill();
    receiver.waitForFinished(3000);

    // What was queued is dropped at once...
    EXPECT_TRUE(waitUntil([] { return MidiOutDrained(); }, 3000));
    EXPECT_TRUE(boxes.shown().empty());
    // ... and the next send reports the device error instead of answering 0 in silence.
    EXPECT_EQ(sendDump(100), 0) << "the failure is shown; the dump is not sent";
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_TRUE(DeviceError(boxTexts()[0], 2)) << boxTexts()[0].toStdString();
    EXPECT_FALSE(MidiSysExOk);
    // A short message: the output answers the device error itself.
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    ASSERT_EQ(boxTexts().size(), 2u);
    EXPECT_EQ(boxTexts()[1], "Error accessing MIDI output device (Cod Err: 468)");

    QElapsedTimer timer;
    timer.start();
    MidiOutClose();
    EXPECT_LT(timer.elapsed(), 3000) << "closing does not finish a dump nobody receives";
}

TEST_F(JackFaults, AStoppedServerNeverHangsTheProgramAndADeadOneIsReported)
{
    JackMidiBackend::setCallDeadlineMs(DeadlineMs);
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    ASSERT_EQ(instrument->waitFor(3, 5000), QByteArray("\x90\x3C\x40", 3));

    // Stopped (not dead): sends are queued, and closing gives up on the server in time and
    // says the output could not be closed.
    stop();
    ASSERT_EQ(sendDump(3000), 0);
    QElapsedTimer timer;
    timer.start();
    MidiOutClose();
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_FALSE(MidiOutIsOpen);
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(boxTexts()[0], "Error accessing MIDI output device (Cod Err: 867)");

    // Counting and opening answer at once while the server is stopped; so does a new start
    // (the client's open is what hung before any window).
    timer.restart();
    MidiOutCountDevices(); // read from the server's memory: the ports are still listed
    {
        qputenv("JACK_DEFAULT_SERVER", server.name);
        auto fresh = DeviceMidiSystem::createDefault();
        qunsetenv("JACK_DEFAULT_SERVER");
        EXPECT_EQ(fresh->outCount(), 0);
    }
    EXPECT_LT(timer.elapsed(), 4 * DeadlineMs + 1000);

    // Running again: the devices are back and a message arrives.
    resume();
    ASSERT_TRUE(waitUntil([&] {
        MidiOutCountDevices();
        return idOf(MidiOutCaps, MidiOutCount, instrument->sinkName()) >= 0;
    }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the server catches up
    instrument->clear();
    boxes.clear();
    ASSERT_TRUE(openOutputNamed(instrument->sinkName()));
    MidiTxShort();
    EXPECT_EQ(instrument->waitFor(3, 5000), QByteArray("\x90\x3C\x40", 3));

    // Dead: the queued dump is dropped and the next send reports it; closing is quick.
    ASSERT_EQ(sendDump(20000), 0);
    server.process.terminate();
    server.process.waitForFinished(3000);
    EXPECT_TRUE(waitUntil([] { return MidiOutDrained(); }, 3000));
    MidiTxShort();
    ASSERT_EQ(boxTexts().size(), 2u);
    EXPECT_TRUE(DeviceError(boxTexts()[0], 2)) << boxTexts()[0].toStdString();
    EXPECT_EQ(boxTexts()[1], "Error accessing MIDI output device (Cod Err: 468)");
    timer.restart();
    MidiOutClose();
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(JackFaults, ADumpThatWasLeavingWhenACycleWasMissedIsReported)
{
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    // The instrument's client misses its cycles while a 3000-byte dump (about 1 s) leaves:
    // the server (asynchronous, as by default) goes on without it, and what it should have
    // read in those cycles is lost.
    ASSERT_EQ(sendDump(3000), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    instrument->stall(200);
    EXPECT_TRUE(waitUntil([] { return MidiOutDrained(); }, 5000));
    EXPECT_TRUE(boxes.shown().empty());
    // The next send says so, and the user knows to send the dump again.
    EXPECT_EQ(sendDump(100), 0);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 201)"});
}
