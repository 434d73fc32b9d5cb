#pragma once
// frmPrgUN, the window of a program file: kind 21 a .prg or .pgg file (numbers 1..8, and 9
// for "Program F/User", the file last loaded into the instrument's user programs), kind 22
// a new program file made from the template d40Prg (numbers 1..8). It lists the file's 64
// programs in its document (WinDoc: the file image at 271, the list cells at 30751) and
// keeps the MIDI channel of its program selects in the image's byte 15 (position 286).
//
// Commands, each a small state machine on a command timer whose Interval is its phase:
//   Load Prog    TimerLoadPrg  10 -> 9 (status shown; ARR PLAY first when the instrument is
//                              in another mode) -> tick: the bank dump and the mode restored
//                              -> 100 while the data leaves the output -> the loaded name,
//                              the Program F/User window, a waiting row click -> 10
//   row click    TimerList1    10 -> 9 while "Load Program" sends this file first -> the end
//                              of Load Prog runs the click again, which selects the row
//   Edit         TimerEdit     the Edit menu's relay: its tick runs Edit
// As in frmArrU, Load Prog ends once its data has left, or at once when a failure of it comes
// back (TxWait): the status text stays, a second Load Prog meanwhile sends nothing, and a
// close waits for the end.
// A click on a program row selects it on the instrument, reloads the program edit buffer
// (programs/prgedit.h) and, while the arrangement editor waits for a pick, gives the
// program to the picked part.
//
// A change made by code answers as one click (List1_ChangedByCode): a change of the current
// row, or a change of the selection that leaves the current row selected; a move that
// selects the new row as well clicks once. Both are ignored while PrgSelByArr is set: that
// is how the arrangement windows' Space key moves the Program F/User window to row
// AutoPrgNum with one select.
#include "midi/txwait.h"
#include "platform/commandtimer.h"
#include "programs/prglistwindow.h"

class QPushButton;

namespace v40 {

class frmPrgUN : public PrgListWindow {
    Q_OBJECT
public:
    explicit frmPrgUN(int kind);
    ~frmPrgUN() override;

    // ---- Controls and timers ----
    QPushButton* CommEdit = nullptr;
    QPushButton* CommProgram = nullptr;
    QPushButton* CommSongPlay = nullptr;
    QPushButton* CommLoad = nullptr;
    CommandTimer* TimerEdit = nullptr;
    CommandTimer* TimerLoadPrg = nullptr;
    CommandTimer TimerList1;
    TxDataWait TxWait;
    // The instrument mode Load Prog found and restores (InstrMode, 0..4).
    int ModeBeforeLoad = 0;

    int WinNo() const { return winNo_; }

    // ---- Events ----
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    // Edit > Paste and Cut on this window's list (programs/prgclipwindow.cpp).
    void ClipPaste() override;
    void ClipCut() override;

    // ---- Commands ----
    void CommLoad_Click();
    void CommEdit_Click();
    void CommProgram_Click();
    void CommSongPlay_Click();
    void CommClose_Click();
    void Combo1_Click() override;
    void Combo1_GotFocus();
    void List1_Click() override;
    void List1_DblClick() override;
    void List1_KeyDown(QKeyEvent* e) override;
    void List1_ChangedByCode(bool currentRow) override;
    void TimerList1_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetEdit(bool on);
    // The end of Load Prog, once its data has left (TxWait's end), or at once when the file
    // could not go (`sent` false). The file counts as loaded only when it went to the output
    // and left it whole.
    void LoadPrgEnd(bool sent);
    void TxDataLeft();
    QByteArray RowText(int i) const;
    QString FileExtOfDoc() const;

    int winNo_ = 0;
    int codeClickRow_ = -1; // the row a selection change by code has just clicked
    bool closeAfterTx_ = false; // a close asked for while the data was leaving
};

} // namespace v40
