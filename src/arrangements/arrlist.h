#pragma once
// The texts of an arrangement file window (and of every list of 64 arrangements): the row
// labels and list rows, the full database ID, the style box and the program box, and the
// tests the window and the find by ID make on a record. Pure functions over records and
// document strings; the window shows what they return.
#include "files/arrrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace v40 {

// The ID box when the window opens: the ID's digits, "" when the file has no ID (0).
QString ArrIdText(int id);
// The full ID of arrangement n: the file's ID followed by the row label (ID 123 and row
// "45" give "12345"), "" when the file has no ID.
QString ArrFullID(int id, int n);

// True for a record that is not empty and uses a user style (style bank byte 1): its row
// carries the mark " +", and the find by ID sends the styles before selecting it.
bool ArrUsesUserStyle(const ArrRecord& r);
// True for a record that is not empty and plays a user program (bank 3, program 0..63) on
// one of its nine tracks: the find by ID sends the companion program file before it.
bool ArrNeedsUserPrograms(const ArrRecord& r);

// List row of arrangement n: the row label, the mark (" +" or two blanks) and the record's
// 16 name bytes as stored (8-bit), ending at the first zero byte, so an empty record reads
// as its label and two blanks. Every change of a record rebuilds its row with this.
QByteArray ArrRowText(int n, const ArrRecord& r);
// True when a row holds an arrangement: longer than its label once trailing blanks are
// removed.
bool ArrRowHoldsArrangement(const QByteArray& rowText);

// The style box text of a record of an arrangement document: for a factory style s (bank
// byte 0) its name (trailing blanks removed) and " (A11)".." (B88)"; for a user style u
// (bank byte 1, u 0..15) the name of entry u of the document's style block and " (U11)" ..
// " (U28)"; "" for a bank byte or number outside those.
QString ArrStyleText(const ArrRecord& r, const QByteArray& doc);
// The items of the style box when the window opens: each factory style of a non-empty
// record once, in the order of first use; then, when the document holds its companion style
// file (StyLinked 2), its user styles up to the first of length 0.
QStringList ArrStyleBoxItems(const QByteArray& doc);

// The style box after a store-back, a paste or a cut (StyComboFill): the items, the user
// styles of the document's companion block first (each its name and " (U11)" .. " (U28)",
// up to the first entry of length 0), then the bare names of the factory styles the
// non-empty records use, each once; and the item that shows the style of the first
// selected row `firstSelected` (-1: none selected), -1 when no item does.
struct StyComboFillResult {
    QStringList items;
    int index = -1;
};
StyComboFillResult StyComboFillItems(const QByteArray& doc, int firstSelected);

// The program box after a row click: "User" when one of the tracks Drum .. Upper2 plays a
// user program (bank 3, program 0..63), otherwise the label of the Upper1 program.
QString ArrProgramBoxText(const ArrRecord& r);

// True when one of the document's 64 records is not empty ("Load Arrang" is enabled).
bool ArrDocHasArrangement(const QByteArray& doc);

// Record n (0..63) of an arrangement window's document.
ArrRecord ArrDocRecord(const QByteArray& doc, int n);

} // namespace v40
