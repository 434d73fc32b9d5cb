#include "mainwin/windesign.h"

#include "mainwin/frmmain.h"
#include "platform/twips.h"

#include <QAction>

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
