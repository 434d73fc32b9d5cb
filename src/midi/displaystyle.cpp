#include "midi/displaystyle.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace v40 {

namespace {

const QColor Green(0x00, 0xFF, 0x00);
const QColor Black(0x00, 0x00, 0x00);

QString DisplaySheet(bool darkGrey)
{
    return QStringLiteral("color: #00FF00; background-color: %1; "
                          "selection-color: #000000; selection-background-color: #00FF00;")
        .arg(darkGrey ? QStringLiteral("#404040") : QStringLiteral("#000000"));
}

// Gives a field of the palette look a style sheet instead, set up as a field that had the
// sheet from the start: its palette back to the system's, which the sheet's colours replace,
// and the font it shows made its own (a widget under a sheet no longer follows its parent's
// font). For a list box, the font builds its open list before the sheet comes: the list
// keeps its frame in the system's colours and scrolls without a scroll bar, as the editors'
// lists show.
void SheetInsteadOfPalette(QWidget* field, const QString& sheet)
{
    QFont shown = field->font();
    shown.setResolveMask(QFont::AllPropertiesResolved);
    field->setPalette(QPalette());
    field->setFont(shown);
    field->setStyleSheet(sheet);
}

} // namespace

void ApplyDisplayStyle(QWidget* field, bool darkGrey)
{
    // A style sheet rather than a palette, so a drop-down list's closed box and its open
    // list look alike under every style.
    field->setStyleSheet(DisplaySheet(darkGrey));
}

void ApplyDisplayPalette(QWidget* field)
{
    // The colours the display sheet gives a field: its text and window colours in every
    // state, the selection inverted, a placeholder half transparent. The roles not set here
    // stay the field's own.
    static const QPalette display = [] {
        QColor placeholder = Green;
        placeholder.setAlpha(128);
        QPalette p;
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (QPalette::ColorRole r : {QPalette::Window, QPalette::Base, QPalette::Button})
                p.setColor(g, r, Black);
            for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                p.setColor(g, r, Green);
            p.setColor(g, QPalette::PlaceholderText, placeholder);
            p.setColor(g, QPalette::Highlight, Green);
            p.setColor(g, QPalette::HighlightedText, Black);
        }
        return p;
    }();
    // A pick's sheet goes first: taking it away gives the field back the palette it had.
    if (!field->styleSheet().isEmpty())
        field->setStyleSheet(QString());
    field->setPalette(display);
    // A label fills its whole rectangle; a box draws its own background inside its frame.
    // A value label fills it as it paints rather than through the toolkit: a child the
    // toolkit takes for opaque is cut out of the painting of every frame, page and window
    // behind it, whose outlines and pictures are then drawn under a clip of many pieces, the
    // painter's slowest path.
    if (auto* value = dynamic_cast<ValueLabel*>(field))
        value->FillOwnBackground();
    else if (!qobject_cast<QComboBox*>(field) && !qobject_cast<QLineEdit*>(field))
        field->setAutoFillBackground(true);
}

void GreyWhenDisabled(QLabel* label)
{
    QPalette p = label->palette();
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, QColor(0x80, 0x80, 0x80));
    label->setPalette(p);
}

void ApplyPickStyle(QWidget* field)
{
    // The selection keeps the system's colours.
    SheetInsteadOfPalette(field, QStringLiteral("color: #000000; background-color: #00FFFF;"));
}

void ShowFromStart(QComboBox* box)
{
    QLineEdit* edit = box->lineEdit();
    if (!edit)
        return;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { edit->setCursorPosition(0); });
}

DisplayComboBox::DisplayComboBox(QWidget* parent, bool scrolling) : QComboBox(parent), scrolling_(scrolling)
{
    ApplyDisplayPalette(this);
    // Entries added, removed or renamed are measured again.
    const auto remeasure = [this] { measured_ = QSize(); };
    const QAbstractItemModel* entries = model();
    connect(entries, &QAbstractItemModel::rowsInserted, this, remeasure);
    connect(entries, &QAbstractItemModel::rowsRemoved, this, remeasure);
    connect(entries, &QAbstractItemModel::rowsMoved, this, remeasure);
    connect(entries, &QAbstractItemModel::dataChanged, this, remeasure);
    connect(entries, &QAbstractItemModel::modelReset, this, remeasure);
    connect(entries, &QAbstractItemModel::layoutChanged, this, remeasure);
}

void DisplayComboBox::SetOwnFont(const QFont& font)
{
    settingOwnFont_ = true;
    setFont(font);
    settingOwnFont_ = false;
}

void DisplayComboBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::LayoutDirectionChange)
        measured_ = QSize();
    // A list box builds its open list to hand it a new font. A new box has no list to
    // follow the font yet: it takes the font when it opens.
    if (settingOwnFont_ && event->type() == QEvent::FontChange) {
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

void DisplayComboBox::showEvent(QShowEvent* event)
{
    // A list box measures its entries again when it is first shown and has its window laid
    // out once more, after the window's first paint: the window would be painted twice.
    // The size it was laid out with already fits its entries.
    QWidget::showEvent(event);
}

QSize DisplayComboBox::sizeHint() const
{
    if (measured_.isValid())
        return measured_;
    // The editors repeat their lists (the global window's six pedal lists of 52 functions):
    // boxes alike measure their entries once. The key holds what a list box's size depends
    // on; a box under a sheet of its own, or with icons, measures itself.
    static QHash<QString, QSize> sizes;
    static const QStyle* measuredWith = nullptr;
    if (style() != QApplication::style())
        return QComboBox::sizeHint();
    if (measuredWith != style()) {
        sizes.clear();
        measuredWith = style();
    }
    QString key = font().key();
    key += QStringLiteral("|%1|%2|%3|%4|%5x%6|%7|")
               .arg(isEditable())
               .arg(hasFrame())
               .arg(int(sizeAdjustPolicy()))
               .arg(minimumContentsLength())
               .arg(iconSize().width())
               .arg(iconSize().height())
               .arg(int(layoutDirection()));
    key += placeholderText();
    for (int i = 0; i < count(); ++i) {
        if (!itemIcon(i).isNull())
            return QComboBox::sizeHint();
        key += QLatin1Char('\n');
        key += itemText(i);
    }
    auto found = sizes.constFind(key);
    if (found == sizes.cend())
        found = sizes.insert(key, QComboBox::sizeHint());
    measured_ = *found;
    return measured_;
}

QSize DisplayComboBox::minimumSizeHint() const
{
    // Without a minimum contents length a list box measures its entries for its smallest
    // size exactly as for its size: measured once.
    return minimumContentsLength() == 0 ? sizeHint() : QComboBox::minimumSizeHint();
}

void DisplayComboBox::initStyleOption(QStyleOptionComboBox* option) const
{
    QComboBox::initStyleOption(option);
    // Every box is drawn from an option that carries its palette. The style keeps the frame
    // it drew for a box by the box's size, state and palette object, and a box's palette is
    // an object of its own even where its colours are those of every other box: boxes alike
    // share one palette object here, so the frame of their size is drawn once, in this
    // window and in every one opened after, rather than once for each box.
    static std::vector<QPalette> shared;
    const QPalette::ColorGroup group = option->palette.currentColorGroup();
    // A box is drawn from many options; its palette is compared with the shared ones again
    // only when it is another palette than the last time.
    if (!drawnPalette_ || !drawnPalette_->isCopyOf(option->palette)) {
        drawnPalette_ = option->palette;
        sharedAlike_.reset();
        const auto alike = std::find(shared.cbegin(), shared.cend(), option->palette);
        if (alike != shared.cend()) {
            sharedAlike_ = *alike;
        } else if (shared.size() < 8) {
            shared.push_back(option->palette);
            sharedAlike_ = shared.back();
        }
    }
    if (sharedAlike_) {
        option->palette = *sharedAlike_;
        option->palette.setCurrentColorGroup(group);
    }
}

void DisplayComboBox::showPopup()
{
    if (styleSheet().isEmpty())
        SheetInsteadOfPalette(this, DisplaySheet(false) + (scrolling_ ? QStringLiteral(" combobox-popup: 0;") : QString()));
    // The open list shows every entry whole. A list opened as a menu is made as wide as its
    // entries by the toolkit; one opened as a scrolling list (an editable box's, or under
    // "combobox-popup: 0") only as wide as the box, eliding the longer entries: it is made as
    // wide as its widest entry with the list's frame and the scroll bar it shows.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    if (!style()->styleHint(QStyle::SH_ComboBox_Popup, &option, this)) {
        QAbstractItemView* list = view();
        const QScrollBar* bar = list->verticalScrollBar();
        const bool scrolls = count() > maxVisibleItems() && list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                              (scrolls && bar ? bar->sizeHint().width() : 0));
    }
    QComboBox::showPopup();
}

ValueLabel::ValueLabel(QWidget* parent, bool display) : QLabel(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    if (display)
        ApplyDisplayStyle(this);
}

void ValueLabel::FillOwnBackground()
{
    fillsOwnBackground_ = true;
    update();
}

void ValueLabel::paintEvent(QPaintEvent* event)
{
    // What the toolkit paints before a label that fills its background: the whole rectangle
    // in the window colour of the label's palette, under its frame and text.
    if (fillsOwnBackground_) {
        QPainter painter(this);
        painter.fillRect(rect(), palette().brush(backgroundRole()));
    }
    QLabel::paintEvent(event);
}

} // namespace v40
