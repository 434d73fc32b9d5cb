#pragma once
// The design of the two windows that list 64 arrangements in four columns, the factory
// arrangement banks (frmArrAB) and the new arrangement window (frmArrNew), worked out from
// the letter "A" of Arial 10 (all values in twips): the list, the natural size of the
// window's inside, and the row of boxes, labels and buttons under the list (the style file
// window places its own bottom row the same way).
#include <QRect>
#include <QSize>
#include <vector>

namespace v40 {

// The fixed sizes of the design.
constexpr int ArrListButtonWidth = 1200;
constexpr int ArrListButtonHeight = 327;
constexpr QSize ArrListIdBoxSize{546, 300};
constexpr QSize ArrListStyleBoxSize{2112, 312};
// A label stands this far right of its box, and this far lower than the row's top.
constexpr int ArrListLabelOffsetX = 20;
constexpr int ArrListLabelDrop = 35;
// The list shows its 64 rows in four columns of 16.
constexpr int ArrListColumns = 4;

// The list: 64 letters wide and 17 high.
QRect ArrListRect(int charWidth, int charHeight);
// The inside of the window in its natural size: the list, and under it one and a half
// button heights for the row.
QSize ArrListInner(int charWidth, int charHeight);
// The top of the row under the list (a label stands ArrListLabelDrop lower).
int ArrListRowTop(int charHeight);

// One control of the row under the list: its width, and whether it follows the one before
// it at the small distance of a label (20) or at the row's gap.
struct ArrListRowItem {
    int width;
    bool label;
};
// The left edges of the row's controls: gap = (naturalWidth - their widths - 20 per
// label) / gaps (never below 0); the first stands half a gap from the left, each next one a
// gap (a label 20) right of the one before.
std::vector<int> ArrListRowLefts(int naturalWidth, const std::vector<ArrListRowItem>& items, int gaps = 6);

} // namespace v40
