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

#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>

namespace v40 {

namespace {

constexpr int TimerInterval = 10;

// The tab control, which tells where its page area begins: the pages' lists are placed in
// the tab control's coordinates.
class MsTabs : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    QPoint PageOrigin() const
    {
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).topLeft();
    }
};

} // namespace

frmMultisample::frmMultisample()
    : ChildWindow(WinMultisample), Timer(std::make_unique<CommandTimer>([this] { Timer_Timer(); }, TimerInterval))
{
    setObjectName(QStringLiteral("frmMultisample"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    SSTab1 = new MsTabs(Body());
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setFont(ArialOf(9));
    for (int k = 0; k < MsPageCount; ++k) {
        auto* page = new QWidget;
        auto* list = new PrgListBox(page);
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
    // The design from the letter "A" of Arial 10: the lists at their place in the tab
    // control (each on its page, which begins below the tabs), the tab control at the top
    // left corner, the window around the whole tab control.
    const QFontMetrics letter(ListFont());
    const QPoint page = static_cast<MsTabs*>(SSTab1)->PageOrigin();
    const MsListDesign design = MsListDesignMake(
        QSize(pixelsToTwipsX(letter.horizontalAdvance(QLatin1Char('A'))), pixelsToTwipsY(letter.height())),
        pixelsToTwipsY(page.y()));
    SSTab1->setGeometry(ToPixels(QRect(QPoint(0, 0), design.tab)));
    const QRect listPx = ToPixels(design.list).translated(-page);
    for (PrgListBox* list : List1) {
        list->setGeometry(listPx);
        // 21 rows in each of the 5 columns.
        const int frame = 2 * list->frameWidth();
        list->setGridSize(
            QSize((listPx.width() - frame) / MsListColumns, (listPx.height() - frame) / MsListRows));
    }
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
