#pragma once
// Small synthetic documents for the dump and select tests, and the inverse of the 7-bit
// packing to read a dump's body back.
#include "files/filemagic.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace v40::test {

// A window document: char 1 the kind, 19 more header characters (char `headerPos` set to
// `headerValue` when given), the 250-character path field, then the image.
inline QByteArray Doc(int kind, const QByteArray& image, int headerPos = 0, int headerValue = 0)
{
    QByteArray doc(DocImagePos - 1, ' ');
    doc.replace(0, 20, QByteArray(20, '\0'));
    doc[0] = static_cast<char>(kind);
    if (headerPos > 0)
        doc[headerPos - 1] = static_cast<char>(headerValue);
    return doc + image;
}

// `size` bytes of a pattern that sets bit 7 often, so the packing matters.
inline QByteArray Pattern(int size, int seed = 0)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 37 + seed * 11 + i / 173) & 0xFF);
    return b;
}

// Undoes the 7-bit packing: each group's first byte gives bit 7 of the bytes that follow it.
inline QByteArray Unpack7(const QByteArray& packed)
{
    QByteArray out;
    for (qsizetype start = 0; start < packed.size(); start += 8) {
        const auto top = static_cast<uint8_t>(packed[start]);
        EXPECT_EQ(top & 0x80, 0) << "top-bit byte with bit 7 at " << start;
        for (qsizetype k = 1; k < 8 && start + k < packed.size(); ++k) {
            const auto low = static_cast<uint8_t>(packed[start + k]);
            EXPECT_EQ(low & 0x80, 0) << "data byte with bit 7 at " << start + k;
            out.append(static_cast<char>(low | ((top >> (k - 1)) & 1) << 7));
        }
    }
    return out;
}

} // namespace v40::test
