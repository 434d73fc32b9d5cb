/*
 * Tests the program's start. StartupLoad reads or creates the settings file and asks for the
 * language when needed. BuildProgPaths puts every file in the start folder. Main opens the
 * maximized main window, reopens the saved MIDI devices, and registers the hooks through which
 * lower layers reach the windows. StartupLoadTest gives each test its own temporary folder with
 * default settings and Italian. MainTest also makes that folder current, supplies one MIDI port of
 * each kind, and closes the main window afterwards so its saving finishes first. The scripted
 * language dialog answers 0 for closed, 1 for Italian and 2 for English.
 */
#include "arrangements/arredit.h"
#include "arrangements/frmeditarr.h"
#include "base/messages.h"
#include "base/multisample.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/arrrecord.h"
#include "files/dbarr.h"
#include "files/dbarrfile.h"
#include "files/fixtures.h"
#include "mainwin/frmmain.h"
#include "mainwin/frmmsgex.h"
#include "mainwin/openers.h"
#include "mainwin/recentfiles.h"
#include "mainwin/settingsfile.h"
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "platform/twips.h"
#include "programs/frmeditprg.h"
#include "programs/prgedit.h"
#include "resources/appicon.h"
#include "startup/builtinfiles.h"
#include "startup/start.h"
#include "support/midifixture.h"
#include "support/mouseclicks.h"
#include "support/recordingmessageboxes.h"
#include "support/recordingmidisystem.h"
#include "support/scriptedfiledialogs.h"
#include "support/scriptedlanguagedialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace v40;
using v40::test::RecordingMessageBoxes;
using v40::test::ScriptedLanguageDialog;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares as empty
// content.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT in a void helper returns only from the helper, not from the calling test.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Each test starts in its own empty folder, with the defaults and Italian.
class StartupLoadTest : public ::testing::Test {
protected:
    // Settings, language and QuitNow are globals that outlive a test, so they are reset here and
    // the paths rebuilt under the fresh folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SettingsSetDefaults();
        SetLanguage(1);
        QuitNow = false;
        BuildProgPaths(dir.path());
    }
    void TearDown() override
    {
        SettingsSetDefaults();
        SetLanguage(1);
        QuitNow = false;
        // Also empties the multisample names a start may have loaded.
        MultisampleNamesFromImage({});
    }

    // A settings file as a run in English with the output device 4 leaves it.
    QByteArray SavedImage(int lang = 2)
    {
        // Encodes English, output device 4 and LoadStyOpt on, then writes the language straight
        // into byte 25. This lets an out-of-range value such as 7 be stored. The defaults are
        // restored afterwards, so these values exist only in the returned image.
        SettingsSetDefaults();
        SetLanguage(lang);
        MidiOutDev = 4;
        LoadStyOpt = true;
        QByteArray image = SettingsEncode({});
        bytes::put(image, 25, lang);
        SettingsSetDefaults();
        SetLanguage(1);
        return image;
    }

    QTemporaryDir dir;
    ScriptedLanguageDialog dialog;
};

} // namespace

TEST_F(StartupLoadTest, AFirstRunAsksTheLanguageAndWritesEveryDefault)
{
    // Choosing English must give LangIndex 2 and LangOffset 200.
    dialog.queueAnswers({2});
    StartupLoad();
    EXPECT_FALSE(QuitNow);
    EXPECT_EQ(dialog.shown(), 1);
    EXPECT_EQ(LangIndex, 2);
    EXPECT_EQ(LangOffset, 200);

    const QByteArray file = ReadFile(SettingsPath);
    // Re-encoding the defaults in English must reproduce the file byte for byte, so the first run
    // wrote every default and nothing else.
    SettingsSetDefaults();
    SetLanguage(2);
    EXPECT_EQ(file, SettingsEncode({}));
    EXPECT_EQ(MidiOutDev, MidiNoDevice);
    EXPECT_EQ(WinLayout[WinKindMain].State, 2);
}

TEST_F(StartupLoadTest, ClosingTheDialogOnAFirstRunEndsAndLeavesNoFile)
{
    // Answer 0 means the dialog was closed. The start then sets QuitNow and creates no file.
    dialog.queueAnswers({0});
    StartupLoad();
    EXPECT_TRUE(QuitNow);
    EXPECT_FALSE(QFile::exists(SettingsPath));
}

TEST_F(StartupLoadTest, AFileOfAnotherOriginIsReplacedOnlyAfterAChoice)
{
    // A file that does not carry this program's signature is treated like a first run, but it is
    // only replaced once a language has been chosen.
    const QByteArray foreign = QByteArray("Varudor39") + QByteArray(500, 'x');
    WriteFile(SettingsPath, foreign);
    dialog.queueAnswers({0});
    StartupLoad();
    EXPECT_TRUE(QuitNow);
    EXPECT_EQ(ReadFile(SettingsPath), foreign) << "closing the dialog leaves the file as it was";

    QuitNow = false;
    dialog.queueAnswers({1});
    StartupLoad();
    EXPECT_FALSE(QuitNow);
    const QByteArray file = ReadFile(SettingsPath);
    // The replacement is a full-size settings image with the signature and Italian, 1, at byte 25.
    EXPECT_EQ(file.size(), SettingsImageSize);
    EXPECT_TRUE(SettingsHasSignature(file));
    EXPECT_EQ(bytes::at(file, 25), 1);
}

TEST_F(StartupLoadTest, ASavedFileIsReadWithoutTheDialog)
{
    // With a valid saved file, every value comes from it, no dialog is shown, and the file is not
    // rewritten.
    const QByteArray saved = SavedImage();
    WriteFile(SettingsPath, saved);
    StartupLoad();
    EXPECT_EQ(dialog.shown(), 0);
    EXPECT_FALSE(QuitNow);
    EXPECT_EQ(LangIndex, 2);
    EXPECT_EQ(MidiOutDev, 4);
    EXPECT_TRUE(LoadStyOpt);
    EXPECT_EQ(ReadFile(SettingsPath), saved);
}

TEST_F(StartupLoadTest, ADamagedLanguageIsAskedAgainAndTheOtherSettingsKept)
{
    // Language 7 is out of range. Only the language is asked again, the other saved values are
    // used, and the file is left untouched. A second start where the dialog is closed quits
    // without writing.
    const QByteArray saved = SavedImage(7);
    WriteFile(SettingsPath, saved);
    dialog.queueAnswers({2});
    StartupLoad();
    EXPECT_EQ(dialog.shown(), 1);
    EXPECT_FALSE(QuitNow);
    EXPECT_EQ(LangIndex, 2);
    EXPECT_EQ(MidiOutDev, 4);
    EXPECT_TRUE(LoadStyOpt);
    EXPECT_EQ(ReadFile(SettingsPath), saved) << "nothing is written then";

    dialog.queueAnswers({0});
    StartupLoad();
    EXPECT_TRUE(QuitNow);
    EXPECT_EQ(ReadFile(SettingsPath), saved);
}

TEST_F(StartupLoadTest, ASettingsFileThatCannotBeReadIsNeitherAskedOverNorWrittenOver)
{
    // Something that exists at the settings path but cannot be read as a file (a folder
    // here: the tests may run as the administrator, who reads any file).
    ASSERT_TRUE(QDir().mkpath(SettingsPath + QStringLiteral("/kept")));
    // A folder that exists at the settings path but cannot be read as a file is not a first run.
    // The start keeps its defaults, and a later save reports Failed without removing the folder.
    StartupLoad();
    EXPECT_EQ(dialog.shown(), 0) << "not a first run";
    EXPECT_FALSE(QuitNow);
    EXPECT_EQ(MidiOutDev, MidiNoDevice) << "the run goes on with the defaults";
    EXPECT_EQ(SettingsSave(SettingsPath), SettingsIo::Failed);
    EXPECT_TRUE(QDir(SettingsPath + QStringLiteral("/kept")).exists());

    // A settings file that may not be written is reported as such and left as it was.
    const QString readOnly = dir.filePath(QStringLiteral("ro.ini"));
    const QByteArray saved = SavedImage();
    WriteFile(readOnly, saved);
    // With only owner-read permission, the save reports ReadOnly and the content stays as written.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    EXPECT_EQ(SettingsSave(readOnly), SettingsIo::ReadOnly);
    EXPECT_EQ(ReadFile(readOnly), saved);
}

TEST_F(StartupLoadTest, TheMultisampleNamesAreReadFromTheStartFolder)
{
    WriteFile(SettingsPath, SavedImage());
    WriteFile(MultisampleFile, BuiltinMultisampleImage());
    StartupLoad();
    // Entry 17 holding its blank built-in name shows the names were read from the path
    // BuildProgPaths set.
    EXPECT_EQ(MultisampleNames[17], QByteArray("017            "));
}

TEST(ProgPaths, EveryFileLivesInTheStartFolder)
{
    // The trailing slash is dropped from ProgFolder. With the root folder, the paths get a single
    // slash and not a doubled one.
    BuildProgPaths("/home/m/V40/");
    EXPECT_EQ(ProgFolder, "/home/m/V40");
    EXPECT_EQ(SettingsPath, "/home/m/V40/Varudor40.ini");
    EXPECT_EQ(ArrAFile, "/home/m/V40/d40ArrA");
    EXPECT_EQ(ArrBFile, "/home/m/V40/d40ArrB");
    EXPECT_EQ(PrgBuiltinFile, "/home/m/V40/d40Prg");
    EXPECT_EQ(StyBuiltinFile, "/home/m/V40/d40Sty");
    EXPECT_EQ(GuideFileIt, "/home/m/V40/Varudor40-GuidaUtente.txt");
    EXPECT_EQ(GuideFileEn, "/home/m/V40/Varudor40-UserGuide.txt");
    EXPECT_EQ(NotebookFile, "/home/m/V40/Varudor40-Notebook.txt");
    EXPECT_EQ(MultisampleFile, "/home/m/V40/d40Multisample");
    EXPECT_EQ(DBArrPath, "/home/m/V40/d40DBArr");
    BuildProgPaths("/");
    EXPECT_EQ(SettingsPath, "/Varudor40.ini");
}

namespace {

// Runs Main in a folder of its own, as the program does after `cd` into its working folder.
class MainTest : public StartupLoadTest {
protected:
    // The MIDI state is reset before the fixture ports are set, so the start sees exactly one
    // output and one input.
    void SetUp() override
    {
        StartupLoadTest::SetUp();
        test::ResetMidiState();
        // One port of each kind, so the start shows no device message.
        midi.outputs = {"Arranger"};
        midi.inputs = {"Keyboard"};
        previousFolder = QDir::currentPath();
        // Main looks for its files in the current folder, so the test folder is made current, and
        // TearDown restores the previous one.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override
    {
        // Closing the main window and then delivering deferred deletes lets its close handling,
        // which writes the settings, finish before the folder and MIDI state are reset.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<frmMain*>(w))
                main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir::setCurrent(previousFolder);
        test::ResetMidiState();
        StartupLoadTest::TearDown();
    }

    // Returns the first visible main window, or null. A window already closed but not yet deleted
    // does not count.
    static frmMain* MainWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<frmMain*>(w); main && main->isVisible())
                return main;
        return nullptr;
    }

    QString previousFolder;
    RecordingMessageBoxes boxes;
    test::RecordingMidiSystem midi;
};

} // namespace

TEST_F(MainTest, AFirstStartAsksOnceAndTheNextStartRemembers)
{
    dialog.queueAnswers({2});
    // Main returns true once the main window is open.
    ASSERT_TRUE(Main());
    EXPECT_EQ(dialog.shown(), 1);
    EXPECT_FALSE(StartupBusy);
    frmMain* window = MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), AppTitle);
    EXPECT_TRUE(window->isMaximized());

    EXPECT_FALSE(MidiOutIsOpen) << "a first run has no saved device";
    // Values changed during the run must be written when the window closes and come back at the
    // next start.
    LoadStyOpt = true; // an option and the output device changed during the run
    MidiOutDev = 0;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_TRUE(QFile::exists(QDir(dir.path()).filePath("Varudor40.ini")));

    // Resetting to defaults and Italian means the values seen next can only come from the saved
    // file.
    SettingsSetDefaults();
    SetLanguage(1);
    ASSERT_TRUE(Main());
    EXPECT_EQ(dialog.shown(), 1) << "the second start does not ask";
    EXPECT_EQ(LangIndex, 2);
    EXPECT_TRUE(LoadStyOpt);
    EXPECT_EQ(MidiOutDev, 0);
    // Device 0 is the fixture's single output port, so it opens at the second start.
    EXPECT_TRUE(MidiOutIsOpen) << "the saved output device opens at the next start";
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_TRUE(MainWindow()->isMaximized());
}

TEST_F(MainTest, ClosingTheLanguageDialogEndsWithoutAWindowOrAFile)
{
    dialog.queueAnswers({0});
    // Main returns false when the dialog is closed, and the folder stays empty.
    EXPECT_FALSE(Main());
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(MainTest, ANormalWindowKeepsItsPlaceAndSize)
{
    dialog.queueAnswers({1});
    // State 0 makes the window open normal rather than maximized, as the test checks.
    WinLayout[WinKindMain].State = 0;
    ASSERT_TRUE(Main());
    frmMain* window = MainWindow();
    ASSERT_NE(window, nullptr);
    window->showNormal();
    // The geometry set after showNormal is recorded at close, with the width stored in twips, and
    // restored at the next start.
    window->setGeometry(40, 60, 640, 480);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WinLayout[WinKindMain].State, 0);

    SettingsSetDefaults();
    ASSERT_TRUE(Main());
    EXPECT_EQ(WinLayout[WinKindMain].State, 0);
    EXPECT_EQ(WinLayout[WinKindMain].Width, pixelsToTwipsX(640));
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_EQ(MainWindow()->size(), QSize(640, 480));
}

TEST_F(MainTest, AStartFolderWhoseNameIsNotUtf8IsFoundAgain)
{
    // The folder name ends in a byte that is not valid UTF-8 on its own. SettingsPath must map
    // back to the same native bytes, or the settings could not be written or found again.
    const QByteArray work = QFile::encodeName(dir.path()) + "/caf\xe9";
    ASSERT_EQ(::mkdir(work.constData(), 0755), 0);
    ASSERT_EQ(::chdir(work.constData()), 0);
    dialog.queueAnswers({2});
    ASSERT_TRUE(Main());
    EXPECT_EQ(SettingsPath, PathFromNative(work + "/Varudor40.ini"));
    LoadStyOpt = true;
    MainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes.shown().empty()) << "the settings were written";

    SettingsSetDefaults();
    ASSERT_TRUE(Main());
    EXPECT_EQ(dialog.shown(), 1) << "the second start reads them";
    EXPECT_TRUE(LoadStyOpt);
}

TEST_F(StartupLoadTest, PipesUnderTheNamesOfTheSettingsAndMultisampleFilesDoNotBlockTheStart)
{
    // Opening a FIFO for reading waits for a writer. The start must therefore not block on either
    // path, must treat the settings pipe as unreadable rather than as a first run, and must leave
    // it a FIFO.
    ASSERT_EQ(::mkfifo(QFile::encodeName(SettingsPath).constData(), 0644), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(MultisampleFile).constData(), 0644), 0);
    StartupLoad(); // would block for ever in an open that waits for a writer
    EXPECT_EQ(dialog.shown(), 0) << "a settings file that cannot be read: not a first run";
    EXPECT_FALSE(QuitNow);
    EXPECT_EQ(SettingsSave(SettingsPath), SettingsIo::Failed) << "and it is not written over";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(SettingsPath).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(MultisampleNames[0].isEmpty());
}

TEST_F(MainTest, TheProgramIsCalledVarudor40AndHasAWindowIconOfItsOwn)
{
    dialog.queueAnswers({2});
    ASSERT_TRUE(Main());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Varudor40");
    EXPECT_EQ(QCoreApplication::applicationName(), "Varudor40");
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Each listed size must render at exactly that size.
    for (const int size : AppIconSizes)
        EXPECT_EQ(icon.pixmap(size).size(), QSize(size, size)) << size;
    // Drawn, not empty: the panel's corner pixel is transparent, its middle is not.
    const QImage image = icon.pixmap(32).toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255);
    ASSERT_NE(MainWindow(), nullptr);
    // An equal cache key shows the main window uses the application icon itself.
    EXPECT_EQ(MainWindow()->windowIcon().cacheKey(), icon.cacheKey());
}

TEST_F(MainTest, EveryHookALowerLayerCallsIsRegisteredByTheProgram)
{
    // The lower layers reach the windows only through hooks; each must be set by the
    // program's own start (or, for a window's own operations, by that window as it opens),
    // never only by a test. FileFaultHook, the file layer's seam for simulated errors, is the
    // one hook the program leaves unset.
    const QString folder = QDir(dir.path()).absolutePath();
    // A database file, an arrangement file with one named song and a program file are prepared, so
    // that every window owning hooks can be opened from the menus.
    WriteFile(folder + "/d40DBArr", DBArrEmptyImage(PathFromNative(QFile::encodeName(folder))));
    QByteArray arr = test::arrImage();
    ArrRecord song;
    song.setName("Song");
    ArrRecordStore(arr, 0, song);
    WriteFile(folder + "/Set.arr", arr);
    WriteFile(folder + "/Set.prg", test::prgImage(false));
    dialog.queueAnswers({2});
    ASSERT_TRUE(Main());
    frmMain* window = MainWindow();
    ASSERT_NE(window, nullptr);
    test::ScriptedFileDialogs files;

    struct Hook {
        const char* name;
        std::function<bool()> set;
    };
    // Set for the whole run once the program has started. The main window's own hooks are
    // looked for by what they do.
    const Hook wholeRun[] = {
        {"status line (StatusMsg)",
         [&] {
             // Status message 4 must reach the main window's label, and message 0 is shown again
             // afterwards.
             StatusMsg(4);
             const bool shown = !StatusLineText().isEmpty() && window->Label1->text() == StatusLineText();
             StatusMsg(0);
             return shown;
         }},
        {"mode shown (ModeShow)",
         [&] {
             // Mode 3 must be shown as BACK.SEQ., and mode 0 is then restored.
             InstrMode = 3;
             ModeShow();
             const bool shown = window->LabelMode->text() == "BACK.SEQ.";
             InstrMode = 0;
             ModeShow();
             return shown;
         }},
        {"recent files menu",
         [&] {
             // Adding a recent file must make the first recent-file menu item visible, which only
             // the main window's hook can do.
             RecentFileAdd(folder + "/Recent.arr", 0);
             return window->Item("mnuRecentFile", 1)->isVisible();
         }},
        {"DBArrMenusEnable", [] { return static_cast<bool>(DBArrMenusEnable); }},
        {"ArrEditor.show", [] { return static_cast<bool>(ArrEditor.show); }},
        {"PrgEditor.show", [] { return static_cast<bool>(PrgEditor.show); }},
        {"MsList.show", [] { return static_cast<bool>(MsList.show); }},
        {"MsList.preselect", [] { return static_cast<bool>(MsList.preselect); }},
    };
    // Each hook is checked separately, so a failure names the missing one.
    for (const Hook& hook : wholeRun)
        EXPECT_TRUE(hook.set()) << hook.name;

    // Set by a window while it is open: each window opened as the user opens it.
    window->Item(QStringLiteral("mnuMsgEx"))->trigger();
    window->Item(QStringLiteral("mnuTastiera"))->trigger();
    window->Item(QStringLiteral("mnuWEditDBArr"))->trigger();
    files.queueChoice(folder + "/Set.arr");
    window->Item(QStringLiteral("mnuApriArr"))->trigger();
    ASSERT_TRUE(ChildOpen(FrmArrUInst[1]));
    test::ClickListRow(FrmArrUInst[1]->List1, 0);
    FrmArrUInst[1]->findChild<QPushButton*>(QStringLiteral("CommEdit"))->click();
    files.queueChoice(folder + "/Set.prg");
    window->Item(QStringLiteral("mnuApriPrg"))->trigger();
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    test::ClickListRow(FrmPrgUNInst[1]->List1, 0);
    window->Item(QStringLiteral("mnuEditPerf"))->trigger();
    FrmPrgUNInst[1]->findChild<QPushButton*>(QStringLiteral("CommEdit"))->click();

    const Hook whileOpen[] = {
        {"message monitor (MsgMonitorAdd)",
         [] {
             MidiLogOn = true;
             MsgMonitorAdd(QByteArray("\xF0\x7E\xF7", 3));
             auto* monitor = qobject_cast<frmMsgEx*>(FrmMsgExInst.data());
             return monitor && monitor->Text1->toPlainText().contains("F0 7E F7");
         }},
        {"KbdSplitSetter", [] { return static_cast<bool>(KbdSplitSetter); }},
        {"DBArrListRefill", [] { return static_cast<bool>(DBArrListRefill); }},
        {"ArrEditor.fill", [] { return static_cast<bool>(ArrEditor.fill); }},
        {"ArrEditor.store", [] { return static_cast<bool>(ArrEditor.store); }},
        {"ArrEditor.close", [] { return static_cast<bool>(ArrEditor.close); }},
        {"ArrEditor.caption", [] { return static_cast<bool>(ArrEditor.caption); }},
        {"ArrEditor.fieldText", [] { return static_cast<bool>(ArrEditor.fieldText); }},
        {"ArrEditor.styleLabel", [] { return static_cast<bool>(ArrEditor.styleLabel); }},
        {"PrgEditor.fill", [] { return static_cast<bool>(PrgEditor.fill); }},
        {"PrgEditor.pickEnd", [] { return static_cast<bool>(PrgEditor.pickEnd); }},
        {"PrgEditor.caption", [] { return static_cast<bool>(PrgEditor.caption); }},
        {"PrgEditor.close", [] { return static_cast<bool>(PrgEditor.close); }},
        {"PrgEditor.oscShow", [] { return static_cast<bool>(PrgEditor.oscShow); }},
        {"PrgEditor.msPick", [] { return static_cast<bool>(PrgEditor.msPick); }},
        {"PrgEditor.msNumber", [] { return static_cast<bool>(PrgEditor.msNumber); }},
        {"PrgEditor.sliderSet", [] { return static_cast<bool>(PrgEditor.sliderSet); }},
        {"PerfEditor.rowsRefresh", [] { return static_cast<bool>(PerfEditor.rowsRefresh); }},
        {"PerfEditor.caption", [] { return static_cast<bool>(PerfEditor.caption); }},
        {"PerfEditor.setCaption", [] { return static_cast<bool>(PerfEditor.setCaption); }},
        {"PerfEditor.close", [] { return static_cast<bool>(PerfEditor.close); }},
    };
    // The windows must still be open, since their hooks are set only while they are.
    ASSERT_TRUE(ChildOpen(FrmMsgExInst));
    ASSERT_TRUE(ChildOpen(FrmTastieraInst));
    ASSERT_TRUE(ChildOpen(FrmEditDBArr));
    ASSERT_TRUE(ChildOpen(FrmEditArrInst));
    ASSERT_TRUE(ChildOpen(FrmEditPerfInst));
    ASSERT_TRUE(ChildOpen(FrmEditPrgInst));
    for (const Hook& hook : whileOpen)
        EXPECT_TRUE(hook.set()) << hook.name;
    MidiLogOn = false;
    // Closing the editors at teardown asks whether to save. The default answer No discards their
    // changes and keeps the files as prepared.
    boxes.defaultAnswer = AnswerNo; // close without saving what the editors were given
}
