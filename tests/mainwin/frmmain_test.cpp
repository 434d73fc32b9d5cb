/*
 * Tests the main window through the MainWindowTest fixture. Each test first sets the shared
 * globals: language, MIDI devices, recent files, options and mode. OpenMain then builds the window
 * from them, and the test checks captions, check marks, enabled states, shortcuts and the
 * status-line labels. MIDI traffic is read from the fixture's midi log, message boxes from boxes,
 * and timed steps run through timers.advance. Tests that check what is stored close the window
 * with CloseMain and read a record back from the settings file.
 */
#include "files/filestate.h"
#include "files/windoc.h"
#include "mainfixture.h"
#include "mainwin/mainmenus.h"
#include "mainwin/statusline.h"
#include "midi/midimodes.h"
#include "platform/twips.h"
#include "startup/start.h"

#include <QLabel>
#include <QMdiArea>
#include <QMenu>

using namespace v40;
using test::MidiCall;

namespace {

using MainWindow = test::MainWindowTest;

// Reads the whole settings file at path and returns record n of it. A failed read is reported as a
// test failure, but the function still goes on and extracts the record from whatever image holds.
QByteArray SavedRecord(const QString& path, int n)
{
    QByteArray image;
    EXPECT_EQ(SettingsFileRead(path, image), SettingsIo::Ok);
    return SettingsRecord(image, n);
}

} // namespace

TEST_F(MainWindow, MenusCarryTheirNamesAndCaptionsInBothLanguages)
{
    // Pairs an action's object name with its expected text under each language: language 1 picks
    // the italian column, any other the english one.
    struct Caption {
        const char* item;
        const char* italian;
        const char* english;
    };
    const Caption captions[] = {
        {"mnuFile", "&File", "&File"},
        {"mnuNuovoArr", "&Nuovo Arr", "&New Arr"},
        {"mnuApriArr", "&Apri Arr", "&Open Arr"},
        {"mnuImporta", "Importa", "Import"},
        {"mnuImportaArri5", "arr (old i-series)", "arr (old i-series)"},
        {"mnuSalvaAs", "Salva file come", "Save file as"},
        {"mnuStampaTabella", "Tabella", "Table"},
        {"mnuExit", "&Esci", "E&xit"},
        {"mnuModifica", "&Modifica", "&Edit"},
        {"mnuIngrandisci", "Ingrandisci", "Maximize"},
        {"mnuTaglia", "Taglia", "Cut"},
        {"mnuLoadArr", "Load Arrang", "Load Arrang"},
        {"mnuBSq", "BACK SEQUENCES", "BACK SEQUENCES"},
        {"mnuWFindID", "Cerca Arra&ngement (ID)", "Find Arra&ngement (ID)"},
        {"mnuView", "&Visualizza", "&View"},
        {"mnuWProgB", "P&rogram B", "P&rogram B"},
        {"mnuMsgEx", "Messaggi MIDI", "MIDI Messages"},
        {"mnuTastiera", "Tastiera", "Keyboard"},
        {"mnuPreferenze", "&Preferenze", "&Preferences"},
        {"mnuMIDIOut", "Dispositivo MIDI di uscita", "MIDI out device"},
        {"mnuMIDI", "Canali MIDI", "MIDI channels"},
        {"mnuCaricaStyNuovoArr", "Carica Style (Nuovo Arr)", "Load Style (New Arr)"},
        {"mnuAddi40DBArr", "Aggiorna Automaticamente d40DBArr", "Update Automatically d40DBArr"},
        {"mnuBloccoNote", "Blocco Note", "Notebook"},
        {"mnuWindow", "Fi&nestra", "&Window"},
        {"mnuWCascade", "&Sovrapponi", "&Cascade"},
        {"mnuHelp", "&?", "&?"},
        {"mnuInfo", "Informazioni su Varudor40", "About Varudor40"},
        {"mnuArrU", "Arrangement User ", "Arrangement User "},
    };
    // SetLanguage must come before OpenMain, because the captions are set as the window is built.
    // A later test shows that captions do not change once the window is open.
    for (int lang : {1, 2}) {
        SCOPED_TRACE(lang);
        SetLanguage(lang);
        OpenMain();
        for (const Caption& c : captions)
            EXPECT_EQ(item(QLatin1String(c.item))->text(), QString::fromUtf8(lang == 1 ? c.italian : c.english))
                << c.item;
        EXPECT_EQ(item("mnuItaliano")->isChecked(), lang == 1);
        EXPECT_EQ(item("mnuInglese")->isChecked(), lang == 2);
        // The first output-device entry shows the placeholder in the active language, since this
        // test sets up no outputs.
        EXPECT_EQ(item("mnuDevMIDIOut", 0)->text(), lang == 1 ? "(vuoto)" : "(empty)");
        // Destroys the window, so the next pass's OpenMain builds a fresh one in the other
        // language.
        delete main.data();
    }
    // Every item of the tree, found by its program name.
    OpenMain();
    for (const MainMenuRow& row : MainMenuRows()) {
        // Rows whose name is an empty string are skipped. Every other row must have produced a
        // QAction with exactly that object name.
        if (*row.name) {
            EXPECT_NE(main->findChild<QAction*>(QLatin1String(row.name)), nullptr) << row.name;
        }
    }
    // The recent-file actions are named with a parenthesised index, looked up here as
    // mnuRecentFile(1) through mnuRecentFile(8). mnuModifica must also exist as a QMenu, not only
    // as an action.
    for (int k = 1; k <= 8; ++k)
        EXPECT_NE(main->findChild<QAction*>(QStringLiteral("mnuRecentFile(%1)").arg(k)), nullptr);
    EXPECT_NE(main->findChild<QMenu*>(QStringLiteral("mnuModifica")), nullptr);
}

TEST_F(MainWindow, ShortcutsAreThoseOfTheProgram)
{
    OpenMain();
    // Only these seven actions carry a shortcut. The loop below checks that every other action has
    // none, so a shortcut added anywhere else makes this test fail.
    const std::map<QString, QString> expected = {
        {"mnuApriArr", "Ctrl+O"}, {"mnuExit", "Ctrl+X"}, {"mnuTaglia", "Ctrl+Z"}, {"mnuCopia", "Ctrl+C"},
        {"mnuIncolla", "Ctrl+V"}, {"mnuArrA", "Ctrl+A"}, {"mnuArrB", "Ctrl+B"},
    };
    for (QAction* a : main->findChildren<QAction*>()) {
        const auto it = expected.find(a->objectName());
        const QString shortcut = a->shortcut().toString();
        if (it == expected.end())
            EXPECT_TRUE(shortcut.isEmpty()) << a->objectName().toStdString();
        else
            EXPECT_EQ(shortcut, it->second) << a->objectName().toStdString();
    }
}

TEST_F(MainWindow, TheLanguageChangesAtTheNextStart)
{
    OpenMain(); // English
    // Choosing the language already in use shows no box.
    item("mnuInglese")->trigger();
    EXPECT_TRUE(boxes.shown().empty()) << "choosing the language in use shows nothing";

    // Switching to Italian sets LangIndex and moves the check marks at once. The captions and
    // LangText keep the English strings until the next start.
    item("mnuItaliano")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The change will take place next time you will run the programme");
    EXPECT_EQ(boxes.shown()[0].title, "Change language");
    EXPECT_EQ(LangIndex, 1);
    EXPECT_TRUE(item("mnuItaliano")->isChecked());
    EXPECT_FALSE(item("mnuInglese")->isChecked());
    EXPECT_EQ(item("mnuView")->text(), "&View") << "captions stay until the restart";
    EXPECT_EQ(LangText(7), "E&xit");

    // Choosing Italian again, now the current language, adds no second box.
    item("mnuItaliano")->trigger();
    EXPECT_EQ(boxes.shown().size(), 1u);
    ASSERT_TRUE(CloseMain());
    // Byte 24 of settings record 1 holds the language index written at close, here 1 for Italian.
    EXPECT_EQ(static_cast<uint8_t>(SavedRecord(SettingsPath, 1)[24]), 1);
}

TEST_F(MainWindow, DeviceMenusListTheDevicesFound)
{
    // Each case gives the device names the MIDI stub reports, the saved output and input indexes,
    // and the thru flag. A saved index of 99 lies past the 20 entries checked, so no entry is
    // expected to be ticked.
    struct DeviceCase {
        const char* name;
        QStringList outputs;
        QStringList inputs;
        int savedOut;
        int savedIn;
        bool thru;
    };
    const DeviceCase cases[] = {
        {"no devices", {}, {}, 99, 99, false},
        {"outputs only", {"Arranger", "Synth"}, {}, 1, 99, false},
        {"both, thru on", {"Arranger", "Synth", "Module"}, {"Keys"}, 2, 0, true},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The stub is reset and the devices are opened through StartupOpenMidi before the window
        // is built, because the menus are filled from what the start found. boxes is cleared so
        // messages shown during the start are not counted.
        test::ResetMidiState();
        midi.outputs = c.outputs;
        midi.inputs = c.inputs;
        MidiOutDev = c.savedOut;
        MidiInDev = c.savedIn;
        MidiThru = c.thru;
        StartupOpenMidi();
        boxes.clear();
        OpenMain();

        EXPECT_EQ(enabled("mnuMIDIOut"), !c.outputs.isEmpty());
        // Thru is offered only when there is at least one output and at least one input.
        EXPECT_EQ(enabled("mnuMIDIThru"), !c.outputs.isEmpty() && !c.inputs.isEmpty());
        EXPECT_EQ(item("mnuMIDIThru")->isChecked(), c.thru);
        for (const char* menu : {"mnuDevMIDIOut", "mnuDevMIDIIn"}) {
            const QStringList& names = QLatin1String(menu) == QLatin1String("mnuDevMIDIOut") ? c.outputs : c.inputs;
            const int saved = QLatin1String(menu) == QLatin1String("mnuDevMIDIOut") ? c.savedOut : c.savedIn;
            // Entry i is visible when it names a device. Entry 0 stays visible even for an empty
            // list, to hold the placeholder. For example, "outputs only" shows output entries 0
            // and 1, while the input menu shows only entry 0, reading "(empty)".
            for (int i = 0; i < 20; ++i) {
                QAction* a = item(menu, i);
                EXPECT_EQ(a->isVisible(), i == 0 || i < names.size()) << menu << i;
                if (i < names.size()) {
                    EXPECT_EQ(a->text(), names[i]);
                }
                // Exactly the entry at the saved index is ticked. In "both, thru on" that is
                // output 2 ("Module") and input 0 ("Keys").
                EXPECT_EQ(a->isChecked(), i == saved) << menu << i;
            }
            if (names.isEmpty()) {
                EXPECT_EQ(item(menu, 0)->text(), "(empty)");
            }
        }
        delete main.data();
    }

    // A click on an output entry opens that device through the MIDI handlers.
    test::ResetMidiState();
    midi.outputs = {"Arranger", "Synth"};
    midi.inputs = {"Keys"};
    StartupOpenMidi();
    OpenMain();
    // Clearing the log leaves only the OutOpen made by the click to be counted.
    midi.clearLog();
    item("mnuDevMIDIOut", 1)->trigger();
    ASSERT_EQ(midi.calls(MidiCall::OutOpen).size(), 1u);
    EXPECT_EQ(midi.calls(MidiCall::OutOpen)[0].id, 1);
    EXPECT_TRUE(item("mnuDevMIDIOut", 1)->isChecked());
    EXPECT_EQ(MidiOutDev, 1);
    item("mnuDevMIDIOut", 1)->trigger(); // the marked device again: closed
    EXPECT_FALSE(item("mnuDevMIDIOut", 1)->isChecked());
    // A second click on the ticked device closes the output and removes the tick.
    EXPECT_FALSE(MidiOutIsOpen);
}

TEST_F(MainWindow, TheStatusLineStandsAtItsTwipsGeometry)
{
    // Set before opening, so LabelArr starts out as "Pop.arr".
    ArrLoadedName = "Pop";
    OpenMain();
    // The strip is 300 twips high, converted with the vertical factor. The labels inside it are
    // 290 twips high and sit at y 0.
    EXPECT_EQ(main->Picture1->height(), twipsToPixelsY(300));
    struct LabelCase {
        QLabel* label;
        int left;
        int width;
        QColor back;
        QString text;
    };
    const QColor cyan(192, 255, 255);
    const QColor yellow(255, 255, 128);
    // Lefts and widths are in twips. Each label begins 10 or 20 twips after the one before it
    // ends; for example, LabelMode ends at 2274 + 1116 = 3390 and Label1 begins at 3410.
    const LabelCase labels[] = {
        {main->LabelNomeAppl, 20, 2244, cyan, "Morvek v 4.0"},
        {main->LabelMode, 2274, 1116, yellow, "ARR PLAY"},
        {main->Label1, 3410, 1812, cyan, ""},
        {main->LabelArr, 5242, 1428, yellow, "Pop.arr"},
        {main->LabelSty, 6690, 1428, yellow, ".sty"},
        {main->LabelPrg, 8138, 1428, yellow, ".prg"},
    };
    for (const LabelCase& c : labels) {
        SCOPED_TRACE(c.label->objectName().toStdString());
        EXPECT_EQ(c.label->parentWidget(), main->Picture1);
        EXPECT_EQ(c.label->geometry(),
                  QRect(twipsToPixelsX(c.left), 0, twipsToPixelsX(c.width), twipsToPixelsY(290)));
        EXPECT_EQ(c.label->palette().color(QPalette::Window), c.back);
        EXPECT_EQ(c.label->alignment(), Qt::AlignCenter);
        EXPECT_EQ(c.label->frameShape(), QFrame::Box);
        EXPECT_EQ(c.label->text(), c.text);
    }
    // The application-name label uses Arial at 7.5 pt, while the other labels use 8.25 pt (see the
    // next test).
    EXPECT_EQ(main->LabelNomeAppl->font().family(), "Arial");
    EXPECT_DOUBLE_EQ(main->LabelNomeAppl->font().pointSizeF(), 7.5);
    // Status code 3 writes its text into Label1, and code 0 empties it.
    StatusMsg(3);
    EXPECT_EQ(main->Label1->text(), "Loading Arrangement");
    StatusMsg(0);
    EXPECT_EQ(main->Label1->text(), "");
}

TEST_F(MainWindow, EveryStatusTextShowsWholeInBothLanguages)
{
    OpenMain();
    QLabel* label = main->Label1;
    for (QLabel* l : {main->LabelMode, main->Label1, main->LabelArr, main->LabelSty, main->LabelPrg}) {
        EXPECT_EQ(l->font().family(), "Arial") << l->objectName().toStdString();
        EXPECT_DOUBLE_EQ(l->font().pointSizeF(), 8.25) << l->objectName().toStdString();
    }
    // Cases without a substitution are fixed texts that must fit at the design size of 8.25 pt.
    // Substituted cases are only required to fit the label's width at whatever size the label then
    // uses.
    struct Case {
        int code;
        QString subst;
        bool designFace; // a fixed text: shown in the designs' face itself
    };
    const Case cases[] = {
        {1, {}, true}, {2, {}, true}, {3, {}, true}, {4, {}, true}, {5, {}, true}, {9, {}, true},
        {6, "ID =1234567", false}, {8, "d40DBArr", false}, {7, "Pop.arr", false},
    };
    for (int lang : {1, 2}) {
        SetLanguage(lang);
        for (const Case& c : cases) {
            StatusMsg(c.code, c.subst);
            // The label must show StatusLineText unchanged, and its width measured in the label's
            // current font must not exceed the contents rectangle.
            const QString text = StatusLineText();
            SCOPED_TRACE(text.toStdString());
            ASSERT_FALSE(text.isEmpty());
            EXPECT_EQ(label->text(), text);
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(text), label->contentsRect().width());
            if (c.designFace) {
                EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.25);
            }
        }
    }
    // A name too long for any readable size shows its beginning and ends in "...".
    StatusMsg(6, "Wedding Ballads Set Two A Long Version.arr");
    EXPECT_TRUE(label->text().startsWith("Opening Wedding"));
    // QChar 0x2026 is the one-character horizontal ellipsis.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width());
    // Clearing the message brings the font back to 8.25 pt after the long name.
    StatusMsg(0);
    EXPECT_EQ(label->text(), "");
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8.25);
}

TEST_F(MainWindow, TheLoadFollowsTheSavedState)
{
    // Paths are fixed-width fields padded to DocPathLen, and Kind picks the extension shown: 1
    // gives .arr and 4 gives .pgg here. Entry 3 stays empty, so the list stops there and filled
    // entry 4 is hidden.
    RecentFiles[1].Path = bytes::padRight("/m/Pop", DocPathLen);
    RecentFiles[1].Kind = 1;
    RecentFiles[2].Path = bytes::padRight("/m/Piano", DocPathLen);
    RecentFiles[2].Kind = 4;
    RecentFiles[4].Path = bytes::padRight("/m/After", DocPathLen); // after the first empty entry
    RecentFiles[4].Kind = 2;
    // Slot 9 of the two document tables supplies the User items. Its file names appear in the
    // mnuArrU and mnuPrgU captions, and Pgg 1 shows the program as .pgg.
    ArrDocTab[9].Path = bytes::padRight("/m/Songs/Ballad", DocPathLen);
    PrgDocTab[9].Path = bytes::padRight("/m/Sets/Live", DocPathLen);
    PrgDocTab[9].Pgg = 1;
    GblDataPresent = 1;
    StatusBarOpt = false;
    LoadStyOpt = true;
    ReadOnlyOpt = true;
    InstrMode = 3;
    // A d40DBArr file present at load enables the database items.
    file("d40DBArr", test::dbImage());
    midi.outputs = {"Arranger"};
    MidiOutDev = 0;
    StartupOpenMidi();
    midi.clearLog();
    boxes.clear(); // the start's "no input device"
    OpenMain();

    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(item("mnuSep16")->isVisible());
    EXPECT_EQ(item("mnuRecentFile", 1)->text(), "&1  /m/Pop.arr");
    EXPECT_EQ(item("mnuRecentFile", 2)->text(), "&2  /m/Piano.pgg");
    EXPECT_TRUE(item("mnuRecentFile", 2)->isVisible());
    EXPECT_FALSE(item("mnuRecentFile", 3)->isVisible());
    EXPECT_FALSE(item("mnuRecentFile", 4)->isVisible());
    EXPECT_EQ(item("mnuArrU")->text(), "Arrangement User (Ballad.arr)");
    EXPECT_TRUE(enabled("mnuArrU"));
    EXPECT_EQ(item("mnuPrgU")->text(), "Program F/User (Live.pgg)");
    EXPECT_TRUE(enabled("mnuGlobalParam"));
    for (const char* name : {"mnuWEditDBArr", "mnuAggArr", "mnuWFindID"})
        EXPECT_TRUE(enabled(name)) << name;
    for (const char* name : {"mnuTaglia", "mnuCopia", "mnuIncolla", "mnuChiudi", "mnuSalva", "mnuSalvaAs", "mnuWindow"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_FALSE(main->Picture1->isVisibleTo(main));
    EXPECT_TRUE(item("mnuCaricaSty")->isChecked());
    EXPECT_TRUE(item("mnuRdOnly")->isChecked());
    EXPECT_FALSE(item("mnuCaricaArr")->isChecked());
    // The saved mode went out and shows.
    ASSERT_EQ(midi.sent().size(), 1u);
    EXPECT_EQ(midi.sent()[0], ModeChangeMsg(0x0B));
    EXPECT_TRUE(item("mnuBSq")->isChecked());
    EXPECT_EQ(main->LabelMode->text(), "BACK.SEQ.");
    EXPECT_FALSE(UsePrgModeChannel) << "set by the load, cleared by the BACK.SEQ. sender";
    EXPECT_TRUE(main->isMaximized()) << "a first run's layout opens maximised";
}

TEST_F(MainWindow, WithoutDatabaseOrUserFilesTheirMenusAreOff)
{
    OpenMain();
    EXPECT_TRUE(boxes.shown().empty()) << "no database message during the start";
    for (const char* name : {"mnuWEditDBArr", "mnuAggArr", "mnuWFindID", "mnuArrU", "mnuPrgU", "mnuGlobalParam"})
        EXPECT_FALSE(enabled(name)) << name;
    // With no user arrangement, the caption keeps its bare text, including the trailing space.
    EXPECT_EQ(item("mnuArrU")->text(), "Arrangement User ");
    EXPECT_FALSE(item("mnuSep16")->isVisible());
    EXPECT_EQ(main->LabelArr->text(), ".arr");
    EXPECT_FALSE(StyBuiltinBuf.isEmpty()) << "the empty style template is read at load";
}

TEST_F(MainWindow, ModeItemsSendAndTickTheMode)
{
    midi.outputs = {"Arranger"};
    MidiOutDev = 0;
    StartupOpenMidi();
    OpenMain();
    midi.clearLog();

    item("mnuBSq")->trigger();
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{ModeChangeMsg(0x0B)});
    EXPECT_TRUE(item("mnuBSq")->isChecked());
    EXPECT_FALSE(item("mnuArrPlay")->isChecked());
    EXPECT_EQ(main->LabelMode->text(), "BACK.SEQ.");

    // Each trigger of a mode item that is already ticked sends its message again, so this step
    // raises the count to two.
    item("mnuBSq")->trigger(); // the ticked mode again is sent again
    EXPECT_EQ(midi.sent().size(), 2u);
    EXPECT_TRUE(item("mnuBSq")->isChecked());

    item("mnuProgram")->trigger();
    // Choosing PROGRAM from BACK.SEQ. sends once, making three messages in all; choosing it again
    // while ticked adds none.
    item("mnuProgram")->trigger(); // PROGRAM again sends nothing
    EXPECT_EQ(midi.sent().size(), 3u);
    EXPECT_TRUE(item("mnuProgram")->isChecked());

    // TxModeGbl shows GLOBAL and unticks all four mode items.
    TxModeGbl();
    EXPECT_EQ(main->LabelMode->text(), "GLOBAL");
    for (const char* name : {"mnuArrPlay", "mnuSongPlay", "mnuProgram", "mnuBSq"})
        EXPECT_FALSE(item(QLatin1String(name))->isChecked()) << name;

    // An InstrMode of 9 also shows as GLOBAL.
    InstrMode = 9;
    ModeShow();
    EXPECT_EQ(main->LabelMode->text(), "GLOBAL");
}

TEST_F(MainWindow, OptionsToggleAndAreSaved)
{
    StatusBarOpt = false;
    OpenMain();
    EXPECT_FALSE(main->Picture1->isVisibleTo(main));
    // Three triggers go visible, hidden, visible. The strip follows each one, while StatusBarOpt
    // keeps its start value.
    item("mnuVisBarraStato")->trigger();
    EXPECT_TRUE(main->Picture1->isVisibleTo(main));
    item("mnuVisBarraStato")->trigger();
    item("mnuVisBarraStato")->trigger();
    EXPECT_TRUE(main->Picture1->isVisibleTo(main));
    EXPECT_FALSE(StatusBarOpt) << "the toggle leaves the start value";

    item("mnuCaricaArr")->trigger();
    EXPECT_TRUE(item("mnuCaricaArr")->isChecked());
    // The tick changes but LoadArrOpt does not. At close, record byte 27 is still written as 1
    // because it comes from the check mark.
    EXPECT_FALSE(LoadArrOpt);
    item("mnuCaricaStyNuovoArr")->trigger();
    EXPECT_TRUE(LoadStyNewArrOpt);
    item("mnuCaricaSty")->trigger();
    EXPECT_TRUE(LoadStyOpt);
    item("mnuCaricaPrg")->trigger();
    EXPECT_TRUE(LoadPrgOpt);
    item("mnuAutoPrgSel")->trigger();
    EXPECT_TRUE(AutoPrgSel);
    item("mnuRdOnly")->trigger();
    EXPECT_TRUE(ReadOnlyOpt);
    item("mnuRdOnly")->trigger();
    EXPECT_FALSE(ReadOnlyOpt);
    item("mnuAddi40DBArr")->trigger();
    EXPECT_TRUE(item("mnuAddi40DBArr")->isChecked());
    EXPECT_TRUE(DBArrAutoAdd);
    EXPECT_TRUE(boxes.shown().empty());

    ASSERT_TRUE(CloseMain());
    // At close, settings record 1 takes these option bytes from the menu's check marks. Byte 16 is
    // expected to stay 0.
    const QByteArray rec = SavedRecord(SettingsPath, 1);
    EXPECT_EQ(rec[26], 1) << "status line from its check mark";
    EXPECT_EQ(rec[27], 1) << "Load Arrangement from its check mark";
    EXPECT_EQ(rec[19], 1);
    EXPECT_EQ(rec[20], 1);
    EXPECT_EQ(rec[22], 1);
    EXPECT_EQ(rec[49], 1);
    EXPECT_EQ(rec[25], 1) << "Update Automatically d40DBArr";
    EXPECT_EQ(rec[16], 0);
}

TEST_F(MainWindow, SentFileNamesShowInTheStatusLine)
{
    // The names are kept whole; the status line shows their first 24 characters, also at
    // the start.
    PrgLoadedName = QString(30, 'P');
    OpenMain();
    EXPECT_EQ(main->LabelPrg->text(), QString(24, 'P') + ".prg");
    // LabelArrShow takes the file name after the "/m/" folder and stores all 30 characters in
    // ArrLoadedName. The label shows only the first 24, followed by ".arr".
    const QByteArray arrDoc = WinDocArrFile({test::arrImage(), "/m/" + QByteArray(30, 'N'), 1, false, false, {}, false, {}, 0});
    LabelArrShow(arrDoc);
    EXPECT_EQ(ArrLoadedName, QString(30, 'N'));
    EXPECT_EQ(main->LabelArr->text(), QString(24, 'N') + ".arr");
    LabelStyShow(WinDocStyFile(WinStyFile, {}, "/m/Beat", 1, false));
    EXPECT_EQ(main->LabelSty->text(), "Beat.sty");
    // The second argument gives the extension shown, so the program label reads "Set.pgg".
    LabelPrgShow(WinDocPrgFile({WinPrgFile, test::prgImage(true), "/m/Set", 1, false, true, false}), "pgg");
    EXPECT_EQ(PrgLoadedName, "Set");
    EXPECT_EQ(main->LabelPrg->text(), "Set.pgg");
}

TEST_F(MainWindow, TheDatabaseUpdateWaitsOneTickForItsStatusText)
{
    file("d40DBArr", test::dbImage());
    OpenMain();
    ASSERT_TRUE(enabled("mnuAggArr"));
    // The trigger first writes the status text and starts Timer0, and the update itself runs on
    // its tick. Advancing 10 ms fires it, stops the timer and empties Label1.
    item("mnuAggArr")->trigger();
    EXPECT_EQ(main->Label1->text(), "Update d40DBArr");
    EXPECT_TRUE(main->Timer0.isEnabled());
    timers.advance(10);
    EXPECT_FALSE(main->Timer0.isEnabled());
    EXPECT_EQ(main->Timer0.interval(), 10) << "back at rest after the update";
    EXPECT_EQ(main->Label1->text(), "");
}
