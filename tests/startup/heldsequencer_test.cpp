// A start while another program's release holds the ALSA sequencer (its device draining, up
// to 10 s): the ALSA backend cannot answer the count within its bound. The device ids the
// settings keep count ALSA's ports first, so the ports of the MIDI system listed after it
// (JACK) would take the saved ids, and the start would open another device, or find none and
// save thru as off. Instead the start lists no device of either kind: it says that no output
// was found, opens nothing, and the exit keeps the saved devices and thru; the next start
// counts again and opens them.
#include "base/messages.h"
#include "base/progpaths.h"
#include "mainwin/frmmain.h"
#include "mainwin/settingsfile.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "platform/midialsa.h"
#include "platform/mididevicesystem.h"
#include "startup/start.h"
#include "support/fakesequencer.h"
#include "support/midifixture.h"
#include "support/recordingmessageboxes.h"
#include "support/scriptedlanguagedialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace v40;
using test::FakeSequencer;

namespace {

constexpr unsigned int Writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned int Readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

// The program's MIDI system as `main` makes it: the ALSA backend, then a second MIDI system
// whose ports are listed after ALSA's (JACK in the program; here another sequencer double,
// with a synthesizer's port of each kind).
struct StartedMidi {
    std::shared_ptr<FakeSequencer> jack;
    std::unique_ptr<DeviceMidiSystem> system;

    StartedMidi(const std::shared_ptr<FakeSequencer>& alsa, const std::shared_ptr<FakeSequencer>& second) : jack(second)
    {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(std::make_unique<AlsaMidiBackend>(alsa));
        backends.push_back(std::make_unique<AlsaMidiBackend>(second));
        system = std::make_unique<DeviceMidiSystem>(std::move(backends));
        setMidiSystem(system.get());
    }
    ~StartedMidi() { setMidiSystem(nullptr); }
};

class HeldSequencerStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        BuildProgPaths(dir.path());
        test::ResetMidiState();
        jack->addOutputDevice(QStringLiteral("Synth"), QStringLiteral("Synth In"));
        jack->addInputDevice(QStringLiteral("Synth"), QStringLiteral("Synth Out"));

        // The last run, in English, saved the instrument as output, the keyboard as input and
        // thru on: ids 1 and 0 of the lists ALSA heads (Midi Through, UM-ONE; Keystation, Midi
        // Through).
        SettingsSetDefaults();
        SetLanguage(2);
        MidiOutDev = 1;
        MidiInDev = 0;
        MidiThru = true;
        QByteArray image = SettingsEncode({});
        bytes::put(image, 25, 2);
        QFile file(SettingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
        file.close();
        SettingsSetDefaults();
        SetLanguage(1);
    }
    void TearDown() override
    {
        closeMain();
        QDir::setCurrent(previousFolder);
        test::ResetMidiState();
        SettingsSetDefaults();
        SetLanguage(1);
    }

    static void closeMain()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<frmMain*>(w))
                main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The program's own ports on a sequencer (those of its open outputs).
    static size_t ownPorts(FakeSequencer& seq) { return seq.portsOf(QStringLiteral("Varudor40")).size(); }

    QTemporaryDir dir;
    QString previousFolder;
    test::ScriptedLanguageDialog dialog;
    test::RecordingMessageBoxes boxes;
    std::shared_ptr<FakeSequencer> alsa = std::make_shared<FakeSequencer>();
    FakeSequencer::Address instrument = alsa->addOutputDevice(QStringLiteral("UM-ONE"), QStringLiteral("UM-ONE MIDI 1"));
    FakeSequencer::Address keyboard = alsa->addInputDevice(QStringLiteral("Keystation"), QStringLiteral("Keystation MIDI 1"));
    std::shared_ptr<FakeSequencer> jack = std::make_shared<FakeSequencer>();
};

} // namespace

TEST_F(HeldSequencerStart, ListsNoDeviceAndKeepsTheSavedOnesForTheNextStart)
{
    alsa->holdRegisterLock(true);
    {
        StartedMidi midi(alsa, jack);
        ASSERT_TRUE(Main());
        QStringList texts;
        for (const auto& box : boxes.shown())
            texts << box.text;
        EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(), "Output MIDI Device not found");
        EXPECT_EQ(MidiOutCount, 0);
        EXPECT_FALSE(MidiOutIsOpen);
        EXPECT_FALSE(MidiInIsOpen);
        EXPECT_EQ(ownPorts(*jack), 0u) << "no device of the other system opened in the instrument's place";
        EXPECT_EQ(MidiOutDev, 1);
        EXPECT_EQ(MidiInDev, 0);
        EXPECT_TRUE(MidiThru);
        EXPECT_EQ(midi.system->inCount(), 0) << "no list for the rest of the run";
        closeMain(); // the exit saves the settings
        alsa->holdRegisterLock(false);
    }

    QByteArray saved;
    {
        QFile file(SettingsPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        saved = file.readAll();
    }
    SettingsSetDefaults();
    ASSERT_TRUE(SettingsDecode(saved));
    EXPECT_EQ(MidiOutDev, 1);
    EXPECT_EQ(MidiInDev, 0);
    EXPECT_TRUE(MidiThru);

    // The next start, the sequencer free, counts again and opens the saved devices, thru on.
    SettingsSetDefaults();
    SetLanguage(1);
    test::ResetMidiState();
    boxes.clear();
    StartedMidi midi(alsa, jack);
    ASSERT_TRUE(Main());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(MidiOutIsOpen && MidiInIsOpen && MidiThru);
    EXPECT_EQ(ownPorts(*alsa), 1u);
    EXPECT_TRUE(alsa->subscribed(keyboard, instrument));
    closeMain();
}
