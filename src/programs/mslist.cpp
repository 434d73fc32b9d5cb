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
    return three(first) + QLatin1Char('-') + three(first + MsPageSize(page) - 1);
}

} // namespace v40
