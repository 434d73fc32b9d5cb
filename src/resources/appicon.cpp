#include "resources/appicon.h"

#include <QPainter>
#include <QPixmap>

namespace v40 {

namespace {

// One size of the icon: a dark rounded panel with a green display line, and seven white
// keys with the five black keys of an octave below it.
QPixmap IconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x28, 0x38));
    p.drawRoundedRect(QRectF(0, s * 0.06, s, s * 0.88), s * 0.12, s * 0.12);
    p.setBrush(QColor(0x00, 0xE0, 0x00));
    p.drawRect(QRectF(s * 0.14, s * 0.16, s * 0.72, s * 0.12));

    const QRectF keys(s * 0.08, s * 0.38, s * 0.84, s * 0.48);
    const qreal white = keys.width() / 7;
    p.setBrush(Qt::white);
    for (int k = 0; k < 7; ++k)
        p.drawRect(QRectF(keys.left() + k * white + s * 0.01, keys.top(), white - s * 0.02, keys.height()));
    p.setBrush(Qt::black);
    for (const int k : {1, 2, 4, 5, 6}) {
        const qreal x = keys.left() + k * white - white * 0.3;
        p.drawRect(QRectF(x, keys.top(), white * 0.6, keys.height() * 0.58));
    }
    return pixmap;
}

} // namespace

QIcon AppIcon()
{
    QIcon icon;
    for (const int size : AppIconSizes)
        icon.addPixmap(IconPixmap(size));
    return icon;
}

} // namespace v40
