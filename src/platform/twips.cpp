/*
 * Converts twips to pixels and back with the primary screen's logical dots per inch, rounding to
 * the nearest whole number.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace v40 {

namespace {
double primaryDpi(bool x)
{
    if (!qGuiApp)
        return 96.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96.0;
    const double dpi = x ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    // Falls back to 96 when there is no application, no screen or no positive reading.
    return dpi > 0 ? dpi : 96.0;
}
} // namespace

double screenDpiX() { return primaryDpi(true); }
double screenDpiY() { return primaryDpi(false); }

int twipsToPixels(int twips, double dpi)
{
    // At 120 dpi, 810 twips make 67.5 pixels, which rounds to 68.
    return static_cast<int>(std::lround(twips * dpi / TwipsPerInch));
}

QRect TwipsRect(int left, int top, int width, int height)
{
    return {twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height)};
}

int pixelsToTwips(int pixels, double dpi)
{
    return static_cast<int>(std::lround(pixels * TwipsPerInch / dpi));
}

} // namespace v40
