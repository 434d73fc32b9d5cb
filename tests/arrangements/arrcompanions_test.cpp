/*
 * Tests ArrCompanionsRead, which looks beside an arrangement file for a style file and a program
 * file with its base name and returns what it found in an ArrCompanions value. Each test writes
 * files into a fresh temporary folder, calls read() and checks the returned fields, the globals
 * StyBuiltinBuf and FilePath, and the message boxes recorded in boxes. The fixture fills
 * StyBuiltinBuf with a template before every test and clears it after, because the reader falls
 * back on that buffer when no style file is read.
 */
#include "arrangements/arrcompanions.h"
#include "base/messages.h"
#include "files/filestate.h"
#include "files/fixtures.h"
#include "support/recordingmessageboxes.h"

#include <gtest/gtest.h>

using namespace v40;

namespace {

class ArrCompanionFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage(2);
        StyBuiltinBuf = test::emptyTemplate();
    }
    // StyBuiltinBuf is global, so clearing it keeps one test's template out of the next.
    void TearDown() override { StyBuiltinBuf.clear(); }

    // The reader searches for companions of the base path dir/Song; the second argument is the
    // window title its own message box carries, as the last test checks.
    ArrCompanions read() { return ArrCompanionsRead(dir.path(QStringLiteral("Song")), QStringLiteral("File Arr - Song.arr (1)")); }

    test::TempFolder dir;
    test::RecordingMessageBoxes boxes;
    const QByteArray styFile = test::styBlock({test::style("Swing", 40)});
};

TEST_F(ArrCompanionFiles, WithoutCompanionsTheTemplateStandsInSilently)
{
    const ArrCompanions c = read();
    // styLinked is 1 when the template was taken, 2 when a style file was read and 0 when neither
    // gave a block.
    EXPECT_EQ(c.styLinked, 1);
    EXPECT_EQ(c.styBlock, StyBuiltinBuf);
    EXPECT_FALSE(c.styUnreadable);
    EXPECT_TRUE(c.prgImage.isEmpty());
    EXPECT_FALSE(c.prgIsPgg);
    EXPECT_TRUE(boxes.shown().empty());

    // No template either: no style block at all.
    StyBuiltinBuf.clear();
    EXPECT_EQ(read().styLinked, 0);
    EXPECT_TRUE(read().styBlock.isEmpty());
}

TEST_F(ArrCompanionFiles, ThePrgIsChosenBeforeThePgg)
{
    dir.write(QStringLiteral("Song.sty"), styFile);
    dir.write(QStringLiteral("Song.prg"), test::prgImage(false));
    dir.write(QStringLiteral("Song.pgg"), test::prgImage(true));
    ArrCompanions c = read();
    EXPECT_EQ(c.styLinked, 2);
    EXPECT_EQ(c.styBlock, styFile);
    EXPECT_EQ(c.prgImage, test::prgImage(false));
    EXPECT_FALSE(c.prgIsPgg);

    // With the .prg gone the .pgg is read and prgIsPgg turns true.
    QFile::remove(dir.path(QStringLiteral("Song.prg")));
    c = read();
    EXPECT_EQ(c.prgImage, test::prgImage(true));
    EXPECT_TRUE(c.prgIsPgg);

    // A .prg that is no program file: its reader reports it, then the .pgg is taken.
    dir.write(QStringLiteral("Song.prg"), "short");
    c = read();
    EXPECT_TRUE(c.prgIsPgg);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].title.endsWith("Song.prg"));
}

TEST_F(ArrCompanionFiles, ExtensionsAreFoundInAnyCase)
{
    dir.write(QStringLiteral("Song.STY"), styFile);
    dir.write(QStringLiteral("Song.Pgg"), test::prgImage(true));
    const ArrCompanions c = read();
    EXPECT_EQ(c.styLinked, 2);
    EXPECT_TRUE(c.prgIsPgg);
    // FilePath keeps the style file's name with the case found on disk.
    EXPECT_EQ(FilePath, dir.path(QStringLiteral("Song.STY")));
}

TEST_F(ArrCompanionFiles, AnUnreadableStyleFileIsReportedAndMarkedSoItIsNeverReplaced)
{
    // Cutting the file to 100 bytes makes it unreadable.
    dir.write(QStringLiteral("Song.sty"), styFile.left(100));
    const ArrCompanions c = read();
    EXPECT_TRUE(c.styUnreadable);
    EXPECT_EQ(c.styLinked, 1);
    EXPECT_EQ(c.styBlock, StyBuiltinBuf);
    ASSERT_EQ(boxes.shown().size(), 2u); // the reader's, then the window's
    EXPECT_EQ(boxes.shown()[1].title, "File Arr - Song.arr (1)");
    EXPECT_EQ(boxes.shown()[1].text, "Error reading Song.sty");
    // The unreadable file stays on disk unchanged.
    EXPECT_EQ(dir.read(QStringLiteral("Song.sty")), styFile.left(100));
}

} // namespace
