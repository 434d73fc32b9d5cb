#pragma once
// Small backing-sequence images for the window's tests: the songs' tracks given as their
// event data (16-byte units), laid out one after another in table order from index 0.
#include "files/bsqfile.h"
#include "files/filemagic.h"

#include <QByteArray>
#include <map>
#include <utility>

namespace v40::test {

// (song, track) -> the track's data, a multiple of 16 bytes.
using BsqTracks = std::map<std::pair<int, int>, QByteArray>;

inline void BsqSetIndex(QByteArray& image, int s, int j, int w)
{
    const int off = BsqTrackTabOffset + 34 * s + 2 * (j - 1);
    image[off] = static_cast<char>(w & 0xFF);
    image[off + 1] = static_cast<char>((w >> 8) & 0xFF);
}

// Song s is named "Song s" (10 bytes, blank padded).
inline QByteArray BsqImageOf(const BsqTracks& tracks)
{
    QByteArray image(BsqEventOffset, '\0');
    image.replace(0, BsqMagic.size(), BsqMagic);
    for (int s = 0; s < BsqSongCount; ++s)
        image.replace(BsqSongRecOffset + BsqSongRecSize * s, BsqSongNameSize,
                      QByteArray("Song ") + QByteArray::number(s) + QByteArray(4, ' '));
    int index = 0;
    for (int s = 0; s < BsqSongCount; ++s)
        for (int j = 1; j <= BsqTrackCount; ++j) {
            BsqSetIndex(image, s, j, index);
            if (const auto it = tracks.find({s, j}); it != tracks.end()) {
                image += it->second;
                index += static_cast<int>(it->second.size() / BsqUnitSize);
            }
        }
    image[BsqEndIndexOffset] = static_cast<char>(index & 0xFF);
    image[BsqEndIndexOffset + 1] = static_cast<char>(index >> 8);
    return image;
}

// `units` units of zero bytes with `value` at the given offsets.
inline QByteArray BsqUnits(int units, std::initializer_list<int> nonZero = {}, char value = 0x11)
{
    QByteArray data(BsqUnitSize * units, '\0');
    for (const int at : nonZero)
        data[at] = value;
    return data;
}

} // namespace v40::test
