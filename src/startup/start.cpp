#include "startup/start.h"

#include "arrangements/frmeditarr.h"
#include "base/messages.h"
#include "base/multisample.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/fileio.h"
#include "mainwin/frmmain.h"
#include "mainwin/settingsfile.h"
#include "midi/mididevices.h"
#include "midi/midistate.h"
#include "platform/appstyle.h"
#include "programs/frmeditprg.h"
#include "programs/frmmultisample.h"
#include "resources/appicon.h"
#include "startup/frmlingua.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMenuBar>

#include <thread>

namespace v40 {

namespace {
constexpr int TextOpeningMidiOut = 113; // title of the device messages of the start
constexpr int ErrNoOutputDevice = 22;
constexpr int ErrNoInputDevice = 33;
} // namespace

void AppIdentitySet()
{
    QCoreApplication::setApplicationName(QStringLiteral("Varudor40"));
    QApplication::setWindowIcon(AppIcon());
}

bool Main()
{
    AppIdentitySet();
    InstallAppStyle();
    // The first text the main window measures makes the toolkit list the system's fonts,
    // which takes several milliseconds: listed on a thread of its own (the font database may
    // be used from any thread), that overlaps reading the settings and building the window.
    std::jthread fontList([] { (void)QFontDatabase::families(); });
    StartupBusy = true;
    QuitNow = false;
    BuildProgPaths(CurrentFolder());

    StartupLoad();
    if (QuitNow) {
        StartupBusy = false;
        return false;
    }

    // The main window is built (not loaded, not shown) while the JACK client still opens on
    // its own thread: its widgets, fonts and native window take that time instead of adding
    // to it. It loads, and shows itself, after the devices are counted and opened.
    auto* window = new frmMain(frmMain::LoadLater);
    window->ensurePolished();
    window->createWinId();
    // The menu bar measures its titles, so the font is loaded before the wait for the JACK
    // client ends rather than when the window shows.
    fontList.join();
    (void)window->menuBar()->sizeHint();

    MsgTitle = LangText(TextOpeningMidiOut);
    StartupOpenMidi();

    // The arrangement and program file windows open their editors through these for the
    // whole run.
    ArrEditorRegister();
    PrgEditorRegister();
    MsListRegister();

    window->Load();
    window->Show();

    StartupBusy = false;
    return true;
}

void StartupOpenMidi()
{
    MidiOutIsOpen = false;
    MidiSysExOk = true;
    MidiShortOk = true;

    MidiOutCountDevices();
    if (MidiOutCount == 0) {
        // The main window disables the output and thru menus when it finds no output.
        ErrMsg(ErrNoOutputDevice, AppTitle);
        MidiOutIsOpen = false;
        return;
    }

    MidiInCountDevices();
    if (MidiInCount == 0) {
        // Thru stays unavailable; MidiThru keeps its saved value for a later start.
        ErrMsg(ErrNoInputDevice, AppTitle);
        MidiInIsOpen = false;
        if (MidiOutDev != MidiNoDevice && MidiDevUsable(MidiOutDev, MidiDevOut))
            MidiOutOpen();
        return;
    }

    // The opening chain: every step must succeed for the next to run. A device opened by an
    // earlier step stays open when a later one fails. A saved device that is not listed now
    // is not opened but keeps its id, so the port is used again when it is back.
    const bool chainDone = [] {
        if (MidiOutDev == MidiNoDevice || !MidiDevUsable(MidiOutDev, MidiDevOut) || MidiOutOpen() != 0)
            return false;
        if (MidiInDev == MidiNoDevice || !MidiDevUsable(MidiInDev, MidiDevIn) || MidiInOpen() != 0)
            return false;
        MidiThruAvail = true;
        if (!MidiThru)
            return true;
        return MidiThruConnect() == 0 && MidiInStart() == 0;
    }();
    if (!chainDone) {
        MidiThru = false;
        MidiThruAvail = false;
    }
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
    // constants (base/factorytables.h). A missing file leaves every name empty.
    MultisampleNamesRead(MultisampleFile);
}

} // namespace v40
