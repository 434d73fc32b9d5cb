/*
 * Tests the message layer. ErrMsg, StatusMsg and the question helpers pick a text by code from the
 * resource table in the current language, put one argument in place of the first underscore, and
 * show it through a recorded message box or the status-line sink. SetLanguage changes the table
 * offset as well as the box buttons and the toolkit's own texts. Each test restores language 1 so
 * later tests start from the same state.
 */
#include "base/messages.h"
#include "platform/filedialogs.h"
#include "platform/messageboxes.h"
#include "resources/texttable.h"
#include "support/recordingmessageboxes.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace v40;
using v40::test::RecordingMessageBoxes;

namespace {

// Sets language 1 again on destruction, so one case's language cannot leak into the next case or
// test.
struct LanguageGuard {
    explicit LanguageGuard(int lang) { SetLanguage(lang); }
    ~LanguageGuard() { SetLanguage(1); }
};

struct SubstCase {
    int lang;
    int code;
    const char* subst;
    const char* expected;
};

} // namespace

TEST(Messages, ErrMsgSubstitutesTheFirstUnderscore)
{
    // For code 1 the substitution is the whole message in either language. For code 6 an empty
    // substitution just removes the underscore, so the words around it join.
    const SubstCase cases[] = {
        {1, 1, "Composed text (Cod Err: 104)", "Composed text (Cod Err: 104)"},
        {2, 1, "Composed text", "Composed text"},
        {1, 4, "song.arr", "Formato dati song.arr errato"},
        {2, 4, "song.arr", "Error reading song.arr"},
        {1, 5, "a_b", "File a_b assente"}, // a "_" inside the substitution stays
        {2, 27, "ignored", "File not found"}, // no "_": the substitution is ignored
        {2, 6, "", "File d40DBArrnot found"},
    };
    RecordingMessageBoxes boxes;
    for (const auto& c : cases) {
        LanguageGuard lang(c.lang);
        ErrMsg(c.code, "Title", QString::fromUtf8(c.subst));
        // shown() keeps every box of the loop; back() is the one this case opened.
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown().back().text, QString::fromUtf8(c.expected)) << "code " << c.code;
        EXPECT_EQ(boxes.shown().back().title, "Title");
        EXPECT_EQ(boxes.shown().back().style, MsgOkExclamation);
    }
}

TEST(Messages, OnlyTheFirstOfTwoUnderscoresIsReplaced)
{
    EXPECT_EQ(Substitute("a_b_c", "X"), "aXb_c");
    EXPECT_EQ(Substitute("_", ""), "");
    EXPECT_EQ(Substitute("plain", "X"), "plain");
}

// A nonzero code also turns on the busy cursor, and code 0 clears both the text and the cursor.
// Once the guard ends, language 1 is back, so code 6 gives the Italian text. StatusLineText reads
// that text without the sink.
TEST(Messages, StatusMsgShowsTextWithHourglassAndCodeZeroClears)
{
    RecordingMessageBoxes boxes;
    QString line;
    SetStatusLineSink([&](const QString& text) { line = text; });
    {
        LanguageGuard lang(2);
        StatusMsg(6, "bank.arr");
        EXPECT_EQ(line, "Opening bank.arr");
        EXPECT_TRUE(boxes.busy());
        StatusMsg(3);
        EXPECT_EQ(line, "Loading Arrangement");
        StatusMsg(0);
        EXPECT_EQ(line, "");
        EXPECT_FALSE(boxes.busy());
    }
    StatusMsg(6, "x");
    EXPECT_EQ(StatusLineText(), "Apertura di x");
    StatusMsg(0);
    // Drops the lambda, which holds a reference to the local line, before it goes out of scope.
    SetStatusLineSink({});
}

TEST(Messages, QuestionsJoinTheirLines)
{
    struct Case {
        int lang;
        bool yesNo;
        int code;
        const char* text;
    };
    // Code 0 and unknown codes differ by helper. The yes/no text for 0 is empty, while the
    // save-changes helper falls back to the bare question for both 0 and 9.
    const Case cases[] = {
        {1, true, 3, "Scegliere la directory del file aperto come directory di lavoro di d40DBArr ?"},
        {2, true, 2, "The Arrangement has changed.\r\nKeep changes ?"},
        {2, true, 4, "The Program has changed.\r\nKeep changes ?"},
        {1, true, 1, "Il file è stato modificato\r\nMantenere le modifiche ?"},
        {1, true, 0, ""},
        {1, false, 1, "Il file è stato modificato\r\nSalvare le modifiche ?"},
        {2, false, 3, "The Program has changed.\r\nSave changes ?"},
        {2, false, 9, "Save changes ?"},
        {1, false, 0, "Salvare le modifiche ?"},
    };
    for (const auto& c : cases) {
        LanguageGuard lang(c.lang);
        EXPECT_EQ(c.yesNo ? MsgYesNoText(c.code) : MsgSaveChangesText(c.code), QString::fromUtf8(c.text))
            << "code " << c.code;
    }
}

TEST(Messages, QuestionBoxesReturnTheButtonChosen)
{
    RecordingMessageBoxes boxes;
    // Answers are used in queue order, one per box. Code 42, unknown to the save-changes text,
    // still opens a box with Cancel.
    boxes.queueAnswers({AnswerNo, AnswerCancel, AnswerYes});
    EXPECT_EQ(MsgYesNo(3, "Edit d40DBArr"), AnswerNo);
    EXPECT_EQ(boxes.shown().back().style, MsgYesNoExclamation);
    EXPECT_EQ(MsgSaveChanges(42, "t"), AnswerCancel);
    EXPECT_EQ(boxes.shown().back().style, MsgYesNoCancelExclamation);
    EXPECT_EQ(MsgSaveChanges(1, "t"), AnswerYes);
}

TEST(Messages, EveryCodeNamesATextInBothLanguages)
{
    // Valid ErrMsg codes run from 0 to 43 except 11 and 37, which have no text. Each text exists
    // in Italian at its id and in English at id + EnglishTextOffset.
    for (int code = -1; code <= 44; ++code) {
        const int id = ErrMsgTextId(code);
        if (code == 11 || code == 37 || code < 0 || code > 43) {
            EXPECT_EQ(id, -1) << code;
            continue;
        }
        EXPECT_TRUE(ResTextExists(id) && !ResText(id).isEmpty()) << "ErrMsg code " << code;
        EXPECT_FALSE(ResText(id + EnglishTextOffset).isEmpty()) << "ErrMsg code " << code;
    }
    for (int code = 1; code <= 9; ++code) {
        const int id = StatusMsgTextId(code);
        EXPECT_FALSE(ResText(id).isEmpty()) << "StatusMsg code " << code;
        EXPECT_FALSE(ResText(id + EnglishTextOffset).isEmpty()) << "StatusMsg code " << code;
    }
    // These ids are checked at +200, the same offset LangOffset takes for language 2.
    for (int id : {52, 53, 94, 97, 126, 127})
        EXPECT_FALSE(ResText(id).isEmpty() || ResText(id + 200).isEmpty()) << id;
}

TEST(Messages, TextTableLookups)
{
    EXPECT_EQ(ResText(18), QString::fromUtf8("Dispositivo MIDI di Uscita già in uso"));
    EXPECT_EQ(ResText(218), "Output MIDI Device already in use");
    EXPECT_EQ(ResText(30), "Informazioni su ");
    EXPECT_EQ(ResText(62), "&Preferenze");
    EXPECT_EQ(ResText(354), "Input MIDI Device already in use");
    // Ids the table does not hold give the empty text.
    for (int id : {0, 5, 17, 160, 200, 205, 360, -3, 100000})
        EXPECT_EQ(ResText(id), "") << id;
    LanguageGuard lang(2);
    EXPECT_EQ(LangText(113), "Opening MIDI out device");
    EXPECT_EQ(LangOffset, 200);
}

// Language 2 leaves the default button texts and the toolkit's untranslated strings. Language 1
// replaces both, including the file dialog texts. The test ends in language 1, the state the other
// tests expect.
TEST(Messages, TheBoxesButtonsAndTheToolkitsOwnTextsSpeakTheLanguageOfTheRun)
{
    const auto toolkit = [] { return QCoreApplication::translate("QFileDialog", "Save As"); };
    {
        LanguageGuard lang(2);
        EXPECT_EQ(msgButtonTexts(), MsgButtonTexts{});
        EXPECT_EQ(msgButtonTexts().yes, "&Yes");
        EXPECT_EQ(toolkit(), "Save As");
        EXPECT_EQ(readOnlyBoxTexts().open, "Open as read-only");
    }
    SetLanguage(1);
    EXPECT_EQ(msgButtonTexts().yes, QString::fromUtf8("&S\xC3\xAC"));
    EXPECT_EQ(msgButtonTexts().no, "&No");
    EXPECT_EQ(msgButtonTexts().cancel, "Annulla");
    EXPECT_EQ(msgButtonTexts().ok, "OK");
    EXPECT_EQ(toolkit(), "Salva come") << "the file dialogs in Italian";
    EXPECT_EQ(readOnlyBoxTexts().open, "Apri in sola lettura");
}
