/*
 * Puts the MIDI globals back to their start values around each MIDI test, sets the language for
 * the test and back afterwards, and records what reaches the monitor. It also opens devices from
 * default lists and collects the texts of the boxes shown.
 */
#include "support/midifixture.h"

#include "base/arrpick.h"
#include "base/messages.h"
#include "midi/mididevices.h"
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"

#include <QStringList>

namespace v40::test {

void ResetMidiState()
{
    MidiOutDev = MidiNoDevice;
    MidiInDev = MidiNoDevice;
    MidiThru = false;
    InstrMode = 0;
    MidiChanTab = MidiChanDefaults;
    MidiOutCount = 0;
    MidiInCount = 0;
    MidiOutCaps = {};
    MidiInCaps = {};
    MidiDevOk = {};
    hMidiOut = 0;
    hMidiIn = 0;
    MidiOutIsOpen = false;
    MidiInIsOpen = false;
    MidiShortOk = true;
    MidiSysExOk = true;
    MidiResult = 0;
    MidiErrText.clear();
    MidiClosedOutput = {};
    MidiLongFailedOutput = 0;
    MidiThruAvail = false;
    MidiShortMsg = 0;
    MidiHdr.clear();
    MidiHdrTag = {};
    MidiLogOn = false;
    UsePrgModeChannel = false;
    ArrPartSel = {};
    PickPrg = false;
    SetMsgMonitorSink({});
    SetModeShowHook({});
    KbdSettings = KbdSettingsDefaults;
    KbdOpen = false;
    KbdSplitSetter = nullptr;
}

void MidiFixture::SetUp()
{
    ResetMidiState();
    SetLanguage(2);
    // The sink captures this fixture; TearDown's ResetMidiState replaces it with an empty one
    // before the fixture goes away.
    SetMsgMonitorSink([this](const QByteArray& m) { monitor.push_back(m); });
}

void MidiFixture::TearDown()
{
    ResetMidiState();
    SetLanguage(1);
}

void MidiFixture::openDevices(int out, int in)
{
    // Default lists are used only when the test named no devices of its own before calling.
    if (midi.outputs.isEmpty())
        midi.outputs = {"Arranger", "Synth"};
    if (midi.inputs.isEmpty())
        midi.inputs = {"Keys", "Pads"};
    MidiOutCountDevices();
    MidiInCountDevices();
    MidiOutDev = out;
    // ASSERT_EQ leaves only this function, so a caller stops its test only by wrapping the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(MidiOutOpen(), 0);
    if (in >= 0) {
        MidiInDev = in;
        ASSERT_EQ(MidiInOpen(), 0);
    }
    // The log is cleared so tests see only the calls made after the devices are open.
    midi.clearLog();
}

std::vector<QString> MidiFixture::boxTexts() const
{
    std::vector<QString> texts;
    for (const ShownBox& box : boxes.shown())
        texts.push_back(box.text);
    return texts;
}

std::string MidiFixture::shownTexts() const
{
    QStringList texts;
    for (const ShownBox& box : boxes.shown())
        texts << box.text;
    return texts.join(QStringLiteral(" | ")).toStdString();
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

} // namespace v40::test
