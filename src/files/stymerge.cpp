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

// Puts entry src of `window` into entry `to` of `merged`, there and nowhere else: the absent
// entries before `to` first take the built-in empty style (an absent entry holds no style, and
// neither does that one), where a put alone would go into the first absent entry. StyPutDone;
// else the failure (StyPutGroupTooLong: no room in a group; StyPutRefused), `merged` as it was.
int putAt(int src, const QByteArray& window, int to, QByteArray& merged)
{
    QByteArray blk = merged;
    for (int j = 0; j < to; ++j) {
        if (StyBlkEntryLen(j, blk) > 0)
            continue;
        if (const StyPutOutcome filled = StyBlkPut(1, 0, QByteArray(), j, blk); filled.result != StyPutDone)
            return filled.result;
    }
    const StyPutOutcome out = StyBlkPut(0, src, window, to, blk);
    if (out.result != StyPutDone)
        return out.result;
    if (out.mode != to)
        return StyPutRefused;
    merged = blk;
    return StyPutDone;
}

// The named entry of `block` other than `except` whose name is `name`, -1 when none is.
int entryNamed(const QByteArray& name, const QByteArray& block, int except = -1)
{
    for (int j = 0; j < StyEntryCount; ++j)
        if (j != except && !StyBlkEntryFree(j, block) && StyBlkEntryName(j, block) == name)
            return j;
    return -1;
}

// The entry of `block` that holds exactly the bytes of entry k of `window`, -1 when none does.
int entryHolding(int k, const QByteArray& window, const QByteArray& block)
{
    for (int j = 0; j < StyEntryCount; ++j)
        if (!StyBlkEntryFree(j, block) && entryBytes(j, block) == entryBytes(k, window))
            return j;
    return -1;
}

// Places entry k of `window` in `merged` into the first free entry that nothing plays.
// StyPutDone with the entry as mode; else StyPutNoFreeEntry (no such entry) or
// StyPutGroupTooLong (none whose group has room), and `merged` is as it was.
StyPutOutcome placeInFreeEntry(int k, const QByteArray& window, QByteArray& merged,
                               std::array<bool, StyEntryCount>& played)
{
    int failure = StyPutNoFreeEntry;
    for (int j = 0; j < StyEntryCount; ++j) {
        if (!StyBlkEntryFree(j, merged) || played[j])
            continue;
        const int result = putAt(k, window, j, merged);
        if (result == StyPutDone) {
            played[j] = true;
            return {StyPutDone, j};
        }
        if (result == StyPutGroupTooLong)
            failure = StyPutGroupTooLong;
    }
    return {failure, k};
}

// The ErrMsg code of a style that found no place.
int refusalOf(int putResult)
{
    return putResult == StyPutGroupTooLong ? GroupTooLongMsg : StylesPerFileMsg;
}

// An entry the window emptied goes empty in the file too, unless the other writer changed it:
// its style stays (a style left in the file harms nothing; a lost one cannot be had back).
// True when the file's own style was kept. A failed emptying leaves an unplayed style in
// place.
bool emptyUnlessChanged(int k, const QByteArray& seen, const QByteArray& disk, QByteArray& merged)
{
    if (StyBlkSameEntry(k, disk, seen)) {
        StyBlkPut(1, 0, QByteArray(), k, merged);
        return false;
    }
    return !StyBlkEntryFree(k, disk);
}

// True when the window's style may go into its own entry k: the other writer left it as the
// window found it, emptied it, or put the same style there.
bool ownEntryFor(int k, const QByteArray& window, const QByteArray& seen, const QByteArray& disk)
{
    return StyBlkEntryFree(k, disk) || StyBlkSameEntry(k, disk, seen) || StyBlkSameEntry(k, disk, window);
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

    // First the entries the window emptied, so that no style of the window's is taken to a
    // style of its name that goes.
    for (const int k : changed)
        if (StyBlkEntryFree(k, window))
            emptyUnlessChanged(k, seen, disk, merged);

    // Then every entry the other writer left as the window found it (or made alike, or
    // emptied): the window's change goes there, unless a style of its name is in the file
    // already, which the window's arrangements then play, as after a paste into the file.
    std::vector<int> beside;
    for (const int k : changed) {
        if (StyBlkEntryFree(k, window))
            continue;
        if (!ownEntryFor(k, window, seen, disk)) {
            beside.push_back(k);
            continue;
        }
        if (StyBlkSameEntry(k, merged, window))
            continue;
        if (const int j = entryNamed(StyBlkEntryName(k, window), merged, k); j >= 0) {
            moveTo(k, j);
            continue;
        }
        if (putAt(k, window, k, merged) != StyPutDone)
            beside.push_back(k);
    }

    // Then the styles of the window whose entry holds another style now (or whose group has
    // no room there): at the style of the same name, else beside, never into an entry one of
    // the window's arrangements plays. The other style is never given up for the window's:
    // where no entry takes the window's style, nothing is merged and the user is told, as a
    // paste into the file would tell.
    std::array<bool, StyEntryCount> played = playedEntries(doc);
    for (const int k : beside) {
        if (const int j = entryNamed(StyBlkEntryName(k, window), merged); j >= 0) {
            moveTo(k, j);
            continue;
        }
        const StyPutOutcome out = placeInFreeEntry(k, window, merged, played);
        if (out.result != StyPutDone) {
            res.result = refusalOf(out.result);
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

StyWinMergeResult StyWinMerge(const QByteArray& window, const std::vector<int>& changed, const QByteArray& seen,
                              const QByteArray& disk, const std::array<bool, StyEntryCount>& playedBeside)
{
    StyWinMergeResult res;
    QByteArray merged = disk;
    std::vector<int> beside;
    for (const int k : changed) {
        if (StyBlkEntryFree(k, window)) {
            if (emptyUnlessChanged(k, seen, disk, merged))
                res.notices.push_back({k, StyBlkEntryName(k, disk), -1});
            continue;
        }
        const bool inOwnEntry = ownEntryFor(k, window, seen, disk)
                                && (StyBlkSameEntry(k, merged, window) || putAt(k, window, k, merged) == StyPutDone);
        if (!inOwnEntry)
            beside.push_back(k);
    }
    // A style window's styles stand where the user put them: one beside another goes to a
    // free entry, unless the very same style is in the file already.
    std::array<bool, StyEntryCount> played = playedBeside;
    for (const int k : beside) {
        int to = entryHolding(k, window, merged);
        if (to < 0) {
            const StyPutOutcome out = placeInFreeEntry(k, window, merged, played);
            if (out.result != StyPutDone) {
                res.result = refusalOf(out.result);
                return res;
            }
            to = out.mode;
        }
        res.notices.push_back({k, StyBlkEntryName(k, window), to});
    }
    res.block = merged;
    return res;
}

} // namespace v40
