#pragma once
// The MIDI output and input devices and MIDI thru, over the installed MidiSystem. Every
// operation acts on the state in midistate.h and returns the layer's result code (0 =
// success); the opens and closes report their failures to the user themselves, the thru,
// start and stop operations report nothing and leave it to their callers.
#include <QString>

namespace v40 {

// Where a MIDI error happened: the digit after "(Cod Err: " in the error text.
enum MidiErrPlace : int {
    MidiPlacePrepare = 1,
    MidiPlaceLongMsg = 2,
    MidiPlaceUnprepare = 3,
    MidiPlaceShortMsg = 4,
    MidiPlaceInOpen = 5,
    MidiPlaceOutOpen = 6,
    MidiPlaceInClose = 7,
    MidiPlaceOutClose = 8,
};

// The error text of `place` and `result` in the language of the run, for example
// "Error accessing MIDI output device (Cod Err: 206)".
QString MidiErrTextMake(int place, int result);
// Sets MidiErrText and shows it (ErrMsg code 1, titled AppTitle).
void MidiErrShow(int place, int result);

// Opens MidiOutDev. 0 sets MidiOutIsOpen, MidiShortOk and MidiSysExOk; a failure clears
// MidiOutIsOpen and shows ErrMsg 20 (device in use) or the error text with place 6.
int MidiOutOpen();
// Opens MidiInDev. 0 sets MidiInIsOpen; a failure clears it and shows ErrMsg 38 (device in
// use) or the error text with place 5.
int MidiInOpen();
// Closes the output when it is open (0 and nothing else when it is not). Its queued messages
// leave first; failures met meanwhile are reported by the next send. A close failure shows
// place 8; MidiOutIsOpen is cleared whatever the result.
int MidiOutClose();
// Closes the input when it is open; a failure shows place 7; MidiInIsOpen is cleared.
int MidiInClose();
// Thru and input start/stop; non-zero (MidiErrInvalidHandle) when a device they need is not
// open. No message.
int MidiThruConnect();
int MidiThruDisconnect();
int MidiInStart();
int MidiInStop();

// Counting at start: MidiOutCount (at most 19), the names in MidiOutCaps and the output
// column of MidiDevOk; likewise for the inputs. MidiResult keeps the last name query.
void MidiOutCountDevices();
void MidiInCountDevices();

// A device id as read from the settings file: 0..19 as it is, anything else none (99).
int MidiDevIdFromSettings(int saved);
// True when `id` names a device counted at this start whose name query answered
// (column MidiDevOut or MidiDevIn); false for 99 and every id not listed.
bool MidiDevUsable(int id, int column);

} // namespace v40
