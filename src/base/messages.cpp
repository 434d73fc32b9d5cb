/*
 * Turns small message codes into texts in the run's language and shows them. Each code table maps
 * a code to a text id. LangText adds LangOffset so that one id picks either the Italian or the
 * English entry, and Substitute puts the caller's word in place of the first "_". ErrMsg, MsgYesNo
 * and MsgSaveChanges pass the built text to the message boxes. StatusMsg keeps its text in
 * statusText and forwards it to whatever sink the status line registered. LangOffset starts at 0
 * (Italian) until SetLanguage changes it, and every text built is read through it.
 */
#include "base/messages.h"

#include "platform/filedialogs.h"
#include "platform/messageboxes.h"
#include "platform/toolkitlanguage.h"
#include "resources/texttable.h"

#include <map>

namespace v40 {

namespace {

// Error codes mapped to text ids. Codes 11 and 37 have no entry, so ErrMsgText falls back to the
// generic error text for them.
const std::map<int, int> ErrMsgTab = {
    {0, 76},  {1, 1},   {2, 100}, {3, 82},  {4, 14},   {5, 79},   {6, 40},   {7, 41},
    {8, 42},  {9, 43},  {10, 16}, {12, 49}, {13, 89},  {14, 77},  {15, 78},  {16, 93},
    {17, 90}, {18, 27}, {19, 28}, {20, 18}, {21, 19},  {22, 20},  {23, 21},  {24, 66},
    {25, 104}, {26, 105}, {27, 15}, {28, 26}, {29, 109}, {30, 110}, {31, 112}, {32, 116},
    {33, 16}, {34, 117}, {35, 118}, {36, 119}, {38, 154},
    {39, 155}, {40, 156}, {41, 157}, {42, 158}, {43, 159},
};

// Only status codes 1..9 have an entry. Code 0 and any other code find nothing, which makes
// StatusMsg clear the line.
const std::map<int, int> StatusMsgTab = {
    {1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 124}, {6, 96}, {7, 99}, {8, 101}, {9, 89},
};

// Questions of MsgYesNo: first line and second line (0 = none).
const std::map<int, std::pair<int, int>> MsgYesNoTab = {
    {1, {52, 127}}, {2, {94, 127}}, {3, {97, 0}}, {4, {126, 127}},
};

// First lines of MsgSaveChanges; every question ends with text 53.
const std::map<int, int> MsgSaveChangesTab = {{1, 52}, {2, 94}, {3, 126}};

// Separator placed between the two parts of a question's text.
const QString LineBreak = QStringLiteral("\r\n");
constexpr int GenericErrorText = 76;
constexpr int SaveChangesText = 53;

// Empty until SetStatusLineSink is called. Until then StatusMsg only records the text.
std::function<void(const QString&)> statusSink;
QString statusText;

// Shared lookup for the code tables: returns the mapped id, or -1 when the code has no entry.
int lookup(const std::map<int, int>& table, int code)
{
    const auto it = table.find(code);
    return it == table.end() ? -1 : it->second;
}

} // namespace

void SetLanguage(int langIndex)
{
    // Any value other than 1 selects English.
    LangIndex = langIndex == 1 ? 1 : 2;
    // LangIndex 1 gives offset 0 and LangIndex 2 gives EnglishTextOffset. So in English,
    // LangText(53) reads entry 53 + EnglishTextOffset.
    LangOffset = (LangIndex - 1) * EnglishTextOffset;
    // The message boxes' buttons speak the language too.
    if (LangIndex == 1)
        setMsgButtonTexts({QStringLiteral("&S\u00EC"), QStringLiteral("&No"), QStringLiteral("Annulla"), QStringLiteral("OK")});
    else
        setMsgButtonTexts({});
    // And the file dialogs: their read-only box, and the toolkit's own texts with the
    // dialogs' questions.
    if (LangIndex == 1)
        setReadOnlyBoxTexts({QStringLiteral("Apri in sola lettura"), QStringLiteral("Sola lettura")});
    else
        setReadOnlyBoxTexts({});
    // The toolkit's own texts are switched by language code, so the dialogs it builds follow the
    // same choice.
    ToolkitLanguageSet(LangIndex == 1 ? QStringLiteral("it") : QStringLiteral("en"));
}

QString LangText(int n)
{
    return ResText(n + LangOffset);
}

QString Substitute(const QString& text, const QString& subst)
{
    // Only the first underscore is replaced. For example, "File _ not found" with "a.arr" gives
    // "File a.arr not found", and any second "_" stays as it is.
    const qsizetype p = text.indexOf(QLatin1Char('_'));
    if (p < 0)
        return text;
    return text.left(p) + subst + text.mid(p + 1);
}

int ErrMsgTextId(int code) { return lookup(ErrMsgTab, code); }
int StatusMsgTextId(int code) { return lookup(StatusMsgTab, code); }

QString ErrMsgText(int code, const QString& subst)
{
    const int id = ErrMsgTextId(code);
    // An unknown code still shows a message: the generic error text, with the substitution applied
    // if that text holds a "_".
    return Substitute(LangText(id < 0 ? GenericErrorText : id), subst);
}

QString StatusMsgText(int code, const QString& subst)
{
    const int id = StatusMsgTextId(code);
    // Unlike errors, an unknown status code yields an empty string, which StatusMsg uses to clear
    // the line.
    return id < 0 ? QString() : Substitute(LangText(id), subst);
}

QString MsgYesNoText(int code)
{
    const auto it = MsgYesNoTab.find(code);
    if (it == MsgYesNoTab.end())
        return {};
    QString text = LangText(it->second.first);
    // Code 3 has 0 as its second line, so its question is a single line. The other codes get their
    // second text after a line break.
    if (it->second.second != 0)
        text += LineBreak + LangText(it->second.second);
    return text;
}

QString MsgSaveChangesText(int code)
{
    const int first = lookup(MsgSaveChangesTab, code);
    const QString question = LangText(SaveChangesText);
    // An unknown code still asks the closing question on its own. Code 2, for example, gives text
    // 94, a line break, then text 53.
    return first < 0 ? question : LangText(first) + LineBreak + question;
}

void ErrMsg(int code, const QString& title, const QString& subst)
{
    messageBoxes().show(MsgOkExclamation, title, ErrMsgText(code, subst));
}

void StatusMsg(int code, const QString& subst)
{
    // The text is kept even when no sink is set, so StatusLineText can report it later.
    statusText = StatusMsgText(code, subst);
    if (statusSink)
        statusSink(statusText);
    // The hourglass shows exactly when the code has a text, so clearing the line with code 0 also
    // restores the default pointer.
    messageBoxes().setBusyPointer(StatusMsgTextId(code) >= 0);
}

int MsgYesNo(int code, const QString& title)
{
    const int answer = messageBoxes().show(MsgYesNoExclamation, title, MsgYesNoText(code));
    // Any answer other than Yes counts as No.
    return answer == AnswerYes ? AnswerYes : AnswerNo;
}

int MsgSaveChanges(int code, const QString& title)
{
    const int answer = messageBoxes().show(MsgYesNoCancelExclamation, title, MsgSaveChangesText(code));
    // Yes and No pass through unchanged; every other answer becomes Cancel.
    return answer == AnswerYes || answer == AnswerNo ? answer : AnswerCancel;
}

void SetStatusLineSink(std::function<void(const QString&)> sink)
{
    // Replaces any earlier sink. An empty function stops the forwarding.
    statusSink = std::move(sink);
}

QString StatusLineText()
{
    return statusText;
}

} // namespace v40
