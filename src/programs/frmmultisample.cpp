#include "programs/frmmultisample.h"

#include "base/multisample.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "platform/commandtimer.h"
#include "platform/twips.h"
#include "programs/mslist.h"
#include "programs/prgedit.h"
#include "programs/prgeditmap.h"
#include "programs/prglistwindow.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace v40 {

namespace {

constexpr int TimerInterval = 10;
// Each list: 5 columns of 21 rows, filled from top to bottom, 15 letters "A" to a column.
constexpr int ListColumns = 5;
constexpr int ListRows = 21;
constexpr int ColumnLetters = 15;
constexpr int ListLeft = 60;
constexpr int ListTop = 60;

} // namespace

frmMultisample::frmMultisample()
    : ChildWindow(WinMultisample), Timer(std::make_unique<CommandTimer>([this] { Timer_Timer(); }, TimerInterval))
{
    setObjectName(QStringLiteral("frmMultisample"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    SSTab1 = new QTabWidget(Body());
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setFont(ArialOf(9));
    for (int k = 0; k < MsPageCount; ++k) {
        auto* page = new QWidget;
        auto* list = new PrgListBox(page);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(list);
        list->setObjectName(QStringLiteral("List1(%1)").arg(k));
        list->setFont(ArialOf(10.5));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->onClick = [this, k] {
            if (!FormLoading && !Unloaded())
                List1_Click(k);
        };
        List1[k] = list;
        SSTab1->addTab(page, MsPageCaption(k));
    }
}

frmMultisample::~frmMultisample() = default;

void frmMultisample::Form_Load()
{
    // The lists: 21 rows of the list font in each of the 5 columns, 15 letters "A" of
    // Arial 10 wide each; the tab control around them and the window around that.
    const QFontMetrics letter(ListFont());
    const QFontMetrics rows(List1[0]->font());
    const int frame = 2 * List1[0]->frameWidth();
    const int columnWidth = ColumnLetters * letter.horizontalAdvance(QLatin1Char('A'));
    const QSize listPx(ListColumns * columnWidth + frame, ListRows * rows.height() + frame + rows.height() / 2);
    const QPoint margin = ToPixels(QRect(ListLeft, ListTop, 0, 0)).topLeft();
    for (PrgListBox* list : List1) {
        list->setFixedSize(listPx);
        list->setGridSize(QSize(columnWidth, rows.height()));
        list->parentWidget()->layout()->setContentsMargins(margin.x(), margin.y(), margin.x(), margin.y());
    }
    // The page area shows the list with its margins on every side.
    SSTab1->move(0, 0);
    SSTab1->resize(SSTab1->sizeHint());
    const QMargins m = contentsMargins();
    natural_ = ToTwips(QSize(SSTab1->width() + m.left() + m.right(), SSTab1->height() + m.top() + m.bottom()));

    LayoutLoad();
    Tag = WinDocTool(WinMultisample);
    for (int k = 0; k < MsPageCount; ++k) {
        const int count = MsPageSize(k);
        for (int r = 0; r < count; ++r)
            List1[k]->addItem(PrgEditMsText(MsEntryOf(k, r)));
    }
    setWindowTitle(QStringLiteral("Multisample"));
    frmMain::SetItemEnabled("mnuMultisample", false);
    SSTab1->setCurrentIndex(0);
}

void frmMultisample::Form_Resize()
{
    LayoutResize();
    ChildWindow::Form_Resize();
}

void frmMultisample::Form_Unload()
{
    Timer->setEnabled(false);
    // Never reopened at start: the row keeps its place and state 0.
    LayoutUnload();
    WinLayout[WinMultisample].State = 0;
    frmMain::SetItemEnabled("mnuMultisample", true);
}

void frmMultisample::List1_Click(int index)
{
    if (!PrgEditOpen || (MsPickTarget != 1 && MsPickTarget != 2) || index < 0 || index >= MsPageCount)
        return;
    const int e = MsEntryOf(index, List1[index]->currentRow());
    if (e < 0 || !List1[index]->currentItem() || !List1[index]->currentItem()->isSelected())
        return;
    PrgEditMsPick(e);
}

void frmMultisample::Timer_Timer()
{
    Timer->setEnabled(false);
    if (Unloaded() || !PrgEditOpen || (MsPickTarget != 1 && MsPickTarget != 2))
        return;
    const int e = PrgEditMsNumber(MsPickTarget);
    const int k = MsPageOf(e);
    if (k < 0)
        return;
    // Selected by code: no pick, so nothing is stored or sent again.
    List1[k]->setCurrentRow(MsRowOf(e));
    List1[k]->scrollToItem(List1[k]->currentItem());
    SSTab1->setCurrentIndex(k);
}

ChildWindow* NewFrmMultisample()
{
    return new frmMultisample;
}

void MsListRegister()
{
    MsList.show = [] { ShowChild(FrmMultisampleInst, NewFrmMultisample); };
    MsList.preselect = [] {
        if (auto* list = qobject_cast<frmMultisample*>(FrmMultisampleInst.data()); list && !list->Unloaded())
            list->Timer->setEnabled(true);
    };
}

} // namespace v40
