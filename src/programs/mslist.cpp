/*
 * Maps multisample entries to their page and row in the tabbed list and back, and names each
 * page's tab by its number range. It also works out the list's and the tab control's design in
 * twips from the letter size. Every page holds MsPageRows rows except a shorter last one.
 */
#include "programs/mslist.h"

#include "base/multisample.h"

#include <algorithm>

namespace v40 {

int MsPageOf(int e)
{
    return e >= 0 && e < MultisampleCount ? e / MsPageRows : -1;
}

int MsRowOf(int e)
{
    return e >= 0 && e < MultisampleCount ? e % MsPageRows : -1;
}

int MsPageSize(int page)
{
    if (page < 0 || page >= MsPageCount)
        return 0;
    // With 519 entries, page 4 holds min(105, 519 - 420) = 99 rows, and MsEntryOf rejects any row
    // of a page outside 0..MsPageCount-1 because its size is 0.
    return std::min(MsPageRows, MultisampleCount - page * MsPageRows);
}

int MsEntryOf(int page, int row)
{
    return row >= 0 && row < MsPageSize(page) ? page * MsPageRows + row : -1;
}

QString MsPageCaption(int page)
{
    const auto three = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); };
    const int first = page * MsPageRows;
    // Page 1 gives first 105 and last 105 + 105 - 1 = 209, so "105-209".
    return three(first) + QLatin1Char('-') + three(first + MsPageSize(page) - 1);
}

MsListDesign MsListDesignMake(QSize letter, int pageTop)
{
    constexpr int Left = 60;
    constexpr int Top = 250;
    const int w = letter.width();
    const int h = letter.height();
    MsListDesign d;
    d.list = QRect(Left, std::max(Top, pageTop + Left), 75 * w, MsListRows * h + (9 * h) / 10);
    const int width = d.list.width();
    const int height = d.list.height();
    d.tab = QSize(width + d.list.left() + (width * 24) / 1000, height + d.list.top() + (height * 3) / 100);
    return d;
}

} // namespace v40
