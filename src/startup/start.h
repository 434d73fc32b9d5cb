#pragma once

namespace v40 {

// The program's entry once the QApplication exists: builds the paths in the current
// folder, runs StartupLoad and shows the main window. Returns false when the program should
// end at once (the language dialog of a first run was closed without a choice).
bool Main();

// What the program is called where a window has no title of its own ("Varudor40"), and its
// window icon. The application's name, not its display name: on X11 a display name is added
// to every title.
void AppIdentitySet();

// The device steps of the start: counts the MIDI outputs and inputs (at most 19 each) and
// reads their names; opens the saved output, then the saved input and MIDI thru when both
// kinds of device exist. Shows message 22 when there is no output, 33 when there is no
// input; a failed step of the opening chain turns MidiThru and MidiThruAvail off.
void StartupOpenMidi();

// Reads the settings file into the settings state, or on a first run sets the defaults,
// asks the language and writes a new settings file; then reads the multisample names. Sets
// QuitNow when the language dialog is closed without a choice: nothing is written then.
void StartupLoad();

} // namespace v40
