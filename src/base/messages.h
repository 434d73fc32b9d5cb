#pragma once
// The language of the run and the four procedures that show every message: ErrMsg (notice
// box), StatusMsg (status line with the hourglass), MsgYesNo and MsgSaveChanges (questions).
// Each maps a small code to texts of the text table and replaces the first "_" of the text by
// the caller's substitution.
#include <QString>
#include <functional>

namespace v40 {

// Fixed title of the start-up and MIDI messages (with its trailing blank).
inline const QString AppTitle = QStringLiteral("Varudor40 - Morvek v 4.0 ");

// 1 Italian, 2 English; LangOffset = (LangIndex - 1) * 200, fixed for the whole run.
inline int LangIndex = 1;
inline int LangOffset = 0;
// Sets LangIndex and LangOffset together (1 Italian, anything else English), the captions of
// the boxes' buttons and the toolkit's own texts (file dialogs) in that language.
void SetLanguage(int langIndex);

// Title of the next error box of many callers.
inline QString MsgTitle;

// Text n in the language of the run (the entry n + LangOffset); empty when absent.
QString LangText(int n);

// Replaces the first "_" of text by subst; a text without "_" is returned unchanged.
QString Substitute(const QString& text, const QString& subst);

// Code tables: code -> text id; -1 for a code that is not in the table.
int ErrMsgTextId(int code);
int StatusMsgTextId(int code);

// The texts the boxes show, in the language of the run.
QString ErrMsgText(int code, const QString& subst);
QString StatusMsgText(int code, const QString& subst);
QString MsgYesNoText(int code);
QString MsgSaveChangesText(int code);

// OK box with the exclamation icon. A code outside the table shows text 76 ("generic error").
void ErrMsg(int code, const QString& title, const QString& subst = {});
// Code 0 (or a code outside the table) empties the status line and restores the default
// pointer; codes 1..9 show their text and the hourglass.
void StatusMsg(int code, const QString& subst = {});
// Yes/No box: returns 6 (Yes) or 7 (No).
int MsgYesNo(int code, const QString& title);
// Yes/No/Cancel box: returns 6 (Yes), 7 (No) or 2 (Cancel).
int MsgSaveChanges(int code, const QString& title);

// The status line (the main window's Label1) registers here; StatusMsg writes through it.
void SetStatusLineSink(std::function<void(const QString&)> sink);
// The text StatusMsg last put on the status line.
QString StatusLineText();

} // namespace v40
