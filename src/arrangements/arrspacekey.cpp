#include "arrangements/arrspacekey.h"

#include "arrangements/arredit.h"
#include "base/winstate.h"
#include "mainwin/childwindow.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/windesign.h"

#include <QListWidget>

namespace v40 {

void ArrListSpaceKey()
{
    if (!AutoPrgSel || PrgEditOpen || ArrEditOpen)
        return;
    // The Program F/User window, opened when it is closed.
    if (ChildOpen(FrmPrgUNInst[DocUserSlot])) {
        BringToFront(FrmPrgUNInst[DocUserSlot]);
    } else {
        frmMain* main = frmMain::instance();
        if (!main || !MenuItemEnabled("mnuPrgU"))
            return;
        main->mnuPrgU_Click();
        if (!ChildOpen(FrmPrgUNInst[DocUserSlot]))
            return;
    }
    // It reacts once, as to a click on row AutoPrgNum; the arrangement list skips its next
    // click.
    QListWidget* list = FrmPrgUNInst[DocUserSlot]->List1;
    SkipListClick = true;
    if (!list || AutoPrgNum < 0 || AutoPrgNum >= list->count())
        return;
    PrgSelByArr = true;
    list->clearSelection();
    PrgSelByArr = false;
    if (list->currentRow() != AutoPrgNum) {
        list->setCurrentRow(AutoPrgNum, QItemSelectionModel::NoUpdate);
        PrgSelByArr = true;
    }
    list->item(AutoPrgNum)->setSelected(true);
    PrgSelByArr = false;
}

} // namespace v40
