#include "startup/builtinfiles.h"

#include "base/multisample.h"
#include "files/filemagic.h"
#include "files/styblock.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

constexpr int StyEmptyLen = (StyBuiltinSize - StyBlockHeaderSize) / 4; // 1176
constexpr int StyLenLowOffset = 24; // file offset of the low length byte of style 0

// Writes `values` from file offset `offset` (0-based, as the formats are described).
void putAt(QByteArray& image, int offset, std::initializer_list<uint8_t> values)
{
    int pos = offset + 1;
    for (uint8_t v : values)
        bytes::put(image, pos++, v);
}

} // namespace

QByteArray BuiltinArrImage()
{
    // The header of a new arrangement file; every arrangement slot empty (byte 0 is 00).
    QByteArray image(ArrFileSize, '\0');
    bytes::putBytes(image, 1, ArrMagic);
    putAt(image, 16, {0x14});
    putAt(image, 21, {0x01});
    putAt(image, 23, {0x28});
    putAt(image, 25, {0x1D});
    return image;
}

QByteArray BuiltinPrgImage()
{
    QByteArray image(PrgFileSize, '\0');
    bytes::putBytes(image, 1, PrgMagic);
    putAt(image, 16, {0x1E});
    putAt(image, 21, {0x03});
    putAt(image, 23, {0x50});
    putAt(image, 25, {0x38, 0x01, 0x08, 0x3C, 0x05, 0x02, 0x08, 0x50, 0x1B});
    return image;
}

QByteArray BuiltinStyImage()
{
    // One style group of four empty styles; styles 4..15 have length 0 (not present).
    QByteArray image(StyBuiltinSize, '\0');
    bytes::putBytes(image, 1, StyMagic);
    for (int i = 0; i < 4; ++i) {
        bytes::putU16le(image, StyLenLowOffset + 4 * i + 1, StyEmptyLen);
        bytes::putBytes(image, StyBlockHeaderSize + i * StyEmptyLen + 1, bytes::padRight(StyEmptyName, StyNameSize));
    }
    return image;
}

QByteArray BuiltinMultisampleImage()
{
    QByteArray plain;
    for (int m = 0; m < MultisampleCount; ++m)
        plain += bytes::padRight(QByteArray::number(m).rightJustified(3, '0'), MultisampleRecLen);
    return MultisampleScramble(plain);
}

std::vector<BuiltinFile> BuiltinFiles()
{
    return {
        {QStringLiteral("d40ArrA"), BuiltinArrImage()},
        {QStringLiteral("d40ArrB"), BuiltinArrImage()},
        {QStringLiteral("d40Prg"), BuiltinPrgImage()},
        {QStringLiteral("d40Sty"), BuiltinStyImage()},
        {QStringLiteral("d40Multisample"), BuiltinMultisampleImage()},
    };
}

} // namespace v40
