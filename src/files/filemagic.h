#pragma once
// FileMagic, the eight leading bytes of every instrument file: a four-letter format tag
// ("KORG", or "KPGG" for a program file with program references), the model byte, the
// sub-version, the file kind and a flag. Also the sizes of the file kinds and the one result
// type of the readers with its mapping onto the numbers each reader answers.
#include <QByteArray>
#include <cstdint>

namespace v40 {

// Offsets inside FileMagic (from 0).
constexpr int MagicModelOffset = 4;
constexpr int MagicVersionOffset = 5;
constexpr int MagicKindOffset = 6;
constexpr int MagicFlagOffset = 7;
constexpr int FileMagicSize = 8;

constexpr uint8_t ModelD40 = 0x4D; // d40M, iS35, iS40, iS50
constexpr uint8_t ModelI30 = 0x49; // i30 files (imported only)

// File kind codes (offset 6).
enum FileKindCode : uint8_t {
    FileCodePrg = 0x00,
    FileCodeArr = 0x03,
    FileCodeSty = 0x04,
    FileCodeBsq = 0x05,
    FileCodeGbl = 0x06,
};

// The eight header bytes: tag (4 characters), model, version, kind, flag.
QByteArray FileMagic(const char* tag, uint8_t model, uint8_t version, uint8_t kind, uint8_t flag = 0x01);
// True when the first `count` bytes of image equal those of `expected`.
bool MagicMatches(const QByteArray& image, const QByteArray& expected, int count);

// The headers the system writes.
inline const QByteArray ArrMagic = FileMagic("KORG", ModelD40, 0, FileCodeArr);
inline const QByteArray PrgMagic = FileMagic("KORG", ModelD40, 0, FileCodePrg);
inline const QByteArray PggMagic = FileMagic("KPGG", ModelD40, 0, FileCodePrg);
inline const QByteArray StyMagic = FileMagic("KORG", ModelD40, 0, FileCodeSty);
inline const QByteArray GblMagic = FileMagic("KORG", ModelD40, 0, FileCodeGbl);
inline const QByteArray BsqMagic = FileMagic("KORG", ModelD40, 0, FileCodeBsq);
inline const QByteArray DBArrMagic = QByteArrayLiteral("d40DBArr");

// File sizes.
constexpr int ArrFileSize = 10528;
constexpr int PrgFileSize = 30480;
constexpr int GblFileSize = 448;
constexpr int StyBuiltinSize = 4928;
constexpr int StyBlockHeaderSize = 224;
constexpr int StyReadPart = 32200;
constexpr int StyReadMax = 9 * StyReadPart; // 289800: bytes of a style file that are read
// Longest style file accepted at all; far beyond any file the instrument makes (its four
// groups stay below 4 x 65496 bytes), it keeps a damaged file from taking the memory.
constexpr qint64 StyFileMaxSize = 16 * 1024 * 1024;
constexpr int BsqMinSize = 2338;
constexpr int BsqMaxSize = 90000;
constexpr int DBArrFileSize = 27221;

// In a document string, file offset x stands at position DocImagePos + x.
constexpr int DocImagePos = 271;

// The outcome of every reader; each reader maps it onto the numbers its callers compare.
enum class FileReadResult {
    Read,      // the file was read and is good; the kind's buffer holds it
    FileError, // a run-time file error, already reported
    BadFile,   // wrong length or header, already reported
    Missing,   // no file (or an empty one); nothing shown
};

// The numbers of ArrFileRead, PrgFileRead, PrgFileOpenByName and GblFileRead.
enum ReadCode : int {
    ReadOk = 0,
    ReadFileError = 1,
    ReadBadFile = 2,
    ReadMissing = 3,
    ReadOkPgg = 4, // PrgFileOpenByName: a good .pgg file
};
int ReadCodeOf(FileReadResult r);

// The numbers of StyFileRead and BsqFileRead: a bad file and a file error are both 1.
enum StyBsqReadCode : int {
    StyBsqReadOk = 0,
    StyBsqReadFailed = 1,
    StyBsqReadMissing = 2,
};
int StyBsqReadCodeOf(FileReadResult r);

// The numbers of DBArrFileRead.
enum DBArrReadCode : int {
    DBArrReadOk = 0,
    DBArrReadMissing = 1,
    DBArrReadBad = 2, // wrong length or magic, or a file error
};
int DBArrReadCodeOf(FileReadResult r);

} // namespace v40
