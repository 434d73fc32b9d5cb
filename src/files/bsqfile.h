#pragma once
// The backing-sequence file (.bsq): 10 songs, each with a 198-byte song record (its name in
// the first 10 bytes) and a row of 17 track indexes, then the end index and the event data
// in 16-byte units. The indexes of all rows, in table order, followed by the end index,
// form one chain: a track runs from its own index to the next one. All functions work on a
// bare image (file offset 0 at position 1) of any length: bytes past its end count as zero
// (an index) or absent (event data).
#include <QByteArray>
#include <QString>
#include <array>

namespace v40 {

constexpr int BsqSongCount = 10;
constexpr int BsqTrackCount = 17;
constexpr int BsqSongRecOffset = 16;
constexpr int BsqSongRecSize = 198;
constexpr int BsqSongNameSize = 10;
constexpr int BsqTrackTabOffset = 1996;
constexpr int BsqEndIndexOffset = 2336;
constexpr int BsqEventOffset = 2338;
constexpr int BsqUnitSize = 16;

// Name of song s (0..9) as its 10 bytes ("" for another s).
QByteArray BsqSongName(const QByteArray& image, int s);
// Index of track j (1..17) of song s (0..9); 0 for another s or j.
int BsqTrackIndex(const QByteArray& image, int s, int j);
// The index that follows the last track of song 9.
int BsqEndIndex(const QByteArray& image);
// The index that ends track j of song s: the next entry of the chain.
int BsqNextIndex(const QByteArray& image, int s, int j);
// next index - own index of a track (may be 0 or negative in a damaged table).
int BsqTrackSpan(const QByteArray& image, int s, int j);
// File offset where song s starts: 2338 + 16 x (index of its track 1 - index of song 0
// track 1).
qint64 BsqSongOffset(const QByteArray& image, int s);
// Tracks are read from a running position, not from their own indexes: a track with units
// (span above 0) takes the next 16 x span bytes and the position moves past them; a track
// without units takes nothing and the position stays. A track's size counts its 4-byte
// groups up to and including the last one holding a non-zero byte (0 without units). Bytes
// before the event data or past the image's end count as absent. In a table that always
// grows this is where the indexes put each track; in a damaged one that goes backwards it
// is not.
//
// The sizes of the ten songs: the songs read in order from the start of the event data,
// each the sum of its tracks' sizes.
std::array<int, BsqSongCount> BsqSongSizes(const QByteArray& image);
// The sizes of song s's 17 tracks (track j at j - 1), read from the song's start
// (BsqSongOffset); all 0 for another s.
std::array<int, BsqTrackCount> BsqTrackSizes(const QByteArray& image, int s);
// Units of event data in the image: (length - 2338) / 16, 0 for a shorter image.
int BsqUnitCount(const QByteArray& image);
// Label of track j in the backing-sequence window: "ATr:", "CTRL:", "CHRD:", "ETr1:" ..
// "ETr8:", "Tempo:"; "" for the tracks 4..8 that are not shown.
QString BsqTrackLabel(int j);

} // namespace v40
