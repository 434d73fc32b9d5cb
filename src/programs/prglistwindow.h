#pragma once
// What the three program list windows share (the program file window frmPrgUN, the factory
// program banks frmPcgAE and the drum and percussion lists frmDrum): a list of four columns
// in Arial 10 with the row events of the program's list box, and under it the MIDI channel
// box Combo1 ("  1" .. " 16", green on black), its label and a row of buttons placed by the
// design of programs/prglist.h.
//
// The list's events, once per user action:
//   Click      a left mouse click released on a row, a left press or drag that moved the
//              current row (wherever it is released), and a key that moves the current row
//   DblClick   a left double click on a row (the release that ends it is no second Click)
//   KeyDown    every key, before the list's own handling
// A change of the current row or of the selection made by code (not while the user works
// the list) raises ChangedByCode, for the window that reacts to it as to a click (frmPrgUN).
// The toolkit makes no row current on its own: a list without a current row keeps none when
// it gets the focus, so opening or activating a window raises nothing.
#include "mainwin/childwindow.h"

#include <QListWidget>
#include <functional>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace v40 {

class PrgListBox : public QListWidget {
    Q_OBJECT
public:
    explicit PrgListBox(QWidget* parent);

    std::function<void()> onClick;
    std::function<void()> onDblClick;
    std::function<void(QKeyEvent*)> onKeyDown;
    // currentRow: true for a change of the current row, false for one of the selection.
    std::function<void(bool currentRow)> onChangedByCode;

    // True while a mouse or key action of the user is handled.
    bool UserAction() const { return userAction_ > 0; }

protected:
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int userAction_ = 0;
    bool pressedOnRow_ = false;
    int rowAtPress_ = -1;
    bool afterDblClick_ = false;
};

class PrgListWindow : public ChildWindow {
    Q_OBJECT
public:
    PrgListBox* List = nullptr;     // the same object as List1
    QComboBox* Combo1 = nullptr;    // the MIDI channel 1..16 (index 0..15)
    QLabel* Label1 = nullptr;
    QPushButton* CommClose = nullptr;

    QSize NaturalSizeTwips() const override { return natural_; }

    virtual void List1_Click() = 0;
    virtual void List1_DblClick() {}
    virtual void List1_KeyDown(QKeyEvent*) {}
    virtual void List1_ChangedByCode(bool /*currentRow*/) {}
    // The channel chosen by the user (never raised by code).
    virtual void Combo1_Click() = 0;

protected:
    PrgListWindow(int kind, const QString& labelText, QAbstractItemView::SelectionMode selection);
    ~PrgListWindow() override;

    QPushButton* AddButton(const char* name, const QString& caption, std::function<void()> click);
    // The letter "A" of the list's font, in twips.
    QSize CharSize() const;
    // Places the list (width 64 letters, the given height in twips), the channel box, its
    // label and the buttons left to right; the natural size follows.
    void PlaceControls(int listHeight, const std::vector<QPushButton*>& buttons, bool gapFromFull, int labelDrop);
    // The list's rows (Latin-1), replacing what it showed.
    void FillList(const QList<QByteArray>& rows);
    // The channel box shows index `channel` (0..15; another value shows 0), raising nothing.
    void ShowChannel(int channel);

private:
    QSize natural_;
};

} // namespace v40
