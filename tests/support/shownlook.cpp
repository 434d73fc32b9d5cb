/*
 * Grabs a rendering of a widget and counts how many pixels have each colour. From these counts it
 * picks the commonest colour, or looks for a given colour drawn over black at half its brightness
 * or more.
 */
#include "support/shownlook.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace v40::test {

namespace {

QHash<QRgb, int> CountPixels(QWidget* w)
{
    const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> count;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ++count[shown.pixel(x, y)];
    return count;
}

} // namespace

QColor MostPixels(QWidget* w)
{
    const QHash<QRgb, int> count = CountPixels(w);
    QRgb most = 0;
    // Only a strictly larger count replaces the pick, so a tie keeps whichever colour QHash
    // iterates first.
    int mostCount = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    return QColor(most);
}

bool ShowsOverBlack(QWidget* w, QColor colour)
{
    const int full = std::max({colour.red(), colour.green(), colour.blue()});
    if (full == 0)
        return false;
    const QHash<QRgb, int> count = CountPixels(w);
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        const QColor p(it.key());
        const int shown = std::max({p.red(), p.green(), p.blue()});
        // A pixel dimmer than half the colour's strongest channel is skipped as background or a
        // faint edge.
        if (2 * shown < full)
            continue;
        // The pixel is the colour scaled by shown / full, give or take the rounding.
        const auto near = [&](int channel, int of) { return std::abs(channel * full - of * shown) <= 2 * full; };
        // For green (full 255), a pixel 008000 has shown 128: green gives 128*255 against 255*128,
        // and red and blue are 0, so the pixel matches.
        if (near(p.red(), colour.red()) && near(p.green(), colour.green()) && near(p.blue(), colour.blue()))
            return true;
    }
    return false;
}

void ExpectGreenOnBlack(QWidget* field)
{
    const std::string name = field->objectName().toStdString();
    EXPECT_EQ(MostPixels(field).name(), QStringLiteral("#000000")) << name;
    EXPECT_TRUE(ShowsOverBlack(field, QColor(0x00, 0xFF, 0x00))) << name;
}

} // namespace v40::test
