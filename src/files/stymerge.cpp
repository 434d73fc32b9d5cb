#include "files/stymerge.h"

#include "files/arrrecord.h"
#include "files/filemagic.h"
#include "files/styblock.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "platform/bytes.h"

#include <array>

namespace v40 {

namespace {

constexpr int StylesPerFileMsg = 3;
constexpr int GroupTooLongMsg = 36;
constexpr int StyLinkedTemplate = 1;
constexpr int StyLinkedFile = 2;

// Entry k is on the readers' walk and has data.
bool present(int k, const QByteArray& block)
{
    return StyBlkEntryPos(k, block) != 0 && StyBlkEntryLen(k, block) > 0;
}

QByteArray entryBytes(int k, const QByteArray& block)
{
    return present(k, block) ? bytes::mid(block, StyBlkEntryPos(k, block), StyBlkEntryLen(k, block)) : QByteArray();
}

// The entries the arrangements of an arrangement document play.
std::array<bool, StyEntryCount> playedEntries(const QByteArray& doc)
{
    std::array<bool, StyEntryCount> played{};
    for (int n = 0; n < ArrRecordCount; ++n) {
        const ArrRecord r = ArrRecordOf(doc, n, DocBodyPos);
        if (const int u = r.userStyle(); !r.isEmpty() && u >= 0)
            played[u] = true;
    }
    return played;
}

// Places entry k of `window` in `merged` beside the styles there: at the style of the same
// name, else into the first free entry none of the window's arrangements plays. StyPutDone
// with the entry as mode; else StyPutNoFreeEntry (no such entry) or StyPutGroupTooLong (none
// whose group has room), and `merged` is as it was.
StyPutOutcome placeBeside(int k, const QByteArray& window, QByteArray& merged, std::array<bool, StyEntryCount>& played)
{
    const QByteArray name = StyBlkEntryName(k, window);
    for (int j = 0; j < StyEntryCount; ++j)
        if (!StyBlkEntryFree(j, merged) && StyBlkEntryName(j, merged) == name)
            return {StyPutDone, j};
    int failure = StyPutNoFreeEntry;
    for (int j = 0; j < StyEntryCount; ++j) {
        if (!StyBlkEntryFree(j, merged))
            continue;
        // A put behind the first absent entry goes into that one: it is the last to try.
        const bool last = !present(j, merged);
        if (!played[j]) {
            const StyPutOutcome out = StyBlkPut(0, k, window, j, merged);
            if (out.result == StyPutDone) {
                played[out.mode] = true;
                return out;
            }
            if (out.result == StyPutGroupTooLong)
                failure = StyPutGroupTooLong;
        }
        if (last)
            break;
    }
    return {failure, k};
}

} // namespace

QByteArray StyBlkImage(const QByteArray& block)
{
    if (block.size() < StyBlockHeaderSize)
        return {};
    QByteArray doc(ArrDocStyPos - 1, '\0');
    doc[HdrWinKind - 1] = static_cast<char>(WinArrFile);
    doc[HdrStyLinked - 1] = static_cast<char>(StyLinkedFile);
    doc += block;
    return StyFileImage(doc);
}

bool StyBlkEntryFree(int k, const QByteArray& block)
{
    if (!present(k, block))
        return true;
    const QByteArray name = StyBlkEntryName(k, block);
    return name.isEmpty() || name == StyEmptyName;
}

bool StyBlkSameEntry(int k, const QByteArray& a, const QByteArray& b)
{
    const bool freeA = StyBlkEntryFree(k, a);
    const bool freeB = StyBlkEntryFree(k, b);
    if (freeA || freeB)
        return freeA && freeB;
    return entryBytes(k, a) == entryBytes(k, b);
}

std::vector<int> StyBlkChangedEntries(const QByteArray& block, const QByteArray& seen)
{
    std::vector<int> changed;
    for (int k = 0; k < StyEntryCount; ++k)
        if (!StyBlkSameEntry(k, block, seen))
            changed.push_back(k);
    return changed;
}

StyMergeResult ArrDocStyMerge(const QByteArray& doc, const std::vector<int>& changed, const QByteArray& seen,
                              const QByteArray& disk)
{
    StyMergeResult res;
    const QByteArray window = StyBlkImage(StyDocBlock(doc));
    QByteArray merged = disk;
    const auto moveTo = [&](int from, int to) {
        if (from != to)
            res.moved.push_back({from, to});
    };

    // First every entry the other writer left as the window found it (or made alike, or
    // emptied): the window's change goes there. A put behind an absent entry goes into that
    // entry (StyBlkPut), and the window's arrangements follow it.
    std::vector<int> beside;
    for (const int k : changed) {
        if (StyBlkEntryFree(k, window)) {
            // Emptied in the window: over the other writer's style it stays undone (a style
            // left in the file harms nothing; a lost one cannot be had back). A failed
            // emptying leaves an unplayed style in place.
            if (StyBlkSameEntry(k, disk, seen))
                StyBlkPut(1, 0, QByteArray(), k, merged);
            continue;
        }
        if (StyBlkEntryFree(k, disk) || StyBlkSameEntry(k, disk, seen) || StyBlkSameEntry(k, disk, window)) {
            const StyPutOutcome out = StyBlkPut(0, k, window, k, merged);
            if (out.result == StyPutDone) {
                moveTo(k, out.mode);
                continue;
            }
        }
        beside.push_back(k);
    }

    // Then the styles of the window whose entry holds another style now (or whose group has
    // no room there): beside it. The other style is never given up for the window's: where no
    // entry takes the window's style, nothing is merged and the user is told, as a paste into
    // the file would tell.
    std::array<bool, StyEntryCount> played = playedEntries(doc);
    for (const int k : beside) {
        const StyPutOutcome out = placeBeside(k, window, merged, played);
        if (out.result != StyPutDone) {
            res.result = out.result == StyPutGroupTooLong ? GroupTooLongMsg : StylesPerFileMsg;
            return res;
        }
        moveTo(k, out.mode);
    }

    res.doc = doc;
    StyDocSetBlock(res.doc, merged);
    for (int n = 0; n < ArrRecordCount; ++n) {
        ArrRecord r = ArrRecordOf(res.doc, n, DocBodyPos);
        const int u = r.userStyle();
        if (r.isEmpty() || u < 0)
            continue;
        for (const StyMove& m : res.moved) {
            if (m.from == u) {
                r.setStyleNumber(m.to);
                ArrRecordStore(res.doc, n, r, DocBodyPos);
                break;
            }
        }
    }
    DocSetByte(res.doc, HdrStyLinked, StyDocAnyUsed(res.doc) != 0 ? StyLinkedFile : StyLinkedTemplate);
    return res;
}

} // namespace v40
