/*
 * Turns program documents, factory banks and drum kits into list row texts, and lays out the list
 * windows. A new window's rows are bare labels; otherwise the record at k decides between its own
 * name and a reference's name after " *". PrgWinLayoutMake derives every rectangle from the sizes
 * it is given.
 */
#include "programs/prglist.h"

#include "base/factorytables.h"
#include "base/pathnames.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "platform/bytes.h"

#include <algorithm>

namespace v40 {

namespace {

constexpr int RefMarkPos = 3; // 0-based: the 4th character

QByteArray Label(int i)
{
    return ArrRowLabel(i).toLatin1();
}

} // namespace

QByteArray PrgFileRowText(const QByteArray& doc, int k)
{
    if (DocKind(doc) == WinPrgNew)
        return Label(k) + "  ";
    return PrgRecordRowText(doc, k);
}

QByteArray PrgRecordRowText(const QByteArray& doc, int k)
{
    const PrgRecord r = PrgRecordOf(doc, k, DocBodyPos);
    if (r.isReference())
        return Label(k) + " *" + bytes::untilZero(r.refName());
    return Label(k) + "  " + bytes::untilZero(r.name());
}

bool PrgRowEmpty(const QByteArray& row)
{
    // Labels are two characters, so a row trimmed to two or fewer holds no name.
    return bytes::rtrim(row).size() <= 2;
}

bool PrgRowIsRef(const QByteArray& row)
{
    // The two-character label and the blank put a reference's asterisk at index 3; the size test
    // keeps short rows from being read past their end.
    return row.size() > RefMarkPos && row[RefMarkPos] == '*';
}

QByteArray PrgBankRowText(int kind, int i)
{
    return Label(i) + "  " + PrgNameField(kind, i);
}

QByteArray DrumRowText(int i)
{
    return Label(i) + "  " + DrumKitName(i);
}

int PrgDocChannel(const QByteArray& doc)
{
    return PrgImageChannel(doc, DocBodyPos);
}

PrgWinLayout PrgWinLayoutMake(QSize list, QSize frame, QSize combo, QSize label, QSize button, int buttonCount,
                              bool gapFromFull, int labelDrop)
{
    PrgWinLayout l;
    l.list = QRect(QPoint(0, 0), list);
    l.natural = QSize(frame.width() + list.width(), frame.height() + list.height() + button.height() * 160 / 100);
    const int top = list.height() + button.height() / 3;
    const int free = (gapFromFull ? l.natural.width() : list.width()) - combo.width() - PrgComboLabelGap
                     - label.width() - buttonCount * button.width();
    // Example, with gapFromFull false: list width 1000, box 200, label 100 and three buttons of
    // 150 leave free 230, so g is 57 and the box starts at 28.
    const int g = std::max(0, free / (buttonCount + 1));
    l.combo = QRect(QPoint(g / 2, top), combo);
    l.label = QRect(QPoint(l.combo.x() + combo.width() + PrgComboLabelGap, top + labelDrop), label);
    int x = l.label.x() + label.width() + g;
    for (int b = 0; b < buttonCount; ++b) {
        l.buttons.emplace_back(QPoint(x, top), button);
        x += button.width() + g;
    }
    return l;
}

} // namespace v40
