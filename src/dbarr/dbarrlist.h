#pragma once
// What the database windows show and take, without windows: the rows of the database list
// and its count, the working folder shortened to fit its label, and the full arrangement ID
// typed into the find window.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace v40 {

// The database list: " 1<Tab>ArrA", " 2<Tab>ArrB", then one row per entry from slot 3 up to
// the first slot that is empty or has the ID 0: the ID after one blank, a tab, the name (as
// the file system shows it) and ".arr". An image that is no database gives the two factory
// rows only. Row r (r >= 2) shows slot r + 1.
QStringList DBArrListRows(const QByteArray& image);
// The count label of `rows` list rows: " 5/999".
QString DBArrCountText(int rows);
// The file name of a list row, as the open command names it in the status line: the text
// after the first tab, without a final ".arr", followed by ".arr".
QString DBArrRowFileName(const QString& row);

// The working folder fitted to a label `room` wide, `width` measuring a text in the same
// unit: the whole folder when it fits, else its first three characters, "..." and as many of
// its last characters as fit (one fewer, as the label has always shown it).
QString DBArrDirShorten(const QString& folder, int room, const std::function<int(const QString&)>& width);

// A full arrangement ID: the file's ID followed by the list number "11".."88" of the
// arrangement. `text` is taken without blanks before and after it.
struct FindIDParsed {
    bool valid = false; // 3 to 5 digits, the last two each 1..8
    int fileId = 0;     // all digits but the last two, as a number (1, 2 the factory banks)
    int arrIndex = 0;   // (r - 1) x 8 + (c - 1) for the last two digits r, c: 0..63
};
FindIDParsed FindIDParse(const QString& text);

} // namespace v40
