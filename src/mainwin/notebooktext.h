#pragma once
// The notebook's file and text rules without windows. The notebook file holds one record of
// NotebookLen bytes: the text in 8-bit characters (Latin-1) with CR LF line ends, filled up
// with blanks; no header, no length field. The text box keeps "\n" line ends, each of which
// takes two bytes of the record.
#include <QByteArray>
#include <QString>

namespace v40 {

constexpr int NotebookLen = 32000;
// The notebook's caption, also the title of its messages: "Blocco Note" / "Notebook".
constexpr int NotebookCaption = 128;

// The text the notebook shows for the file's bytes (at most the record is read): Latin-1,
// blanks at the very end dropped, CR LF (and a lone CR) read as "\n". An empty or missing
// file gives "".
QString NotebookTextOf(const QByteArray& record);

// The record the notebook writes for `text`: "\n" written as CR LF, filled up with blanks to
// exactly NotebookLen bytes. A character the 8-bit file cannot hold is written as "?"; bytes
// beyond NotebookLen are cut (the text box never lets the text grow that far).
QByteArray NotebookBytes(const QString& text);

// The bytes `text` takes in the record ("\n" counts two).
int NotebookByteCount(const QString& text);

// What of `insert` (typed, pasted or dropped) may go into the notebook when `room` bytes of
// the record are still free: line ends taken as "\n", characters the 8-bit file cannot hold
// left out, then cut where the next character would not fit.
QString NotebookInsertable(const QString& insert, int room);

} // namespace v40
