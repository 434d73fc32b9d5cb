// A list box is drawn from a palette shared with the boxes alike it, found again only when
// the box's own palette changes: a box given new colours must be drawn in them at once.
#include "midi/displaystyle.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

using namespace v40;

namespace {

// How many pixels of the box's picture have the colour.
int PixelsOf(QWidget& box, const QColor& colour)
{
    const QImage picture = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += QColor(picture.pixel(x, y)) == colour;
    return count;
}

QPalette WithBase(const QColor& base)
{
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Base, base);
    return palette;
}

} // namespace

TEST(DisplayComboBox, ABoxGivenNewColoursIsDrawnInThem)
{
    const QColor green(0, 160, 0);
    const QColor blue(0, 0, 170);
    DisplayComboBox first;
    DisplayComboBox second;
    for (DisplayComboBox* box : {&first, &second}) {
        box->setEditable(true);
        box->addItems({QStringLiteral("Piano"), QStringLiteral("Strings")});
        box->resize(120, 22);
        box->setPalette(WithBase(green));
    }
    // Drawn often in green, the first box alone turns blue; the other, alike before, stays.
    ASSERT_GT(PixelsOf(first, green), 0);
    ASSERT_GT(PixelsOf(second, green), 0);
    first.setPalette(WithBase(blue));
    EXPECT_GT(PixelsOf(first, blue), 0);
    EXPECT_EQ(PixelsOf(first, green), 0);
    EXPECT_GT(PixelsOf(second, green), 0);
    EXPECT_EQ(PixelsOf(second, blue), 0);
    // And back: the palette found alike the green one again.
    first.setPalette(WithBase(green));
    EXPECT_GT(PixelsOf(first, green), 0);
    EXPECT_EQ(PixelsOf(first, blue), 0);
}

// A value label on the display look is green on black over its whole rectangle, whatever
// lies behind it, as it is drawn within its window.
TEST(ValueLabel, OnTheDisplayLookFillsItsRectangleInBlack)
{
    QWidget window;
    QPalette grey = window.palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    window.setPalette(grey);
    window.setAutoFillBackground(true);
    window.resize(100, 40);
    auto* label = new ValueLabel(&window);
    label->setGeometry(10, 10, 40, 18);
    label->setText(QStringLiteral("127"));
    ApplyDisplayPalette(label);
    // It paints its background itself: a child the toolkit fills is taken for opaque and cut
    // out of what the window behind it paints, the painter's slow path.
    EXPECT_FALSE(label->autoFillBackground());

    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor(0xC0, 0xC0, 0xC0));
    int black = 0;
    int green = 0;
    // Inside the label's one-pixel border.
    for (int y = 11; y < 27; ++y)
        for (int x = 11; x < 49; ++x) {
            const QColor c(picture.pixel(x, y));
            black += c == QColor(Qt::black);
            green += c.green() > 0xC0 && c.red() < 0x40 && c.blue() < 0x40;
        }
    EXPECT_GT(green, 0);
    // No pixel of the window's grey shows through inside the label.
    for (int y = 11; y < 27; ++y)
        for (int x = 11; x < 49; ++x)
            ASSERT_NE(QColor(picture.pixel(x, y)).name().toStdString(), "#c0c0c0") << x << "," << y;
    EXPECT_GT(black, (38 * 16) / 2);
}
