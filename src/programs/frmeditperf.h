#pragma once
// frmEditPerf, the performance editor (kind 35, one at most): eight columns ("rows") that step
// a program's parameters up and down, each with "+", "-", the count of steps taken as a
// value label and "Reset", and "RESET  ALL ". The rows' logic is perfedit.h; this window
// shows PerfRowStates on its controls after every action.
//
// It edits the program of the edit buffer (prgedit.h). Opened from Edit > Performance Edit
// on the selected program of the active program file window, it loads that program into the
// buffer; while the program editor is open it loads nothing and works on the editor's
// program. A click on another program row reloads the buffer and refreshes the rows through
// PerfEditor (prgedit.h), which the window registers while it is open. Closing with changes
// asks whether to save them into the program file window, unless the program editor is open
// (that one asks when it closes).
#include "mainwin/childwindow.h"

#include <QPointer>
#include <array>

class QLabel;
class QPushButton;

namespace v40 {

class ValueLabel;

class frmEditPerf : public ChildWindow {
    Q_OBJECT
public:
    frmEditPerf();

    // ---- Controls (indexes as the window's control arrays) ----
    std::array<QPushButton*, 8> CommUp{};
    std::array<QPushButton*, 8> CommDown{};
    std::array<QPushButton*, 8> CommReset{};
    std::array<ValueLabel*, 8> PerfLab{};
    std::array<QLabel*, 8> PerfLab1{}; // the titles, PerfLab1(3), (4), (8), (12), ... (28)
    QPushButton* CommResetAll = nullptr;

    // ---- Events ----
    void Form_Load() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override { return natural_; }

    // ---- Handlers ----
    void CommUp_Click(int index);
    void CommDown_Click(int index);
    void CommReset_Click(int index);
    void CommResetAll_Click();

    // Shows PerfRowStates on the labels and buttons.
    void RowsShow();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QSize natural_;
    bool inClose_ = false;
};

} // namespace v40
