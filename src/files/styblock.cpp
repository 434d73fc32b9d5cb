#include "files/styblock.h"

#include "files/filestate.h"
#include "platform/bytes.h"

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

    const qsizetype lenDst = dstBlock.size();
    const int srcLen = StyBlkEntryLen(src, srcBlock);
    const int dstLen = StyBlkEntryLen(k, dstBlock);
    const qsizetype srcPos = dataStart(StyBareBlockStart) + lensBefore(srcBlock, StyBareBlockStart, src);
    const qsizetype dstPos = dataStart(StyBareBlockStart) + lensBefore(dstBlock, StyBareBlockStart, k);
    const qsizetype dstEnd = dstPos + dstLen - 1;
    const int delta = srcLen - dstLen;

    // A length table that claims more than its block holds (a truncated file): moving data
    // would cut styles and leave length fields wrong, so nothing is done. The same holds
    // for a source entry that runs past its block's end.
    if (StyBlkUsedLen(dstBlock) > lenDst || dstEnd > lenDst || (srcLen > 0 && srcPos + srcLen - 1 > srcBlock.size()))
        return {StyPutRefused, mode};

    if (delta > 0) {
        if (StyBlkGrpSize(k, dstBlock) + delta >= StyGroupLimit)
            return {StyPutGroupTooLong, mode};
        dstBlock.append(QByteArray(delta, '\0'));
        const qsizetype rest = lenDst - dstEnd;
        if (rest > 0)
            std::memmove(dstBlock.data() + dstEnd + delta, dstBlock.constData() + dstEnd, static_cast<size_t>(rest));
    } else if (delta < 0) {
        const qsizetype rest = lenDst - dstEnd;
        if (rest > 0)
            std::memmove(dstBlock.data() + dstEnd + delta, dstBlock.constData() + dstEnd, static_cast<size_t>(rest));
        dstBlock.truncate(lenDst + delta);
    }
    if (srcLen > 0)
        std::memcpy(dstBlock.data() + dstPos - 1, srcBlock.constData() + srcPos - 1, static_cast<size_t>(srcLen));
    setLenAt(dstBlock, StyBareBlockStart, k, srcLen);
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
