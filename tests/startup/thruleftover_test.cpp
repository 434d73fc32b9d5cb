// A thru connection left by a run that ended without removing it (killed, a crash): the
// keyboard is still connected to the instrument inside the MIDI system when the program
// starts again with MIDI Thru on. Unchecking Preferences > MIDI Thru removes it, on ALSA
// (over the sequencer double) and on JACK (end to end); a connection of the keyboard to
// another port stays.
#include "mainwin/mainfixture.h"
#include "midi/mididevices.h"
#include "midi/midistate.h"
#include "platform/midialsa.h"
#include "startup/start.h"
#include "support/alsasystem.h"
#include "support/jackmainwindow.h"
#include "support/mainwindowstart.h"
#include "support/waitfor.h"

#include <QAction>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

using namespace v40;

namespace {

const QByteArray Note("\x90\x3C\x64", 3);

// Starts the program with the saved output and input and MIDI Thru on, as Main does.
void StartWithThruOn(int out, int in)
{
    MidiOutDev = out;
    MidiInDev = in;
    MidiThru = true;
    StartupOpenMidi();
}

// The user unchecks Preferences > MIDI Thru.
void SwitchThruOff(frmMain& main)
{
    QAction* thru = main.Item(QStringLiteral("mnuMIDIThru"));
    ASSERT_TRUE(thru->isEnabled());
    ASSERT_TRUE(thru->isChecked());
    thru->trigger();
    EXPECT_FALSE(thru->isChecked());
    EXPECT_FALSE(MidiThru);
}

struct AlsaThruLeftover : test::MidiFixture, test::MainWindowStart {
    test::AlsaSystem alsa;
    test::FakeSequencer::Address synth;

    void SetUp() override
    {
        MidiFixture::SetUp();
        prepareStart();
        test::FakeSequencer& seq = *alsa.seq;
        synth = seq.addProgram(QStringLiteral("Synth"), QStringLiteral("Synth In"),
                               SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
        // The last run's client made the subscriptions, then ended without removing them.
        const test::FakeSequencer::Address lastRun = seq.addProgram(QStringLiteral("Varudor40"), QStringLiteral("out 1"), 0);
        ASSERT_EQ(seq.subscribe(lastRun.client, alsa.keyboard, alsa.instrument), 0);
        ASSERT_EQ(seq.subscribe(lastRun.client, alsa.keyboard, synth), 0);
        seq.removeClient(lastRun.client);
        setMidiSystem(alsa.system.get());
        StartWithThruOn(alsa.outId(QStringLiteral("UM-ONE MIDI 1")), alsa.inId(QStringLiteral("Keystation MIDI 1")));
        ASSERT_TRUE(MidiOutIsOpen && MidiInIsOpen && MidiThru);
        showMain();
    }
    void TearDown() override
    {
        closeMain();
        test::ResetWindowState();
        MidiOutClose();
        MidiInClose();
        setMidiSystem(&midi);
        MidiFixture::TearDown();
    }
};

// The ALSA sequencer and a second MIDI system listed after it (JACK in the program; here
// another sequencer double). Thru was on between the second system's pads and synthesizer,
// over a connection the last run left there; the user then moved both devices to ALSA's.
struct TwoSystemsThruLeftover : test::MidiFixture, test::MainWindowStart {
    std::shared_ptr<test::FakeSequencer> alsa = std::make_shared<test::FakeSequencer>();
    std::shared_ptr<test::FakeSequencer> other = std::make_shared<test::FakeSequencer>();
    test::FakeSequencer::Address instrument = alsa->addOutputDevice(QStringLiteral("UM-ONE"), QStringLiteral("UM-ONE MIDI 1"));
    test::FakeSequencer::Address keyboard = alsa->addInputDevice(QStringLiteral("Keystation"), QStringLiteral("Keystation MIDI 1"));
    test::FakeSequencer::Address synth = other->addOutputDevice(QStringLiteral("Synth"), QStringLiteral("Synth In"));
    test::FakeSequencer::Address pads = other->addInputDevice(QStringLiteral("Pads"), QStringLiteral("Pads Out"));
    std::unique_ptr<DeviceMidiSystem> system;

    void SetUp() override
    {
        MidiFixture::SetUp();
        prepareStart();
        const test::FakeSequencer::Address lastRun = other->addProgram(QStringLiteral("Varudor40"), QStringLiteral("out 1"), 0);
        ASSERT_EQ(other->subscribe(lastRun.client, pads, synth), 0);
        other->removeClient(lastRun.client);
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::make_unique<AlsaMidiBackend>(alsa));
        backends.push_back(std::make_unique<AlsaMidiBackend>(other));
        system = std::make_unique<DeviceMidiSystem>(std::move(backends));
        setMidiSystem(system.get());
        StartWithThruOn(idOf(true, QStringLiteral("Synth In")), idOf(false, QStringLiteral("Pads Out")));
        ASSERT_TRUE(MidiOutIsOpen && MidiInIsOpen && MidiThru);
        showMain();
        choose("mnuDevMIDIOut", idOf(true, QStringLiteral("UM-ONE MIDI 1")));
        choose("mnuDevMIDIIn", idOf(false, QStringLiteral("Keystation MIDI 1")));
        ASSERT_TRUE(other->subscribed(pads, synth)) << "left in place: thru did not make it";
    }
    void TearDown() override
    {
        closeMain();
        test::ResetWindowState();
        MidiOutClose();
        MidiInClose();
        setMidiSystem(&midi);
        system.reset();
        MidiFixture::TearDown();
    }
    int idOf(bool output, const QString& name)
    {
        const int count = output ? system->outCount() : system->inCount();
        QString listed;
        for (int id = 0; id < count; ++id)
            if ((output ? system->outDevName(id, listed) : system->inDevName(id, listed)) == 0 && listed == name)
                return id;
        return -1;
    }
    void choose(const char* menu, int id)
    {
        QAction* entry = main->Item(menu, id);
        ASSERT_TRUE(entry);
        entry->trigger();
        ASSERT_TRUE(entry->isChecked());
    }
};

struct JackThruLeftover : test::JackMainWindow {
    void beforeMain() override
    {
        ASSERT_TRUE(instrument->connect(instrument->srcName(), instrument->sinkName()));
        ASSERT_TRUE(instrument->becomes(true, instrument->srcName(), instrument->sinkName()));
        StartWithThruOn(idOf(MidiOutCaps, MidiOutCount, instrument->sinkName()),
                        idOf(MidiInCaps, MidiInCount, instrument->srcName()));
        ASSERT_TRUE(MidiOutIsOpen && MidiInIsOpen && MidiThru) << listed(MidiInCaps, MidiInCount);
    }
};

} // namespace

TEST_F(AlsaThruLeftover, UncheckingMidiThruRemovesTheSubscription)
{
    test::FakeSequencer& seq = *alsa.seq;
    seq.play(alsa.keyboard, Note);
    ASSERT_TRUE(seq.waitTaken(alsa.instrument, 1000));
    ASSERT_TRUE(seq.received(alsa.instrument).contains(Note)) << "thru passes";
    seq.clearReceived(synth);

    SwitchThruOff(*main);
    EXPECT_FALSE(seq.subscribed(alsa.keyboard, alsa.instrument));
    const qsizetype notes = seq.received(alsa.instrument).count(Note);
    seq.play(alsa.keyboard, Note);
    EXPECT_TRUE(seq.waitTaken(alsa.instrument, 1000));
    EXPECT_EQ(seq.received(alsa.instrument).count(Note), notes) << "nothing passes any more";
    EXPECT_EQ(seq.received(synth), Note) << "the keyboard's other connection stays";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(AlsaThruLeftover, UncheckingMidiThruAfterChangingTheOutputRemovesTheSubscription)
{
    // The user picks another output first (a device change neither connects nor disconnects
    // thru), then unchecks MIDI Thru: the connection thru was on goes all the same.
    test::FakeSequencer& seq = *alsa.seq;
    QAction* through = main->Item("mnuDevMIDIOut", alsa.outId(QStringLiteral("Midi Through Port-0")));
    ASSERT_TRUE(through);
    through->trigger();
    ASSERT_TRUE(through->isChecked());
    seq.clearReceived(synth);

    SwitchThruOff(*main);
    EXPECT_FALSE(seq.subscribed(alsa.keyboard, alsa.instrument));
    const qsizetype notes = seq.received(alsa.instrument).count(Note);
    seq.play(alsa.keyboard, Note);
    EXPECT_TRUE(seq.waitTaken(alsa.instrument, 1000));
    EXPECT_EQ(seq.received(alsa.instrument).count(Note), notes) << "nothing passes any more";
    EXPECT_EQ(seq.received(synth), Note) << "the keyboard's other connection stays";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(JackThruLeftover, UncheckingMidiThruRemovesTheConnection)
{
    ASSERT_TRUE(main);
    SwitchThruOff(*main);
    EXPECT_TRUE(instrument->becomes(false, instrument->srcName(), instrument->sinkName()));
    // The server takes the change into its graph at the start of a cycle, which a loaded
    // machine may let come after the clients are told: a few cycles more.
    const uint64_t told = instrument->cycles();
    EXPECT_TRUE(test::WaitFor([&] { return instrument->cycles() >= told + 3; }, 5000));
    instrument->clear();
    instrument->play(Note);
    EXPECT_TRUE(instrument->waitFor(3, 500).isEmpty()) << "nothing passes any more";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(TwoSystemsThruLeftover, ALeftoverThatCannotBeRemovedDoesNotStopThruOff)
{
    // The other system refuses the removal of the connection left there (a JACK server that
    // died; here no client number is left for the removal's client). Switching thru off is
    // best effort for such a connection: thru goes off all the same, the input stops, and the
    // next thru on and off work.
    while (other->addProgram(QStringLiteral("Busy"), QStringLiteral("-"), 0).client >= 0) {
    }
    SwitchThruOff(*main);
    EXPECT_TRUE(other->subscribed(pads, synth)) << "not removed, and no harm";

    QAction* thru = main->Item(QStringLiteral("mnuMIDIThru"));
    thru->trigger();
    ASSERT_TRUE(thru->isChecked());
    EXPECT_TRUE(MidiThru);
    EXPECT_TRUE(alsa->subscribed(keyboard, instrument));
    SwitchThruOff(*main);
    EXPECT_FALSE(alsa->subscribed(keyboard, instrument));
    EXPECT_TRUE(boxes.shown().empty());
}
