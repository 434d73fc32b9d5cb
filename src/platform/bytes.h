#pragma once
// Byte strings: documents and file images are QByteArrays addressed by 1-based positions,
// as the instrument files are described. Every helper checks its bounds: a read or write
// outside the string throws ByteRangeError (a programming error that tests catch) instead of
// touching memory it does not own. Only `mid` is lenient: like a substring it returns fewer
// bytes past the end.
#include <QByteArray>
#include <cstdint>
#include <stdexcept>

namespace v40::bytes {

struct ByteRangeError : std::out_of_range {
    using std::out_of_range::out_of_range;
};

// Throws ByteRangeError unless positions pos .. pos+count-1 all lie in b.
void requireRange(const QByteArray& b, int pos, int count);

uint8_t at(const QByteArray& b, int pos);
void put(QByteArray& b, int pos, uint8_t value);

// Two's-complement byte: 0..127 as they are, 128..255 as -128..-1.
int s8(const QByteArray& b, int pos);
void putS8(QByteArray& b, int pos, int value);

uint16_t u16le(const QByteArray& b, int pos);
void putU16le(QByteArray& b, int pos, uint16_t value);
uint16_t u16be(const QByteArray& b, int pos);
void putU16be(QByteArray& b, int pos, uint16_t value);
int16_t s16be(const QByteArray& b, int pos);
void putS16be(QByteArray& b, int pos, int16_t value);
uint32_t u32le(const QByteArray& b, int pos);
void putU32le(QByteArray& b, int pos, uint32_t value);

// Up to len bytes from pos; fewer (or none) when the string ends first. pos >= 1.
QByteArray mid(const QByteArray& b, int pos, int len);
// Overwrites b from pos with src; the whole of src must fit.
void putBytes(QByteArray& b, int pos, const QByteArray& src);

// Cuts or fills with `fill` to exactly width bytes.
QByteArray padRight(const QByteArray& s, int width, char fill = ' ');
// Removes trailing blanks (space characters only).
QByteArray rtrim(const QByteArray& s);
// The bytes before the first zero byte (all of s when it has none).
QByteArray untilZero(const QByteArray& s);

} // namespace v40::bytes
