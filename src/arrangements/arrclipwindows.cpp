// Paste and Cut on the arrangement file window (frmArrU), the new arrangement window
// (frmArrNew) and the style windows (frmStyUN): each runs the pure paste or cut of
// arrangements/arrclip.h on its document and list and shows the result. The arrangement
// windows show a style block a save changed the same way.
#include "arrangements/arrclip.h"
#include "arrangements/arredit.h"
#include "arrangements/arrlist.h"
#include "arrangements/frmarrnew.h"
#include "arrangements/frmarru.h"
#include "arrangements/frmstyun.h"
#include "base/messages.h"
#include "base/winstate.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/windesign.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace v40 {

namespace {

// The rows and messages of a paste or cut.
void ClipShow(ChildWindow& w, const ClipEdit& edit)
{
    for (const auto& [row, text] : edit.rows)
        if (QListWidgetItem* item = w.List1 ? w.List1->item(row) : nullptr)
            item->setText(QString::fromLatin1(text));
    for (const ClipMessage& m : edit.messages)
        ErrMsg(m.code, m.title);
}

void MenusRefresh()
{
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
}

// The style box of a new arrangement window, as frmArrU::StyComboFill fills its own.
void StyComboFillBox(QComboBox* combo, const ChildWindow& w, const QByteArray& doc)
{
    int first = -1;
    for (int i = 0; i < w.ListCount() && first < 0; ++i)
        if (w.ListSelected(i))
            first = i;
    const StyComboFillResult fill = StyComboFillItems(doc, first);
    combo->clear();
    combo->addItems(fill.items);
    combo->setCurrentIndex(fill.index);
    if (fill.index < 0)
        combo->setEditText(QString());
}

// A size as the style window's boxes show it.
QString SizeText(int bytes)
{
    return QLatin1Char(' ') + QString::number(bytes) + QLatin1Char(' ');
}

} // namespace

// ---- frmArrU ----

void frmArrU::ClipPaste()
{
    const ArrPasteResult r = ArrPaste(ClipData, Tag, ClipListOf(*this));
    ClipShow(*this, r);
    if (r.loadArr)
        SetCommand(CommLoadArr, "mnuLoadArr", true);
    if (r.loadSty)
        SetCommand(CommLoadSty, "mnuLoadSty", true);
    Tag = r.doc;
    StyComboFill(Tag);
    // A style copied into the block: a style window showing the old block would put its
    // own styles back over it (and under the pasted arrangement) at its next edit.
    if (r.loadSty)
        StyWindowRenew();
    MenusRefresh();
}

void frmArrU::ClipCut()
{
    const ArrCutResult r = ArrCut(Tag, ClipListOf(*this));
    ClipShow(*this, r);
    StyComboFill(r.doc);
    SetCommand(CommLoadArr, "mnuLoadArr", r.anyArrangement);
    // Edit stays offered while the current row still holds an arrangement.
    const int i = List1->currentRow();
    SetCommand(CommEdit, "mnuEdit", r.anyArrangement && i >= 0 && ArrRowHoldsArrangement(ListText(i).toLatin1()));
    if (r.loadSty >= 0)
        SetCommand(CommLoadSty, "mnuLoadSty", r.loadSty == 1);
    Tag = r.doc;
    if (r.styEmptied)
        StyWindowRenew();
    MenusRefresh();
}

void frmArrU::StyWindowRenew(bool reopen)
{
    // A style window that Show Styles opened on this block shows it again: it closes now,
    // and opens anew on the next tick. Whatever it changed is in this block. The tick is no
    // request of the user's: the closed window is kept until then, so the new one takes its
    // place, and the user goes on in the window they are in.
    const int s = OpenWindowOf(StyDocTab, FrmStyUNInst, DocPathOf(Tag));
    if (s > 0 && StyDocTab[s].ArrLinked == 1) {
        ChildWindow* w = FrmStyUNInst[s];
        w->Tag = w->Tag.left(StyDocBlockPos - 1) + Tag.mid(ArrDocStyPos - 1);
        if (reopen) {
            StyWindowKeptDrop();
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            styKept_ = w;
        }
        w->UnloadNow();
        if (reopen)
            TimerShowSty->setEnabled(true);
    }
}

void frmArrU::StyBlockShow()
{
    StyComboFill(Tag);
    const bool styles = DocByte(Tag, HdrStyLinked) == 2;
    SetCommand(CommLoadSty, "mnuLoadSty", styles);
    if (styles)
        SetCommand(CommShowSty, "mnuShowSty", true);
}

void frmArrU::StyBlockTaken(const std::vector<StyMove>& moved)
{
    StyBlockShow();
    ArrEditStyMoved(winNo_, moved);
    // The style window Show Styles opened shows this window's block: it opens anew on the
    // block taken; once this window closes there is no block left to show in it.
    StyWindowRenew(!closeSaving_);
    MenusRefresh();
}

// ---- frmArrNew ----

void frmArrNew::ClipPaste()
{
    const ArrPasteResult r = ArrPaste(ClipData, Tag, ClipListOf(*this));
    ClipShow(*this, r);
    if (r.loadArr)
        CommLoadArr->setEnabled(true);
    if (r.loadSty)
        CommLoadSty->setEnabled(true);
    Tag = r.doc;
    StyComboFillBox(Combo1, *this, Tag);
    MenusRefresh();
}

void frmArrNew::ClipCut()
{
    const ArrCutResult r = ArrCut(Tag, ClipListOf(*this));
    ClipShow(*this, r);
    StyComboFillBox(Combo1, *this, r.doc);
    CommLoadArr->setEnabled(r.anyArrangement);
    if (r.loadSty >= 0)
        CommLoadSty->setEnabled(r.loadSty == 1);
    Tag = r.doc;
    MenusRefresh();
}

void frmArrNew::StyBlockShow()
{
    StyComboFillBox(Combo1, *this, Tag);
    CommLoadSty->setEnabled(DocByte(Tag, HdrStyLinked) == 2);
}

void frmArrNew::StyBlockTaken(const std::vector<StyMove>& /*moved*/)
{
    StyBlockShow();
    MenusRefresh();
}

// ---- frmStyUN ----

namespace {

// A style window opened by Show Styles shares its block with the arrangement window of the
// same file: that window's document takes the changed block.
void StyCompanionUpdate(const ChildWindow& sty, int winNo)
{
    if (sty.Kind() != WinStyFile || winNo < 1 || winNo > DocSlotCount || StyDocTab[winNo].ArrLinked != 1)
        return;
    const QString path = DocPathOf(sty.Tag);
    for (int n = 1; n < static_cast<int>(FrmArrUInst.size()); ++n) {
        ChildWindow* arr = FrmArrUInst[n];
        if (ChildOpen(FrmArrUInst[n]) && DocPathOf(arr->Tag) == path) {
            arr->Tag = ArrDocWithStyBlock(arr->Tag, sty.Tag.mid(StyDocBlockPos - 1));
            // Its Load Styles follows (the menus mirror it when that window is active).
            if (DocByte(arr->Tag, HdrStyLinked) == 2)
                if (auto* w = qobject_cast<frmArrU*>(arr))
                    w->CommLoadSty->setEnabled(true);
            return;
        }
    }
}

} // namespace

void frmStyUN::ClipPaste()
{
    const StyEditResult r = StyPaste(ClipData, Tag, ClipListOf(*this));
    ClipShow(*this, r);
    for (const StyBoxChange& b : r.boxes) {
        Text1[b.entry]->setText(SizeText(b.entryLen));
        Text2[b.entry / 4]->setText(SizeText(b.groupSize));
        // A filled gap may clear later entries that had no data: their group can empty.
        CommLoadStyGrp[b.entry / 4]->setEnabled(b.groupSize > 0);
    }
    Tag = r.doc;
    Text3->setText(QString::number(r.fileLen));
    StyCompanionUpdate(*this, winNo_);
}

void frmStyUN::ClipCut()
{
    const StyEditResult r = StyCut(Tag, ClipListOf(*this));
    ClipShow(*this, r);
    for (const StyBoxChange& b : r.boxes) {
        Text1[b.entry]->setText(SizeText(b.entryLen));
        Text2[b.entry / 4]->setText(SizeText(b.groupSize));
        if (b.groupSize == 0)
            CommLoadStyGrp[b.entry / 4]->setEnabled(false);
    }
    Tag = r.doc;
    Text3->setText(QString::number(r.fileLen));
    StyCompanionUpdate(*this, winNo_);
}

} // namespace v40
