// The About box, the user guide viewer with the shipped guides, and the notebook, opened from
// the main window's menus as a user does.
#include "files/fileerrors.h"
#include "files/windoc.h"
#include "mainwin/frmabout.h"
#include "mainwin/frmblocconote.h"
#include "mainwin/frmguida.h"
#include "mainwin/guidetext.h"
#include "mainwin/mainfixture.h"
#include "mainwin/notebooktext.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cerrno>

using namespace v40;

namespace {

// File names of the two guides and the notebook, as the fixture's file() and folder helpers find
// them in the test folder. A default run reads GuideEn; after SetLanguage(1) it reads GuideIt.
const QString GuideEn = QStringLiteral("Varudor40-UserGuide.txt");
const QString GuideIt = QStringLiteral("Varudor40-GuidaUtente.txt");
const QString Notebook = QStringLiteral("Varudor40-Notebook.txt");

// Adds accessors for the three help windows and helpers that drive them as a user would. TearDown
// clears FileFaultHook before the base teardown runs, so an I/O error a test injected does not
// touch the teardown or later tests.
struct HelpWindows : test::MainWindowTest {
    void TearDown() override
    {
        FileFaultHook = nullptr;
        test::MainWindowTest::TearDown();
    }
    // Each accessor casts the window's global instance. The tests use a null result to tell that
    // the window is not open, or has been destroyed after a close.
    frmAbout* about() const { return qobject_cast<frmAbout*>(FrmAboutInst.data()); }
    frmGuida* guide() const { return qobject_cast<frmGuida*>(FrmGuidaInst.data()); }
    frmBloccoNote* notebook() const { return qobject_cast<frmBloccoNote*>(FrmBloccoNoteInst.data()); }
    // Delivers pending DeferredDelete events, so a window scheduled with deleteLater is really
    // destroyed before the next check and its accessor turns null.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static void closeWindow(ChildWindow* w)
    {
        w->close();
        settle();
    }
    // Sends one KeyPress per character and no KeyRelease, so the widget inserts by the event's
    // text. A newline goes as Key_Return with text "\r", as the Return key sends it; every other
    // character goes with key 0 and only its text. "a\nb" makes three events.
    static void type(QWidget* w, const QString& text)
    {
        for (const QChar c : text) {
            const int key = c == QLatin1Char('\n') ? Qt::Key_Return : 0;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == QLatin1Char('\n') ? QStringLiteral("\r") : QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    // The first line the guide shows at its top.
    int topLine() const { return guide()->Text1->cursorForPosition(QPoint(2, 2)).blockNumber(); }
    // Double-clicks the word `word` at its first occurrence from `from` in the guide.
    void doubleClick(const QString& word, int from = 0)
    {
        // Selects `word` at its first occurrence at or after `from`, then calls the double-click
        // handler directly. The handler reads the current selection, so the cursor must be set
        // first.
        const QString text = guide()->Text1->toPlainText();
        const int at = static_cast<int>(text.indexOf(word, from));
        // A word missing from the text fails here; because ASSERT returns from this void helper,
        // the handler is not called.
        ASSERT_GE(at, 0) << word.toStdString();
        QTextCursor cursor(guide()->Text1->document());
        cursor.setPosition(at);
        cursor.setPosition(at + static_cast<int>(word.size()), QTextCursor::KeepAnchor);
        guide()->Text1->setTextCursor(cursor);
        guide()->Text1_DblClick();
    }
};

// The shipped guides, as the repository holds them.
QByteArray ShippedGuide(const QString& name)
{
    // The guides folder is found relative to the source folder given at compile time. A file that
    // cannot be opened gives an empty array, so the caller's size check fails instead of reading
    // further.
    QFile f(QStringLiteral(VARUDOR40_SOURCE_DIR "/../guides/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool IsUnderline(const QString& line)
{
    // True only for a non-empty line made wholly of '-' or wholly of '='. "----" passes; "--=-"
    // and "" do not.
    return !line.isEmpty() && (line.count(QLatin1Char('-')) == line.size() || line.count(QLatin1Char('=')) == line.size());
}

} // namespace

TEST_F(HelpWindows, AboutBoxNamesTheProgramAndClosesWithOk)
{
    OpenMain();
    // Help > About, through the menu action as a click would trigger it.
    item("mnuInfo")->trigger();
    ASSERT_NE(about(), nullptr);
    EXPECT_EQ(about()->windowTitle(), "About Varudor40");
    EXPECT_EQ(about()->lblTitolo->text().split(QLatin1Char('\n')),
              QStringList({LangText(129), QStringLiteral("Varudor40"), LangText(131)}));
    EXPECT_EQ(about()->Tag, QByteArray("\x1d\0   ", 5));
    // Only one About box at a time: its menu item stays disabled while it is open.
    EXPECT_FALSE(enabled("mnuInfo"));
    EXPECT_EQ(OtherWinCount, 1);
    // WinLayout's State for the window is 1 while it is open and 0 once closed. OtherWinCount
    // counts these windows.
    EXPECT_EQ(WinLayout[WinAbout].State, 1) << "Cascade finds it open";
    EXPECT_EQ(about()->TopTwips(), 0);
    EXPECT_EQ(about()->LeftTwips(), 0);
    EXPECT_EQ(main->ActiveChild(), about());

    about()->cmdOK->click();
    // cmdOK only closes the box; settle() is what lets the deferred deletion null the accessor.
    settle();
    EXPECT_EQ(about(), nullptr);
    EXPECT_TRUE(enabled("mnuInfo"));
    EXPECT_EQ(OtherWinCount, 0);
    EXPECT_EQ(WinLayout[WinAbout].State, 0) << "Cascade leaves it out";
}

// The guide viewer must show the whole file, whatever its length, and take the guide of the run's
// language.
TEST_F(HelpWindows, GuideOfTheLanguageOfTheRunIsReadWhole)
{
    // Longer than the 35400 characters a guide once had room for, with 8-bit text.
    QByteArray english = "English guide\r\n";
    // CR LF line ends and a length past 50000 bytes. GuideTextOf gives the expected shown text.
    while (english.size() < 50000)
        english += "A line of the English guide, long enough to fill the text.\r\n";
    english += "The end.";
    file(GuideEn, english);
    file(GuideIt, "Guida italiana\r\nperch\xC3\xA9\r\n");
    OpenMain();

    item("mnuGuida")->trigger();
    ASSERT_NE(guide(), nullptr);
    EXPECT_EQ(guide()->Text1->toPlainText(), GuideTextOf(english)) << "shown whole";
    EXPECT_TRUE(guide()->Text1->toPlainText().endsWith(QStringLiteral("The end.")));
    EXPECT_EQ(guide()->windowTitle(), "Varudor40 - Morvek v 4.0  - User's Guide");
    EXPECT_TRUE(guide()->Text1->isReadOnly());
    // The global GuideText is empty once the viewer has taken the text, and again after the second
    // opening.
    EXPECT_EQ(GuideText, QString()) << "the viewer took the text";
    EXPECT_TRUE(enabled("mnuGuida"));
    EXPECT_EQ(OtherWinCount, 1);
    EXPECT_EQ(WinLayout[WinGuide].State, 1);
    // 9600 twips is the width the viewer opens with.
    EXPECT_EQ(guide()->WidthTwips(), 9600);
    EXPECT_EQ(guide()->TopTwips(), 0);
    EXPECT_TRUE(boxes.shown().empty());

    // Chosen again: the guide is read again and the one viewer comes to the front.
    const QPointer<frmGuida> first = guide();
    item("mnuGuida")->trigger();
    EXPECT_EQ(guide(), first.data());
    EXPECT_EQ(OtherWinCount, 1);
    EXPECT_EQ(GuideText, QString());

    // The Guide item stays enabled while the viewer is open, unlike About and Notebook; closing
    // the viewer only clears its layout state and count.
    closeWindow(guide());
    EXPECT_EQ(WinLayout[WinGuide].State, 0);
    EXPECT_EQ(OtherWinCount, 0);
    EXPECT_TRUE(enabled("mnuGuida"));

    // Italian: the Italian guide, with its accented letters.
    SetLanguage(1);
    item("mnuGuida")->trigger();
    ASSERT_NE(guide(), nullptr);
    // The CR LF ends come through as "\n", and the accented letter is read from UTF-8.
    EXPECT_EQ(guide()->Text1->toPlainText(), QStringLiteral("Guida italiana\nperché\n"));
    EXPECT_EQ(guide()->windowTitle(), "Varudor40 - Morvek v 4.0  - Guida Utente");
}

TEST_F(HelpWindows, MissingGuideShowsFileNotFoundAndNoViewer)
{
    // The run is English, so GuideEn is the file looked for and it is absent.
    file(GuideIt, "Guida\r\n"); // only the other language's guide is there
    OpenMain();
    item("mnuGuida")->trigger();
    EXPECT_EQ(guide(), nullptr);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File not found");
    EXPECT_EQ(boxes.shown()[0].title, "Opening Varudor40-UserGuide.txt");
    EXPECT_EQ(OtherWinCount, 0);

    // A folder in the guide's place cannot be read either.
    boxes.clear();
    // A directory with the guide's name makes the open fail; the same "File not found" text is
    // shown.
    ASSERT_TRUE(QDir(folder.folder()).mkdir(GuideEn));
    item("mnuGuida")->trigger();
    EXPECT_EQ(guide(), nullptr);
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("File not found")});
}

TEST_F(HelpWindows, DoubleClickOnAContentsLineShowsItsHeadingAtTheTop)
{
    QByteArray text = "Guide\r\n\r\nContents\r\n  1. Starting\r\n  2. Playing\r\n\r\n1. Starting\r\n----\r\n";
    for (int i = 0; i < 80; ++i)
        text += "some text about starting\r\n";
    text += "2. Playing\r\n----\r\n";
    for (int i = 0; i < 80; ++i)
        text += "some text about playing\r\n";
    file(GuideEn, text);
    OpenMain();
    item("mnuGuida")->trigger();
    ASSERT_NE(guide(), nullptr);
    // The viewer must show more than a few lines for the top-line checks to mean anything.
    ASSERT_GT(guide()->VisibleLines(), 5);

    doubleClick(QStringLiteral("Playing"));
    EXPECT_EQ(guide()->Text1->textCursor().blockNumber(), 88);
    EXPECT_EQ(guide()->Text1->textCursor().positionInBlock(), 0);
    EXPECT_EQ(topLine(), 88);

    doubleClick(QStringLiteral("Starting"));
    EXPECT_EQ(guide()->Text1->textCursor().blockNumber(), 6);
    EXPECT_EQ(topLine(), 6) << "scrolled back up";

    // The heading itself: nothing further down ends like it: to the start.
    doubleClick(QStringLiteral("Playing"), static_cast<int>(guide()->Text1->toPlainText().indexOf(QStringLiteral("2. Playing\n----"))));
    EXPECT_EQ(guide()->Text1->textCursor().position(), 0);
    EXPECT_EQ(topLine(), 0);
}

// Checks the guides in the repository, without a main window: their line ends, their encoding,
// their width, and that each contents line jumps to its heading.
TEST(ShippedGuides, EveryContentsLineJumpsToItsHeading)
{
    for (const QString& name : {GuideEn, GuideIt}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ShippedGuide(name);
        ASSERT_GT(bytes.size(), 10000) << "a real guide";
        // CR LF line ends throughout, and UTF-8 text.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
        EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
        // A UTF-8 round trip that gives back the same bytes shows the file is valid UTF-8.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);

        const QString text = GuideTextOf(bytes);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The headings: lines underlined with "-" (the title and the contents use "=").
        QStringList headings;
        // A heading is a non-empty line whose next line is an underline starting with '-'. Its
        // underline must be exactly as long as the heading.
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (!lines[i].isEmpty() && lines[i + 1].startsWith(QLatin1Char('-')) && IsUnderline(lines[i + 1])) {
                headings << lines[i];
                EXPECT_EQ(lines[i + 1].size(), lines[i].size()) << lines[i].toStdString();
            }
        // The contents: the indented lines after the first "=" underline but the title's.
        int first = -1;
        for (int i = 2; i + 1 < lines.size() && first < 0; ++i)
            if (IsUnderline(lines[i + 1]) && lines[i + 1].startsWith(QLatin1Char('=')))
                first = i + 2;
        ASSERT_GT(first, 0);
        QStringList contents;
        // `offset` is the character position of line `first` in `text`: each earlier line's length
        // plus 1 for its '\n'.
        qsizetype offset = 0;
        for (int i = 0; i < first; ++i)
            offset += lines[i].size() + 1;
        for (int i = first; i < lines.size(); ++i) {
            const QString& line = lines[i];
            // Blank lines before the first entry are skipped. The first blank line after an entry
            // ends the contents list.
            if (line.trimmed().isEmpty()) {
                if (!contents.isEmpty())
                    break;
                offset += line.size() + 1;
                continue;
            }
            contents << line.trimmed();
            // A double-click on the last word of the line.
            const qsizetype word = line.lastIndexOf(QLatin1Char(' ')) + 1;
            // The last argument, 30, is the count of visible lines. The expected top line below
            // uses it as lastLine - 29.
            const auto jump = GuideJump(text, static_cast<int>(offset + word), static_cast<int>(line.size() - word), 30);
            ASSERT_TRUE(jump.has_value()) << line.toStdString();
            // Bounds of the line holding the caret, to check that the jump lands on a heading
            // line, compared trimmed.
            const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), jump->caret - 1) + 1;
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), jump->caret);
            // The number of '\n' before the caret is the 0-based line index of the match.
            const int matchLine = static_cast<int>(text.left(jump->caret).count(QLatin1Char('\n')));
            EXPECT_EQ(text.mid(lineStart, lineEnd - lineStart), line.trimmed()) << "lands on the heading itself";
            EXPECT_TRUE(matchLine + 1 < lines.size() && IsUnderline(lines[matchLine + 1])) << line.toStdString();
            const int lastLine = static_cast<int>(lines.size()) - 1;
            EXPECT_EQ(jump->topLine, std::min(matchLine, lastLine - 29)) << "the heading at the top, as far as the text allows";
            offset += line.size() + 1;
        }
        EXPECT_EQ(contents, headings) << "the contents list every chapter, in order";
        EXPECT_GE(contents.size(), 10);
        for (const QString& line : lines)
            EXPECT_LE(line.size(), 72) << "fits the viewer: " << line.toStdString();
    }
}

TEST_F(HelpWindows, NotebookKeepsItsTextBetweenOpenings)
{
    OpenMain();
    item("mnuBloccoNote")->trigger();
    ASSERT_NE(notebook(), nullptr);
    EXPECT_EQ(notebook()->windowTitle(), "Notebook");
    EXPECT_EQ(notebook()->Text1->toPlainText(), QString());
    // Opening reads only: with no notebook file, none is made until a close writes one.
    EXPECT_FALSE(folder.exists(Notebook)) << "opening creates nothing";
    EXPECT_FALSE(enabled("mnuBloccoNote"));
    EXPECT_EQ(OtherWinCount, 1);
    EXPECT_EQ(WinLayout[WinNotebook].State, 1);
    EXPECT_EQ(notebook()->Tag, WinDocTool(WinNotebook));

    // Typed with two inner and two trailing blanks, and a non-ASCII letter.
    type(notebook()->Text1, QStringLiteral("Gig  list\nè ok  "));
    EXPECT_EQ(notebook()->Text1->toPlainText(), QStringLiteral("Gig  list\nè ok  "));
    closeWindow(notebook());
    EXPECT_EQ(notebook(), nullptr);
    EXPECT_TRUE(enabled("mnuBloccoNote"));
    EXPECT_EQ(OtherWinCount, 0);
    EXPECT_EQ(WinLayout[WinNotebook].State, 0);
    const QByteArray written = folder.read(Notebook);
    // The file is always written at its full length, NotebookLen bytes, padded with blanks.
    ASSERT_EQ(written.size(), NotebookLen);
    // "\n" is stored as CR LF and è as one byte. The text is 11 + 6 = 17 bytes; its last two are
    // the typed blanks, so from offset 16 on everything is blank.
    EXPECT_TRUE(written.startsWith("Gig  list\r\n\xE8 ok  "));
    EXPECT_EQ(written.mid(16), QByteArray(NotebookLen - 16, ' '));

    item("mnuBloccoNote")->trigger();
    ASSERT_NE(notebook(), nullptr);
    // Trailing blanks are trimmed on reading, since typed blanks cannot be told from the padding.
    EXPECT_EQ(notebook()->Text1->toPlainText(), QStringLiteral("Gig  list\nè ok")) << "trailing blanks not restored";
}

TEST_F(HelpWindows, NotebookTakesOnlyWhatItsFileCanHold)
{
    OpenMain();
    item("mnuBloccoNote")->trigger();
    ASSERT_NE(notebook(), nullptr);
    QPlainTextEdit* text = notebook()->Text1;
    // Characters the notebook's single-byte encoding cannot hold are dropped as they are typed.
    type(text, QStringLiteral("5€♪ ok"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("5 ok"));

    // Full: 31998 bytes and one line end (two bytes) leave no room.
    text->setPlainText(QString(NotebookLen - 3, QLatin1Char('x')) + QLatin1Char('\n'));
    text->moveCursor(QTextCursor::End);
    type(text, QStringLiteral("yz"));
    EXPECT_EQ(NotebookByteCount(text->toPlainText()), NotebookLen);
    EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("\ny")));
    // Return needs two bytes for CR LF and is refused.
    type(text, QStringLiteral("\n"));
    EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("\ny")));

    // A paste is cut where the record ends; it may replace the selection.
    QApplication::clipboard()->setText(QStringLiteral("ab€c"));
    text->moveCursor(QTextCursor::End);
    // Replacing "y" frees one byte, so of the pasted "ab€c" only "a" goes in.
    text->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor); // "y" selected
    text->paste();
    EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("\na"))) << text->toPlainText().right(5).toStdString();
    // NotebookText holds the bytes the box's text would be written as.
    EXPECT_EQ(notebook()->NotebookText, NotebookBytes(text->toPlainText()));
}

TEST_F(HelpWindows, NotebookThatCannotBeWrittenTriesAgainAtEveryClose)
{
    // While on, the hook gives EIO for any path ending in "Notebook.txt" and 0 for every other
    // path, so only the notebook's file I/O fails.
    const auto diskFails = [](bool fails) {
        FileFaultHook = fails ? [](const QString& path) { return path.endsWith(QLatin1String("Notebook.txt")) ? EIO : 0; }
                              : FileFaultHook = nullptr;
    };
    // Uses ASSERT, so the callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test when the
    // window does not open.
    const auto openAndType = [this](const QString& text) {
        item("mnuBloccoNote")->trigger();
        ASSERT_NE(notebook(), nullptr);
        notebook()->Text1->moveCursor(QTextCursor::End);
        type(notebook()->Text1, text);
    };
    file(Notebook, NotebookBytes(QStringLiteral("old notes")));
    OpenMain();
    ASSERT_NO_FATAL_FAILURE(openAndType(QStringLiteral(", new")));

    // The first close shows the message and keeps the notebook open, so the text can be copied.
    diskFails(true);
    // A plain close() rather than closeWindow(), because the window is expected to stay.
    notebook()->close();
    settle();
    ASSERT_NE(notebook(), nullptr);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Disk writing error");
    EXPECT_EQ(boxes.shown()[0].title, "Notebook");
    EXPECT_FALSE(enabled("mnuBloccoNote"));
    // The failed write leaves the old file as it was.
    EXPECT_EQ(folder.read(Notebook), NotebookBytes(QStringLiteral("old notes"))) << "the old notebook is whole";
    // The next close tries again, and now the disk takes it.
    diskFails(false);
    closeWindow(notebook());
    EXPECT_EQ(notebook(), nullptr);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(folder.read(Notebook), NotebookBytes(QStringLiteral("old notes, new")));
    EXPECT_TRUE(enabled("mnuBloccoNote"));

    // A close that fails again says so again and goes through.
    ASSERT_NO_FATAL_FAILURE(openAndType(QStringLiteral(" lost")));
    diskFails(true);
    boxes.clear();
    // After a failed close, the second close shows the error again and closes anyway; " lost" is
    // never written.
    notebook()->close();
    settle();
    ASSERT_NE(notebook(), nullptr);
    closeWindow(notebook());
    EXPECT_EQ(notebook(), nullptr);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{QStringLiteral("Disk writing error"), QStringLiteral("Disk writing error")}));
    EXPECT_EQ(folder.read(Notebook), NotebookBytes(QStringLiteral("old notes, new")));

    // After a failed close the program's exit tries again too.
    diskFails(false);
    ASSERT_NO_FATAL_FAILURE(openAndType(QStringLiteral(" at exit")));
    diskFails(true);
    boxes.clear();
    // A failed close keeps the window open, and CloseMain then writes the notebook while the disk
    // works.
    notebook()->close();
    settle();
    ASSERT_NE(notebook(), nullptr);
    diskFails(false);
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("Disk writing error")});
    EXPECT_EQ(folder.read(Notebook), NotebookBytes(QStringLiteral("old notes, new at exit")));
}

TEST_F(HelpWindows, NotebookThatCannotBeWrittenAtExitSaysSoAndTheExitGoesOn)
{
    file(Notebook, NotebookBytes(QStringLiteral("old notes")));
    OpenMain();
    item("mnuBloccoNote")->trigger();
    ASSERT_NE(notebook(), nullptr);
    notebook()->Text1->moveCursor(QTextCursor::End);
    type(notebook()->Text1, QStringLiteral("!"));
    // The error is injected only after the text is typed, so opening reads normally and only the
    // exit's write fails.
    FileFaultHook = [](const QString& path) { return path.endsWith(QLatin1String("Notebook.txt")) ? EIO : 0; };
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("Disk writing error")});
    // The exit goes on, and the old notes stay as they were.
    EXPECT_EQ(folder.read(Notebook), NotebookBytes(QStringLiteral("old notes")));
}

namespace {

// Notes written elsewhere: `lines` lines, "line 00001" and the line end.
QByteArray OutsideNotes(int lines, const QByteArray& lineEnd)
{
    // Each line is "line " plus a five-digit number: 10 bytes plus the line end, so 11 bytes with
    // "\n" or "\r" and 12 with "\r\n".
    QByteArray bytes;
    for (int i = 1; i <= lines; ++i)
        bytes += "line " + QByteArray::number(i).rightJustified(5, '0') + lineEnd;
    return bytes;
}

} // namespace

TEST_F(HelpWindows, NotebookOpenedAndClosedWithoutAChangeWritesNothing)
{
    // Every byte value except CR and LF: 254 bytes.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            everyByte += static_cast<char>(b);
    struct Case {
        const char* name;
        QByteArray file;
        // Each outside line shows as 10 characters plus '\n', hence 11 per line whatever the
        // file's line end. "notes  " shows as 5 because trailing blanks are trimmed.
        int shownChars; // what the notebook shows of it
    } const cases[] = {
        // 2900 lines with LF line ends: 31900 bytes, which CR LF line ends would take past 32000.
        {"LF line ends", OutsideNotes(2900, "\n"), 2900 * 11},
        {"lone CR line ends", OutsideNotes(2900, "\r"), 2900 * 11},
        {"a text past 32000 bytes", OutsideNotes(4000, "\r\n"), 4000 * 11},
        {"a no-break space", QByteArray("a\xA0z"), 3},
        {"every byte but the line ends", everyByte, 254},
        {"blanks at the end, not filled up", QByteArray("notes  "), 5},
    };
    OpenMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file(Notebook, c.file);
        item("mnuBloccoNote")->trigger();
        ASSERT_NE(notebook(), nullptr);
        EXPECT_EQ(NotebookBoxText(notebook()->Text1).size(), c.shownChars);
        EXPECT_FALSE(notebook()->Text1->isReadOnly());
        closeWindow(notebook());
        ASSERT_EQ(notebook(), nullptr);
        // With no edit, the file is left byte for byte, including its line ends and a length past
        // NotebookLen.
        EXPECT_EQ(folder.read(Notebook), c.file);
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(HelpWindows, NotebookEditedKeepsTheFilesLineEndsAndBytes)
{
    struct Case {
        const char* name;
        QByteArray file;
        QByteArray written; // after "!" is typed at the end
    } const cases[] = {
        {"LF line ends", OutsideNotes(2900, "\n"), OutsideNotes(2900, "\n") + "!"},
        {"lone CR line ends", OutsideNotes(2900, "\r"), OutsideNotes(2900, "\r") + "!"},
        {"CR LF line ends", QByteArray("a\r\nb"), QByteArray("a\r\nb!")},
        {"a no-break space", QByteArray("a\xA0z"), QByteArray("a\xA0z!")},
    };
    OpenMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file(Notebook, c.file);
        item("mnuBloccoNote")->trigger();
        ASSERT_NE(notebook(), nullptr);
        QPlainTextEdit* text = notebook()->Text1;
        text->moveCursor(QTextCursor::End);
        type(text, QStringLiteral("!"));
        closeWindow(notebook());
        ASSERT_EQ(notebook(), nullptr);
        const QByteArray written = folder.read(Notebook);
        // After an edit the file is written padded to NotebookLen. LF notes stay LF: 2900 × 11 + 1
        // = 31901 bytes, which fits.
        ASSERT_EQ(written.size(), NotebookLen);
        EXPECT_EQ(written.left(c.written.size()), c.written);
        EXPECT_EQ(written.mid(c.written.size()), QByteArray(NotebookLen - c.written.size(), ' '));
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(HelpWindows, NotebookTextThatNoLongerFitsIsNotDroppedWithoutAWord)
{
    // 3000 lines of 12 bytes: 36000 bytes, 4000 more than the record holds.
    const QByteArray notes = OutsideNotes(3000, "\r\n");
    file(Notebook, notes);
    OpenMain();
    item("mnuBloccoNote")->trigger();
    ASSERT_NE(notebook(), nullptr);
    QPlainTextEdit* text = notebook()->Text1;
    ASSERT_EQ(NotebookBoxText(text), NotebookTextOf(notes));
    // Nothing can be typed into a full notebook; a line deleted is a change.
    text->moveCursor(QTextCursor::End);
    type(text, QStringLiteral("x"));
    EXPECT_EQ(NotebookBoxText(text), NotebookTextOf(notes));
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(text, &backspace); // the last line end
    // The backspace removes one shown '\n', which stands for the two bytes CR LF: 36000 - 2 =
    // 35998.
    ASSERT_EQ(NotebookByteCount(NotebookBoxText(text)), 36000 - 2);

    // The close says by how much the text is too long, and the notebook stays open.
    notebook()->close();
    settle();
    ASSERT_NE(notebook(), nullptr);
    // 3998 is 35998 less the 32000 bytes the file holds.
    const QString tooLong =
        QStringLiteral("The notebook text is 3998 bytes longer than the 32000 its file holds: shorten it, it has not been saved");
    EXPECT_EQ(boxTexts(), std::vector<QString>{tooLong});
    EXPECT_EQ(boxes.shown()[0].title, "Notebook");
    EXPECT_EQ(folder.read(Notebook), notes);

    // Shortened to its first 2666 lines (31992 bytes), it is written.
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(2666 * 11);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(text, &del);
    closeWindow(notebook());
    EXPECT_EQ(notebook(), nullptr);
    EXPECT_EQ(boxes.shown().size(), 1u);
    const QByteArray written = folder.read(Notebook);
    ASSERT_EQ(written.size(), NotebookLen);
    // The first 2666 lines keep their CR LF ends, and the blanks fill the rest up to NotebookLen.
    EXPECT_EQ(written, notes.left(2666 * 12) + QByteArray(NotebookLen - 2666 * 12, ' '));

    // Too long at the program's exit: said, nothing written, the exit goes on.
    file(Notebook, notes);
    item("mnuBloccoNote")->trigger();
    ASSERT_NE(notebook(), nullptr);
    notebook()->Text1->moveCursor(QTextCursor::End);
    // The same backspace makes the text a change again, so the exit tries to write and finds it
    // too long.
    QApplication::sendEvent(notebook()->Text1, &backspace);
    boxes.clear();
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(boxTexts(), std::vector<QString>{tooLong});
    EXPECT_EQ(folder.read(Notebook), notes);
}

TEST_F(HelpWindows, NotebookThatCannotBeReadOpensLockedAndWritesNothing)
{
    file(Notebook, NotebookBytes(QStringLiteral("precious notes")));
    // The read error is in place before the notebook opens, so its read fails.
    FileFaultHook = [](const QString& path) { return path.endsWith(QLatin1String("Notebook.txt")) ? EIO : 0; };
    OpenMain();
    item("mnuBloccoNote")->trigger();
    ASSERT_NE(notebook(), nullptr);
    EXPECT_EQ(boxes.shown().size(), 1u) << "the read error is shown";
    // A notebook that could not be read opens read-only. Its close writes nothing, even with the
    // disk working again, so the file keeps its notes.
    EXPECT_TRUE(notebook()->Text1->isReadOnly());
    FileFaultHook = nullptr;
    closeWindow(notebook());
    EXPECT_EQ(notebook(), nullptr);
    EXPECT_EQ(folder.read(Notebook), NotebookBytes(QStringLiteral("precious notes")));
}
