/*
 * Runs StartupOpenMidi against the MIDI double from the fixture and checks what it leaves behind:
 * the message boxes shown, the open flags, the thru state and the calls it made. The first test
 * steps through a table of device situations and resets the global MIDI state before each row. The
 * second test checks that at most 19 ports of each kind are listed.
 */
#include "base/messages.h"
#include "midi/midistate.h"
#include "startup/start.h"
#include "support/midifixture.h"

#include <gtest/gtest.h>

using namespace v40;
using v40::test::MidiCall;

namespace {

// One table row: the ports the double lists, the saved output, input and thru settings, and what
// ThruConnect answers. After these come the expected results.
struct DeviceCase {
    const char* name;
    int outputs;
    int inputs;
    int savedOut;
    int savedIn;
    bool savedThru;
    // Returned by the double for every ThruConnect call; 1, in the "thru connect failing" row,
    // must leave thru off and not available.
    int thruConnectResult;
    // Expected:
    std::vector<QString> boxes; // texts of the boxes shown
    bool outOpen;
    bool inOpen;
    bool thru;
    bool thruAvail;
    bool thruRunning; // connected and started
};

// Builds n port names made of the prefix and a number; Ports("Out ", 2) gives "Out 0" and "Out 1",
// and n of 0 gives an empty list.
QStringList Ports(const char* prefix, int n)
{
    QStringList ports;
    for (int i = 0; i < n; ++i)
        ports << QString::fromLatin1(prefix) + QString::number(i);
    return ports;
}

using StartMidiTest = test::MidiFixture;

} // namespace

TEST_F(StartMidiTest, OpeningChainOverDeviceCases)
{
    const QString noOutput = "Output MIDI Device not found";
    const QString noInput = "MIDI input device not found";
    const DeviceCase cases[] = {
        {"no output device", 0, 2, 0, 0, true, 0, {noOutput}, false, false, true, false, false},
        {"outputs but no inputs", 2, 0, 1, 0, true, 0, {noInput}, true, false, true, false, false},
        {"outputs but no inputs, saved output gone", 2, 0, 5, 0, false, 0, {noInput}, false, false, false, false, false},
        {"saved output 99 with inputs", 2, 2, 99, 0, true, 0, {}, false, false, false, false, false},
        {"saved input 99", 2, 2, 0, 99, true, 0, {}, true, false, false, false, false},
        {"both open, thru off", 2, 2, 0, 1, false, 0, {}, true, true, false, true, false},
        {"both open, thru on", 2, 2, 0, 1, true, 0, {}, true, true, true, true, true},
        {"thru connect failing", 2, 2, 0, 1, true, 1, {}, true, true, false, false, false},
        {"first start defaults", 2, 2, 99, 99, false, 0, {}, false, false, false, false, false},
    };
    // Each row first clears the global MIDI state, the boxes and the call log, so nothing from the
    // row before leaks into it.
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetMidiState();
        boxes.clear();
        midi.clearLog();
        midi.outputs = Ports("Out ", c.outputs);
        midi.inputs = Ports("In ", c.inputs);
        midi.setDefaultResult(MidiCall::ThruConnect, c.thruConnectResult);
        MidiOutDev = c.savedOut;
        MidiInDev = c.savedIn;
        MidiThru = c.savedThru;

        StartupOpenMidi();

        EXPECT_EQ(boxTexts(), c.boxes);
        for (const auto& box : boxes.shown())
            EXPECT_EQ(box.title, AppTitle);
        EXPECT_EQ(MidiOutIsOpen, c.outOpen);
        EXPECT_EQ(MidiInIsOpen, c.inOpen);
        EXPECT_EQ(MidiThru, c.thru);
        EXPECT_EQ(MidiThruAvail, c.thruAvail);
        // InStart is expected once exactly when thru was both connected and started, and never
        // otherwise.
        EXPECT_EQ(midi.calls(MidiCall::InStart).size(), c.thruRunning ? 1u : 0u);
        EXPECT_TRUE(MidiShortOk && MidiSysExOk);
        // Saved ids are kept as they were, so a port that is back later is used again.
        EXPECT_EQ(MidiOutDev, c.savedOut);
        EXPECT_EQ(MidiInDev, c.savedIn);
        // With no output port, starting must stop before it asks how many inputs there are.
        if (c.outputs == 0) {
            EXPECT_TRUE(midi.calls(MidiCall::InCount).empty()) << "inputs are not counted without outputs";
        }
    }
}

// With 25 outputs and 21 inputs, the counts stop at 19 and slot 19 stays empty. Saved output 18 is
// the last listed id, so it opens. Saved input 19 lies past the list, so the input stays closed
// and thru goes off.
TEST_F(StartMidiTest, OnlyNineteenDevicesOfEachKindAreListed)
{
    midi.outputs = Ports("Out ", 25);
    midi.inputs = Ports("In ", 21);
    MidiOutDev = 18;
    MidiInDev = 19; // beyond the 19 listed inputs: not opened, but kept
    MidiThru = true;

    StartupOpenMidi();

    EXPECT_EQ(MidiOutCount, 19);
    EXPECT_EQ(MidiInCount, 19);
    EXPECT_EQ(MidiOutCaps[18], "Out 18");
    EXPECT_TRUE(MidiOutCaps[19].isEmpty());
    EXPECT_TRUE(MidiOutIsOpen);
    EXPECT_FALSE(MidiInIsOpen);
    EXPECT_FALSE(MidiThru);
    EXPECT_EQ(MidiInDev, 19);
    ASSERT_EQ(midi.calls(MidiCall::OutOpen).size(), 1u);
    EXPECT_EQ(midi.calls(MidiCall::OutOpen)[0].id, 18);
    EXPECT_TRUE(midi.calls(MidiCall::InOpen).empty());
}
