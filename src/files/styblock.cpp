#include "files/styblock.h"

#include "files/filemagic.h"
#include "files/filestate.h"
#include "platform/bytes.h"

#include <algorithm>
#include <cstring>

namespace v40 {

namespace {

constexpr int HeaderSize = 224;
constexpr int LenTabOffset = 24; // low byte of entry 0's length
constexpr int StyLinkedPos = 9;

// The byte at pos, 0 past the end.
int byteAt(const QByteArray& s, qsizetype pos)
{
    return pos >= 1 && pos <= s.size() ? static_cast<uint8_t>(s[pos - 1]) : 0;
}

void putIfInside(QByteArray& s, qsizetype pos, int value)
{
    if (pos >= 1 && pos <= s.size())
        s[pos - 1] = static_cast<char>(value);
}

bool validEntry(int k)
{
    return k >= 0 && k < StyEntryCount;
}

// Length of entry k of the block starting at `start`.
int lenAt(const QByteArray& s, int start, int k)
{
    if (!validEntry(k))
        return 0;
    const qsizetype low = start + LenTabOffset + 4 * k;
    return byteAt(s, low) | (byteAt(s, low + 1) << 8);
}

void setLenAt(QByteArray& s, int start, int k, int len)
{
    const qsizetype low = start + LenTabOffset + 4 * k;
    putIfInside(s, low, len & 0xFF);
    putIfInside(s, low + 1, (len >> 8) & 0xFF);
}

// Sum of the lengths of entries 0..k-1.
int lensBefore(const QByteArray& s, int start, int k)
{
    int sum = 0;
    for (int i = 0; i < k && i < StyEntryCount; ++i)
        sum += lenAt(s, start, i);
    return sum;
}

// First data position of the block starting at `start` (block offset 224).
int dataStart(int start)
{
    return start + HeaderSize;
}

// Position of entry k, 0 when an earlier entry is absent.
int posAt(const QByteArray& s, int start, int k)
{
    if (!validEntry(k))
        return 0;
    for (int i = 0; i < k; ++i)
        if (lenAt(s, start, i) == 0)
            return 0;
    return dataStart(start) + lensBefore(s, start, k);
}

QByteArray nameAt(const QByteArray& s, qsizetype pos)
{
    return bytes::rtrim(bytes::mid(s, static_cast<int>(pos), StyNameSize));
}

int groupSize(const QByteArray& s, int start, int k)
{
    if (!validEntry(k))
        return 0;
    const int first = k / 4 * 4;
    int sum = 0;
    for (int i = first; i < first + 4; ++i)
        sum += lenAt(s, start, i);
    return sum;
}

// 224 + the lengths of entries 0, 1, ... up to the first absent one.
int usedLen(const QByteArray& s, int start)
{
    int used = HeaderSize;
    for (int i = 0; i < StyEntryCount; ++i) {
        const int len = lenAt(s, start, i);
        if (len == 0)
            break;
        used += len;
    }
    return used;
}

// Readers walk the length table from entry `from` up to the first absent entry. A present
// entry on that walk whose data runs past the end of the holding string has no style behind
// its length (a table left over from a file whose later styles were removed): it and every
// later entry, whose data would lie further on still, become absent. Returns true when it
// cleared something.
bool clearUnheld(QByteArray& s, int start, int from)
{
    for (int i = std::max(from, 0); i < StyEntryCount; ++i) {
        const int len = lenAt(s, start, i);
        if (len == 0)
            return false;
        const qsizetype end = static_cast<qsizetype>(dataStart(start)) + lensBefore(s, start, i) + len - 1;
        if (end > s.size()) {
            for (int j = i; j < StyEntryCount; ++j)
                setLenAt(s, start, j, 0);
            return true;
        }
    }
    return false;
}

bool isStyWindow(const QByteArray& doc)
{
    const int kind = StyDocKind(doc);
    return kind == WinKindStyFile || kind == WinKindStyNew;
}

} // namespace

int StyDocKind(const QByteArray& doc)
{
    return byteAt(doc, 1);
}

int StyDocBlockStart(const QByteArray& doc)
{
    return isStyWindow(doc) ? StyWinBlockStart : ArrWinStyBlockStart;
}

QByteArray StyDocBlock(const QByteArray& doc)
{
    return bytes::mid(doc, StyDocBlockStart(doc), static_cast<int>(doc.size()));
}

void StyDocSetBlock(QByteArray& doc, const QByteArray& block)
{
    const int start = StyDocBlockStart(doc);
    doc = bytes::padRight(doc.left(start - 1), start - 1, ' ') + block;
}

int StyBlkEntryLen(int k, const QByteArray& block)
{
    return lenAt(block, StyBareBlockStart, k);
}

int StyBlkEntryPos(int k, const QByteArray& block)
{
    return posAt(block, StyBareBlockStart, k);
}

QByteArray StyBlkEntryName(int k, const QByteArray& block)
{
    if (!validEntry(k))
        return {};
    return nameAt(block, dataStart(StyBareBlockStart) + lensBefore(block, StyBareBlockStart, k));
}

int StyBlkGrpSize(int k, const QByteArray& block)
{
    return groupSize(block, StyBareBlockStart, k);
}

int StyBlkUsedLen(const QByteArray& block)
{
    return usedLen(block, StyBareBlockStart);
}

StyPutOutcome StyBlkPut(int mode, int src, const QByteArray& srcBlockIn, int dst, QByteArray& dstBlock)
{
    // A copy: the source may be the destination itself.
    QByteArray srcBlock = srcBlockIn;
    int k = dst;
    const bool emptying = mode != 0;
    // A source of length 0 would leave a hole in the length table (every later style is
    // dropped when the file is saved): it is put as the built-in empty style.
    const bool absentSource = !emptying && validEntry(src) && StyBlkEntryLen(src, srcBlock) == 0;
    if (emptying && !validEntry(k))
        return {StyPutRefused, mode};
    if (emptying || absentSource) {
        srcBlock = StyBuiltinBuf;
        src = 0;
        // Without the built-in empty style the entry would become a hole: refused.
        if (StyBlkEntryLen(0, srcBlock) == 0)
            return {StyPutGroupTooLong, emptying ? k : mode};
    }
    if (!validEntry(src))
        return {StyPutRefused, mode};
    const QByteArray name = StyBlkEntryName(src, srcBlock);

    if (mode == 0 && k >= 100) {
        // A style of the same name already there ends the put. An absent entry holds no
        // name (what stands at its place is the next entry's).
        qsizetype pos = dataStart(StyBareBlockStart);
        for (int i = 0; i < StyEntryCount; ++i) {
            if (StyBlkEntryLen(i, dstBlock) > 0 && nameAt(dstBlock, pos) == name)
                return {StyPutSameName, i};
            pos += StyBlkEntryLen(i, dstBlock);
        }
        // Otherwise the first absent, empty or "- empty -" entry.
        k = -1;
        for (int i = 0; i < StyEntryCount; ++i) {
            const int p = StyBlkEntryPos(i, dstBlock);
            const QByteArray n = p == 0 ? QByteArray() : nameAt(dstBlock, p);
            if (p == 0 || n == StyEmptyName || n.isEmpty()) {
                k = i;
                break;
            }
        }
        if (k < 0)
            return {StyPutNoFreeEntry, mode};
    }
    if (!validEntry(k))
        return {StyPutRefused, mode};
    // An absent entry behind another absent one is empty already; the empty style there
    // would be a hole that saving drops with everything behind it.
    if (emptying && StyBlkEntryLen(k, dstBlock) == 0) {
        for (int i = 0; i < k; ++i)
            if (StyBlkEntryLen(i, dstBlock) == 0)
                return {StyPutRefused, mode};
    }
    // A put behind an absent entry would be dropped on saving: the style goes into the first
    // absent entry instead.
    if (!emptying) {
        for (int i = 0; i < k; ++i) {
            if (StyBlkEntryLen(i, dstBlock) == 0) {
                k = i;
                break;
            }
        }
    }
    mode = k;

    // The put works on a copy: nothing changes unless it is done.
    QByteArray blk = dstBlock;
    // Filling the first absent entry makes the readers walk on past it: the entries there
    // whose lengths have no data behind them are cleared first, so the block stays one that
    // a reader takes (and their lengths count in no group size).
    if (StyBlkEntryLen(k, blk) == 0)
        clearUnheld(blk, StyBareBlockStart, k + 1);

    const qsizetype lenDst = blk.size();
    const int srcLen = StyBlkEntryLen(src, srcBlock);
    const int dstLen = StyBlkEntryLen(k, blk);
    const qsizetype srcPos = dataStart(StyBareBlockStart) + lensBefore(srcBlock, StyBareBlockStart, src);
    const qsizetype dstPos = dataStart(StyBareBlockStart) + lensBefore(blk, StyBareBlockStart, k);
    const qsizetype dstEnd = dstPos + dstLen - 1;
    const int delta = srcLen - dstLen;

    // A length table that claims more than its block holds (a truncated file): moving data
    // would cut styles and leave length fields wrong, so nothing is done. The same holds
    // for a source entry that runs past its block's end.
    if (StyBlkUsedLen(blk) > lenDst || dstEnd > lenDst || (srcLen > 0 && srcPos + srcLen - 1 > srcBlock.size()))
        return {StyPutRefused, mode};

    if (delta > 0) {
        if (StyBlkGrpSize(k, blk) + delta >= StyGroupLimit)
            return {StyPutGroupTooLong, mode};
        blk.append(QByteArray(delta, '\0'));
        const qsizetype rest = lenDst - dstEnd;
        if (rest > 0)
            std::memmove(blk.data() + dstEnd + delta, blk.constData() + dstEnd, static_cast<size_t>(rest));
    } else if (delta < 0) {
        const qsizetype rest = lenDst - dstEnd;
        if (rest > 0)
            std::memmove(blk.data() + dstEnd + delta, blk.constData() + dstEnd, static_cast<size_t>(rest));
        blk.truncate(lenDst + delta);
    }
    if (srcLen > 0)
        std::memcpy(blk.data() + dstPos - 1, srcBlock.constData() + srcPos - 1, static_cast<size_t>(srcLen));
    setLenAt(blk, StyBareBlockStart, k, srcLen);
    // A file is read up to StyReadMax bytes: styles that would lie beyond (only groups that
    // a file brought in over the size limit leave room for that) could not be read back.
    if (StyBlkUsedLen(blk) > StyReadMax)
        return {StyPutGroupTooLong, mode};
    dstBlock = blk;
    return {StyPutDone, mode};
}

int ArrDocStyEntryLen(int k, const QByteArray& doc)
{
    return lenAt(doc, ArrWinStyBlockStart, k);
}

int ArrDocStyEntryPos(int k, const QByteArray& doc)
{
    return posAt(doc, ArrWinStyBlockStart, k);
}

QByteArray StyDocEntryName(int k, const QByteArray& doc)
{
    if (!isStyWindow(doc) && byteAt(doc, StyLinkedPos) == 0)
        return StyUnlinkedName;
    if (!validEntry(k))
        return {};
    const int start = StyDocBlockStart(doc);
    return nameAt(doc, dataStart(start) + lensBefore(doc, start, k));
}

int StyDocGrpCount(const QByteArray& doc)
{
    for (int i = StyEntryCount - 1; i >= 0; --i)
        if (StyDocEntryName(i, doc) != StyEmptyName)
            return i / 4 + 1;
    return 0;
}

int StyDocUsedLen(const QByteArray& doc)
{
    return usedLen(doc, StyDocBlockStart(doc));
}

int StyDocGrpTrim(QByteArray& doc)
{
    const int n = StyDocGrpCount(doc);
    if (n == 0)
        return 1;
    if (n == 4)
        return 0;
    const int start = StyDocBlockStart(doc);
    const qsizetype keep = static_cast<qsizetype>(start) + HeaderSize + lensBefore(doc, start, 4 * n) - 1;
    if (doc.size() > keep)
        doc.truncate(keep);
    for (int i = 4 * n; i < StyEntryCount; ++i)
        setLenAt(doc, start, i, 0);
    return 0;
}

bool StyDocClearUnheld(QByteArray& doc)
{
    return clearUnheld(doc, StyDocBlockStart(doc), 0);
}

int StyDocAnyUsed(const QByteArray& doc)
{
    for (int i = 0; i < StyEntryCount; ++i) {
        if (ArrDocStyEntryLen(i, doc) == 0)
            return 0;
        if (StyDocEntryName(i, doc) != StyEmptyName)
            return 1;
    }
    return 0;
}

int StyIdxToSlot(int i)
{
    return validEntry(i) ? i + i / 4 : -1;
}

} // namespace v40
