// The program's style draws tall frames in bands of rows, and keeps the pictures of group box
// frames and tab panes: every pixel must come out as the toolkit's own style draws it,
// whatever the painter's clip or origin, and over whatever the window shows beneath.
#include "platform/appstyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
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

namespace {

// A kept element: a group box's frame (of a box with a title, of one without, or with no box
// at all) or a tab control's pane, of a size, in a palette and state.
struct Kept {
    QStyle::PrimitiveElement element;
    const QGroupBox* box;
    QSize size;
    QPalette palette;
    QStyle::State state;
};

// Shared rather than unique: a style option has no virtual destructor, and a shared pointer
// deletes the kind it was made of.
std::shared_ptr<QStyleOption> OptionOf(const Kept& k, QPoint at)
{
    std::shared_ptr<QStyleOption> option;
    if (k.element == QStyle::PE_FrameTabWidget) {
        auto pane = std::make_shared<QStyleOptionTabWidgetFrame>();
        pane->shape = QTabBar::RoundedNorth;
        pane->lineWidth = 1;
        pane->tabBarSize = QSize(200, 20);
        option = std::move(pane);
    } else {
        auto frame = std::make_shared<QStyleOptionFrame>();
        frame->lineWidth = 1;
        option = std::move(frame);
    }
    option->rect = QRect(at, k.size);
    option->palette = k.palette;
    option->state = k.state;
    option->fontMetrics = QFontMetrics(QApplication::font());
    return option;
}

// The element drawn at `at` over a background of stripes and a gradient (a picture laid over
// it must blend as the drawing would), with the painter moved by `origin` and an optional clip.
QImage DrawKept(const QStyle& style, const Kept& k, QPoint at, QPoint origin, const QRegion& clip = QRegion())
{
    QImage image(260, 340, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 260, 340);
    gradient.setColorAt(0, QColor(250, 240, 200));
    gradient.setColorAt(1, QColor(20, 60, 120));
    painter.fillRect(image.rect(), gradient);
    for (int y = 0; y < image.height(); y += 7)
        painter.fillRect(0, y, image.width(), 2, QColor(200, 30, 30, 120));
    painter.translate(origin);
    if (!clip.isEmpty())
        painter.setClipRegion(clip);
    style.drawPrimitive(k.element, OptionOf(k, at).get(), &painter, k.box);
    return image;
}

} // namespace

TEST(AppStyle, KeptFramesAndPanesComeOutAsTheToolkitDrawsThem)
{
    const QString key = ToolkitStyleName();
    if (key.compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        GTEST_SKIP() << "pictures are kept under the fusion style only";
    const std::unique_ptr<QStyle> toolkit(QStyleFactory::create(key));
    const AppStyle style(key);
    QPixmapCache::clear();

    QGroupBox titled(QStringLiteral("Drum"));
    QGroupBox untitled;
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor(60, 60, 70));
    dark.setColor(QPalette::Button, QColor(90, 40, 40));
    const QStyle::State active = QStyle::State_Enabled | QStyle::State_Active;
    std::vector<Kept> cases;
    for (const QSize size : {QSize(120, 33), QSize(120, 97), QSize(200, 300)})
        for (const QPalette& palette : {QApplication::palette(), dark})
            for (const QStyle::State state : {active, QStyle::State(QStyle::State_Enabled)}) {
                cases.push_back({QStyle::PE_FrameTabWidget, nullptr, size, palette, state});
                for (const QGroupBox* box : {&titled, &untitled, static_cast<QGroupBox*>(nullptr)})
                    cases.push_back({QStyle::PE_FrameGroupBox, box, size, palette, state});
            }

    for (const Kept& k : cases) {
        const std::string what = "element " + std::to_string(k.element) + ", " + std::to_string(k.size.height()) +
                                 " rows" + (k.box ? (k.box->title().isEmpty() ? ", untitled box" : ", titled box") : "");
        // Drawn the first time (the picture made and kept), then again elsewhere from the kept
        // picture, moved, and under a clip that cuts it.
        EXPECT_EQ(DrawKept(style, k, QPoint(10, 5), QPoint(0, 0)), DrawKept(*toolkit, k, QPoint(10, 5), QPoint(0, 0)))
            << what;
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter probePainter(&probe);
        QPixmap kept;
        EXPECT_TRUE(QPixmapCache::find(AppStyle::KeptPictureKey(k.element, *OptionOf(k, QPoint()), probePainter, k.box), &kept))
            << what << ": no picture kept";
        EXPECT_EQ(DrawKept(style, k, QPoint(31, 17), QPoint(3, 7)), DrawKept(*toolkit, k, QPoint(31, 17), QPoint(3, 7)))
            << what << ", kept";
        const QRect clip(20, 40, 150, 45);
        EXPECT_EQ(DrawKept(style, k, QPoint(10, 5), QPoint(0, 0), clip), DrawKept(*toolkit, k, QPoint(10, 5), QPoint(0, 0), clip))
            << what << ", kept, clipped";
        // A clip that cuts every row into many pieces, as the part of a window left to paint
        // around the windows over it does: the picture is copied in lower bands.
        QRegion comb;
        for (int x = 0; x < 260; x += 5)
            comb += QRect(x, 0, 3, 340);
        EXPECT_EQ(DrawKept(style, k, QPoint(10, 5), QPoint(0, 0), comb), DrawKept(*toolkit, k, QPoint(10, 5), QPoint(0, 0), comb))
            << what << ", kept, under a clip of many pieces a row";
    }
}

TEST(AppStyle, KeptPictureKeysTellApartWhatTheStyleReads)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QGroupBox titled(QStringLiteral("Bass"));
    QGroupBox untitled;
    QPalette other = QApplication::palette();
    other.setColor(QPalette::Base, QColor(1, 2, 3));
    const QStyle::State active = QStyle::State_Enabled | QStyle::State_Active;
    const Kept box{QStyle::PE_FrameGroupBox, &titled, QSize(100, 80), QApplication::palette(), active};
    const auto keyOf = [&](const Kept& k, QPoint at = QPoint()) {
        return AppStyle::KeptPictureKey(k.element, *OptionOf(k, at), painter, k.box);
    };
    const QString base = keyOf(box);
    ASSERT_FALSE(base.isEmpty());
    EXPECT_EQ(keyOf(box, QPoint(40, 9)), base) << "the place is not part of the picture";
    Kept changed = box;
    changed.size = QSize(100, 81);
    EXPECT_NE(keyOf(changed), base);
    changed = box;
    changed.box = &untitled;
    EXPECT_NE(keyOf(changed), base) << "an untitled box's frame stands higher";
    changed = box;
    changed.palette = other;
    EXPECT_NE(keyOf(changed), base);
    changed = box;
    changed.state = QStyle::State_Enabled;
    EXPECT_NE(keyOf(changed), base);
    changed = box;
    changed.element = QStyle::PE_FrameTabWidget;
    EXPECT_NE(keyOf(changed), base);
    changed = box;
    changed.element = QStyle::PE_Frame;
    EXPECT_TRUE(keyOf(changed).isEmpty()) << "only group box frames and tab panes are kept";
    changed = box;
    changed.palette.setBrush(QPalette::Window, QBrush(QColor(9, 9, 9), Qt::Dense4Pattern));
    EXPECT_TRUE(keyOf(changed).isEmpty()) << "a patterned colour is drawn in place";
}

namespace {

struct TextCase {
    QString text;
    int flags;
    QRect rect;
    QFont font;
    QPalette::ColorRole role;
};

// The text drawn on a striped background with the painter's own pen red, moved by `origin`.
QImage DrawText(const QStyle& style, const TextCase& c, bool enabled, QPoint origin)
{
    QImage image(220, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(235, 235, 225));
    QPainter painter(&image);
    for (int x = 0; x < image.width(); x += 5)
        painter.fillRect(x, 0, 2, image.height(), QColor(90, 160, 90, 90));
    painter.translate(origin);
    painter.setPen(QColor(200, 0, 0));
    painter.setFont(c.font);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 160));
    style.drawItemText(&painter, c.rect, c.flags, palette, enabled, c.text, c.role);
    return image;
}

} // namespace

TEST(AppStyle, TextComesOutAsTheToolkitDrawsIt)
{
    const QString key = ToolkitStyleName();
    const std::unique_ptr<QStyle> toolkit(QStyleFactory::create(key));
    const AppStyle style(key);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(8.25);
    QFont bold(QStringLiteral("Arial"), 12, QFont::Bold);
    QFont underlined = arial;
    underlined.setUnderline(true);

    const QRect wide(10, 8, 190, 40);
    const QRect narrow(30, 12, 37, 11); // narrower and lower than most texts: clipped
    const int left = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight;
    const int centred = Qt::AlignCenter | Qt::TextShowMnemonic;
    const std::vector<TextCase> cases = {
        {QStringLiteral("Keyboard Assign"), left, wide, arial, QPalette::WindowText},
        {QStringLiteral("AVA Tempo WAVy"), left, wide, bold, QPalette::WindowText}, // kerning pairs
        {QStringLiteral("Perché è già"), centred, wide, arial, QPalette::WindowText},
        {QStringLiteral("On"), centred, QRect(12, 10, 26, 20), arial, QPalette::ButtonText},
        {QStringLiteral("-12"), Qt::AlignRight | Qt::AlignBottom, wide, bold, QPalette::NoRole},
        {QStringLiteral("  spaced  "), Qt::AlignRight | Qt::AlignTop, wide, arial, QPalette::NoRole},
        {QStringLiteral("Snare Designation"), left, narrow, arial, QPalette::WindowText},
        {QStringLiteral("Snare Designation"), left | Qt::TextDontClip, narrow, bold, QPalette::WindowText},
        {QStringLiteral("Out Status1"), Qt::AlignHCenter, narrow, bold, QPalette::NoRole},
        // Drawn by the toolkit's style: a mnemonic mark, two lines, wrapping, right to left,
        // an underlined font.
        {QStringLiteral("&Edit"), centred, wide, arial, QPalette::WindowText},
        {QStringLiteral("two\nlines"), left, wide, arial, QPalette::WindowText},
        {QStringLiteral("wrapped in a narrow box"), left | Qt::TextWordWrap, narrow, arial, QPalette::WindowText},
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD abc"), left, wide, arial, QPalette::WindowText},
        {QStringLiteral("Bank"), left, wide, underlined, QPalette::WindowText},
    };
    for (const TextCase& c : cases)
        for (const bool enabled : {true, false})
            for (const QPoint origin : {QPoint(0, 0), QPoint(2, 3)}) {
                const QImage expected = DrawText(*toolkit, c, enabled, origin);
                // Laid out the first time, then drawn from the kept layout.
                for (int pass = 0; pass < 2; ++pass)
                    EXPECT_EQ(DrawText(style, c, enabled, origin), expected)
                        << c.text.toStdString() << ", flags " << c.flags << ", pass " << pass;
            }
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
