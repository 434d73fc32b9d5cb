/*
 * Copy reads the window's list into a ClipList, writes each row's text and selection mark into the
 * document's list cells, and stores the result as the clipboard copy. The other functions are pure
 * tests that Paste and Cut call before they change a target document.
 */
#include "mainwin/clipboard.h"

#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "platform/bytes.h"

namespace v40 {

ClipList ClipListOf(const ChildWindow& window)
{
    ClipList list;
    for (int i = 0; i < window.ListCount(); ++i) {
        list.rows << window.ListText(i).toLatin1();
        list.selected << window.ListSelected(i);
    }
    list.current = window.ListIndex();
    return list;
}

QByteArray ClipCopyDoc(QByteArray doc, const ClipList& list)
{
    // The cell count comes from the document's kind, not the list: cells past the list's rows get
    // empty text and an unselected mark.
    const ListCellArea area = ListCellAreaOf(DocKind(doc));
    for (int i = 0; i < area.count; ++i)
        ListCellWrite(doc, i, list.isSelected(i), list.row(i).left(ListCellTextLen));
    return doc;
}

void ClipCopy(ChildWindow& window)
{
    ClipData = ClipCopyDoc(window.Tag, ClipListOf(window));
    ClipKind = DocKind(ClipData);
    window.Tag = ClipData;
}

bool ClipFits(int targetKind, int clipKind)
{
    switch (targetKind) {
    case WinArrFile:
    case WinArrNew:
        return clipKind == WinArrA || clipKind == WinArrB || clipKind == WinArrFile || clipKind == WinArrNew;
    case WinPrgFile:
    case WinPrgNew:
        return (clipKind >= WinPrgA && clipKind <= WinPrgE) || clipKind == WinPrgFile || clipKind == WinPrgNew;
    case WinStyFile:
    case WinStyNew:
        return clipKind == WinStyFile || clipKind == WinStyNew;
    default:
        return false;
    }
}

bool ClipLocked(const QByteArray& doc, bool readOnlyTicked)
{
    return DocByte(doc, HdrReadOnly) == 1 || readOnlyTicked;
}

ClipTargets ClipTargetRows(const ClipList& list, int rowCount)
{
    // `first` starts at the current row and stays there when nothing is selected; with rows 3 and
    // 5 selected it gives first 3, count 2.
    ClipTargets t{list.current, 0};
    for (int i = 0; i < rowCount; ++i) {
        if (!list.isSelected(i))
            continue;
        if (t.selectedCount == 0)
            t.first = i;
        ++t.selectedCount;
    }
    return t;
}

bool ClipTargetStops(const ClipList& list, const ClipTargets& t, int d, int rowCount)
{
    if (d < 0 || d >= rowCount)
        return true;
    if (t.selectedCount > 1 && !list.isSelected(d))
        return true;
    // A row trimmed to two characters or fewer counts as empty, so the paste goes on into it.
    return bytes::rtrim(list.row(d)).size() > 2;
}

} // namespace v40
