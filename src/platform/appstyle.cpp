#include "platform/appstyle.h"

#include <QApplication>
#include <QCache>
#include <QGroupBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOption>
#include <QTextLayout>
#include <QThread>
#include <QVarLengthArray>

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

// The elements kept: group box frames and tab panes. Both are pictures and plain fills, whose
// pixels come out the same laid over the window as drawn on it. An element with smoothed edges
// would not: its edge pixels, blended once onto the transparent picture and once onto the
// window, round otherwise than blended onto the window at once.
bool IsKept(QStyle::PrimitiveElement element)
{
    return element == QStyle::PE_FrameGroupBox || element == QStyle::PE_FrameTabWidget;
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

// The most pieces a row of the region is cut into: its rectangles are kept in bands of rows,
// each band's rectangles side by side.
int MostPiecesInARow(const QRegion& region)
{
    int most = 0;
    int inBand = 0;
    int bandTop = 0;
    for (const QRect& r : region) {
        inBand = inBand > 0 && r.top() == bandTop ? inBand + 1 : 1;
        bandTop = r.top();
        most = std::max(most, inBand);
    }
    return most;
}

// The rows of a picture copied at once. Under a clip of several pieces a row, each row of the
// copy is as many fills: the band is lowered so that its fills stay below what the painter
// splits, as a band of an element drawn in place does.
int PictureBandRows(const QPainter& painter)
{
    constexpr int FillsKeptTogether = 95; // the painter splits 96 fills or more
    int pieces = 1;
    if (const QPaintEngine* engine = painter.paintEngine())
        pieces = std::max(pieces, MostPiecesInARow(engine->systemClip()));
    if (painter.hasClipping())
        pieces += MostPiecesInARow(painter.clipRegion()); // two clips cut a row into at most both's pieces
    return std::clamp(FillsKeptTogether / pieces, 1, AppStyle::BandRows);
}

// A text laid out once for a font, and what the toolkit's text drawing reckons of it.
struct KeptTextKey {
    QString text;
    QFont font;
    int dpi; // the font's sizes in pixels follow the device's resolution
    friend bool operator==(const KeptTextKey& a, const KeptTextKey& b)
    {
        return a.dpi == b.dpi && a.text == b.text && a.font == b.font;
    }
    friend size_t qHash(const KeptTextKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.dpi); }
};

struct KeptText {
    QTextLayout layout;
    qreal width = 0;
    qreal height = 0;
};

// Layouts kept, the least used dropped first: every caption, label and button text of the
// open windows many times over.
constexpr int KeptTextCount = 4000;

// One line of left-to-right text, laid out alike wherever it is drawn: no line breaks, tabs,
// mnemonic marks or length variants, and no right-to-left letters.
bool IsPlainLine(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == u'&' || c.unicode() == 0x9c || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return false;
    return true;
}

} // namespace

struct AppStyle::KeptTexts {
    QCache<KeptTextKey, KeptText> layouts{KeptTextCount};
};

AppStyle::AppStyle(const QString& key) : QProxyStyle(key), keptTexts_(std::make_unique<KeptTexts>()) {}

AppStyle::~AppStyle() = default;

bool AppStyle::overFusion() const
{
    return baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

// What the fusion style reads to draw a kept element: its size (not its place), state,
// direction, font metrics, the painter's hints, the fields of its kind of option, whether a
// group box has a title line, and every colour of the palette's current group. The values are
// the key's characters as they are, which keeps the key short to build. Empty where a colour
// is a gradient or texture, which drawing would place by position.
QString AppStyle::KeptPictureKey(PrimitiveElement element, const QStyleOption& option, const QPainter& painter,
                                 const QWidget* widget)
{
    if (!IsKept(element))
        return {};
    QVarLengthArray<quint32, 64> key;
    const auto size = [&key](QSize s) { key << quint32(s.width()) << quint32(s.height()); };
    const auto rect = [&](const QRect& r) {
        key << quint32(r.x()) << quint32(r.y());
        size(r.size());
    };
    key << 0x76343000u /* "v40" */ << quint32(element);
    size(option.rect.size());
    key << quint32(option.state.toInt()) << quint32(option.direction) << quint32(option.fontMetrics.height())
        << quint32(option.fontMetrics.fontDpi() * 64) << quint32(painter.renderHints().toInt());
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option))
        key << quint32(frame->lineWidth) << quint32(frame->midLineWidth) << quint32(frame->features.toInt())
            << quint32(frame->frameShape);
    if (const auto* pane = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(&option)) {
        key << quint32(pane->shape) << quint32(pane->lineWidth) << quint32(pane->midLineWidth);
        size(pane->tabBarSize);
        size(pane->leftCornerWidgetSize);
        size(pane->rightCornerWidgetSize);
        rect(pane->tabBarRect);
        rect(pane->selectedTabRect);
    }
    if (element == PE_FrameGroupBox) {
        // The frame stands lower under a title line: a box with neither title nor check box
        // has none.
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        key << (box ? 1u + box->isCheckable() + 2u * box->title().isEmpty() : 0u);
    }
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        if (role == QPalette::NoRole)
            continue;
        const QBrush& brush = option.palette.brush(static_cast<QPalette::ColorRole>(role));
        if (brush.style() != Qt::SolidPattern)
            return {};
        key << brush.color().rgba();
    }
    return QString(reinterpret_cast<const QChar*>(key.constData()), key.size() * 2);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (!painter || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (drawKeptPicture(element, *option, painter, widget))
        return;
    if (option->rect.height() <= BandRows)
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    else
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
    const QRect r = option.rect;
    if (!IsKept(element) || !overFusion() || r.isEmpty() || qint64(r.width()) * r.height() > LargestKeptPixels ||
        !TakesPicturesAsDrawn(*painter))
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
    const int rows = PictureBandRows(*painter);
    for (int top = 0; top < r.height(); top += rows)
        painter->drawPixmap(QPoint(r.left(), r.top() + top), picture,
                            QRect(0, top, r.width(), std::min(rows, r.height() - top)));
    return true;
}

void AppStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                            const QString& text, QPalette::ColorRole textRole) const
{
    if (!drawKeptText(painter, rect, flags, palette, text, textRole))
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}

// The toolkit's text drawing, for one line of plain text in a rectangle, with the layout of
// the text kept: it lays the text out as one line of unbounded width, places it in the
// rectangle by the alignment, clips it to the rectangle where it does not fit, and draws it in
// the colour of the palette's role, as the fusion style does.
bool AppStyle::drawKeptText(QPainter* painter, const QRect& r, int flags, const QPalette& palette, const QString& text,
                            QPalette::ColorRole textRole) const
{
    constexpr int Kept = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignAbsolute | Qt::AlignTop |
                         Qt::AlignBottom | Qt::AlignVCenter | Qt::AlignBaseline | Qt::TextSingleLine |
                         Qt::TextDontClip | Qt::TextShowMnemonic | Qt::TextHideMnemonic |
                         Qt::TextForceLeftToRight | Qt::TextIncludeTrailingSpaces;
    const QFont& font = painter->font();
    if (text.isEmpty() || (flags & ~Kept) || !TakesPicturesAsDrawn(*painter) || !overFusion() ||
        !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread() ||
        (!(flags & Qt::TextForceLeftToRight) && painter->layoutDirection() != Qt::LeftToRight) ||
        font.underline() || font.overline() || font.strikeOut() || !IsPlainLine(text))
        return false;
    QCache<KeptTextKey, KeptText>& kept = keptTexts_->layouts;
    const KeptTextKey key{text, font, painter->device()->logicalDpiY()};
    KeptText* laid = kept.object(key);
    if (!laid) {
        laid = new KeptText;
        laid->layout.setText(text);
        laid->layout.setFont(font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        laid->layout.setTextOption(option);
        laid->layout.setCacheEnabled(true);
        const QFontMetricsF metrics(font);
        laid->layout.beginLayout();
        const qreal leading = metrics.leading();
        qreal height = -leading;
        for (QTextLine line = laid->layout.createLine(); line.isValid(); line = laid->layout.createLine()) {
            line.setLineWidth(0x01000000);
            height += leading;
            height = qCeil(height);
            line.setPosition(QPointF(0., height));
            // The line's own height, not QTextLine::height(), which rounds it up.
            height += line.ascent() + line.descent() + (line.leadingIncluded() ? std::max(0., line.leading()) : 0.);
            laid->width = std::max(laid->width, line.naturalTextWidth());
        }
        laid->layout.endLayout();
        laid->height = height;
        kept.insert(key, laid);
    }
    int tf = flags;
    if (!(tf & Qt::AlignHorizontal_Mask))
        tf |= Qt::AlignLeft;
    const QPen savedPen = painter->pen();
    if (textRole != QPalette::NoRole)
        painter->setPen(QPen(palette.brush(textRole), savedPen.widthF()));
    if (painter->pen().style() != Qt::NoPen) {
        qreal yoff = 0;
        qreal xoff = 0;
        if (tf & Qt::AlignBottom)
            yoff = r.height() - laid->height;
        else if (tf & Qt::AlignVCenter)
            yoff = (r.height() - laid->height) / 2;
        if (tf & Qt::AlignRight)
            xoff = r.width() - laid->width;
        else if (tf & Qt::AlignHCenter)
            xoff = (r.width() - laid->width) / 2;
        const QRectF bounds(r.x() + xoff, r.y() + yoff, laid->width, laid->height);
        const bool clip = !(tf & Qt::TextDontClip) && !QRectF(r).contains(bounds);
        if (clip) {
            painter->save();
            painter->setClipRect(r, Qt::IntersectClip);
        }
        for (int i = 0; i < laid->layout.lineCount(); ++i) {
            const QTextLine line = laid->layout.lineAt(i);
            const qreal advance = line.horizontalAdvance();
            xoff = 0;
            if (tf & Qt::AlignRight)
                xoff = r.width() - advance;
            else if (tf & Qt::AlignHCenter)
                xoff = (r.width() - advance) / 2;
            line.draw(painter, QPointF(r.x() + xoff, r.y() + yoff));
        }
        if (clip)
            painter->restore();
    }
    painter->setPen(savedPen);
    return true;
}

void InstallAppStyle()
{
    if (dynamic_cast<AppStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new AppStyle(QApplication::style()->name()));
}

} // namespace v40
