#pragma once
// The MIDI channel window ("MIDI Channels"): eleven drop-down lists, one per row of
// MidiChanTab (midi/midistate.h), showing " 1" .. " 16". A pick is stored at once and used by
// the next message a sender builds; the window itself sends nothing, and there is no OK or
// Cancel. The values reach the settings file when the main window closes.
//
// A child window of the main window but no document window: it has no window kind (kind 0),
// no document, no layout row and no size entry, is counted among no open windows and shows
// no Edit menu on the right button. Its size is fixed; it opens where the main window's area
// places it.
#include "mainwin/childwindow.h"
#include "midi/midistate.h"

#include <array>

class QComboBox;
class QLabel;

namespace v40 {

class frmMIDI : public ChildWindow {
    Q_OBJECT
public:
    frmMIDI();

    // The lists and labels by row (0 GLB .. 10 AC3). The lists are not editable, so an
    // entry 0..15 is always selected.
    std::array<QComboBox*, MidiChanCount> Combo3{};
    std::array<QLabel*, MidiChanCount> Lab3{};

    // Selects each row's entry from its setting, rows 0..10 in order.
    void Form_Load() override;
    // Stores the row's selected entry into its setting.
    void Combo3_Change(int row);
    // A pick (connected to the list's index change; also runs when Form_Load selects).
    void Combo3_Click(int row);
};

} // namespace v40
