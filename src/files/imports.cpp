#include "files/imports.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "files/arrrecord.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/pathcheck.h"
#include "files/prgrecord.h"
#include "files/readers.h"
#include "files/safewrite.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace v40 {

namespace {

constexpr int BadFormatMsg = 4;     // "Error reading _"
constexpr int BadPrgFormatMsg = 32; // "Data format error"
constexpr int ImportingText = 146;  // "Importing "

// One reader of the imports: at least `minSize` bytes (exactly, when `exact`), a header that
// `headerOk` accepts, else `badMsg`. Only the first `readSize` bytes are kept. The buffer
// changes only when the file is good.
int ReadImport(const QString& path, int readSize, int minSize, bool exact,
               const std::function<bool(const QByteArray&)>& headerOk, int badMsg, QByteArray& buffer)
{
    MsgTitle = OpeningTitle(path);
    const RawFile raw = ReadFileHead(path, readSize, MsgTitle);
    if (raw.status == ReadStatus::Missing)
        return ReadMissing;
    if (raw.status == ReadStatus::Failed)
        return ReadFileError;
    const bool sizeOk = exact ? raw.size == minSize : raw.size >= minSize;
    if (!sizeOk || !headerOk(raw.bytes)) {
        ErrMsg(badMsg, MsgTitle);
        return ReadBadFile;
    }
    buffer = raw.bytes;
    return ReadOk;
}

// `image` cut or filled with zero bytes to `size`.
QByteArray Sized(QByteArray image, int size)
{
    image.resize(size, '\0');
    return image;
}

// Byte at file offset `o` (from 0) of an image known to be long enough.
uint8_t ByteAt(const QByteArray& b, int o)
{
    return static_cast<uint8_t>(b[o]);
}

void SetByte(QByteArray& b, int o, int v)
{
    b[o] = static_cast<char>(v & 0xFF);
}

// Copies `count` bytes from src offset `from` to dst offset `to`.
void CopyBytes(QByteArray& dst, int to, const QByteArray& src, int from, int count)
{
    dst.replace(to, count, src.constData() + from, count);
}

// The old i-series arrangement headers after "KORG".
bool IsOldArrHeader(const QByteArray& b)
{
    static const QByteArray tails[] = {
        QByteArrayLiteral("\x39\x00\x03\x01"), QByteArrayLiteral("\x3C\x00\x03\x01"),
        QByteArrayLiteral("\x3C\x00\x03\x00"), QByteArrayLiteral("\x39\x00\x03\x00"),
        QByteArrayLiteral("\x39\x01\x03\x00"), QByteArrayLiteral("\x39\x02\x03\x00"),
    };
    if (!b.startsWith("KORG"))
        return false;
    for (const QByteArray& tail : tails)
        if (b.mid(4, 4) == tail)
            return true;
    return false;
}

// The bank remap of a converted track block: the old banks 1 (C/D with the user programs
// from 64), 2 (drum kits) and 3 (D/E) onto this instrument's bank codes.
void RemapOldBank(QByteArray& image, int block)
{
    const int program = ByteAt(image, block);
    const int bank = ByteAt(image, block + 1);
    int newProgram = program;
    int newBank = bank;
    switch (bank) {
    case 1:
        if (program >= 64) {
            newProgram = program - 64;
            newBank = PrgBankUser;
        } else {
            newBank = PrgBankCD;
        }
        break;
    case 2:
        newBank = PrgBankDrum;
        break;
    case 3:
        if (program < 64) {
            newProgram = program + 64;
            newBank = PrgBankCD;
        } else {
            newProgram = program - 64;
            newBank = PrgBankE;
        }
        break;
    default:
        break;
    }
    SetByte(image, block, newProgram);
    SetByte(image, block + 1, newBank);
}

// One old arrangement (131 bytes at s) as an ArrRecord (164 bytes at t).
void ConvertOldArrangement(QByteArray& out, int t, const QByteArray& old, int s)
{
    const int style = ByteAt(old, s + 10);
    const bool userStyle = style >= 48 && style <= 51;
    CopyBytes(out, t, old, s, 10);                   // name
    out.replace(t + 10, 6, QByteArray(6, ' '));      // padded to 16
    SetByte(out, t + 16, 0);
    SetByte(out, t + 17, userStyle ? style - 48 : style);
    SetByte(out, t + 18, userStyle ? 1 : 0);
    SetByte(out, t + 19, ByteAt(old, s + 12));       // initial variation
    SetByte(out, t + 20, ByteAt(old, s + 13));
    SetByte(out, t + 21, ByteAt(old, s + 14));       // tempo
    SetByte(out, t + 22, ByteAt(old, s + 15) & 3);   // keyboard assign, 0..3 only
    SetByte(out, t + 23, ByteAt(old, s + 16));       // split point
    SetByte(out, t + 24, 0);                         // ensemble off
    SetByte(out, t + 25, ByteAt(old, s + 18));       // transpose
    SetByte(out, t + 26, ByteAt(old, s + 19));       // manual drum kit
    CopyBytes(out, t + 27, old, s + 20, 6);          // switches and drum map
    out.replace(t + 33, 4, QByteArray(4, '\0'));     // kick and snare designation, 35..36
    SetByte(out, t + 37, ByteAt(old, s + 30));       // fill 1
    SetByte(out, t + 38, ByteAt(old, s + 32));       // fill 2
    CopyBytes(out, t + 39, old, s + 34, 48);         // Drum .. Acc3
    CopyBytes(out, t + 87, old, s + 82, 8);          // Upper1
    CopyBytes(out, t + 95, old, s + 82, 8);          // Upper2 = Upper1
    CopyBytes(out, t + 103, old, s + 90, 8);         // Lower
    out.replace(t + 111, 16, QByteArray(16, '\0'));
    CopyBytes(out, t + 127, old, s + 98, 2);
    CopyBytes(out, t + 129, old, s + 98, 2);
    CopyBytes(out, t + 131, old, s + 100, 2);
    SetByte(out, t + 133, 0);
    SetByte(out, t + 134, 0);
    CopyBytes(out, t + 135, old, s + 102, 29);       // effect types and the rest
    // Drum to Upper2 take the new bank codes; the Lower block keeps the old ones.
    for (int track = ArrTrackDrum; track <= ArrTrackUpper2; ++track)
        RemapOldBank(out, t + 39 + 8 * track);
}

// One PCG program (164 bytes at s) as a PrgRecord (172 bytes at t).
void ConvertPcgProgram(QByteArray& out, int t, const QByteArray& pcg, int s)
{
    CopyBytes(out, t, pcg, s, 10);               // name
    out.replace(t + 10, 6, QByteArray(6, ' '));  // padded to 16
    SetByte(out, t + 16, 0);
    SetByte(out, t + 17, 0);
    SetByte(out, t + 18, ByteAt(pcg, s + 10));   // oscillator mode
    SetByte(out, t + 19, ByteAt(pcg, s + 11));   // poly/mono, hold
    // The multisamples: the second source byte of each as the high byte, at most the last
    // multisample of the instrument.
    for (const auto& [to, from] : {std::pair{20, 12}, std::pair{22, 15}}) {
        const int value = std::min(256 * ByteAt(pcg, s + from + 1), MultisampleCount - 1);
        SetByte(out, t + to, value & 0xFF);
        SetByte(out, t + to + 1, value >> 8);
    }
    SetByte(out, t + 24, ByteAt(pcg, s + 14));   // OSC 1 octave
    CopyBytes(out, t + 25, pcg, s + 17, 4);      // OSC 2 octave, interval, detune, delay start
    CopyBytes(out, t + 29, pcg, s + 21, 114);    // oscillators and controllers
    CopyBytes(out, t + 143, pcg, s + 135, 29);   // effects
}

// The sum of the lengths of table entries from..from+count-1 (unsigned 16-bit each).
qint64 StyI30Lengths(const QByteArray& image, int from, int count)
{
    qint64 total = 0;
    for (int i = from; i < from + count; ++i) {
        const int o = StyI30TableOffset + 4 * i + 2;
        total += ByteAt(image, o) | (ByteAt(image, o + 1) << 8);
    }
    return total;
}

} // namespace

// ---- Readers ----

int ArrFileReadI30(const QString& path)
{
    const auto header = [](const QByteArray& b) { return b.startsWith(ArrI30Magic); };
    return ReadImport(path, ArrI30FileSize, ArrI30FileSize, true, header, BadFormatMsg, ArrI30Buf);
}

int PrgFileReadI30(const QString& path)
{
    const auto header = [](const QByteArray& b) { return b.startsWith(PrgI30Magic); };
    const int r = ReadImport(path, PrgI30FileSize, PrgI30FileSize, true, header, BadPrgFormatMsg, PrgI30Buf);
    if (r == ReadBadFile || r == ReadMissing)
        PrgFileName.clear();
    return r;
}

int ArrOldFileRead(const QString& path)
{
    return ReadImport(path, ArrOldFileSize, ArrOldFileSize, false, IsOldArrHeader, BadFormatMsg, ArrOldFileData);
}

int PcgFileReadI5(const QString& path)
{
    const auto header = [](const QByteArray& b) { return b.startsWith("KORG"); };
    return ReadImport(path, PcgReadSize, PcgReadSize, false, header, BadPrgFormatMsg, PcgBuf);
}

// ---- Converters ----

QByteArray ArrFileHdrNew(QByteArray image)
{
    if (image.size() < ArrHeaderSize)
        image.resize(ArrHeaderSize, '\0');
    QByteArray header(ArrHeaderSize, '\0');
    header.replace(0, FileMagicSize, ArrMagic);
    SetByte(header, 16, 0x14);
    SetByte(header, 21, 0x01);
    SetByte(header, 23, 0x28);
    SetByte(header, 25, 0x1D);
    image.replace(0, ArrHeaderSize, header);
    return image;
}

QByteArray PrgFileHdrNew(QByteArray image)
{
    if (image.size() < PrgHeaderSize)
        image.resize(PrgHeaderSize, '\0');
    QByteArray header(PrgHeaderSize, '\0');
    header.replace(0, FileMagicSize, PrgMagic);
    const std::pair<int, int> fixed[] = {{16, 0x1E}, {21, 0x03}, {23, 0x50}, {25, 0x38}, {26, 0x01},
                                         {27, 0x08}, {28, 0x3C}, {29, 0x05}, {30, 0x02}, {31, 0x08},
                                         {32, 0x50}, {33, 0x1B}};
    for (const auto& [offset, value] : fixed)
        SetByte(header, offset, value);
    image.replace(0, PrgHeaderSize, header);
    return image;
}

QByteArray ArrI30Bank(const QByteArray& i30, int bank)
{
    const QByteArray image = Sized(i30, ArrI30FileSize);
    QByteArray out = image.left(ArrFileSize);
    if (bank == 2)
        CopyBytes(out, ArrHeaderSize, image, ArrI30Bank2Offset, ArrFileSize - ArrHeaderSize);
    return ArrFileHdrNew(out);
}

QByteArray PrgI30Bank(const QByteArray& i30, int bank)
{
    QByteArray out = Sized(i30, PrgI30FileSize);
    if (bank == 2)
        CopyBytes(out, PrgHeaderSize, out, PrgI30Bank2Offset, PrgI30Bank2Offset - PrgHeaderSize);
    return PrgFileHdrNew(out);
}

QByteArray ArrConvI5(const QByteArray& old)
{
    const QByteArray image = Sized(old, ArrOldFileSize);
    QByteArray out = ArrFileHdrNew(QByteArray(ArrFileSize, '\0'));
    for (int r = 0; r < ArrRecordCount; ++r)
        ConvertOldArrangement(out, ArrHeaderSize + ArrRecord::Size * r, image, ArrOldRecordOffset + ArrOldRecordSize * r);
    return out;
}

QByteArray PcgConvI5(const QByteArray& pcg, QByteArray prgTemplate)
{
    const QByteArray image = Sized(pcg, PcgReadSize);
    prgTemplate = Sized(prgTemplate, PrgFileSize);
    for (int k = 0; k < PrgRecordCount; ++k)
        ConvertPcgProgram(prgTemplate, PrgRecordOffset(k), image, PcgRecordOffset + PcgRecordSize * k);
    return prgTemplate;
}

// ---- The i30 style import ----

StyI30Images StyImportI30Images(const QByteArray& image)
{
    StyI30Images out;
    if (image.size() < StyI30DataOffset || !image.startsWith(StyI30Magic))
        return out;
    if (StyI30DataOffset + StyI30Lengths(image, 0, StyI30StyleCount) > image.size())
        return out;
    qint64 data = StyI30DataOffset;
    for (int f = 0; f < 3; ++f) {
        QByteArray file(StyI30DataOffset, '\0');
        file.replace(0, FileMagicSize, StyMagic);
        SetByte(file, 21, 0x1E);
        CopyBytes(file, StyI30TableOffset, image, StyI30TableOffset + 64 * f, 64);
        const qint64 total = StyI30Lengths(image, 16 * f, 16);
        file += image.mid(data, total);
        data += total;
        // Whole four-byte records, as the style writer fills them.
        while (file.size() % 4 != 0)
            file += ' ';
        out.files[f] = file;
    }
    out.ok = true;
    return out;
}

QString StyI30OutPath(const QString& path, int f)
{
    return FindWithExt(WithoutExt(path) + QLatin1Char('-') + QString::number(f), QStringLiteral("sty"));
}

int StyImportI30(const QString& path)
{
    MsgTitle = LangText(ImportingText) + WithoutExt(FileNameOnly(path));
    const RawFile raw = ReadFileHead(path, StyI30ReadMax, MsgTitle);
    if (raw.status == ReadStatus::Missing)
        return 2;
    if (raw.status == ReadStatus::Failed)
        return 1;
    // The whole image as far as the length table can reach: a longer file only carries bytes
    // no style claims.
    const StyI30Images images = StyImportI30Images(raw.bytes);
    if (!images.ok) {
        ErrMsg(BadFormatMsg, MsgTitle);
        return 1;
    }
    for (int f = 1; f <= 3; ++f)
        if (SafeWriteFile(StyI30OutPath(path, f), images.files[f - 1], MsgTitle) != 0)
            return 1;
    return 0;
}

} // namespace v40
