#pragma once
// The row click of a window's list, as the windows' designs rely on it: the click handler
// runs on every change of the list's current (highlighted) row, whatever made it (a click,
// a drag across rows, a key, code), and on a left click on the row that already is the
// current one; a click that moves the row runs it once. The right mouse button never moves
// the row: its press and release go no further than the list, so the pop-up menu that the
// window shows for it opens over the row that stays chosen.
#include <functional>

class QEvent;
class QListWidget;

namespace v40 {

// Wires `list` so that `click` runs as above; the wiring lives as long as the list.
void ListRowClicks(QListWidget* list, std::function<void()> click);

// A key press on `list` handled by the list itself: a key that moves to another row runs the
// row click through the row change. True when the key was the space bar and the row stayed:
// the window then chooses the row as a click does.
bool ListHandleKey(QListWidget* list, QEvent* keyPress);

} // namespace v40
