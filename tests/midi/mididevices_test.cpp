// MIDI devices and thru: the operations, their messages, device counting, and the device and
// thru menu handlers.
#include "base/messages.h"
#include "midi/mididevices.h"
#include "midi/midimenu.h"
#include "midi/midistate.h"
#include "support/memorymidimenu.h"
#include "support/midifixture.h"

using namespace v40;
using v40::test::MidiCall;
using v40::test::MidiFixture;
using Entry = v40::MidiMenuEntry;

namespace {

struct DeviceTest : MidiFixture {
    test::MemoryMidiMenu menu;

    void SetUp() override
    {
        MidiFixture::SetUp();
        // The counting calls below read these lists, so the names must be set before them.
        midi.outputs = {"Arranger", "Synth", "Thru port"};
        midi.inputs = {"Keys", "Pads"};
        // Counting here makes output ids 0 to 2 and input ids 0 and 1 usable in every test of this
        // fixture.
        MidiOutCountDevices();
        MidiInCountDevices();
        menu.setEnabled(Entry::MIDIThru, 0, false);
        // The log is cleared after counting so that the name queries made here do not show up in
        // tests that expect an empty log.
        midi.clearLog();
    }
};

} // namespace

// The error text joins a place-specific message with a code whose last two digits are the result,
// zero-padded: result 5 at the output-close place gives 805, and result 65 at the short-message
// place gives 465.
TEST(MidiErrText, PlaceAndTwoDigitResult)
{
    struct Case {
        int lang;
        int place;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {2, MidiPlaceOutClose, 5, "Error accessing MIDI output device (Cod Err: 805)"},
        {2, MidiPlaceLongMsg, 6, "Error accessing MIDI output device (Cod Err: 206)"},
        {2, MidiPlaceShortMsg, 65, "Error accessing MIDI output device (Cod Err: 465)"},
        {2, MidiPlaceInOpen, 1, "Error opening MIDI input device (Cod Err: 501)"},
        {1, MidiPlaceInClose, 68, "Errore apertura dispositivo MIDI di ingresso (Cod Err: 768)"},
        {1, MidiPlaceOutOpen, 2, "Errore accesso dispositivo MIDI di uscita (Cod Err: 602)"},
    };
    for (const Case& c : cases) {
        // Language 2 yields the English texts and language 1 the Italian ones in the cases below.
        SetLanguage(c.lang);
        EXPECT_EQ(MidiErrTextMake(c.place, c.result), QString::fromUtf8(c.text));
    }
    // The language is global, so it is set back to 1 once the loop has switched it.
    SetLanguage(1);
}

// Twenty-five ports are offered, but counting stops at 19, so only 19 names are asked for and slot
// 19 stays empty and unusable.
TEST_F(DeviceTest, CountingKeepsAtMostNineteenDevicesAndTheirNames)
{
    midi.outputs.clear();
    for (int i = 0; i < 25; ++i)
        midi.outputs << QStringLiteral("Port %1").arg(i);
    midi.queueResults(MidiCall::OutDevName, {0, 0, 0, 1}); // device 3 does not answer
    MidiOutCountDevices();
    EXPECT_EQ(MidiOutCount, 19);
    EXPECT_EQ(midi.calls(MidiCall::OutDevName).size(), 19u);
    EXPECT_EQ(MidiOutCaps[18], "Port 18");
    // A zero name result marks the device usable, and the fourth queued result, 1, marks device 3
    // unusable even though its name was listed.
    EXPECT_EQ(MidiDevOk[2][MidiDevOut], 1);
    EXPECT_EQ(MidiDevOk[3][MidiDevOut], 0);
    EXPECT_TRUE(MidiDevOk[19][MidiDevOut] == 0 && MidiOutCaps[19].isEmpty());
    EXPECT_FALSE(MidiDevUsable(3, MidiDevOut));
    EXPECT_TRUE(MidiDevUsable(18, MidiDevOut));
    // MidiDevUsable rejects the no-device id, and for inputs only ids 0 and 1 exist after SetUp.
    EXPECT_FALSE(MidiDevUsable(MidiNoDevice, MidiDevOut));
    EXPECT_TRUE(MidiDevUsable(1, MidiDevIn));
    EXPECT_FALSE(MidiDevUsable(2, MidiDevIn));
}

// Saved ids 0 through 19 come back as they are; anything outside, such as 20, -1, 255 or -32768,
// becomes 99, the same as a saved 99.
TEST(MidiDevIdFromSettings, OutOfRangeMeansNone)
{
    for (const auto& [saved, id] : std::vector<std::pair<int, int>>{
             {0, 0}, {19, 19}, {99, 99}, {20, 99}, {-1, 99}, {98, 99}, {255, 99}, {-32768, 99}})
        EXPECT_EQ(MidiDevIdFromSettings(saved), id) << saved;
}

// An already-allocated result shows only the in-use message, while any other result shows the
// coded error: result 2 on output open gives 602, and result 7 on input open gives 507.
TEST_F(DeviceTest, OpenInUseShowsOnlyTheInUseMessage)
{
    MidiOutDev = 0;
    midi.queueResults(MidiCall::OutOpen, {MidiErrAllocated, 2});
    EXPECT_EQ(MidiOutOpen(), MidiErrAllocated);
    // A failed open of either kind leaves the device flagged closed.
    EXPECT_FALSE(MidiOutIsOpen);
    EXPECT_EQ(MidiOutOpen(), 2);
    MidiInDev = 1;
    midi.queueResults(MidiCall::InOpen, {MidiErrAllocated, 7});
    EXPECT_EQ(MidiInOpen(), MidiErrAllocated);
    EXPECT_EQ(MidiInOpen(), 7);
    EXPECT_FALSE(MidiInIsOpen);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Output MIDI Device already in use",
                                                "Error accessing MIDI output device (Cod Err: 602)",
                                                "Input MIDI Device already in use",
                                                "Error opening MIDI input device (Cod Err: 507)"}));
    // Every message box carries the application title.
    for (const test::ShownBox& box : boxes.shown())
        EXPECT_EQ(box.title, AppTitle);
}

// A failing close returns its result and shows the coded error, but the open flag is cleared all
// the same.
TEST_F(DeviceTest, CloseFailureIsShownAndTheDeviceCountsAsClosed)
{
    openDevices(0, 0);
    midi.queueResults(MidiCall::OutClose, {5});
    midi.queueResults(MidiCall::InClose, {5});
    EXPECT_EQ(MidiOutClose(), 5);
    EXPECT_EQ(MidiInClose(), 5);
    EXPECT_FALSE(MidiOutIsOpen);
    EXPECT_FALSE(MidiInIsOpen);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 805)",
                                                "Error opening MIDI input device (Cod Err: 705)"}));
}

// Close on a device that was never opened returns 0 without calling the MIDI layer; the default
// close result of 5 means any call would have produced a box.
TEST_F(DeviceTest, ClosingADeviceThatNeverOpenedDoesNothing)
{
    MidiOutDev = 0;
    midi.setDefaultResult(MidiCall::OutClose, 5);
    EXPECT_EQ(MidiOutClose(), 0);
    EXPECT_EQ(MidiInClose(), 0);
    EXPECT_TRUE(midi.log().empty());
    EXPECT_TRUE(boxes.shown().empty());
}

// Connect, disconnect, start and stop each need both an open input and an open output; without
// them they return nonzero, call nothing and show nothing.
TEST_F(DeviceTest, ThruOperationsFailWithoutBothDevices)
{
    EXPECT_NE(MidiThruConnect(), 0);
    EXPECT_NE(MidiInStart(), 0);
    openDevices(0); // output only
    EXPECT_NE(MidiThruConnect(), 0);
    EXPECT_NE(MidiThruDisconnect(), 0);
    EXPECT_NE(MidiInStop(), 0);
    EXPECT_TRUE(midi.log().empty());
    EXPECT_TRUE(boxes.shown().empty());
    MidiInDev = 0;
    // Opening the input completes the pair, so the same calls now succeed.
    ASSERT_EQ(MidiInOpen(), 0);
    EXPECT_EQ(MidiThruConnect(), 0);
    EXPECT_EQ(MidiInStart(), 0);
    const auto connects = midi.calls(MidiCall::ThruConnect);
    ASSERT_EQ(connects.size(), 1u);
    // The thru connection runs from the input handle to the output handle.
    EXPECT_EQ(connects[0].handle, hMidiIn);
    EXPECT_EQ(connects[0].output, hMidiOut);
}

// ---- Menu handlers ----

TEST_F(DeviceTest, FirstOutputChoiceOpensAndMarksIt)
{
    // A click on an unmarked output sets MidiOutDev to that index, opens it and checks its entry;
    // the OutOpen call carries that id.
    mnuDevMIDIOut_Click(menu, 1);
    EXPECT_EQ(MidiOutDev, 1);
    EXPECT_TRUE(MidiOutIsOpen);
    EXPECT_TRUE(menu.checked(Entry::DevMIDIOut, 1));
    EXPECT_EQ(midi.calls(MidiCall::OutOpen)[0].id, 1);
    // Input closed: thru cleared and disabled.
    EXPECT_FALSE(menu.checked(Entry::MIDIThru));
    EXPECT_FALSE(menu.enabled(Entry::MIDIThru));
}

TEST_F(DeviceTest, ChoosingTheMarkedOutputAgainSwitchesItOff)
{
    // The input is opened directly so that the output click leaves both devices open and thru
    // enabled.
    MidiInDev = 0;
    ASSERT_EQ(MidiInOpen(), 0);
    mnuDevMIDIOut_Click(menu, 0);
    EXPECT_TRUE(menu.enabled(Entry::MIDIThru)); // both open
    // A second click on the checked entry closes the device with one close call, unchecks it, sets
    // MidiNoDevice and disables thru.
    mnuDevMIDIOut_Click(menu, 0);
    EXPECT_FALSE(menu.checked(Entry::DevMIDIOut, 0));
    EXPECT_FALSE(MidiOutIsOpen);
    EXPECT_EQ(MidiOutDev, MidiNoDevice);
    EXPECT_FALSE(menu.enabled(Entry::MIDIThru));
    EXPECT_EQ(midi.calls(MidiCall::OutClose).size(), 1u);
}

TEST_F(DeviceTest, SwitchingOutputsClosesTheOldOneFirstEvenWhenItsCloseFails)
{
    mnuDevMIDIOut_Click(menu, 0);
    // The close fails with 5 and shows the 805 box, yet the handler still unchecks entry 0 and
    // opens device 2.
    midi.queueResults(MidiCall::OutClose, {5});
    mnuDevMIDIOut_Click(menu, 2);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 805)"}));
    EXPECT_FALSE(menu.checked(Entry::DevMIDIOut, 0));
    EXPECT_TRUE(menu.checked(Entry::DevMIDIOut, 2));
    EXPECT_EQ(MidiOutDev, 2);
    EXPECT_TRUE(MidiOutIsOpen);
    // Only opens and closes are kept, in log order, to show that the old device closes before the
    // new one opens.
    std::vector<MidiCall> order;
    for (const auto& r : midi.log())
        if (r.call == MidiCall::OutOpen || r.call == MidiCall::OutClose)
            order.push_back(r.call);
    EXPECT_EQ(order, (std::vector<MidiCall>{MidiCall::OutOpen, MidiCall::OutClose, MidiCall::OutOpen}));
}

TEST_F(DeviceTest, OutputThatFailsToOpenStaysChosenAndUnmarked)
{
    // Thru is checked and enabled beforehand to show that a failed open does not touch the thru
    // entry.
    menu.setChecked(Entry::MIDIThru, 0, true);
    menu.setEnabled(Entry::MIDIThru, 0, true);
    midi.queueResults(MidiCall::OutOpen, {MidiErrAllocated});
    // The failed open keeps MidiOutDev at the chosen id but leaves its entry unchecked.
    mnuDevMIDIOut_Click(menu, 1);
    EXPECT_EQ(MidiOutDev, 1);
    EXPECT_FALSE(menu.checked(Entry::DevMIDIOut, 1));
    EXPECT_TRUE(menu.checked(Entry::MIDIThru)); // thru entry unchanged
    EXPECT_TRUE(menu.enabled(Entry::MIDIThru));
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Output MIDI Device already in use"}));
    // A second click tries again (the entry was never marked).
    mnuDevMIDIOut_Click(menu, 1);
    EXPECT_TRUE(MidiOutIsOpen);
    EXPECT_TRUE(menu.checked(Entry::DevMIDIOut, 1));
}

TEST_F(DeviceTest, SavedDeviceMarkedButNeverOpenedSwitchesOffWithoutError)
{
    MidiOutDev = 2; // marked by the main window at start, its open had failed
    menu.setChecked(Entry::DevMIDIOut, 2, true);
    // A close result of 5 would show a box if the layer were called; the handler makes no close
    // call because the device is not open, and only resets the id.
    midi.setDefaultResult(MidiCall::OutClose, 5);
    mnuDevMIDIOut_Click(menu, 2);
    EXPECT_EQ(MidiOutDev, MidiNoDevice);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(midi.calls(MidiCall::OutClose).empty());
}

TEST_F(DeviceTest, InputChoicesAndTheThruEntry)
{
    // Input opened while the output is closed: the thru entry is left as it was.
    menu.setChecked(Entry::MIDIThru, 0, true);
    mnuDevMIDIIn_Click(menu, 0);
    EXPECT_TRUE(MidiInIsOpen);
    EXPECT_TRUE(menu.checked(Entry::DevMIDIIn, 0));
    // Disabled but still checked: with the output closed, only the thru entry's enabled state
    // changes.
    EXPECT_FALSE(menu.enabled(Entry::MIDIThru));
    EXPECT_TRUE(menu.checked(Entry::MIDIThru));

    // With the output open, the next input enables thru and keeps its check mark.
    mnuDevMIDIOut_Click(menu, 0);
    mnuDevMIDIIn_Click(menu, 1);
    EXPECT_FALSE(menu.checked(Entry::DevMIDIIn, 0));
    EXPECT_TRUE(menu.checked(Entry::DevMIDIIn, 1));
    EXPECT_TRUE(menu.enabled(Entry::MIDIThru));

    // An input that fails to open disables thru.
    midi.queueResults(MidiCall::InOpen, {3});
    // Input 0 was unmarked by the switch to input 1, so this click tries an open that fails with 3
    // and shows 503, while MidiInDev still takes the new id.
    mnuDevMIDIIn_Click(menu, 0);
    EXPECT_FALSE(MidiInIsOpen);
    EXPECT_EQ(MidiInDev, 0);
    EXPECT_FALSE(menu.enabled(Entry::MIDIThru));
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error opening MIDI input device (Cod Err: 503)"}));

    // Choosing the marked input again switches it off.
    mnuDevMIDIIn_Click(menu, 0);
    ASSERT_TRUE(MidiInIsOpen);
    mnuDevMIDIIn_Click(menu, 0);
    EXPECT_EQ(MidiInDev, MidiNoDevice);
    EXPECT_FALSE(MidiInIsOpen);
    EXPECT_FALSE(menu.enabled(Entry::MIDIThru));
}

TEST_F(DeviceTest, ChangingADeviceLeavesThruAsItIs)
{
    // With both devices open and MidiThru set, switching the input leaves MidiThru true and
    // neither connects nor disconnects.
    openDevices(0, 0);
    MidiThru = true;
    mnuDevMIDIIn_Click(menu, 1);
    EXPECT_TRUE(MidiThru);
    EXPECT_TRUE(midi.calls(MidiCall::ThruConnect).empty());
    EXPECT_TRUE(midi.calls(MidiCall::ThruDisconnect).empty());
}

TEST_F(DeviceTest, ThruOnAndOff)
{
    openDevices(0, 0);
    // The first click checks the entry, sets MidiThru, connects and then starts input; the second
    // click disconnects and then stops.
    mnuMIDIThru_Click(menu);
    EXPECT_TRUE(menu.checked(Entry::MIDIThru));
    EXPECT_TRUE(MidiThru);
    EXPECT_EQ(midi.calls(MidiCall::InStart).size(), 1u);
    mnuMIDIThru_Click(menu);
    EXPECT_FALSE(menu.checked(Entry::MIDIThru));
    EXPECT_FALSE(MidiThru);
    std::vector<MidiCall> order;
    for (const auto& r : midi.log())
        order.push_back(r.call);
    EXPECT_EQ(order, (std::vector<MidiCall>{MidiCall::ThruConnect, MidiCall::InStart, MidiCall::ThruDisconnect,
                                            MidiCall::InStop}));
}

TEST_F(DeviceTest, ThruConnectFailureKeepsTheMarkAndSaysNothing)
{
    openDevices(0, 0);
    // A connect failing with 8 leaves the entry checked but MidiThru false, skips InStart and
    // shows no box.
    midi.queueResults(MidiCall::ThruConnect, {8});
    mnuMIDIThru_Click(menu);
    EXPECT_TRUE(menu.checked(Entry::MIDIThru));
    EXPECT_FALSE(MidiThru);
    EXPECT_TRUE(midi.calls(MidiCall::InStart).empty());
    EXPECT_TRUE(boxes.shown().empty());
    // Off again: the disconnect of a connection never made stops the sequence too.
    midi.queueResults(MidiCall::InStop, {5});
    // MidiThru is forced on so that the off click disconnects and stops; with the stop failing,
    // the check mark clears yet MidiThru stays true.
    MidiThru = true;
    mnuMIDIThru_Click(menu);
    EXPECT_FALSE(menu.checked(Entry::MIDIThru));
    EXPECT_TRUE(MidiThru);
}
