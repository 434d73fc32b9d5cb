/*
 * Checks the built-in name tables: program pages and drum kits as 16-byte padded fields, style
 * names by index, and the map between global function positions and their codes. Indexes or pages
 * out of range give an empty result rather than failing.
 */
#include "base/factorytables.h"

#include <gtest/gtest.h>
#include <set>

using namespace v40;

TEST(FactoryTables, ProgramPagesAndDrumKits)
{
    // A valid page is 1024 bytes, 64 names of 16 bytes. Pages 3 and 9 lie outside the range and
    // come back empty.
    for (int page = PrgNamePageA; page <= PrgNamePageE; ++page)
        EXPECT_EQ(PrgNameTable(page).size(), 1024) << page;
    EXPECT_TRUE(PrgNameTable(3).isEmpty());
    EXPECT_TRUE(PrgNameTable(9).isEmpty());
    EXPECT_EQ(PrgNameTable(6).left(16), QByteArray("90's Piano      "));
    EXPECT_EQ(PrgNameField(6, 63), QByteArray("Stz<Brass       "));
    // Field 63 of a page is its bytes 16 * 63 = 1008 to 1023, the last name. Field 64 is past the
    // end.
    EXPECT_EQ(PrgNameTable(8).mid(16 * 63, 16), PrgNameField(8, 63));
    EXPECT_TRUE(PrgNameField(4, 64).isEmpty());

    // 256 bytes hold 16 kits, indexes 0 to 15, so index 16 is empty.
    EXPECT_EQ(DrumKitNames().size(), 256);
    EXPECT_EQ(DrumKitName(11), QByteArray("Latin Perc. Kit "));
    EXPECT_EQ(DrumKitNames().mid(16 * 15, 16), QByteArray("(User 2)        "));
    EXPECT_TRUE(DrumKitName(16).isEmpty());
}

TEST(FactoryTables, StyleNamesAreLatin1)
{
    EXPECT_EQ(StyleNames(0), QByteArray("8 Beat 1        "));
    EXPECT_EQ(StyleNames(61), QByteArray("Tikytikit\xE0      "));
    EXPECT_EQ(StyleNames(61).size(), 16);
    EXPECT_EQ(StyleNames(127), QByteArray("New Age         "));
    EXPECT_TRUE(StyleNames(128).isEmpty());
    EXPECT_TRUE(StyleNames(-1).isEmpty());
}

TEST(FactoryTables, GlobalFunctionMap)
{
    EXPECT_EQ(GblParamMap(22), 19);
    EXPECT_EQ(GblParamText(22), "VARIATION UP");
    EXPECT_EQ(GblParamMap(25), 22);
    EXPECT_EQ(GblParamMap(3), 47);
    EXPECT_EQ(GblParamMap(51), 53);
    EXPECT_EQ(GblParamText(51), "A/B FADER");
    EXPECT_EQ(GblParamMap(52), -1);
    // The map yields 52 distinct codes with 35 and 36 never used, so GblParamPosition has no
    // position for them.
    std::set<int> codes;
    for (int position = 0; position < GblParamCount; ++position)
        codes.insert(GblParamMap(position));
    EXPECT_EQ(codes.size(), 52u);
    EXPECT_EQ(codes.count(35) + codes.count(36), 0u);
    EXPECT_EQ(GblParamPosition(47), 3);
    EXPECT_EQ(GblParamPosition(35), -1);
}
