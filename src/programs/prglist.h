#pragma once
// What the program lists show and how their windows are laid out, without windows: the row
// texts of a program file, a factory program bank and the drum kits, the tests the commands
// make on a row, and the design of the three list windows (a list of four columns above a
// row of the channel box, its label and the buttons), in twips.
#include <QByteArray>
#include <QRect>
#include <QSize>
#include <vector>

namespace v40 {

// ---- Rows ----
// The row of program k (0..63) of a program file window's document (kinds 21, 22): the
// label ("11".."88"), then two blanks and the record's name (bytes 0..15), or " *" and the
// name of a program reference (bytes 3..18); the name ends at its first zero byte, so an
// empty slot shows its label alone. Every row of a new program window (kind 22) is the
// label and two blanks when it opens.
QByteArray PrgFileRowText(const QByteArray& doc, int k);
// The row of record k as it stands in the document, in either kind: what a program pasted
// into the row shows (the label and the 16-character name as stored).
QByteArray PrgRecordRowText(const QByteArray& doc, int k);
// An empty row: its label alone once trailing blanks are removed.
bool PrgRowEmpty(const QByteArray& row);
// A row of a program reference: "*" as its 4th character.
bool PrgRowIsRef(const QByteArray& row);
// Row i (0..63) of factory bank `kind` (4..8), and row i (0..15) of the drum kits: the label,
// two blanks and the 16-character name.
QByteArray PrgBankRowText(int kind, int i);
QByteArray DrumRowText(int i);
// The MIDI channel index a program file window shows and sends on: its image's byte 15,
// 0 when that byte is above 15.
int PrgDocChannel(const QByteArray& doc);

// ---- Layout ----
constexpr int PrgListColumns = 64; // the list is 64 letters "A" wide
constexpr int PrgListRows = 17;    // and 17 letters high (16 rows and a margin)
constexpr int PrgComboLabelGap = 20;

struct PrgWinLayout {
    QRect list;
    QRect combo;
    QRect label;
    std::vector<QRect> buttons; // left to right
    QSize natural;              // the window's outer size
};

// The design of a program list window. list: the list's size; frame: the window's outer
// size less its inside; combo, label, button: the sizes of the channel box, its label and
// each button. The buttons stand a third of a button's height below the list, the box at
// the same height and its label `labelDrop` lower; the free width of `gapFromFull ? the
// outer width : the list's width` is shared out in gaps g (never below 0): g / 2 before the
// box, 20 between box and label, g before each button. The natural height leaves 1.6
// buttons' height under the list.
PrgWinLayout PrgWinLayoutMake(QSize list, QSize frame, QSize combo, QSize label, QSize button, int buttonCount,
                              bool gapFromFull, int labelDrop);

} // namespace v40
