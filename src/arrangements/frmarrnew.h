#pragma once
// frmArrNew, the new arrangement window (kind 20, numbers 1..8): the document File > New Arr
// prepared (the header of d40ArrA, 64 empty arrangements and the template style block),
// which paste fills and Save As gives a name. Its commands are those of the arrangement
// file window without what concerns a file on disk, a program file, the editor or the
// database; each is a small state machine on a command timer whose Interval is its phase:
//   Load Arr      TimerLoadArr  10 -> 9 (status shown) -> tick: the bank
//   Load Styles   TimerLoadSty  10 -> 20 (first group 20 ms later) -> 800 between groups
//                               -> end: the row is selected again
//   row click     TimerList1    10 -> 11 (bank being sent) / 12 (styles being sent) -> the
//                               end of that load runs the click again, which selects the row
// Load Arr and Load Styles end once their data has left the output, or at once when a
// failure of it comes back: until then their timer holds 100 and TxWait keeps the status
// text (see frmarru.h).
#include "mainwin/childwindow.h"
#include "midi/txwait.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace v40 {

class frmArrNew : public ChildWindow {
    Q_OBJECT
public:
    frmArrNew();
    ~frmArrNew() override;

    // ---- Controls ----
    QComboBox* Combo1 = nullptr; // the style of the chosen row (its list stays empty)
    QLabel* Label1 = nullptr;    // "Style"
    QPushButton* CommLoadArr = nullptr;
    QPushButton* CommLoadSty = nullptr;
    QPushButton* CommArrPlay = nullptr;
    QPushButton* CommClose = nullptr;
    // The Edit menu's relays start these; their Interval is the command's phase.
    CommandTimer* TimerLoadArr = nullptr;
    CommandTimer* TimerLoadSty = nullptr;
    CommandTimer TimerList1;
    // Looks while data sent by Load Arr or Load Styles is still leaving.
    TxDataWait TxWait;

    int WinNo() const { return winNo_; }

    // ---- Events ----
    void Form_Load() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override;
    // Edit > Paste and Cut on this window's list (arrangements/arrclipwindows.cpp).
    void ClipPaste() override;
    void ClipCut() override;
    // A save took styles saved into the style file meanwhile: the style box and Load Styles
    // follow.
    void StyBlockTaken(const std::vector<StyMove>& moved) override;
    // The style box and Load Styles show the block Tag holds.
    void StyBlockShow() override;

    // ---- Commands ----
    void CommLoadArr_Click();
    void CommLoadSty_Click();
    void CommArrPlay_Click();
    void CommClose_Click();
    void List1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceControls();
    // The ends of Load Arr and Load Styles once their data has left (or at once when a send
    // could not go). The bank or the styles count as loaded only when they went to the output
    // and no failure came back while they left (`sent` false: the bank could not go).
    void LoadArrEnd(bool sent);
    void LoadStyEnd();
    bool DataLeavingAny() const;
    // The data of a transfer has left, or failed: its command ends.
    void TxDataLeft(int transfer);
    // The file name as the loaded names keep it.
    QString FileName() const;

    int winNo_ = 0;
    QSize natural_;
    int styTxCount_ = 0;  // StyTxCount: the groups a running Load Styles sends
    int styTxIndex_ = 0;  // StyTxIndex: the next group to send
    bool styTxFailed_ = false; // a group of the running Load Styles could not go
    uint64_t styTransfer_ = 0; // the running Load Styles' number on the output (MidiTransferNew)
    bool listClickResumed_ = false; // List1_Click runs from TimerList1's tick
    bool closeAfterTx_ = false;     // a close asked for while data was leaving
};

} // namespace v40
