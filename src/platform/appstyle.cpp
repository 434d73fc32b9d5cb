#include "platform/appstyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace v40 {

namespace {

// How far beyond its rectangle an element may draw (a shadow, a focus frame): the first and
// last bands reach that far, so nothing an element draws outside its rectangle is cut.
constexpr int Overdraw = 1 << 12;

// The largest element kept, in pixels: a pane bigger than any window is drawn in place.
constexpr qint64 LargestKeptPixels = 4096 * 2048;

bool IsWholePixel(qreal v)
{
    return v == std::floor(v);
}

QString SizeText(QSize s)
{
    return QStringLiteral("%1x%2,").arg(s.width()).arg(s.height());
}

QString RectText(const QRect& r)
{
    return QStringLiteral("%1,%2,").arg(r.x()).arg(r.y()) + SizeText(r.size());
}

// A painter that lays a picture over its device pixel for pixel, as drawing there would.
bool TakesPicturesAsDrawn(const QPainter& painter)
{
    const QTransform& toDevice = painter.deviceTransform();
    return painter.device() && painter.device()->devicePixelRatio() == 1 &&
           toDevice.type() <= QTransform::TxTranslate && IsWholePixel(toDevice.dx()) &&
           IsWholePixel(toDevice.dy()) && painter.opacity() == 1 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

} // namespace

AppStyle::AppStyle(const QString& key) : QProxyStyle(key) {}

// What the fusion style reads to draw a group box's frame or a tab control's pane: the
// element's size (not its place), state, direction, font height, the painter's hints, the
// frame's or pane's own fields, whether a group box has a title line, and every colour of the
// palette's current group. Empty where a colour is a gradient or texture, which drawing would
// place by position.
QString AppStyle::KeptPictureKey(PrimitiveElement element, const QStyleOption& option, const QPainter& painter,
                                 const QWidget* widget)
{
    if (element != QStyle::PE_FrameGroupBox && element != QStyle::PE_FrameTabWidget)
        return {};
    QString key = QStringLiteral("v40-kept-%1-").arg(element) + SizeText(option.rect.size()) +
                  QStringLiteral("%1,%2,%3,%4")
                      .arg(option.state.toInt())
                      .arg(option.direction)
                      .arg(option.fontMetrics.height())
                      .arg(painter.renderHints().toInt());
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option))
        key += QStringLiteral("-frame%1,%2,%3,%4")
                   .arg(frame->lineWidth)
                   .arg(frame->midLineWidth)
                   .arg(frame->features.toInt())
                   .arg(frame->frameShape);
    if (const auto* pane = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(&option))
        key += QStringLiteral("-pane%1,%2,%3,").arg(pane->shape).arg(pane->lineWidth).arg(pane->midLineWidth) +
               SizeText(pane->tabBarSize) + SizeText(pane->leftCornerWidgetSize) +
               SizeText(pane->rightCornerWidgetSize) + RectText(pane->tabBarRect) + RectText(pane->selectedTabRect);
    if (element == QStyle::PE_FrameGroupBox) {
        // The frame stands lower under a title line: a box with neither title nor check box
        // has none.
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        key += box ? QStringLiteral("-box%1%2").arg(box->isCheckable()).arg(box->title().isEmpty())
                   : QStringLiteral("-nobox");
    }
    key += QLatin1Char('-');
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (role == QPalette::NoRole)
            continue;
        const QBrush& brush = option.palette.brush(static_cast<QPalette::ColorRole>(role));
        if (brush.style() != Qt::SolidPattern)
            return {};
        key += QString::number(brush.color().rgba(), 16) + QLatin1Char(',');
    }
    return key;
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (!painter || !option || option->rect.height() <= BandRows) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (!drawKeptPicture(element, *option, painter, widget))
        drawInBands(element, *option, painter, widget);
}

void AppStyle::drawInBands(PrimitiveElement element, const QStyleOption& option, QPainter* painter,
                           const QWidget* widget) const
{
    const QRect r = option.rect;
    for (int top = r.top(); top <= r.bottom(); top += BandRows) {
        const int first = top == r.top() ? top - Overdraw : top;
        const int last = top + BandRows > r.bottom() ? r.bottom() + Overdraw : top + BandRows - 1;
        const QRect band(QPoint(r.left() - Overdraw, first), QPoint(r.right() + Overdraw, last));
        painter->save();
        painter->setClipRect(band, Qt::IntersectClip);
        QProxyStyle::drawPrimitive(element, &option, painter, widget);
        painter->restore();
    }
}

bool AppStyle::drawKeptPicture(PrimitiveElement element, const QStyleOption& option, QPainter* painter,
                               const QWidget* widget) const
{
    // The key names what the fusion style reads; another style may read more.
    const QRect r = option.rect;
    if (baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0 || r.isEmpty() ||
        qint64(r.width()) * r.height() > LargestKeptPixels || !TakesPicturesAsDrawn(*painter))
        return false;
    const QString key = KeptPictureKey(element, option, *painter, widget);
    if (key.isEmpty())
        return false;
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(r.size());
        picture.fill(Qt::transparent);
        QPainter onPicture(&picture);
        onPicture.setRenderHints(painter->renderHints());
        onPicture.translate(-r.topLeft());
        drawInBands(element, option, &onPicture, widget);
        onPicture.end();
        QPixmapCache::insert(key, picture);
    }
    // A band at a time, as the element itself would be drawn.
    for (int top = 0; top < r.height(); top += BandRows)
        painter->drawPixmap(QPoint(r.left(), r.top() + top), picture,
                            QRect(0, top, r.width(), std::min(BandRows, r.height() - top)));
    return true;
}

void InstallAppStyle()
{
    if (dynamic_cast<AppStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new AppStyle(QApplication::style()->name()));
}

} // namespace v40
