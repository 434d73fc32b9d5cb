#pragma once
// Window kinds and the document string (WinDoc) every child window keeps.
//
// A WinDoc is a byte string addressed by 1-based positions:
//   1..20    the header (WinDocHeader): kind, read-only flag, modified flags, window number,
//            MIDI channel, untitled flag, .pgg flag; every other header byte is 0
//   21..270  the path field: DocPath (238 bytes, blank padded) and 12 blanks; the file's path
//            without extension, or a title for new windows and factory lists
//   271..    the body by kind: the file image (file offset x at position 271 + x) and the
//            list cells that copy and cut fill
// The factory program banks and the drum lists have a short title instead of the path
// field; tool windows keep only their kind and a zero byte (the program editor 200 blanks). Writing a field never changes
// the document's length: what would fall past its end is dropped.
#include "files/filemagic.h"
#include "files/styblock.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace v40 {

// The window kinds (first byte of a WinDoc; 1 is the main window's layout row only).
enum WinKindCode : int {
    WinMain = 1,
    WinArrA = 2,
    WinArrB = 3,
    WinPrgA = 4,
    WinPrgB = 5,
    WinPrgC = 6,
    WinPrgD = 7,
    WinPrgE = 8,
    WinDrum = 9,
    WinPerc = 10,
    WinFindID = 11,
    WinEditDBArr = 12,
    WinEditArr = 13,
    WinGblInstr = 14,
    WinKbd = 15,
    WinMsgMon = 16,
    WinStyA = 17,
    WinStyB = 18,
    WinArrFile = 19,
    WinArrNew = 20,
    WinPrgFile = 21,
    WinPrgNew = 22,
    WinStyFile = 23,
    WinStyNew = 24,
    WinGblFile = 25,
    WinBsqFile = 26,
    WinGuide = 28,
    WinAbout = 29,
    WinEditPrg = 32,
    WinNotebook = 33,
    WinMultisample = 34,
    WinEditPerf = 35,
};

// True for the kinds that keep no document (their WinDoc is the kind and a zero byte).
bool IsToolKind(int kind);

// ---- Header (positions) ----
constexpr int WinDocHeaderLen = 20;
constexpr int HdrWinKind = 1;
constexpr int HdrReadOnly = 2;     // 1 = read only
constexpr int HdrDocModified = 4;  // arrangement and global images changed
constexpr int HdrPrgLinked = 6;    // arrangement windows: companion program file in the body
constexpr int HdrPrgModified = 7;  // program windows: image changed
constexpr int HdrStyLinked = 9;    // arrangement windows: 2 companion style file, 1 d40Sty, 0 none
constexpr int HdrStyModified = 10; // style block (or style image) changed
constexpr int HdrDocConverted = 11; // 1 imported arrangement, 3 imported program file
constexpr int HdrWinNo = 15;       // window number 1..9 (0 for the instrument's global window)
constexpr int HdrWinChannel = 16;  // factory program lists: MIDI channel index 0..15
constexpr int HdrDocUntitled = 18; // 1 = never saved
constexpr int HdrPrgIsPgg = 19;    // 1 = .pgg program image (or companion)

// ---- Path field and bodies (positions) ----
constexpr int DocPathPos = 21;
constexpr int DocPathFieldLen = 250;
constexpr int DocBodyPos = DocImagePos; // 271: the file image of document windows
constexpr int PrgDocChannelPos = 286; // program windows: byte 15 of the program image

constexpr int ArrDocImageLen = 10528;
constexpr int ArrDocListPos = 10799;
constexpr int ArrDocPrgPos = 12143;
constexpr int ArrDocPrgLen = 30480;
constexpr int ArrDocStyPos = ArrWinStyBlockStart; // 42623
constexpr int ArrDocBaseLen = 42622;   // kinds 19, 20 without their style block
constexpr int ArrBankDocLen = 12142;   // kinds 2, 3
constexpr int PrgDocImageLen = 30480;
constexpr int PrgDocListPos = 30751;
constexpr int PrgDocLen = 32094;       // kinds 21, 22
constexpr int StyDocListPos = 271;
constexpr int StyDocBlockPos = StyWinBlockStart; // 670
constexpr int StyDocListRows = 19;
constexpr int GblDocImageLen = 448;
constexpr int GblDocLen = 718;         // kinds 14, 25
constexpr int PrgBankTitlePos = 21;    // kinds 4..8: "Prg A" .. "Prg E"
constexpr int PrgBankListPos = 30;
constexpr int PrgBankDocLen = 1373;  // 29 + 64 whole cells
constexpr int DrumTitleLen = 24;       // kinds 9, 10: "Drum" / "Percussion" padded
constexpr int DrumNamesPos = 45;
constexpr int DrumDocLen = 300;
constexpr int StyBankDocLen = 270;     // kinds 17, 18

// ---- List cells ----
// A list row inside a document: the selection mark (Chr(1) selected, Chr(0) not; any
// non-zero mark counts as selected) and the first 20 characters of the row's text.
constexpr int ListCellLen = 21;
constexpr int ListCellTextLen = 20;
constexpr int ListRowsPerFile = 64;

struct ListCell {
    bool selected = false;
    QByteArray text; // 20 bytes (fewer where the document ends first)
};

// Where the cells of a kind start and how many there are; base 0 for a kind without cells.
struct ListCellArea {
    int base;
    int count;
};
ListCellArea ListCellAreaOf(int kind);
// Position of cell i (0-based row) of a kind; 0 when the kind has no such cell.
int ListCellPos(int kind, int i);
// Reads cell i; an empty cell when the kind has none or the document ends before it.
ListCell ListCellRead(const QByteArray& doc, int i);
// Writes cell i: the mark and the row text cut or blank padded to 20 bytes (cut again at the
// document's end should a document end inside a cell).
void ListCellWrite(QByteArray& doc, int i, bool selected, const QByteArray& rowText);

// ---- Field access ----
// Byte at `pos` (0 past the end), and a write that drops a byte past the end.
int DocByte(const QByteArray& doc, int pos);
void DocSetByte(QByteArray& doc, int pos, int value);
int DocKind(const QByteArray& doc);
// False for a document that names no file of its own: an untitled one, or one converted
// from another instrument's file (its path names that source) until Save As gives it a file.
bool DocHasOwnFile(const QByteArray& doc);
// Writes `text` from `pos`, cut at the document's end.
void DocWrite(QByteArray& doc, int pos, const QByteArray& text);
// The DocPath field (positions 21..258) as bytes, its padding removed (PaddedPathBytes,
// base/pathnames.h); as text it is DocPathOf (files/stylefile.h).
QByteArray DocPathBytes(const QByteArray& doc);
// Writes a path (its bytes, PathToNative) or title into DocPath, blank padded to 238 bytes.
void DocSetPath(QByteArray& doc, const QByteArray& path);

// ---- Builders, one per kind; each gives the document as the window's load leaves it ----

// Kinds 19: an arrangement file window. prgImage empty = no companion program file (30480
// blanks, PrgLinked 0); styBlock empty = no style block (StyLinked 0), otherwise styLinked
// (1 the template d40Sty, 2 the companion style file). `imported` marks a document made by
// an import (DocModified and DocConverted 1).
struct ArrFileDocParts {
    QByteArray arrImage;  // 10528 bytes
    QByteArray path;      // without extension
    int winNo = 1;
    bool readOnly = false;
    bool imported = false;
    QByteArray prgImage;  // 30480 bytes or empty
    bool prgIsPgg = false;
    QByteArray styBlock;  // the style image or empty
    int styLinked = 0;
};
QByteArray WinDocArrFile(const ArrFileDocParts& parts);

// Kind 20: a new arrangement window number n: the image (header of d40ArrA and 64 empty
// records), cells "11".."88", no program part, and the template d40Sty with StyLinked 1 when
// it starts with "KORG", else 0.
QByteArray WinDocArrNew(const QByteArray& arrImage, const QByteArray& styBuiltin, int winNo);

// Kinds 2, 3: the factory arrangement banks, read only.
QByteArray WinDocArrBank(int kind, const QByteArray& arrImage);

// Kinds 21 and 22: a program file window and a new program window (path: resource text 81).
struct PrgFileDocParts {
    int kind = WinPrgFile;
    QByteArray prgImage; // 30480 bytes
    QByteArray path;     // kind 21 only
    int winNo = 1;
    bool readOnly = false;
    bool isPgg = false;
    bool imported = false; // made by the i30 program import: DocConverted 3, PrgModified 1
};
QByteArray WinDocPrgFile(const PrgFileDocParts& parts);

// Kinds 23 and 24: a style file window and a new style window ("Untitled (n)").
QByteArray WinDocStyFile(int kind, const QByteArray& styImage, const QByteArray& path, int winNo,
                         bool readOnly);

// Kinds 14 and 25: the instrument's global window ("Global Parameters", number 0) and a .gbl
// file window.
QByteArray WinDocGbl(int kind, const QByteArray& gblImage, const QByteArray& path, int winNo,
                     bool readOnly);

// Kind 26: a backing-sequence file window.
QByteArray WinDocBsq(const QByteArray& bsqImage, const QByteArray& path, int winNo);

// Kinds 4..8: a factory program bank: title "Prg A".."Prg E" and the 64 row texts (label,
// two blanks, name), each in a whole cell (the document ends with the cell of row 88).
QByteArray WinDocPrgBank(int kind, const QList<QByteArray>& rowTexts, int channel);

// Kinds 9, 10: the drum or percussion kit list with the 16 kit names (256 bytes).
QByteArray WinDocDrum(int kind, const QByteArray& kitNames, int channel);

// Kinds 17, 18: the factory style lists.
QByteArray WinDocStyBank(int kind);

// Tool windows: the kind and a zero byte; the program editor (kind 32): 200 blanks, the
// first being its kind.
constexpr int ProgramEditorDocLen = 200;
QByteArray WinDocTool(int kind);

// The caption of a document window, from its document and the language of the run; "" for
// the kinds that set their own captions.
QString WinCaptionMake(const QByteArray& doc);

} // namespace v40
