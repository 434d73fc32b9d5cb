/*
 * Bridges 1-based image positions and QByteArray's 0-based indexes, keeping every access inside
 * the image.
 */
#include "files/record.h"

namespace v40 {

QByteArray ImageSlice(const QByteArray& image, qsizetype pos, int count)
{
    if (pos < 1 || count <= 0 || pos > image.size())
        return {};
    return image.mid(pos - 1, count);
}

void ImageStore(QByteArray& image, qsizetype pos, const QByteArray& src)
{
    for (qsizetype i = 0; i < src.size(); ++i) {
        // Each byte is checked alone, so a partly overlapping src writes only its inside part.
        const qsizetype p = pos + i;
        if (p >= 1 && p <= image.size())
            image[p - 1] = src[i];
    }
}

} // namespace v40
