#include "base/messages.h"
#include "files/filestate.h"
#include "files/stylefile.h"
#include "fixtures.h"
#include "support/recordingmessageboxes.h"

#include <QDir>
#include <sys/stat.h>

using namespace v40;
using v40::test::RecordingMessageBoxes;
using v40::test::TempFolder;

namespace {

// A style window document (kind 23) for the file dir/name (without ".sty").
QByteArray styDoc(const TempFolder& dir, const QString& name, const QByteArray& block)
{
    return test::docWithBlock(WinKindStyFile, block, dir.path(name).toUtf8());
}

} // namespace

TEST(StyFileSave, WritesTheUsedBlockRoundedUpToFourBytes)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    // Used length 5000: 1250 records of 4 bytes.
    const QByteArray exact = test::styBlock({test::style("A", 4776)});
    ASSERT_EQ(StyBlkUsedLen(exact), 5000);
    StySaveOutcome out = StyFileSave(styDoc(dir, "exact", exact));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(dir.read("exact.sty"), exact);
    EXPECT_EQ(FilePath, dir.path("exact.sty"));

    // Used length 5001: 1251 records, the last the block's last byte and three blanks.
    const QByteArray odd = test::styBlock({test::style("A", 4777, 'q')});
    out = StyFileSave(styDoc(dir, "odd", odd));
    const QByteArray written = dir.read("odd.sty");
    ASSERT_EQ(written.size(), 5004);
    EXPECT_EQ(written.left(5001), odd);
    EXPECT_EQ(written.mid(5001), "   ");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(StyFileSave, OverwritingLeavesNoTailOfTheOldFile)
{
    TempFolder dir;
    dir.write("s.sty", QByteArray(20000, 'Z'));
    const QByteArray block = test::styBlock({test::style("Short", 100)});
    EXPECT_EQ(StyFileSave(styDoc(dir, "s", block)).result, 0);
    EXPECT_EQ(dir.read("s.sty"), block);
    // An existing file whose extension is in capitals is replaced under its own name.
    dir.write("caps.STY", QByteArray(20000, 'Z'));
    EXPECT_EQ(StyFileSave(styDoc(dir, "caps", block)).result, 0);
    EXPECT_EQ(dir.read("caps.STY"), block);
    EXPECT_FALSE(dir.exists("caps.sty"));
}

TEST(StyFileSave, GroupsNotInUseAreTrimmed)
{
    TempFolder dir;
    // Group 0 and group 1 hold named styles; groups 2 and 3 only "- empty -" ones.
    std::vector<QByteArray> styles;
    for (int i = 0; i < 16; ++i)
        styles.push_back(test::style(i < 6 ? QByteArray("Style ") + QByteArray::number(i) : "- empty -", 40 + i));
    const QByteArray block = test::styBlock(styles);
    const QByteArray doc = styDoc(dir, "trim", block);
    const StySaveOutcome out = StyFileSave(doc);
    ASSERT_EQ(out.result, 0);

    int used = 224;
    for (int i = 0; i < 8; ++i)
        used += 40 + i;
    const QByteArray written = dir.read("trim.sty");
    ASSERT_EQ(written.size(), (used + 3) / 4 * 4);
    EXPECT_EQ(written.left(24 + 32), block.left(24 + 32)); // header and the rows of entries 0..7
    for (int i = 8; i < 16; ++i) {
        EXPECT_EQ(StyBlkEntryLen(i, written), 0) << i;
        EXPECT_EQ(written[22 + 4 * i], block[22 + 4 * i]) << "carried bytes stay";
    }
    EXPECT_EQ(written.mid(224, used - 224), block.mid(224, used - 224));
    // The trimmed document comes back to the caller, cut after the used part.
    EXPECT_EQ(out.doc.size(), StyWinBlockStart - 1 + used);
    EXPECT_EQ(StyDocBlock(out.doc), written.left(used));
}

TEST(StyFileSave, WhatItWritesTheReaderTakes)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    const QByteArray a = test::style("A", 400, 'a');
    const QByteArray b = test::style("B", 400, 'b');
    const QByteArray c = test::style("C", 400, 'c');
    const QByteArray d = test::style("D", 400, 'd');
    // Lengths of 60000 for the entries from `from` on, with no data behind them.
    const auto stale = [](QByteArray block, int from) {
        for (int k = from; k < 16; ++k) {
            block[24 + 4 * k] = static_cast<char>(60000 & 0xFF);
            block[25 + 4 * k] = static_cast<char>(60000 >> 8);
        }
        return block;
    };
    struct Case {
        const char* name;
        QByteArray block;
        QByteArray written; // what the file holds afterwards
    };
    const Case cases[] = {
        // Entry 3 absent: the reader stops there and takes the file, so it is written as it is.
        {"a gap before the stale lengths", stale(test::styBlock({a, b, c}), 4), stale(test::styBlock({a, b, c}), 4)},
        // The gap filled (as a paste did before): the lengths without data are cleared.
        {"no gap before them", stale(test::styBlock({a, b, c, d}), 4), test::styBlock({a, b, c, d})},
        {"a whole block", test::styBlock({a, b}), test::styBlock({a, b})},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const QByteArray doc = styDoc(dir, "s", t.block);
        ASSERT_EQ(StyFileSave(doc).result, 0);
        EXPECT_EQ(dir.read("s.sty"), t.written);
        EXPECT_EQ(StyFileRead(dir.path("s.sty")), StyBsqReadOk);
        EXPECT_EQ(StyData, t.written);
        // An arrangement document's companion block is written the same way.
        ASSERT_EQ(StyFileSave(test::docWithBlock(19, t.block, dir.path("s").toUtf8())).result, 0);
        EXPECT_EQ(dir.read("s.sty"), t.written);
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(StyFileSave, AReadOnlyFileIsNotReplaced)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    const QString path = dir.write("ro.sty", "old");
    ::chmod(QFile::encodeName(path).constData(), 0444);
    EXPECT_EQ(StyFileSave(styDoc(dir, "ro", test::styBlock({test::style("A", 50)}))).result, 1);
    EXPECT_EQ(dir.read("ro.sty"), "old");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(17, {}));
}

TEST(StyFileDelete, DeletesTheCompanionFileAndAMissingOneIsNoError)
{
    TempFolder dir;
    dir.write("c.sty", "x");
    const QByteArray doc = test::docWithBlock(19, QByteArray(), dir.path("c").toUtf8());
    EXPECT_EQ(StyFileDelete(doc), 0);
    EXPECT_FALSE(dir.exists("c.sty"));
    EXPECT_EQ(StyFileDelete(doc), 0);
    // A document without a path deletes nothing.
    EXPECT_EQ(StyFileDelete(QByteArray(300, ' ')), 0);
}
