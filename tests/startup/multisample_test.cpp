/*
 * Tests the multisample name table and the built-in file images the start writes. A name file is a
 * run of 15-byte records (three-digit number, 12-byte name), scrambled as one stream with keys
 * from ByteShift7 starting at MultisampleSeed. MultisampleNamesFromImage unscrambles such an image
 * into the global MultisampleNames, keeping whole records up to 519 entries. MultisampleNamesRead
 * does the same from a file. The built-in images are checked byte by byte and are each read back
 * by the program's own reader without any message box.
 */
#include "base/multisample.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/stylefile.h"
#include "platform/bytes.h"
#include "startup/builtinfiles.h"
#include "support/recordingmessageboxes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace v40;

namespace {

// Builds one plain 15-byte record: the number zero-padded to three digits, then the name padded to
// 12 bytes. For example, 7 and "Name7" give "007" followed by "Name7" padded to 12 bytes.
QByteArray PlainRecord(int m, const char* name)
{
    return QByteArray::number(m).rightJustified(3, '0') + bytes::padRight(name, 12);
}

// Concatenates records 0 to records-1 named Name0, Name1 and so on, so the result is records*15
// bytes long.
QByteArray PlainFile(int records)
{
    QByteArray plain;
    for (int m = 0; m < records; ++m)
        plain += PlainRecord(m, qPrintable(QStringLiteral("Name%1").arg(m)));
    return plain;
}

class MultisampleTest : public ::testing::Test {
protected:
    // MultisampleNames is global, so each test empties it by loading an empty image, and no names
    // leak into the next test.
    void TearDown() override { MultisampleNamesFromImage({}); }
};

} // namespace

TEST_F(MultisampleTest, ByteShift7ShiftsDownAndFeedsBitsZeroAndThreeIntoBitSeven)
{
    struct Case {
        uint8_t in;
        uint8_t out;
    };
    // The fed-in bit is bit 0 XOR bit 3. For example, 0x08 shifts to 0x04 and gains bit 7, giving
    // 0x84. 0x09 has both bits set, so nothing is fed in and it becomes 0x04.
    const Case cases[] = {{0x01, 0x80}, {0x08, 0x84}, {0x09, 0x04}, {0x02, 0x01}, {0x00, 0x00}, {0xFF, 0x7F}};
    for (const Case& c : cases) {
        uint8_t s = c.in;
        EXPECT_EQ(ByteShift7(s), c.out) << int(c.in);
        EXPECT_EQ(s, c.out) << "the argument takes the new value";
    }
}

TEST_F(MultisampleTest, TheKeyStreamFromTheSeedNeverLeavesAByteAsItWas)
{
    // 217 distinct non-zero keys followed by a return to the seed show that the key stream repeats
    // with period 217 and never yields 0.
    uint8_t s = MultisampleSeed;
    std::set<uint8_t> seen;
    for (int i = 0; i < 217; ++i) {
        const uint8_t key = ByteShift7(s);
        EXPECT_NE(key, 0);
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 217u);
    EXPECT_EQ(s, MultisampleSeed) << "the cycle closes after 217 steps";
}

TEST_F(MultisampleTest, NamesAreUnscrambledAsOneStream)
{
    const QByteArray plain = PlainFile(3);
    const QByteArray file = MultisampleScramble(plain);
    // Every scrambled byte must differ from its plain byte.
    for (int i = 0; i < plain.size(); ++i)
        ASSERT_NE(file[i], plain[i]) << "byte " << i;

    MultisampleNamesFromImage(file);
    EXPECT_EQ(MultisampleNames[0], PlainRecord(0, "Name0"));
    EXPECT_EQ(MultisampleNames[2], PlainRecord(2, "Name2"));
    // Three records fill only entries 0 to 2, and entry 3 stays empty.
    EXPECT_TRUE(MultisampleNames[3].isEmpty());

    // Records moved around give other names, not the same names in another order.
    MultisampleNamesFromImage(file.mid(15, 15) + file.left(15));
    EXPECT_NE(MultisampleNames[0], PlainRecord(1, "Name1"));
    EXPECT_NE(MultisampleNames[1], PlainRecord(0, "Name0"));
}

TEST_F(MultisampleTest, OnlyWholeRecordsUpTo519AreUsed)
{
    struct Case {
        int bytes;
        int filled;
    };
    const QByteArray file = MultisampleScramble(PlainFile(520));
    // The cases trace the rule. 0 bytes give no entries. 14 bytes, less than one record, give
    // none. 82 bytes give 5 whole records, and the 7 trailing bytes are dropped. 520 records are
    // capped at 519 entries.
    for (const Case& c : {Case{0, 0}, Case{14, 0}, Case{15 * 5 + 7, 5}, Case{15 * 520, 519}}) {
        MultisampleNamesFromImage(file.left(c.bytes));
        for (int m = 0; m < MultisampleCount; ++m)
            ASSERT_EQ(MultisampleNames[m].isEmpty(), m >= c.filled) << c.bytes << " bytes, entry " << m;
    }
    EXPECT_EQ(MultisampleNames[518], PlainRecord(518, "Name518"));
}

TEST_F(MultisampleTest, AMissingFileLeavesTheNamesEmptyAndCreatesNothing)
{
    QTemporaryDir dir;
    // Names are loaded first, so the check shows that a failed read empties them rather than
    // merely finding them empty.
    MultisampleNamesFromImage(MultisampleScramble(PlainFile(2)));
    const QString path = dir.filePath("d40Multisample");
    EXPECT_FALSE(MultisampleNamesRead(path));
    EXPECT_TRUE(MultisampleNames[0].isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(MultisampleTest, TheBuiltInFileReadsAsNumberedBlankNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("d40Multisample");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(BuiltinMultisampleImage());
    f.close();
    // 519 records of 15 bytes make 7785 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 519 * 15);

    EXPECT_TRUE(MultisampleNamesRead(path));
    EXPECT_EQ(MultisampleNames[0], QByteArray("000            "));
    EXPECT_EQ(MultisampleNames[518], QByteArray("518            "));
}

// The arrangement image is a 32-byte header followed by 64 zeroed 164-byte slots: 32 + 64*164 =
// 10528 bytes.
TEST(BuiltinFiles, ImagesHaveTheSizesAndHeadersOfTheirFormats)
{
    const QByteArray arr = BuiltinArrImage();
    ASSERT_EQ(arr.size(), 10528);
    EXPECT_EQ(arr.left(8), QByteArray("KORG\x4D\x00\x03\x01", 8));
    EXPECT_EQ(arr.mid(8, 24), QByteArray::fromHex("000000000000000014000000000100280" "01D000000000000"));
    for (int n = 0; n < 64; ++n)
        ASSERT_EQ(arr.mid(32 + 164 * n, 164), QByteArray(164, '\0')) << "arrangement " << n;

    const QByteArray prg = BuiltinPrgImage();
    ASSERT_EQ(prg.size(), 30480);
    EXPECT_EQ(prg.left(48), QByteArray::fromHex("4B4F52474D000001" "00000000000000" "00" "1E"
                                                "00000000" "03" "00" "50" "00" "38" "01" "08" "3C"
                                                "05" "02" "08" "50" "1B" "0000000000000000000000000000"));
    EXPECT_EQ(prg.mid(48), QByteArray(30480 - 48, '\0'));

    const QByteArray sty = BuiltinStyImage();
    ASSERT_EQ(sty.size(), 4928);
    EXPECT_EQ(sty.left(8), QByteArray("KORG\x4D\x00\x04\x01", 8));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes::u16le(sty, 22 + 4 * i + 3), i < 4 ? 1176 : 0) << "style " << i;
    for (int offset : {224, 1400, 2576, 3752})
        EXPECT_EQ(sty.mid(offset, 16), QByteArray("- empty -       ")) << offset;

    std::set<QString> names;
    for (const auto& f : BuiltinFiles())
        names.insert(f.name);
    EXPECT_EQ(names, (std::set<QString>{"d40ArrA", "d40ArrB", "d40Prg", "d40Sty", "d40Multisample"}));
}

// Each image is written under its own name and passed to the reader the program uses for it. A
// reader returning 0 and no box being shown means the image was accepted.
TEST(BuiltinFiles, EachIsAcceptedByItsOwnReader)
{
    test::RecordingMessageBoxes boxes;
    QTemporaryDir dir;
    for (const auto& f : BuiltinFiles()) {
        QFile out(dir.filePath(f.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.image);
    }
    EXPECT_EQ(ArrFileRead(dir.filePath("d40ArrA")), 0);
    EXPECT_EQ(ArrFileBuf, BuiltinArrImage());
    EXPECT_EQ(ArrFileRead(dir.filePath("d40ArrB")), 0);
    EXPECT_EQ(PrgFileRead(dir.filePath("d40Prg")), 0);
    EXPECT_EQ(PrgFileData, BuiltinPrgImage());
    EXPECT_EQ(StyFileRead(dir.filePath("d40Sty")), 0);
    EXPECT_EQ(StyBuiltinBuf, BuiltinStyImage()) << "the template's names already read \"- empty -\"";
    EXPECT_TRUE(MultisampleNamesRead(dir.filePath("d40Multisample")));
    EXPECT_TRUE(boxes.shown().empty());
    // The readers leave their data in globals, which are emptied here for later tests.
    StyBuiltinBuf.clear();
    StyData.clear();
    MultisampleNamesFromImage({});
}
