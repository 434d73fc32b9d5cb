// Style merges over random histories of one style file: the block a window last read or wrote,
// what another writer made of the file since, what the window made of its block. Whatever the
// history, no style either writer saved is lost and every row keeps playing its own style.
#include "files/arrrecord.h"
#include "files/filestate.h"
#include "files/styblock.h"
#include "files/stymerge.h"
#include "files/windoc.h"
#include "fixtures.h"

#include <random>

using namespace v40;

namespace {

// A random history: names are unique across all blocks ("S<n>"), so a style is known by name.
class History {
public:
    explicit History(unsigned seed) : rng_(seed) {}

    int below(int n) { return n <= 0 ? 0 : static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    QByteArray fresh()
    {
        return test::style("S" + QByteArray::number(next_++), 20 + below(200), static_cast<char>('a' + below(26)));
    }
    static QByteArray empty() { return test::style("- empty -", 1176); }

    // 1..16 entries, each a style or an empty one.
    std::vector<QByteArray> seen()
    {
        std::vector<QByteArray> styles(1 + below(16));
        for (QByteArray& s : styles)
            s = chance(60) ? fresh() : empty();
        return styles;
    }
    // Another writer's file since: entries replaced, emptied or filled, the file cut short
    // or made longer (a copy of another file).
    std::vector<QByteArray> other(std::vector<QByteArray> styles)
    {
        for (QByteArray& s : styles)
            if (chance(25))
                s = chance(70) ? fresh() : empty();
        if (chance(20))
            styles.resize(1 + below(static_cast<int>(styles.size())));
        while (chance(20) && styles.size() < 16)
            styles.push_back(chance(60) ? fresh() : empty());
        return styles;
    }
    // The window's changes: styles emptied, free entries filled.
    std::vector<QByteArray> window(std::vector<QByteArray> styles)
    {
        for (QByteArray& s : styles)
            if (chance(25))
                s = s == empty() ? fresh() : empty();
        while (chance(15) && styles.size() < 16)
            styles.push_back(fresh());
        return styles;
    }

private:
    std::mt19937 rng_;
    int next_ = 0;
};

// The bytes of entry k of a bare block, empty when it holds no style.
QByteArray Bytes(int k, const QByteArray& block)
{
    if (StyBlkEntryFree(k, block) || StyBlkEntryPos(k, block) == 0)
        return {};
    return block.mid(StyBlkEntryPos(k, block) - 1, StyBlkEntryLen(k, block));
}

// The entry of `block` that holds exactly `bytes`, -1 when none does.
int EntryHolding(const QByteArray& bytes, const QByteArray& block)
{
    for (int j = 0; j < StyEntryCount; ++j)
        if (!bytes.isEmpty() && Bytes(j, block) == bytes)
            return j;
    return -1;
}

class Merge : public ::testing::Test {
protected:
    void SetUp() override { StyBuiltinBuf = test::emptyTemplate(); }
    void TearDown() override { StyBuiltinBuf.clear(); }
};

} // namespace

TEST_F(Merge, AnArrangementWindowsMergeKeepsEveryStyleAndEveryRowsStyle)
{
    History h(63);
    int merged = 0;
    for (int round = 0; round < 1200; ++round) {
        SCOPED_TRACE(round);
        const std::vector<QByteArray> seenStyles = h.seen();
        const QByteArray seen = StyBlkImage(test::styBlock(seenStyles));
        const QByteArray disk = StyBlkImage(test::styBlock(h.other(seenStyles)));
        const QByteArray windowBlock = StyBlkImage(test::styBlock(h.window(seenStyles)));
        // Every named style of the window is played by a row; a few rows play entries that
        // hold no style (left from a file copied in).
        QByteArray doc = test::docWithBlock(WinArrFile, windowBlock);
        std::vector<std::pair<int, int>> rows; // row, entry
        for (int k = 0; k < StyEntryCount; ++k)
            if (!StyBlkEntryFree(k, windowBlock) || h.chance(10))
                rows.emplace_back(static_cast<int>(rows.size()), k);
        for (const auto& [row, entry] : rows) {
            ArrRecord r;
            r.setName("Row" + QByteArray::number(row));
            r.setStyleBank(1);
            r.setStyleNumber(entry);
            ArrRecordStore(doc, row, r, DocBodyPos);
        }
        const std::vector<int> changed = StyBlkChangedEntries(windowBlock, seen);
        const StyMergeResult res = ArrDocStyMerge(doc, changed, seen, disk);
        if (res.result != 0) {
            EXPECT_TRUE(res.result == 3 || res.result == 36);
            continue;
        }
        ++merged;
        const QByteArray out = StyDocBlock(res.doc);
        ASSERT_FALSE(StyBlkImage(out).isEmpty()) << "a block a style file can hold";
        const auto isChanged = [&](int k) { return std::find(changed.begin(), changed.end(), k) != changed.end(); };
        // Every style in the file stays where it is, unless the window emptied it or gave its
        // entry a style, and the other writer left that entry as the window found it.
        for (int k = 0; k < StyEntryCount; ++k) {
            if (!Bytes(k, disk).isEmpty() && !(isChanged(k) && StyBlkSameEntry(k, disk, seen))) {
                EXPECT_EQ(Bytes(k, out), Bytes(k, disk)) << "entry " << k;
            }
        }
        for (const auto& [row, entry] : rows) {
            const int now = ArrRecordOf(res.doc, row, DocBodyPos).userStyle();
            ASSERT_GE(now, 0);
            const QByteArray own = Bytes(entry, windowBlock);
            if (isChanged(entry) && !own.isEmpty()) {
                // A style the window brought in: the row plays it, or the file's style of its
                // name, as a paste into the file would.
                EXPECT_EQ(StyBlkEntryName(now, out), StyBlkEntryName(entry, windowBlock)) << "row " << row;
            } else {
                // Any other row keeps its entry and plays what the file holds there: its style
                // where it was, what the other writer put there, or none (what the window
                // emptied), never a style of the window's put in its place.
                EXPECT_EQ(now, entry) << "row " << row;
                if (!(isChanged(entry) && StyBlkSameEntry(entry, disk, seen))) {
                    EXPECT_EQ(Bytes(entry, out), Bytes(entry, disk)) << "row " << row;
                }
            }
        }
    }
    EXPECT_GT(merged, 400);
}

TEST_F(Merge, AStyleWindowsMergeKeepsEveryStyleAndNeverFillsAnEntryAFilePlays)
{
    History h(64);
    int merged = 0;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const std::vector<QByteArray> seenStyles = h.seen();
        const QByteArray seen = StyBlkImage(test::styBlock(seenStyles));
        const QByteArray disk = StyBlkImage(test::styBlock(h.other(seenStyles)));
        const QByteArray window = StyBlkImage(test::styBlock(h.window(seenStyles)));
        std::array<bool, StyEntryCount> played{};
        for (bool& p : played)
            p = h.chance(30);
        const std::vector<int> changed = StyBlkChangedEntries(window, seen);
        const StyWinMergeResult res = StyWinMerge(window, changed, seen, disk, played);
        if (res.result != 0) {
            EXPECT_TRUE(res.result == 3 || res.result == 36);
            continue;
        }
        ++merged;
        const QByteArray& out = res.block;
        ASSERT_FALSE(StyBlkImage(out).isEmpty()) << "a block a style file can hold";
        const auto isChanged = [&](int k) { return std::find(changed.begin(), changed.end(), k) != changed.end(); };
        for (int k = 0; k < StyEntryCount; ++k) {
            // Every style of the file stays, in its entry, unless the window changed that
            // entry and the other writer had left it as the window found it.
            if (!Bytes(k, disk).isEmpty() && !(isChanged(k) && StyBlkSameEntry(k, disk, seen))) {
                EXPECT_EQ(Bytes(k, out), Bytes(k, disk)) << "entry " << k;
            }
            // Every style the window gave an entry is in the file.
            if (isChanged(k) && !Bytes(k, window).isEmpty()) {
                EXPECT_GE(EntryHolding(Bytes(k, window), out), 0) << "entry " << k;
            }
            // An entry the arrangement file plays takes a style only where the window put it.
            if (played[k] && Bytes(k, disk).isEmpty() && !(isChanged(k) && !Bytes(k, window).isEmpty())) {
                EXPECT_TRUE(Bytes(k, out).isEmpty()) << "entry " << k;
            }
        }
    }
    EXPECT_GT(merged, 1000);
}
