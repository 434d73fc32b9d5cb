// Faults of the MIDI output over a real JACK server (see support/jackfixture.h): a receiver
// that ends in the middle of a dump, xruns and late cycles while a dump leaves, and a server
// that stops answering (SIGSTOP), then answers again and finally dies. Every fault is
// reported, a dump that may have lost bytes fails and is ended on the wire while the output
// goes on, an xrun of the server's own driver fails nothing, the kind of message a stall did
// not meet goes on, and nothing hangs.
#include "midi/mididevices.h"
#include "midi/midimodes.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "platform/midijack.h"
#include "support/jackfixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// The bytes of TxPrgParam(0x10, 0x20, 5): a program parameter change.
QByteArray ProgramParameterChange()
{
    const auto [lo, hi] = ParamValueBytes(5, false);
    QByteArray change = SysExHdr();
    for (const uint8_t b : {uint8_t(SysExPrgParamChange), uint8_t(0x10), uint8_t(0x20), lo, hi, uint8_t(0xF7)})
        change.append(static_cast<char>(b));
    return change;
}

// The MIDI messages of `bytes`, each from a status byte up to the next one (bytes before the
// first status byte make a message of their own).
std::vector<QByteArray> Messages(const QByteArray& bytes)
{
    std::vector<QByteArray> messages;
    for (const char byte : bytes) {
        if (messages.empty() || (static_cast<uint8_t>(byte) & 0x80) != 0)
            messages.emplace_back();
        messages.back().append(byte);
    }
    return messages;
}

// What arrived, without the F7s that follow a short message or came after `tail`: an end owed
// after a cut goes in front of the messages that follow it, and is written again once a doubt
// is over, however many messages have come since (harmless alone on the wire).
QByteArray UpTo(const QByteArray& got, const QByteArray& tail)
{
    QByteArray kept;
    bool afterShort = false;
    for (const QByteArray& message : Messages(got)) {
        if (afterShort && message == QByteArray(1, char(0xF7)))
            continue;
        kept += message;
        const auto status = static_cast<uint8_t>(message[0]);
        afterShort = status >= 0x80 && status < 0xF0;
    }
    while (kept.endsWith(char(0xF7)) && !kept.endsWith(tail))
        kept.chop(1);
    return kept;
}

// Whether `tail` holds nothing but F7s and the messages of `after`, sent `copies` times: each
// copy in the order of `after`, whole but for what a receiver late on a loaded machine missed
// (the cycles it missed carried whole messages), and the last one whole when `lastWhole`. A
// byte of anything else (a data byte of a dump among them) makes a message that is none of
// these. Empty when so, else what is wrong.
std::string OnlyCopiesOf(const QByteArray& tail, const QByteArray& after, int copies, bool lastWhole)
{
    const std::vector<QByteArray> wanted = Messages(after);
    int copy = 0;
    size_t next = wanted.size(); // the first message of `after` the copy arriving may still bring
    for (const QByteArray& message : Messages(tail)) {
        if (message == QByteArray(1, char(0xF7)))
            continue;
        const auto found = std::find(wanted.begin() + static_cast<qsizetype>(next), wanted.end(), message);
        if (found != wanted.end()) {
            next = static_cast<size_t>(found - wanted.begin()) + 1;
            continue;
        }
        // None of what may still come in this copy: the next copy begins.
        const auto first = std::find(wanted.begin(), wanted.end(), message);
        if (first == wanted.end())
            return "not a message sent: " + message.toHex(' ').toStdString() + " in " + tail.toHex(' ').toStdString();
        if (++copy > copies)
            return "more than " + std::to_string(copies) + " copies: " + tail.toHex(' ').toStdString();
        next = static_cast<size_t>(first - wanted.begin()) + 1;
    }
    if (lastWhole && !UpTo(tail, after).endsWith(after))
        return "the last copy is not whole: " + tail.toHex(' ').toStdString();
    return {};
}

// Whether what arrived of a dump cut on the wire and of `after`, sent once behind it, holds
// nothing out of place, when a receiver late on a loaded machine may have missed any cycle:
// bytes of the dump (any of its pieces), its end, then the messages of `after` in their order.
// No message of `after` comes inside the dump (after a byte of it, before an F7), and no byte of
// the dump after its end. Empty when so, else what is wrong.
std::string NothingInsideOrAfterACutDump(const QByteArray& got, const QByteArray& after)
{
    qsizetype first = 0; // where the first short message begins
    while (first < got.size() && (static_cast<uint8_t>(got[first]) < 0x80 || static_cast<uint8_t>(got[first]) >= 0xF0))
        ++first;
    const QByteArray ofTheDump = got.left(first);
    const qsizetype end = ofTheDump.indexOf(char(0xF7));
    if (end >= 0 && ofTheDump.mid(end).count(char(0xF7)) != ofTheDump.size() - end)
        return "a byte of the dump after its end: " + got.toHex(' ').toStdString();
    if (first < got.size() && !ofTheDump.isEmpty() && end < 0)
        return "a short message inside the dump: " + got.right(32).toHex(' ').toStdString();
    return OnlyCopiesOf(got.mid(first), after, 1, false);
}

// A dump's failure over a server that stalled (67) or lost cycles of ours (01).
bool DumpFailure(const QString& text)
{
    return text == QStringLiteral("Error accessing MIDI output device (Cod Err: 267)")
           || text == QStringLiteral("Error accessing MIDI output device (Cod Err: 201)");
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
        JackFixture::TearDown();
        JackMidiBackend::setCallDeadlineMs(JackMidiBackend::DefaultCallDeadlineMs);
    }
    // With calls into the server given DeadlineMs: the instrument's output opened and a
    // note heard through it (MidiShortMsg stays that note).
    void openWithShortDeadlineAndPlayANote()
    {
        JackMidiBackend::setCallDeadlineMs(DeadlineMs);
        openInstrumentOutput();
        if (HasFatalFailure())
            return;
        MidiShortMsg = 0x403C90;
        MidiTxShort();
        ASSERT_EQ(instrument->waitFor(3, 5000), QByteArray("\x90\x3C\x40", 3));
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
    // Waits until the data up to `mark` has left whole (settled by the output) or failed, as
    // a window's transfer watch asks; true when it left whole.
    static bool leaves(const MidiTxMark& mark, int ms = 10000)
    {
        MidiTxFate fate = MidiTxFate::Leaving;
        waitUntil([&] { return (fate = MidiTxFateOf(mark)) != MidiTxFate::Leaving; }, ms);
        return fate == MidiTxFate::Left;
    }
    static MidiTxFate fateWithin(const MidiTxMark& mark, int ms)
    {
        MidiTxFate fate = MidiTxFate::Leaving;
        waitUntil([&] { return (fate = MidiTxFateOf(mark)) != MidiTxFate::Leaving; }, ms);
        return fate;
    }
    // Opens the instrument's output, sends `dump` and stops the server once the first
    // `pieces` pieces of it have arrived; returns the dump's mark. An xrun of a client on a
    // loaded machine may fail the dump before that (a doubt, shown, which stops nothing):
    // then it is sent again, on the same output, with the failure shown taken away.
    MidiTxMark stopDuringDump(const QByteArray& dump, int pieces)
    {
        openInstrumentOutput();
        if (HasFatalFailure())
            return {};
        for (int attempt = 1;; ++attempt) {
            instrument->clear();
            MidiHdr = dump;
            EXPECT_EQ(MidiTxSysEx(), 0);
            EXPECT_TRUE(MidiSysExOk) << "an earlier doubt stops nothing";
            // The dump's own data: not an earlier try's.
            const MidiTxMark mark{hMidiOut, MidiTxLastMark().ticket, MidiTxLastMark().ticket - 1};
            MidiTxFate fate = MidiTxFate::Leaving;
            waitUntil([&] {
                fate = MidiTxFateOf(mark);
                QByteArray got = instrument->received();
                while (got.startsWith(char(0xF7))) // the end owed after an earlier try
                    got.remove(0, 1);
                // (A receiver that ran late on a loaded machine misses pieces: not a prefix.)
                return fate == MidiTxFate::Failed || (got.size() >= pieces * MidiPieceMax && dump.startsWith(got));
            }, 10000);
            if (fate != MidiTxFate::Failed) {
                QByteArray got = instrument->received();
                while (got.startsWith(char(0xF7)))
                    got.remove(0, 1);
                if (!dump.startsWith(got))
                    fate = fateWithin(mark, 10000); // it fails for the receiver's xrun
            }
            if (fate != MidiTxFate::Failed) {
                EXPECT_GE(instrument->received().size(), pieces * MidiPieceMax)
                    << (boxTexts().empty() ? std::string("no box") : boxTexts()[0].toStdString()) << ", pending "
                    << midiSystem().outPendingMicros(hMidiOut) << " us";
                stopServer();
                return mark;
            }
            EXPECT_FALSE(boxTexts().empty()) << "a failed dump is shown";
            for (const QString& text : boxTexts())
                EXPECT_TRUE(DumpFailure(text)) << text.toStdString();
            if (attempt >= 8) {
                [attempt] {
                    GTEST_SKIP() << "the machine's own xruns cut the dump early in each of " << attempt
                                 << " tries: no try to stop the server in";
                }();
                return mark;
            }
            waitUntil([] { return MidiOutDrained(); }, 10000);
            reopenAfterARefusal();
            boxes.clear();
            // Past the doubt that cut it: the server may still say nothing of a late client.
            waitPastAnyDoubt();
        }
    }
    // Stops the server while `dump` leaves: its failure shows by itself, as the window whose
    // transfer it is sees it, once, with its place; nothing of it is recorded as arrived. (An
    // xrun of a loaded machine while it left may have failed it first.)
    void stallDuringDump(const QByteArray& dump)
    {
        const MidiTxMark mark = stopDuringDump(dump, 2);
        if (HasFailure() || IsSkipped())
            return;
        EXPECT_EQ(fateWithin(mark, 5000), MidiTxFate::Failed);
        expectOneDumpFailureShown();
    }
    // The dump's failure is shown, once, with its place.
    void expectOneDumpFailureShown()
    {
        ASSERT_EQ(boxTexts().size(), 1u);
        EXPECT_TRUE(DumpFailure(boxTexts()[0])) << boxTexts()[0].toStdString();
    }
    // A row click's select: bank select MSB and LSB, program change; what arrives of it.
    static QByteArray sendSelect()
    {
        for (const uint32_t message : {0x0000B0u, 0x0120B0u, 0x07C0u}) {
            MidiShortMsg = message;
            MidiTxShort();
        }
        return QByteArray("\xB0\x00\x00\xB0\x20\x01\xC0\x07", 8);
    }
    // What arrived is a part of `dump` ended by an F7, then `after`, sent `copies` times: a dump
    // cut on the wire. (The end may come twice, when the cycle that carried it could have been
    // lost.)
    static void expectCutThen(QByteArray got, const QByteArray& dump, const QByteArray& after, int copies)
    {
        // (An F7 may come first: the end of an earlier try that was cut, owed in front of the
        // messages after it.)
        while (got.startsWith(char(0xF7)))
            got.remove(0, 1);
        got = UpTo(got, after);
        const qsizetype end = got.indexOf(char(0xF7));
        ASSERT_GE(end, 0) << "never ended: " << got.right(16).toHex(' ').toStdString();
        EXPECT_LT(end, dump.size() - 1) << "the whole dump arrived";
        EXPECT_EQ(got.left(end), dump.left(end)) << "a part of the dump, from its start";
        // After the F7: `after`, whole at last, and nothing else.
        EXPECT_EQ(OnlyCopiesOf(got.mid(end + 1), after, copies, true), std::string()) << "after the F7";
    }
    // Sends what `send` sends again until it arrives last, three times at most: a receiver that
    // runs late on a loaded machine misses what comes meanwhile. How many times it was sent.
    int sendUntilItArrives(const std::function<QByteArray()>& send)
    {
        int sent = 0;
        while (sent < 3) {
            const QByteArray bytes = send();
            ++sent;
            if (waitUntil([&] { return UpTo(instrument->received(), bytes).endsWith(bytes); }, 3000))
                break;
        }
        return sent;
    }
    // The dump up to `mark` either left whole, with nothing shown, or failed, with its failure
    // shown once and the dump ended on the wire (nothing of it after its F7): it never
    // arrives short without its failure shown. Prints the outcome, for measurements.
    void expectWholeOrShownFailure(const MidiTxMark& mark, const QByteArray& dump)
    {
        const MidiTxFate fate = fateWithin(mark, 30000);
        ASSERT_NE(fate, MidiTxFate::Leaving);
        if (fate == MidiTxFate::Left) {
            // (An F7 may come first: the end owed in front of the messages after an earlier
            // try that failed.)
            waitUntil([&] { return instrument->received().endsWith(dump); }, 5000);
            QByteArray got = instrument->received();
            while (got.startsWith(char(0xF7)))
                got.remove(0, 1);
            EXPECT_TRUE(got == dump) << "left whole, yet " << got.size() << " bytes";
            EXPECT_TRUE(boxes.shown().empty());
        } else {
            expectOneDumpFailureShown();
            waitUntil([&] { return instrument->received().endsWith(QByteArray(1, char(0xF7))); }, 5000);
            // (An F7 of ours after the dump's own, when the news came once its last piece
            // had gone: that piece may be the one lost; and the end written again when a
            // break came before the cycle that carried it had settled. A client told late
            // may have left the receiver our port as the cycle before left it: that cycle's
            // piece comes twice.)
            QByteArray got = instrument->receivedWithoutCyclesReadTwice();
            while (got.endsWith(QByteArray(2, char(0xF7))))
                got.chop(1);
            while (got.startsWith(char(0xF7))) // the end owed after an earlier try
                got.remove(0, 1);
            EXPECT_EQ(got.indexOf(char(0xF7)), got.size() - 1);
            EXPECT_EQ(got.left(got.size() - 1), dump.left(got.size() - 1));
        }
        std::printf("[ outcome ] %s, %lld of %lld bytes arrived\n", fate == MidiTxFate::Left ? "left whole" : "failed",
                    static_cast<long long>(instrument->received().size()), static_cast<long long>(dump.size()));
    }
    // A loaded machine may hold the server up long enough for a stall (a refusal, which stops
    // the System Exclusive messages until the output is opened again): then it is reopened.
    void reopenAfterARefusal()
    {
        if (MidiSysExOk && MidiShortOk)
            return;
        MidiOutClose();
        ASSERT_EQ(MidiOutOpen(), 0);
    }
    // Holds the server up for `ms` right after a cycle of the instrument, the last client of
    // the graph, has ended (every client has ended its cycle then): its driver runs late.
    void holdUpBetweenCycles(int ms)
    {
        const auto pid = static_cast<pid_t>(server.process.processId());
        instrument->stopServerAtCycleEnd(pid, 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::kill(pid, SIGCONT);
    }
    // Until the server has taken away the ports of our outputs closed while it was stopped.
    bool ownPortsGone()
    {
        return waitUntil([&] { return instrument->portsOf("Varudor40").isEmpty(); }, 10000);
    }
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

    // A 90 KB dump (29 s on the wire); the receiver is killed once its first pieces left.
    ASSERT_EQ(sendDump(90000), 0);
    ASSERT_TRUE(waitUntil([] { return midiSystem().outPendingMicros(hMidiOut) < (90000 - 2 * MidiPieceMax) * MidiWireMicrosPerByte; }, 10000));
    receiver.kill();
    receiver.waitForFinished(3000);

    // What was queued is dropped at once...
    EXPECT_TRUE(waitUntil([] { return MidiOutDrained(); }, 3000));
    EXPECT_TRUE(boxes.shown().empty());
    // ... and the next send reports the device error instead of answering 0 in silence. (The
    // dump may have failed first for an xrun as the receiver ended, a doubt, shown by the
    // first send, which goes: the device error then comes with a later one.)
    ASSERT_TRUE(waitUntil([&] {
        EXPECT_EQ(sendDump(100), 0);
        return !MidiSysExOk;
    }, 3000)) << "the System Exclusive messages stop";
    ASSERT_GE(boxTexts().size(), 1u);
    ASSERT_LE(boxTexts().size(), 2u);
    for (const QString& text : boxTexts())
        EXPECT_TRUE(DeviceError(text, 2)) << text.toStdString();
    EXPECT_EQ(boxTexts().back(), "Error accessing MIDI output device (Cod Err: 268)");
    // A short message: the output answers the device error itself once it has heard that
    // the receiver went; one sent before that is dropped with the queue and reported alike.
    const size_t longBoxes = boxTexts().size();
    MidiShortMsg = 0x403C90;
    ASSERT_TRUE(waitUntil([&] {
        MidiTxShort();
        return boxTexts().size() > longBoxes;
    }, 3000));
    ASSERT_EQ(boxTexts().size(), longBoxes + 1);
    EXPECT_EQ(boxTexts().back(), "Error accessing MIDI output device (Cod Err: 468)");

    QElapsedTimer timer;
    timer.start();
    MidiOutClose();
    EXPECT_LT(timer.elapsed(), 3000) << "closing does not finish a dump nobody receives";
}

TEST_F(JackFaults, OnlyTheRemovalOfTheOutputsOwnConnectionStopsIt)
{
    const QByteArray note("\x90\x3C\x40", 3);
    const auto sendNote = [] {
        MidiShortMsg = 0x403C90;
        MidiTxShort();
    };
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    sendNote();
    ASSERT_EQ(instrument->waitFor(3, 5000), note);
    const QStringList firstPorts = instrument->portsOf("Varudor40");
    ASSERT_EQ(firstPorts.size(), 1);
    ASSERT_TRUE(instrument->becomes(true, firstPorts[0], instrument->sinkName()));

    // Chosen again: the new port takes the number of the old one, and the server's word that
    // the old one was disconnected is heard only once the new one is connected. The new
    // output goes on.
    JackMidiBackend::makeNextConnectionNoticeLate(500);
    MidiOutClose();
    openInstrumentOutput();
    ASSERT_FALSE(HasFatalFailure());
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // the late word has come
    instrument->clear();
    sendNote();
    EXPECT_EQ(instrument->waitFor(3, 5000), note);
    sendNote();
    EXPECT_TRUE(boxes.shown().empty()) << boxTexts()[0].toStdString();

    // A patchbay removes our connection: the output stops, with the device's error.
    const QStringList ports = instrument->portsOf("Varudor40");
    ASSERT_EQ(ports.size(), 1);
    ASSERT_TRUE(instrument->disconnect(ports[0], instrument->sinkName()));
    EXPECT_TRUE(waitUntil([&] {
        sendNote();
        return !boxes.shown().empty();
    }, 5000));
    EXPECT_EQ(shownTexts(), "Error accessing MIDI output device (Cod Err: 468)");
}

TEST_F(JackFaults, ARemovalToldBeforeTheConnectionsOwnNoticeStillStopsTheOutput)
{
    // The server's notice of the output's own connection never comes (a server cannot always
    // deliver a notice to a client held up on a loaded machine), and a patchbay then removes
    // that connection. Its removal, told before any notice of the connection, is looked at
    // again once the client's view of the connections has caught up: the output stops with
    // the device's error instead of sending into nothing.
    const QByteArray note("\x90\x3C\x40", 3);
    const auto sendNote = [] {
        MidiShortMsg = 0x403C90;
        MidiTxShort();
    };
    JackMidiBackend::loseNextConnectionNotice();
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    sendNote();
    ASSERT_EQ(instrument->waitFor(3, 5000), note);
    const QStringList ports = instrument->portsOf("Varudor40");
    ASSERT_EQ(ports.size(), 1);
    ASSERT_TRUE(instrument->disconnect(ports[0], instrument->sinkName()));
    EXPECT_TRUE(waitUntil([&] {
        sendNote();
        return !boxes.shown().empty();
    }, 5000));
    EXPECT_EQ(shownTexts(), "Error accessing MIDI output device (Cod Err: 468)");
}

TEST_F(JackFaults, AStoppedServerNeverHangsTheProgramAndADeadOneIsReported)
{
    openWithShortDeadlineAndPlayANote();
    if (HasFatalFailure())
        return;

    // Stopped (not dead): sends are queued; closing finds, while the dump should be leaving,
    // that the server takes nothing, drops the dump and closes without waiting for it. The
    // dump's failure is told once, by the close.
    stopServer();
    ASSERT_EQ(sendDump(6000), 0);
    QElapsedTimer timer;
    timer.start();
    MidiOutClose();
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_FALSE(MidiOutIsOpen);
    EXPECT_EQ(shownTexts(), "Error accessing MIDI output device (Cod Err: 267)");
    MidiTxShort();
    EXPECT_EQ(boxes.shown().size(), 1u);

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
    resumeServer();
    ASSERT_TRUE(waitUntil([&] {
        MidiOutCountDevices();
        return idOf(MidiOutCaps, MidiOutCount, instrument->sinkName()) >= 0;
    }, 5000));
    ASSERT_TRUE(ownPortsGone()) << "the port of the output closed while stopped";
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
    // The dump's failure, once: the server gone (68, or 01 for cycles it lost), or first
    // stalled (67) when its end takes a while on a loaded machine.
    ASSERT_EQ(boxTexts().size(), 2u) << shownTexts();
    EXPECT_TRUE(DeviceError(boxTexts()[0], 2) || DumpFailure(boxTexts()[0])) << boxTexts()[0].toStdString();
    EXPECT_EQ(boxTexts()[1], "Error accessing MIDI output device (Cod Err: 468)");
    timer.restart();
    MidiOutClose();
    EXPECT_LT(timer.elapsed(), 2000);
}

// The program ends while the server is stopped: it does not wait for the server, and what
// its client's callbacks use stays while they may still run (once the server runs again,
// until the close asked for has ended). Freed, the callbacks would read freed memory; lost,
// it would show as a leak when the test process ends.
TEST_F(JackFaults, EndingWhileTheServerIsStoppedNeitherWaitsNorFreesWhatTheCallbacksUse)
{
    openWithShortDeadlineAndPlayANote();
    if (HasFatalFailure())
        return;

    stopServer();
    QElapsedTimer timer;
    timer.start();
    MidiOutClose();
    setMidiSystem(&midi);
    system.reset();
    EXPECT_LT(timer.elapsed(), 3 * DeadlineMs + 1000);

    resumeServer();
    ASSERT_TRUE(ownPortsGone()) << "the client's close ran once the server did";
    // A few more of the server's cycles, in which the client's callbacks may still run.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The instrument, a client of ours that has nothing to do with it, and a 3000-byte dump
// (about 1 s on the wire) with three short messages queued behind it, sent once the server
// has settled after the new connections.
class JackDumpFaults : public JackFaults {
protected:
    void SetUp() override
    {
        JackFaults::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        other = std::make_unique<test::JackTestClient>(server.name, "v40other");
        ASSERT_TRUE(other->ok());
    }
    void TearDown() override
    {
        other.reset();
        JackFaults::TearDown();
    }
    // Opens the output, sends the dump and the short messages, and returns once the first two
    // pieces have arrived. An xrun of the loaded machine itself may fail the dump before that,
    // ahead of the fault a test makes (it arrives cut and ended, the controls after it): then
    // everything is tried again on the output opened anew.
    void sendDumpAndControls()
    {
        const QByteArray twoPieces = dump.left(2 * MidiPieceMax);
        for (int attempt = 1;; ++attempt) {
            openInstrumentOutput();
            if (HasFatalFailure())
                return;
            // (After a try that was cut, the end of that dump comes first again; a receiver that
            // ran late on a loaded machine may miss the note, which is sent again.)
            for (int note = 0; note < 3 && !instrument->received().endsWith(QByteArray("\x90\x3C\x40", 3)); ++note) {
                instrument->clear();
                MidiShortMsg = 0x403C90;
                MidiTxShort();
                waitUntil([&] { return instrument->received().endsWith(QByteArray("\x90\x3C\x40", 3)); }, 5000);
            }
            QByteArray note = instrument->received();
            while (note.startsWith(char(0xF7)))
                note.remove(0, 1);
            ASSERT_EQ(note.toHex(' '), QByteArray("90 3c 40"));
            ASSERT_TRUE(leaves(MidiTxLastMark()));
            instrument->clear();
            MidiHdr = dump;
            ASSERT_EQ(MidiTxSysEx(), 0);
            for (const uint32_t message : {0x0000B0u, 0x0320B0u, 0x02C0u}) {
                MidiShortMsg = message;
                MidiTxShort();
            }
            // (An F7 may come first: the end of the dump of the try before, owed in front of
            // what follows.)
            const auto withoutEndBefore = [](QByteArray got) {
                while (got.startsWith(char(0xF7)))
                    got.remove(0, 1);
                return got;
            };
            waitUntil([&] {
                const QByteArray got = instrument->received();
                return withoutEndBefore(got).startsWith(twoPieces) || UpTo(got, controls).endsWith(controls);
            }, 10000);
            const QByteArray got = instrument->received();
            const QByteArray rest = withoutEndBefore(got);
            if (rest.startsWith(twoPieces))
                return;
            // (A server without realtime on a machine at twice its cores' load tells of a client's
            // xrun about twice a second, and each doubt lasts half a second.)
            if (attempt >= 15) {
                GTEST_SKIP() << "the machine's own xruns cut the dump early in each of " << attempt
                             << " tries: no try to make the fault in";
            }
            // (A receiver late itself may have missed any part of what left, its end too.)
            ASSERT_EQ(NothingInsideOrAfterACutDump(rest, controls), std::string()) << "a dump cut early";
            ASSERT_TRUE(waitUntil([] { return MidiOutDrained(); }, 10000));
            MidiHdr = Dump(100); // the failure is shown here, not in the next try
            MidiTxSysEx();
            MidiOutClose();
            boxes.clear();
            instrument->clear();
            // Past the doubt that cut it: the server may still say nothing of a late client.
            waitPastAnyDoubt();
        }
    }
    // Waits until everything queued has been handed over and the last short message is in.
    void waitForTheEnd()
    {
        ASSERT_TRUE(waitUntil([] { return MidiOutDrained(); }, 10000));
        waitUntil([&] { return UpTo(instrument->received(), controls).endsWith(controls); }, 3000);
    }
    // The failure (a doubt: bytes may have been lost) is shown once, at the next send, and
    // that send goes: the next dump arrives whole, then a note, after an F7 (the end of the
    // cut dump, written again in front of the next message in case the first was lost).
    void expectDumpReportedAndOutputGoesOn()
    {
        const QByteArray next = Dump(100);
        const QByteArray expected = next + QByteArray("\x90\x3C\x40", 3);
        const QString doubt = QStringLiteral("Error accessing MIDI output device (Cod Err: 201)");
        qint64 quietMs = QuietMs; // how long the program had counted no client's xrun before the try
        for (int attempt = 1;; ++attempt) {
            // The cut dump's failure shows at the first try, not again.
            const std::vector<QString> shown = attempt == 1 ? std::vector<QString>{doubt} : std::vector<QString>{};
            instrument->clear();
            const JackMidiBackend::XrunJudgements judgedBefore = JackMidiBackend::xrunJudgements();
            MidiHdr = next;
            EXPECT_EQ(MidiTxSysEx(), 0);
            EXPECT_EQ(boxTexts(), shown) << "shown once, by the next send";
            EXPECT_TRUE(MidiSysExOk);
            const MidiTxMark mark{hMidiOut, MidiTxLastMark().ticket, MidiTxLastMark().ticket - 1};
            MidiShortMsg = 0x403C90;
            MidiTxShort();
            waitUntil([&] { return UpTo(instrument->received(), expected).endsWith(expected); }, 5000);
            const MidiTxFate fate = fateWithin(mark, 5000);
            const QString log = server.takeLog();
            QByteArray got = UpTo(instrument->received(), expected);
            while (got.startsWith(char(0xF7)))
                got.remove(0, 1);
            // Handed over while the client told late might still have been missing our cycles
            // (the server says no more of it until its client timeout has passed), the next
            // dump fails too, shown in turn; so does one that meets an xrun of its own on a
            // loaded machine, the server's log telling of it, or one in which the program counted
            // a client's xrun or found its cycles out of order (what it knew, however late the
            // server's log comes). Tried again once that doubt is over.
            const JackMidiBackend::XrunJudgements judged = JackMidiBackend::xrunJudgements();
            const bool mayFail = log.contains(QLatin1String("Process XRun")) || log.contains(QLatin1String("was not finished"))
                                 || log.contains(QLatin1String("finished after")) || judged.clientXruns != judgedBefore.clientXruns
                                 || judged.cyclesOutOfOrder != judgedBefore.cyclesOutOfOrder || quietMs < QuietMs;
            if (fate == MidiTxFate::Failed && attempt >= 10 && mayFail) {
                GTEST_SKIP() << "the next dump met the machine's own xruns in each of " << attempt
                             << " tries: whether the output goes on was not judged";
            }
            if (fate == MidiTxFate::Failed && (attempt == 1 || mayFail)) {
                EXPECT_EQ(boxTexts().size(), shown.size() + 1) << shownTexts();
                EXPECT_EQ(boxTexts().back(), doubt);
                boxes.clear();
                ASSERT_TRUE(waitUntil([] { return MidiOutDrained(); }, 10000));
                server.takeLog();
                quietMs = waitPastAnyDoubt();
                continue;
            }
            EXPECT_EQ(got.toHex(' '), expected.toHex(' '));
            EXPECT_EQ(fate, MidiTxFate::Left) << "the next dump counts as sent once no xrun came; the server's log: "
                                              << log.toStdString();
            EXPECT_EQ(boxTexts(), shown) << "shown once";
            return;
        }
    }

    std::unique_ptr<test::JackTestClient> other;
    const QByteArray dump = Dump(3000);
    const QByteArray controls = QByteArray("\xB0\x00\x00\xB0\x20\x03\xC0\x02", 8);
};

TEST_F(JackDumpFaults, ADumpLeavingThroughAnXrunIsFailedWhicheverClientRanLate)
{
    // The server tells every client of every xrun of a client without saying whose: it may
    // have been the receiver's, or one the receiver waits for. This one is of a client that
    // neither we nor the receiver wait for, so the dump would in fact arrive whole; it fails
    // all the same, as a failed dump that arrived is the lesser harm than a hole in the
    // instrument's memory that nobody was told of. It is ended on the wire before the short
    // messages, and the output goes on.
    sendDumpAndControls();
    if (HasFatalFailure() || IsSkipped())
        return;
    other->stall(100);
    waitForTheEnd();
    // Cut where the xrun was told: before the dump's last piece as a rule, after it when the
    // news came late (an F7 of its own then follows the dump's, in case its last piece was
    // the one lost).
    QByteArray got = UpTo(instrument->received(), controls);
    ASSERT_TRUE(got.endsWith(QByteArray(1, char(0xF7)) + controls)) << got.right(16).toHex(' ').toStdString();
    got.chop(controls.size());
    while (got.endsWith(char(0xF7))) // the end, and the F7 in front of the controls
        got.chop(1);
    EXPECT_TRUE(dump.startsWith(got)) << "only the dump's bytes before its end: " << got.size() << " " << got.right(16).toHex(' ').toStdString();
    EXPECT_TRUE(boxes.shown().empty());
    expectDumpReportedAndOutputGoesOn();
}

TEST_F(JackDumpFaults, ADumpWhoseOwnCycleRanLateIsEndedWithF7BeforeTheShortMessagesAndReported)
{
    // Our process callback runs past its cycle while it hands over a piece of the dump: what
    // it wrote may be lost (or come a cycle late). The dump is ended with F7 in the next
    // cycle, before the short messages queued behind it, and nothing more of it goes out.
    sendDumpAndControls();
    if (HasFatalFailure() || IsSkipped())
        return;
    JackMidiBackend::makeNextLongCycleLate(100);
    waitForTheEnd();
    const QByteArray got = UpTo(instrument->received(), controls);
    expectCutThen(got, dump, controls, 1);
    EXPECT_TRUE(got.startsWith(dump.left(2 * MidiPieceMax)));
    EXPECT_TRUE(boxes.shown().empty());
    expectDumpReportedAndOutputGoesOn();
}

TEST_F(JackDumpFaults, ADumpIsFailedWhenTheReceiverWaitsForAClientThatRanLate)
{
    // The receiver also takes input from another client: it waits for that one in each
    // cycle, and while that one runs late, it misses what we hand over. The dump is failed
    // and ended on the wire; the receiver, late itself, may miss that F7 and the short
    // messages too, but no byte of the dump comes after an F7.
    ASSERT_TRUE(other->connect(other->srcName(), instrument->sinkName()));
    sendDumpAndControls();
    if (HasFatalFailure() || IsSkipped())
        return;
    other->stall(100);
    waitForTheEnd();
    QByteArray got = UpTo(instrument->received(), controls);
    while (got.startsWith(char(0xF7))) // the end owed after an earlier try
        got.remove(0, 1);
    EXPECT_FALSE(got.startsWith(dump)) << "a dump that may have lost bytes is not finished";
    // No short message before the dump's end, and after it only F7s and what arrived of the
    // short messages, in their order.
    EXPECT_EQ(NothingInsideOrAfterACutDump(got, controls), std::string());
    EXPECT_TRUE(boxes.shown().empty());
    expectDumpReportedAndOutputGoesOn();
}

TEST_F(JackDumpFaults, AMessageAfterADumpCutWhileTheReceiverRanLateNeverArrivesInsideIt)
{
    // The receiver itself runs late (100 ms) while the dump leaves: it misses every cycle
    // until it catches up, the F7 that ends the dump at once and the short messages behind it
    // among them, and the server tells of its xrun only once. The next message, a row
    // click's select once the failure has been shown, still comes after an F7.
    sendDumpAndControls();
    if (HasFatalFailure() || IsSkipped())
        return;
    instrument->stall(100);
    ASSERT_TRUE(waitUntil([] { return MidiOutDrained(); }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const QByteArray select = sendSelect();
    EXPECT_EQ(shownTexts(), "Error accessing MIDI output device (Cod Err: 201)");
    ASSERT_TRUE(waitUntil([&] { return UpTo(instrument->received(), select).endsWith(select); }, 5000))
        << instrument->received().right(16).toHex(' ').toStdString();
    const QByteArray got = instrument->received();
    EXPECT_GT(got.lastIndexOf(char(0xF7)), got.lastIndexOf(char(0xF0))) << "the select arrived inside the dump: "
                                                                       << got.right(16).toHex(' ').toStdString();
    EXPECT_FALSE(got.contains(dump)) << "a dump the receiver missed cycles of is not finished";
}

TEST_F(JackFaults, WhatIsHandedOverWhileTheReceiverStaysLateArrivesWholeOrFailsShownAndEnded)
{
    // The receiver misses its cycles for a while (held up in its own process callback). The
    // server tells of that client's xrun at the first cycle it misses, and then says nothing
    // more until its client timeout has passed (half a second on a server that does not run
    // realtime, as here). A program parameter change handed over after that word, while the
    // receiver is still late, and a dump behind it: each counts as sent only if it arrived
    // whole; otherwise it fails, is shown, and is ended by an F7 before anything else, and a
    // row click's select once the receiver has caught up arrives after that F7.
    struct Case {
        int heldMs;
        int handedAtMs;
    };
    const Case cases[] = {{150, 60}, {400, 100}};
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    const QByteArray change = ProgramParameterChange();
    const QByteArray dump = Dump(3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldMs);
        // Past any doubt left by what came before.
        ASSERT_TRUE(waitUntil([] { return MidiOutDrained(); }, 10000));
        waitPastAnyDoubt();
        MidiTxFateOf(MidiTxLastMark());
        ASSERT_NO_FATAL_FAILURE(reopenAfterARefusal());
        boxes.clear();
        instrument->clear();
        server.takeLog();
        QElapsedTimer held;
        held.start();
        const uint64_t cyclesBefore = instrument->cycles();
        const uint64_t xrunsBefore = JackMidiBackend::xrunJudgements().clientXruns;
        // When the program first counted a client's xrun, ms into the hold (-1: not yet).
        qint64 programToldAt = -1;
        const auto lookWhetherTold = [&] {
            if (programToldAt < 0 && JackMidiBackend::xrunJudgements().clientXruns != xrunsBefore)
                programToldAt = held.elapsed();
        };
        instrument->stall(c.heldMs);
        QString log;
        waitUntil([&] {
            lookWhetherTold();
            log += server.takeLog();
            return log.contains(QLatin1String("client = v40test was not finished"));
        }, c.heldMs);
        const bool told = log.contains(QLatin1String("client = v40test was not finished"));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, c.handedAtMs - held.elapsed())));
        const qint64 handedAt = held.elapsed();
        const MidiTxMark before = MidiTxLastMark();
        TxPrgParam(0x10, 0x20, 5); // the change, and its pause
        MidiTxMark changeMark = MidiTxLastMark();
        // The last mark may be of an output closed before this one opened (an earlier try's or
        // test's), whose tickets say nothing of this one's: as a transfer's wait does, the
        // change's data is then all this output queued up to the mark.
        changeMark.after = before.output == changeMark.output ? before.ticket : MidiNoTicket;
        MidiHdr = dump;
        ASSERT_EQ(MidiTxSysEx(), 0);
        MidiTxMark dumpMark = MidiTxLastMark();
        dumpMark.after = changeMark.ticket;
        MidiTxFate changeFate = MidiTxFate::Leaving;
        waitUntil([&] {
            lookWhetherTold();
            return (changeFate = MidiTxFateOf(changeMark)) != MidiTxFate::Leaving;
        }, 10000);
        const qint64 changeSettledAt = held.elapsed();
        const MidiTxFate dumpFate = fateWithin(dumpMark, 10000);
        lookWhetherTold();
        // What the program knew: when it was told of a client's xrun, against the change.
        const auto known = [&] {
            return "the program " + (programToldAt < 0 ? std::string("was never told of a client's xrun")
                                                       : "was told of a client's xrun " + std::to_string(programToldAt) + " ms into the hold")
                   + ", the change handed over at " + std::to_string(handedAt) + " ms and settled at "
                   + std::to_string(changeSettledAt) + " ms";
        };
        ASSERT_NE(changeFate, MidiTxFate::Leaving);
        ASSERT_NE(dumpFate, MidiTxFate::Leaving);
        // Caught up (the held cycle and the next have ended): the select arrives, after an F7
        // that ends whatever was cut.
        ASSERT_TRUE(waitUntil([&] { return held.elapsed() >= c.heldMs && instrument->cycles() >= cyclesBefore + 3; }, 10000));
        // (A receiver late again on a loaded machine may miss it: it is sent again.)
        const QByteArray select = sendSelect();
        for (int tries = 1; tries < 3 && !waitUntil([&] { return UpTo(instrument->received(), select).endsWith(select); }, 3000); ++tries)
            sendSelect();
        ASSERT_TRUE(UpTo(instrument->received(), select).endsWith(select)) << instrument->received().right(16).toHex(' ').toStdString();
        const QByteArray got = UpTo(instrument->received(), select);
        if (changeFate == MidiTxFate::Left) {
            EXPECT_TRUE(got.contains(change)) << "the change counts as sent, yet never arrived; " << known()
                                              << "; the server's log: " << (log + server.takeLog()).toStdString();
        }
        if (dumpFate == MidiTxFate::Left) {
            EXPECT_TRUE(got.contains(dump)) << "the dump counts as sent, yet arrived short; " << known()
                                            << "; the server's log: " << (log + server.takeLog()).toStdString();
        }
        if (changeFate == MidiTxFate::Failed || dumpFate == MidiTxFate::Failed) {
            EXPECT_FALSE(boxTexts().empty()) << "a failure is shown";
            const QByteArray beforeSelect = got.left(got.size() - select.size());
            EXPECT_GT(beforeSelect.lastIndexOf(char(0xF7)), beforeSelect.lastIndexOf(char(0xF0)))
                << "a message cut is ended before the select: " << got.right(24).toHex(' ').toStdString();
        } else {
            EXPECT_TRUE(boxes.shown().empty()) << shownTexts();
        }
        for (const QString& text : boxTexts())
            EXPECT_TRUE(DumpFailure(text)) << text.toStdString();
        std::printf("[ outcome ] held %d ms, handed over at %lld ms%s: the change %s and %s, the dump %s and %s, %zu boxes; %s\n",
                    c.heldMs, static_cast<long long>(handedAt), told ? " after the word of its xrun" : " (no word yet)",
                    changeFate == MidiTxFate::Left ? "left" : "failed", got.contains(change) ? "arrived" : "did not arrive",
                    dumpFate == MidiTxFate::Left ? "left" : "failed", got.contains(dump) ? "arrived whole" : "did not arrive whole",
                    boxTexts().size(), known().c_str());
    }
}

TEST_F(JackFaults, AnXrunOfTheDriverAloneFailsNothingOneThatLeftClientsLateFailsWhatWasInFlight)
{
    // The server is held up between two cycles, every client having ended its cycle, for
    // longer than it takes its driver to fall a whole period behind and shorter than it takes
    // our cycles to count as held up (two periods and 10 ms apart): its driver wakes late,
    // tells of its own xrun, and runs the next cycle at once after the late one. That next
    // cycle tells of every client the late one woke that has not ended yet, as of any
    // client's xrun (the server says neither whose nor why): a dump in flight then fails,
    // shown and ended by an F7, as a receiver may really have missed a cycle so. When the
    // server tells of its driver's xrun alone, nothing of ours was lost: the dump arrives
    // whole and counts as sent, as long as the program could know that xrun for its driver's.
    // It cannot always: it tells a driver's xrun from a client's only by the delay the server
    // reports for it, which as a rule differs from that of the driver's xrun before, and it
    // fails what is in flight whenever it finds its own cycles out of order (a loaded machine
    // holds them up). A try in which the delay repeated, the program found its cycles out of
    // order, the server told of other xruns or a doubt from before was not over is one that
    // may fail: judged only on arriving whole or failing shown, and shown with its reason.
    // The tries go on until the driver's xrun alone has been judged a few times.
    constexpr int MinTries = 6;
    constexpr int MaxTries = 20;
    constexpr int AloneFloor = 3;
    constexpr int HeldMs = 46;
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    const QByteArray dump = Dump(512);
    const QRegularExpression driverXrun(QStringLiteral("Process XRun = (-?\\d+) usec"));
    const auto driverDelays = [&](const QString& log) {
        QStringList delays;
        for (const QRegularExpressionMatch& match : driverXrun.globalMatch(log))
            delays << match.captured(1);
        return delays;
    };
    // The delay the server told for its driver's last xrun, which the program compares the
    // next one's with (none yet: 0). The whole log since the server started passes here.
    QString lastDelay = QStringLiteral("0");
    int alone = 0;
    int withClients = 0;
    int mayFail = 0;
    int notJudged = 0;
    int tries = 0;
    while (tries < MaxTries && (tries < MinTries || alone < AloneFloor)) {
        const int t = ++tries;
        SCOPED_TRACE(t);
        ASSERT_TRUE(waitUntil([] { return MidiOutDrained(); }, 10000));
        MidiTxFateOf(MidiTxLastMark()); // what failed in the last try is shown there
        ASSERT_NO_FATAL_FAILURE(reopenAfterARefusal());
        QString before;
        const qint64 quietMs = waitPastAnyDoubt(&before);
        for (const QString& delay : driverDelays(before))
            lastDelay = delay;
        const QString delayBefore = lastDelay;
        const JackMidiBackend::XrunJudgements judgedBefore = JackMidiBackend::xrunJudgements();
        instrument->clear();
        boxes.clear();
        MidiHdr = dump;
        ASSERT_EQ(MidiTxSysEx(), 0);
        const MidiTxMark mark{hMidiOut, MidiTxLastMark().ticket, MidiTxLastMark().ticket - 1};
        instrument->waitFor(MidiPieceMax, 5000);
        // (On a loaded machine the dump may have failed, or even settled, before the hold-up.)
        const bool inFlight = MidiTxFateOf(mark) == MidiTxFate::Leaving;
        holdUpBetweenCycles(HeldMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the word of what it did
        const QString log = server.takeLog();
        const QStringList delays = driverDelays(log);
        if (!delays.isEmpty())
            lastDelay = delays.back();
        const bool clientsLate = log.contains(QLatin1String("was not finished")) || log.contains(QLatin1String("finished after"));
        const std::vector<int64_t> starts = instrument->cycleStarts();
        int64_t widest = 0;
        for (size_t i = 1; i < starts.size(); ++i)
            widest = std::max(widest, starts[i] - starts[i - 1]);
        const MidiTxFate fate = fateWithin(mark, 10000);
        ASSERT_NO_FATAL_FAILURE(expectWholeOrShownFailure(mark, dump));
        // What the server told once the dump had settled: on a loaded machine its word of an
        // xrun in the try may come later than the moment waited above.
        const QString later = server.takeLog();
        const int laterXruns = static_cast<int>(driverDelays(later).size()) + later.count(QLatin1String("was not finished"))
                               + later.count(QLatin1String("finished after"));
        if (const QStringList laterDelays = driverDelays(later); !laterDelays.isEmpty())
            lastDelay = laterDelays.back();
        const JackMidiBackend::XrunJudgements judged = JackMidiBackend::xrunJudgements();
        const uint64_t outOfOrder = judged.cyclesOutOfOrder - judgedBefore.cyclesOutOfOrder;
        const auto what = [&] {
            return "the server's log: " + log.trimmed().toStdString()
                   + (later.isEmpty() ? "" : " then: " + later.trimmed().toStdString()) + "; the program counted "
                   + std::to_string(judged.clientXruns - judgedBefore.clientXruns) + " xruns as a client's and found "
                   + std::to_string(outOfOrder) + " cycles of its own out of order; the receiver's cycles "
                   + std::to_string(widest) + " us apart at most";
        };
        // Why the program may have failed a dump in flight through the driver's xrun, if it may.
        std::string doubt;
        if (quietMs < QuietMs)
            doubt = "a doubt from a client's xrun counted " + std::to_string(quietMs) + " ms before";
        else if (delays.size() > 1)
            doubt = "the server told of " + std::to_string(delays.size()) + " xruns of its driver";
        else if (delays.size() == 1 && delays[0] == delayBefore)
            doubt = "its delay, " + delays[0].toStdString() + " us, repeats the driver's xrun before, so it counts as a client's";
        else if (outOfOrder > 0)
            doubt = "the program found its own cycles out of order";
        else if (laterXruns > 0)
            doubt = "the server told of " + std::to_string(laterXruns) + " more xruns before the dump settled: "
                    + later.trimmed().toStdString();
        if (!inFlight || (delays.isEmpty() && !clientsLate)) {
            ++notJudged; // (the dump was over before the hold-up, or the driver kept its time)
        } else if (clientsLate) {
            ++withClients;
            EXPECT_EQ(fate, MidiTxFate::Failed) << "a client told late while the dump was in flight; " << what();
        } else if (doubt.empty()) {
            ++alone;
            EXPECT_EQ(fate, MidiTxFate::Left) << "the driver's xrun alone; " << shownTexts() << "; " << what();
        } else {
            ++mayFail;
            std::printf("[ may fail ] try %d %s: %s\n", t, fate == MidiTxFate::Left ? "left whole" : "failed", doubt.c_str());
        }
    }
    std::printf("[ outcome ] %d tries: the driver's xrun alone %d (each left whole), with clients told late %d%s, "
                "the driver's xrun that the program could not know alone %d, not judged %d\n",
                tries, alone, withClients, withClients > 0 ? " (each failed)" : " (not met in this run)", mayFail, notJudged);
    // (On a loaded machine the clients woken by the late cycle seldom end before the driver
    // runs the next one, which then tells of them too.)
    if (alone == 0 && !HasFailure())
        GTEST_SKIP() << "the driver's xrun alone was not judged: in " << tries << " tries the server told of clients late with it "
                     << withClients << " times, and the program could not know it alone " << mayFail << " times";
}

TEST_F(JackFaults, ADumpThroughXrunsOfTheDriverArrivesWholeOrFailsAndAParameterChangeAfterItArrives)
{
    // The server's driver runs late now and then while a dump leaves (the server held up for
    // 30 ms every half second, as a dummy driver on a busy machine is). The
    // dump arrives whole and counts as sent, or fails with its failure shown once and is
    // ended by an F7 before anything else; either way the program parameter change sent
    // after it arrives (sent again should its own cycle meet a doubt, as the user would once
    // its failure shows). The arrangement bank's size by default; the backing sequence's
    // 90,000 bytes, repeated, measure it (V40_XRUN_DUMP_BYTES=90000, --gtest_repeat=20).
    const int size = qEnvironmentVariableIsSet("V40_XRUN_DUMP_BYTES") ? qEnvironmentVariableIntValue("V40_XRUN_DUMP_BYTES")
                                                                       : 12002;
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    const QByteArray dump = Dump(size);
    server.takeLog();
    std::atomic<bool> late{true};
    std::thread driverLate([&] {
        // Every half second, at any point of a cycle: the driver wakes up to 30 ms late, and
        // the clients it had woken may run late with it. Or (V40_XRUN_BETWEEN_CYCLES) just
        // after every client has ended its cycle, for 40 ms: the driver now and then falls a
        // period behind, and the cycle it then runs at once may name the clients of the late
        // one as late.
        const bool betweenCycles = qEnvironmentVariableIsSet("V40_XRUN_BETWEEN_CYCLES");
        std::mt19937 random(static_cast<unsigned>(size));
        const auto pid = static_cast<pid_t>(server.process.processId());
        while (late.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400 + random() % 200));
            if (betweenCycles) {
                holdUpBetweenCycles(40);
                continue;
            }
            ::kill(pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ::kill(pid, SIGCONT);
        }
    });
    instrument->clear();
    MidiHdr = dump;
    EXPECT_EQ(MidiTxSysEx(), 0);
    const MidiTxMark mark = MidiTxLastMark();
    const MidiTxFate fate = fateWithin(mark, 4 * size * MidiWireMicrosPerByte / 1000 + 30000);
    late.store(false);
    driverLate.join();
    const QString log = server.takeLog();
    const QByteArray atEnd = instrument->received();
    // A stall of the loaded machine is a refusal, not a doubt: it stops the System Exclusive
    // messages until the output is opened again.
    const bool stalled = !boxTexts().empty() && boxTexts()[0].endsWith(QLatin1String("267)"));
    if (stalled) {
        MidiOutClose();
        ASSERT_EQ(MidiOutOpen(), 0);
    }
    const QByteArray change = ProgramParameterChange();
    // The change after the dump arrives. On a loaded machine the cycle that carries it may
    // meet a doubt of its own: the change then fails, its failure is shown once (by the next
    // send, its pause's, or when it is looked at, as a window's transfer watch does), and the
    // change sent again arrives (a doubt stops nothing).
    const size_t shownForTheDump = boxes.shown().size();
    int tries = 0;
    bool arrived = false;
    while (!arrived && tries < 3) {
        ++tries;
        const size_t shownBefore = boxes.shown().size();
        const MidiTxMark before = MidiTxLastMark();
        TxPrgParam(0x10, 0x20, 5); // a program parameter change, and its pause
        // The change's own fate: what was queued after the message before it.
        MidiTxMark changeMark = MidiTxLastMark();
        changeMark.after = before.output == changeMark.output ? before.ticket : MidiNoTicket;
        ASSERT_TRUE(waitUntil([&] {
            arrived = instrument->received().endsWith(change);
            return arrived || MidiTxFateOf(changeMark) == MidiTxFate::Failed;
        }, 5000)) << "the parameter change after the dump neither arrived nor failed: "
                  << instrument->received().right(16).toHex(' ').toStdString() << "; the dump "
                  << (fate == MidiTxFate::Left ? "left" : fate == MidiTxFate::Failed ? "failed" : "still leaving")
                  << ", shown: " << shownTexts() << ", System Exclusive " << (MidiSysExOk ? "on" : "off")
                  << "; the server's log: " << (log + server.takeLog()).toStdString();
        if (!arrived)
            ASSERT_EQ(boxes.shown().size(), shownBefore + 1) << "the change's failure is shown, once";
        else
            ASSERT_LE(boxes.shown().size(), shownBefore + 1) << "a doubt of the change's is shown once at most";
    }
    ASSERT_TRUE(arrived) << "the change failed " << tries << " times";
    for (size_t i = shownForTheDump; i < boxTexts().size(); ++i)
        EXPECT_TRUE(DumpFailure(boxTexts()[i])) << boxTexts()[i].toStdString();
    EXPECT_TRUE(MidiSysExOk) << "a doubt stops nothing";
    const QByteArray got = instrument->received();
    // After the dump (or the part of it that arrived, ended by an F7): the change, once for
    // each try whose cycle was not lost, and the F7s owed after a cut.
    const auto expectOnlyChangesFrom = [&](qsizetype at) {
        int copies = 0;
        while (at < got.size()) {
            if (got[at] == char(0xF7)) {
                ++at;
                continue;
            }
            ASSERT_EQ(got.mid(at, change.size()).toHex(' '), change.toHex(' ')) << "after the dump";
            at += change.size();
            ++copies;
        }
        EXPECT_GE(copies, 1);
        EXPECT_LE(copies, tries);
    };
    if (fate == MidiTxFate::Left) {
        EXPECT_TRUE(atEnd == dump) << "counted as sent, yet " << atEnd.size() << " of " << dump.size() << " bytes";
        EXPECT_EQ(shownForTheDump, 0u);
        ASSERT_TRUE(got.startsWith(dump));
        expectOnlyChangesFrom(dump.size());
    } else {
        ASSERT_EQ(fate, MidiTxFate::Failed);
        EXPECT_EQ(shownForTheDump, 1u) << "the dump's failure is shown, once";
        // A part of the dump from its start, its F7 (maybe twice), and the change.
        const qsizetype end = got.indexOf(char(0xF7));
        ASSERT_GE(end, 0);
        EXPECT_TRUE(got.left(end) == dump.left(end)) << "a part of the dump, from its start";
        expectOnlyChangesFrom(end + 1);
    }
    if (qEnvironmentVariableIsSet("V40_XRUN_LOG"))
        std::printf("%s\n", qPrintable(log));
    std::printf("[ outcome ] %s, %lld of %lld bytes arrived; the driver's xruns %lld, the clients' %lld; the change sent %d times\n",
                fate == MidiTxFate::Left ? "left whole" : "failed", static_cast<long long>(atEnd.size()),
                static_cast<long long>(dump.size()), static_cast<long long>(log.count(QLatin1String("Process XRun"))),
                static_cast<long long>(log.count(QLatin1String("was not finished")) + log.count(QLatin1String("finished after"))),
                tries);
}

TEST_F(JackFaults, AStallFailsTheDumpLeavingOnceAndShortMessagesGoOnWhenTheServerRunsAgain)
{
    const QByteArray dump = Dump(6000);
    stallDuringDump(dump);
    if (HasFailure() || IsSkipped())
        return;

    // Running again: the short messages go (a row click's select); the dump is ended on the
    // wire before them, and what waited of it is not played.
    resumeServer();
    const QByteArray select = sendSelect();
    int copies = 1;
    if (!waitUntil([&] { return UpTo(instrument->received(), select).endsWith(select); }, 3000))
        copies += sendUntilItArrives(sendSelect);
    expectCutThen(instrument->received(), dump, select, copies);
    // The System Exclusive messages stay stopped until the output is opened again, silently.
    EXPECT_EQ(sendDump(100), 0);
    EXPECT_FALSE(MidiSysExOk);
    EXPECT_TRUE(MidiShortOk);
    EXPECT_EQ(boxTexts().size(), 1u);
}

TEST_F(JackFaults, AShortMessageSentWhileTheServerIsStillStoppedFailsInTurnWithItsOwnMessage)
{
    const QByteArray dump = Dump(6000);
    stallDuringDump(dump);
    if (HasFailure() || IsSkipped())
        return;

    // Still stopped: a note is tried, and fails in turn, shown by the look at it within
    // about a second (the output finds the stall after 0.75 s).
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    const MidiTxMark note = MidiTxLastMark();
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] {
        MidiTxFateOf(note);
        return boxTexts().size() == 2;
    }, 5000);
    EXPECT_LT(timer.elapsed(), 2500);
    ASSERT_EQ(boxTexts().size(), 2u);
    EXPECT_EQ(boxTexts()[1], "Error accessing MIDI output device (Cod Err: 467)");
    EXPECT_FALSE(MidiShortOk);

    // Running again: neither the note nor the rest of the dump is played; the dump is ended.
    // Both kinds stay stopped, silently, until the output is opened again.
    resumeServer();
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    EXPECT_EQ(sendDump(100), 0);
    MidiOutClose();
    EXPECT_EQ(boxTexts().size(), 2u) << "the close does not report the failures again";
    ASSERT_EQ(MidiOutOpen(), 0);
    const int copies = sendUntilItArrives([] {
        MidiShortMsg = 0x403C80;
        MidiTxShort();
        return QByteArray("\x80\x3C\x40", 3);
    });
    expectCutThen(instrument->received(), dump, QByteArray("\x80\x3C\x40", 3), copies);
    EXPECT_EQ(boxTexts().size(), 2u);
}

TEST_F(JackFaults, ADumpCutByAStallIsEndedWithF7FirstOnTheOutputOpenedAgain)
{
    // The output is closed while the server is stopped, before any cycle of ours could end
    // the dump on the wire: the output opened next on the instrument ends it before anything
    // else, and only then sends the next row click's select.
    const QByteArray dump = Dump(6000);
    stopDuringDump(dump, 2);
    if (HasFailure() || IsSkipped())
        return;
    QElapsedTimer timer;
    timer.start();
    MidiOutClose();
    EXPECT_LT(timer.elapsed(), 4000);
    // The dump's failure came back with the close, which shows it (the close itself went
    // well); the next output does not show it again.
    expectOneDumpFailureShown();
    resumeServer();
    ASSERT_TRUE(ownPortsGone());
    ASSERT_EQ(MidiOutOpen(), 0);
    const QByteArray select = sendSelect();
    expectOneDumpFailureShown();
    int copies = 1;
    if (!waitUntil([&] { return UpTo(instrument->received(), select).endsWith(select); }, 3000))
        copies += sendUntilItArrives(sendSelect);
    expectCutThen(instrument->received(), dump, select, copies);
}

TEST_F(JackFaults, AnOutputClosedWhileItsCycleIsHeldUpLeavesThatCycleWhatItStillReads)
{
    // Our process callback is held up in the middle of a cycle that is handing a dump over (a
    // loaded machine), and the user closes the output meanwhile. The close keeps its bound,
    // and the cycle, once it goes on, still finds the output's ring where it left it (a read
    // of freed memory stops the test under the sanitizer).
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    constexpr int HeldMs = 2500;
    JackMidiBackend::makeNextLongCycleLate(HeldMs);
    QElapsedTimer held;
    held.start();
    ASSERT_EQ(sendDump(3000), 0);
    // The first cycle that hands a piece of it over is held (a cycle comes every 21 ms).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QElapsedTimer closing;
    closing.start();
    MidiOutClose();
    EXPECT_LT(held.elapsed(), HeldMs) << "the close came back while the cycle was still held";
    EXPECT_LT(closing.elapsed(), 2000);
    // The held cycle goes on, and later cycles run, with the output gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, HeldMs + 500 - held.elapsed())));
    ASSERT_TRUE(waitUntil([&] { return instrument->portsOf("Varudor40").isEmpty(); }, 10000));
    ASSERT_EQ(MidiOutOpen(), 0);
    const QByteArray select = sendSelect();
    EXPECT_TRUE(waitUntil([&] { return UpTo(instrument->received(), select).endsWith(select); }, 5000))
        << instrument->received().right(16).toHex(' ').toStdString();
}

TEST_F(JackFaults, OutputsClosedWhileTheirCycleIsHeldUpLeaveRoomForTheNextOpen)
{
    // Our process callback is held up in the middle of a cycle (a loaded machine) while more
    // outputs are closed than the backend has room for at once: each keeps what that cycle may
    // still read until it ends. Once it has, an output opens again and what it sends arrives.
    qputenv("JACK_DEFAULT_SERVER", server.name);
    JackMidiBackend backend;
    qunsetenv("JACK_DEFAULT_SERVER");
    MidiPortName sink;
    for (const MidiPortName& port : backend.outputPorts())
        if (port.address == instrument->sinkName())
            sink = port;
    ASSERT_FALSE(sink.address.isEmpty());
    const MidiPiece note{QByteArray("\x90\x3C\x40", 3), MidiMsgKind::Short, true, true};
    std::vector<std::unique_ptr<MidiBackendOutput>> outputs;
    for (;;) {
        std::unique_ptr<MidiBackendOutput> output;
        const int result = backend.openOutput(sink, output);
        if (result == MidiErrNoMemory)
            break;
        ASSERT_EQ(result, MidiOk);
        outputs.push_back(std::move(output));
        ASSERT_LT(outputs.size(), 1000u);
    }
    ASSERT_GE(outputs.size(), 2u);
    // The first output's cycle is held as it hands a dump's first piece over; the others have
    // a note waiting behind it, so their closes see the server take nothing and do not wait
    // for it long.
    constexpr int HeldMs = 8000;
    JackMidiBackend::makeNextLongCycleLate(HeldMs);
    QElapsedTimer held;
    held.start();
    ASSERT_EQ(outputs[0]->write(MidiPiece{QByteArray("\xF0\x43\x00", 3), MidiMsgKind::Long, true, false}), MidiOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (size_t i = 1; i < outputs.size(); ++i)
        ASSERT_EQ(outputs[i]->write(note), MidiOk);
    for (std::unique_ptr<MidiBackendOutput>& output : outputs)
        output->close();
    outputs.clear();
    ASSERT_LT(held.elapsed(), HeldMs) << "every close came back while the cycle was still held";
    std::this_thread::sleep_for(std::chrono::milliseconds(HeldMs + 500 - held.elapsed()));

    instrument->clear();
    std::unique_ptr<MidiBackendOutput> output;
    ASSERT_EQ(backend.openOutput(sink, output), MidiOk) << "an open after the held cycle ended";
    ASSERT_EQ(output->write(note), MidiOk);
    EXPECT_TRUE(waitUntil([&] { return UpTo(instrument->received(), note.bytes).endsWith(note.bytes); }, 5000))
        << instrument->received().toHex(' ').toStdString();
    output->close();
}

TEST_F(JackFaults, ADumpThroughAShortStopOfTheServerArrivesWholeOrFailsAndIsShown)
{
    // The arrangement bank's size; the server is stopped for 0.4 s half a second into it (too
    // short for a stall) and continued. Some of our cycles are then skipped or run late: the
    // dump may lose a piece, so it fails unless every piece is known to have reached the
    // port; it never arrives short without its failure shown. (Run it repeatedly to measure.)
    const QByteArray dump = Dump(12002);
    const MidiTxMark mark = stopDuringDump(dump, 6);
    if (HasFailure() || IsSkipped())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the stop being measured
    resumeServer();
    expectWholeOrShownFailure(mark, dump);
}

TEST_F(JackFaults, ADumpOnABusyMachineArrivesWholeOrFailsAndIsShown)
{
    // Busy threads, twice as many as the machine has cores, while the arrangement bank
    // leaves (about 4 s): our cycles, the receiver's and the server's may run late, and an
    // asynchronous server drops what a late client wrote. (Run it repeatedly to measure.)
    openInstrumentOutput();
    if (HasFatalFailure())
        return;
    const QByteArray dump = Dump(12002);
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i) {
        load.emplace_back([&busy] {
            volatile uint64_t spin = 0;
            while (busy.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    }
    instrument->clear();
    MidiHdr = dump;
    EXPECT_EQ(MidiTxSysEx(), 0);
    const MidiTxMark mark = MidiTxLastMark();
    fateWithin(mark, 60000);
    busy.store(false);
    for (std::thread& t : load)
        t.join();
    expectWholeOrShownFailure(mark, dump);
}

