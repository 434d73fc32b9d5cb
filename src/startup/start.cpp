#include "startup/start.h"

#include "mainwin/frmmain.h"
#include "mainwin/winstate.h"
#include "startup/frmlingua.h"
#include "startup/messages.h"
#include "startup/multisample.h"
#include "startup/progpaths.h"
#include "startup/settingsfile.h"

#include <QDir>

namespace v40 {

namespace {
constexpr int TextOpeningMidiOut = 113; // title of the device messages of the start
}

bool Main()
{
    StartupBusy = true;
    QuitNow = false;
    BuildProgPaths(QDir::currentPath());

    StartupLoad();
    if (QuitNow) {
        StartupBusy = false;
        return false;
    }

    MsgTitle = LangText(TextOpeningMidiOut);

    // ---- Device steps: count the MIDI outputs and inputs (at most 19 each), read their
    // ---- names, open the saved output, input and MIDI thru (the MIDI layer). ----

    auto* window = new frmMain;
    window->Show();

    StartupBusy = false;
    return true;
}

void StartupLoad()
{
    Closing = false;
    SettingsSetDefaults();

    QByteArray image;
    const SettingsIo read = SettingsFileRead(SettingsPath, image);
    // A file that exists but cannot be read is left alone: the run goes on with the
    // defaults, and the exit does not write over it (SettingsSave reads it back first).
    if (read != SettingsIo::Failed) {
        const bool firstRun = !SettingsHasSignature(image);
        const bool languageKnown = !firstRun && SettingsDecode(image);
        if (!languageKnown) {
            // A first run, or a settings file whose language byte is damaged: ask. Closing
            // the dialog ends the program and leaves the file as it was (none on a first run).
            const int lang = languageDialog().choose();
            if (lang == 0) {
                QuitNow = true;
                return;
            }
            SetLanguage(lang);
            // The new file holds every default, so that a run that ends abnormally still
            // leaves a complete settings file. A failed write is tried again at exit.
            if (firstRun)
                SettingsFileWrite(SettingsPath, SettingsEncode({}));
        }
    }

    // The multisample names are the one factory table read from a file; the others are
    // constants (startup/factorytables.h). A missing file leaves every name empty.
    MultisampleNamesRead(MultisampleFile);
}

} // namespace v40
