#pragma once
// The factory program lists: frmPcgAE, the five factory program banks A..E (kinds 4..8, one
// window each, 64 programs of PrgNameTable), and, built the same way, frmDrum, the drum and
// percussion kit lists (programs/frmdrum.h). Each is read only. A click on a row selects
// that program on the instrument (bank select and program change, programs/midiselect.h) on
// the window's MIDI channel; while the arrangement editor waits for a program pick, the
// click also gives the program to the picked part. The channel is kept at document position
// 16 and in the Extra byte of the kind's layout row, so it survives closing and restarts.
#include "programs/prglistwindow.h"

class QPushButton;

namespace v40 {

// What the bank and kit lists share.
class PrgFactoryWindow : public PrgListWindow {
    Q_OBJECT
public:
    QPushButton* CommArrPlay = nullptr;
    QPushButton* CommSongPlay = nullptr;

    void Form_Resize() override;
    void Form_Unload() override;
    void Combo1_Click() override;
    void CommArrPlay_Click();
    void CommSongPlay_Click();
    void CommClose_Click();

protected:
    PrgFactoryWindow(int kind, QAbstractItemView::SelectionMode selection);
    // The channel the kind's layout row keeps (0 for a value above 15).
    int LayoutChannel() const;
    // Selects row n on the instrument, or gives it to the arrangement editor's pick.
    // clearMonitor: the monitor is cleared before an ordinary select.
    void Select(int n, bool clearMonitor);
};

class frmPcgAE : public PrgFactoryWindow {
    Q_OBJECT
public:
    explicit frmPcgAE(int kind);
    void Form_Load() override;
    void List1_Click() override;
};

} // namespace v40
