/*
 * Works out, in twips, the layout of the windows that list 64 arrangements in four columns: the
 * list, the inside size with room for the row below it, that row's top, and where each control of
 * the row goes, with the free width shared out in equal gaps.
 */
#include "arrangements/arrlistlayout.h"

#include <algorithm>

namespace v40 {

namespace {

constexpr int ListLetterColumns = 64;
constexpr int ListLetterRows = 17;

} // namespace

QRect ArrListRect(int charWidth, int charHeight)
{
    return {0, 0, ListLetterColumns * charWidth, ListLetterRows * charHeight};
}

QSize ArrListInner(int charWidth, int charHeight)
{
    const QRect list = ArrListRect(charWidth, charHeight);
    return {list.width(), list.height() + ArrListButtonHeight * 160 / 100};
}

int ArrListRowTop(int charHeight)
{
    return ArrListRect(0, charHeight).height() + ArrListButtonHeight / 3;
}

std::vector<int> ArrListRowLefts(int naturalWidth, const std::vector<ArrListRowItem>& items, int gaps)
{
    int used = 0;
    for (const ArrListRowItem& item : items)
        used += item.width + (item.label ? ArrListLabelOffsetX : 0);
    // Example: naturalWidth 7000, widths plus label offsets 6400, six gaps give a gap of 100. A
    // negative remainder gives 0, so the controls then stand side by side.
    const int gap = gaps > 0 ? std::max(0, (naturalWidth - used) / gaps) : 0;
    std::vector<int> lefts;
    int x = gap / 2;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            x += items[i - 1].width + (items[i].label ? ArrListLabelOffsetX : gap);
        lefts.push_back(x);
    }
    return lefts;
}

} // namespace v40
