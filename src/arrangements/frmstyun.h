#pragma once
// frmStyUN, the window of a style file (kind 23, numbers 1..8) or of a new, untitled style
// file (kind 24, numbers 1..8): the 16 styles in four groups of four, with each style's and
// each group's size in bytes, and the sends to the instrument:
//   one group     TimerLoadStyGrp(g)  10 -> 11 (status shown) -> tick: the group's dump
//   all groups    TimerTxSty(0)       10 -> 20 (first group 20 ms later) -> TimerTxSty(1)
//                                     800 ms between groups -> end: user arrangement "11"
//                                     is selected
// Both end once their data has left the output, or at once when a failure of it comes back:
// until then their timer holds 100 and TxWait keeps the status text (see frmarru.h). A file window is also the list from which
// the arrangement editor picks a user style.
#include "mainwin/childwindow.h"
#include "midi/txwait.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace v40 {

class frmStyUN : public ChildWindow {
    Q_OBJECT
public:
    frmStyUN();
    ~frmStyUN() override;

    // ---- Controls ----
    QWidget* Picture1 = nullptr;                      // holds the style sizes beside the list
    std::array<QLineEdit*, 16> Text1{};     // the size of style 0..15
    std::array<QWidget*, 4> Picture2{};     // holds Text2(g)
    std::array<QLineEdit*, 4> Text2{};      // the size of group 0..3
    std::array<QPushButton*, 4> CommLoadStyGrp{}; // "Load Styles": sends group g
    QPushButton* CommLoadSty = nullptr;               // "Load &Styles": sends every used group
    QPushButton* CommClose = nullptr;
    QLineEdit* Text3 = nullptr;                       // the file's size
    QLabel* Label3 = nullptr;                         // "Bytes"
    std::array<CommandTimer*, 4> TimerLoadStyGrp{};
    std::array<CommandTimer, 2> TimerTxSty;
    // Looks while data sent by either command is still leaving.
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
    // The rows, the style and group sizes, the group buttons and the file's size show the
    // block Tag holds (at the load, and after a save left another one: the block as the file
    // holds it, trimmed by the writer, with styles another save put there).
    void StyBlockShow() override;

    // ---- Commands ----
    void CommLoadStyGrp_Click(int g);
    void CommLoadSty_Click();
    void CommClose_Click();
    // A row chosen by the mouse or a key: the menus, and the editor's style pick.
    void List1_Click();
    // Delete cuts the selected styles (refused for a read-only file).
    void List1_KeyDown(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceControls();
    void LoadStyEnd();
    bool DataLeavingAny() const;
    // The data of a transfer (a group's own load 0..3, or the load of every group) has left,
    // or failed: its command ends.
    void TxDataLeft(int transfer);
    // Closing after the file is safe: the file joins the recent files.
    void RecentAdd();

    int winNo_ = 0;
    QSize natural_;
    int styTxCount_ = 0; // StyTxCount: the groups a running send takes
    int styTxIndex_ = 0; // StyTxIndex: the next group to send
    bool styTxFailed_ = false; // a group of the running send could not go
    uint64_t styTransfer_ = 0; // the running send's number on the output (MidiTransferNew)
    bool closeAfterTx_ = false; // a close asked for while data was leaving
};

} // namespace v40
