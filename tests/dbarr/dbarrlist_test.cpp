/*
 * Tests the helpers behind the database list. They build the list rows and the count text from a
 * database image, name the file a row opens, shorten the working folder to fit a label width and
 * parse a typed full ID. The local Db builds images for these checks, and each test compares
 * helper results case by case.
 */
#include "dbarr/dbarrlist.h"
#include "files/dbarr.h"
#include "files/dbarrfile.h"
#include "platform/bytes.h"

#include <gtest/gtest.h>

using namespace v40;

namespace {

// Fills one slot per entry, starting at slot 3. Each slot gets the name padded with spaces to 24
// bytes, then the ID low byte at offset 24 and the high byte at 25, so ID 999 (0x3E7) gives 0xE7
// then 0x03. Unlike the fixture's Db, it marks nothing in the ID table.
QByteArray Db(const std::vector<std::pair<QByteArray, int>>& entries)
{
    QByteArray db = DBArrEmptyImage(QStringLiteral("/music/arr"));
    int k = 3;
    for (const auto& [name, id] : entries) {
        const int off = DBArrSlotOffset(k++);
        db.replace(off, 24, bytes::padRight(name, 24, ' '));
        db[off + 24] = static_cast<char>(id & 0xFF);
        db[off + 25] = static_cast<char>(id >> 8);
    }
    return db;
}

TEST(DBArrList, RowsAndCountOfTheDatabaseList)
{
    struct Case {
        const char* what;
        QByteArray image;
        QStringList rows; // after the two factory rows
    };
    QByteArray short1 = Db({{"Alpha", 3}});
    // One byte short of a whole image, so the list gives the factory rows only.
    short1.chop(1);
    const QByteArray full = [] {
        std::vector<std::pair<QByteArray, int>> e;
        // 997 entries with IDs 3 to 999, plus the two factory rows, make 999 rows, which equals
        // the 999 of the count text.
        for (int i = 0; i < 997; ++i)
            e.emplace_back("F" + QByteArray::number(i), 3 + i);
        return Db(e);
    }();
    const std::vector<Case> cases = {
        {"empty", Db({}), {}},
        {"small", Db({{"Alpha", 3}, {"beta two", 12}, {"Gamma", 999}}), {" 3\tAlpha.arr", " 12\tbeta two.arr", " 999\tGamma.arr"}},
        {"an ID 0 ends the list", Db({{"Alpha", 4}, {"Stop", 0}, {"After", 5}}), {" 4\tAlpha.arr"}},
        {"a name that is not UTF-8", Db({{"caf\xe9", 3}}), {QStringLiteral(" 3\tcaf\uFFFD.arr")}},
        {"not a database", short1, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList rows = DBArrListRows(c.image);
        // Every case, even no image or a damaged one, starts with the two factory rows.
        EXPECT_EQ(rows, QStringList({" 1\tArrA", " 2\tArrB"}) + c.rows);
    }
    const QStringList fullRows = DBArrListRows(full);
    EXPECT_EQ(fullRows.size(), 999);
    // The last row is entry i = 996, with ID 3 + 996 = 999.
    EXPECT_EQ(fullRows.last(), " 999\tF996.arr");
    EXPECT_EQ(DBArrCountText(fullRows.size()), " 999/999");
    EXPECT_EQ(DBArrCountText(2), " 2/999");
}

TEST(DBArrList, TheOpenCommandNamesTheRowsFile)
{
    EXPECT_EQ(DBArrRowFileName(" 1\tArrA"), "ArrA.arr");
    EXPECT_EQ(DBArrRowFileName(" 17\tSong.arr"), "Song.arr");
    // Only a lowercase ".arr" counts as the extension already there; any other case gets ".arr"
    // added.
    EXPECT_EQ(DBArrRowFileName(" 17\tSong.ARR"), "Song.ARR.arr");
    // Only the first tab splits the ID from the name.
    EXPECT_EQ(DBArrRowFileName(" 17\ta\tb.arr"), "a\tb.arr");
}

TEST(DBArrList, TheWorkingFolderIsCutFromTheLeftToFitItsLabel)
{
    const auto width = [](const QString& s) { return static_cast<int>(s.size()) * 10; }; // 10 per character
    EXPECT_EQ(DBArrDirShorten(QStringLiteral("/music/arr"), 100, width), "/music/arr");
    // Room 99 less 60 for the prefix: 3 characters fit, one fewer is shown.
    EXPECT_EQ(DBArrDirShorten(QStringLiteral("/music/arr"), 99, width), "/mu...rr");
    // 150 less 60 for "/ho..." leaves 90, so 9 characters fit and 8 are shown: "ngements".
    EXPECT_EQ(DBArrDirShorten(QStringLiteral("/home/user/music/arrangements"), 150, width), "/ho...ngements");
    // No room at all: the prefix only.
    EXPECT_EQ(DBArrDirShorten(QStringLiteral("/home/user/music"), 10, width), "/ho...");
    // An empty path gives empty text, not the prefix.
    EXPECT_EQ(DBArrDirShorten(QString(), 0, width), "");
}

TEST(DBArrList, TheFullIdIsParsedIntoFileAndArrangement)
{
    struct Case {
        QString text;
        bool valid;
        int fileId;
        int arrIndex;
    };
    // The last two digits are a bank and a number, each 1 to 8, and everything before them is the
    // file ID. arrIndex is (bank-1)*8 + (number-1), so "345" gives file 3 and index 2*8+3 = 28.
    // Spaces around the ID are trimmed, but a space inside, a 0 or 9 in the last two digits, more
    // than five characters or non-ASCII digits make it invalid.
    const std::vector<Case> cases = {
        {"111", true, 1, 0},      {"288", true, 2, 63},   {"311", true, 3, 0},     {"345", true, 3, 28},
        {" 99988 ", true, 999, 63}, {"  312", true, 3, 1}, {"1218", true, 12, 7},  {"011", true, 0, 0},
        {"", false, 0, 0},        {"   ", false, 0, 0},   {"12", false, 0, 0},     {"3a1", false, 0, 0},
        {"340", false, 0, 0},     {"349", false, 0, 0},   {"305", false, 0, 0},    {"395", false, 0, 0},
        {"3 11", false, 0, 0},    {"-311", false, 0, 0},  {"123456", false, 0, 0}, {QStringLiteral("3\u0661\u0661"), false, 0, 0},
    };
    for (const Case& c : cases) {
        const FindIDParsed p = FindIDParse(c.text);
        EXPECT_EQ(p.valid, c.valid) << c.text.toStdString();
        // The file and arrangement fields are checked only for IDs that parse.
        if (c.valid) {
            EXPECT_EQ(p.fileId, c.fileId) << c.text.toStdString();
            EXPECT_EQ(p.arrIndex, c.arrIndex) << c.text.toStdString();
        }
    }
}

} // namespace
