/*
 * Reads and writes single bytes and little- or big-endian integers of QByteArrays at 1-based
 * positions. Each positional read or write except mid calls requireRange first, which throws
 * ByteRangeError before any index is touched. Multi-byte values are built from at and put, one
 * byte at a time. padRight, rtrim and untilZero shape fixed-width text fields.
 */
#include "platform/bytes.h"

#include <string>

namespace v40::bytes {

void requireRange(const QByteArray& b, int pos, int count)
{
    // The sum is taken in qsizetype, so a large count cannot overflow int. A count of 0 just past
    // the end passes: with 4 bytes, pos 5 and count 0 is allowed, but pos 4 and count 2 gives 3 +
    // 2 = 5 > 4 and throws.
    if (pos < 1 || count < 0 || static_cast<qsizetype>(pos) - 1 + count > b.size())
        throw ByteRangeError("byte position " + std::to_string(pos) + " (+" + std::to_string(count)
                             + ") outside a string of " + std::to_string(b.size()) + " bytes");
}

uint8_t at(const QByteArray& b, int pos)
{
    requireRange(b, pos, 1);
    return static_cast<uint8_t>(b[pos - 1]);
}

void put(QByteArray& b, int pos, uint8_t value)
{
    requireRange(b, pos, 1);
    b[pos - 1] = static_cast<char>(value);
}

int s8(const QByteArray& b, int pos)
{
    int v = at(b, pos);
    // For example, 200 becomes 200 - 256 = -56.
    return v > 127 ? v - 256 : v;
}

void putS8(QByteArray& b, int pos, int value)
{
    // Only the low byte is kept, so -1 writes 255 and 300 writes 44.
    put(b, pos, static_cast<uint8_t>(value & 0xFF));
}

uint16_t u16le(const QByteArray& b, int pos)
{
    requireRange(b, pos, 2);
    // The range is checked whole first, so an error message names both bytes rather than only the
    // second.
    return static_cast<uint16_t>(at(b, pos) | (at(b, pos + 1) << 8));
}

void putU16le(QByteArray& b, int pos, uint16_t value)
{
    requireRange(b, pos, 2);
    put(b, pos, value & 0xFF);
    put(b, pos + 1, value >> 8);
}

uint16_t u16be(const QByteArray& b, int pos)
{
    requireRange(b, pos, 2);
    return static_cast<uint16_t>((at(b, pos) << 8) | at(b, pos + 1));
}

void putU16be(QByteArray& b, int pos, uint16_t value)
{
    requireRange(b, pos, 2);
    put(b, pos, value >> 8);
    put(b, pos + 1, value & 0xFF);
}

int16_t s16be(const QByteArray& b, int pos)
{
    // For example, bytes FF FE give 0xFFFE, which is -2.
    return static_cast<int16_t>(u16be(b, pos));
}

void putS16be(QByteArray& b, int pos, int16_t value)
{
    putU16be(b, pos, static_cast<uint16_t>(value));
}

uint32_t u32le(const QByteArray& b, int pos)
{
    requireRange(b, pos, 4);
    return static_cast<uint32_t>(at(b, pos)) | (static_cast<uint32_t>(at(b, pos + 1)) << 8)
        | (static_cast<uint32_t>(at(b, pos + 2)) << 16) | (static_cast<uint32_t>(at(b, pos + 3)) << 24);
}

void putU32le(QByteArray& b, int pos, uint32_t value)
{
    requireRange(b, pos, 4);
    for (int i = 0; i < 4; ++i)
        put(b, pos + i, (value >> (8 * i)) & 0xFF);
}

QByteArray mid(const QByteArray& b, int pos, int len)
{
    if (pos < 1)
        throw ByteRangeError("byte position " + std::to_string(pos) + " before the start");
    // A position past the end gives an empty result; QByteArray::mid shortens a length that runs
    // past the end.
    if (len <= 0 || pos > b.size())
        return {};
    return b.mid(pos - 1, len);
}

void putBytes(QByteArray& b, int pos, const QByteArray& src)
{
    requireRange(b, pos, static_cast<int>(src.size()));
    b.replace(pos - 1, src.size(), src);
}

QByteArray padRight(const QByteArray& s, int width, char fill)
{
    // A longer string is cut to width, never kept whole.
    if (s.size() >= width)
        return s.left(width);
    return s + QByteArray(width - s.size(), fill);
}

QByteArray rtrim(const QByteArray& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return s.left(n);
}

QByteArray untilZero(const QByteArray& s)
{
    const qsizetype z = s.indexOf('\0');
    return z < 0 ? s : s.left(z);
}

} // namespace v40::bytes
