#pragma once
// The imports of files of the older instruments of the family: i30 arrangement, program and
// style files, old i-series arrangement files and PCG files. The readers follow the reader
// pattern of files/readers.h (MsgTitle "Opening " and the file name, nothing ever created, a
// missing or empty file left as it is and answered "missing" without a message); the
// converters are pure functions from the old images to this instrument's images; the i30
// style import writes three style files beside its source. The File > Import commands that
// open the converted documents in windows are members of the main window
// (mainwin/importmenu.cpp); the open dialog reads through these readers (files/fileopen.h).
#include <QByteArray>
#include <QString>
#include <array>

namespace v40 {

// ---- Formats ----

constexpr int ArrI30FileSize = 21024;   // header, then two banks of 64 arrangements
constexpr int ArrI30Bank2Offset = 10528; // the second bank
constexpr int PrgI30FileSize = 30480;   // header, two banks of 64 programs, 8416 bytes carried
constexpr int PrgI30Bank2Offset = 11056;
constexpr int ArrOldFileSize = 9056;    // old i-series arrangement file: bytes read
constexpr int ArrOldRecordOffset = 672; // its 64 records of 131 bytes
constexpr int ArrOldRecordSize = 131;
constexpr int PcgReadSize = 14255;      // PCG file: bytes read
constexpr int PcgRecordOffset = 3431;   // its 64 programs of 164 bytes
constexpr int PcgRecordSize = 164;
constexpr int StyI30StyleCount = 48;    // an i30 style file: three files of 16 styles
constexpr int StyI30TableOffset = 22;   // 48 entries of 4 bytes, the length at +2 (LE)
constexpr int StyI30DataOffset = 224;   // the styles back to back, in table order
// The data an i30 style file can hold: the header and 48 styles of at most 65535 bytes.
constexpr int StyI30ReadMax = StyI30DataOffset + StyI30StyleCount * 65535;

// The headers compared.
inline const QByteArray ArrI30Magic = QByteArrayLiteral("KORG\x49\x05\x03");     // 7 bytes
inline const QByteArray PrgI30Magic = QByteArrayLiteral("KORG\x49\x05\x00");     // 7 bytes
inline const QByteArray StyI30Magic = QByteArrayLiteral("KORG\x49\x05\x04\x00"); // 8 bytes

// The image buffers of the imports: the whole i30 file, the first 9056 bytes of an old
// arrangement file, the first 14255 bytes of a PCG file. A reader changes its buffer only
// when the file is good.
inline QByteArray ArrI30Buf;
inline QByteArray PrgI30Buf;
inline QByteArray ArrOldFileData;
inline QByteArray PcgBuf;

// ---- Readers: 0 read, 1 file error (reported), 2 bad (reported), 3 missing ----

// Exactly 21024 bytes starting "KORG" 49 05 03; else ErrMsg 4. Fills ArrI30Buf.
int ArrFileReadI30(const QString& path);
// Exactly 30480 bytes starting "KORG" 49 05 00; else ErrMsg 32. Fills PrgI30Buf. PrgFileName
// is cleared on 2 and 3.
int PrgFileReadI30(const QString& path);
// At least 9056 bytes (only those are used) starting "KORG" and one of 39 00 03 01,
// 3C 00 03 01, 3C 00 03 00, 39 00 03 00, 39 01 03 00, 39 02 03 00; else ErrMsg 4. Fills
// ArrOldFileData.
int ArrOldFileRead(const QString& path);
// At least 14255 bytes (only those are used) starting "KORG"; else ErrMsg 32. Fills PcgBuf.
int PcgFileReadI5(const QString& path);

// ---- Converters (pure) ----

// `image` with bytes 0..31 replaced by the header of a new arrangement file: "KORG" 4D 00 03
// 01, zeros, 14h at 16, 01 at 21, 28h at 23, 1Dh at 25. A shorter image is first filled with
// zero bytes to 32.
QByteArray ArrFileHdrNew(QByteArray image);
// `image` with bytes 0..47 replaced by the header of a new program file ("KORG" 4D 00 00 01
// and the fixed bytes of the instrument; channel byte 15 is 0). A shorter image is first
// filled with zero bytes to 48.
QByteArray PrgFileHdrNew(QByteArray image);

// The arrangement file of bank 1 or 2 (`bank`) of an i30 arrangement image: the bank's 64
// records behind a new header, 10528 bytes.
QByteArray ArrI30Bank(const QByteArray& i30, int bank);
// The program file of bank 1 or 2 of an i30 program image: the whole image behind a new
// header, bank 2 in the place of bank 1 for bank 2; 30480 bytes.
QByteArray PrgI30Bank(const QByteArray& i30, int bank);

// The arrangement file made from an old i-series arrangement image (read as 9056 bytes,
// zero-filled when shorter): a new header and 64 converted records, 10528 bytes.
QByteArray ArrConvI5(const QByteArray& old);
// The program template `prgTemplate` ("d40Prg", taken as 30480 bytes) with its 64 records
// replaced by the converted programs of a PCG image (read as 14255 bytes, zero-filled when
// shorter). The oscillators' multisamples keep only their second source byte, as 256 times
// it, at most 518: the old multisamples do not carry over.
QByteArray PcgConvI5(const QByteArray& pcg, QByteArray prgTemplate);

// ---- The i30 style import ----

// The three style files of an i30 style image, or ok false when the image is not one (a
// wrong header, shorter than its 224-byte header, or a length table claiming more data than
// the image holds). File f (1..3) is "KORG" 4D 00 04 01, zeros, 00 1E, the sixteen table
// entries of group f as they stand (their lengths unsigned), 138 zero bytes, then every byte
// of the group's sixteen styles, filled with blanks to a multiple of 4 bytes.
struct StyI30Images {
    bool ok = false;
    std::array<QByteArray, 3> files;
};
StyI30Images StyImportI30Images(const QByteArray& image);

// Style file f (1..3) of the i30 style file at `path`: the path less its last four
// characters, "-f" and ".sty" (an existing file whose extension differs in case is found
// and replaced under its own name).
QString StyI30OutPath(const QString& path, int f);

// Reads the i30 style file at `path` and writes its three style files beside it, each
// through a temporary file and a rename, so a failed write leaves the earlier file whole.
// Messages are titled text 146 ("Importing ") and the file name less its last four
// characters (MsgTitle). 0 the three files are written; 1 a wrong header or a length table
// that does not fit the file (ErrMsg 4), or a file error (reported; files written before it
// stay); 2 the file does not exist or is empty (nothing shown).
int StyImportI30(const QString& path);

} // namespace v40
