/*
 * Shows one of the two factory style lists, Style A or Style B, as 64 rows of a label and a style
 * name, and hands a clicked row to the arrangement editor while it waits for a style. The
 * constructor builds the list and three buttons. Form_Load places them, fills the rows and
 * disables the kind's View menu item, and Form_Unload enables that item again.
 */
#include "arrangements/frmstyab.h"

#include "arrangements/arredit.h"
#include "arrangements/arrlistlayout.h"
#include "arrangements/frmarrab.h"
#include "base/arrpick.h"
#include "base/factorytables.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/listclicks.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "midi/midimodes.h"

#include <QListWidget>
#include <QPushButton>

namespace v40 {

namespace {

// The LangText index that Form_Load uses for the Close button's caption.
constexpr int TextClose = 8;
// The row count of each list, and also the factory style number of Style B's first row.
constexpr int StylesPerList = 64;

// WinStyB maps to the Style B menu item, and any other kind maps to the Style A item.
const char* ViewItem(int kind)
{
    return kind == WinStyB ? "mnuStyB" : "mnuStyA";
}

} // namespace

// The kind is read from StyABKind when the window is built: WinStyB gives Style B, and any other
// value gives Style A.
frmStyAB::frmStyAB() : ChildWindow(StyABKind == WinStyB ? WinStyB : WinStyA)
{
    QWidget* body = Body();
    List1 = new RowClickList(body, [this] { List1_Click(); });
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setFont(ListFont());

    // Each button's clicked signal calls its handler through a pointer to member, so one helper
    // wires all three buttons.
    const auto button = [&](QPushButton*& b, const char* name, const QString& caption, void (frmStyAB::*click)()) {
        b = new QPushButton(caption, body);
        b->setObjectName(QLatin1String(name));
        b->setFont(ArialOf(9));
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    };
    button(CommArrPlay, "CommArrPlay", QStringLiteral("&ARR PLAY"), &frmStyAB::CommArrPlay_Click);
    button(CommSongPlay, "CommSongPlay", QStringLiteral("SO&NG PLAY"), &frmStyAB::CommSongPlay_Click);
    // The caption stays empty until Form_Load sets the language text.
    button(CommClose, "CommClose", QString(), &frmStyAB::CommClose_Click);
}

frmStyAB::~frmStyAB()
{
    // The list outlives this part of the window: its last row changes reach no handler.
    List1->blockSignals(true);
}

void frmStyAB::PlaceControls()
{
    int h = 0;
    // PlaceArrList sets h, and the button row's top is derived from it.
    natural_ = PlaceArrList(this, List1, h);
    // The three buttons under the list, a third of a button's height below it.
    const std::vector<int> x = ArrListRowLefts(
        natural_.width(), {{ArrListButtonWidth, false}, {ArrListButtonWidth, false}, {ArrListButtonWidth, false}}, 3);
    const int top = ArrListRowTop(h);
    const QSize size(ArrListButtonWidth, ArrListButtonHeight);
    CommArrPlay->setGeometry(ToPixels(QRect(QPoint(x[0], top), size)));
    CommSongPlay->setGeometry(ToPixels(QRect(QPoint(x[1], top), size)));
    CommClose->setGeometry(ToPixels(QRect(QPoint(x[2], top), size)));
}

QSize frmStyAB::NaturalSizeTwips() const
{
    return natural_;
}

void frmStyAB::Form_Load()
{
    PlaceControls();
    LayoutLoad();
    CommClose->setText(LangText(TextClose));
    // The item stays disabled while the window is open.
    frmMain::SetItemEnabled(ViewItem(Kind()), false);
    // The rows: the label "11".."88", two blanks and the factory style's 16-character name.
    const int first = Kind() == WinStyB ? StylesPerList : 0;
    for (int n = 0; n < StylesPerList; ++n)
        List1->addItem(QString::fromLatin1(ArrRowLabel(n).toLatin1() + "  " + StyleNames(first + n)));
    // Tag is derived from the kind and goes with every row that is picked.
    Tag = WinDocStyBank(Kind());
    setWindowTitle(WinCaptionMake(Tag));
}

void frmStyAB::Form_Resize()
{
    LayoutResize();
    ChildWindow::Form_Resize();
}

void frmStyAB::Form_Unload()
{
    LayoutUnload(true);
    frmMain::SetItemEnabled(ViewItem(Kind()), true);
}

void frmStyAB::List1_Click()
{
    const int row = List1->currentRow();
    // This ignores row changes while the form loads, after it has unloaded, or when no row is
    // current (-1).
    if (FormLoading || Unloaded() || row < 0)
        return;
    // Only the arrangement editor waiting for a style takes a click; nothing is sent.
    if (PickStyle) {
        // The row (0..63) is passed with Tag rather than as a factory number.
        ArrEditStySet(row, Tag);
        ArrEditChanged = true;
    }
}

void frmStyAB::CommArrPlay_Click()
{
    TxModeArrPlay();
    WatchSentData();
}

void frmStyAB::CommSongPlay_Click()
{
    TxModeSongPlay();
    WatchSentData();
}

void frmStyAB::CommClose_Click()
{
    close();
}

ChildWindow* NewFrmStyAB()
{
    return new frmStyAB;
}

} // namespace v40
