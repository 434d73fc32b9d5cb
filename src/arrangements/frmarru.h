#pragma once
// frmArrU, the window of an arrangement file (kind 19): numbers 1..8, and 9 for the
// "Arrangement User" window that shows the file last loaded into the instrument. It lists
// the file's 64 arrangements, shows the style, the full database ID and the program of the
// chosen row, and keeps in its document the file image with the companion program file
// (.prg, else .pgg) and style file (.sty) of the same folder and name.
//
// Its commands send the bank, the style groups and the program file to the instrument, open
// the companion style block and program file in their windows, open the arrangement editor,
// add the file to the arrangement database and select an arrangement on the instrument when
// a row is clicked. Each command that takes time is a small state machine on one of the
// window's command timers, whose Interval is the command's phase (10 at rest):
//   Load Arrang   TimerLoadArr   10 -> 9 (status shown) -> tick: SONG PLAY, ARR PLAY, bank
//   Load Styles   TimerTxSty(0)  10 -> 20 (first group 20 ms later) -> TimerTxSty(1) 1000 ms
//                                between groups -> end: the row is selected again
//   Load Prog     TimerLoadPrg   10 -> 9/8 (an open program window) or 7/6 (the file) -> sent
//   + d40DBArr    Timer(4)       10 -> tick: Interval 0, the add -> 10
//   row click     TimerList1     10 -> 11 (bank being sent) / 12 (styles being sent) -> the
//                                end of that load runs the click again, which selects the row
//   find by ID    TimerFindID    10 file -> 20/800 styles -> 30/820 programs -> 40 select
// Load Arrang, Load Styles and Load Prog end only once their data has left the output, or
// at once when a failure of it comes back (TxWait, midi/txwait.h, one transfer each): until
// then their timer holds 100 (DataLeaving), TxWait looks every 100 ms and keeps the status
// text, and the loaded name, the Arrangement User and Program F/User records, the waiting
// row click and the find go on at the end. A start of the same command meanwhile sends
// nothing more, and a close waits for the end; a window unloaded at exit while its data
// leaves records no file as loaded.
// The buttons' and the Edit menu's relays only arm a timer or run the phase at rest; every
// later phase runs on a tick, so tests drive them with a manual clock. A command that gives
// the focus back to the list at its end does so only while the window is the one the user is
// in (FocusIfActive): the user may have gone on to another window meanwhile.
#include "mainwin/childwindow.h"
#include "midi/txwait.h"

#include <QPointer>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace v40 {

class frmArrU : public ChildWindow {
    Q_OBJECT
public:
    frmArrU();
    ~frmArrU() override;

    // ---- Controls ----
    QPushButton* CommClose = nullptr;
    QPushButton* CommLoadArr = nullptr;
    QPushButton* CommLoadSty = nullptr;
    QPushButton* CommShowSty = nullptr;
    QPushButton* CommLoadPrg = nullptr;
    QPushButton* CommShowPrg = nullptr;
    QPushButton* CommAdd = nullptr;
    QPushButton* CommEdit = nullptr;
    QPushButton* CommArrPlay = nullptr;
    QPushButton* CommSongPlay = nullptr;
    QLineEdit* Text1 = nullptr; // the (full) database ID
    QComboBox* Combo1 = nullptr; // the style of the chosen row
    QLineEdit* Text2 = nullptr; // "User" or the Upper1 program
    std::array<QLabel*, 3> Label1{}; // "ID", "Style", "User/UPPER1"

    // ---- Command timers (those the Edit menu relays start are the base's Timer(id)) ----
    CommandTimer* TimerLoadArr = nullptr;
    CommandTimer* TimerLoadSty = nullptr;
    CommandTimer* TimerLoadPrg = nullptr;
    CommandTimer* TimerShowSty = nullptr;
    CommandTimer* TimerShowPrg = nullptr;
    CommandTimer* TimerEdit = nullptr;
    CommandTimer TimerList1;
    CommandTimer TimerFindID;
    std::array<CommandTimer, 2> TimerTxSty;
    CommandTimer Timer4; // Timer(4): "+ d40DBArr"
    // Looks while data sent by Load Arrang, Load Styles or Load Prog is still leaving.
    TxDataWait TxWait;

    // The window number (1..9).
    int WinNo() const { return winNo_; }

    // ---- Events ----
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override;
    // Edit > Paste and Cut on this window's list (arrangements/arrclipwindows.cpp).
    void ClipPaste() override;
    void ClipCut() override;
    // After a paste, cut or save changed the style block: the style window Show Styles opened
    // on it closes, and TimerShowSty's next tick opens it again with the new block in the
    // place it stood, behind the window the user is in (only closes, with `reopen` false).
    void StyWindowRenew(bool reopen = true);
    // A save took styles saved into the style file meanwhile: the style box, Load Styles and
    // Show Styles, the style window Show Styles opened and the editor's arrangement follow.
    void StyBlockTaken(const std::vector<StyMove>& moved) override;
    // The style box, Load Styles and Show Styles show the block Tag holds.
    void StyBlockShow() override;

    // ---- Commands ----
    void CommClose_Click();
    void CommLoadArr_Click();
    void CommLoadSty_Click();
    void CommLoadPrg_Click();
    void CommShowSty_Click();
    // TimerShowSty's tick: the style window StyWindowRenew closed opens again in its place;
    // else Show Styles, as the Edit menu asked.
    void TimerShowSty_Timer();
    void CommShowPrg_Click();
    void CommEdit_Click();
    void CommAdd_Click();
    void CommArrPlay_Click();
    void CommSongPlay_Click();
    // A row chosen: every change of the current row (a click, a drag, a moving key), a
    // click on the current row, the space bar, and the commands that come back to it.
    void List1_Click();
    void List1_DblClick();
    // Refills the style box from `doc` (the window's document after a store-back, a paste or
    // a cut): the user styles, then the factory styles in use; the first selected row's
    // style selected, or none.
    void StyComboFill(const QByteArray& doc);
    // Delete cuts the selected rows (refused for a read-only document); Space makes the
    // Program F/User window react once as to a click on row AutoPrgNum.
    void List1_KeyDown(int key, Qt::KeyboardModifiers shift);
    // One step of the find-by-ID chain (TimerFindID's tick).
    void TimerFindID_Timer();
    // The data of a transfer (one per command) has left, or failed: its command ends.
    void TxDataLeft(int transfer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void PlaceControls();
    void SetCommand(QPushButton* button, const char* menuItem, bool on);
    // Step 2 of Load Arrang: the status text and the pending tick.
    void LoadArrStart();
    // The ends of the transfers once their data has left (or at once when a send could not
    // go): Load Arrang, Load Styles, the program file sent by Load Prog, and the end of every
    // Load Prog. A file counts as loaded only when its data went to the output and no failure
    // came back while it left (`sent` false: it could not go). `goesOn` false: the program
    // window to send from closed meanwhile, and a find waiting for the command is over.
    void LoadArrEnd(bool sent);
    void LoadStyEnd();
    void LoadPrgSent(bool sent);
    void LoadPrgEnd(bool goesOn);
    // After the sends of `transfer`: false when its data has already left or failed (the
    // caller ends the command now); else the command waits in phase DataLeaving, showing
    // `status`.
    bool TxLeaving(CommandTimer& command, int transfer, int status);
    bool DataLeavingAny() const;
    // A chain step that ends without re-arming the chain: the find is over.
    void FindChainStops();
    // The document's file name (no folder, no extension) as the loaded names keep it (24
    // characters), so a file with a longer name counts as the one in the instrument once sent.
    QString FileName() const;
    bool LoadArrOption() const;
    bool AddOffered() const;
    // Show Styles: the style window on this window's block, in front (`inPlaceOf` null) or in
    // the place of `inPlaceOf`, the style window StyWindowRenew closed.
    void StyWindowShow(ChildWindow* inPlaceOf);
    // The closed style window kept for its place is deleted (it has served, or will not).
    void StyWindowKeptDrop();

    int winNo_ = 0;
    QSize natural_;            // natural size in twips, measured by the load
    int styGroupCount_ = 0;    // the groups a running Load Styles sends
    int styTxIndex_ = 0;       // StyTxIndex: the next group to send
    bool styTxFailed_ = false; // a group of the running Load Styles could not go
    uint64_t styTransfer_ = 0; // the running Load Styles' number on the output (MidiTransferNew)
    bool listClickResumed_ = false; // List1_Click runs from TimerList1's tick
    bool closeAfterTx_ = false; // a close asked for while data was leaving
    bool closeSaving_ = false;  // the save of the close question runs
    // The style window StyWindowRenew closed, kept (not deleted) until the window that shows
    // the new block takes its place among the windows and in their activation order.
    QPointer<ChildWindow> styKept_;
    QPointer<ChildWindow> prgWindow_; // Load Prog: the open program window found
    QByteArray prgDoc_;        // Load Prog: the program file read, as a program document
    QString prgExt_;           // Load Prog: "prg" or "pgg"
    // The find by ID: the target row uses a user style / needs the companion program file;
    // this window's file name and the loaded style name when the chain started; whether
    // this window runs a chain.
    bool findUserSty_ = false;
    bool findUserPrg_ = false;
    QString findArrName_;
    QString findStyName_;
    bool findChain_ = false;
};

} // namespace v40
