/*
 * Turns a backing-sequence image into the texts its window shows, leaving names, offsets and sizes
 * to files/bsqfile.h.
 */
#include "global/bsqview.h"

#include "files/bsqfile.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

// A number as the windows write counts: one blank before a non-negative number.
QString Num(int n)
{
    // 12 becomes " 12", while -3 stays "-3".
    return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n);
}

} // namespace

QString BsqSongRowText(const QByteArray& image, int s)
{
    return QString::fromLatin1(bytes::untilZero(BsqSongName(image, s)));
}

bool BsqSongInImage(const QByteArray& image, int s)
{
    const qint64 start = BsqSongOffset(image, s);
    // A start equal to the image size still counts as inside.
    return start >= 0 && start <= image.size();
}

QString BsqSongSizeText(const QByteArray& image, int s)
{
    // A song number outside the table gives "" instead of indexing the size list.
    return s >= 0 && s < BsqSongCount ? Num(BsqSongSizes(image)[s]) : QString();
}

QString BsqTrackValueText(const QByteArray& image, int s, int j)
{
    if (!BsqSongInImage(image, s) || j < 1 || j > BsqTrackCount)
        return {};
    const int span = BsqTrackSpan(image, s, j);
    // A zero or negative span is shown as it is; j is 1-based against the 0-based size list.
    return Num(span > 0 ? BsqTrackSizes(image, s)[j - 1] : span);
}

} // namespace v40
