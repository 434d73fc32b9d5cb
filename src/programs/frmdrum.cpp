/*
 * Opens the drum kit list. Form_Load places the buttons, stores the freshly measured natural size
 * for the window's kind, and restores the saved geometry or places the window new. It then fills
 * the 16 rows, sets the document tag and caption, and shows the layout channel.
 */
#include "programs/frmdrum.h"

#include "base/factorytables.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/windowclasses.h"
#include "platform/twips.h"
#include "programs/prglist.h"

#include <QPushButton>

namespace v40 {

namespace {

constexpr int KitCount = 16;
constexpr int LabelDrop = 35;

} // namespace

frmDrum::frmDrum(int kind) : PrgFactoryWindow(kind, QAbstractItemView::SingleSelection) {}

void frmDrum::Form_Load()
{
    const int kind = Kind();
    // Four rows per column and half a line.
    const int h = CharSize().height();
    // With h = 16 this gives 64 + 8 = 72.
    PlaceControls(4 * h + 5 * h / 10, {CommArrPlay, CommSongPlay, CommClose}, false, LabelDrop);
    // The natural size is measured anew at every opening.
    const QSize natural = NaturalSizeTwips();
    // Clamped because the size table holds signed 16-bit words.
    KindSizeTab[kind].Height = ClampToInt16(natural.height());
    KindSizeTab[kind].Width = ClampToInt16(natural.width());
    WinLayoutRec& row = WinLayout[kind];
    // Saved geometry is used only when both its width and its height are positive.
    if (row.Width > 0 && row.Height > 0)
        SetGeometryTwips(row.Top, row.Left, row.Height, row.Width);
    else
        PlaceNew(natural.height(), natural.width());
    ClampToKindSize();
    row.State = 1;

    const int channel = LayoutChannel();
    QList<QByteArray> rows;
    for (int i = 0; i < KitCount; ++i)
        rows << DrumRowText(i);
    FillList(rows);
    Tag = WinDocDrum(kind, DrumKitNames(), channel);
    setWindowTitle(WinCaptionMake(Tag));
    ShowChannel(channel);
}

void frmDrum::List1_Click()
{
    const int n = List1->currentRow();
    // No current row gives -1.
    if (n < 0 || n >= KitCount)
        return;
    Select(n, true);
}

ChildWindow* NewFrmDrum()
{
    return new frmDrum(PrgWinKind);
}

} // namespace v40
