/*
 * Decides which of the main window's shared menu items are enabled, working from the active child
 * window, the program's counts of open windows and the clipboard. MainMenuAggDecide reads the
 * active window through MenuAggWindow (its document bytes, its size, its current list row and
 * selection, and its button states) and fills a MenuAggResult in two passes. The first pass
 * switches on the document's kind and sets printing, the save items of the global windows, the
 * items that mirror buttons, and the enlarge test. For list windows a second pass sets the save
 * items and copy, cut and paste from the current row, through FileListPart or StyleListPart.
 * AggItemName maps each AggItem to the object name of its menu item.
 */
#include "mainwin/menuagg.h"

#include "base/winstate.h"
#include "files/windoc.h"

namespace v40 {

namespace {

// Object names indexed by the value of AggItem, so their order must follow the enum's order. Every
// name here is also the name of a row in the main menu table.
constexpr const char* ItemNames[AggItemCount] = {
    "mnuChiudi", "mnuSalva", "mnuSalvaAs", "mnuStampa", "mnuStampaLista", "mnuStampaTabella",
    "mnuIngrandisci", "mnuTaglia", "mnuCopia", "mnuIncolla", "mnuLoadAll", "mnuLoadArr",
    "mnuLoadSty", "mnuShowSty", "mnuLoadPrg", "mnuShowPrg", "mnuEdit", "mnuEditPerf",
    "mnui40DBArr", "mnuCancella", "mnuDBArrApri", "mnuAddAll", "mnuWindow",
};

// The text that StyleListPart compares against a style row, read from the row's fifth character
// on, to treat the slot as empty.
constexpr const char* EmptyStyleName = "- empty -";

// The working state of one refresh.
struct Refresh {
    // Starts as a copy of the base result, so mnuWindow and clipKind carry over; every later set
    // writes here.
    MenuAggResult result;
    const MenuAggWindow& win;
    // On when the document's read-only byte is 1 or the read-only preference is ticked. It blocks
    // cut and paste but never copy.
    bool locked = false;
    QByteArray doc;

    void set(AggItem item, bool on) { result.enabled[static_cast<int>(item)] = on; }
    // Gives a menu item the enabled state of the window's button with the same job, found by the
    // button's object name.
    void mirror(const char* button, AggItem item) { set(item, win.ButtonEnabled(QString::fromLatin1(button))); }
    void print(bool withList)
    {
        set(AggItem::mnuStampa, true);
        set(AggItem::mnuStampaTabella, true);
        // Only the arrangement file and new windows pass true, so only they offer printing of the
        // list.
        if (withList)
            set(AggItem::mnuStampaLista, true);
    }
    QString rowTrimmed(int i) const
    {
        QString t = win.ListText(i);
        // Only trailing blanks are removed: "12   " becomes "12", and leading blanks stay, so the
        // length checks below count the row's own text.
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    }
};

// Second part for the arrangement and program windows (kinds 19..22).
void FileListPart(Refresh& r, int kind)
{
    // A document marked converted, such as the programs taken from an i30 file, keeps Save off so
    // that it cannot write over its source; Save As stays on.
    r.set(AggItem::mnuSalva, DocByte(r.doc, HdrDocConverted) == 0);
    r.set(AggItem::mnuSalvaAs, true);
    const int i = r.win.ListIndex();
    // With no current row only the save items change, and a mnuEditPerf turned on in the first
    // part stays on.
    if (i == -1)
        return;
    // A current row that is not selected offers nothing, and it takes back Performance Edit as
    // well.
    if (!r.win.ListSelected(i)) {
        r.set(AggItem::mnuEditPerf, false);
        return;
    }
    // More than two characters left after trimming means a filled slot, which can be copied, and
    // cut unless locked. Two or fewer (for example "07   ", trimmed to "07") means an empty slot,
    // which can only take a paste.
    if (r.rowTrimmed(i).size() > 2) {
        r.set(AggItem::mnuCopia, true);
        r.set(AggItem::mnuTaglia, !r.locked);
        return;
    }
    const int clip = r.result.clipKind;
    // The clipboard's kind must match the window's family. Arrangement windows (kinds up to
    // WinArrNew) take clips from arrangement windows A, B, file or new; program windows take clips
    // from program windows A..E, file or new.
    const bool fits = kind <= WinArrNew
                          ? (clip == WinArrA || clip == WinArrB || clip == WinArrFile || clip == WinArrNew)
                          : ((clip >= WinPrgA && clip <= WinPrgE) || clip == WinPrgFile || clip == WinPrgNew);
    if (!ClipData.isEmpty() && !r.locked && fits)
        r.set(AggItem::mnuIncolla, true);
}

// Second part for the style windows (kinds 23, 24).
void StyleListPart(Refresh& r)
{
    r.set(AggItem::mnuSalva, DocByte(r.doc, HdrDocConverted) == 0);
    r.set(AggItem::mnuSalvaAs, true);
    // Style loading is on when any of the four group buttons, CommLoadStyGrp(0) to
    // CommLoadStyGrp(3), is enabled.
    for (int g = 0; g < 4; ++g)
        if (r.win.ButtonEnabled(StyGroupButtonName(g)))
            r.set(AggItem::mnuLoadSty, true);
    const int i = r.win.ListIndex();
    // Rows 4, 9 and 14 are the last rows of the five-row groups that LoadStyGroupOf counts. These
    // rows, a missing current row, and an unselected current row offer no copy, cut or paste.
    if (i == -1 || i == 4 || i == 9 || i == 14 || !r.win.ListSelected(i))
        return;
    const QString t = r.rowTrimmed(i);
    // A row counts as an empty slot when it trims to exactly two characters or when its text from
    // the fifth character on is "- empty -". Such a slot only takes a clip from a style file or
    // new window.
    const bool empty = t.size() == 2 || t.mid(4) == QLatin1String(EmptyStyleName);
    if (empty) {
        const int clip = r.result.clipKind;
        if (!ClipData.isEmpty() && (clip == WinStyFile || clip == WinStyNew) && !r.locked)
            r.set(AggItem::mnuIncolla, true);
        return;
    }
    r.set(AggItem::mnuCopia, true);
    r.set(AggItem::mnuTaglia, !r.locked);
}

} // namespace

const char* AggItemName(AggItem item)
{
    const int i = static_cast<int>(item);
    // A value outside 0..AggItemCount-1 gives "" instead of reading past the table.
    return i >= 0 && i < AggItemCount ? ItemNames[i] : "";
}

QString StyGroupButtonName(int g)
{
    // g = 2 gives "CommLoadStyGrp(2)"; StyleListPart asks for g from 0 to 3.
    return QStringLiteral("CommLoadStyGrp(%1)").arg(g);
}

int LoadStyGroupOf(int listIndex)
{
    // Five rows make a group: rows 0..4 give group 0, row 9 gives 1 and row 14 gives 2.
    return listIndex / 5; // truncated towards zero: no selection (-1) gives group 0
}

MenuAggResult MainMenuAggDecide(const MenuAggWindow* active, bool readOnlyTicked)
{
    // The base result has every item off and clipKind taken from ClipKind. It is returned as is
    // while no window of any counted kind is open.
    MenuAggResult none;
    none.clipKind = ClipKind;
    const int open = ArrWinCount + StyWinCount + PrgWinCount + GblWinCount + BsqWinCount + OtherWinCount;
    if (open == 0)
        return none;
    // Once any window is open, the Window menu is on even when no window is active.
    none.enabled[static_cast<int>(AggItem::mnuWindow)] = true;
    if (!active)
        return none; // counted windows but none active: nothing to act on

    Refresh r{none, *active, false, {}};
    r.doc = active->WinDoc();
    r.locked = DocByte(r.doc, HdrReadOnly) == 1 || readOnlyTicked;
    r.set(AggItem::mnuChiudi, true);
    // The first byte of a non-empty clipboard holds a window kind. It replaces ClipKind in the
    // result, and the paste tests compare against it.
    if (!ClipData.isEmpty())
        r.result.clipKind = static_cast<uint8_t>(ClipData[0]);

    const int kind = DocKind(r.doc);
    // Kinds outside 1..WinKindCount get a value-initialized size record instead of reading
    // KindSizeTab out of range.
    const WinSizeRec size = kind >= 1 && kind <= WinKindCount ? KindSizeTab[kind] : WinSizeRec{};
    const auto enlargeTest = [&] {
        // Enlarge is on when the window's height or width in twips differs from the size recorded
        // for its kind.
        r.set(AggItem::mnuIngrandisci, active->HeightTwips() != size.Height || active->WidthTwips() != size.Width);
    };

    // First part: print, the global windows' save items, mirrored buttons, the enlarge test.
    bool secondPart = false;
    // The first pass works by kind. Only the list windows set secondPart; every other kind
    // finishes here with Close, Window and whatever its own case sets.
    switch (kind) {
    case WinArrA:
    case WinArrB:
    case WinPrgA:
    case WinPrgB:
    case WinPrgC:
    case WinPrgD:
    case WinPrgE:
        r.print(false);
        enlargeTest();
        secondPart = true;
        break;
    case WinDrum:
    case WinPerc:
    case WinEditArr:
    case WinKbd:
    case WinEditPrg:
    case WinMsgMon:
    case WinBsqFile:
    case WinMultisample:
    case WinEditPerf:
        enlargeTest();
        break;
    case WinEditDBArr:
        r.mirror("CommDelete", AggItem::mnuCancella);
        r.mirror("CommApri", AggItem::mnuDBArrApri);
        r.mirror("CommAddAll", AggItem::mnuAddAll);
        enlargeTest();
        break;
    case WinGblInstr:
        enlargeTest();
        r.set(AggItem::mnuSalvaAs, !r.locked);
        break;
    case WinStyA:
    case WinStyB:
        r.print(false);
        enlargeTest();
        break;
    case WinArrFile:
        r.print(true);
        enlargeTest();
        r.mirror("CommLoadArr", AggItem::mnuLoadArr);
        r.mirror("CommLoadSty", AggItem::mnuLoadSty);
        r.mirror("CommShowSty", AggItem::mnuShowSty);
        r.mirror("CommLoadPrg", AggItem::mnuLoadPrg);
        r.mirror("CommShowPrg", AggItem::mnuShowPrg);
        r.mirror("CommEdit", AggItem::mnuEdit);
        r.mirror("CommAdd", AggItem::mnui40DBArr);
        secondPart = true;
        break;
    case WinArrNew:
        r.print(true);
        enlargeTest();
        r.mirror("CommLoadArr", AggItem::mnuLoadArr);
        r.mirror("CommLoadSty", AggItem::mnuLoadSty);
        secondPart = true;
        break;
    case WinPrgFile:
    case WinPrgNew:
        r.print(false);
        enlargeTest();
        r.mirror("CommLoad", AggItem::mnuLoadPrg);
        r.mirror("CommEdit", AggItem::mnuEdit);
        // Performance Edit is offered only for a program file window, and only while no
        // Performance Edit window is open; FileListPart may turn it off again.
        if (kind == WinPrgFile && !PerfEditOpen)
            r.set(AggItem::mnuEditPerf, true);
        secondPart = true;
        break;
    case WinStyFile:
    case WinStyNew:
        r.print(false);
        enlargeTest();
        secondPart = true;
        break;
    case WinGblFile:
        enlargeTest();
        r.set(AggItem::mnuSalva, !r.locked);
        r.set(AggItem::mnuSalvaAs, !r.locked);
        break;
    default: // find ID, guide, About, the notebook: nothing more
        break;
    }
    if (!secondPart)
        return r.result;

    // Second part: save items of the other documents, copy, cut and paste by the selection.
    if (kind == WinArrA || kind == WinArrB)
        r.set(AggItem::mnuSalvaAs, true);
    // This split relies on the order of the kind numbers. Fixed arrangement windows and program
    // windows A..E can only copy a selected row; arrangement and program file and new windows go
    // to FileListPart; the style file and new windows, the remaining kinds that reach this point,
    // go to StyleListPart.
    if (kind >= WinArrA && kind <= WinPrgE) {
        const int i = active->ListIndex();
        if (i != -1 && active->ListSelected(i))
            r.set(AggItem::mnuCopia, true);
    } else if (kind >= WinArrFile && kind <= WinPrgNew) {
        FileListPart(r, kind);
    } else {
        StyleListPart(r);
    }
    return r.result;
}

} // namespace v40
