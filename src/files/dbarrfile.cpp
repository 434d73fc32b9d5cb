/*
 * Reads and edits a database image in place by fixed offsets. Every accessor checks the slot range
 * and the image size, so a short or foreign image reads as empty slots, ID 0 and an empty folder
 * instead of running past its end. The list is the run of used slots from 3 up to the first empty
 * one, kept in name order. The count, the find and the insert slot all walk that same run,
 * comparing names through a key that ignores trailing blanks and letter case.
 */
#include "files/dbarrfile.h"

#include "base/pathnames.h"
#include "files/filemagic.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

bool validSlot(int k)
{
    return k >= DBArrSlotFirst && k <= DBArrSlotLast;
}

int byteAt(const QByteArray& image, qint64 offset)
{
    // Any offset outside the image reads as 0, which is what makes a slot past the end count as
    // empty and its ID as 0.
    return offset >= 0 && offset < image.size() ? static_cast<uint8_t>(image[offset]) : 0;
}

char upper(char c)
{
    const auto u = static_cast<uint8_t>(c);
    // Bytes a..z and E0..FE except F7 move down by 20 hex, for example 61 to 41 and E9 to C9;
    // every other byte is kept.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return static_cast<char>(u - 0x20);
    return c;
}

} // namespace

QByteArray DBArrSlotName(const QByteArray& image, int k)
{
    if (!validSlot(k) || DBArrSlotOffset(k) >= image.size())
        return {};
    return image.mid(DBArrSlotOffset(k), DBArrNameSize);
}

bool DBArrSlotIsEmpty(const QByteArray& image, int k)
{
    return !validSlot(k) || byteAt(image, DBArrSlotOffset(k)) == 0;
}

int DBArrSlotId(const QByteArray& image, int k)
{
    if (!validSlot(k))
        return 0;
    const int off = DBArrSlotOffset(k) + DBArrNameSize;
    // Little-endian: the bytes 2C 01 give the ID 300.
    return byteAt(image, off) | (byteAt(image, off + 1) << 8);
}

bool DBArrIdInUse(const QByteArray& image, int id)
{
    // Only a use byte of exactly 1 counts; ID 3 sits at 25974 and ID 999 at 26970, just before the
    // folder.
    return id >= DBArrIdFirst && id <= DBArrIdLast && byteAt(image, DBArrIdTableOffset + id - DBArrIdFirst) == 1;
}

QString DBArrWorkFolder(const QByteArray& image)
{
    const QByteArray field = DBArrFolderOffset < image.size() ? image.mid(DBArrFolderOffset, DBArrFolderSize) : QByteArray();
    return PathFromNative(bytes::rtrim(field));
}

QByteArray DBArrNameKey(const QByteArray& name)
{
    QByteArray key = bytes::rtrim(name);
    for (char& c : key)
        c = upper(c);
    return key;
}

int DBArrNameCompare(const QByteArray& a, const QByteArray& b)
{
    // The keys compared in place, without making them.
    const auto trimmed = [](const QByteArray& name) {
        qsizetype n = name.size();
        while (n > 0 && name[n - 1] == ' ')
            --n;
        return n;
    };
    const qsizetype na = trimmed(a);
    const qsizetype nb = trimmed(b);
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        const int ca = static_cast<uint8_t>(upper(a[i]));
        const int cb = static_cast<uint8_t>(upper(b[i]));
        // "abc " against "ABD" stops at C (43) below D (44) and gives -1.
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When the shorter name matches the start of the longer one, the shorter sorts first: "AB"
    // before "abc " since 2 < 3.
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

int DBArrEntryCount(const QByteArray& image)
{
    int k = DBArrSlotFirst;
    // An entry after a gap is never counted, so a full list counts 997.
    while (k <= DBArrSlotLast && !DBArrSlotIsEmpty(image, k))
        ++k;
    return k - DBArrSlotFirst;
}

int DBArrFindName(const QByteArray& image, const QByteArray& name)
{
    for (int k = DBArrSlotFirst; k <= DBArrSlotLast && !DBArrSlotIsEmpty(image, k); ++k)
        if (DBArrNameCompare(DBArrSlotName(image, k), name) == 0)
            return k;
    return 0;
}

int DBArrInsertSlot(const QByteArray& image, const QByteArray& name)
{
    const int count = DBArrEntryCount(image);
    if (count >= DBArrSlotLast - DBArrSlotFirst + 1)
        return 0;
    int s = DBArrSlotFirst + count;
    // Walks back from just after the last entry past every name that sorts after the new one. With
    // A and C in slots 3 and 4, B starts at 5, steps to 4, stops at A and gets slot 4; a name
    // equal to a listed one goes after it.
    while (s > DBArrSlotFirst && DBArrNameCompare(DBArrSlotName(image, s - 1), name) > 0)
        --s;
    return s;
}

int DBArrFirstFreeId(const QByteArray& image)
{
    for (int id = DBArrIdFirst; id <= DBArrIdLast; ++id)
        if (!DBArrIdInUse(image, id))
            return id;
    return 0;
}

QByteArray DBArrEmptyImage(const QString& folder)
{
    QByteArray image(DBArrFileSize, '\0');
    image.replace(0, DBArrMagic.size(), DBArrMagic);
    const QByteArray emptySlot = QByteArray(1, '\0') + QByteArray(DBArrNameSize - 1, ' ') + QByteArray(2, '\0');
    // Slot 2 is blanked as well, so only bytes 0..25 keep the magic and zeros.
    for (int k = 2; k <= DBArrSlotLast; ++k)
        image.replace(DBArrSlotOffset(k), DBArrSlotSize, emptySlot);
    image.replace(DBArrFolderOffset, DBArrFolderSize, bytes::padRight(PathToNative(folder), DBArrFolderSize, ' '));
    return image;
}

} // namespace v40
