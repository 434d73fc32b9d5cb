#pragma once
// frmMultisample, the multisample list (kind 34, one at most): the 519 multisample names on
// five tabbed pages (mslist.h), and the program editor's picker. While the program editor is
// open and one of its multisample boxes waits for a pick (MsPickTarget), a click on a row
// hands that entry's index to the box, which stores and sends it (PrgEditMsPick). The other
// way, the editor arms the list's one-shot Timer when it opens the list for a box or scrolls
// the box's number; its tick selects the box's entry and shows its page, without picking it
// again (the box shows it already, and the instrument has it).
//
// The program editor reaches the list through MsList (prgedit.h), registered for the whole
// run by MsListRegister: show opens the list or brings it to the front, preselect arms Timer.
#include "mainwin/childwindow.h"

#include <array>
#include <memory>

class QTabWidget;

namespace v40 {

class CommandTimer;
class PrgListBox;

class frmMultisample : public ChildWindow {
    Q_OBJECT
public:
    frmMultisample();
    ~frmMultisample() override;

    // ---- Controls ----
    QTabWidget* SSTab1 = nullptr;
    std::array<PrgListBox*, 5> List1{};
    // The one-shot pre-selection, 10 ms, disabled until the program editor arms it.
    std::unique_ptr<CommandTimer> Timer;

    // ---- Events ----
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override { return natural_; }

    // ---- Handlers ----
    void List1_Click(int index);
    void Timer_Timer();

private:
    QSize natural_;
};

// Registers MsList (prgedit.h) for the whole run: called once at start.
void MsListRegister();

} // namespace v40
