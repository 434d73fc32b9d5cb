#pragma once
// The pick state of the arrangement editor: which of its fields is highlighted for a pick,
// and whether it waits for a program to be picked in a program, drum or percussion list.
// The editor sets them; the program lists and the program select read them.
#include <array>

namespace v40 {

// The editor's fields: 0 the arrangement name, 1 the style, 2 + 2t the program field of
// track t (Drum, Percussion, Bass, Acc1, Acc2, Acc3, Upper1, Upper2, Lower), the odd 3..17
// their bank fields.
constexpr int ArrPickFieldCount = 19;
constexpr int ArrPickFieldName = 0;
constexpr int ArrPickFieldStyle = 1;
constexpr int ArrPickFieldFirstProgram = 2;

// Entry i is 1 while field i is highlighted for a pick; at most one entry is 1.
inline std::array<int, ArrPickFieldCount> ArrPartSel{};
// On while the editor waits for a program to be picked.
inline bool PickPrg = false;
// On while the editor waits for a style to be picked.
inline bool PickStyle = false;

} // namespace v40
