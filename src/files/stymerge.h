#pragma once
// An arrangement window's style changes brought into its companion style file as that file
// is now. A style window, or a file copied in, may have changed the companion on disk since
// the window last read or wrote it, while the window kept its copy from then. The window's
// changes are the entries of its block that differ from the block it last read or wrote;
// those go into the file as it is now, and every other entry stays as on disk.
//
// An entry that the other writer changed as well:
// - emptied in the window (its style cut with the last arrangement that played it): the
//   other writer's style stays;
// - given a style in the window (pasted with an arrangement) where the file now holds
//   another style: that style stays too, and the window's goes to the style of the same name
//   in the file, else to the first free entry (absent, unnamed or "- empty -") that none of
//   the window's arrangements plays. The window's arrangements that play it are pointed at
//   its new entry, so the written .arr and .sty stay a pair. Where no entry can take it
//   (none is free, or none whose group has room), neither style is given up for the other:
//   nothing is merged, and the save is refused with the message a paste into that file
//   gives.
#include <QByteArray>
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

struct StyMergeResult {
    int result = 0;   // 0 merged; else the ErrMsg code of why a style of the window's finds
                      // no place in the file, nothing merged then: 3 no free entry, 36 none
                      // whose group has room
    QByteArray doc;   // the arrangement document with the merged block, its arrangements
                      // pointed at their styles there (StyLinked 2 when it holds a named
                      // style, else 1)
    std::vector<StyMove> moved;
};

// Brings entries `changed` of the arrangement document's block (the window's changes since
// it last read or wrote `seen`) into `disk`, the block the file holds now. Blocks are bare
// and as StyBlkImage gives them.
StyMergeResult ArrDocStyMerge(const QByteArray& doc, const std::vector<int>& changed, const QByteArray& seen,
                              const QByteArray& disk);

} // namespace v40
