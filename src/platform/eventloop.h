#pragma once
// Which event loop the toolkit runs. Qt on Linux runs its events on GLib's main loop unless
// QT_NO_GLIB is set to a value. GLib's loop wakes itself with a system call for every event
// posted to it, and opening an editor posts hundreds (each control asks to be polished, shown,
// laid out and painted), a tenth of the open on a virtual machine. Qt's own loop wakes once
// until it runs again.
//
// The program's own code reads no GLib source: MIDI runs on threads of its own, and input
// methods, accessibility and global menus reach the desktop over D-Bus. The toolkit's GTK
// theme, where a desktop uses it, does rely on GLib's loop: its native dialogs would not
// answer, so the program uses the toolkit's own dialogs only (no native file, colour or font
// dialog), and desktop settings changed while the program runs (font, double-click time,
// dark theme) are seen at its next start.

namespace v40 {

// Picks Qt's own event loop for the application about to be made, unless the user's
// environment says otherwise (QT_NO_GLIB set, even empty). Call it first, before any other
// thread starts: it sets a variable of the process environment.
void ChooseEventLoop();

} // namespace v40
