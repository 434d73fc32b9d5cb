#pragma once
// Base fixture of the MIDI tests: English texts, a recording MIDI system and message boxes,
// the MIDI state reset to its start values, and a monitor sink that records what is echoed.
#include "support/recordingmessageboxes.h"
#include "support/recordingmidisystem.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace v40::test {

// Puts every MIDI variable (and the arrangement editor's pick state, which the program
// select reads) back to its value at program start and removes the monitor and ModeShow
// hooks.
void ResetMidiState();

struct MidiFixture : ::testing::Test {
    RecordingMidiSystem midi;
    RecordingMessageBoxes boxes;
    // What MsgMonitorAdd handed to the monitor; an empty entry is a clear.
    std::vector<QByteArray> monitor;

    void SetUp() override;
    void TearDown() override;

    // Lists devices, counts them and opens output `out` (and input `in` unless -1).
    void openDevices(int out = 0, int in = -1);
    // Texts of the boxes shown so far.
    std::vector<QString> boxTexts() const;
    // The same in one line, for a failure's message.
    std::string shownTexts() const;
};

// A byte string from a list of byte values.
QByteArray Bytes(std::initializer_list<int> values);

} // namespace v40::test
