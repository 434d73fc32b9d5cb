#pragma once
// Style changes brought into a style file as that file is now. Two windows may hold the same
// style file: an arrangement window its companion, a style window the file itself. Another
// window's save, or a file copied in, may have changed the file on disk since a window last
// read or wrote it, while the window kept its copy from then. The window's changes are the
// entries of its block that differ from the block it last read or wrote; those go into the
// file as it is now, and every other entry stays as on disk. Where the other writer changed
// the same entry, nothing of either is lost:
// - emptied in the window (a style cut): the other writer's style stays;
// - given a style in the window where the file now holds another style: that style stays
//   too (an arrangement file may play it there), and the window's goes beside it, into the
//   first free entry (absent, unnamed or "- empty -") that nothing plays. Where no entry can
//   take it (none is free, or none whose group has room), neither style is given up for the
//   other: nothing is merged, and the save is refused with the message a paste into that file
//   gives.
// An arrangement window's style goes to the style of the same name in the file when there is
// one, as a paste does, and the window's arrangements that play it are pointed at its new
// entry, so the written .arr and .sty stay a pair. A style window's style (a paste into a
// style window replaces by place, not by name) goes beside unless the very same style is in
// the file already, and the user is told where each went (StyMergeNotice).
//
// A style always lands in the entry chosen for it: absent entries before that one are given
// the built-in empty style first, where StyBlkPut alone would put it into the first absent
// entry, one an arrangement may play.
#include "files/styblock.h"

#include <QByteArray>
#include <array>
#include <vector>

namespace v40 {

// A style of the window's that the merge put into another entry of the file.
struct StyMove {
    int from; // its entry in the window's block
    int to;   // its entry in the merged block
    bool operator==(const StyMove&) const = default;
};

// A bare block as a style file of it holds it once written: lengths without data cleared,
// the groups after the last named style dropped, blanks up to a multiple of 4
// (files/stylefile.h, StyFileImage). Empty for a block shorter than its header.
QByteArray StyBlkImage(const QByteArray& block);

// True when entry k holds no style (absent, unnamed or "- empty -").
bool StyBlkEntryFree(int k, const QByteArray& block);

// True when entry k is alike in both blocks: free in both, or the same bytes.
bool StyBlkSameEntry(int k, const QByteArray& a, const QByteArray& b);

// The entries of `block` that differ from those of `seen` (both as StyBlkImage gives them).
std::vector<int> StyBlkChangedEntries(const QByteArray& block, const QByteArray& seen);

// What a style window's merge did to an entry both writers changed, for the message that
// tells the user.
struct StyMergeNotice {
    int entry;         // the entry of the window's block
    QByteArray name;   // the window's style (moved), or the other writer's (kept)
    int to = -1;       // moved: the entry its style went to; -1: the other writer's style was
                       // kept where the window had emptied the entry
    bool operator==(const StyMergeNotice&) const = default;
};

struct StyMergeResult {
    int result = 0;   // 0 merged; else the ErrMsg code of why a style of the window's finds
                      // no place in the file, nothing merged then: 3 no free entry, 36 none
                      // whose group has room
    QByteArray doc;   // the arrangement document with the merged block, its arrangements
                      // pointed at their styles there (StyLinked 2 when it holds a named
                      // style, else 1)
    std::vector<StyMove> moved;
};

// The result of a style window's merge.
struct StyWinMergeResult {
    int result = 0;     // 0 merged; else the ErrMsg code, as StyMergeResult's
    QByteArray block;   // the merged bare block
    std::vector<StyMergeNotice> notices;
};

// Brings entries `changed` of the arrangement document's block (the window's changes since
// it last read or wrote `seen`) into `disk`, the block the file holds now. Blocks are bare
// and as StyBlkImage gives them.
StyMergeResult ArrDocStyMerge(const QByteArray& doc, const std::vector<int>& changed, const QByteArray& seen,
                              const QByteArray& disk);

// Brings entries `changed` of a style window's block `window` (its changes since it last read
// or wrote `seen`) into `disk`, the block the file holds now. `played`: the entries an
// arrangement file beside the style file plays, which no style of the window's is put into
// beside another. Blocks are bare and as StyBlkImage gives them.
StyWinMergeResult StyWinMerge(const QByteArray& window, const std::vector<int>& changed, const QByteArray& seen,
                              const QByteArray& disk, const std::array<bool, StyEntryCount>& played);

} // namespace v40
