#pragma once
// The look of the value fields of the MIDI windows (channel lists, value labels, numeric and
// note boxes): green text (00FF00h) on black, or on dark grey (404040h) where a window asks.
class QWidget;

namespace v40 {

void ApplyDisplayStyle(QWidget* field, bool darkGrey = false);

} // namespace v40
