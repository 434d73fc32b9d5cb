#pragma once
// frmBsq, the window of a backing-sequence file (kind 26, numbers 1..8): the file's 10 songs
// with the size of each, the track sizes of the song chosen, "Load" that sends the whole file
// as one backing-sequence dump, and three buttons that switch the instrument's mode. The
// window never changes its file, so it closes without a question; its document row keeps its
// place for the reopening at the next start.
//
//   Load   TimerLoadBSQ   10 -> 11 (status "Loading Back. Seq." shown) -> tick: the dump
//                         -> 100 while it leaves the output (TxWait keeps the status text)
//                         -> status cleared, 10 again, once it has left or at once when a
//                         failure of it comes back; a close meanwhile waits for the end
//   load   TimerList1     one tick after the window opened: song 0 is chosen
#include "mainwin/childwindow.h"
#include "midi/txwait.h"

#include <array>

class QLabel;
class QPushButton;

namespace v40 {

class frmBsq : public ChildWindow {
    Q_OBJECT
public:
    frmBsq();
    ~frmBsq() override;

    // ---- Controls ----
    QPushButton* CommClose = nullptr;
    QPushButton* CommLoadBSQ = nullptr;
    QPushButton* CommBSQ = nullptr;
    QPushButton* CommArrPlay = nullptr;
    QPushButton* CommSongPlay = nullptr;
    std::array<QLabel*, 10> Label3{}; // song sizes
    std::array<QLabel*, 4> Label1{};  // "ATr:", "CTRL:", "CHRD:", "Tempo:"
    std::array<QLabel*, 4> Label2{};  // their values
    std::array<QLabel*, 8> Label5{};  // "ETr1:" .. "ETr8:"
    std::array<QLabel*, 8> Label4{};  // their values
    CommandTimer TimerList1;
    CommandTimer TimerLoadBSQ;
    TxDataWait TxWait;

    int WinNo() const { return winNo_; }

    // ---- Events ----
    void Form_Load() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override { return natural_; }

    // Shows the track values of the song chosen, computed on this window's own image.
    void List1_Click();
    void CommLoadBSQ_Click();
    void CommBSQ_Click();
    void CommArrPlay_Click();
    void CommSongPlay_Click();
    void CommClose_Click();

private:
    void BuildControls();
    // Load's end once the dump has left the output, or failed.
    void LoadBSQEnd();
    void PlaceControls();
    // The value label of track j (1..17), nullptr for the tracks 4..8 that are not shown.
    QLabel* TrackValueLabel(int j) const;

    int winNo_ = 0;
    QSize natural_;
    bool closeAfterTx_ = false; // a close asked for while the dump was leaving
};

} // namespace v40
