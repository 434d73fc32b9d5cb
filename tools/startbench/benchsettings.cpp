// Writes the settings file a first run in English leaves (every default), so that
// scripts/startbench.sh starts the program without the language question.
#include "base/messages.h"
#include "mainwin/settingsfile.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SETTINGS-FILE\n", argv[0]);
        return 2;
    }
    v40::SettingsSetDefaults();
    v40::SetLanguage(2);
    return v40::SettingsFileWrite(QString::fromLocal8Bit(argv[1]), v40::SettingsEncode({})) == v40::SettingsIo::Ok ? 0 : 1;
}
