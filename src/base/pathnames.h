#pragma once
// Path and name helpers: the folder and file-name parts of a path, the kind of an instrument
// file by its extension, note names, and the slot names A11..B88 and program labels the
// windows show. Paths use "/" as the folder separator.
#include <QByteArray>
#include <QString>

namespace v40 {

// ---- Paths and the operating system ----
// A Linux file name is a string of bytes, not always valid UTF-8 (folders written by older
// systems or on USB sticks hold Latin-1 bytes such as "caf\xe9"). Qt 6 decodes such a byte to
// U+FFFD, so QFile::decodeName/encodeName lose it and the file can no longer be reached. The
// program keeps a path as a QString in which every byte that is not part of valid UTF-8 is
// held as the lone surrogate U+DC80..U+DCFF (byte 80h..FFh), and converts at every place a
// path meets the operating system or is stored in a file:
// - PathFromNative(bytes) -> QString: a path (or file name) from the system (getcwd, readdir,
//   readlink) or from a stored field; valid UTF-8 gives what QFile::decodeName gives.
// - PathToNative(QString) -> bytes: what is handed to open, stat, rename, ... and what is
//   stored; exactly the bytes the path came from. For a path that is valid UTF-8 it equals
//   QFile::encodeName.
// Qt's own file classes (QFile, QFileInfo, QDir, QDirIterator) encode with encodeName and must
// not be given paths: use files/fileio.h and the POSIX calls with PathToNative. Paths are
// compared as QStrings built this way, which is a comparison of their bytes.
QByteArray PathToNative(const QString& path);
QString PathFromNative(const QByteArray& native);
// The path as shown to the user: every kept byte shown as U+FFFD, as Qt shows such names.
QString PathForDisplay(const QString& path);

// File kinds by extension; the same numbers are the kinds of recent files and saved files.
enum FileKind : int {
    FileKindNone = 0,
    FileKindArr = 1,
    FileKindSty = 2,
    FileKindPrg = 3,
    FileKindPgg = 4,
    FileKindGbl = 5,
    FileKindBsq = 6,
};

// The lower-case three-letter extension of the file at hand, or three blanks; set by
// FileKindOfName and by the open and save procedures.
inline QString FileExt = QStringLiteral("   ");

// ---- Paths in blank-padded fields ----
// The settings file's rows and a window's document keep a path in a field padded with
// blanks. A path whose own name ends in blanks ("song .arr" without its extension) is
// written with one zero byte after it, so that its blanks are told from the padding and the
// file is found again under its own name; any other field is simply right-trimmed.
// PaddedPath: `path` (bytes) as a field of `len` bytes; PaddedPathBytes: the path back.
QByteArray PaddedPath(const QByteArray& path, int len);
QByteArray PaddedPathBytes(const QByteArray& field);

// The folder part of path without its last "/". A name without "/" and a file in the root
// folder ("/x.arr") both give "", so "" + "/" + name is the root path again. Blanks are part
// of a name ("song .arr"): a padded field is read with PaddedPathBytes first.
QString PathOnly(const QString& path);
// The file-name part (after the last "/"), exactly as on disk.
QString FileNameOnly(const QString& path);
// Kind 1..6 for .arr .sty .prg .pgg .gbl .bsq (any case), 0 otherwise. Sets FileExt to the
// lower-case extension when exactly three characters follow the last ".", else to blanks.
int FileKindOfName(const QString& name);

// Note name and octave: 60 -> "C4", 0 -> "C-1", 127 -> "G9".
QString NoteName(int note);
// The instrument's form of a split note: letter, octave, then "#" for a sharp: 36 -> "C2",
// 60 -> "C4", 61 -> "C4#", 96 -> "C7". The arrangement editor's split label and the
// on-screen keyboard's split text both write it.
QString NoteNameSharpLast(int note);

// A slot or program label together with the number as the caller continues with it: for
// the second bank of a pair the number comes back lowered by 64.
struct SlotLabel {
    QString text;
    int n;
};

// Arrangement or style slot n (0..127): "A11".."A88", "B11".."B88".
SlotLabel ArrSlotName(int n);
// The two-digit position of list row n (0..63), also of user style u (0..15): tens digit
// n / 8 + 1, units digit n % 8 + 1 ("11".."18", "21".."28", .. "88"); "" outside.
QString ArrRowLabel(int n);

// Label of a program reference: bank 0 A/B, 1 C/D, 2 E as "name (A11)"; 3 "F/User";
// 4 the drum kit's name (or "Drum" from 16 up); any other bank "".
SlotLabel PrgSlotName(int n, int bank);

} // namespace v40
