#pragma once
// Small images of the files the imports read: i30 arrangement, program and style files, old
// i-series arrangement files and PCG files, made byte by byte from their layouts.
#include "files/imports.h"
#include "fixtures.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace v40::test {

// `size` bytes of a pseudo-random sequence behind `magic`: no stretch of it repeats at any
// distance, so a slot taken from the wrong bank, or a record from the wrong slot, shows (a
// pattern of period 256 would not: the banks lie a multiple of 256 bytes apart).
inline QByteArray distinctImage(const QByteArray& magic, int size)
{
    QByteArray b(size, '\0');
    uint32_t x = 0x9E3779B9u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = static_cast<char>(x >> 24);
    }
    b.replace(0, magic.size(), magic);
    return b;
}

// An i30 arrangement file: its header, then two banks whose first names start "Bank1" and
// "Bank2"; every other byte of the distinct sequence.
inline QByteArray arrI30Image()
{
    QByteArray b = distinctImage(ArrI30Magic + QByteArray("\x01", 1), ArrI30FileSize);
    b.replace(32, 5, "Bank1");
    b.replace(ArrI30Bank2Offset, 5, "Bank2");
    return b;
}

// An i30 program file: the header, bank 1 names "Prog1", bank 2 names "Prog2", every other
// byte of the distinct sequence.
inline QByteArray prgI30Image()
{
    QByteArray b = distinctImage(PrgI30Magic + QByteArray("\x01", 1), PrgI30FileSize);
    b.replace(48, 5, "Prog1");
    b.replace(PrgI30Bank2Offset, 5, "Prog2");
    return b;
}

// An old i-series arrangement file of `size` bytes whose header ends in `tail` (4 bytes).
inline QByteArray arrOldImage(const QByteArray& tail = QByteArrayLiteral("\x39\x00\x03\x01"), int size = ArrOldFileSize)
{
    return imageWith(QByteArray("KORG") + tail, size);
}

// A PCG file of `size` bytes.
inline QByteArray pcgImage(int size = PcgReadSize)
{
    return imageWith("KORG", size);
}

// An i30 style file whose 48 styles have the given lengths (missing ones 0); entry i carries
// the bytes C0+i, D0+i before its length; style i's bytes are all 'A' + i % 26, and its first
// byte is i so that a shifted copy shows.
inline QByteArray styI30Image(const std::vector<int>& lengths)
{
    QByteArray b(StyI30DataOffset, '\0');
    b.replace(0, StyI30Magic.size(), StyI30Magic);
    for (int i = 8; i < 22; ++i)
        b[i] = static_cast<char>(0x60 + i);
    for (int i = 214; i < 224; ++i)
        b[i] = static_cast<char>(0x70 + i % 16);
    for (int i = 0; i < StyI30StyleCount; ++i) {
        const int len = i < static_cast<int>(lengths.size()) ? lengths[i] : 0;
        b[22 + 4 * i] = static_cast<char>(0xC0 + i);
        b[23 + 4 * i] = static_cast<char>(0xD0 + i);
        b[24 + 4 * i] = static_cast<char>(len & 0xFF);
        b[25 + 4 * i] = static_cast<char>(len >> 8);
    }
    for (int i = 0; i < static_cast<int>(lengths.size()); ++i) {
        QByteArray style(lengths[i], static_cast<char>('A' + i % 26));
        if (!style.isEmpty())
            style[0] = static_cast<char>(i);
        b += style;
    }
    return b;
}

} // namespace v40::test
