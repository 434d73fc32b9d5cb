#pragma once
// The notebook's file and text rules without windows. The notebook file holds one record of
// NotebookLen bytes: the text in 8-bit characters (Latin-1), filled up with blanks; no header,
// no length field. The program writes CR LF line ends; a file edited elsewhere may have LF or
// lone CR ones, which are written back as they came (the file's first line end tells which).
// The text box keeps "\n" line ends, each of which takes the bytes of the file's line end.
#include <QByteArray>
#include <QString>

namespace v40 {

constexpr int NotebookLen = 32000;
// The most of a notebook file that is read; a longer file is not taken.
constexpr qint64 NotebookReadMax = 16 * 1024 * 1024;
// The notebook's caption, also the title of its messages: "Blocco Note" / "Notebook".
constexpr int NotebookCaption = 128;

inline const QByteArray NotebookCrLf = QByteArrayLiteral("\r\n");

// The line end of a notebook file's bytes: its first one, CR LF, LF or a lone CR; CR LF for a
// file without any.
QByteArray NotebookLineEndOf(const QByteArray& bytes);

// The text the notebook shows for the file's bytes: Latin-1, blanks at the very end dropped,
// CR LF, LF and a lone CR read as "\n". An empty or missing file gives "".
QString NotebookTextOf(const QByteArray& bytes);

// The bytes of `text` with "\n" written as `lineEnd`; a character the 8-bit file cannot hold
// is written as "?". Not filled up, not cut.
QByteArray NotebookTextBytes(const QString& text, const QByteArray& lineEnd = NotebookCrLf);

// The record the notebook writes for `text`: NotebookTextBytes filled up with blanks to
// NotebookLen bytes. A text that takes more is returned whole, longer than the record: the
// caller tells the user that it does not fit instead of cutting it.
QByteArray NotebookBytes(const QString& text, const QByteArray& lineEnd = NotebookCrLf);

// The bytes `text` takes in the record (each "\n" counts `lineEndBytes`).
int NotebookByteCount(const QString& text, int lineEndBytes = 2);

// What of `insert` (typed, pasted or dropped) may go into the notebook when `room` bytes of
// the record are still free: line ends taken as "\n", characters the 8-bit file cannot hold
// left out, then cut where the next character would not fit.
QString NotebookInsertable(const QString& insert, int room, int lineEndBytes = 2);

} // namespace v40
