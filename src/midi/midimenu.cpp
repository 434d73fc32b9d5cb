#include "midi/midimenu.h"

#include "midi/mididevices.h"
#include "midi/midistate.h"

namespace v40 {

namespace {

bool validEntry(int k)
{
    return k >= 0 && k <= MidiDevIdMax;
}

// Steps 1 to 3 shared by both device menus. Returns false when the click switched the
// device off and nothing more is to be done.
bool chooseDevice(MidiMenu& menu, MidiMenuEntry entry, int& deviceId, int (*closeDevice)(), int k)
{
    if (!validEntry(deviceId)) {
        deviceId = k; // the first choice: its entry has no check mark yet
        return true;
    }
    if (deviceId == k && menu.checked(entry, k)) {
        menu.setChecked(entry, k, false);
        closeDevice();
        deviceId = MidiNoDevice;
        menu.setEnabled(MidiMenuEntry::MIDIThru, 0, false);
        return false;
    }
    if (deviceId != k) {
        menu.setChecked(entry, deviceId, false);
        closeDevice();
        deviceId = k;
    }
    return true;
}

} // namespace

void mnuDevMIDIOut_Click(MidiMenu& menu, int k)
{
    if (!validEntry(k) || !chooseDevice(menu, MidiMenuEntry::DevMIDIOut, MidiOutDev, MidiOutClose, k))
        return;
    if (MidiOutOpen() != 0)
        return; // the entry stays unmarked and MidiOutDev keeps k
    menu.setChecked(MidiMenuEntry::DevMIDIOut, k, true);
    if (MidiInIsOpen) {
        menu.setEnabled(MidiMenuEntry::MIDIThru, 0, true);
    } else {
        menu.setChecked(MidiMenuEntry::MIDIThru, 0, false);
        menu.setEnabled(MidiMenuEntry::MIDIThru, 0, false);
    }
}

void mnuDevMIDIIn_Click(MidiMenu& menu, int k)
{
    if (!validEntry(k) || !chooseDevice(menu, MidiMenuEntry::DevMIDIIn, MidiInDev, MidiInClose, k))
        return;
    if (MidiInOpen() != 0) {
        menu.setEnabled(MidiMenuEntry::MIDIThru, 0, false);
        return;
    }
    menu.setChecked(MidiMenuEntry::DevMIDIIn, k, true);
    if (MidiOutIsOpen)
        menu.setEnabled(MidiMenuEntry::MIDIThru, 0, true);
}

void mnuMIDIThru_Click(MidiMenu& menu)
{
    if (menu.checked(MidiMenuEntry::MIDIThru)) {
        menu.setChecked(MidiMenuEntry::MIDIThru, 0, false);
        if (MidiThruDisconnect() == 0 && MidiInStop() == 0)
            MidiThru = menu.checked(MidiMenuEntry::MIDIThru);
    } else {
        menu.setChecked(MidiMenuEntry::MIDIThru, 0, true);
        if (MidiThruConnect() == 0 && MidiInStart() == 0)
            MidiThru = true;
    }
}

} // namespace v40
