#include "mainwin/windesign.h"

#include "mainwin/frmmain.h"
#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionButton>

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

QSize MeasuredLabel::sizeHint() const
{
    Measure();
    return size_;
}

QSize MeasuredLabel::minimumSizeHint() const
{
    Measure();
    return minimum_;
}

void MeasuredLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ContentsRectChange:
        measured_ = false;
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

namespace {

// What a label's size hints depend on.
struct LabelMeasure {
    QString text;
    QString font;
    int alignment;
    bool wordWrap;
    int margin;
    int indent;
    int frameWidth;
    QMargins contents;
    int direction;
    int format;
    int dpiX;
    int dpiY;
    QString style;
    bool operator==(const LabelMeasure&) const = default;
};

size_t qHash(const LabelMeasure& m, size_t seed = 0)
{
    return qHashMulti(seed, m.text, m.font, m.alignment, m.wordWrap, m.margin, m.indent, m.frameWidth,
                      m.contents.left(), m.contents.top(), m.contents.right(), m.contents.bottom(), m.direction,
                      m.format, m.dpiX, m.dpiY, m.style);
}

} // namespace

void MeasuredLabel::Measure() const
{
    if (measured_ && measuredText_ == text())
        return;
    // As the label measures itself: polished first.
    ensurePolished();
    static QHash<LabelMeasure, std::pair<QSize, QSize>> known;
    const LabelMeasure key{text(),
                           font().key(),
                           int(alignment()),
                           wordWrap(),
                           margin(),
                           indent(),
                           frameWidth(),
                           contentsMargins(),
                           int(layoutDirection()),
                           int(textFormat()),
                           logicalDpiX(),
                           logicalDpiY(),
                           style()->name()};
    auto found = known.constFind(key);
    if (found == known.cend())
        found = known.insert(key, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
    size_ = found->first;
    minimum_ = found->second;
    measuredText_ = text();
    measured_ = true;
}

void CaptionFrame::AddCaption(const QString& text, QPoint topLeft)
{
    // The size a label of the text takes, measured once in a run for each text and font.
    // The font's description is built once for the frame's captions, not for each.
    static QHash<QString, QSize> sizes;
    if (fontKey_.isEmpty() || font() != keyedFont_) {
        keyedFont_ = font();
        fontKey_ = keyedFont_.key();
    }
    const QString key = fontKey_ + QLatin1Char('\n') + QString::number(logicalDpiX()) + QLatin1Char('\n') + text;
    auto size = sizes.constFind(key);
    if (size == sizes.cend()) {
        const QLabel probe(text, this);
        size = sizes.insert(key, probe.sizeHint());
    }
    captions_.push_back({text, QRect(topLeft, *size)});
    update(captions_.back().rect);
}

void CaptionFrame::paintEvent(QPaintEvent* event)
{
    QGroupBox::paintEvent(event);
    // As a label without frame, margin, indent or buddy draws plain text: left aligned and
    // centred vertically in its rectangle, in the window text colour. The rectangle is the
    // size of the one line of text, which therefore needs no clip of its own.
    QPainter painter(this);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight;
    for (const Caption& caption : captions_) {
        if (!event->region().intersects(caption.rect))
            continue;
        style()->drawItemText(&painter, caption.rect, flags, palette(), isEnabled(), caption.text,
                              QPalette::WindowText);
    }
}

FlatButton::FlatButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void FlatButton::SetFace(const QColor& face)
{
    if (face == face_)
        return;
    face_ = face;
    update();
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    painter.fillRect(inside, face_);
    QPalette black = palette();
    black.setBrush(QPalette::ButtonText, Qt::black);
    QStyleOptionButton option;
    initStyleOption(&option);
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    style()->drawItemText(&painter, inside, flags, black, isEnabled(), text(), QPalette::ButtonText);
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
