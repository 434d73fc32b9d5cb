// Writes the settings file a first run in English leaves (every default), so that
// scripts/startbench.sh starts the program without the language question. Options give it
// saved MIDI devices, as a musician's file has: --out ID, --in ID, --thru.
#include "base/messages.h"
#include "mainwin/settingsfile.h"
#include "midi/midistate.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    v40::SettingsSetDefaults();
    v40::SetLanguage(2);
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            v40::MidiOutDev = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--in") == 0 && i + 1 < argc)
            v40::MidiInDev = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--thru") == 0)
            v40::MidiThru = true;
        else
            file = argv[i];
    }
    if (!file) {
        std::fprintf(stderr, "usage: %s [--out ID] [--in ID] [--thru] SETTINGS-FILE\n", argv[0]);
        return 2;
    }
    return v40::SettingsFileWrite(QString::fromLocal8Bit(file), v40::SettingsEncode({})) == v40::SettingsIo::Ok ? 0 : 1;
}
