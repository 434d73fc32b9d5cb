#pragma once
// Mouse clicks on the parts of a scroll bar, as a user makes them: the tests of the windows
// whose sliders are scroll bars press an arrow, the trough or the thumb.
#include <QPoint>
#include <QRect>
#include <QStyle>

class QScrollBar;
class QWidget;

namespace v40::test {

// The rectangle of a part of a scroll bar (an arrow, the thumb) as the style draws it.
QRect ScrollPart(QScrollBar* bar, QStyle::SubControl part);
// A left click (press and release) at `p` in `w`.
void ClickAt(QWidget* w, QPoint p);

} // namespace v40::test
