#include "files/filestate.h"
#include "files/styblock.h"
#include "fixtures.h"

#include <functional>

using namespace v40;

namespace {

// The three places a block is held in, with the way in and out of each.
struct Holder {
    const char* name;
    std::function<QByteArray(const QByteArray&)> wrap;
    std::function<QByteArray(const QByteArray&)> unwrap;
};

const Holder holders[] = {
    {"bare block", [](const QByteArray& b) { return b; }, [](const QByteArray& h) { return h; }},
    {"style window", [](const QByteArray& b) { return test::docWithBlock(WinKindStyFile, b); }, StyDocBlock},
    {"arrangement window",
     [](const QByteArray& b) { return test::docWithBlock(19, b); },
     StyDocBlock},
};

// A put on a holder as its callers do it: take the block out, put, write it back.
StyPutOutcome putInto(const Holder& h, QByteArray& holder, int mode, int src, const QByteArray& srcBlock, int dst)
{
    QByteArray block = h.unwrap(holder);
    const StyPutOutcome out = StyBlkPut(mode, src, srcBlock, dst, block);
    if (h.unwrap(holder) != block) {
        if (&h == &holders[0])
            holder = block;
        else
            StyDocSetBlock(holder, block);
    }
    return out;
}

std::vector<QByteArray> lengths(const QByteArray& block)
{
    std::vector<QByteArray> names;
    for (int k = 0; k < 16; ++k)
        names.push_back(StyBlkEntryName(k, block) + "/" + QByteArray::number(StyBlkEntryLen(k, block)));
    return names;
}

struct BuiltinGuard {
    QByteArray saved = StyBuiltinBuf;
    BuiltinGuard() { StyBuiltinBuf = test::emptyTemplate(); }
    ~BuiltinGuard() { StyBuiltinBuf = saved; }
};

struct PutCase {
    const char* name;
    std::vector<QByteArray> dstStyles;
    int mode, src, dst;
    int result, outMode;
    // The styles expected in the destination afterwards; empty when it must not change.
    std::vector<QByteArray> expected;
};

} // namespace

TEST(StyBlock, PutReplaceEmptyAndFindOverTheThreeHolders)
{
    BuiltinGuard builtin;
    const QByteArray a = test::style("Alpha", 300, 'a');
    const QByteArray b = test::style("Beta", 120, 'b');
    const QByteArray c = test::style("Gamma", 500, 'c');
    const QByteArray big = test::style("Big", 40000, 'g'); // high length byte above 127
    const QByteArray e = test::emptyTemplate().mid(224, 1176);
    const std::vector<QByteArray> source = {a, b, c, big};
    const QByteArray srcBlock = test::styBlock(source);
    std::vector<QByteArray> named16;
    for (int i = 0; i < 16; ++i)
        named16.push_back(test::style("N" + QByteArray::number(i), 20));

    const PutCase cases[] = {
        {"replace by a longer style", {b, b, b}, 0, 0, 1, StyPutDone, 1, {b, a, b}},
        {"replace by a shorter style", {a, c, a}, 0, 1, 1, StyPutDone, 1, {a, b, a}},
        {"same length only overwrites", {c, test::style("Other", 300)}, 0, 0, 1, StyPutDone, 1, {c, a}},
        {"into an absent entry at the end appends", {a}, 0, 3, 1, StyPutDone, 1, {a, big}},
        {"empty an entry", {a, b, c}, 1, 0, 1, StyPutDone, 1, {a, e, c}},
        {"empty an absent entry appends the empty style", {a}, 1, 0, 1, StyPutDone, 1, {a, e}},
        {"find mode takes the first - empty - entry", {a, e, e}, 0, 2, 100, StyPutDone, 1, {a, c, e}},
        {"find mode takes the first absent entry", {a, b}, 0, 2, 100, StyPutDone, 2, {a, b, c}},
        {"find mode stops at a style of the same name", {b, a}, 0, 0, 100, StyPutSameName, 1, {}},
        {"find mode with no free entry", named16, 0, 0, 100, StyPutNoFreeEntry, 0, {}},
        {"entry number out of range", {a}, 0, 0, 16, StyPutRefused, 0, {}},
    };
    for (const Holder& h : holders) {
        for (const PutCase& pc : cases) {
            SCOPED_TRACE(std::string(h.name) + ": " + pc.name);
            QByteArray holder = h.wrap(test::styBlock(pc.dstStyles));
            const QByteArray before = holder;
            const StyPutOutcome out = putInto(h, holder, pc.mode, pc.src, srcBlock, pc.dst);
            EXPECT_EQ(out.result, pc.result);
            EXPECT_EQ(out.mode, pc.outMode);
            if (pc.expected.empty()) {
                EXPECT_EQ(holder, before);
                continue;
            }
            const QByteArray expected = test::styBlock(pc.expected);
            EXPECT_EQ(lengths(h.unwrap(holder)), lengths(expected));
            EXPECT_EQ(h.unwrap(holder), expected);
        }
    }
}

TEST(StyBlock, TheGroupLimitIs65495Bytes)
{
    BuiltinGuard builtin;
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.name);
        // Group 0 holds 40000 + 20000 + 5000 bytes and an entry of 400.
        const QByteArray base = test::styBlock({test::style("A", 40000), test::style("B", 20000),
                                                test::style("C", 5000), test::style("D", 400)});
        // Replacing D by a style of 495 bytes makes 65495: accepted.
        QByteArray holder = h.wrap(base);
        const QByteArray fits = test::styBlock({test::style("Fit", 495)});
        EXPECT_EQ(putInto(h, holder, 0, 0, fits, 3).result, StyPutDone);
        EXPECT_EQ(StyBlkGrpSize(3, h.unwrap(holder)), 65495);
        // One byte more is refused and changes nothing; mode holds the destination.
        holder = h.wrap(base);
        const StyPutOutcome out = putInto(h, holder, 0, 0, test::styBlock({test::style("Over", 496)}), 3);
        EXPECT_EQ(out.result, StyPutGroupTooLong);
        EXPECT_EQ(out.mode, 3);
        EXPECT_EQ(holder, h.wrap(base));
    }
}

TEST(StyBlock, ATruncatedBlockIsNotChanged)
{
    BuiltinGuard builtin;
    const QByteArray whole = test::styBlock({test::style("A", 300), test::style("B", 300)});
    const QByteArray cut = whole.left(whole.size() - 10);
    const QByteArray src = test::styBlock({test::style("New", 50)});
    for (const int dst : {0, 1, 2}) {
        QByteArray dstBlock = cut;
        EXPECT_EQ(StyBlkPut(0, 0, src, dst, dstBlock).result, StyPutRefused) << dst;
        EXPECT_EQ(dstBlock, cut);
    }
    // A truncated source is refused too.
    QByteArray dstBlock = whole;
    EXPECT_EQ(StyBlkPut(0, 1, cut, 0, dstBlock).result, StyPutRefused);
    EXPECT_EQ(dstBlock, whole);
    // A block without its header.
    QByteArray stub = QByteArrayLiteral("KORG");
    EXPECT_EQ(StyBlkPut(0, 0, src, 0, stub).result, StyPutRefused);
    EXPECT_EQ(stub, "KORG");
}

TEST(StyBlock, NoPutLeavesAHoleInTheLengthTable)
{
    BuiltinGuard builtin;
    const QByteArray e = test::emptyTemplate().mid(224, 1176);
    const QByteArray a = test::style("A", 100, 'a');
    const QByteArray b = test::style("B", 200, 'b');
    const QByteArray c = test::style("C", 300, 'c');
    const QByteArray n = test::style("New", 50, 'n');
    // A block whose entry 1 is absent while entry 2 still holds data (the length table has
    // a hole: saving would drop entry 2).
    QByteArray holed = test::styBlock({a, b, c});
    holed[24 + 4] = 0;
    holed[25 + 4] = 0;
    holed.remove(224 + 100, 200);
    const QByteArray src = test::styBlock({n});

    // A put behind the hole goes into the hole, and mode says so.
    QByteArray block = holed;
    StyPutOutcome out = StyBlkPut(0, 0, src, 2, block);
    EXPECT_EQ(out.result, StyPutDone);
    EXPECT_EQ(out.mode, 1);
    EXPECT_EQ(block, test::styBlock({a, n, c}));
    // Find mode ends up there as well.
    block = holed;
    out = StyBlkPut(0, 0, src, 100, block);
    EXPECT_EQ(out.result, StyPutDone);
    EXPECT_EQ(out.mode, 1);
    EXPECT_EQ(block, test::styBlock({a, n, c}));
    // Emptying an entry behind the hole changes that entry only.
    block = holed;
    out = StyBlkPut(1, 0, QByteArray(), 2, block);
    EXPECT_EQ(out.result, StyPutDone);
    EXPECT_EQ(out.mode, 2);
    EXPECT_EQ(StyBlkEntryLen(2, block), 1176);

    // A style of the name of the entry behind the hole is found there, not in the hole
    // (whose name field would read as that entry's).
    block = holed;
    out = StyBlkPut(0, 0, test::styBlock({test::style("C", 40, 'x')}), 100, block);
    EXPECT_EQ(out.result, StyPutSameName);
    EXPECT_EQ(out.mode, 2);
    EXPECT_EQ(block, holed);

    // Emptying an absent entry behind another absent one would open a hole (entries 1 and 2
    // absent, entry 3 the empty style): it changes nothing, the entry is empty already. The
    // first absent entry itself still takes the empty style.
    const QByteArray one = test::styBlock({a});
    block = one;
    out = StyBlkPut(1, 0, QByteArray(), 3, block);
    EXPECT_NE(out.result, StyPutDone);
    EXPECT_EQ(block, one);
    EXPECT_EQ(StyBlkPut(1, 0, QByteArray(), 1, block).result, StyPutDone);
    EXPECT_EQ(block, test::styBlock({a, e}));

    // An absent source entry is put as the built-in empty style.
    block = test::styBlock({a, b, c});
    out = StyBlkPut(0, 5, src, 1, block);
    EXPECT_EQ(out.result, StyPutDone);
    EXPECT_EQ(block, test::styBlock({a, e, c}));

    // Without the built-in empty style, emptying (and putting an absent source) is refused
    // with result 3 and changes nothing.
    StyBuiltinBuf.clear();
    const QByteArray whole = test::styBlock({a, b, c});
    block = whole;
    out = StyBlkPut(1, 0, QByteArray(), 1, block);
    EXPECT_EQ(out.result, StyPutGroupTooLong);
    EXPECT_EQ(out.mode, 1);
    EXPECT_EQ(block, whole);
    EXPECT_EQ(StyBlkPut(0, 5, src, 1, block).result, StyPutGroupTooLong);
    EXPECT_EQ(block, whole);
}

TEST(StyBlock, PositionsAndNamesAroundAnAbsentEntry)
{
    QByteArray block = test::styBlock({test::style("A", 100), test::style("B", 200), test::style("C", 300)});
    block[24 + 4] = 0; // entry 1's length becomes 0 (its data stays)
    block[25 + 4] = 0;
    EXPECT_EQ(StyBlkEntryPos(0, block), 225);
    EXPECT_EQ(StyBlkEntryPos(1, block), 325);
    EXPECT_EQ(StyBlkEntryPos(2, block), 0);
    EXPECT_EQ(StyBlkEntryName(1, block), "B");
    EXPECT_EQ(StyBlkEntryName(2, block), "B"); // the next data at the summed position
    const QByteArray doc = test::docWithBlock(19, block);
    EXPECT_EQ(ArrDocStyEntryPos(0, doc), 42847);
    EXPECT_EQ(ArrDocStyEntryPos(2, doc), 0);
    EXPECT_EQ(ArrDocStyEntryLen(2, doc), 300);
    EXPECT_EQ(StyDocEntryName(2, doc), "B");
    EXPECT_EQ(StyDocUsedLen(doc), 324);
    // Past the data, names are empty.
    EXPECT_EQ(StyBlkEntryName(15, test::styBlock({test::style("A", 100)})), "");
}

TEST(StyBlock, GroupCountTrimAndAnyUsedInDocuments)
{
    for (const int kind : {WinKindStyFile, WinKindStyNew, 19, 20}) {
        SCOPED_TRACE(kind);
        // The new style file: four "- empty -" styles; entry 15's name reads as empty.
        QByteArray doc = test::docWithBlock(kind, test::emptyTemplate());
        EXPECT_EQ(StyDocGrpCount(doc), 4);
        EXPECT_EQ(StyDocUsedLen(doc), 4928);
        QByteArray trimmed = doc;
        EXPECT_EQ(StyDocGrpTrim(trimmed), 0);
        EXPECT_EQ(trimmed, doc);
        if (kind == 19 || kind == 20) {
            EXPECT_EQ(StyDocAnyUsed(doc), 0);
        }

        // Groups 2 and 3 only hold "- empty -" styles.
        std::vector<QByteArray> styles;
        for (int i = 0; i < 16; ++i)
            styles.push_back(test::style(i == 5 ? "Used" : "- empty -", 30));
        doc = test::docWithBlock(kind, test::styBlock(styles));
        EXPECT_EQ(StyDocGrpCount(doc), 2);
        if (kind == 19 || kind == 20) {
            EXPECT_EQ(StyDocAnyUsed(doc), 1);
        }
        trimmed = doc;
        EXPECT_EQ(StyDocGrpTrim(trimmed), 0);
        const int start = StyDocBlockStart(doc);
        EXPECT_EQ(trimmed.size(), start - 1 + 224 + 8 * 30);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(StyBlkEntryLen(i, StyDocBlock(trimmed)), i < 8 ? 30 : 0);

        // No named style anywhere: nothing changes, result 1.
        for (auto& s : styles)
            s = test::style("- empty -", 30);
        doc = test::docWithBlock(kind, test::styBlock(styles));
        trimmed = doc;
        EXPECT_EQ(StyDocGrpCount(doc), 0);
        EXPECT_EQ(StyDocGrpTrim(trimmed), 1);
        EXPECT_EQ(trimmed, doc);
    }
    // An arrangement document without a companion block: every name is "-empty-".
    QByteArray unlinked = test::docWithBlock(19, test::emptyTemplate());
    unlinked[8] = '\0';
    EXPECT_EQ(StyDocEntryName(7, unlinked), "-empty-");
    EXPECT_EQ(StyDocGrpCount(unlinked), 4);
    // A style window ignores that character.
    QByteArray styWin = test::docWithBlock(WinKindStyFile, test::emptyTemplate());
    styWin[8] = '\0';
    EXPECT_EQ(StyDocEntryName(0, styWin), "- empty -");
}

TEST(StyBlock, RowsOfTheStyleList)
{
    EXPECT_EQ(StyIdxToSlot(0), 0);
    EXPECT_EQ(StyIdxToSlot(3), 3);
    EXPECT_EQ(StyIdxToSlot(4), 5);
    EXPECT_EQ(StyIdxToSlot(15), 18);
    EXPECT_EQ(StyIdxToSlot(16), -1);
    EXPECT_EQ(StyIdxToSlot(-1), -1);
}

namespace {

// Sets entry k's length in a bare block without touching its data.
void setLen(QByteArray& block, int k, int len)
{
    block[24 + 4 * k] = static_cast<char>(len & 0xFF);
    block[25 + 4 * k] = static_cast<char>(len >> 8);
}

// The styles given, then lengths of `stale` bytes for the entries from `from` on with no data
// behind them: a table left over from a file whose later styles were removed.
QByteArray withStaleLengths(const std::vector<QByteArray>& styles, int from, int stale)
{
    QByteArray block = test::styBlock(styles);
    for (int k = from; k < 16; ++k)
        setLen(block, k, stale);
    return block;
}

std::vector<int> lensOf(const QByteArray& block)
{
    std::vector<int> lens;
    for (int k = 0; k < 16; ++k)
        lens.push_back(StyBlkEntryLen(k, block));
    return lens;
}

} // namespace

TEST(StyBlock, FillingTheFirstAbsentEntryClearsTheLengthsBehindItThatHaveNoData)
{
    BuiltinGuard builtin;
    const QByteArray a = test::style("A", 400, 'a');
    const QByteArray b = test::style("B", 400, 'b');
    const QByteArray c = test::style("C", 400, 'c');
    const QByteArray d = test::style("D", 300, 'd');
    const QByteArray n = test::style("New", 400, 'n');
    const QByteArray e = test::emptyTemplate().mid(224, 1176);
    const QByteArray src = test::styBlock({n});
    // Three styles, entry 3 absent, entries 4..15 listing 60000 bytes each with nothing
    // behind them: 1424 bytes, which a reader takes (it stops at entry 3).
    const QByteArray holed = withStaleLengths({a, b, c}, 4, 60000);
    ASSERT_EQ(holed.size(), 1424);
    ASSERT_EQ(StyBlkUsedLen(holed), 1424);
    // Entry 2 absent, entry 3 a whole style behind it, entries 4..15 without data.
    QByteArray holedWhole = withStaleLengths({a, b, d}, 4, 60000);
    setLen(holedWhole, 2, 0);
    setLen(holedWhole, 3, 300);
    // A gap in group 1 whose stale lengths alone would make the group too long.
    const QByteArray holedGroup1 = withStaleLengths({a, b, c, d, a}, 6, 60000);

    struct Case {
        const char* name;
        QByteArray block;
        int mode, dst;
        int outMode;
        std::vector<QByteArray> expected; // the styles afterwards, the entries after them absent
    };
    const Case cases[] = {
        {"a paste into the gap", holed, 0, 3, 3, {a, b, c, n}},
        {"a paste behind the gap goes into it", holed, 0, 9, 3, {a, b, c, n}},
        {"find mode (an arrangement paste)", holed, 0, 100, 3, {a, b, c, n}},
        {"a cut of the gap (the empty style)", holed, 1, 3, 3, {a, b, c, e}},
        {"a whole style behind the gap is kept", holedWhole, 0, 2, 2, {a, b, n, d}},
        {"stale lengths count in no group", holedGroup1, 0, 5, 5, {a, b, c, d, a, n}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        QByteArray block = t.block;
        const StyPutOutcome out = StyBlkPut(t.mode, 0, src, t.dst, block);
        EXPECT_EQ(out.result, StyPutDone);
        EXPECT_EQ(out.mode, t.outMode);
        EXPECT_EQ(block, test::styBlock(t.expected));
        EXPECT_EQ(StyBlkUsedLen(block), block.size()) << "every listed style is there";
    }
    // The holed block before any put (the save of a file that was not changed) is left alone.
    QByteArray doc = test::docWithBlock(WinKindStyFile, holed);
    EXPECT_FALSE(StyDocClearUnheld(doc));
    EXPECT_EQ(StyDocBlock(doc), holed);
    // A put that fills no gap leaves the table behind the gap as it is.
    QByteArray block = holed;
    ASSERT_EQ(StyBlkPut(0, 0, src, 1, block).result, StyPutDone);
    EXPECT_EQ(lensOf(block), lensOf(withStaleLengths({a, n, c}, 4, 60000)));
}

TEST(StyBlock, APutNeverMovesStylesBeyondThePartOfAFileThatIsRead)
{
    BuiltinGuard builtin;
    // Three groups of 96000 bytes each (a file may bring groups over the limit in), group 3
    // empty: 288224 bytes, read whole (289800 are read).
    std::vector<QByteArray> styles;
    for (int k = 0; k < 12; ++k)
        styles.push_back(test::style("S" + QByteArray::number(k), 24000));
    const QByteArray big = test::styBlock(styles);
    ASSERT_EQ(big.size(), 288224);
    // 1576 bytes more still end at the last byte read.
    QByteArray block = big;
    EXPECT_EQ(StyBlkPut(0, 0, test::styBlock({test::style("Fits", 1576)}), 12, block).result, StyPutDone);
    EXPECT_EQ(block.size(), StyReadMax);
    // One more byte could not be read back: refused, nothing changed.
    block = big;
    const StyPutOutcome out = StyBlkPut(0, 0, test::styBlock({test::style("Over", 1577)}), 12, block);
    EXPECT_EQ(out.result, StyPutGroupTooLong);
    EXPECT_EQ(block, big);
}
