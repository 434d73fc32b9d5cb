#pragma once
// frmGbl, the global parameters window: number 0 shows the instrument's global block (kind
// 14, the image last sent, GblText), numbers 1..8 a .gbl file (kind 25). Four pages show every
// parameter of the block ("General", "User Scale 1, 2", "User Scale 3, 4", "Harmony"); the
// values go between the widgets and the block through global/gblcodec.h.
//
// Every edit writes its byte (or bits) into the window's document, marks the document
// changed and sends the whole block at once as one global dump (a newer dump takes the place
// of one still waiting on the output); the image sent last becomes GblText, which the
// instrument window opens with from then on, once its dump has left the output whole
// (TxWait; a failure is shown at once, a dump still leaving when the window unloads is not
// recorded). "Load" sends the block
// again, "GLOBAL" switches the instrument to GLOBAL mode, "Reset US1".."Reset US4" set a user
// scale to 0 and send once, leaving the changed mark as it was. Closing a changed file window
// asks whether to save it; the instrument window closes without a question.
#include "global/gblcodec.h"
#include "mainwin/childwindow.h"
#include "midi/txwait.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace v40 {

class TopMaxScrollBar;

class frmGbl : public ChildWindow {
    Q_OBJECT
public:
    // Window number 0 (the instrument's) or 1..8 (a file).
    explicit frmGbl(int winNo);

    // ---- Controls (arrays indexed as the window names them; unused indexes are null) ----
    QTabWidget* SSTab1 = nullptr;
    QPushButton* CommClose = nullptr;
    QPushButton* CommLoadGbl = nullptr;
    QPushButton* CommGlobal = nullptr;
    std::array<QPushButton*, 4> CommResetUS{};
    std::array<QScrollBar*, 2> GblHScroll1{};
    std::array<QLabel*, 14> GblLab1{};      // 1 Master Tune, 13 MIDI-in velocity
    std::array<QRadioButton*, 2> GblOption1{};
    std::array<QComboBox*, 20> GblCombo1{}; // no member 4
    std::array<QCheckBox*, 3> GblCheck1{};
    std::array<TopMaxScrollBar*, 48> VScroll2{}; // +50 at the top
    std::array<QLabel*, 48> Lab2{};
    std::array<QComboBox*, 4> Combo3{};
    std::array<QScrollBar*, 2> HScroll3{};
    std::array<QLabel*, 8> Lab3{};           // 5 Range L(Arr), 7 Range H(Arr)
    QCheckBox* Check3 = nullptr;
    std::array<QGroupBox*, 5> Frame{};       // Frame1..Frame4 (1..4): General, Midi In, Scales, Pedals
    std::array<QGroupBox*, 4> Frame5{};      // "User Scale 1" .. "User Scale 4"
    QGroupBox* Frame6 = nullptr;             // "Harmony"

    // Looks while the dump sent last is still leaving.
    TxDataWait TxWait;

    int WinNo() const { return winNo_; }
    // The widget of a control of the codec (a combo box, check box, option button or scroll
    // bar), and a slider's value label (nullptr for another control).
    QWidget* ControlOf(GblControl c) const;
    QLabel* ValueLabelOf(GblControl c) const;

    // ---- Events ----
    void Form_Load() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override { return natural_; }

    // Fills every control from the document.
    void GblAggFrm();
    // Sends the block (the "Load" button, and every edit). Nothing while FormLoading.
    void CommLoadGbl_Click();
    void CommGlobal_Click();
    void CommClose_Click();
    void CommResetUS_Click(int Index);

    // The parameter handlers: each writes its control's value and sends (the edit pattern).
    // The lists and boxes answer the user's choice (activated, clicked): code that sets them
    // calls the handler itself; the scroll bars answer valueChanged, so their value labels
    // follow every value they take.
    void GblCombo1_Change(int Index);
    void GblCheck1_Click(int Index);
    void GblOption1_Click(int Index);
    void GblHScroll1_Change(int Index);
    void VScroll2_Change(int Index);
    void Combo3_Change(int Index);
    void HScroll3_Change(int Index);
    void Check3_Click();

private:
    void BuildControls();
    void PlaceControls();
    // The control's value as its widget holds it.
    int ValueOf(GblControl c) const;
    // Sets the widget to `value` (no selection for -1), then runs the control's handler as
    // the design has it.
    void SetControl(GblControl c, int value);
    // The edit pattern: write the control's value into the document, mark it changed, send.
    void Edit(GblControl c);
    void ShowValueLabel(GblControl c);
    // The dump sent last has left, or failed: its image becomes GblText when it left whole.
    void DumpLeft();

    int winNo_;
    QSize natural_;
    QByteArray sentImage_; // the image of the dump sent last
};

} // namespace v40
