/*
 * Tests the program's file dialogs. ParseFileFilters turns a '|'-separated list of display texts
 * and ';'-separated patterns into entries, which QtNameFilter and WithDefaultExtension then use.
 * While a ScriptedFileDialogs exists, fileDialogs() returns it, and it answers each request from
 * queued choices. QtFileDialogs shows a real QFileDialog, which the fixture drives from a
 * zero-delay timer that fires inside the dialog's modal loop, with message boxes answered by
 * RecordingMessageBoxes. PathFromDialog maps names the dialog shows back to the files' native
 * bytes.
 */
#include "base/pathnames.h"
#include "platform/filedialogs.h"
#include "platform/toolkitlanguage.h"
#include "support/recordingmessageboxes.h"
#include "support/scriptedfiledialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QLocale>
#include <QDateTime>
#include <QHeaderView>
#include <QTreeView>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace v40;

// Google Test prints QString values through this overload, so a failed comparison shows the text
// in quotes.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The filter lists of the program's Open and Save As dialogs, blanks as they stand.
const QString OpenFilters = QStringLiteral(
    "Arrangements (*.arr)|*.arr|Style (*.sty)|*.sty|Programs (*.prg/pgg)|*.prg;*.pgg|Global (*.gbl)|*.gbl|"
    "Backing Sequence (*.bsq)|*.bsq|Programs (*.pcg)|*.pcg| All files (*.*)|*.*|");
// Several texts and patterns here start with a blank, as in ' Styles (*.sty)' and ' *.pgg', which
// the parser has to drop.
const QString SaveFilters = QStringLiteral(
    "Arrangements (*.arr)|*.arr| Styles (*.sty)|*.sty| Programs (*.prg)|*.prg| Programs (*.pgg)| *.pgg|"
    " Global (*.gbl)| *.gbl| All files (*.*)|*.*|");

} // namespace

TEST(FileFilters, TheOpenListGivesSevenEntriesInOrder)
{
    // The trailing '|' closes the last entry without adding one, and '*.prg;*.pgg' splits into two
    // patterns.
    const std::vector<FileFilter> filters = ParseFileFilters(OpenFilters);
    const std::vector<FileFilter> expected = {
        {"Arrangements (*.arr)", {"*.arr"}},
        {"Style (*.sty)", {"*.sty"}},
        {"Programs (*.prg/pgg)", {"*.prg", "*.pgg"}},
        {"Global (*.gbl)", {"*.gbl"}},
        {"Backing Sequence (*.bsq)", {"*.bsq"}},
        {"Programs (*.pcg)", {"*.pcg"}},
        {"All files (*.*)", {"*.*"}},
    };
    EXPECT_EQ(filters, expected);
    // The seventh entry, whose pattern is '*.*', is the one taken for all files.
    EXPECT_TRUE(IsAllFilesFilter(filters[6]));
    EXPECT_FALSE(IsAllFilesFilter(filters[2]));
}

TEST(FileFilters, TheSaveListLosesItsBlanksAroundTextsAndPatterns)
{
    const std::vector<FileFilter> filters = ParseFileFilters(SaveFilters);
    // Six entries, the last being All files, which the closing '|' ends.
    ASSERT_EQ(filters.size(), 6u);
    EXPECT_EQ(filters[1], (FileFilter{"Styles (*.sty)", {"*.sty"}}));
    EXPECT_EQ(filters[3], (FileFilter{"Programs (*.pgg)", {"*.pgg"}}));
    EXPECT_EQ(filters[4], (FileFilter{"Global (*.gbl)", {"*.gbl"}}));
    EXPECT_EQ(filters[5], (FileFilter{"All files (*.*)", {"*.*"}}));
}

TEST(FileFilters, OddListsKeepTheIndexesOfTheEntriesBefore)
{
    // A text without a pattern field after it makes no entry, so both lists come out empty.
    EXPECT_TRUE(ParseFileFilters("").empty());
    EXPECT_TRUE(ParseFileFilters("Only a text").empty());
    // No closing "|"; a text left without patterns at the end is dropped.
    EXPECT_EQ(ParseFileFilters("A|*.a|B"), (std::vector<FileFilter>{{"A", {"*.a"}}}));
    // An empty pattern field keeps its entry, so the next one is still filter 2.
    EXPECT_EQ(ParseFileFilters("A||B|*.b;;*.c|"),
              (std::vector<FileFilter>{{"A", {}}, {"B", {"*.b", "*.c"}}}));
}

TEST(FileFilters, QtNameFiltersKeepTheTextAndListEveryFileForStarDotStar)
{
    const std::vector<FileFilter> filters = ParseFileFilters(OpenFilters);
    // The entry's text is kept whole and its patterns follow in parentheses, joined by blanks;
    // '*.*' becomes '*', so names without a dot are listed too.
    EXPECT_EQ(QtNameFilter(filters[2]), "Programs (*.prg/pgg) (*.prg *.pgg)");
    EXPECT_EQ(QtNameFilter(filters[6]), "All files (*.*) (*)");
}

TEST(FileFilters, DefaultExtensionRule)
{
    const std::vector<FileFilter> save = ParseFileFilters(SaveFilters);
    // From the save list, entry 0 is .arr, 1 is .sty, 2 is .prg and 5 is All files; both is the
    // open list's prg/pgg entry.
    const FileFilter arr = save[0], sty = save[1], prg = save[2], all = save[5];
    const FileFilter both = ParseFileFilters(OpenFilters)[2];
    const FileFilter noExt{"Any", {"song*"}};
    // Each row gives a path, the default extension and the chosen filter (none for a dialog
    // without filters), then the path expected back.
    struct Case {
        QString path;
        QString defaultExt;
        const FileFilter* filter;
        QString expected;
    } cases[] = {
        {"/d/song", "arr", &arr, "/d/song.arr"},
        {"/d/song", "arr", &sty, "/d/song.sty"},     // the filter the user chose decides
        {"/d/song", "pgg", &prg, "/d/song.prg"},
        {"/d/song", "pgg", &both, "/d/song.prg"},    // the first of two patterns
        {"/d/song", "arr", &all, "/d/song"},         // never under "All files"
        {"/d/song", "gbl", &noExt, "/d/song.gbl"},   // a filter without an extension
        {"/d/song", "gbl", nullptr, "/d/song.gbl"},  // a dialog without filters
        {"/d/song", "", nullptr, "/d/song"},
        {"/d/song.txt", "arr", &arr, "/d/song.txt"}, // a name with an extension is kept
        {"/d/SONG.ARR", "arr", &arr, "/d/SONG.ARR"},
        {"/d/song.", "arr", &arr, "/d/song.arr"},    // no second dot
        {"/d.old/song", "arr", &arr, "/d.old/song.arr"},
        {"/d/.song", "arr", &arr, "/d/.song.arr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithDefaultExtension(c.path, c.defaultExt, c.filter), c.expected) << c.path.toStdString();
}

TEST(ScriptedFileDialogs, AnswersFromTheScriptAndRecordsEveryRequest)
{
    test::ScriptedFileDialogs dialogs;
    // Making the scripted dialogs installs them: fileDialogs() now returns this object.
    EXPECT_EQ(&fileDialogs(), &dialogs);
    // Each queued answer serves one request, in order: either a path with an optional filter index
    // and read-only state, or a cancel with the filter left selected.
    dialogs.queueChoice("/d/song.arr", 7, true);
    dialogs.queueChoice("/d/song.prg");
    dialogs.queueCancel(1);
    dialogs.queueChoice("/d/new.pgg", 4);

    OpenRequest open;
    open.title = "Open File";
    open.filters = OpenFilters;
    open.filterIndex = 3;
    open.initialFolder = "/d";
    open.readOnly = true;

    FileDialogResult r = fileDialogs().open(open);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.path, "/d/song.arr");
    EXPECT_EQ(r.filterIndex, 7);
    EXPECT_TRUE(r.readOnly);

    open.readOnly = false;
    r = fileDialogs().open(open);
    EXPECT_EQ(r.path, "/d/song.prg");
    // This choice set neither the filter nor the box, so both come from the request.
    EXPECT_EQ(r.filterIndex, 3) << "0 keeps the request's filter";
    EXPECT_FALSE(r.readOnly) << "the box as the request started it";

    r = fileDialogs().open(open);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.path, "");
    EXPECT_EQ(r.filterIndex, 1) << "the filter left selected at Cancel";

    SaveRequest save;
    save.filters = SaveFilters;
    save.filterIndex = 3;
    save.defaultExtension = "prg";
    save.overwritePrompt = true;
    r = fileDialogs().save(save);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.path, "/d/new.pgg");
    EXPECT_EQ(r.filterIndex, 4);

    r = fileDialogs().save(save);
    EXPECT_FALSE(r.accepted) << "an empty script cancels";
    EXPECT_EQ(r.filterIndex, 3);

    ASSERT_EQ(dialogs.openRequests().size(), 3u);
    EXPECT_EQ(dialogs.openRequests()[0].title, "Open File");
    EXPECT_TRUE(dialogs.openRequests()[0].readOnly);
    EXPECT_FALSE(dialogs.openRequests()[1].readOnly);
    ASSERT_EQ(dialogs.saveRequests().size(), 2u);
    EXPECT_EQ(dialogs.saveRequests()[0].defaultExtension, "prg");
    EXPECT_TRUE(dialogs.saveRequests()[0].overwritePrompt);
    // Every request counts, whether answered or not: three opens and two saves make 5.
    EXPECT_EQ(dialogs.shown(), 5);
}

TEST(ScriptedFileDialogs, UninstallsItself)
{
    {
        test::ScriptedFileDialogs dialogs;
    }
    // Once the scripted object is gone, fileDialogs() returns a QtFileDialogs again.
    EXPECT_NE(dynamic_cast<QtFileDialogs*>(&fileDialogs()), nullptr);
}

// The real dialog, offscreen: the steps run on the dialog as soon as its modal loop starts;
// a dialog the steps leave open is cancelled after a few seconds, so a failing test ends.
namespace {

class QtFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        setFileDialogs(nullptr);
    }

    // Creates an empty file of that name in the temporary folder and returns its absolute path.
    QString make(const QString& name)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QFileInfo(file).absoluteFilePath();
    }

    // Runs `steps` on the dialog once it is shown.
    void whenShown(std::function<void(QFileDialog&)> steps)
    {
        // A zero-delay timer fires only when events are next processed, which is inside the modal
        // loop of the open or save called after this; stepsRan tells whether a visible dialog was
        // found then.
        QTimer::singleShot(0, [this, steps] {
            QFileDialog* dialog = shownDialog();
            stepsRan = dialog != nullptr;
            if (dialog)
                steps(*dialog);
        });
        // The guard is a single member timer, restarted by each call, so the five seconds count
        // from the latest whenShown.
        guard.setSingleShot(true);
        guard.setInterval(5000);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            if (QFileDialog* dialog = shownDialog())
                dialog->reject();
        });
        guard.start();
    }

    static QFileDialog* shownDialog()
    {
        // Gives the first visible QFileDialog among the top-level widgets, or nullptr when none is
        // shown.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    static void pressAccept(QFileDialog& dialog)
    {
        // Clicks the button box's accept button, Open or Save, as a user would; the case fails if
        // there is none.
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        for (QAbstractButton* b : buttons->buttons()) {
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) {
                b->click();
                return;
            }
        }
        FAIL() << "no accept button";
    }

    QTemporaryDir folder;
    QTimer guard;
    bool stepsRan = false;
};

} // namespace

TEST_F(QtFileDialogTest, OpenReturnsTheFileTheFilterAndTheTickedReadOnlyBox)
{
    const QString chosen = make("SONG.PGG");
    make("other.arr");
    OpenRequest request;
    request.title = "Varudor40 - Open File";
    request.filters = OpenFilters;
    request.filterIndex = 3;
    request.initialFolder = folder.path();

    bool startedUnticked = false;
    QString startFolder, startFilter;
    whenShown([&](QFileDialog& dialog) {
        startFolder = dialog.directory().absolutePath();
        startFilter = dialog.selectedNameFilter();
        auto* box = dialog.findChild<QCheckBox*>(QtFileDialogs::ReadOnlyBoxName);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        startedUnticked = !box->isChecked();
        box->click();
        // Switching to the seventh entry, All files, makes the result's filterIndex 7, since
        // indexes count from 1.
        dialog.selectNameFilter(QtNameFilter(ParseFileFilters(OpenFilters)[6]));
        dialog.selectFile("SONG.PGG");
        pressAccept(dialog);
    });
    // QtFileDialogs is made directly here, not reached through fileDialogs().
    const FileDialogResult r = QtFileDialogs().open(request);

    ASSERT_TRUE(stepsRan);
    EXPECT_EQ(startFolder, QDir(folder.path()).absolutePath());
    // Request filter 3 selects the third entry, which the dialog reports by its text only.
    EXPECT_EQ(startFilter, "Programs (*.prg/pgg)");
    EXPECT_TRUE(startedUnticked);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.path, chosen);
    EXPECT_EQ(r.filterIndex, 7);
    EXPECT_TRUE(r.readOnly);
}

TEST_F(QtFileDialogTest, OpenCancelledReportsTheFilterAndBoxLeftAtClosing)
{
    OpenRequest request;
    request.filters = OpenFilters;
    request.filterIndex = 9; // out of range: the first filter
    request.initialFolder = folder.path();
    request.readOnly = true;

    QString startFilter;
    bool startedTicked = false;
    whenShown([&](QFileDialog& dialog) {
        startFilter = dialog.selectedNameFilter();
        auto* box = dialog.findChild<QCheckBox*>(QtFileDialogs::ReadOnlyBoxName);
        ASSERT_NE(box, nullptr);
        startedTicked = box->isChecked();
        // The third name filter is left selected at the cancel, so the result reports filterIndex
        // 3, the box still ticked and no path.
        dialog.selectNameFilter(dialog.nameFilters()[2]);
        dialog.selectFile("song.prg");
        dialog.reject();
    });
    const FileDialogResult r = QtFileDialogs().open(request);

    ASSERT_TRUE(stepsRan);
    EXPECT_EQ(startFilter, "Arrangements (*.arr)");
    EXPECT_TRUE(startedTicked);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.path, "");
    EXPECT_EQ(r.filterIndex, 3);
    EXPECT_TRUE(r.readOnly);
}

TEST_F(QtFileDialogTest, SaveAddsTheExtensionChecksTheFolderAndAsksBeforeReplacing)
{
    const QString existing = make("song.arr");
    test::RecordingMessageBoxes boxes;
    // There is one answer per message box, in order: Ok for the missing-folder notice, No to the
    // first replace question and Yes to the second.
    boxes.queueAnswers({AnswerOk, AnswerNo, AnswerYes});
    SaveRequest request;
    request.title = "Save file as";
    request.filters = SaveFilters;
    request.filterIndex = 1;
    request.initialFolder = folder.path();
    // The proposed name, which already carries .arr, shows as given in the name field.
    request.fileName = "Untitled.arr";
    request.defaultExtension = "arr";
    request.overwritePrompt = true;
    request.pathMustExist = true;
    // hideReadOnly leaves the dialog without the read-only box, as the check inside the steps
    // expects.
    request.hideReadOnly = true;

    QString proposed;
    bool hasReadOnlyBox = true;
    std::vector<bool> stillOpen;
    whenShown([&](QFileDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
        proposed = edit ? edit->text() : QString();
        hasReadOnlyBox = dialog.findChild<QCheckBox*>(QtFileDialogs::ReadOnlyBoxName) != nullptr;
        // pathMustExist makes the accept check the folder of the typed name.
        dialog.selectFile("missing/song");
        pressAccept(dialog); // the folder does not exist: a notice, the dialog stays
        stillOpen.push_back(dialog.isVisible());
        dialog.selectFile("song");
        // The default extension 'arr' is added first, and the name with the extension is what
        // matches the existing file.
        pressAccept(dialog); // "song.arr" exists: No keeps the dialog
        stillOpen.push_back(dialog.isVisible());
        pressAccept(dialog); // Yes
    });
    const FileDialogResult r = QtFileDialogs().save(request);

    ASSERT_TRUE(stepsRan);
    EXPECT_EQ(proposed, "Untitled.arr");
    EXPECT_FALSE(hasReadOnlyBox);
    EXPECT_EQ(stillOpen, (std::vector<bool>{true, true}));
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].style, MsgOkExclamation);
    EXPECT_EQ(boxes.shown()[0].title, "Save file as");
    EXPECT_TRUE(boxes.shown()[0].text.contains("Directory not found")) << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(boxes.shown()[1].style, MsgYesNoExclamation | MsgDefaultButton2) << "No answers Enter";
    EXPECT_EQ(boxes.shown()[1].title, "Save file as");
    EXPECT_EQ(boxes.shown()[1].text, "song.arr already exists.\nDo you want to replace it?");
    EXPECT_TRUE(r.accepted);
    // Yes accepts the existing file's absolute path, under the filter the request began with.
    EXPECT_EQ(r.path, existing);
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_FALSE(r.readOnly);
}

TEST_F(QtFileDialogTest, InAnItalianRunTheDialogAndItsQuestionsSpeakItalian)
{
    // Switches the toolkit to Italian and sets the read-only box's texts; the destructor puts back
    // English and empty texts, even when an assertion ends the case early.
    struct Italian {
        Italian()
        {
            ok = ToolkitLanguageSet("it");
            setReadOnlyBoxTexts({"Apri in sola lettura", "Sola lettura"});
        }
        ~Italian()
        {
            ToolkitLanguageSet("en");
            setReadOnlyBoxTexts({});
        }
        bool ok;
    } italian;
    ASSERT_TRUE(italian.ok) << "the toolkit's translations are installed (qt6-translations-l10n)";
    make("song.arr");
    test::RecordingMessageBoxes boxes;
    // Ok answers the folder notice and No the replace question; the steps then cancel the dialog.
    boxes.queueAnswers({AnswerOk, AnswerNo});
    SaveRequest request;
    request.title = "Salva file come";
    request.filters = SaveFilters;
    request.filterIndex = 1;
    request.initialFolder = folder.path();
    request.defaultExtension = "arr";
    request.overwritePrompt = true;
    request.pathMustExist = true;
    request.hideReadOnly = false;

    QStringList shown;
    whenShown([&](QFileDialog& dialog) {
        for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
            shown << b->text();
        if (auto* box = dialog.findChild<QCheckBox*>(QtFileDialogs::ReadOnlyBoxName))
            shown << box->text();
        dialog.selectFile("missing/song");
        pressAccept(dialog);
        dialog.selectFile("song");
        pressAccept(dialog);
        dialog.reject();
    });
    QtFileDialogs().save(request);

    ASSERT_TRUE(stepsRan);
    EXPECT_TRUE(shown.contains("&Salva")) << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains("Annulla")) << shown.join(", ").toStdString();
    // With hideReadOnly false, the Save dialog shows the box, here with the second of the two
    // texts set.
    EXPECT_TRUE(shown.contains("Sola lettura")) << shown.join(", ").toStdString();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(boxes.shown()[0].text.contains("Cartella non trovata")) << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(boxes.shown()[1].text, QString::fromUtf8("song.arr esiste gi\xC3\xA0.\nVuoi sostituirlo?"));

    // English again: the toolkit's own texts.
    ToolkitLanguageSet("en");
    boxes.queueAnswers({AnswerNo});
    // ConfirmReplace asks the same question outside a dialog and gives false for a No.
    EXPECT_FALSE(ConfirmReplace("Save file as", folder.filePath("song.arr")));
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[2].text, "song.arr already exists.\nDo you want to replace it?");
}

TEST_F(QtFileDialogTest, SaveOfANewNameAsksNothingAndFollowsTheChosenFilter)
{
    test::RecordingMessageBoxes boxes;
    SaveRequest request;
    request.filters = SaveFilters;
    request.filterIndex = 1;
    request.initialFolder = folder.path();
    request.defaultExtension = "arr";
    request.overwritePrompt = true;

    bool boxUnticked = false;
    whenShown([&](QFileDialog& dialog) {
        // Without hideReadOnly the box is shown on Save too, unticked.
        auto* box = dialog.findChild<QCheckBox*>(QtFileDialogs::ReadOnlyBoxName);
        boxUnticked = box && !box->isChecked();
        // The second entry, Styles, decides the extension over the default 'arr', and the result's
        // filterIndex is 2.
        dialog.selectNameFilter(dialog.nameFilters()[1]);
        dialog.selectFile("groups");
        pressAccept(dialog);
    });
    const FileDialogResult r = QtFileDialogs().save(request);

    ASSERT_TRUE(stepsRan);
    EXPECT_TRUE(boxUnticked);
    // A name that does not exist yet asks nothing, even though overwritePrompt is set.
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(r.accepted);
    // The new name gets .sty and the folder's absolute path.
    EXPECT_EQ(r.path, QDir(folder.path()).absoluteFilePath("groups.sty"));
    EXPECT_EQ(r.filterIndex, 2);
}

TEST(FileDialogPaths, NamesQtShowsWithReplacementCharactersAreFoundAgain)
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    // The folder and file names carry lone bytes above 0x7F, which the test expects Qt to show
    // with replacement characters.
    ASSERT_EQ(::mkdir((root + "/caf\xe9").constData(), 0755), 0);
    // The two files named two with different high bytes show alike once decoded.
    for (const QByteArray& name : {QByteArray("/caf\xe9/a\xe9.arr"), QByteArray("/two\xe8"), QByteArray("/two\xe9")})
        ::close(::open((root + name).constData(), O_WRONLY | O_CREAT, 0644));
    // Gives the name as the dialog would give it: the native bytes decoded by QFile::decodeName.
    const auto shown = [&](const QByteArray& native) { return QFile::decodeName(root + native); };
    // A file that exists is found again and given back with its own bytes.
    EXPECT_EQ(PathFromDialog(shown("/caf\xe9/a\xe9.arr")), PathFromNative(root + "/caf\xe9/a\xe9.arr"));
    // A new name in such a folder keeps the folder's bytes.
    EXPECT_EQ(PathFromDialog(shown("/caf\xe9/new.arr")), PathFromNative(root + "/caf\xe9/new.arr"));
    // Two names Qt shows alike, and a name that is not there, stay as shown.
    EXPECT_EQ(PathFromDialog(shown("/two\xe9")), shown("/two\xe9"));
    EXPECT_EQ(PathFromDialog(shown("/none\xe9")), shown("/none\xe9"));
    // A name of plain ASCII passes through unchanged.
    EXPECT_EQ(PathFromDialog(dir.path() + "/plain.arr"), dir.path() + "/plain.arr");
}

TEST_F(QtFileDialogTest, TheListShowsItsColumnsAndTheDialogKeepsTheUsersSizeForTheRun)
{
    make("song.arr");
    OpenRequest request;
    request.filters = OpenFilters;
    request.initialFolder = folder.path();

    // The first dialog: the size and date columns show, each whole.
    int viewWidth = 0, columnsRight = 0, dateWidth = 0, dateText = 0, sizeWidth = 0, sizeText = 0;
    whenShown([&](QFileDialog& dialog) {
        // 'treeView' is the dialog's detail list; the test reads column 1 as the size and column 3
        // as the date.
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QHeaderView* header = view->header();
        viewWidth = view->viewport()->width();
        columnsRight = header->sectionViewportPosition(3) + header->sectionSize(3);
        dateWidth = header->sectionSize(3);
        sizeWidth = header->sectionSize(1);
        // The sample widths are a size just under 1,048,576 bytes and a late-year date in the
        // short format, each needing 10 pixels to spare.
        sizeText = view->fontMetrics().horizontalAdvance(QLocale::system().formattedDataSize(1048565));
        dateText = view->fontMetrics().horizontalAdvance(
            QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat));
        // The dialog is resized and then cancelled; the size should carry over to the run's next
        // Open and Save As dialogs.
        dialog.resize(900, 640); // the user's size
        dialog.reject();
    });
    QtFileDialogs().open(request);
    ASSERT_TRUE(stepsRan);
    EXPECT_LE(columnsRight, viewWidth) << "every column in view";
    EXPECT_GE(dateWidth, dateText + 10) << "a date shows whole";
    EXPECT_GE(sizeWidth, sizeText + 10) << "a size shows whole";

    // The next dialogs of the run, Open and Save As, open in the size the user gave.
    QSize again, saveSize;
    whenShown([&](QFileDialog& dialog) {
        again = dialog.size();
        dialog.reject();
    });
    QtFileDialogs().open(request);
    EXPECT_EQ(again, QSize(900, 640));
    whenShown([&](QFileDialog& dialog) {
        saveSize = dialog.size();
        dialog.reject();
    });
    SaveRequest save;
    save.filters = OpenFilters;
    save.initialFolder = folder.path();
    // A Save As dialog opens at the same size the Open dialog was left at.
    QtFileDialogs().save(save);
    EXPECT_EQ(saveSize, QSize(900, 640));
}
