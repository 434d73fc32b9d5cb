#pragma once
// Mouse clicks as a user makes them: on a part of a scroll bar (an arrow, the trough, the
// thumb), on a point of a widget, on a row of a list.
#include <QPoint>
#include <QRect>
#include <QStyle>

class QListWidget;
class QScrollBar;
class QWidget;

namespace v40::test {

// The rectangle of a part of a scroll bar (an arrow, the thumb) as the style draws it.
QRect ScrollPart(QScrollBar* bar, QStyle::SubControl part);
// A left click (press and release) at `p` in `w`.
void ClickAt(QWidget* w, QPoint p);
// A left click (press and release) on the middle of row `row` of a list, in its viewport,
// with the keys `modifiers` held (Ctrl, Shift).
void ClickListRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace v40::test
