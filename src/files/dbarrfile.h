#pragma once
// The arrangement database "d40DBArr" (27221 bytes): the magic, 999 slots of 26 bytes (slot
// k at 26(k - 1); slots 3..999 hold records: a 24-byte name without ".arr", byte 0 = 00 for
// an empty slot, and a 16-bit ID 3..999), the ID use table (byte 25974 + ID - 3) and the
// working folder (250 bytes from 26971). The accessors read any image safely; a slot past
// the image's end counts as empty. The database operations build on them.
#include <QByteArray>
#include <QString>

namespace v40 {

constexpr int DBArrSlotFirst = 3;
constexpr int DBArrSlotLast = 999;
constexpr int DBArrSlotSize = 26;
constexpr int DBArrNameSize = 24;
constexpr int DBArrIdFirst = 3;
constexpr int DBArrIdLast = 999;
constexpr int DBArrIdTableOffset = 25974;
constexpr int DBArrFolderOffset = 26971;
constexpr int DBArrFolderSize = 250;

// File offset of slot k (1..999).
constexpr int DBArrSlotOffset(int k)
{
    return DBArrSlotSize * (k - 1);
}

// The 24 name bytes of slot k as stored ("" outside 3..999 or the image).
QByteArray DBArrSlotName(const QByteArray& image, int k);
bool DBArrSlotIsEmpty(const QByteArray& image, int k);
// The ID of slot k (0 when absent).
int DBArrSlotId(const QByteArray& image, int k);
// True when the use byte of id (3..999) is 1.
bool DBArrIdInUse(const QByteArray& image, int id);
// The working folder, trailing blanks removed (stored as UTF-8 bytes).
QString DBArrWorkFolder(const QByteArray& image);

// The form in which names are compared: trailing blanks removed, letters in capitals
// (ASCII and Latin-1).
QByteArray DBArrNameKey(const QByteArray& name);
// <0, 0 or >0 as a sorts before, equals or after b (byte by byte on the keys; a prefix sorts
// first).
int DBArrNameCompare(const QByteArray& a, const QByteArray& b);

// Number of records: the used slots from 3 up to the first empty one.
int DBArrEntryCount(const QByteArray& image);
// The slot whose name equals `name`, walking from slot 3 to the first empty slot; 0 when
// none does.
int DBArrFindName(const QByteArray& image, const QByteArray& name);
// The slot a new name takes by the order rule (after every name that sorts before it);
// 0 when the database is full.
int DBArrInsertSlot(const QByteArray& image, const QByteArray& name);
// The lowest free ID 3..999, 0 when none is free.
int DBArrFirstFreeId(const QByteArray& image);

// A new database: the magic, 18 zero bytes, slots 2..999 empty (00, 23 blanks, ID 0), a use
// table of zeros and the working folder (UTF-8, cut to 250 bytes, blank padded).
QByteArray DBArrEmptyImage(const QString& folder);

} // namespace v40
