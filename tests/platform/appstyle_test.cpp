// The program's style draws tall frames in bands of rows: every pixel must come out as the
// toolkit's own style draws it, whatever the painter's clip or origin.
#include "platform/appstyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace v40;

namespace {

struct Case {
    QStyle::PrimitiveElement element;
    int height;
};

// The element drawn on a white image, under an optional clip, with the painter moved and,
// when `scale` is not 1, scaled.
QImage Draw(const QStyle& style, const Case& c, const QRect& clip, QPoint origin, qreal scale = 1)
{
    QImage image(160, 420, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(origin);
    painter.scale(scale, scale);
    if (!clip.isNull())
        painter.setClipRect(clip);
    QStyleOptionFrame option;
    option.rect = QRect(6, 5, 120, c.height);
    option.palette = QApplication::palette();
    option.state = QStyle::State_Enabled | QStyle::State_HasFocus;
    option.lineWidth = 1;
    option.frameShape = QFrame::StyledPanel;
    style.drawPrimitive(c.element, &option, &painter);
    return image;
}

// The name of the toolkit's style under the program's.
QString ToolkitStyleName()
{
    InstallAppStyle();
    auto* style = dynamic_cast<AppStyle*>(QApplication::style());
    return style ? style->baseStyle()->name() : QString();
}

} // namespace

TEST(AppStyle, TallElementsComeOutAsTheToolkitDrawsThem)
{
    const QString key = ToolkitStyleName();
    const std::unique_ptr<QStyle> toolkit(QStyleFactory::create(key));
    ASSERT_TRUE(toolkit);
    const AppStyle banded(key);

    // Every element the toolkit has (the option is a frame's: elements that need another kind
    // of option draw nothing in either style), a few rows over a band, and much taller.
    std::vector<Case> cases;
    for (int e = QStyle::PE_Frame; e <= QStyle::PE_IndicatorTabTearRight; ++e)
        for (const int height : {33, 97, 300})
            cases.push_back({static_cast<QStyle::PrimitiveElement>(e), height});
    // No clip; a clip that cuts the element in the middle of a band; a clip across band edges,
    // with the painter moved off the rows' grid.
    const QRect clips[] = {QRect(), QRect(0, 40, 160, 50), QRect(30, 0, 60, 419)};
    const QPoint origins[] = {QPoint(0, 0), QPoint(3, 7)};
    for (const Case& c : cases)
        for (const QRect& clip : clips)
            for (const QPoint& origin : origins)
                EXPECT_EQ(Draw(banded, c, clip, origin), Draw(*toolkit, c, clip, origin))
                    << "element " << c.element << ", " << c.height << " rows, clip " << clip.y() << "+"
                    << clip.height() << ", origin " << origin.y();
    // A scaled painter: rows of the element fall between the device's rows.
    for (const Case& c : cases)
        EXPECT_EQ(Draw(banded, c, QRect(), QPoint(1, 2), 1.3), Draw(*toolkit, c, QRect(), QPoint(1, 2), 1.3))
            << "element " << c.element << ", " << c.height << " rows, scaled";
}

TEST(AppStyle, InstalledOnceOverTheToolkitsStyle)
{
    const QString key = ToolkitStyleName();
    EXPECT_FALSE(key.isEmpty());
    InstallAppStyle();
    auto* style = dynamic_cast<AppStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), key);
    EXPECT_EQ(dynamic_cast<AppStyle*>(style->baseStyle()), nullptr);
}
