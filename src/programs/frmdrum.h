#pragma once
// frmDrum: the 16 factory drum kits of DrumKitNames, as the Drum list (kind 9) and the
// Percussion list (kind 10); they differ only in title, channel and layout row. Built as the
// factory program banks are (programs/frmpcgae.h), with a single selection, a list of four
// rows per column, its natural size measured at every opening, and a click that neither
// refreshes the menus nor clears the status line.
#include "programs/frmpcgae.h"

namespace v40 {

class frmDrum : public PrgFactoryWindow {
    Q_OBJECT
public:
    explicit frmDrum(int kind);
    void Form_Load() override;
    void List1_Click() override;
};

} // namespace v40
