#include "arrangements/arrulayout.h"

#include <algorithm>

namespace v40 {

namespace {

constexpr int ListColumns = 64; // the list is 64 letters wide
constexpr int ListRows = 17;    // and 17 letters high

} // namespace

ArrULayout ArrULayoutMake(int charWidth, int charHeight, QSize idLabel, QSize styleLabel, QSize programLabel)
{
    ArrULayout l;
    const int listWidth = ListColumns * charWidth;
    const int listHeight = ListRows * charHeight;
    l.list = QRect(0, 0, listWidth, listHeight);
    l.inner = QSize(listWidth + ArrUButtonWidth * 120 / 100, listHeight + ArrUButtonHeight * 160 / 100);

    // The button column: the close button a quarter gap from the top, each next one a gap
    // lower.
    const int gap = listHeight * 122 / 1000;
    const int columnLeft = listWidth + 2 * listWidth / 100;
    for (int i = 0; i < ColCount; ++i)
        l.column[i] = QRect(columnLeft, gap / 4 + i * gap, ArrUButtonWidth, ArrUButtonHeight);

    // The row under the list: box and label pairs, then ARR PLAY, the free width of the
    // list shared out in equal gaps between them.
    const int rowTop = listHeight + ArrUButtonHeight / 3;
    const int used = ArrUIdBoxSize.width() + ArrUStyleBoxSize.width() + ArrUProgramBoxSize.width() + 3 * ArrULabelOffsetX
                     + idLabel.width() + styleLabel.width() + programLabel.width() + ArrUButtonWidth;
    const int between = std::max(0, (listWidth - used) / 3);
    int x = 0;
    const auto pair = [&](QRect& box, QSize boxSize, QRect& label, QSize labelSize) {
        box = QRect(QPoint(x, rowTop), boxSize);
        label = QRect(QPoint(box.right() + 1 + ArrULabelOffsetX, rowTop + ArrULabelDrop), labelSize);
        x = label.right() + 1 + between;
    };
    pair(l.idBox, ArrUIdBoxSize, l.idLabel, idLabel);
    pair(l.styleBox, ArrUStyleBoxSize, l.styleLabel, styleLabel);
    pair(l.programBox, ArrUProgramBoxSize, l.programLabel, programLabel);
    l.arrPlay = QRect(x, rowTop, ArrUButtonWidth, ArrUButtonHeight);
    l.songPlay = QRect(columnLeft, rowTop, ArrUButtonWidth, ArrUButtonHeight);
    return l;
}

} // namespace v40
