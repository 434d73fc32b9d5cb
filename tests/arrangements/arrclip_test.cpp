// Copy, paste and cut of arrangements and styles over documents: target rows, stops, user
// styles carried along or found by name, refusals with their messages, the last user of a
// style emptying it, and the style hole.
#include "arrangements/arrclip.h"
#include "arrangements/arrlist.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "files/arrrecord.h"
#include "files/filestate.h"
#include "files/fixtures.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "mainwin/clipboard.h"

#include <gtest/gtest.h>

using namespace v40;

namespace {

ArrRecord Rec(const QByteArray& name, int styleBank = 0, int style = 0)
{
    ArrRecord r;
    r.setName(name);
    r.setStyleBank(styleBank);
    r.setStyleNumber(style);
    return r;
}

QByteArray Style(const QByteArray& name, int len = 100)
{
    return test::style(name, len, name.isEmpty() ? 'x' : name[0]);
}

// An arrangement file document (kind 19) with the records given, the others empty, and the
// style block (StyLinked 2; 0 without a block).
QByteArray ArrDoc(const std::vector<std::pair<int, ArrRecord>>& records, const QByteArray& block, int kind = WinArrFile)
{
    QByteArray image = test::arrImage();
    for (int n = 0; n < ArrRecordCount; ++n)
        ArrRecordStore(image, n, ArrRecord{});
    for (const auto& [n, r] : records)
        ArrRecordStore(image, n, r);
    ArrFileDocParts parts;
    parts.arrImage = image;
    parts.path = "/songs/set";
    parts.styBlock = block;
    parts.styLinked = 2;
    QByteArray doc = WinDocArrFile(parts);
    doc[0] = static_cast<char>(kind);
    return doc;
}

// The list of an arrangement document: its rows, `selected` rows selected, `current` the
// current row (the first selected one when -2).
ClipList ArrList(const QByteArray& doc, std::vector<int> selected, int current = -2)
{
    ClipList list;
    for (int n = 0; n < ArrRecordCount; ++n) {
        list.rows << ArrRowText(n, ArrRecordOf(doc, n, DocBodyPos));
        list.selected << (std::find(selected.begin(), selected.end(), n) != selected.end());
    }
    list.current = current == -2 ? (selected.empty() ? -1 : selected.front()) : current;
    return list;
}

// The copy of the rows `rows` of `doc`.
QByteArray CopyOf(const QByteArray& doc, std::vector<int> rows)
{
    return ClipCopyDoc(doc, ArrList(doc, rows));
}

QByteArray NameAt(const QByteArray& doc, int n)
{
    return bytes::rtrim(bytes::untilZero(ArrRecordOf(doc, n, DocBodyPos).name()));
}

std::vector<QByteArray> Names(const QByteArray& doc, int from, int to)
{
    std::vector<QByteArray> names;
    for (int n = from; n <= to; ++n)
        names.push_back(NameAt(doc, n));
    return names;
}

struct BuiltinGuard {
    QByteArray saved = StyBuiltinBuf;
    BuiltinGuard() { StyBuiltinBuf = test::emptyTemplate(); }
    ~BuiltinGuard() { StyBuiltinBuf = saved; }
};

class ArrClip : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage(2); }
    void TearDown() override { SetLanguage(1); }
    BuiltinGuard builtin;
};

} // namespace

TEST_F(ArrClip, CopyWritesTheRowsAndMarksIntoTheCells)
{
    const QByteArray doc = ArrDoc({{0, Rec("Alpha")}, {5, Rec("A very long name!", 1, 2)}}, test::emptyTemplate());
    const QByteArray clip = CopyOf(doc, {5});
    EXPECT_EQ(clip.size(), doc.size());
    EXPECT_EQ(ListCellRead(clip, 0).selected, false);
    EXPECT_EQ(ListCellRead(clip, 0).text, "11  Alpha           ");
    EXPECT_EQ(ListCellRead(clip, 5).selected, true);
    EXPECT_EQ(ListCellRead(clip, 5).text, "16 +A very long name"); // 20 characters at most
    EXPECT_EQ(ListCellRead(clip, 6).text, "17                  ");
    // Apart from the cells, the copy is the document.
    EXPECT_EQ(clip.left(ArrDocListPos - 1), doc.left(ArrDocListPos - 1));
    EXPECT_EQ(clip.mid(ArrDocPrgPos - 1), doc.mid(ArrDocPrgPos - 1));
    // A kind without cells keeps its document.
    EXPECT_EQ(ClipCopyDoc(WinDocTool(WinEditDBArr), ClipList{}), WinDocTool(WinEditDBArr));
}

TEST_F(ArrClip, PasteFillsEmptyRowsFromTheFirstTargetAndStops)
{
    const QByteArray src = ArrDoc({{0, Rec("A")}, {1, Rec("B")}, {2, Rec("C")}, {9, Rec("D")}}, test::emptyTemplate());
    const QByteArray clip = CopyOf(src, {0, 1, 2, 9});
    const QByteArray empty = ArrDoc({}, test::emptyTemplate());
    const QByteArray taken = ArrDoc({{11, Rec("Kept")}}, test::emptyTemplate());
    struct Case {
        const char* name;
        QByteArray target;
        std::vector<int> selected;
        int current;
        int from;
        std::vector<QByteArray> names; // from row `from` on
    };
    const Case cases[] = {
        {"one target row: consecutive rows", empty, {10}, -2, 10, {"A", "B", "C", "D", ""}},
        {"no selection: from the current row", empty, {}, 20, 20, {"A", "B", "C", "D", ""}},
        {"a taken row stops the paste", taken, {10}, -2, 10, {"A", "Kept", ""}},
        {"a gap in several selected rows stops it", empty, {10, 11, 13}, -2, 10, {"A", "B", "", ""}},
        {"the last row ends it", empty, {62}, -2, 61, {"", "A", "B"}},
        {"no target row: nothing", empty, {}, -1, 0, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipList list = ArrList(c.target, c.selected, c.current);
        const ArrPasteResult r = ArrPaste(clip, c.target, list);
        EXPECT_EQ(Names(r.doc, c.from, c.from + static_cast<int>(c.names.size()) - 1), c.names);
        EXPECT_TRUE(r.messages.empty());
        for (const auto& [row, text] : r.rows)
            EXPECT_EQ(text, ArrRowText(row, ArrRecordOf(r.doc, row, DocBodyPos))) << row;
        const bool pasted = !r.rows.empty();
        EXPECT_EQ(r.loadArr, pasted);
        EXPECT_EQ(DocByte(r.doc, HdrDocModified), pasted ? 1 : 0);
    }
    // The record moves whole, factory style and tracks included.
    const ArrPasteResult r = ArrPaste(clip, empty, ArrList(empty, {40}));
    EXPECT_EQ(ArrRecordOf(r.doc, 43, DocBodyPos).bytes(), ArrRecordOf(src, 9, DocBodyPos).bytes());
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_EQ(r.rows[3].first, 43);
    EXPECT_EQ(bytes::rtrim(r.rows[3].second), "64  D");
}

TEST_F(ArrClip, PasteCarriesUserStylesOrFindsThemByName)
{
    const QByteArray funk = Style("Funk", 300);
    const QByteArray srcBlock = test::styBlock({Style("S0"), Style("S1"), funk});
    const QByteArray src = ArrDoc({{0, Rec("Groove", 1, 2)}, {1, Rec("Plain")}, {2, Rec("Groove2", 1, 2)}}, srcBlock);
    const QByteArray clip = CopyOf(src, {0, 1, 2});

    // Into the template: the style takes the first "- empty -" entry, once; the second
    // arrangement finds it by name.
    const QByteArray target = ArrDoc({}, test::emptyTemplate());
    ArrPasteResult r = ArrPaste(clip, target, ArrList(target, {30}));
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(Names(r.doc, 30, 32), (std::vector<QByteArray>{"Groove", "Plain", "Groove2"}));
    EXPECT_EQ(ArrRecordOf(r.doc, 30, DocBodyPos).userStyle(), 0);
    EXPECT_EQ(ArrRecordOf(r.doc, 32, DocBodyPos).userStyle(), 0);
    EXPECT_EQ(StyDocEntryName(0, r.doc), "Funk");
    EXPECT_EQ(ArrDocStyEntryLen(0, r.doc), 300);
    EXPECT_EQ(StyDocEntryName(1, r.doc), "- empty -");
    EXPECT_EQ(DocByte(r.doc, HdrStyModified), 1);
    EXPECT_EQ(DocByte(r.doc, HdrStyLinked), 2);
    EXPECT_TRUE(r.loadSty);
    EXPECT_EQ(bytes::rtrim(r.rows[0].second), "47 +Groove");

    // A style of that name already there: no style data moves.
    const QByteArray has = ArrDoc({}, test::styBlock({Style("Rock"), Style("Funk", 50)}));
    r = ArrPaste(clip, has, ArrList(has, {0}));
    EXPECT_EQ(ArrRecordOf(r.doc, 0, DocBodyPos).userStyle(), 1);
    EXPECT_EQ(r.doc.mid(ArrDocStyPos - 1), has.mid(ArrDocStyPos - 1));
    EXPECT_EQ(DocByte(r.doc, HdrStyModified), 0);
    EXPECT_FALSE(r.loadSty);

    // Copy then paste into the same window: found by name in its own block.
    r = ArrPaste(clip, clip, ArrList(clip, {40}));
    EXPECT_EQ(ArrRecordOf(r.doc, 40, DocBodyPos).userStyle(), 2);
    EXPECT_EQ(r.doc.mid(ArrDocStyPos - 1), clip.mid(ArrDocStyPos - 1));
}

TEST_F(ArrClip, PasteRefusalsAndTheirMessages)
{
    const QByteArray src =
        ArrDoc({{0, Rec("Groove", 1, 1)}, {1, Rec("Plain")}}, test::styBlock({Style("S0"), Style("Funk", 2000)}));
    const QByteArray clip = CopyOf(src, {0, 1});
    const QString paste = QStringLiteral("Paste Arrangement/s");
    std::vector<QByteArray> named16;
    for (int i = 0; i < 16; ++i)
        named16.push_back(Style("N" + QByteArray::number(i), 20));
    QByteArray noBlock = ArrDoc({}, QByteArray());
    QByteArray srcNoBlock = clip;
    srcNoBlock[HdrStyLinked - 1] = 0;
    struct Case {
        const char* name;
        QByteArray clip, target;
        std::vector<ClipMessage> messages;
        std::vector<QByteArray> names; // rows 10..12
    };
    const Case cases[] = {
        // Every entry holds a named style: message 3, the row stays empty, the next
        // arrangement goes to the following row.
        {"no free entry", clip, ArrDoc({}, test::styBlock(named16)), {{3, paste}}, {"", "Plain", ""}},
        // The group would reach 65496 bytes: message 36, likewise.
        {"group limit", clip,
         ArrDoc({}, test::styBlock({Style("Big", 62000), Style("- empty -", 1000), Style("- empty -", 1000),
                                    Style("- empty -", 1000)})),
         {{36, paste}},
         {"", "Plain", ""}},
        // A target without a style block, or a copy without one: "generic error" titled
        // "File .sty assente", and the paste stops.
        {"target without style block", clip, noBlock, {{0, StyMissingTitle}}, {"", "", ""}},
        {"copy without style block", srcNoBlock, ArrDoc({}, test::emptyTemplate()), {{0, StyMissingTitle}}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArrPasteResult r = ArrPaste(c.clip, c.target, ArrList(c.target, {10}));
        EXPECT_EQ(r.messages, c.messages);
        EXPECT_EQ(Names(r.doc, 10, 12), c.names);
    }

    // A user-style number above 15 ends the paste before that entry.
    QByteArray bad = ArrDoc({{0, Rec("Fine")}, {1, Rec("Bad", 1, 16)}, {2, Rec("After")}}, test::emptyTemplate());
    const QByteArray target = ArrDoc({}, test::emptyTemplate());
    const ArrPasteResult r = ArrPaste(CopyOf(bad, {0, 1, 2}), target, ArrList(target, {0}));
    EXPECT_EQ(Names(r.doc, 0, 2), (std::vector<QByteArray>{"Fine", "", ""}));
    EXPECT_TRUE(r.messages.empty());
}

TEST_F(ArrClip, PasteIntoABlockWithAHoleFillsTheHole)
{
    // Entry 1 is absent while entry 2 holds a style: a style put behind the hole would be
    // dropped when the file is saved, so it goes into the hole.
    QByteArray block = test::styBlock({Style("Rock"), Style("Gone"), Style("Jazz")});
    block[24 + 4] = 0;
    block[25 + 4] = 0;
    block.remove(224 + 100, 100);
    const QByteArray target = ArrDoc({}, block);
    const QByteArray src = ArrDoc({{0, Rec("Groove", 1, 0)}}, test::styBlock({Style("Funk", 300)}));
    const ArrPasteResult r = ArrPaste(CopyOf(src, {0}), target, ArrList(target, {5}));
    EXPECT_EQ(ArrRecordOf(r.doc, 5, DocBodyPos).userStyle(), 1);
    EXPECT_EQ(StyDocEntryName(1, r.doc), "Funk");
    EXPECT_EQ(StyDocUsedLen(r.doc), 224 + 100 + 300 + 100);
}

TEST_F(ArrClip, PasteReadsNoFurtherThanTheCopyReaches)
{
    const QByteArray src = ArrDoc({{0, Rec("A")}, {1, Rec("B", 1, 0)}}, test::styBlock({Style("Funk")}));
    QByteArray clip = CopyOf(src, {0, 1});
    const QByteArray target = ArrDoc({}, test::emptyTemplate());
    // Copies cut short anywhere: the paste takes what they hold and never reads past them.
    for (const int len : {1, 20, 400, ArrDocListPos + 10, ArrDocListPos + 30, ArrDocBaseLen + 100}) {
        SCOPED_TRACE(len);
        const ArrPasteResult r = ArrPaste(clip.left(len), target, ArrList(target, {0}));
        EXPECT_EQ(r.doc.size(), target.size());
    }
}

TEST_F(ArrClip, CutEmptiesRecordsAndTheStylesOnlyTheirLastUserHeld)
{
    const QByteArray block = test::styBlock({Style("S0"), Style("S1"), Style("S2"), Style("Funk"), Style("Soul")});
    // Rows 0 and 1 use style 3, row 2 style 4, also used by row 9.
    const QByteArray doc = ArrDoc({{0, Rec("One", 1, 3)}, {1, Rec("Two", 1, 3)}, {2, Rec("Three", 1, 4)}, {5, Rec("Plain")},
                                   {9, Rec("Nine", 1, 4)}},
                                  block);
    const QByteArray copied = CopyOf(doc, {0, 1, 2, 5});
    const ArrCutResult r = ArrCut(copied, ArrList(copied, {0, 1, 2, 5}));
    EXPECT_EQ(Names(r.doc, 0, 2), (std::vector<QByteArray>{"", "", ""}));
    EXPECT_EQ(NameAt(r.doc, 5), "");
    EXPECT_EQ(NameAt(r.doc, 9), "Nine");
    // Row 0 found two users and kept the style; row 1 was its last user and emptied it.
    EXPECT_EQ(StyDocEntryName(3, r.doc), "- empty -");
    EXPECT_EQ(ArrDocStyEntryLen(3, r.doc), 1176);
    EXPECT_EQ(StyDocEntryName(4, r.doc), "Soul") << "still used by row 9";
    EXPECT_TRUE(r.styEmptied);
    EXPECT_EQ(DocByte(r.doc, HdrStyModified), 1);
    EXPECT_EQ(DocByte(r.doc, HdrDocModified), 1);
    EXPECT_TRUE(r.anyArrangement);
    EXPECT_EQ(r.loadSty, 1);
    EXPECT_EQ(DocByte(r.doc, HdrStyLinked), 2);
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_EQ(r.rows[0], std::make_pair(0, QByteArray("11  ")));
    // The cut rows keep their cell marks and texts.
    EXPECT_EQ(ListCellRead(r.doc, 0).text, "11 +One             ");
    EXPECT_TRUE(r.messages.empty());
}

TEST_F(ArrClip, CuttingTheLastNamedStyleOrEveryArrangement)
{
    // The last arrangement of the file with the only named style: nothing left, the style
    // block holds no named style any more (saving then deletes the companion style file).
    const QByteArray doc = ArrDoc({{3, Rec("Only", 1, 0)}}, test::styBlock({Style("Funk"), Style("- empty -")}));
    const QByteArray copied = CopyOf(doc, {3});
    ArrCutResult r = ArrCut(copied, ArrList(copied, {3}));
    EXPECT_FALSE(r.anyArrangement);
    EXPECT_EQ(r.loadSty, 0);
    EXPECT_EQ(DocByte(r.doc, HdrStyLinked), 1);

    // Without a style block: the arrangement is cut with "generic error" titled "File .sty
    // assente" for each style no other arrangement uses.
    QByteArray unlinked = ArrDoc({{0, Rec("A", 1, 2)}, {1, Rec("B", 1, 2)}, {2, Rec("C", 1, 5)}}, QByteArray());
    unlinked = CopyOf(unlinked, {0, 1, 2});
    r = ArrCut(unlinked, ArrList(unlinked, {0, 1, 2}));
    EXPECT_EQ(Names(r.doc, 0, 2), (std::vector<QByteArray>{"", "", ""}));
    EXPECT_EQ(r.messages, (std::vector<ClipMessage>{{0, StyMissingTitle}, {0, StyMissingTitle}}));
    EXPECT_EQ(r.loadSty, -1);

    // A user-style number above 15 stops the cut before its row.
    QByteArray bad = ArrDoc({{0, Rec("A")}, {1, Rec("B", 1, 20)}, {2, Rec("C")}}, test::emptyTemplate());
    bad = CopyOf(bad, {0, 1, 2});
    r = ArrCut(bad, ArrList(bad, {0, 1, 2}));
    EXPECT_EQ(Names(r.doc, 0, 2), (std::vector<QByteArray>{"", "B", "C"}));
}

namespace {

// A style window's document (kind 23 or 24) and its list rows, as the window lists them.
QByteArray StyDoc(const QByteArray& block, int kind = WinStyFile)
{
    return WinDocStyFile(kind, block, "/s/grooves", 1, false);
}

ClipList StyList(const QByteArray& doc, std::vector<int> selected)
{
    ClipList list;
    const QByteArray block = StyDocBlock(doc);
    for (int row = 0; row < StyDocListRows; ++row) {
        const int s = row - row / 5;
        const bool sep = row % 5 == 4;
        const int len = StyBlkEntryLen(s, block);
        list.rows << (sep ? QByteArray(" ") : ArrRowLabel(s).toLatin1() + "  " + (len > 0 ? StyBlkEntryName(s, block) : QByteArray()));
        list.selected << (std::find(selected.begin(), selected.end(), row) != selected.end());
    }
    list.current = selected.empty() ? -1 : selected.front();
    return list;
}

std::vector<QByteArray> StyNames(const QByteArray& doc)
{
    std::vector<QByteArray> names;
    for (int k = 0; k < 16; ++k)
        names.push_back(StyBlkEntryLen(k, StyDocBlock(doc)) ? StyDocEntryName(k, doc) : QByteArray());
    return names;
}

} // namespace

TEST_F(ArrClip, StylePasteReplacesEntriesFromTheFirstSelectedOne)
{
    const QByteArray src = StyDoc(test::styBlock({Style("A"), Style("B"), Style("C"), Style("D"), Style("E", 300)}));
    // Rows 1, 3 and 5: entries 1, 3 and 4.
    const QByteArray clip = ClipCopyDoc(src, StyList(src, {1, 3, 5}));
    std::vector<QByteArray> sixteen;
    for (int k = 0; k < 16; ++k)
        sixteen.push_back(Style("T" + QByteArray::number(k), 50));
    const QByteArray target = StyDoc(test::styBlock(sixteen), WinStyNew);

    // From row 7 (entry 6) on, whatever the entries held.
    StyEditResult r = StyPaste(clip, target, StyList(target, {7}));
    std::vector<QByteArray> expected = {"T0", "T1", "T2", "T3", "T4", "T5", "B", "D", "E", "T9", "T10", "T11", "T12", "T13", "T14", "T15"};
    EXPECT_EQ(StyNames(r.doc), expected);
    EXPECT_EQ(r.rows, (std::vector<std::pair<int, QByteArray>>{{7, "17  B"}, {8, "18  D"}, {10, "21  E"}}));
    ASSERT_EQ(r.boxes.size(), 3u);
    EXPECT_EQ(r.boxes[1].entry, 7);
    EXPECT_EQ(r.boxes[1].entryLen, 100);
    EXPECT_EQ(r.boxes[1].groupSize, 50 + 50 + 100 + 100);
    EXPECT_EQ(r.boxes[2].groupSize, 300 + 50 + 50 + 50);
    EXPECT_EQ(r.fileLen, r.doc.size() - 669);
    EXPECT_EQ(r.fileLen, 224 + 13 * 50 + 100 + 100 + 300);
    EXPECT_EQ(DocByte(r.doc, HdrStyModified), 1);
    EXPECT_TRUE(r.messages.empty());

    // The paste ends after entry 15.
    r = StyPaste(clip, target, StyList(target, {18}));
    expected = {"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11", "T12", "T13", "T14", "B"};
    EXPECT_EQ(StyNames(r.doc), expected);

    // No row selected: from entry 0.
    r = StyPaste(clip, target, StyList(target, {}));
    EXPECT_EQ(StyNames(r.doc)[0], "B");
    EXPECT_EQ(StyNames(r.doc)[2], "E");

    // The group would reach its limit: "Paste Style" message 36 and the paste stops; what
    // was pasted before stays.
    const QByteArray full = StyDoc(test::styBlock({Style("X0"), Style("X1"), Style("X2"), Style("X3"),
                                                   Style("Big", 65000), Style("Y1", 100), Style("Y2", 100), Style("Y3", 100)}));
    r = StyPaste(clip, full, StyList(full, {6}));
    EXPECT_EQ(r.messages, (std::vector<ClipMessage>{{36, QStringLiteral("Paste Style")}}));
    EXPECT_EQ(StyNames(r.doc)[5], "B");
    EXPECT_EQ(StyNames(r.doc)[6], "D");
    EXPECT_EQ(StyNames(r.doc)[7], "Y3") << "E (300 bytes) would make the group 65500";

    // Entry 1 absent while entry 2 holds a style: the first style pasted goes into the hole,
    // and the row and boxes of that entry change.
    QByteArray holed = test::styBlock({Style("H0"), Style("Gone"), Style("H2"), Style("H3")});
    holed[24 + 4] = 0;
    holed[25 + 4] = 0;
    holed.remove(224 + 100, 100);
    const QByteArray holeDoc = StyDoc(holed);
    r = StyPaste(clip, holeDoc, StyList(holeDoc, {3}));
    ASSERT_FALSE(r.rows.empty());
    EXPECT_EQ(r.rows[0], std::make_pair(1, QByteArray("12  B")));
    EXPECT_EQ(r.boxes[0].entry, 1);
    EXPECT_EQ(StyNames(r.doc)[3], "H3");
    EXPECT_EQ(StyNames(r.doc)[4], "D");
    EXPECT_EQ(StyDocUsedLen(r.doc), 224 + 100 * 5 + 300);
}

TEST_F(ArrClip, StyleCutPutsTheEmptyStyleInPlace)
{
    const QByteArray doc = StyDoc(test::styBlock({Style("A"), Style("B"), Style("C"), Style("D"), Style("E")}));
    // Rows 0 and 5: entries 0 and 4; the separator row 4 counts for nothing.
    StyEditResult r = StyCut(doc, StyList(doc, {0, 4, 5}));
    EXPECT_EQ(StyNames(r.doc), (std::vector<QByteArray>{"- empty -", "B", "C", "D", "- empty -", "", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(r.rows, (std::vector<std::pair<int, QByteArray>>{{0, "11  - empty -"}, {5, "15  - empty -"}}));
    ASSERT_EQ(r.boxes.size(), 2u);
    EXPECT_EQ(r.boxes[0].entryLen, 1176);
    EXPECT_EQ(r.boxes[0].groupSize, 1176 + 300);
    EXPECT_EQ(r.boxes[1].groupSize, 1176);
    EXPECT_EQ(r.fileLen, 224 + 3 * 100 + 2 * 1176);
    EXPECT_EQ(DocByte(r.doc, HdrStyModified), 1);

    // A selection that reaches an absent entry behind another absent one (row 8, entry 7,
    // while entries 5 and 6 are absent) leaves it absent: an empty style there would be a
    // hole in the length table, and saving would drop it and every style behind it.
    r = StyCut(doc, StyList(doc, {0, 8}));
    EXPECT_EQ(StyNames(r.doc), (std::vector<QByteArray>{"- empty -", "B", "C", "D", "E", "", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(StyBlkEntryLen(7, StyDocBlock(r.doc)), 0);
    EXPECT_EQ(r.rows, (std::vector<std::pair<int, QByteArray>>{{0, "11  - empty -"}}));
    EXPECT_EQ(r.fileLen, StyDocUsedLen(r.doc));

    // Without the built-in empty style nothing can take the entry's place: the cut stops,
    // without a message.
    StyBuiltinBuf.clear();
    r = StyCut(doc, StyList(doc, {0}));
    EXPECT_EQ(r.doc, doc);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_TRUE(r.messages.empty());
}

TEST_F(ArrClip, TheCompanionBlockOfAnArrangementDocument)
{
    const QByteArray arr = ArrDoc({{0, Rec("A", 1, 0)}}, test::emptyTemplate());
    const QByteArray block = test::styBlock({Style("New")});
    const QByteArray out = ArrDocWithStyBlock(arr, block);
    EXPECT_EQ(out.left(ArrDocBaseLen).mid(HdrStyModified), arr.left(ArrDocBaseLen).mid(HdrStyModified));
    EXPECT_EQ(out.mid(ArrDocStyPos - 1), block);
    EXPECT_EQ(DocByte(out, HdrStyModified), 1);

    // A document whose block held no named style any more (StyLinked 1: its style file is
    // the template's) holds one again: its style file is written as the user's once more.
    QByteArray emptied = arr;
    DocSetByte(emptied, HdrStyLinked, 1);
    EXPECT_EQ(DocByte(ArrDocWithStyBlock(emptied, block), HdrStyLinked), 2);
    EXPECT_EQ(DocByte(ArrDocWithStyBlock(emptied, test::emptyTemplate()), HdrStyLinked), 1);
    EXPECT_EQ(DocByte(ArrDocWithStyBlock(arr, test::emptyTemplate()), HdrStyLinked), 2);
}
