// The guide's jump from a contents line to its heading, the decoding of the guide file, and
// the notebook's file and typing rules, all without windows.
#include "mainwin/guidetext.h"
#include "mainwin/notebooktext.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

using namespace v40;

namespace {

// The line (0-based) holding offset `pos`, counting CR, LF and CR LF as one line end each.
int LineOf(const QString& text, qsizetype pos)
{
    QString head = text.left(pos);
    head.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return static_cast<int>(head.count(QLatin1Char('\n')) + head.count(QLatin1Char('\r')));
}

// A small guide with the line ends given: a contents list, then the chapters.
QString Guide(const QString& eol)
{
    const QStringList lines = {
        QStringLiteral("Contents"),          // 0
        QStringLiteral("  1. Intro"),        // 1
        QStringLiteral("  2. Play"),         // 2
        QStringLiteral("  3. Keys"),         // 3
        QString(),                           // 4
        QStringLiteral("1. Intro"),          // 5
        QStringLiteral("see 2. Player"),     // 6: ends otherwise, no match for "2. Play"
        QStringLiteral("text"),              // 7
        QStringLiteral("     2. Play"),      // 8: indented heading
        QStringLiteral("text"),              // 9
        QStringLiteral("3. Keys"),           // 10
        QStringLiteral("last"),              // 11, no line end after it
    };
    return lines.join(eol);
}

struct JumpCase {
    const char* name;
    const char* eol;
    const char* clickedWord; // the word double-clicked: its first occurrence after `after`
    const char* after;       // text before the click (its first occurrence), "" = from start
    int visibleLines;
    int expectLine;          // line of the caret, -1 for no jump at all
    int expectTop;
};

} // namespace

TEST(GuideJump, ContentsLinesJumpToTheirHeadings)
{
    const JumpCase cases[] = {
        // The heading comes to the top when enough text follows it.
        {"contents line to heading", "\r\n", "Intro", "", 3, 5, 5},
        // Indentation before the heading does not matter; "2. Player" does not end like the key.
        {"indented heading", "\r\n", "Play", "", 2, 8, 8},
        // Near the end the view stops at the last line: 12 lines, 5 shown, top 7.
        {"near the end", "\r\n", "Keys", "", 5, 10, 7},
        {"near the end, one visible line", "\r\n", "Keys", "", 1, 10, 10},
        // Only text after the click is searched: the heading itself finds nothing below it.
        {"heading itself", "\r\n", "Intro", "  3. Keys", 3, 0, 0},
        // The first line (no line end before it) names nothing found later: to the start.
        {"first line", "\r\n", "Contents", "", 3, 0, 0},
        // The last line (no line end after it).
        {"last line", "\r\n", "last", "", 3, 0, 0},
        // A line in the middle of a paragraph with no repeat: to the start.
        {"no match", "\r\n", "Player", "", 3, 0, 0},
        // LF-only and CR-only text behave as CR LF text does.
        {"LF text", "\n", "Intro", "", 3, 5, 5},
        {"LF text near the end", "\n", "Keys", "", 5, 10, 7},
        {"CR text", "\r", "Play", "", 2, 8, 8},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = Guide(QString::fromLatin1(c.eol));
        const qsizetype from = QString::fromLatin1(c.after).isEmpty() ? 0 : text.indexOf(QString::fromLatin1(c.after)) + 1;
        const qsizetype word = text.indexOf(QString::fromLatin1(c.clickedWord), from);
        ASSERT_GE(word, 0);
        const auto jump = GuideJump(text, static_cast<int>(word), static_cast<int>(qstrlen(c.clickedWord)), c.visibleLines);
        ASSERT_TRUE(jump.has_value());
        EXPECT_EQ(LineOf(text, jump->caret), c.expectLine);
        EXPECT_EQ(jump->topLine, c.expectTop);
        if (c.expectLine > 0) {
            // The caret stands on the heading's first character, after any indentation.
            EXPECT_NE(text[jump->caret], QLatin1Char(' '));
            EXPECT_TRUE(jump->caret == 0 || text[jump->caret - 1] == QLatin1Char(' ')
                        || text[jump->caret - 1] == QLatin1Char('\n') || text[jump->caret - 1] == QLatin1Char('\r'));
        }
    }
}

TEST(GuideJump, MatchEndsAtTheEndOfTheTextAndOddInputIsSafe)
{
    // A heading in the last line, without a line end after it.
    const QString text = QStringLiteral("Index\r\n  Tail\r\nbody\r\nTail");
    const auto jump = GuideJump(text, static_cast<int>(text.indexOf(QStringLiteral("Tail"))), 4, 10);
    ASSERT_TRUE(jump.has_value());
    EXPECT_EQ(jump->caret, text.lastIndexOf(QStringLiteral("Tail")));
    EXPECT_EQ(jump->topLine, 0) << "four lines fit in the view: nothing to scroll";

    // A blank line names nothing: no jump.
    EXPECT_FALSE(GuideJump(QStringLiteral("a\r\n\r\nb"), 3, 0, 5).has_value());
    EXPECT_FALSE(GuideJump(QStringLiteral("a\r\n   \r\na"), 4, 0, 5).has_value());
    EXPECT_FALSE(GuideJump(QString(), 0, 0, 5).has_value());

    // Positions outside the text are clamped, never read.
    EXPECT_FALSE(GuideJump(QStringLiteral("abc\n"), 1000, 50, 5).has_value()) << "past the end: the empty last line";
    const auto start = GuideJump(QStringLiteral("abc\nabc"), -7, -3, 0);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->caret, 4);
    EXPECT_EQ(start->topLine, 1);
}

TEST(GuideText, DecodesUtf8Or8BitWithLfLineEnds)
{
    EXPECT_EQ(GuideTextOf(QByteArray("Citt\xC3\xA0\r\nperch\xC3\xA9\r\n")), QStringLiteral("Città\nperché\n"));
    EXPECT_EQ(GuideTextOf(QByteArray("Citt\xE0\rx\ny")), QStringLiteral("Città\nx\ny")) << "8-bit text";
    EXPECT_EQ(GuideTextOf(QByteArray()), QString());
}

TEST(NotebookText, RecordHoldsTheTextFilledWithBlanks)
{
    const QString text = QStringLiteral("Set list:\n  1. Intro  \n\n2. Ballad è   ");
    const QByteArray record = NotebookBytes(text);
    ASSERT_EQ(record.size(), NotebookLen);
    const QByteArray written = "Set list:\r\n  1. Intro  \r\n\r\n2. Ballad \xE8   ";
    EXPECT_EQ(record.left(written.size()), written);
    EXPECT_EQ(record.mid(written.size()), QByteArray(NotebookLen - written.size(), ' '));
    EXPECT_EQ(NotebookByteCount(text), written.size());

    // Read back: the blanks at the very end are gone, inner blanks and line ends stay.
    EXPECT_EQ(NotebookTextOf(record), QStringLiteral("Set list:\n  1. Intro  \n\n2. Ballad è"));
    EXPECT_EQ(NotebookTextOf(NotebookBytes(QStringLiteral("last line\n"))), QStringLiteral("last line\n"));
    EXPECT_EQ(NotebookTextOf(QByteArray()), QString());
    EXPECT_EQ(NotebookTextOf(QByteArray("a\nb\rc")), QStringLiteral("a\nb\nc")) << "a file written elsewhere";
    EXPECT_EQ(NotebookTextOf(QByteArray(NotebookLen + 10, 'x')).size(), NotebookLen + 10) << "a longer file shows whole";

    // A longer text is not cut (the window says it does not fit), and a character the file
    // cannot hold becomes "?".
    EXPECT_EQ(NotebookBytes(QString(NotebookLen + 5, QLatin1Char('y'))), QByteArray(NotebookLen + 5, 'y'));
    EXPECT_EQ(NotebookBytes(QStringLiteral("5 €")).left(4), QByteArray("5 ? "));
    EXPECT_EQ(NotebookBytes(QStringLiteral("5\xA0\xFF")).left(4), QByteArray("5\xA0\xFF ")) << "every 8-bit byte";
}

TEST(NotebookText, AFileKeepsItsOwnLineEnds)
{
    struct Case {
        QByteArray file;
        QByteArray lineEnd;
    } const cases[] = {
        {"a\r\nb\nc", "\r\n"}, {"a\nb\r\nc", "\n"}, {"a\rb\r\nc", "\r"}, {"a\r", "\r"},
        {"\nb", "\n"},          {"abc", "\r\n"},       {"", "\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotebookLineEndOf(c.file), c.lineEnd) << c.file.toStdString();

    // Read and written back with its own line ends, a file comes back byte for byte.
    for (const QByteArray& file : {QByteArray("one\ntwo\n\nthree"), QByteArray("one\rtwo\r\rthree"),
                                   QByteArray("one\r\ntwo\r\n\r\nthree")}) {
        const QByteArray lineEnd = NotebookLineEndOf(file);
        const QString text = NotebookTextOf(file);
        EXPECT_EQ(NotebookTextBytes(text, lineEnd), file);
        EXPECT_EQ(NotebookByteCount(text, static_cast<int>(lineEnd.size())), file.size());
    }
    // With one-byte line ends a line end fits into one free byte.
    EXPECT_EQ(NotebookInsertable(QStringLiteral("ab\ncd"), 3, 1), QStringLiteral("ab\n"));
}

TEST(NotebookText, OnlyWhatTheFileCanHoldMayBeTyped)
{
    struct Case {
        QString insert;
        int room;
        QString expect;
    } const cases[] = {
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
        {QStringLiteral("àèìòù ß"), 10, QStringLiteral("àèìòù ß")},
        {QStringLiteral("10 € ♪"), 10, QStringLiteral("10  ")},
        {QStringLiteral("ab\r\ncd"), 10, QStringLiteral("ab\ncd")},
        {QStringLiteral("ab\ncd"), 4, QStringLiteral("ab\n")},
        {QStringLiteral("ab\ncd"), 3, QStringLiteral("ab")}, // a line end takes two bytes
        {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("x"), -3, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert.toStdString());
        EXPECT_EQ(NotebookInsertable(c.insert, c.room), c.expect);
    }
}
