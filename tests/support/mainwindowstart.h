#pragma once
// The main window built and shown as Main does, for tests that run it over a MIDI layer of
// their own: a start folder with the built-in files, the window-state tables at their start
// values and a manual timer clock.
#include "files/fixtures.h"
#include "mainwin/frmmain.h"
#include "support/manualtimerengine.h"

#include <QPointer>

namespace v40::test {

struct MainWindowStart {
    TempFolder folder;
    ManualTimerEngine timers;
    QPointer<frmMain> main;

    // Resets the window state and writes the built-in files into the start folder.
    void prepareStart();
    // Builds and shows the main window.
    void showMain();
    // Deletes the main window (the window state is the caller's to reset, ResetWindowState).
    void closeMain();
};

} // namespace v40::test
