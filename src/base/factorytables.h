#pragma once
// The factory name tables that no instrument file carries: the program names of the factory
// banks A..E, the drum kits, the factory styles and the map from the global window's pedal
// and controller list positions to the function codes of the global block. Names are 8-bit
// Latin-1 bytes, each in a 16-byte field filled up with blanks. Every accessor checks its
// index: out of range gives an empty field (or -1 for a code), never a stray read.
#include <QByteArray>
#include <QString>

namespace v40 {

// The program-name pages are addressed by the window kind of their bank: 4 (A) .. 8 (E).
constexpr int PrgNamePageA = 4;
constexpr int PrgNamePageE = 8;
constexpr int GblParamCount = 52;

// Page 4..8: 64 names of 16 bytes (1024 bytes); empty for another page.
QByteArray PrgNameTable(int page);
// Name of program n (0..63) of page 4..8 as its 16-byte field.
QByteArray PrgNameField(int page, int n);
// The 16 drum kit names joined (256 bytes), and one kit's field (0..15).
QByteArray DrumKitNames();
QByteArray DrumKitName(int kit);
// Factory style n (0..127; 0..63 bank A, 64..127 bank B) as its 16-byte field.
QByteArray StyleNames(int n);

// Function code of list position 0..51, -1 outside.
int GblParamMap(int position);
// The list text of position 0..51, as the global window shows it.
QString GblParamText(int position);
// The first list position whose code equals `code`, -1 when none does (35 and 36).
int GblParamPosition(int code);

} // namespace v40
