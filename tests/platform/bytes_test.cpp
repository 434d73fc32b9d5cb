/*
 * Checks the byte helpers that read and write signed and unsigned integers in a QByteArray at
 * one-based positions, in either byte order; that any access past either end throws ByteRangeError
 * and leaves the array as it was; and how mid, padding, trimming and the cut at a zero byte treat
 * the ends.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

using namespace v40::bytes;

TEST(Bytes, ReadsAndWritesAtOneBasedPositions)
{
    QByteArray b("\x01\x02\x03\x04\xFF", 5);
    EXPECT_EQ(at(b, 1), 0x01);
    EXPECT_EQ(at(b, 5), 0xFF);
    EXPECT_EQ(s8(b, 5), -1);
    // Position 1 is the first byte, so bytes 0x01, 0x02 read as 0x0201 little-endian and 0x0102
    // big-endian.
    EXPECT_EQ(u16le(b, 1), 0x0201);
    EXPECT_EQ(u16be(b, 1), 0x0102);
    EXPECT_EQ(u32le(b, 1), 0x04030201u);

    putU16le(b, 2, 0xABCD);
    EXPECT_EQ(at(b, 2), 0xCD);
    EXPECT_EQ(at(b, 3), 0xAB);
    // -2 in 16 bits is 0xFFFE, written high byte first at positions 4 and 5.
    putS16be(b, 4, -2);
    EXPECT_EQ(at(b, 4), 0xFF);
    EXPECT_EQ(at(b, 5), 0xFE);
    EXPECT_EQ(s16be(b, 4), -2);
    putS8(b, 1, -128);
    EXPECT_EQ(at(b, 1), 0x80);
}

TEST(Bytes, AccessOutsideTheStringThrowsAndChangesNothing)
{
    QByteArray b(4, 'x');
    const QByteArray before = b;
    EXPECT_THROW(at(b, 0), ByteRangeError);
    EXPECT_THROW(at(b, 5), ByteRangeError);
    EXPECT_THROW(put(b, 5, 1), ByteRangeError);
    // A two-byte write at position 4 of four bytes would need position 5, so it throws.
    EXPECT_THROW(putU16le(b, 4, 1), ByteRangeError);
    EXPECT_THROW(putU32le(b, 2, 1), ByteRangeError);
    EXPECT_THROW(putBytes(b, 3, "abc"), ByteRangeError);
    EXPECT_THROW(u16be(QByteArray(), 1), ByteRangeError);
    EXPECT_EQ(b, before);
}

TEST(Bytes, MidGivesFewerBytesPastTheEnd)
{
    const QByteArray b("abcdef");
    EXPECT_EQ(mid(b, 2, 3), "bcd");
    EXPECT_EQ(mid(b, 5, 10), "ef");
    EXPECT_EQ(mid(b, 7, 1), "");
    EXPECT_EQ(mid(b, 1, 0), "");
    EXPECT_THROW(mid(b, 0, 1), ByteRangeError);
}

TEST(Bytes, PadTrimAndZeroEnd)
{
    EXPECT_EQ(padRight("ab", 4), "ab  ");
    EXPECT_EQ(padRight("abcdef", 4), "abcd");
    EXPECT_EQ(padRight("", 2, '\0'), QByteArray(2, '\0'));
    EXPECT_EQ(rtrim("ab  "), "ab");
    EXPECT_EQ(rtrim(" a b "), " a b");
    EXPECT_EQ(rtrim("   "), "");
    EXPECT_EQ(untilZero(QByteArray("ab\0cd", 5)), "ab");
    EXPECT_EQ(untilZero("abc"), "abc");

    QByteArray b("......");
    putBytes(b, 2, "xyz");
    EXPECT_EQ(b, ".xyz..");
}
