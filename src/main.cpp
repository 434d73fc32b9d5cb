#include "platform/eventloop.h"
#include "platform/midisystem.h"
#include "startup/start.h"
#include "startup/startprobe.h"

#include <QApplication>

int main(int argc, char** argv)
{
    v40::ChooseEventLoop();
    // The MIDI system next: its JACK client opens on a thread of its own while Qt starts and
    // the settings are read; counting the devices joins it.
    v40::MidiSystemStart();
    QApplication app(argc, argv);
    v40::StartProbeInstall();
    if (!v40::Main())
        return 0;
    return QApplication::exec();
}
