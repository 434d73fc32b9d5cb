/*
 * Checks the main menu refresh, MainMenuAggDecide, by handing it a fake active window built from a
 * real document of each window kind and comparing the set of enabled menu items with a
 * space-separated list. Each case fills the fake from DocOf, lets a per-case lambda change the
 * selection, buttons, size or header bytes, and sets the clipboard before the decision runs. The
 * window-state tables are reset around every test, and OtherWinCount is set to one so the refresh
 * sees an open window. Further tests cover the case with no window and the mapping from a style
 * row to its load group.
 */
#include "base/pathnames.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/fixtures.h"
#include "files/windoc.h"
#include "mainfixture.h"
#include "mainwin/menuagg.h"

#include <gtest/gtest.h>
#include <functional>
#include <set>

using namespace v40;

namespace {

// The active window as the refresh reads it.
struct FakeWindow : MenuAggWindow {
    // The document the refresh reads the window's kind, read-only flag and conversion flag from;
    // cases change single header bytes with DocSetByte after DocOf fills it.
    QByteArray doc;
    // Height and width in twips start equal to the size the loop writes into KindSizeTab, so only
    // a case that changes them makes the window differ from its kind's size.
    int height = 3000;
    int width = 4000;
    // -1 stands for no current row, which the "program file, no current row" case relies on by
    // leaving it unchanged.
    int index = -1;
    std::set<int> selected;
    QStringList rows;
    // Names match the strings passed to ButtonEnabled, such as "CommLoadStyGrp(2)" in full.
    std::set<QString> buttons; // enabled buttons

    QByteArray WinDoc() const override { return doc; }
    int HeightTwips() const override { return height; }
    int WidthTwips() const override { return width; }
    int ListIndex() const override { return index; }
    bool ListSelected(int i) const override { return selected.count(i) > 0; }
    // Rows outside the list read as an empty string rather than failing.
    QString ListText(int i) const override { return i >= 0 && i < rows.size() ? rows[i] : QString(); }
    bool ButtonEnabled(const QString& name) const override { return buttons.count(name) > 0; }
};

// Collects the names of the enabled items and sorts them, so comparisons ignore the order of the
// expected list.
QStringList Enabled(const MenuAggResult& r)
{
    QStringList names;
    for (int i = 0; i < AggItemCount; ++i)
        if (r.enabled[i])
            names << QString::fromLatin1(AggItemName(static_cast<AggItem>(i)));
    names.sort();
    return names;
}

QStringList Names(const char* spaced)
{
    // Skipping empty parts drops the trailing space of the common prefix, so an empty expectation
    // yields just mnuChiudi and mnuWindow.
    QStringList names = QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QStringList FileRows()
{
    QStringList rows;
    // Even rows carry a name and odd rows only the label with two spaces, so row 0 reads as filled
    // and rows 1 and 3 as empty.
    for (int n = 0; n < 64; ++n)
        rows << ArrRowLabel(n) + (n % 2 == 0 ? QStringLiteral("  Song") : QStringLiteral("  "));
    return rows;
}

QStringList StyleRows()
{
    QStringList rows;
    for (int i = 0; i < 19; ++i)
        rows << (i % 5 == 4 ? QString() : QStringLiteral("1%1  %2").arg(i).arg(i == 1 ? "- empty -" : "Beat"));
    return rows;
}

struct AggCase {
    const char* name;
    int kind;
    std::function<void(FakeWindow&)> setUp;
    bool readOnlyTick;
    QByteArray clip;
    const char* expected;
};

// Builds a real document for a window kind; the default branch covers the program banks WinPrgA to
// WinPrgE, the drum and percussion lists, and otherwise a tool window's document.
QByteArray DocOf(int kind)
{
    const QByteArray arr = test::arrImage();
    const QByteArray prg = test::prgImage();
    switch (kind) {
    case WinArrA:
    case WinArrB:
        return WinDocArrBank(kind, arr);
    case WinArrFile:
        return WinDocArrFile({arr, "/m/Pop", 1, false, false, {}, false, {}, 0});
    case WinArrNew:
        return WinDocArrNew(arr, test::templateImage(), 1);
    case WinPrgFile:
    case WinPrgNew:
        return WinDocPrgFile({kind, prg, "/m/P", 1, false, false, false});
    case WinStyFile:
    case WinStyNew:
        return WinDocStyFile(kind, test::templateImage(), "/m/S", 1, false);
    case WinGblInstr:
    case WinGblFile:
        return WinDocGbl(kind, test::gblImage(), "/m/G", 1, false);
    case WinStyA:
    case WinStyB:
        return WinDocStyBank(kind);
    default:
        if (kind >= WinPrgA && kind <= WinPrgE)
            return WinDocPrgBank(kind, {}, 0);
        if (kind == WinDrum || kind == WinPerc)
            return WinDocDrum(kind, {}, 0);
        return WinDocTool(kind);
    }
}

// Makes row i both the current row and the only selected one, as a single click does.
void Row(FakeWindow& w, int i)
{
    w.index = i;
    w.selected = {i};
}

class MenuAggTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetWindowState();
        // Counts one open window so the refresh does not treat the main window as empty.
        OtherWinCount = 1;
    }
    void TearDown() override { test::ResetWindowState(); }
};

} // namespace

TEST_F(MenuAggTest, KindsSelectionsReadOnlyAndClipboard)
{
    const QByteArray clipBankB = WinDocArrBank(WinArrB, test::arrImage());
    const QByteArray clipPrgC = WinDocPrgBank(WinPrgC, {}, 0);
    const QByteArray clipSty = DocOf(WinStyNew);
    // The items every case expects on top of its own list; the trailing space separates them from
    // it.
    const char* common = "mnuChiudi mnuWindow ";
    const auto none = [](FakeWindow&) {};
    const AggCase cases[] = {
        // Factory banks: Save As (arrangements only), print, copy of a selected row.
        {"bank A, row selected", WinArrA, [](FakeWindow& w) { Row(w, 3); }, false, {},
         "mnuSalvaAs mnuStampa mnuStampaTabella mnuCopia"},
        {"bank A, larger than its size", WinArrA, [](FakeWindow& w) { w.width += 15; }, false, {},
         "mnuSalvaAs mnuStampa mnuStampaTabella mnuIngrandisci"},
        {"program bank, current row not selected", WinPrgB, [](FakeWindow& w) { w.index = 2; }, false, {},
         "mnuStampa mnuStampaTabella"},
        {"program bank, row selected", WinPrgE, [](FakeWindow& w) { Row(w, 0); }, false, {},
         "mnuStampa mnuStampaTabella mnuCopia"},
        {"drum list, smaller", WinDrum, [](FakeWindow& w) { w.height -= 15; }, false, {}, "mnuIngrandisci"},
        {"find ID", WinFindID, [](FakeWindow& w) { w.height -= 15; }, false, {}, ""},
        {"database editor mirrors its buttons", WinEditDBArr,
         [](FakeWindow& w) { w.buttons = {"CommDelete", "CommAddAll"}; }, false, {}, "mnuCancella mnuAddAll"},
        {"instrument's global", WinGblInstr, none, false, {}, "mnuSalvaAs"},
        {"instrument's global, Read Only ticked", WinGblInstr, none, true, {}, ""},
        {"style list", WinStyA, [](FakeWindow& w) { Row(w, 1); }, false, {}, "mnuStampa mnuStampaTabella"},
        {"monitor", WinMsgMon, none, false, {}, ""},
        {"backing sequence", WinBsqFile, none, false, {}, ""},
        {"notebook", WinNotebook, [](FakeWindow& w) { w.width = 1; }, false, {}, ""},
        // Arrangement files.
        {"arrangement, filled row", WinArrFile,
         [](FakeWindow& w) {
             // Row 0 of FileRows holds a name, so Copy and Cut follow together with the items
             // mirrored from the four buttons.
             Row(w, 0);
             w.buttons = {"CommLoadArr", "CommEdit", "CommAdd", "CommShowPrg"};
         },
         false, {},
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaLista mnuStampaTabella mnuLoadArr mnuEdit mnui40DBArr "
         "mnuShowPrg mnuCopia mnuTaglia"},
        {"arrangement read only, filled row", WinArrFile,
         [](FakeWindow& w) {
             Row(w, 0);
             // With the header's read-only byte set, the same row offers Copy but neither Cut nor
             // the button items.
             DocSetByte(w.doc, HdrReadOnly, 1);
         },
         false, {}, "mnuSalva mnuSalvaAs mnuStampa mnuStampaLista mnuStampaTabella mnuCopia"},
        {"imported arrangement", WinArrFile, [](FakeWindow& w) { DocSetByte(w.doc, HdrDocConverted, 1); }, false,
         {}, "mnuSalvaAs mnuStampa mnuStampaLista mnuStampaTabella"},
        {"arrangement, empty row, bank B copied", WinArrFile, [](FakeWindow& w) { Row(w, 1); }, false, clipBankB,
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaLista mnuStampaTabella mnuIncolla"},
        {"arrangement, empty row, program bank copied", WinArrFile, [](FakeWindow& w) { Row(w, 1); }, false,
         clipPrgC, "mnuSalva mnuSalvaAs mnuStampa mnuStampaLista mnuStampaTabella"},
        {"arrangement, empty row, Read Only ticked", WinArrFile, [](FakeWindow& w) { Row(w, 1); }, true, clipBankB,
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaLista mnuStampaTabella"},
        {"new arrangement mirrors two buttons", WinArrNew,
         [](FakeWindow& w) { w.buttons = {"CommLoadSty", "CommEdit"}; }, false, {},
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaLista mnuStampaTabella mnuLoadSty"},
        // Program files.
        {"program file, no current row", WinPrgFile, [](FakeWindow& w) { w.buttons = {"CommLoad"}; }, false, {},
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaTabella mnuLoadPrg mnuEditPerf"},
        {"program file, current row not selected", WinPrgFile, [](FakeWindow& w) { w.index = 0; }, false, {},
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaTabella"},
        {"program file, empty row, bank C copied", WinPrgFile, [](FakeWindow& w) { Row(w, 3); }, false, clipPrgC,
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaTabella mnuEditPerf mnuIncolla"},
        {"new program, filled row", WinPrgNew, [](FakeWindow& w) { Row(w, 2); }, false, {},
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaTabella mnuCopia mnuTaglia"},
        // Style files.
        {"style file, separator row", WinStyFile, [](FakeWindow& w) { Row(w, 4); }, false, clipSty,
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaTabella"},
        {"style file, style row, group button", WinStyFile,
         [](FakeWindow& w) {
             Row(w, 2);
             // The group button name carries the group number of row 2, and Load Style follows it.
             w.buttons = {"CommLoadStyGrp(2)"};
         },
         false, {}, "mnuSalva mnuSalvaAs mnuStampa mnuStampaTabella mnuLoadSty mnuCopia mnuTaglia"},
        {"style file, empty style, style copied", WinStyNew, [](FakeWindow& w) { Row(w, 1); }, false, clipSty,
         "mnuSalva mnuSalvaAs mnuStampa mnuStampaTabella mnuIncolla"},
        {"style file, empty style, arrangement copied", WinStyNew, [](FakeWindow& w) { Row(w, 1); }, false,
         clipBankB, "mnuSalva mnuSalvaAs mnuStampa mnuStampaTabella"},
        // Global files.
        {"global file", WinGblFile, none, false, {}, "mnuSalva mnuSalvaAs"},
        {"global file read only", WinGblFile, [](FakeWindow& w) { DocSetByte(w.doc, HdrReadOnly, 1); }, false, {},
         ""},
        {"global file, Read Only ticked", WinGblFile, none, true, {}, ""},
        // A tool window's two-byte document reads as writable.
        {"keyboard", WinKbd, none, false, {}, ""},
    };
    // Each case gets a fresh fake window, so selections and buttons never carry over.
    for (const AggCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow w;
        w.doc = DocOf(c.kind);
        w.rows = c.kind == WinStyFile || c.kind == WinStyNew ? StyleRows() : FileRows();
        // The table entry takes the window's size before setUp runs, so a change of 15 twips there
        // makes the refresh see a window of another size.
        KindSizeTab[c.kind] = {static_cast<int16_t>(w.height), static_cast<int16_t>(w.width)};
        c.setUp(w);
        // The clipboard decides Paste: only a copy of the same family, on an empty row, without
        // Read Only ticked, offers it.
        ClipData = c.clip;
        const MenuAggResult r = MainMenuAggDecide(&w, c.readOnlyTick);
        EXPECT_EQ(Enabled(r), Names((std::string(common) + c.expected).c_str()));
        // The result reports the clipboard's kind as its first byte, or 0 when nothing is held.
        EXPECT_EQ(r.clipKind, c.clip.isEmpty() ? 0 : static_cast<uint8_t>(c.clip[0]));
    }
}

TEST_F(MenuAggTest, NoWindowOffersNothing)
{
    // With no open window counted, even a given active window yields nothing.
    OtherWinCount = 0;
    FakeWindow w;
    w.doc = DocOf(WinArrFile);
    EXPECT_TRUE(Enabled(MainMenuAggDecide(&w, false)).isEmpty());
    EXPECT_TRUE(Enabled(MainMenuAggDecide(nullptr, false)).isEmpty());
    // Counted windows without an active one: the window list only.
    OtherWinCount = 1;
    EXPECT_EQ(Enabled(MainMenuAggDecide(nullptr, false)), Names("mnuWindow"));
}

TEST_F(MenuAggTest, LoadStyleTakesTheGroupOfTheRow)
{
    // Pairs of row and expected group: rows fall into groups of five, so 0 to 4 give 0, 5 to 9
    // give 1, 13 and 14 give 2, 18 gives 3, and -1, no row, gives 0.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {3, 0}, {4, 0}, {5, 1}, {9, 1}, {13, 2}, {14, 2}, {18, 3}};
    for (auto [row, group] : cases)
        EXPECT_EQ(LoadStyGroupOf(row), group) << row;
}
