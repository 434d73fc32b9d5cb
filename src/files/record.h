#pragma once
// A fixed-size record copied out of a file image or document: the accessors of ArrRecord,
// PrgRecord, GblBlock and the other records build on it. Offsets are 0-based, as the record
// layouts are given. The record always holds exactly N bytes, so a field can never be read
// or written outside it: a record taken from the end of a truncated image is filled with
// zero bytes, and storing a record back writes only the bytes the image holds.
#include <QByteArray>
#include <cstdint>

namespace v40 {

template <int N>
class FixedRecord {
public:
    static constexpr int Size = N;

    FixedRecord() : b_(N, '\0') {}
    // The first N bytes of src, filled with zero bytes when src is shorter.
    explicit FixedRecord(const QByteArray& src) : b_(src.left(N))
    {
        if (b_.size() < N)
            b_.append(QByteArray(N - b_.size(), '\0'));
    }

    const QByteArray& bytes() const { return b_; }

    int u8(int off) const { return static_cast<uint8_t>(b_[off]); }
    void setU8(int off, int v) { b_[off] = static_cast<char>(v & 0xFF); }
    // Two's-complement byte.
    int s8(int off) const { return static_cast<int8_t>(static_cast<uint8_t>(b_[off])); }
    void setS8(int off, int v) { setU8(off, v); }
    // Bits lo .. lo+count-1 of byte off.
    int bits(int off, int lo, int count) const { return (u8(off) >> lo) & ((1 << count) - 1); }
    void setBits(int off, int lo, int count, int v)
    {
        const int mask = ((1 << count) - 1) << lo;
        setU8(off, (u8(off) & ~mask) | ((v << lo) & mask));
    }
    bool bit(int off, int b) const { return bits(off, b, 1) != 0; }
    void setBit(int off, int b, bool on) { setBits(off, b, 1, on ? 1 : 0); }
    // Unsigned 16-bit little-endian.
    int u16(int off) const { return u8(off) | (u8(off + 1) << 8); }
    void setU16(int off, int v)
    {
        setU8(off, v);
        setU8(off + 1, v >> 8);
    }
    // len bytes as they stand.
    QByteArray text(int off, int len) const { return b_.mid(off, len); }
    // Writes s cut or filled with `fill` to len bytes.
    void setText(int off, int len, const QByteArray& s, char fill = ' ')
    {
        for (int i = 0; i < len; ++i)
            b_[off + i] = i < s.size() ? s[i] : fill;
    }

    bool operator==(const FixedRecord& o) const { return b_ == o.b_; }

protected:
    QByteArray b_;
};

// Copies count bytes of image from 1-based position pos (fewer when the image ends first).
QByteArray ImageSlice(const QByteArray& image, qsizetype pos, int count);
// Writes src into image from 1-based position pos; bytes that would lie past the image's end
// (or before its start) are dropped, so the image never grows.
void ImageStore(QByteArray& image, qsizetype pos, const QByteArray& src);

} // namespace v40
