#pragma once
// The design of the arrangement file window, worked out from the size of the letter "A" in
// Arial 10 (all values in twips): the list of 64 rows, the button column right of it, and
// the row under the list with the ID box, the style box, the program box, their labels and
// "ARR PLAY" ("SONG PLAY" under the button column).
#include <QRect>
#include <QSize>
#include <array>

namespace v40 {

// The fixed sizes of the design.
constexpr int ArrUButtonWidth = 1200;
constexpr int ArrUButtonHeight = 327;
constexpr QSize ArrUIdBoxSize{546, 300};
constexpr QSize ArrUStyleBoxSize{2112, 312};
constexpr QSize ArrUProgramBoxSize{1788, 300};
// A label stands this far right of its box and this far lower.
constexpr int ArrULabelOffsetX = 12;
constexpr int ArrULabelDrop = 40;

// The buttons of the column, top to bottom.
enum ArrUColumnButton : int {
    ColClose, ColLoadArr, ColLoadSty, ColShowSty, ColLoadPrg, ColShowPrg, ColAdd, ColEdit, ColCount
};

struct ArrULayout {
    QRect list;
    std::array<QRect, ColCount> column;
    QRect idBox, idLabel, styleBox, styleLabel, programBox, programLabel, arrPlay, songPlay;
    // The natural size of the window's inside (the window adds its frame).
    QSize inner;
};

// charWidth and charHeight: the letter "A" in Arial 10; the three label sizes ("ID",
// "Style", "User/UPPER1") as their font gives them.
ArrULayout ArrULayoutMake(int charWidth, int charHeight, QSize idLabel, QSize styleLabel, QSize programLabel);

} // namespace v40
