#pragma once
// The look of the value fields of the MIDI windows and editors (channel lists, value labels,
// numeric and note boxes): green text (00FF00h) on black, or on dark grey (404040h) where a
// window asks; and the value label that stands beside a slider.
//
// A window with a few fields gives each a style sheet of its own (ApplyDisplayStyle). The
// editors, with hundreds of fields, take the same look from each field's palette
// (ApplyDisplayPalette, DisplayComboBox): a style sheet per field would make them slow to open.
#include <QComboBox>
#include <QLabel>

#include <optional>

class QWidget;

namespace v40 {

void ApplyDisplayStyle(QWidget* field, bool darkGrey = false);
// The same look on black from the field's palette; it also ends a pick's colours.
void ApplyDisplayPalette(QWidget* field);
// A display label greyed (808080h) while it is disabled.
void GreyWhenDisabled(QLabel* label);
// The colours of a field armed for a pick: black on cyan (FFFF00h), until ApplyDisplayPalette.
void ApplyPickStyle(QWidget* field);

// An editable box (a style box) shows every text it is given from its first character, even
// when the text is wider than the box: a set text would otherwise show its end.
void ShowFromStart(QComboBox* box);

// A list box of the editors with the display look. Closed, it takes it from its palette; its
// open list, which a palette cannot colour alike under every style, takes the display sheet
// the first time it opens, and shows every entry whole, wider than the box where one needs
// it. With `scrolling`, the list opens as a scrolling list of the box's visible entries
// rather than as a menu of all of them. Its size fits its entries as they are when it is
// first laid out: give it its entries, and make it editable or frameless, before.
class DisplayComboBox : public QComboBox {
public:
    explicit DisplayComboBox(QWidget* parent = nullptr, bool scrolling = false);
    // Gives a new box (no entries yet) a font of its own rather than its parent's.
    void SetOwnFont(const QFont& font);
    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void initStyleOption(QStyleOptionComboBox* option) const override;

private:
    bool scrolling_;
    bool settingOwnFont_ = false;
    // The size hint measured for the box as it is, kept until its entries, font or style
    // change (a window's layout asks it many times).
    mutable QSize measured_;
    // The box's palette as last drawn, and the shared palette alike it (none when there was
    // no room for another): looked for again only when the box's palette changes.
    mutable std::optional<QPalette> drawnPalette_;
    mutable std::optional<QPalette> sharedAlike_;
};

// The bordered label with centred text that shows a slider's value beside it in the
// editors and the keyboard window. It takes the green-on-black look when `display` is set.
class ValueLabel : public QLabel {
public:
    explicit ValueLabel(QWidget* parent = nullptr, bool display = false);
    // From now on the label fills its rectangle with its palette's window colour as it
    // paints, as a label that fills its background looks (ApplyDisplayPalette).
    void FillOwnBackground();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool fillsOwnBackground_ = false;
};

} // namespace v40
