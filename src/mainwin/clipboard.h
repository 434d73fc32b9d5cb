#pragma once
// Edit > Copy, and what Paste and Cut share, without windows. Copy takes the whole document
// of the active window as the clipboard copy (ClipData, base/winstate.h) with each list row's
// text and selection mark written into its list cell; Paste and Cut (arrangements/arrclip.h,
// programs/prgclip.h) read the copy and change the target document, and the window shows
// what they return.
#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace v40 {

class ChildWindow;

// A window's list as copy, paste and cut read it: the rows' texts (8-bit), their selection
// and the current row (-1 for none).
struct ClipList {
    QList<QByteArray> rows;
    QList<bool> selected;
    int current = -1;

    bool isSelected(int i) const { return i >= 0 && i < selected.size() && selected[i]; }
    QByteArray row(int i) const { return i >= 0 && i < rows.size() ? rows[i] : QByteArray(); }
};
ClipList ClipListOf(const ChildWindow& window);

// The document with list cell i of its kind rewritten from row i (its first 20 characters,
// blank padded) and the mark Chr(1) for a selected row, Chr(0) for another; a kind without
// cells gives the document unchanged. Cells are cut at the document's end.
QByteArray ClipCopyDoc(QByteArray doc, const ClipList& list);

// Copy on a window: ClipData and ClipKind become its document with the cells rewritten, and
// the window keeps that document too.
void ClipCopy(ChildWindow& window);

// True when a copy of kind `clipKind` may be pasted into a window of kind `targetKind`:
// arrangements (2, 3, 19, 20) into 19 and 20, programs (4..8, 21, 22) into 21 and 22,
// styles (23, 24) into 23 and 24.
bool ClipFits(int targetKind, int clipKind);

// True when the window's document must not change: its read-only flag, or the ticked option
// Preferences > Read only file.
bool ClipLocked(const QByteArray& doc, bool readOnlyTicked);

// A message of a paste or cut, shown with ErrMsg(code, title) once the command has run.
struct ClipMessage {
    int code;
    QString title;
    bool operator==(const ClipMessage&) const = default;
};

// What every paste and cut gives back: the new document, the list rows rewritten (row,
// 8-bit text) and the messages in the order they arose.
struct ClipEdit {
    QByteArray doc;
    std::vector<std::pair<int, QByteArray>> rows;
    std::vector<ClipMessage> messages;
};

// The target rows of an arrangement or program paste: the first selected row (the current
// row when none is selected) and the number of selected rows.
struct ClipTargets {
    int first;
    int selectedCount;
};
ClipTargets ClipTargetRows(const ClipList& list, int rowCount);
// True when the paste stops before row d: past the last row (or no row at all), a gap in a
// selection of several rows, or a row that is not empty (longer than its label).
bool ClipTargetStops(const ClipList& list, const ClipTargets& t, int d, int rowCount);

} // namespace v40
