#pragma once
// The look of the value fields of the MIDI windows and editors (channel lists, value labels,
// numeric and note boxes): green text (00FF00h) on black, or on dark grey (404040h) where a
// window asks; and the value label that stands beside a slider.
#include <QLabel>

class QComboBox;
class QWidget;

namespace v40 {

void ApplyDisplayStyle(QWidget* field, bool darkGrey = false);
// An editable box (a style box) shows every text it is given from its first character, even
// when the text is wider than the box: a set text would otherwise show its end.
void ShowFromStart(QComboBox* box);

// The bordered label with centred text that shows a slider's value beside it in the
// editors and the keyboard window. It takes the green-on-black look when `display` is set.
class ValueLabel : public QLabel {
public:
    explicit ValueLabel(QWidget* parent = nullptr, bool display = false);
};

} // namespace v40
