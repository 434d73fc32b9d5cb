// The members of frmMain for Cut, Copy and Paste, Enlarge, Cascade and the two Print items.
#include "base/messages.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/clipboard.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/printlists.h"

#include <QAction>

namespace v40 {

namespace {

constexpr int ErrReadOnlyFile = 17;
constexpr int CascadeStepX = 300;
constexpr int CascadeStepY = 330;

// The kinds whose window Paste and Cut change (and whose lock they test).
bool ClipDocKind(int kind)
{
    return kind >= WinArrFile && kind <= WinStyNew;
}

// Enlarge acts on every kind with a size of its own, not on the find-by-ID window, the guide,
// the About box and the notebook.
bool EnlargeKind(int kind)
{
    return (kind >= WinArrA && kind <= WinPerc) || (kind >= WinEditDBArr && kind <= WinBsqFile)
           || kind == WinEditPrg || kind == WinMultisample || kind == WinEditPerf;
}

// The layout rows whose kind has a window of its own that Cascade places: the tool windows
// and the factory lists.
bool CascadeLayoutKind(int kind)
{
    return IsToolKind(kind) || kind == WinStyA || kind == WinStyB || (kind >= WinArrA && kind <= WinPerc);
}

} // namespace

// ---- Cut, Copy, Paste ----

void frmMain::mnuCopia_Click()
{
    if (ChildWindow* child = ActiveChild())
        ClipCopy(*child);
}

void frmMain::mnuIncolla_Click()
{
    ChildWindow* child = ActiveChild();
    if (!child || !ClipDocKind(child->Kind()))
        return;
    if (ClipLocked(child->Tag, Item(QStringLiteral("mnuRdOnly"))->isChecked())) {
        ErrMsg(ErrReadOnlyFile, QString());
        return;
    }
    // A copy of another family is never read at this window's positions.
    if (ClipData.isEmpty() || !ClipFits(child->Kind(), DocKind(ClipData)))
        return;
    child->ClipPaste();
}

void frmMain::mnuTaglia_Click()
{
    ChildWindow* child = ActiveChild();
    if (!child)
        return;
    const int kind = child->Kind();
    if (!ClipDocKind(kind) && kind != WinEditDBArr)
        return;
    if (ClipDocKind(kind) && ClipLocked(child->Tag, Item(QStringLiteral("mnuRdOnly"))->isChecked())) {
        ErrMsg(ErrReadOnlyFile, QString());
        return;
    }
    mnuCopia_Click();
    child->ClipCut();
}

// ---- Enlarge and Cascade ----

void frmMain::mnuIngrandisci_Click()
{
    ChildWindow* child = ActiveChild();
    if (!child || !EnlargeKind(child->Kind()))
        return;
    const WinSizeRec size = KindSizeTab[child->Kind()];
    if (size.Height <= 0 || size.Width <= 0)
        return; // never measured: no size to go back to
    child->SetGeometryTwips(child->TopTwips(), child->LeftTwips(), size.Height, size.Width);
}

void frmMain::mnuWCascade_Click()
{
    int left = 0;
    int top = 0;
    const auto step = [&] {
        left += CascadeStepX;
        top += CascadeStepY;
    };
    const auto place = [&](ChildWindow* w) {
        if (!w || !w->Loaded() || w->Unloaded())
            return; // a row that names no open window places nothing
        w->SetGeometryTwips(top, left, w->HeightTwips(), w->WidthTwips());
        w->Show(); // in front of the windows placed before
        step();
    };
    // The document families, each in ascending window number.
    for (int n = 1; n < static_cast<int>(FrmArrUInst.size()); ++n)
        if (ArrDocTab[n].State == 1)
            place(FrmArrUInst[n]);
    for (int n = 1; n < static_cast<int>(FrmArrNewInst.size()); ++n)
        if (ArrNewTab[n] == 1)
            place(FrmArrNewInst[n]);
    for (int n = 1; n < static_cast<int>(FrmStyUNInst.size()); ++n)
        if (StyDocTab[n].State == 1)
            place(FrmStyUNInst[n]);
    for (int n = 1; n < static_cast<int>(FrmStyNewInst.size()); ++n)
        if (StyNewUsed[n] == 1)
            place(FrmStyNewInst[n]);
    for (int n = 1; n < static_cast<int>(FrmPrgUNInst.size()); ++n)
        if (PrgDocTab[n].State == 1)
            place(FrmPrgUNInst[n]);
    for (int n = 1; n < static_cast<int>(FrmPrgNewInst.size()); ++n)
        if (PrgNewUsed[n] == 1)
            place(FrmPrgNewInst[n]);
    for (int n = 0; n < static_cast<int>(FrmGblInst.size()); ++n)
        if (GblDocTab[n].State == 1)
            place(FrmGblInst[n]);
    for (int n = 1; n < static_cast<int>(FrmBsqInst.size()); ++n)
        if (BsqDocTab[n].State == 1)
            place(FrmBsqInst[n]);
    // Then the factory lists and tools by their layout rows. A row of another kind at State 1
    // (the main window's own row after an exit minimised, among them) takes one step.
    const QList<ChildWindow*> children = Children();
    for (int k = 1; k <= WinKindCount; ++k) {
        if (WinLayout[k].State != 1)
            continue;
        if (!CascadeLayoutKind(k)) {
            step();
            continue;
        }
        for (ChildWindow* w : children) {
            if (w->Kind() == k) {
                place(w);
                break;
            }
        }
    }
}

// ---- Print ----

void frmMain::mnuStampaLista_Click()
{
    ChildWindow* child = ActiveChild();
    if (child && (child->Kind() == WinArrFile || child->Kind() == WinArrNew))
        ArrListPrint(child->Tag);
}

void frmMain::mnuStampaTabella_Click()
{
    if (ChildWindow* child = ActiveChild())
        BankTablePrint(child->Tag);
}

} // namespace v40
