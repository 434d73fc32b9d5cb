// The ALSA backend under the program's MIDI layer, over the sequencer double that keeps the
// kernel's rules (support/fakesequencer.h): what the instrument gets, what is reported, how
// long a close takes, and thru.
#include "platform/midialsa.h"
#include "platform/midioutqueue.h"
#include "support/alsasystem.h"
#include "support/devicestream.h"
#include "support/thruplaying.h"
#include "support/waitfor.h"

#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>

using namespace v40;
using test::FakeSequencer;
using test::WaitFor;

namespace {

constexpr unsigned int Writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned int Readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

const QString InstrumentName = QStringLiteral("UM-ONE MIDI 1");
const QString KeyboardName = QStringLiteral("Keystation MIDI 1");

// A System Exclusive message of `size` bytes whose data bytes count up.
QByteArray Dump(int size)
{
    QByteArray dump(size, 0);
    for (int i = 0; i < size; ++i)
        dump[i] = static_cast<char>(i % 0x7F);
    dump[0] = char(0xF0);
    dump[size - 1] = char(0xF7);
    return dump;
}

// Opens the instrument's output and the keyboard's input, with thru between them.
void OpenWithThru(test::AlsaSystem& alsa, MidiHandle& out, MidiHandle& in)
{
    ASSERT_EQ(alsa.system->outOpen(alsa.outId(InstrumentName), out), 0);
    ASSERT_EQ(alsa.system->inOpen(alsa.inId(KeyboardName), in), 0);
    ASSERT_EQ(alsa.system->thruConnect(in, out), 0);
    ASSERT_EQ(alsa.system->inStart(in), 0);
}

struct AlsaBackend : ::testing::Test {
    test::AlsaSystem alsa;
    FakeSequencer& seq = *alsa.seq;
    DeviceMidiSystem& system = *alsa.system;

    // Opens the port of this name as an output or an input.
    MidiHandle openOutput(const QString& name) { return open(true, name); }
    MidiHandle openInput(const QString& name) { return open(false, name); }
    MidiHandle open(bool output, const QString& name)
    {
        const int id = output ? alsa.outId(name) : alsa.inId(name);
        EXPECT_GE(id, 0) << name.toStdString() << " is not listed";
        MidiHandle handle = 0;
        EXPECT_EQ(output ? system.outOpen(id, handle) : system.inOpen(id, handle), 0);
        return handle;
    }
    // The names of every listed port.
    QStringList names(bool outputs)
    {
        QStringList listed;
        const int count = outputs ? system.outCount() : system.inCount();
        for (int id = 0; id < count; ++id) {
            QString name;
            (outputs ? system.outDevName(id, name) : system.inDevName(id, name));
            listed << name;
        }
        return listed;
    }
};

} // namespace

TEST_F(AlsaBackend, ListsTheOtherClientsPortsButNeverItsOwn)
{
    // Nor those of the system client (its timer and announce ports) or of a hidden port; the
    // Midi Through port is listed both ways.
    seq.addProgram(QStringLiteral("Synth"), QStringLiteral("Synth In"), Writable);
    seq.addProgram(QStringLiteral("Sequencer"), QStringLiteral("Out"), Readable);
    seq.addProgram(QStringLiteral("Hidden"), QStringLiteral("Hidden In"), Writable | SND_SEQ_PORT_CAP_NO_EXPORT);
    const MidiHandle out = openOutput(InstrumentName);
    ASSERT_NE(out, 0);
    EXPECT_EQ(names(true), (QStringList{"Midi Through Port-0", "Synth In", InstrumentName}));
    EXPECT_EQ(names(false), (QStringList{KeyboardName, "Midi Through Port-0", "Sequencer: Out"}));
}

TEST_F(AlsaBackend, MessagesArriveWholeOnceInOrderAtTheWireRate)
{
    const MidiHandle out = openOutput(InstrumentName);
    ASSERT_NE(out, 0);
    const QByteArray dump = Dump(1200);
    ASSERT_EQ(system.outShortMsg(out, 0x0A4BB0), 0); // a controller, three bytes
    ASSERT_EQ(system.outLongMsg(out, dump), 0);
    ASSERT_EQ(system.outShortMsg(out, 0x0507C0), 0); // a program change, two bytes
    MidiSendFailures failures;
    ASSERT_EQ(system.outClose(out, failures), 0);
    EXPECT_FALSE(failures.any());

    EXPECT_EQ(seq.received(alsa.instrument).toHex(' '),
              (QByteArray("\xB0\x4B\x0A", 3) + dump + QByteArray("\xC0\x07", 2)).toHex(' '));
    // The dump's five pieces are written at the wire rate: its last piece is written no sooner
    // than the 1024 bytes before it take (a little slack for the first piece's own lateness).
    const std::vector<FakeSequencer::Arrival> arrivals = seq.arrivals(alsa.instrument);
    ASSERT_EQ(arrivals.size(), 7u);
    EXPECT_GE(arrivals[5].writtenMicros - arrivals[1].writtenMicros, 1024 * MidiWireMicrosPerByte - 20000);
    EXPECT_EQ(seq.dropped(alsa.instrument), 0);
}

TEST_F(AlsaBackend, ADestinationThatFailsIsReportedAndNothingMoreIsWrittenToIt)
{
    // A dump is cut after its first piece: the interface unplugged, or the program that
    // receives it ended or stopped reading (its input FIFO full for good).
    struct Case {
        const char* name;
        bool program; // the destination is another program, not the instrument's interface
        std::function<void(FakeSequencer&, FakeSequencer::Address)> fail;
        int expected;
    };
    const std::vector<Case> cases = {
        {"interface unplugged", false, [](FakeSequencer& s, FakeSequencer::Address a) { s.removeClient(a.client); },
         MidiErrNoDevice},
        {"receiving program ended", true, [](FakeSequencer& s, FakeSequencer::Address a) { s.removeClient(a.client); },
         MidiErrNoDevice},
        {"receiving program stopped reading", true,
         [](FakeSequencer& s, FakeSequencer::Address a) {
             s.setReading(a, false);
             s.fillInput(a);
         },
         MidiErrNotReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AlsaSystem fresh;
        const FakeSequencer::Address dest =
            c.program ? fresh.seq->addProgram(QStringLiteral("Synth"), QStringLiteral("Synth In"), Writable)
                      : fresh.instrument;
        MidiHandle out = 0;
        ASSERT_EQ(fresh.system->outOpen(fresh.outId(c.program ? QStringLiteral("Synth In") : InstrumentName), out), 0);
        // (Long enough to be still leaving when a loaded machine wakes the test late.)
        const QByteArray dump = Dump(6000);
        ASSERT_EQ(fresh.system->outLongMsg(out, dump), 0);
        ASSERT_TRUE(WaitFor([&] { return fresh.seq->received(dest).size() >= MidiPieceMax; }, 5000));
        c.fail(*fresh.seq, dest);
        const qsizetype atFault = fresh.seq->received(dest).size();
        ASSERT_LT(atFault, dump.size()) << "the fault came while the dump was leaving";
        MidiSendFailures failures;
        ASSERT_TRUE(WaitFor([&] { return (failures = fresh.system->outTakeFailures(out)).any(); }, 5000));
        EXPECT_EQ(failures.longResult, c.expected);
        EXPECT_EQ(fresh.seq->received(dest).size(), atFault) << "nothing after the failed piece";
        MidiSendFailures atClose;
        QElapsedTimer timer;
        timer.start();
        fresh.system->outClose(out, atClose);
        EXPECT_LT(timer.elapsed(), 3000);
    }
}

TEST_F(AlsaBackend, ThruIsASubscriptionFromTheKeyboardToTheInstrument)
{
    const MidiHandle out = openOutput(InstrumentName);
    const MidiHandle in = openInput(KeyboardName);
    ASSERT_EQ(system.thruConnect(in, out), 0);
    EXPECT_FALSE(seq.subscribed(alsa.keyboard, alsa.instrument)) << "not before the input is started";
    ASSERT_EQ(system.inStart(in), 0);
    EXPECT_TRUE(seq.subscribed(alsa.keyboard, alsa.instrument));
    const QByteArray note("\x90\x3C\x64", 3);
    seq.play(alsa.keyboard, note);
    ASSERT_TRUE(seq.waitTaken(alsa.instrument, 1000));
    EXPECT_EQ(seq.received(alsa.instrument), note);
    ASSERT_EQ(system.inStop(in), 0);
    EXPECT_FALSE(seq.subscribed(alsa.keyboard, alsa.instrument));
    ASSERT_EQ(system.inStart(in), 0);
    ASSERT_EQ(system.thruDisconnect(in, out), 0);
    EXPECT_FALSE(seq.subscribed(alsa.keyboard, alsa.instrument));
    seq.play(alsa.keyboard, note);
    ASSERT_TRUE(seq.waitTaken(alsa.instrument, 1000));
    EXPECT_EQ(seq.received(alsa.instrument), note) << "nothing more passes";
}

TEST_F(AlsaBackend, APieceReachesTheInstrumentOnceWhateverElseListens)
{
    // A monitor, a patchbay rule or a bridge to JACK may try to subscribe to every port it
    // finds, the program's own output too; its input FIFO fills up for a moment. And the
    // destination may be another program whose own FIFO is full for a moment. Either way,
    // every piece reaches the destination once, and nothing fails. (A program whose FIFO
    // refused our event gets first the F7 that proved it had read since: harmless alone.)
    struct Case {
        const char* name;
        bool toProgram;
        bool monitorFull;
    };
    for (const Case& c : {Case{"a monitor of our port, its FIFO full", false, true},
                          Case{"the receiving program's FIFO full", true, false}}) {
        SCOPED_TRACE(c.name);
        test::AlsaSystem fresh;
        FakeSequencer& s = *fresh.seq;
        const FakeSequencer::Address synth = s.addProgram(QStringLiteral("Synth"), QStringLiteral("Synth In"), Writable);
        const FakeSequencer::Address monitor = s.addProgram(QStringLiteral("Monitor"), QStringLiteral("In"), Writable);
        const FakeSequencer::Address dest = c.toProgram ? synth : fresh.instrument;
        MidiHandle out = 0;
        ASSERT_EQ(fresh.system->outOpen(fresh.outId(c.toProgram ? QStringLiteral("Synth In") : InstrumentName), out), 0);
        for (const FakeSequencer::Address ours : s.portsOf(QStringLiteral("Varudor40")))
            s.subscribe(monitor.client, ours, monitor); // refused or not: the monitor tries
        // The FIFO is full of other clients' events; its program reads again a moment later.
        const FakeSequencer::Address full = c.monitorFull ? monitor : synth;
        s.setReading(full, false);
        s.fillInput(full);

        const QByteArray dump = Dump(600);
        ASSERT_EQ(fresh.system->outLongMsg(out, dump), 0);
        ASSERT_EQ(fresh.system->outShortMsg(out, 0x403C90), 0);
        // (The receiving program reads again a moment after its full FIFO has refused our
        // event, however late a loaded machine wakes the output.)
        if (c.toProgram) {
            ASSERT_TRUE(WaitFor([&] { return s.overflowed(full); }, 5000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        s.setReading(full, true);
        MidiSendFailures failures;
        EXPECT_EQ(fresh.system->outClose(out, failures), 0);
        EXPECT_FALSE(failures.any());
        QByteArray got = s.received(dest);
        if (c.toProgram) {
            // The proof: one F7 as a rule, more when the program read again before the output
            // wrote its first (the output writes them until one is refused).
            ASSERT_TRUE(got.startsWith(char(0xF7))) << "the F7 that proved the program had read";
            while (got.startsWith(char(0xF7)))
                got.remove(0, 1);
        }
        EXPECT_EQ(got.size(), dump.size() + 3);
        EXPECT_TRUE(got == dump + QByteArray("\x90\x3C\x40", 3)) << "each piece once, in order";
    }
}

TEST_F(AlsaBackend, AStalledDeviceClosesWithinItsDeadlineAndSaysItsDataDidNotLeave)
{
    // The interface stops taking data: what was written waits in the kernel's buffer of the
    // device, and removing the last subscription of the device makes the kernel wait for it
    // (up to 10 s). Closing the output returns within its deadline, says that data did not
    // leave, and holds nothing the window thread needs: the lists, another output and the
    // same device again answer at once.
    seq.addProgram(QStringLiteral("Synth"), QStringLiteral("Synth In"), Writable);
    const MidiHandle out = openOutput(InstrumentName);
    ASSERT_NE(out, 0);
    seq.setTaking(alsa.instrument, false);
    ASSERT_EQ(system.outLongMsg(out, Dump(600)), 0);
    ASSERT_TRUE(WaitFor([&] { return system.outPendingMicros(out) == 0; }, 5000));
    EXPECT_EQ(seq.buffered(alsa.instrument), 600);

    QElapsedTimer timer;
    timer.start();
    MidiSendFailures failures;
    EXPECT_EQ(system.outClose(out, failures), MidiErrNotReady);
    EXPECT_LT(timer.elapsed(), AlsaMidiBackend::KernelCallWaitMs + 1000);
    EXPECT_FALSE(failures.any()) << "the queue itself sent everything";

    timer.restart();
    EXPECT_EQ(names(true), (QStringList{"Midi Through Port-0", "Synth In", InstrumentName}));
    MidiHandle other = 0;
    EXPECT_EQ(system.outOpen(alsa.outId(QStringLiteral("Synth In")), other), 0);
    EXPECT_LT(timer.elapsed(), 500);
    timer.restart();
    MidiHandle again = 0;
    EXPECT_EQ(system.outOpen(alsa.outId(InstrumentName), again), MidiErrNotReady);
    EXPECT_LT(timer.elapsed(), AlsaMidiBackend::KernelCallWaitMs + 1000);

    // The device takes its data again before the kernel gives up: the close ends.
    seq.setTaking(alsa.instrument, true);
    ASSERT_TRUE(seq.waitTaken(alsa.instrument, 1000));
    EXPECT_EQ(seq.received(alsa.instrument), Dump(600));
    ASSERT_EQ(system.outClose(other, failures), 0);
    EXPECT_TRUE(WaitFor([&] { return seq.openHandles() == 1; }, 5000)) << "only the lists' client is left";
    EXPECT_EQ(system.outOpen(alsa.outId(InstrumentName), again), 0);
}

TEST_F(AlsaBackend, TheExitAfterACloseThatGaveUpOnItsDeviceEndsWithinItsBound)
{
    // The close gave up on a device that stopped taking data, and the kernel goes on draining
    // the device. The exit, which closes our own client, does not wait for that drain.
    const MidiHandle out = openOutput(InstrumentName);
    ASSERT_NE(out, 0);
    seq.setTaking(alsa.instrument, false);
    ASSERT_EQ(system.outLongMsg(out, Dump(600)), 0);
    ASSERT_TRUE(WaitFor([&] { return system.outPendingMicros(out) == 0; }, 5000));
    MidiSendFailures failures;
    ASSERT_EQ(system.outClose(out, failures), MidiErrNotReady);

    QElapsedTimer timer;
    timer.start();
    alsa.system.reset();
    EXPECT_LT(timer.elapsed(), AlsaMidiBackend::KernelCallWaitMs + 500);
}

TEST_F(AlsaBackend, TheStartAndTheExitDoNotWaitForAnotherProgramsCloseThatHoldsTheSequencer)
{
    // Another program wrote to the instrument, which then stopped taking data, and closes its
    // client with its subscription: the kernel releases the client under the lock of the whole
    // sequencer and drains the device inside it. Meanwhile a start of this program (its backend
    // opens its client and counts the devices) and an exit (its backend closes its client) each
    // end within the bound. A start that found no answer lists nothing for the rest of its run
    // (ids count ALSA's ports first); the next start counts again.
    seq.setDrainTimeoutMs(4000);
    snd_seq_t* other = nullptr;
    ASSERT_EQ(seq.open(&other, SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK), 0);
    const int otherId = seq.clientId(other);
    const int otherPort = seq.createSimplePort(other, "out", SND_SEQ_PORT_CAP_READ, SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_EQ(seq.subscribe(otherId, {otherId, otherPort}, alsa.instrument), 0);
    seq.setTaking(alsa.instrument, false);
    QByteArray dump = Dump(600);
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_sysex(&ev, static_cast<unsigned int>(dump.size()), dump.data());
    snd_seq_ev_set_source(&ev, static_cast<unsigned char>(otherPort));
    snd_seq_ev_set_dest(&ev, static_cast<unsigned char>(alsa.instrument.client),
                        static_cast<unsigned char>(alsa.instrument.port));
    snd_seq_ev_set_direct(&ev);
    ASSERT_GE(seq.eventOutputDirect(other, &ev), 0);
    std::thread closing([&] { seq.close(other); });
    ASSERT_TRUE(WaitFor([&] { return seq.portsOf(QStringLiteral("Client-%1").arg(otherId)).empty(); }, 5000))
        << "its release has begun";

    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(std::make_unique<AlsaMidiBackend>(alsa.seq));
    DeviceMidiSystem started(std::move(backends));
    EXPECT_EQ(started.outCount(), 0) << "the sequencer has not answered yet";
    EXPECT_LT(timer.elapsed(), AlsaMidiBackend::KernelCallWaitMs + 500);
    timer.restart();
    alsa.system.reset();
    EXPECT_LT(timer.elapsed(), AlsaMidiBackend::KernelCallWaitMs + 500);

    // The device takes its data again: the release ends, and the client opens.
    seq.setTaking(alsa.instrument, true);
    closing.join();
    EXPECT_TRUE(WaitFor([&] { return seq.openHandles() == 1; }, 3000)) << "the started client is open, the other closed";
    EXPECT_EQ(started.outCount(), 0);
    std::vector<std::unique_ptr<MidiBackend>> next;
    next.push_back(std::make_unique<AlsaMidiBackend>(alsa.seq));
    EXPECT_EQ(DeviceMidiSystem(std::move(next)).outCount(), 2);
}

TEST_F(AlsaBackend, ACloseWhoseDataLeftSucceedsWhileAnotherProgramsReleaseHoldsTheSequencer)
{
    // Another program's release holds the lock of the whole sequencer (its device drains).
    // Our close takes its subscription off at once, as nothing of ours is left to drain: all
    // it wrote has arrived. Only its client's own close waits for that lock, on a thread of
    // its own. The close succeeds and owes nothing: once the lock is free, the next output on
    // the destination writes its own message first, no F7.
    const QByteArray note("\x90\x3C\x40", 3);
    struct Case {
        const char* name;
        bool program; // the destination is another program, not the interface
        QByteArray sent;
    };
    for (const Case& c : {Case{"a program, a note", true, note}, Case{"the instrument, a dump", false, Dump(600)}}) {
        SCOPED_TRACE(c.name);
        test::AlsaSystem fresh;
        FakeSequencer& s = *fresh.seq;
        const QString name = c.program ? QStringLiteral("Synth In") : InstrumentName;
        const FakeSequencer::Address dest = c.program ? s.addProgram(QStringLiteral("Synth"), name, Writable) : fresh.instrument;
        MidiHandle out = 0;
        ASSERT_EQ(fresh.system->outOpen(fresh.outId(name), out), 0);
        ASSERT_EQ(c.program ? fresh.system->outShortMsg(out, 0x403C90) : fresh.system->outLongMsg(out, c.sent), 0);
        ASSERT_TRUE(WaitFor([&] { return fresh.system->outPendingMicros(out) == 0; }, 5000));
        ASSERT_TRUE(s.waitTaken(dest, 1000));

        s.holdRegisterLock(true);
        MidiSendFailures failures;
        EXPECT_EQ(fresh.system->outClose(out, failures), 0) << "everything it wrote arrived";
        EXPECT_FALSE(failures.any());
        EXPECT_EQ(s.received(dest), c.sent);
        s.holdRegisterLock(false);
        ASSERT_TRUE(WaitFor([&] { return s.openHandles() == 1; }, 5000)) << "the client's close has ended";

        s.clearReceived(dest);
        ASSERT_EQ(fresh.system->outOpen(fresh.outId(name), out), 0);
        ASSERT_EQ(fresh.system->outShortMsg(out, 0x403C90), 0);
        EXPECT_EQ(fresh.system->outClose(out, failures), 0);
        ASSERT_TRUE(s.waitTaken(dest, 1000));
        EXPECT_EQ(s.received(dest).toHex(' '), note.toHex(' ')) << "no F7 owed";
    }
}

TEST_F(AlsaBackend, ADumpToAProgramWhoseInputOverflowsFailsAtOnceAndIsEndedWithF7)
{
    // A program (a bridge, a soft synth) stops reading for a moment while a dump reaches it:
    // our pieces fill its FIFO, the next one is refused and the kernel marks the FIFO
    // overflowed, and the program's next read clears it, with our pieces in it. The dump fails
    // at once and nothing of it counts as sent; the program gets F7 as soon as it reads
    // again, before the messages that follow.
    const FakeSequencer::Address synth = seq.addProgram(QStringLiteral("Synth"), QStringLiteral("Synth In"), Writable);
    seq.setInputPool(synth, 40); // three of our pieces
    const MidiHandle out = openOutput(QStringLiteral("Synth In"));
    ASSERT_NE(out, 0);
    const QByteArray dump = Dump(12002);
    ASSERT_EQ(system.outLongMsg(out, dump), 0);
    const MidiTicket ticket = system.outLastTicket(out);
    ASSERT_TRUE(WaitFor([&] { return seq.received(synth).size() >= 4 * MidiPieceMax; }, 5000));
    seq.setReading(synth, false);
    ASSERT_TRUE(WaitFor([&] { return seq.overflowed(synth); }, 5000));
    seq.setReading(synth, true);
    EXPECT_GT(seq.lost(synth), 0);

    MidiSendFailures failures;
    ASSERT_TRUE(WaitFor([&] { return (failures = system.outTakeFailures(out)).any(); }, 3000))
        << "the dump fails at once";
    EXPECT_EQ(failures.longResult, MidiErrNotReady);
    EXPECT_NE(system.outTicketState(out, ticket).longResult, 0) << "not recorded as sent";
    ASSERT_EQ(system.outShortMsg(out, 0x403C90), 0);
    EXPECT_EQ(system.outClose(out, failures), 0);
    const QByteArray got = seq.received(synth);
    ASSERT_TRUE(got.endsWith(QByteArray("\xF7\x90\x3C\x40", 4))) << got.right(8).toHex(' ').constData();
    QByteArray cut = got.chopped(4);
    while (cut.endsWith('\xF7'))
        cut.chop(1); // (an F7 the program may have read before its clear comes twice: no harm)
    EXPECT_LT(cut.size(), dump.size());
    EXPECT_TRUE(dump.startsWith(cut)) << "what the program read before the clear, in order";
}

TEST_F(AlsaBackend, AfterAProgramsFifoOverflowedNothingCountsAsSentUntilTheProgramHasRead)
{
    // The program reads the dump's first two pieces, then stops reading: three more fill 33 of
    // its 40 cells and the next is refused, so the kernel marks the FIFO overflowed; its next
    // read clears the FIFO, with whatever of ours the FIFO took meanwhile (an F7 fits in the
    // 7 cells left, a program change too). The dump fails. The program change handed over
    // next waits until the program has read (an F7 the full FIFO refused has been taken since):
    // it arrives then, behind the F7 that ends the dump the program holds the start of; when
    // the program reads only after the change's bound, the change fails and is shown, and the
    // close ends the dump.
    struct Case {
        const char* name;
        int readsAfterMs; // after the change was handed over
        bool changeArrives;
    };
    for (const Case& c : {Case{"the program reads while the change waits", 100, true},
                          Case{"the program reads only after the change gave up", 2500, false}}) {
        SCOPED_TRACE(c.name);
        test::AlsaSystem fresh;
        FakeSequencer& s = *fresh.seq;
        const FakeSequencer::Address synth = s.addProgram(QStringLiteral("Synth"), QStringLiteral("Synth In"), Writable);
        s.setInputPool(synth, 40);
        MidiHandle out = 0;
        ASSERT_EQ(fresh.system->outOpen(fresh.outId(QStringLiteral("Synth In")), out), 0);
        const QByteArray dump = Dump(12002);
        ASSERT_EQ(fresh.system->outLongMsg(out, dump), 0);
        ASSERT_TRUE(WaitFor([&] { return s.received(synth).size() >= 2 * MidiPieceMax; }, 5000));
        s.setReading(synth, false);
        const QByteArray start = s.received(synth);
        MidiSendFailures failures;
        ASSERT_TRUE(WaitFor([&] { return (failures = fresh.system->outTakeFailures(out)).any(); }, 5000));
        EXPECT_EQ(failures.longResult, MidiErrNotReady);

        const QByteArray change("\xC0\x05", 2);
        ASSERT_EQ(fresh.system->outShortMsg(out, 0x05C0), 0);
        const MidiTicket ticket = fresh.system->outLastTicket(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.readsAfterMs));
        EXPECT_EQ(fresh.system->outTicketState(out, ticket).shortResult, c.changeArrives ? 0 : MidiErrNotReady);
        s.setReading(synth, true);
        ASSERT_TRUE(WaitFor([&] { return fresh.system->outTicketState(out, ticket).left; }, 5000));
        const MidiTicketState state = fresh.system->outTicketState(out, ticket);
        EXPECT_EQ(state.shortResult, c.changeArrives ? 0 : MidiErrNotReady) << "a change lost is reported";
        EXPECT_NE(state.longResult, 0);
        EXPECT_EQ(fresh.system->outClose(out, failures), 0);
        EXPECT_EQ(failures.shortResult, c.changeArrives ? 0 : MidiErrNotReady);
        // What the program read before it stopped, then F7, then the change once it has read.
        const QByteArray expected = start + QByteArray("\xF7", 1) + (c.changeArrives ? change : QByteArray());
        const QByteArray got = s.received(synth);
        EXPECT_TRUE(got == expected) << got.size() << " bytes ending " << got.right(6).toHex(' ').constData()
                                     << ", not " << expected.size() << " ending "
                                     << expected.right(6).toHex(' ').constData();
    }
}

TEST_F(AlsaBackend, ACloseThatGaveUpOnItsDeviceOwesItAnF7)
{
    // The interface stops taking data in the middle of a dump whose pieces have all been
    // written: they wait in the kernel's buffer, the close gives up on them, and the kernel
    // later drops what the device had not taken. The next output on the device ends that
    // message with F7 before its own first message.
    seq.setDrainTimeoutMs(1500);
    const MidiHandle out = openOutput(InstrumentName);
    ASSERT_NE(out, 0);
    const QByteArray dump = Dump(1200);
    ASSERT_EQ(system.outLongMsg(out, dump), 0);
    ASSERT_TRUE(WaitFor([&] { return !seq.received(alsa.instrument).isEmpty(); }, 5000));
    seq.setTaking(alsa.instrument, false);
    ASSERT_TRUE(WaitFor([&] { return system.outPendingMicros(out) == 0; }, 5000));
    MidiSendFailures failures;
    EXPECT_EQ(system.outClose(out, failures), MidiErrNotReady);
    ASSERT_TRUE(WaitFor([&] { return seq.openHandles() == 1; }, 5000)) << "the kernel gave up on the device";
    EXPECT_GT(seq.dropped(alsa.instrument), 0);
    seq.setTaking(alsa.instrument, true);
    EXPECT_TRUE(dump.startsWith(seq.received(alsa.instrument)));
    EXPECT_LT(seq.received(alsa.instrument).size(), dump.size());

    seq.clearReceived(alsa.instrument);
    const MidiHandle again = openOutput(InstrumentName);
    ASSERT_NE(again, 0);
    ASSERT_EQ(system.outShortMsg(again, 0x403C90), 0);
    EXPECT_EQ(system.outClose(again, failures), 0);
    EXPECT_EQ(seq.received(alsa.instrument).toHex(' '), QByteArray("\xF7\x90\x3C\x40", 4).toHex(' '));
}

TEST_F(AlsaBackend, AnOpenAndACloseWaitForAFullProgramWithinOneBound)
{
    // A program stops reading in the middle of a dump: the dump fails and its F7 waits for the
    // program. Closing the output with a note queued behind it, and opening one on the program
    // again, each wait for the program within one bound, not once for every F7 they owe.
    const FakeSequencer::Address synth = seq.addProgram(QStringLiteral("Synth"), QStringLiteral("Synth In"), Writable);
    const MidiHandle out = openOutput(QStringLiteral("Synth In"));
    ASSERT_NE(out, 0);
    ASSERT_EQ(system.outLongMsg(out, Dump(600)), 0);
    ASSERT_TRUE(WaitFor([&] { return seq.received(synth).size() >= MidiPieceMax; }, 5000));
    seq.setReading(synth, false);
    seq.fillInput(synth);
    MidiSendFailures failures;
    ASSERT_TRUE(WaitFor([&] { return (failures = system.outTakeFailures(out)).any(); }, 5000));
    ASSERT_EQ(system.outShortMsg(out, 0x403C90), 0);

    QElapsedTimer timer;
    timer.start();
    system.outClose(out, failures);
    EXPECT_LT(timer.elapsed(), AlsaMidiBackend::KernelCallWaitMs + 500);
    timer.restart();
    const MidiHandle again = openOutput(QStringLiteral("Synth In"));
    ASSERT_NE(again, 0);
    EXPECT_LT(timer.elapsed(), 500);

    // The program reads again: the F7 goes before anything else.
    seq.clearReceived(synth);
    seq.setReading(synth, true);
    ASSERT_EQ(system.outShortMsg(again, 0x403C90), 0);
    EXPECT_EQ(system.outClose(again, failures), 0);
    EXPECT_EQ(seq.received(synth).toHex(' '), QByteArray("\xF7\x90\x3C\x40", 4).toHex(' '));
}

TEST_F(AlsaBackend, ADeviceThatAnotherProgramHoldsIsInUse)
{
    // Another program has the interface's raw MIDI port open: the kernel cannot open the
    // device for our subscription (-EAGAIN).
    seq.holdDevice(alsa.instrument, true);
    MidiHandle out = 0;
    EXPECT_EQ(system.outOpen(alsa.outId(InstrumentName), out), MidiErrAllocated);
    seq.holdDevice(alsa.instrument, false);
    EXPECT_EQ(system.outOpen(alsa.outId(InstrumentName), out), 0);
}

TEST_F(AlsaBackend, OutputsOpenAndCloseMoreOftenThanTheSequencerHasClientNumbers)
{
    // The kernel gives a client the lowest number free and has 64 for programs: an output that
    // left a client behind would soon make every open fail.
    for (int i = 0; i < FakeSequencer::ClientsEnd - FakeSequencer::FirstUserClient + 8; ++i) {
        SCOPED_TRACE(i);
        MidiHandle out = 0;
        ASSERT_EQ(system.outOpen(alsa.outId(InstrumentName), out), 0);
        ASSERT_EQ(system.outShortMsg(out, 0x403C90), 0);
        MidiSendFailures failures;
        ASSERT_EQ(system.outClose(out, failures), 0);
    }
    // A close returns once its subscription is removed; its client's own close ends on its
    // thread right after (a loaded machine may run that thread later).
    EXPECT_TRUE(WaitFor([&] { return seq.openHandles() == 1; }, 5000)) << seq.openHandles();
}

TEST_F(AlsaBackend, ADumpCutPartWayIsEndedWithF7BeforeAnythingElseEvenAcrossAReopen)
{
    // A dump stops after its first piece and nothing is queued behind it. The F7 that ends it
    // is written at the close when the destination takes it; otherwise the next output opened
    // on that destination writes it first, before any message of its own.
    struct Case {
        const char* name;
        bool program;          // the destination is another program, not the interface
        bool freeBeforeClose;  // the destination takes data again before the close
        bool unplugged;        // the interface was pulled out (and is put back before the reopen)
        bool endedAtClose;     // the close ends the dump there with an F7
    };
    const QByteArray f7("\xF7", 1);
    const std::vector<Case> cases = {
        {"the destination takes data again before the close", true, true, false, true},
        {"the destination is still full at the close", true, false, false, false},
        {"the interface was pulled out", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AlsaSystem fresh;
        FakeSequencer& s = *fresh.seq;
        const QString name = c.program ? QStringLiteral("Synth In") : InstrumentName;
        const FakeSequencer::Address dest =
            c.program ? s.addProgram(QStringLiteral("Synth"), name, Writable) : fresh.instrument;
        MidiHandle out = 0;
        ASSERT_EQ(fresh.system->outOpen(fresh.outId(name), out), 0);
        ASSERT_EQ(fresh.system->outLongMsg(out, Dump(600)), 0);
        ASSERT_TRUE(WaitFor([&] { return s.received(dest).size() >= MidiPieceMax; }, 5000));
        if (c.unplugged) {
            s.removeClient(dest.client);
        } else {
            s.setReading(dest, false);
            s.fillInput(dest);
        }
        // What arrived before the fault: the first piece, or more when the test looked only
        // after the next had gone (a loaded machine).
        const QByteArray cut = s.received(dest);
        EXPECT_TRUE(Dump(600).startsWith(cut) && cut.size() < 600) << cut.size();
        MidiSendFailures failures;
        ASSERT_TRUE(WaitFor([&] { return (failures = fresh.system->outTakeFailures(out)).any(); }, 5000));
        EXPECT_EQ(failures.longResult, c.unplugged ? MidiErrNoDevice : MidiErrNotReady);
        if (c.freeBeforeClose)
            s.setReading(dest, true);
        fresh.system->outClose(out, failures);
        EXPECT_EQ(s.received(dest).toHex(' ').toStdString(), (c.endedAtClose ? cut + f7 : cut).toHex(' ').toStdString());

        // The destination is back: the next output on it ends the message first.
        if (c.unplugged)
            s.restoreOutputDevice(dest, QStringLiteral("UM-ONE"), InstrumentName);
        if (c.program)
            s.setReading(dest, true);
        s.clearReceived(dest);
        ASSERT_EQ(fresh.system->outOpen(fresh.outId(name), out), 0);
        ASSERT_EQ(fresh.system->outShortMsg(out, 0x403C90), 0);
        EXPECT_EQ(fresh.system->outClose(out, failures), 0);
        const QByteArray note("\x90\x3C\x40", 3);
        EXPECT_EQ(s.received(dest).toHex(' '), (c.endedAtClose ? note : f7 + note).toHex(' '));
    }
}

TEST_F(AlsaBackend, SwitchingThruOffRemovesALeftoverSubscriptionButNoOtherConnection)
{
    // A run that ended without removing its thru (killed, a crash) leaves the keyboard
    // subscribed to the instrument, and the kernel keeps that subscription between two
    // other clients' ports. The next run finds it in place; switching thru off removes it,
    // also after the output was closed and opened again in between, or moved to another
    // device. The user's own connection of the keyboard to another program stays.
    enum class Between { Nothing, Reopened, OutputChanged };
    for (const Between between : {Between::Nothing, Between::Reopened, Between::OutputChanged}) {
        SCOPED_TRACE(between == Between::Nothing    ? "at once"
                     : between == Between::Reopened ? "after the output was opened again"
                                                     : "after the output moved to another device");
        test::AlsaSystem fresh;
        FakeSequencer& s = *fresh.seq;
        const FakeSequencer::Address synth = s.addProgram(QStringLiteral("Synth"), QStringLiteral("Synth In"), Writable);
        const FakeSequencer::Address patchbay = s.addProgram(QStringLiteral("Patchbay"), QStringLiteral("-"), 0);
        ASSERT_EQ(s.subscribe(patchbay.client, fresh.keyboard, synth), 0);
        const FakeSequencer::Address lastRun = s.addProgram(QStringLiteral("Varudor40"), QStringLiteral("out 1"), 0);
        ASSERT_EQ(s.subscribe(lastRun.client, fresh.keyboard, fresh.instrument), 0);
        s.removeClient(lastRun.client);
        ASSERT_TRUE(s.subscribed(fresh.keyboard, fresh.instrument));

        DeviceMidiSystem& sys = *fresh.system;
        MidiHandle out = 0;
        MidiHandle in = 0;
        ASSERT_EQ(sys.outOpen(fresh.outId(InstrumentName), out), 0);
        ASSERT_EQ(sys.inOpen(fresh.inId(KeyboardName), in), 0);
        ASSERT_EQ(sys.thruConnect(in, out), 0);
        ASSERT_EQ(sys.inStart(in), 0);
        if (between != Between::Nothing) {
            MidiSendFailures failures;
            ASSERT_EQ(sys.outClose(out, failures), 0);
            const QString next = between == Between::Reopened ? InstrumentName : QStringLiteral("Midi Through Port-0");
            ASSERT_EQ(sys.outOpen(fresh.outId(next), out), 0);
        }
        EXPECT_EQ(sys.thruDisconnect(in, out), 0);
        EXPECT_EQ(sys.inStop(in), 0);
        EXPECT_FALSE(s.subscribed(fresh.keyboard, fresh.instrument));
        EXPECT_TRUE(s.subscribed(fresh.keyboard, synth));
        EXPECT_FALSE(s.subscribed(fresh.keyboard, FakeSequencer::through()));
        s.play(fresh.keyboard, QByteArray("\x90\x3C\x64", 3));
        EXPECT_TRUE(s.received(fresh.instrument).isEmpty());
    }
}

TEST_F(AlsaBackend, ThruOffLeavesAConnectionTheUserMadeAfterThruWasRoutedAgain)
{
    // Thru was on over a connection found in place (left by a killed run), then the output
    // closed: the connection stays, remembered for thru off. A patchbay removes it, and thru
    // is routed again on the same pair: this program makes the connection now, and removes it
    // itself as the output closes. The user then connects the keyboard to the instrument with
    // the patchbay; thru switched off on another output leaves that connection alone.
    const FakeSequencer::Address patchbay = seq.addProgram(QStringLiteral("Patchbay"), QStringLiteral("-"), 0);
    const FakeSequencer::Address lastRun = seq.addProgram(QStringLiteral("Varudor40"), QStringLiteral("out 1"), 0);
    ASSERT_EQ(seq.subscribe(lastRun.client, alsa.keyboard, alsa.instrument), 0);
    seq.removeClient(lastRun.client);
    MidiHandle out = openOutput(InstrumentName);
    const MidiHandle in = openInput(KeyboardName);
    ASSERT_EQ(system.thruConnect(in, out), 0);
    ASSERT_EQ(system.inStart(in), 0);
    MidiSendFailures failures;
    ASSERT_EQ(system.outClose(out, failures), 0);
    ASSERT_TRUE(seq.subscribed(alsa.keyboard, alsa.instrument)) << "found in place: left there";

    ASSERT_EQ(seq.unsubscribe(patchbay.client, alsa.keyboard, alsa.instrument), 0);
    out = openOutput(InstrumentName);
    ASSERT_EQ(system.thruConnect(in, out), 0);
    ASSERT_TRUE(seq.subscribed(alsa.keyboard, alsa.instrument));
    ASSERT_EQ(system.outClose(out, failures), 0);
    ASSERT_FALSE(seq.subscribed(alsa.keyboard, alsa.instrument)) << "made by this program: removed";

    ASSERT_EQ(seq.subscribe(patchbay.client, alsa.keyboard, alsa.instrument), 0);
    const MidiHandle through = openOutput(QStringLiteral("Midi Through Port-0"));
    ASSERT_EQ(system.thruConnect(in, through), 0);
    EXPECT_EQ(system.thruDisconnect(in, through), 0);
    EXPECT_FALSE(seq.subscribed(alsa.keyboard, FakeSequencer::through()));
    EXPECT_TRUE(seq.subscribed(alsa.keyboard, alsa.instrument)) << "the user's own connection stays";
}

namespace {

// The instrument, the keyboard and thru between them, with the dump the tests send: a bank of
// 12,002 bytes (3.84 s on the wire).
struct AlsaThruDuringADump : AlsaBackend {
    const QByteArray dump = Dump(12002);
    MidiHandle out = 0;
    MidiHandle in = 0;

    void SetUp() override
    {
        out = openOutput(InstrumentName);
        in = openInput(KeyboardName);
        ASSERT_EQ(system.thruConnect(in, out), 0);
        ASSERT_EQ(system.inStart(in), 0);
    }
    // Queues the dump; its ticket.
    MidiTicket sendDump()
    {
        EXPECT_EQ(system.outLongMsg(out, dump), 0);
        return system.outLastTicket(out);
    }
    void play(const char* bytes) { seq.play(alsa.keyboard, QByteArray(bytes, 3)); }
    // Whether the keyboard is subscribed to a port of this program's clients (the capture).
    bool captured()
    {
        for (const FakeSequencer::Address ours : seq.portsOf(QStringLiteral("Varudor40")))
            if (seq.subscribed(alsa.keyboard, ours))
                return true;
        return false;
    }
    // Everything the instrument received, once its buffer is on the cable.
    test::DeviceStream atInstrument()
    {
        EXPECT_TRUE(seq.waitTaken(alsa.instrument, 5000));
        return test::DeviceStream(seq.received(alsa.instrument));
    }
};

} // namespace

TEST_F(AlsaThruDuringADump, OfWhatIsPlayedEarlyInADumpOnlyWhatEndsASoundAndTheLastValuesReachTheInstrumentAfterIt)
{
    // A note struck before the dump arrives at once, directly. Its Note Off, a chord, the
    // sustain pedal and a pitch bend played while the dump leaves, more than 100 ms before its
    // end: after it arrive only the Note Off of the note that sounds, the pitch bend and the
    // pedal released, in the order played; the chord, struck seconds before, does not sound
    // late. The dump arrives whole and counts as sent. Once it has left, thru is the direct
    // subscription again and a note arrives at once.
    play("\x90\x3C\x64");
    ASSERT_TRUE(seq.waitTaken(alsa.instrument, 1000));
    EXPECT_EQ(seq.received(alsa.instrument).toHex(' '), QByteArray("90 3c 64")) << "directly, with no dump leaving";
    const MidiTicket ticket = sendDump();
    ASSERT_TRUE(WaitFor([&] { return seq.received(alsa.instrument).size() > 2 * MidiPieceMax; }, 5000));
    EXPECT_TRUE(captured());
    EXPECT_FALSE(seq.subscribed(alsa.keyboard, alsa.instrument)) << "held while the dump leaves";
    const std::vector<QByteArray> played = {
        QByteArray("\x80\x3C\x40", 3), QByteArray("\x90\x40\x50", 3), QByteArray("\x90\x43\x50", 3),
        QByteArray("\xB0\x40\x7F", 3), QByteArray("\xE0\x00\x50", 3), QByteArray("\x80\x40\x40", 3),
        QByteArray("\xB0\x40\x00", 3),
    };
    for (const QByteArray& m : played) {
        seq.play(alsa.keyboard, m);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(WaitFor([&] { return system.outTicketState(out, ticket).left; }, 10000));
    EXPECT_EQ(system.outTicketState(out, ticket).longResult, 0) << "the dump counts as sent";
    EXPECT_FALSE(system.outTakeFailures(out).any());
    ASSERT_TRUE(WaitFor([&] { return seq.subscribed(alsa.keyboard, alsa.instrument); }, 2000));
    EXPECT_FALSE(captured());
    play("\x80\x43\x40");

    const test::DeviceStream got = atInstrument();
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    ASSERT_EQ(got.exclusives.size(), 1u);
    EXPECT_TRUE(got.exclusives[0] == dump) << "the dump whole";
    const std::vector<QByteArray> expected = {QByteArray("\x90\x3C\x64", 3), dump, played[0], played[4], played[6],
                                              QByteArray("\x80\x43\x40", 3)};
    EXPECT_EQ(got.messages, expected);
    EXPECT_TRUE(got.sounding.empty());
}

TEST_F(AlsaBackend, AKeyStruckWhileThruMovesSoundsOnceAtMostAndEnds)
{
    // The kernel hands an event to every subscriber at once, so one that comes while a thru
    // subscription moves may reach the device directly, the capture port, or both. A key
    // struck at each moment of the moves, and released after the dump: the dump arrives whole,
    // no note sounds twice at once, and none is left sounding. One that reached the capture
    // port alone as the dump began does not sound (struck more than 100 ms before the dump's
    // end, it would sound late); one struck while the direct subscription is made again may
    // not (its Note On may have reached the capture port alone, and a Note On from there could
    // come after its own Note Off).
    struct Case {
        const char* name;
        bool toInstrument; // the keyboard's subscription to the instrument changes (else the capture's)
        bool added;
        bool done;
        bool sounds; // (else it may not)
    };
    const std::vector<Case> cases = {
        {"before the capture is subscribed", false, true, false, true},
        {"after the capture is subscribed", false, true, true, true},
        {"before the direct subscription is removed", true, false, false, true},
        {"after the direct subscription is removed", true, false, true, false},
        {"before the direct subscription is made again", true, true, false, false},
        {"after the direct subscription is made again", true, true, true, true},
        {"before the capture is unsubscribed", false, false, false, true},
        {"after the capture is unsubscribed", false, false, true, true},
    };
    const QByteArray dump = Dump(1200); // five pieces
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AlsaSystem fresh;
        FakeSequencer& s = *fresh.seq;
        MidiHandle o = 0;
        MidiHandle i = 0;
        ASSERT_NO_FATAL_FAILURE(OpenWithThru(fresh, o, i));
        const QByteArray on("\x90\x43\x64", 3);
        std::atomic<bool> taken{false};
        std::atomic<bool> struck{false};
        s.setSubscriptionHook([&](const FakeSequencer::SubscriptionChange& change) {
            if (change.sender == fresh.keyboard && (change.dest == fresh.instrument) == c.toInstrument
                && change.added == c.added && change.done == c.done && !taken.exchange(true)) {
                s.play(fresh.keyboard, on);
                struck.store(true);
            }
        });
        ASSERT_EQ(fresh.system->outLongMsg(o, dump), 0);
        const MidiTicket ticket = fresh.system->outLastTicket(o);
        ASSERT_TRUE(WaitFor([&] { return fresh.system->outTicketState(o, ticket).left; }, 10000));
        // The key is released once thru is direct again and the capture gone.
        const auto capturing = [&] {
            for (const FakeSequencer::Address ours : s.portsOf(QStringLiteral("Varudor40")))
                if (s.subscribed(fresh.keyboard, ours))
                    return true;
            return false;
        };
        ASSERT_TRUE(WaitFor([&] { return struck && s.subscribed(fresh.keyboard, fresh.instrument) && !capturing(); },
                            2000));
        s.setSubscriptionHook(nullptr);
        s.play(fresh.keyboard, QByteArray("\x80\x43\x40", 3));
        EXPECT_EQ(fresh.system->outTicketState(o, ticket).longResult, 0);

        ASSERT_TRUE(s.waitTaken(fresh.instrument, 5000));
        const test::DeviceStream got(s.received(fresh.instrument));
        EXPECT_TRUE(got.faults.empty()) << got.faults.front();
        ASSERT_EQ(got.exclusives.size(), 1u);
        EXPECT_TRUE(got.exclusives[0] == dump);
        EXPECT_TRUE(got.struckAgain.empty()) << got.struckAgain.front();
        EXPECT_TRUE(got.sounding.empty());
        if (c.sounds) {
            EXPECT_FALSE(got.struck.empty()) << "the key sounded";
        }
    }
}

TEST_F(AlsaBackend, ThruChangedOrTheOutputClosedDuringADumpLeavesNoNoteSoundingAndNoConnectionBehind)
{
    // A note struck before the dump, released while it leaves; then, while the dump still
    // leaves, thru is switched off, the output closed, the input stopped, or the program ends.
    // The release, played while thru was on, reaches the instrument after the dump, and no
    // subscription of the keyboard is left, to the instrument or to the program's clients.
    // Thru switched on during the dump holds what is played until the dump has left too: a
    // note struck and released, and one struck, all more than 100 ms before its end, do not
    // sound after it.
    enum class Change { ThruOff, OutputClosed, InputStopped, Exit, ThruOn };
    struct Case {
        const char* name;
        Change change;
    };
    const QByteArray dump = Dump(3000); // 0.96 s on the wire
    for (const Case& c : {Case{"thru switched off", Change::ThruOff}, Case{"the output closed", Change::OutputClosed},
                          Case{"the input stopped", Change::InputStopped}, Case{"the program ends", Change::Exit},
                          Case{"thru switched on during the dump", Change::ThruOn}}) {
        SCOPED_TRACE(c.name);
        test::AlsaSystem fresh;
        FakeSequencer& s = *fresh.seq;
        DeviceMidiSystem& sys = *fresh.system;
        MidiHandle o = 0;
        MidiHandle i = 0;
        ASSERT_EQ(sys.outOpen(fresh.outId(InstrumentName), o), 0);
        ASSERT_EQ(sys.inOpen(fresh.inId(KeyboardName), i), 0);
        ASSERT_EQ(sys.inStart(i), 0);
        if (c.change != Change::ThruOn) {
            ASSERT_EQ(sys.thruConnect(i, o), 0);
            s.play(fresh.keyboard, QByteArray("\x90\x3C\x64", 3));
        }
        ASSERT_EQ(sys.outLongMsg(o, dump), 0);
        ASSERT_TRUE(WaitFor([&] { return s.received(fresh.instrument).size() > MidiPieceMax; }, 5000));
        if (c.change == Change::ThruOn) {
            ASSERT_EQ(sys.thruConnect(i, o), 0);
            s.play(fresh.keyboard, QByteArray("\x90\x3C\x64", 3));
        }
        s.play(fresh.keyboard, QByteArray("\x80\x3C\x40", 3));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        MidiSendFailures failures;
        switch (c.change) {
        case Change::ThruOff:
            ASSERT_EQ(sys.thruDisconnect(i, o), 0);
            break;
        case Change::OutputClosed:
            ASSERT_EQ(sys.outClose(o, failures), 0);
            EXPECT_FALSE(failures.any());
            break;
        case Change::InputStopped:
            ASSERT_EQ(sys.inStop(i), 0);
            break;
        case Change::Exit:
            fresh.system.reset();
            break;
        case Change::ThruOn:
            break;
        }
        s.play(fresh.keyboard, QByteArray("\x90\x40\x64", 3)); // after thru went (or while held)
        if (fresh.system) {
            MidiSendFailures closed;
            if (c.change != Change::OutputClosed) {
                ASSERT_EQ(fresh.system->outClose(o, closed), 0);
            }
            EXPECT_FALSE(closed.any());
        }
        ASSERT_TRUE(s.waitTaken(fresh.instrument, 5000));
        const test::DeviceStream got(s.received(fresh.instrument));
        EXPECT_TRUE(got.faults.empty()) << got.faults.front();
        ASSERT_EQ(got.exclusives.size(), 1u);
        EXPECT_TRUE(got.exclusives[0] == dump);
        const std::vector<QByteArray> after = got.after(dump);
        if (c.change == Change::ThruOn) {
            EXPECT_EQ(after, std::vector<QByteArray>{}) << "played more than 100 ms before the dump's end";
        } else {
            EXPECT_EQ(after, std::vector<QByteArray>{QByteArray("\x80\x3C\x40", 3)});
            EXPECT_TRUE(got.sounding.empty());
        }
        EXPECT_FALSE(s.subscribed(fresh.keyboard, fresh.instrument));
        for (const FakeSequencer::Address ours : s.portsOf(QStringLiteral("Varudor40")))
            EXPECT_FALSE(s.subscribed(fresh.keyboard, ours));
    }
}

TEST_F(AlsaBackend, ASubscriptionFoundInPlaceIsHeldDuringADumpLikeOneMadeAndLeftInPlace)
{
    // The keyboard was connected to the instrument before thru was switched on (a run that was
    // killed left it, or a patchbay made it): it is this thru, held while a dump leaves like
    // one the program made, so nothing played lands inside the dump; the output's close leaves
    // it in place, direct, as the program did not make it.
    const FakeSequencer::Address patchbay = seq.addProgram(QStringLiteral("Patchbay"), QStringLiteral("-"), 0);
    ASSERT_EQ(seq.subscribe(patchbay.client, alsa.keyboard, alsa.instrument), 0);
    const MidiHandle out = openOutput(InstrumentName);
    const MidiHandle in = openInput(KeyboardName);
    ASSERT_EQ(system.thruConnect(in, out), 0);
    ASSERT_EQ(system.inStart(in), 0);
    const QByteArray dump = Dump(1200);
    ASSERT_EQ(system.outLongMsg(out, dump), 0);
    ASSERT_TRUE(WaitFor([&] { return seq.received(alsa.instrument).size() > MidiPieceMax; }, 5000));
    EXPECT_FALSE(seq.subscribed(alsa.keyboard, alsa.instrument)) << "held";
    seq.play(alsa.keyboard, QByteArray("\x90\x3C\x64", 3));
    seq.play(alsa.keyboard, QByteArray("\x80\x3C\x40", 3));
    MidiSendFailures failures;
    ASSERT_EQ(system.outClose(out, failures), 0);
    EXPECT_FALSE(failures.any());
    EXPECT_TRUE(seq.subscribed(alsa.keyboard, alsa.instrument));
    ASSERT_TRUE(seq.waitTaken(alsa.instrument, 5000));
    const test::DeviceStream got(seq.received(alsa.instrument));
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    EXPECT_EQ(got.exclusives, std::vector<QByteArray>{dump});
}

TEST_F(AlsaThruDuringADump, AnInstrumentUnpluggedDuringADumpLeavesNoCaptureBehind)
{
    // The interface is pulled out while the dump leaves and thru is held: the dump fails as
    // before, and once the output closes the keyboard is subscribed to nothing of the program.
    const MidiTicket ticket = sendDump();
    ASSERT_TRUE(WaitFor([&] { return seq.received(alsa.instrument).size() > MidiPieceMax; }, 5000));
    ASSERT_TRUE(captured());
    play("\x90\x3C\x64");
    seq.removeClient(alsa.instrument.client);
    ASSERT_TRUE(WaitFor([&] { return system.outTicketState(out, ticket).left; }, 5000));
    EXPECT_EQ(system.outTicketState(out, ticket).longResult, MidiErrNoDevice);
    MidiSendFailures failures;
    system.outClose(out, failures);
    EXPECT_FALSE(captured());
}

TEST_F(AlsaBackend, AMessageLongerThanAKernelChunkHoldsThruEvenInOnePiece)
{
    // The kernel writes a System Exclusive event to the device in chunks with nothing held
    // across them: a key struck between two chunks of a message of one piece would land inside
    // it. Such a message holds thru, and the key arrives right after it; a message that fits
    // the smallest chunk (a mode or parameter change) leaves thru as it is.
    struct Case {
        int size;
        bool held;
    };
    for (const Case c : {Case{7, false}, Case{28, false}, Case{29, true}, Case{200, true}, Case{MidiPieceMax, true}}) {
        SCOPED_TRACE(c.size);
        test::AlsaSystem fresh;
        FakeSequencer& s = *fresh.seq;
        MidiHandle o = 0;
        MidiHandle i = 0;
        ASSERT_NO_FATAL_FAILURE(OpenWithThru(fresh, o, i));
        std::atomic<int> moves{0};
        s.setSubscriptionHook([&](const FakeSequencer::SubscriptionChange& change) {
            if (change.sender == fresh.keyboard && change.done)
                ++moves;
        });
        const QByteArray on("\x90\x43\x64", 3);
        s.playBetweenChunks(fresh.keyboard, on);
        const QByteArray message = Dump(c.size);
        ASSERT_EQ(fresh.system->outLongMsg(o, message), 0);
        const MidiTicket ticket = fresh.system->outLastTicket(o);
        ASSERT_TRUE(WaitFor([&] { return fresh.system->outTicketState(o, ticket).left; }, 5000));
        EXPECT_EQ(moves.load() > 0, c.held);
        ASSERT_TRUE(WaitFor([&] { return s.subscribed(fresh.keyboard, fresh.instrument); }, 2000));
        s.setSubscriptionHook(nullptr);
        s.play(fresh.keyboard, QByteArray("\x80\x43\x40", 3));

        ASSERT_TRUE(s.waitTaken(fresh.instrument, 5000));
        const test::DeviceStream got(s.received(fresh.instrument));
        EXPECT_TRUE(got.faults.empty()) << got.faults.front();
        ASSERT_FALSE(got.messages.empty());
        EXPECT_TRUE(got.messages[0] == message);
        if (c.size > FakeSequencer::DeviceChunkBytes) {
            EXPECT_EQ(got.messages, (std::vector<QByteArray>{message, on, QByteArray("\x80\x43\x40", 3)}));
        }
        EXPECT_TRUE(got.sounding.empty());
    }
}

TEST_F(AlsaThruDuringADump, WhatIsPassedOnAfterADumpTakesTheWireBeforeTheNextDump)
{
    // Controllers moved all through four dumps queued back to back (only while thru is held,
    // so that no direct thru shares the wire): after each dump, their last values (about 2 KB)
    // go to the device, and the next dump waits for them on the wire
    // as for a message of its own, so the device's buffer never overflows: nothing is
    // dropped, every dump arrives whole, every value played arrives, and the instrument ends
    // with the last of each.
    const std::vector<QByteArray> dumps = {Dump(3000), Dump(3001), Dump(3002), Dump(3003)};
    for (const QByteArray& d : dumps)
        ASSERT_EQ(system.outLongMsg(out, d), 0);
    const MidiTicket ticket = system.outLastTicket(out);
    ASSERT_TRUE(WaitFor([&] { return seq.received(alsa.instrument).size() > MidiPieceMax; }, 5000));
    std::vector<QByteArray> values;
    for (int channel = 0; channel < 16; ++channel)
        for (int controller = 0; controller < 120; ++controller)
            if (controller != 6 && controller != 38 && (controller < 64 || controller > 69) && (controller < 96 || controller > 101))
                values.push_back(QByteArray::fromHex(QByteArray::number(0xB0 | channel, 16)) + char(controller));
    std::map<QByteArray, QByteArray> last;
    int round = 0;
    QElapsedTimer played;
    played.start();
    while (!system.outTicketState(out, ticket).left && played.elapsed() < 20000) {
        // About 700 values a second, each key once in every 2.4 s.
        for (int k = 0; k < 7 && captured(); ++k, ++round) {
            const QByteArray& key = values[round % values.size()];
            const QByteArray value = key + char(round / values.size() % 128);
            seq.play(alsa.keyboard, value);
            last[key] = value;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(system.outTicketState(out, ticket).left);
    EXPECT_EQ(system.outTicketState(out, ticket).longResult, 0);

    const test::DeviceStream got = atInstrument();
    EXPECT_EQ(seq.dropped(alsa.instrument), 0) << "bytes the device's buffer had no room for";
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    EXPECT_EQ(got.exclusives, dumps);
    std::map<QByteArray, QByteArray> arrived;
    for (const QByteArray& m : got.messages)
        if (m.size() == 3)
            arrived[m.left(2)] = m;
    for (const auto& [key, value] : last)
        EXPECT_EQ(arrived[key].toHex(' '), value.toHex(' '));
}

TEST_F(AlsaThruDuringADump, SwitchingThruOffWhileWhatWasHeldGoesOutDoesNotWaitForIt)
{
    // Every controller of every channel moved while a dump leaves (a thousand a second, as fast
    // as a cable carries them): after it, their last values (5 KB) go to the device at the wire
    // rate, for over a second. Thru switched off meanwhile returns at once, and the values still
    // arrive (they were played while thru was on).
    const QByteArray shortDump = Dump(9000);
    ASSERT_EQ(system.outLongMsg(out, shortDump), 0);
    const MidiTicket ticket = system.outLastTicket(out);
    ASSERT_TRUE(WaitFor([&] { return seq.received(alsa.instrument).size() > MidiPieceMax; }, 5000));
    ASSERT_TRUE(captured());
    std::vector<QByteArray> values;
    for (int channel = 0; channel < 16; ++channel)
        for (int controller = 0; controller < 120; ++controller)
            if (controller != 6 && controller != 38 && (controller < 64 || controller > 69) && (controller < 96 || controller > 101))
                values.push_back(QByteArray::fromHex(QByteArray::number(0xB0 | channel, 16)) + char(controller) + char(channel));
    for (size_t k = 0; k < values.size(); ++k) {
        seq.play(alsa.keyboard, values[k]);
        if (k % 50 == 49)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(captured()) << "all played during the dump";
    ASSERT_TRUE(WaitFor([&] { return seq.buffered(alsa.instrument) > 2048; }, 10000)) << "what was held goes out";
    QElapsedTimer switching;
    switching.start();
    ASSERT_EQ(system.thruDisconnect(in, out), 0);
    EXPECT_LT(switching.elapsed(), 200) << "ms to switch thru off";
    ASSERT_TRUE(WaitFor([&] { return system.outTicketState(out, ticket).left; }, 10000));

    const test::DeviceStream got = atInstrument();
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    std::vector<QByteArray> expected = {shortDump};
    expected.insert(expected.end(), values.begin(), values.end());
    EXPECT_TRUE(got.messages == expected) << got.messages.size() << " messages";
    EXPECT_EQ(seq.dropped(alsa.instrument), 0);
}

TEST_F(AlsaThruDuringADump, HeldEventsTheCaptureLostEndEverySoundAfterTheDump)
{
    // The capture port's buffer overflows while a dump leaves (the kernel then clears it, with
    // what it held): the notes struck are lost, and after the dump the sustain pedal is released
    // and every note ended on every channel, so nothing they began is left sounding.
    play("\x90\x3C\x64"); // struck before the dump, directly; its Note Off is among those lost
    ASSERT_TRUE(seq.waitTaken(alsa.instrument, 1000));
    const QByteArray shortDump = Dump(3000);
    ASSERT_EQ(system.outLongMsg(out, shortDump), 0);
    const MidiTicket ticket = system.outLastTicket(out);
    ASSERT_TRUE(WaitFor([&] { return seq.received(alsa.instrument).size() > MidiPieceMax; }, 5000));
    ASSERT_TRUE(captured());
    for (const FakeSequencer::Address ours : seq.portsOf(QStringLiteral("Varudor40")))
        if (seq.subscribed(alsa.keyboard, ours))
            seq.setInputPool(ours, 4);
    play("\x80\x3C\x40");
    for (int k = 0; k < 10; ++k)
        play("\xB0\x40\x7F");
    ASSERT_TRUE(WaitFor([&] { return system.outTicketState(out, ticket).left; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return seq.subscribed(alsa.keyboard, alsa.instrument); }, 2000));

    const test::DeviceStream got = atInstrument();
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    ASSERT_EQ(got.exclusives.size(), 1u);
    EXPECT_TRUE(got.exclusives[0] == shortDump);
    std::vector<QByteArray> endEverything;
    for (int channel = 0; channel < 16; ++channel) {
        endEverything.push_back(QByteArray("\xB0\x40\x00", 3));
        endEverything.back()[0] = static_cast<char>(0xB0 | channel);
        endEverything.push_back(QByteArray("\xB0\x7B\x00", 3));
        endEverything.back()[0] = static_cast<char>(0xB0 | channel);
    }
    const std::vector<QByteArray> after = got.after(shortDump);
    ASSERT_GE(after.size(), endEverything.size());
    EXPECT_EQ(std::vector<QByteArray>(after.end() - static_cast<std::ptrdiff_t>(endEverything.size()), after.end()),
              endEverything);
    EXPECT_TRUE(got.sounding.empty());
}

namespace {

// A musician plays through thru (four channels, every 20 to 250 ms) from before a dump until
// after it, over the thru the program made or over one a killed run left in place: what the
// instrument got is judged as the hold promises (support/thruplaying.h).
void PlayAroundDumps(bool leftover)
{
    for (const int size : {12002, 90000}) { // the arrangement bank, a backing sequence
        SCOPED_TRACE(size);
        test::AlsaSystem fresh;
        FakeSequencer& s = *fresh.seq;
        if (leftover) {
            const FakeSequencer::Address lastRun = s.addProgram(QStringLiteral("Varudor40"), QStringLiteral("out 1"), 0);
            ASSERT_EQ(s.subscribe(lastRun.client, fresh.keyboard, fresh.instrument), 0);
            s.removeClient(lastRun.client);
        }
        MidiHandle o = 0;
        MidiHandle i = 0;
        ASSERT_NO_FATAL_FAILURE(OpenWithThru(fresh, o, i));
        const unsigned seed = std::random_device{}();
        SCOPED_TRACE("the player's seed " + std::to_string(seed));
        test::ThruPlayer player([&](const QByteArray& m) { s.play(fresh.keyboard, m); }, seed);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const QByteArray dump = Dump(size);
        ASSERT_EQ(fresh.system->outLongMsg(o, dump), 0);
        const MidiTicket ticket = fresh.system->outLastTicket(o);
        ASSERT_TRUE(WaitFor([&] { return fresh.system->outTicketState(o, ticket).left; },
                            static_cast<int>(size * MidiWireMicrosPerByte / 1000) + 15000));
        EXPECT_EQ(fresh.system->outTicketState(o, ticket).longResult, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<test::TimedMidi> played = player.stop();
        ASSERT_TRUE(s.waitTaken(fresh.instrument, 5000));
        MidiSendFailures failures;
        EXPECT_EQ(fresh.system->outClose(o, failures), 0);
        EXPECT_FALSE(failures.any());

        std::vector<test::TimedMidi> pieces;
        for (const FakeSequencer::Arrival& a : s.arrivals(fresh.instrument))
            pieces.push_back({a.writtenMicros, a.bytes});
        // (The backend takes the dump's end a moment after the kernel took its last piece.)
        const std::vector<std::string> wrong = test::JudgeThruAroundDumps(test::MessagesOf(pieces), played, {dump}, {1, 10000});
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " faults, the first: " << (wrong.empty() ? "" : wrong.front());
        EXPECT_EQ(s.dropped(fresh.instrument), 0);
    }
}

} // namespace

TEST(AlsaThruPlayedAroundDumps, OverTheThruTheProgramMade)
{
    PlayAroundDumps(false);
}

TEST(AlsaThruPlayedAroundDumps, OverAThruAKilledRunLeftInPlace)
{
    PlayAroundDumps(true);
}
