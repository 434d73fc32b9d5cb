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
