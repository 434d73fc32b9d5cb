#include "mainwin/windesign.h"

#include "mainwin/frmmain.h"
#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

namespace v40 {

QFont ListFont()
{
    QFont font(QStringLiteral("arial"));
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

QFont ArialOf(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    return font;
}

QRect ToPixels(const QRect& twips)
{
    return TwipsRect(twips.x(), twips.y(), twips.width(), twips.height());
}

QSize ToTwips(QSize px)
{
    return {pixelsToTwipsX(px.width()), pixelsToTwipsY(px.height())};
}

namespace {

// The toolkit's style, with disabled text etched: drawn once in the palette's light colour
// one pixel lower and to the right, then as the style draws it, in the disabled text colour.
class EtchedDisabledTextStyle : public QProxyStyle {
public:
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override
    {
        if (!enabled && !text.isEmpty()) {
            painter->save();
            painter->setPen(pal.color(QPalette::Disabled, QPalette::Light));
            painter->drawText(rect.translated(1, 1), flags, text);
            painter->restore();
        }
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
    }
};

} // namespace

void ClassicDisabledText(QWidget* w)
{
    // One style for the whole run, deleted with the application.
    static QPointer<EtchedDisabledTextStyle> style;
    if (!style) {
        style = new EtchedDisabledTextStyle;
        style->setParent(qApp);
    }
    QPalette p = w->palette();
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Light, Qt::white);
    w->setPalette(p);
    w->setStyle(style);
}

void BringToFront(ChildWindow* window)
{
    if (window->isMinimized())
        window->showNormal();
    window->Show();
}

bool MenuItemEnabled(const char* name)
{
    const frmMain* main = frmMain::instance();
    const QAction* item = main ? main->Item(QLatin1String(name)) : nullptr;
    return item && item->isEnabled();
}

} // namespace v40
