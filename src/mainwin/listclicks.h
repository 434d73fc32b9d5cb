#pragma once
// The row click of a window's list, as the windows' designs rely on it. The click runs when
// the user picks a row, and when the program's own code moves the current (highlighted) row:
//   - a left press, or a drag across rows, that moves the current row;
//   - a left click on the row that already is the current one (the release that ends a double
//     click is no second click);
//   - a key that moves the current row (arrows, Page Up/Down, Home/End, a typed letter);
//   - code that sets the current row (a find by ID, a song chosen after load), at once.
// A click made with the mouse or a key runs once the list has applied the selection that the
// press or key made, so the menu refresh it runs sees the rows chosen by a plain click, a
// Ctrl-click or a Shift-click.
// A row that the toolkit makes current on its own is no click: a list without a current row
// keeps none when it gets the keyboard focus (a window that opens, is reopened at start or is
// activated chooses nothing), and a change to no row at all (a list cleared) runs nothing.
// The right mouse button never moves the row: its press and release go no further than the
// list, so the pop-up menu that the window shows for it opens over the row that stays chosen.
#include <QListWidget>
#include <functional>

class QEvent;

namespace v40 {

class RowClickList : public QListWidget {
public:
    // `click` is the window's row click; it lives as long as the list.
    RowClickList(QWidget* parent, std::function<void()> click);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Runs the list's own handling of a user's mouse or key event, then the click it made.
    void UserAction(const std::function<void()>& handle);

    std::function<void()> click_;
    int actionDepth_ = 0;
    bool clickOwed_ = false;
    bool movedSincePress_ = true;
};

// The focus arriving on `list`: `ownFocusIn` runs the list's own handling of it, and a list
// without a current row stays without one (the toolkit would make its first row current).
void ListFocusInKeepingNoRow(QListWidget* list, const std::function<void()>& ownFocusIn);

// A key press on `list` handled by the list itself: a key that moves to another row runs the
// row click through the row change. True when the key was the space bar and the row stayed:
// the window then chooses the row as a click does.
bool ListHandleKey(QListWidget* list, QEvent* keyPress);

} // namespace v40
