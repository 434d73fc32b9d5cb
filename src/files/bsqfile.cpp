/*
 * Reads a .bsq image without changing it. Each track's bounds come from the index chain: a track's
 * own index and the next one, which is the next track, the next song's track 1 or the end index.
 * Each positive span moves a running position through the event data. A track's size is the count
 * of 4-byte groups up to its last non-zero byte. Song sizes read all songs in turn from the start
 * of the event data; track sizes start at the song's own offset.
 */
#include "files/bsqfile.h"

#include <algorithm>

namespace v40 {

namespace {

bool validTrack(int s, int j)
{
    return s >= 0 && s < BsqSongCount && j >= 1 && j <= BsqTrackCount;
}

int byteAt(const QByteArray& image, qint64 offset)
{
    // Bytes outside the image read as 0, so an index past the image's end is 0.
    return offset >= 0 && offset < image.size() ? static_cast<uint8_t>(image[offset]) : 0;
}

int u16At(const QByteArray& image, qint64 offset)
{
    return byteAt(image, offset) | (byteAt(image, offset + 1) << 8);
}

} // namespace

QByteArray BsqSongName(const QByteArray& image, int s)
{
    if (s < 0 || s >= BsqSongCount)
        return {};
    const qint64 off = BsqSongRecOffset + static_cast<qint64>(BsqSongRecSize) * s;
    return off < image.size() ? image.mid(off, BsqSongNameSize) : QByteArray();
}

int BsqTrackIndex(const QByteArray& image, int s, int j)
{
    if (!validTrack(s, j))
        return 0;
    // Each song's row holds 17 two-byte indexes (34 bytes): song 1, track 3 is at 1996 + 34 + 4 =
    // 2034.
    return u16At(image, BsqTrackTabOffset + 34 * s + 2 * (j - 1));
}

int BsqEndIndex(const QByteArray& image)
{
    return u16At(image, BsqEndIndexOffset);
}

int BsqNextIndex(const QByteArray& image, int s, int j)
{
    if (!validTrack(s, j))
        return 0;
    // Tracks 1..16 end at the song's next track, track 17 at the next song's track 1, and song 9's
    // track 17 at the end index.
    if (j < BsqTrackCount)
        return BsqTrackIndex(image, s, j + 1);
    if (s < BsqSongCount - 1)
        return BsqTrackIndex(image, s + 1, 1);
    return BsqEndIndex(image);
}

int BsqTrackSpan(const QByteArray& image, int s, int j)
{
    if (!validTrack(s, j))
        return 0;
    return BsqNextIndex(image, s, j) - BsqTrackIndex(image, s, j);
}

qint64 BsqSongOffset(const QByteArray& image, int s)
{
    // Offsets are relative to song 0's track 1: with indexes 5 and 25, song s starts at 2338 + 16
    // x 20 = 2658.
    return BsqEventOffset + static_cast<qint64>(BsqUnitSize) * (BsqTrackIndex(image, s, 1) - BsqTrackIndex(image, 0, 1));
}

namespace {

// The size in groups of a track of `span` units (above 0) whose data start at `start`.
int GroupsUpToLastNonZero(const QByteArray& image, qint64 start, int span)
{
    const qint64 end = start + static_cast<qint64>(BsqUnitSize) * span; // exclusive
    const qint64 from = std::max<qint64>(start, BsqEventOffset);
    // The scan runs backwards from the clamped end and stops before the event data start.
    for (qint64 x = std::min<qint64>(end, image.size()) - 1; x >= from; --x)
        if (image[x] != '\0')
            return static_cast<int>((x - start) / 4 + 1);
    return 0;
}

// Reads song s's tracks from the running position `at`, which ends past the song's last
// track with units.
std::array<int, BsqTrackCount> ReadSong(const QByteArray& image, int s, qint64& at)
{
    std::array<int, BsqTrackCount> sizes{};
    for (int j = 1; j <= BsqTrackCount; ++j) {
        const int span = BsqTrackSpan(image, s, j);
        if (span <= 0)
            continue;
        sizes[j - 1] = GroupsUpToLastNonZero(image, at, span);
        // Only tracks with units advance the position, so an empty track takes no bytes.
        at += static_cast<qint64>(BsqUnitSize) * span;
    }
    return sizes;
}

} // namespace

std::array<int, BsqSongCount> BsqSongSizes(const QByteArray& image)
{
    std::array<int, BsqSongCount> sums{};
    qint64 at = BsqEventOffset;
    for (int s = 0; s < BsqSongCount; ++s)
        for (const int size : ReadSong(image, s, at))
            sums[s] += size;
    return sums;
}

std::array<int, BsqTrackCount> BsqTrackSizes(const QByteArray& image, int s)
{
    if (s < 0 || s >= BsqSongCount)
        return {};
    qint64 at = BsqSongOffset(image, s);
    return ReadSong(image, s, at);
}

int BsqUnitCount(const QByteArray& image)
{
    // A 2370-byte image holds (2370 - 2338) / 16 = 2 units; a partial last unit is not counted.
    return image.size() < BsqEventOffset ? 0 : static_cast<int>((image.size() - BsqEventOffset) / BsqUnitSize);
}

QString BsqTrackLabel(int j)
{
    switch (j) {
    case 1:
        return QStringLiteral("ATr:");
    case 2:
        return QStringLiteral("CTRL:");
    case 3:
        return QStringLiteral("CHRD:");
    case 17:
        return QStringLiteral("Tempo:");
    default:
        // Tracks 9..16 become "ETr1:" .. "ETr8:".
        if (j >= 9 && j <= 16)
            return QStringLiteral("ETr") + QString::number(j - 8) + QLatin1Char(':');
        return {};
    }
}

} // namespace v40
