#pragma once
// What the backing-sequence window shows of an image (file offset 0 at position 1): the song
// names, each song's size and the values of the selected song's tracks. The sizes come from
// files/bsqfile.h, which never reads outside the image; a selected song whose data would
// start outside the image shows no track values.
#include <QByteArray>
#include <QString>

namespace v40 {

// The row text of song s: its 10-byte name up to a zero byte, as Latin-1.
QString BsqSongRowText(const QByteArray& image, int s);
// True when song s starts inside the image (its first data byte, or the image's end).
bool BsqSongInImage(const QByteArray& image, int s);
// The size of song s as its label shows it: a number after one blank.
QString BsqSongSizeText(const QByteArray& image, int s);
// The value of track j (1..17) of song s: its size when it has units, otherwise its span
// (0, or negative in a damaged table) as a number; a non-negative number after one blank.
// "" for a song outside the image.
QString BsqTrackValueText(const QByteArray& image, int s, int j);

} // namespace v40
