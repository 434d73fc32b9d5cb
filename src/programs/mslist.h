#pragma once
// The multisample list's pages without its window: the 519 multisamples (entries 0..518) on
// five pages of 105 rows, "000-104" .. "420-518"; row r of page k is entry 105k + r.
#include <QRect>
#include <QSize>
#include <QString>

namespace v40 {

constexpr int MsPageCount = 5;
constexpr int MsPageRows = 105;

// The page of entry e, -1 outside 0..518.
int MsPageOf(int e);
// The row of entry e on its page, -1 outside 0..518.
int MsRowOf(int e);
// The entry of row `row` of page `page`, -1 where the page has no such row.
int MsEntryOf(int page, int row);
// The number of rows of a page (105; the last one 99), 0 for no page.
int MsPageSize(int page);
// The page's tab caption: its first and last numbers in three digits ("105-209").
QString MsPageCaption(int page);

// Each page's list shows its rows in 5 columns of 21, filled from top to bottom.
constexpr int MsListColumns = 5;
constexpr int MsListRows = 21;

// The window's design in twips, from the width and height of the text "A" in Arial 10
// (`letter`) and the top of the tab control's page area, below its tabs (`pageTop`):
//   list  Left 60, Top 250 in the tab control, 75 letters wide (15 to a column) and
//         21 lines and nine tenths high; where the tabs reach below Top 250 the list stands
//         60 under the page area's top, as far as from its left edge
//   tab   at Left 0, Top 0, as wide as the list's right edge and 2.4 % of its width, as high
//         as its bottom edge and 3 % of its height
struct MsListDesign {
    QRect list; // in the tab control
    QSize tab;
};
MsListDesign MsListDesignMake(QSize letter, int pageTop);

} // namespace v40
