#include "files/bsqfile.h"
#include "files/dbarrfile.h"
#include "files/filemagic.h"
#include "fixtures.h"

using namespace v40;

namespace {

// A backing-sequence image with the given chain of 171 indexes (170 track indexes and the
// end index) and `units` units of event data, all zero.
QByteArray bsqWithChain(const std::vector<int>& chain, int units)
{
    QByteArray b = test::bsqImage(BsqEventOffset + 16 * units);
    b.replace(BsqEventOffset, 16 * units, QByteArray(16 * units, '\0'));
    for (size_t i = 0; i < chain.size(); ++i) {
        b[BsqTrackTabOffset + 2 * static_cast<int>(i)] = static_cast<char>(chain[i] & 0xFF);
        b[BsqTrackTabOffset + 2 * static_cast<int>(i) + 1] = static_cast<char>(chain[i] >> 8);
    }
    return b;
}

// The chain where every track of every song has `span` units, from index `first`.
std::vector<int> evenChain(int first, int span)
{
    std::vector<int> chain;
    for (int i = 0; i <= 170; ++i)
        chain.push_back(first + span * i);
    return chain;
}

int trackSize(const QByteArray& image, int s, int j)
{
    return BsqTrackSizes(image, s)[j - 1];
}

QByteArray dbWith(const std::vector<QByteArray>& names)
{
    QByteArray db = DBArrEmptyImage("/music/arr");
    int id = DBArrIdFirst;
    for (size_t i = 0; i < names.size(); ++i, ++id) {
        const int off = DBArrSlotOffset(DBArrSlotFirst + static_cast<int>(i));
        db.replace(off, 24, bytes::padRight(names[i], 24, ' '));
        db[off + 24] = static_cast<char>(id & 0xFF);
        db[off + 25] = static_cast<char>(id >> 8);
        db[DBArrIdTableOffset + id - DBArrIdFirst] = 1;
    }
    return db;
}

} // namespace

TEST(BsqFile, TrackSizesCountGroupsUpToTheLastNonZeroOne)
{
    // Every track spans 2 units (32 bytes, 8 groups), starting at index 100.
    QByteArray b = bsqWithChain(evenChain(100, 2), 340);
    EXPECT_EQ(BsqUnitCount(b), 340);
    // Song 0 track 1 (d = 2) whose last 12 bytes are zero: byte 19 ends group 5.
    b[BsqEventOffset + 19] = 1;
    EXPECT_EQ(trackSize(b, 0, 1), 5);
    EXPECT_EQ(trackSize(b, 0, 2), 0);
    // A 3-unit track whose byte 27 is set and whose last 20 bytes are zero: 7 groups.
    QByteArray c = bsqWithChain({0, 3, 3}, 10);
    c[BsqEventOffset + 27] = 9;
    EXPECT_EQ(trackSize(c, 0, 1), 7);
    // Equal indexes: span 0, size 0.
    EXPECT_EQ(BsqTrackSpan(c, 0, 2), 0);
    EXPECT_EQ(trackSize(c, 0, 2), 0);

    // Song sizes and positions.
    QByteArray d = bsqWithChain(evenChain(0, 1), 170);
    d[BsqEventOffset + 16 * 17 * 5 + 3] = 1; // song 5, track 1, group 0
    EXPECT_EQ(BsqSongOffset(d, 5), BsqEventOffset + 16 * 17 * 5);
    EXPECT_EQ(BsqSongSizes(d)[5], 1);
    EXPECT_EQ(BsqSongSizes(d)[4], 0);
    // Song 9's last track ends at the end index.
    QByteArray e = bsqWithChain(evenChain(0, 1), 171);
    e[BsqEndIndexOffset] = static_cast<char>(172);
    e[BsqEventOffset + 16 * 169 + 20] = 1;
    EXPECT_EQ(BsqNextIndex(e, 9, 17), 172);
    EXPECT_EQ(BsqTrackSpan(e, 9, 17), 3);
    EXPECT_EQ(trackSize(e, 9, 17), 6);
}

TEST(BsqFile, ADamagedTableNeverReadsOutsideTheImage)
{
    // A track that claims 65535 units in an image of 2 units: only what is there counts.
    QByteArray b = bsqWithChain({0, 65535}, 2);
    b[BsqEventOffset + 31] = 5;
    EXPECT_EQ(trackSize(b, 0, 1), 8);
    // A song said to start before the event data counts only the event data.
    std::vector<int> chain(17, 10); // song 0: no units
    chain.push_back(4);             // song 1 track 1, 6 units before song 0
    chain.push_back(20);
    QByteArray c = bsqWithChain(chain, 30);
    EXPECT_EQ(BsqSongOffset(c, 1), BsqEventOffset - 96);
    c[BsqEventOffset] = 1;
    EXPECT_EQ(trackSize(c, 1, 1), 25);
    // An image shorter than its tables: indexes read as 0, names shorter or empty.
    const QByteArray tiny = test::bsqImage(100).left(30);
    EXPECT_EQ(BsqTrackIndex(tiny, 9, 17), 0);
    EXPECT_EQ(BsqSongName(tiny, 0).size(), 10);
    EXPECT_EQ(BsqSongName(tiny, 1), "");
    EXPECT_EQ(BsqUnitCount(tiny), 0);
    EXPECT_EQ(BsqSongSizes(tiny)[3], 0);
    EXPECT_EQ(BsqTrackIndex(tiny, 10, 1), 0);
    EXPECT_EQ(BsqTrackLabel(1), "ATr:");
    EXPECT_EQ(BsqTrackLabel(9), "ETr1:");
    EXPECT_EQ(BsqTrackLabel(16), "ETr8:");
    EXPECT_EQ(BsqTrackLabel(17), "Tempo:");
    EXPECT_EQ(BsqTrackLabel(5), "");
}

TEST(BsqFile, ATableThatGoesBackwardsIsReadFromTheRunningPosition)
{
    // Song 0: track 1 has 2 units, track 2 points back (-1), track 3 has 2 units; song 1
    // starts one unit back again (song 0's track 17: -1) and its track 1 has 3 units.
    std::vector<int> chain{0, 2, 1};
    chain.resize(17, 3);
    chain.push_back(2);
    chain.resize(171, 5);
    QByteArray b = bsqWithChain(chain, 7);
    b[BsqEventOffset + 16 * 3] = 1;     // unit 3, group 0
    b[BsqEventOffset + 16 * 6 + 8] = 1; // unit 6, group 2
    // The songs read in order: song 0's track 3 holds units 2-3 (not 1-2, where its index
    // points), song 1's track 1 units 4-6.
    EXPECT_EQ(trackSize(b, 0, 1), 0);
    EXPECT_EQ(trackSize(b, 0, 2), 0);
    EXPECT_EQ(trackSize(b, 0, 3), 5);
    const std::array<int, BsqSongCount> songs{5, 11};
    EXPECT_EQ(BsqSongSizes(b), songs);
    // The tracks of the song chosen are read from where the song says it starts: song 1 at
    // unit 2.
    EXPECT_EQ(BsqSongOffset(b, 1), BsqEventOffset + 16 * 2);
    EXPECT_EQ(trackSize(b, 1, 1), 5);
    EXPECT_EQ(trackSize(b, 1, 2), 0);
}

TEST(DBArrFile, LayoutOfANewDatabase)
{
    const QByteArray db = DBArrEmptyImage("/music/arr");
    ASSERT_EQ(db.size(), DBArrFileSize);
    EXPECT_EQ(db.left(8), "d40DBArr");
    EXPECT_EQ(db.mid(8, 18), QByteArray(18, '\0'));
    for (const int k : {2, 3, 999}) {
        EXPECT_EQ(db.mid(DBArrSlotOffset(k), 26), QByteArray(1, '\0') + QByteArray(23, ' ') + QByteArray(2, '\0')) << k;
        EXPECT_TRUE(DBArrSlotIsEmpty(db, k == 2 ? 3 : k));
    }
    EXPECT_EQ(DBArrSlotOffset(999) + 26, DBArrIdTableOffset);
    EXPECT_EQ(db.mid(DBArrIdTableOffset, 997), QByteArray(997, '\0'));
    EXPECT_EQ(DBArrWorkFolder(db), "/music/arr");
    EXPECT_EQ(db.mid(DBArrFolderOffset + 10), QByteArray(240, ' '));
    EXPECT_EQ(DBArrEntryCount(db), 0);
    EXPECT_EQ(DBArrFirstFreeId(db), 3);
    EXPECT_EQ(DBArrInsertSlot(db, "First"), 3);
}

TEST(DBArrFile, NamesAreOrderedInCapitals)
{
    const QByteArray db = dbWith({"ALPHA", "beta", "Gamma"});
    EXPECT_EQ(DBArrEntryCount(db), 3);
    EXPECT_EQ(DBArrSlotName(db, 4), bytes::padRight("beta", 24, ' '));
    EXPECT_EQ(DBArrSlotId(db, 5), 5);
    EXPECT_TRUE(DBArrIdInUse(db, 5));
    EXPECT_FALSE(DBArrIdInUse(db, 6));
    // Beta2 goes into slot 5, before Gamma; Zeta after everything; Aaa first.
    EXPECT_EQ(DBArrInsertSlot(db, "Beta2"), 5);
    EXPECT_EQ(DBArrInsertSlot(db, "Zeta"), 6);
    EXPECT_EQ(DBArrInsertSlot(db, "Aaa"), 3);
    // Names compare in capitals without trailing blanks; a prefix sorts first.
    EXPECT_EQ(DBArrFindName(db, "GAMMA  "), 5);
    EXPECT_EQ(DBArrFindName(db, "Delta"), 0);
    EXPECT_LT(DBArrNameCompare("beta", "Beta2"), 0);
    EXPECT_EQ(DBArrNameCompare("\xe9t\xe9", "\xc9T\xc9"), 0); // Latin-1 letters too
    EXPECT_EQ(DBArrFirstFreeId(db), 6);
}

TEST(DBArrFile, AFullDatabaseHasNoFreeSlotOrId)
{
    std::vector<QByteArray> names;
    for (int i = 0; i < 997; ++i)
        names.push_back("N" + QByteArray::number(1000 + i));
    const QByteArray db = dbWith(names);
    EXPECT_EQ(DBArrEntryCount(db), 997);
    EXPECT_EQ(DBArrInsertSlot(db, "N9999"), 0);
    EXPECT_EQ(DBArrFirstFreeId(db), 0);
    EXPECT_EQ(DBArrFindName(db, "n1996"), 999);
    // Slots outside 3..999 and past the image are empty and have no name.
    EXPECT_TRUE(DBArrSlotIsEmpty(db, 1000));
    EXPECT_EQ(DBArrSlotName(db.left(100), 5), "");
    EXPECT_EQ(DBArrSlotId(db.left(100), 5), 0);
}
