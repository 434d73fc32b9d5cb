#pragma once
// Style blocks (StyBlock): a 224-byte header whose length table StyLenTab gives the length
// of each of 16 entries (the two bytes at block offsets 24 + 4k, 25 + 4k, little-endian),
// then the entries' data back to back from block offset 224, each starting with a 16-byte
// name. Entries 4g..4g+3 form style group g.
//
// A block is held in three places: as a bare string (a style file image, StyBuiltinBuf, a
// block cut out of a document; block start 1), inside a style window's document (kinds 23
// and 24; block start 670) and inside an arrangement window's document as its companion
// block (every other kind; block start 42623). The StyBlk operations work on a bare block,
// the StyDoc operations choose the holder by the document's kind (its first character), the
// ArrDocSty operations always use the arrangement holder.
//
// Every operation is safe on any string: a read past the end gives fewer bytes (a shorter
// or empty name, a length of 0 for a missing length byte) and a write never grows the string
// except where StyBlkPut moves data. Lengths, positions and sums are plain ints.
#include <QByteArray>

namespace v40 {

constexpr int StyEntryCount = 16;
constexpr int StyNameSize = 16;
constexpr int StyGroupLimit = 65496; // a group's four lengths must add up to less
inline const QByteArray StyEmptyName = QByteArrayLiteral("- empty -");
// The name StyDocEntryName gives every entry of an arrangement document without a block.
inline const QByteArray StyUnlinkedName = QByteArrayLiteral("-empty-");

// Block starts (1-based positions of block offset 0) in the three holders.
constexpr int StyBareBlockStart = 1;
constexpr int StyWinBlockStart = 670;
constexpr int ArrWinStyBlockStart = 42623;
// Window kinds whose documents hold a style window's block.
constexpr int WinKindStyFile = 23;
constexpr int WinKindStyNew = 24;

// --- the holders ---------------------------------------------------------------------
// The document's kind: its first character, 0 for an empty string.
int StyDocKind(const QByteArray& doc);
// Block start of the document: 670 for kinds 23 and 24, otherwise 42623.
int StyDocBlockStart(const QByteArray& doc);
// A copy of the document's block (empty when the document ends before it).
QByteArray StyDocBlock(const QByteArray& doc);
// Replaces the document's block by `block` (the document keeps its part before the block;
// a document shorter than that is filled with blanks up to the block start).
void StyDocSetBlock(QByteArray& doc, const QByteArray& block);

// --- bare blocks ---------------------------------------------------------------------
// Length of entry k (0 for k outside 0..15).
int StyBlkEntryLen(int k, const QByteArray& block);
// Position of entry k's first byte: 225 + the lengths of entries 0..k-1; 0 when one of
// those lengths is 0 (or k is outside 0..15).
int StyBlkEntryPos(int k, const QByteArray& block);
// The 16 bytes at 225 + the lengths of entries 0..k-1, trailing blanks removed (no test
// for length 0).
QByteArray StyBlkEntryName(int k, const QByteArray& block);
// The sum of the four lengths of entry k's group.
int StyBlkGrpSize(int k, const QByteArray& block);
// 224 + the lengths of entries 0, 1, ... up to the first length 0: the bytes a block's
// styles take.
int StyBlkUsedLen(const QByteArray& block);

// StyBlkPut's results.
enum StyPutResult : int {
    StyPutDone = 0,         // the copy is in place; mode holds the destination entry
    StyPutSameName = 1,     // find mode: a style of that name is there (mode holds its entry)
    StyPutNoFreeEntry = 2,  // find mode: no free entry
    StyPutGroupTooLong = 3, // the destination group would reach 65496 bytes
    StyPutRefused = 4,      // an entry number out of range, a destination whose length table
                            // claims more data than the block holds (a truncated block), or
                            // a source entry that runs past its block's end
};

struct StyPutOutcome {
    int result;
    int mode; // the destination or found entry; the mode passed in when none was chosen
};

// Puts a copy of entry src of srcBlock into entry dst of dstBlock, moving the data behind
// it. mode 0 puts the source; any other mode empties the destination (the source becomes
// entry 0 of StyBuiltinBuf). dst 100 or more (with mode 0) finds a place: an entry of the
// same name ends the put with StyPutSameName, else the first entry that is absent, empty
// or named "- empty -". Nothing changes unless the result is StyPutDone.
// Filling the first absent entry clears the entries behind it whose lengths have no data in
// the block (and every later one), so a reader that now walks on past that entry finds every
// style it is told of; a put that would make the styles on that walk end beyond the part of a
// file that is read (StyReadMax) is refused with StyPutGroupTooLong.
// The length table never gets a hole (an absent entry before a used one, which saving would
// drop with everything behind it): a put whose destination lies behind an absent entry
// goes into the first absent entry instead (mode returns it), an absent source entry is put
// as the built-in empty style, emptying an absent entry behind another absent one changes
// nothing (StyPutRefused), and emptying or such a put without the built-in empty style
// (entry 0 of StyBuiltinBuf of length 0) is refused with StyPutGroupTooLong.
StyPutOutcome StyBlkPut(int mode, int src, const QByteArray& srcBlock, int dst, QByteArray& dstBlock);

// --- documents -----------------------------------------------------------------------
// Length of entry k of an arrangement document's companion block.
int ArrDocStyEntryLen(int k, const QByteArray& doc);
// Document position of entry k's first byte: 42847 + the lengths of entries 0..k-1; 0 when
// one of those is 0.
int ArrDocStyEntryPos(int k, const QByteArray& doc);
// Name of entry k of the document's block; "-empty-" for every k of an arrangement document
// whose StyLinked character (position 9) is Chr(0).
QByteArray StyDocEntryName(int k, const QByteArray& doc);
// Groups up to the last one holding a style not named "- empty -": 0..4.
int StyDocGrpCount(const QByteArray& doc);
// 224 + the lengths of entries 0, 1, ... up to the first length 0 (at most 16 entries).
int StyDocUsedLen(const QByteArray& doc);
// Before writing a block to a file: with n = StyDocGrpCount 1..3 the document is cut after
// its block's header and groups 0..n-1 and the lengths of entries 4n..15 become 0. Returns
// 1 (nothing changed) when no group holds a named style, else 0.
int StyDocGrpTrim(QByteArray& doc);
// Before writing a block to a file: on the readers' walk from entry 0 to the first absent
// entry, the first entry whose data runs past the document's end and every later entry
// become absent, so the file holds every style its table lists. True when that changed the
// document; a block whose listed styles are all there is left as it is.
bool StyDocClearUnheld(QByteArray& doc);
// 1 when, before the first absent entry of the companion block, an entry holds a style not
// named "- empty -"; else 0.
int StyDocAnyUsed(const QByteArray& doc);

// List row of style i in a style window: i + i / 4 for i = 0..15 (rows 4, 9 and 14 are the
// separators); -1 for any other i.
int StyIdxToSlot(int i);

} // namespace v40
