#pragma once
// What the benchmark programs that run the whole program with a JACK receiver of their own
// share (tools/dragbench, tools/keybench): the start, as the program's own, with the receiver
// opened before the devices are counted, and the choice of the receiver as MIDI out device.
#include "mainwin/frmmain.h"
#include "midi/midistate.h"
#include "platform/eventloop.h"
#include "platform/midisystem.h"
#include "startup/start.h"

#include "jackreceiver.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace benchtools {

// Preferences > MIDI out device: the receiver's port (its client is `name`). Nullptr when that
// worked, otherwise why not.
inline const char* ChooseReceiverOutput(const char* name)
{
    v40::frmMain* main = v40::frmMain::instance();
    int id = -1;
    for (int i = 0; i < v40::MidiOutCount && id < 0; ++i)
        if (v40::MidiOutCaps[i].contains(QLatin1String(name)))
            id = i;
    if (!main || id < 0)
        return "the receiver's port is not listed";
    main->Item("mnuDevMIDIOut", id)->trigger();
    return v40::MidiOutIsOpen ? nullptr : "the receiver's port did not open";
}

// Starts the program in the current folder with a receiver of client name `name`, then a
// Driver made on that receiver, whose Start() runs half a second after the start.
template <typename Driver>
int RunWithReceiver(int argc, char** argv, const char* name)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    v40::ChooseEventLoop(); // as the program's start does, before any thread
    // The receiver next: its ports are listed when the program counts its devices.
    Receiver rx(name);
    if (!rx.ok()) {
        std::fprintf(stderr, "no JACK server to receive on\n");
        return 2;
    }
    v40::MidiSystemStart();
    QApplication app(argc, argv);
    if (!v40::Main())
        return 1;
    Driver driver(rx);
    QTimer::singleShot(500, &driver, [&driver] { driver.Start(); });
    return QApplication::exec();
}

} // namespace benchtools
