#pragma once
// The device and thru entries of the main window's Preferences menu, seen through a small
// menu-state interface (check mark, enabled, visible and caption of each entry), and their
// click handlers. The main window binds the interface to its menu actions; tests use an
// in-memory one (tests/support).
#include <QString>

namespace v40 {

enum class MidiMenuEntry {
    MIDIOut,    // mnuMIDIOut: the output-device submenu
    DevMIDIOut, // mnuDevMIDIOut(0..19): its entries, index = device id
    MIDIIn,     // mnuMIDIIn: the input-device submenu
    DevMIDIIn,  // mnuDevMIDIIn(0..19)
    MIDIThru,   // mnuMIDIThru: the MIDI Thru check entry
};

class MidiMenu {
public:
    virtual ~MidiMenu() = default;
    // `index` is the device id for DevMIDIOut and DevMIDIIn and ignored for the others.
    virtual bool checked(MidiMenuEntry entry, int index = 0) const = 0;
    virtual void setChecked(MidiMenuEntry entry, int index, bool on) = 0;
    virtual bool enabled(MidiMenuEntry entry, int index = 0) const = 0;
    virtual void setEnabled(MidiMenuEntry entry, int index, bool on) = 0;
    virtual bool visible(MidiMenuEntry entry, int index = 0) const = 0;
    virtual void setVisible(MidiMenuEntry entry, int index, bool on) = 0;
    virtual QString caption(MidiMenuEntry entry, int index = 0) const = 0;
    virtual void setCaption(MidiMenuEntry entry, int index, const QString& text) = 0;
};

// A click on output-device entry k (0..19): opens it, switches to it from another device, or
// switches the output off when k is the marked device.
void mnuDevMIDIOut_Click(MidiMenu& menu, int k);
// The same for input-device entry k.
void mnuDevMIDIIn_Click(MidiMenu& menu, int k);
// A click on MIDI Thru: connects or disconnects thru and keeps MidiThru.
void mnuMIDIThru_Click(MidiMenu& menu);

} // namespace v40
