#pragma once
// The multisample list's pages without its window: the 519 multisamples (entries 0..518) on
// five pages of 105 rows, "000-104" .. "420-518"; row r of page k is entry 105k + r.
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

} // namespace v40
