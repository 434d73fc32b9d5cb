#pragma once
// Checked list lookups: every value taken from a file that picks an entry of a table goes
// through here, so a damaged file gives an empty text or a fallback, never a stray read.
#include <QString>
#include <initializer_list>

namespace v40 {

// v when 0 <= v < count, otherwise fallback.
inline int CheckedIndex(int v, int count, int fallback = -1)
{
    return v >= 0 && v < count ? v : fallback;
}

// Entry v of a list of texts; "" when v is outside the list.
inline QString ListText(std::initializer_list<const char*> list, int v)
{
    if (v < 0 || v >= static_cast<int>(list.size()))
        return {};
    return QString::fromLatin1(list.begin()[v]);
}

} // namespace v40
