#include "platform/appstyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace v40 {

namespace {

// How far beyond its rectangle an element may draw (a shadow, a focus frame): the first and
// last bands reach that far, so nothing an element draws outside its rectangle is cut.
constexpr int Overdraw = 1 << 12;

} // namespace

AppStyle::AppStyle(const QString& key) : QProxyStyle(key) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const QRect r = option ? option->rect : QRect();
    if (!painter || r.height() <= BandRows) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    for (int top = r.top(); top <= r.bottom(); top += BandRows) {
        const int first = top == r.top() ? top - Overdraw : top;
        const int last = top + BandRows > r.bottom() ? r.bottom() + Overdraw : top + BandRows - 1;
        const QRect band(QPoint(r.left() - Overdraw, first), QPoint(r.right() + Overdraw, last));
        painter->save();
        painter->setClipRect(band, Qt::IntersectClip);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->restore();
    }
}

void InstallAppStyle()
{
    if (dynamic_cast<AppStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new AppStyle(QApplication::style()->name()));
}

} // namespace v40
