#pragma once
// frmArrAB, the factory arrangement banks A (kind 2) and B (kind 3): the bank's 64
// arrangements from its built-in file (d40ArrA, d40ArrB) as a read-only list in four
// columns. A row click selects the arrangement on the instrument in two phases on Timer(0)
// (interval 10 at rest, 0 when the second phase is due): the first shows the row's name in
// the status line, the tick shows the ID and the style and sends the select. Opened by a
// find by ID (FindIDActive), the window selects the found row itself. The Space key moves the
// Program F/User window as the arrangement file window's does; the document never changes.
#include "mainwin/childwindow.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace v40 {

// Places the list of a window that shows 64 arrangements in four columns (ArrListRect from
// the letter "A" of the list's font, in whole twips) and shows it in four columns. Returns
// the window's natural size in twips: ArrListInner and the window's frame; `charHeight` gets
// the letter's height in twips, from which the row under the list is placed.
QSize PlaceArrList(ChildWindow* window, QListWidget* list, int& charHeight);

class frmArrAB : public ChildWindow {
    Q_OBJECT
public:
    frmArrAB();
    ~frmArrAB() override;

    // ---- Controls ----
    QLineEdit* Text1 = nullptr;  // the ID: the bank's number and the row label
    QComboBox* Combo1 = nullptr; // the style of the chosen row; lists the bank's styles
    std::array<QLabel*, 2> Label1{}; // "ID", "Style"
    QPushButton* CommArrPlay = nullptr;
    QPushButton* CommSongPlay = nullptr;
    QPushButton* CommClose = nullptr;
    CommandTimer Timer0; // Timer(0): the second phase of a row click

    // ---- Events ----
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override;

    // A row chosen by the mouse or a key; also called by the find by ID on an open bank.
    void List1_Click();
    void List1_KeyDown(int key);
    // The right button on the list: Copy follows the selection, then the Edit menu.
    void List1_MouseUp(const QPoint& globalPos);
    void CommArrPlay_Click();
    void CommSongPlay_Click();
    void CommClose_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceControls();
    // Makes `row` the current and only selected row, which runs the row click once.
    void ChooseRow(int row);

    QSize natural_;
};

} // namespace v40
