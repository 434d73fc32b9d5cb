// What the backing-sequence window shows of an image: names, song sizes, track values.
#include "global/bsqview.h"

#include "bsqimage.h"

#include <gtest/gtest.h>

using namespace v40;
using test::BsqUnits;

TEST(BsqView, SongsAndTracksOfASmallFile)
{
    QByteArray image = test::BsqImageOf({
        {{0, 1}, BsqUnits(3, {27})},  // 12 groups, the last 5 empty: 7
        {{0, 2}, BsqUnits(1)},        // one empty unit: 0
        {{0, 9}, BsqUnits(2, {31})},  // 8
        {{0, 17}, BsqUnits(1, {0})},  // 1
        {{5, 16}, BsqUnits(1, {4})},  // 2
    });
    image[BsqSongRecOffset + 3] = '\0'; // a name cut by a zero byte
    EXPECT_EQ(BsqSongRowText(image, 0), "Son");
    EXPECT_EQ(BsqSongRowText(image, 9), "Song 9    ");

    EXPECT_EQ(BsqSongSizeText(image, 0), " 16");
    EXPECT_EQ(BsqSongSizeText(image, 5), " 2");
    EXPECT_EQ(BsqSongSizeText(image, 4), " 0");
    const std::pair<int, QString> song0[] = {{1, " 7"}, {2, " 0"}, {3, " 0"}, {9, " 8"}, {10, " 0"}, {17, " 1"}};
    for (const auto& [j, text] : song0)
        EXPECT_EQ(BsqTrackValueText(image, 0, j), text) << j;
    EXPECT_EQ(BsqTrackValueText(image, 5, 16), " 2");
    EXPECT_EQ(BsqTrackValueText(image, 5, 1), " 0");

    // A table that runs backwards shows the span itself.
    test::BsqSetIndex(image, 0, 3, 9);
    EXPECT_EQ(BsqTrackValueText(image, 0, 2), " 18"); // up to song 5's data
    EXPECT_EQ(BsqTrackValueText(image, 0, 3), "-5");
}

TEST(BsqView, ASongStartingOutsideTheImageIsEmpty)
{
    QByteArray image = test::BsqImageOf({{{0, 1}, BsqUnits(4, {5})}, {{6, 1}, BsqUnits(2, {3})}});
    // Song 6 said to start far past the end; song 2 before the image's start.
    test::BsqSetIndex(image, 6, 1, 40000);
    EXPECT_FALSE(BsqSongInImage(image, 6));
    EXPECT_EQ(BsqSongSizeText(image, 6), " 0");
    for (int j = 1; j <= BsqTrackCount; ++j)
        EXPECT_EQ(BsqTrackValueText(image, 6, j), "") << j;

    test::BsqSetIndex(image, 0, 1, 300); // every other song now starts before offset 0
    test::BsqSetIndex(image, 0, 2, 300);
    EXPECT_FALSE(BsqSongInImage(image, 2));
    EXPECT_EQ(BsqSongSizeText(image, 2), " 0");
    EXPECT_EQ(BsqTrackValueText(image, 2, 17), "");

    // A last song without data starts exactly at the end: an empty song, shown as one.
    const QByteArray tight = test::BsqImageOf({{{0, 1}, BsqUnits(1, {0})}});
    EXPECT_TRUE(BsqSongInImage(tight, 9));
    EXPECT_EQ(BsqTrackValueText(tight, 9, 1), " 0");
}
