#include "base/winstate.h"
#include "files/docslots.h"
#include "files/fixtures.h"
#include "files/windoc.h"
#include "mainfixture.h"
#include "mainwin/recentfiles.h"
#include "platform/bytes.h"

#include <gtest/gtest.h>

using namespace v40;

namespace {

struct DocTables : ::testing::Test {
    void SetUp() override { test::ResetWindowState(); }
    void TearDown() override { test::ResetWindowState(); }
};

template <typename Row>
void Open(Row& row, const QByteArray& path, uint8_t state = 1)
{
    row.Path = bytes::padRight(path, DocPathLen);
    row.State = state;
}

} // namespace

TEST_F(DocTables, FreeNumbersAreTheLowestUnmarked)
{
    ArrSlotUsed[1] = ArrSlotUsed[2] = ArrSlotUsed[4] = 1;
    EXPECT_EQ(ArrUSlotFree(), 3);
    ArrSlotUsed[3] = 1;
    ArrSlotUsed[2] = 0;
    EXPECT_EQ(ArrUSlotFree(), 2);
    ArrSlotUsed.fill(1);
    EXPECT_EQ(ArrUSlotFree(), 0);
    EXPECT_EQ(StyUNSlotFree(), 1);
    PrgSlotUsed[1] = 1;
    EXPECT_EQ(PrgUNSlotFree(), 2);

    // A backing-sequence row whose state byte is a blank counts as free.
    for (int n = 1; n <= 8; ++n)
        BsqDocTab[n].State = 1;
    BsqDocTab[6].State = ' ';
    EXPECT_EQ(BsqSlotFree(), 6);
    BsqDocTab[6].State = 2;
    EXPECT_EQ(BsqSlotFree(), 0);

    GblDocTab[1].State = 1;
    EXPECT_EQ(GblSlotFree(), 2);
    EXPECT_EQ(GblSlot, 2);
    for (int n = 1; n <= 8; ++n)
        GblDocTab[n].State = 1;
    EXPECT_EQ(GblSlotFree(), 0);
    EXPECT_EQ(GblSlot, 0);
}

TEST_F(DocTables, AFileIsOpenInRowsOneToEightOnly)
{
    Open(ArrDocTab[2], "/m/Pop", 2); // minimised still counts
    Open(ArrDocTab[9], "/m/User");    // the Arrangement User window does not
    ArrDocTab[3].Path = bytes::padRight("/m/Closed", DocPathLen);
    EXPECT_EQ(ArrDocIsOpen("/m/Pop"), 1);
    EXPECT_EQ(ArrDocIsOpen("/m/User"), 0);
    EXPECT_EQ(ArrDocIsOpen("/m/Closed"), 0);
    EXPECT_EQ(ArrDocIsOpen("/m/pop"), 0) << "paths compare case-sensitively";

    Open(PrgDocTab[8], "/m/Piano");
    Open(StyDocTab[1], "/m/Beat");
    Open(BsqDocTab[4], "/m/Songs");
    EXPECT_EQ(PrgDocIsOpen("/m/Piano"), 1);
    EXPECT_EQ(StyDocIsOpen("/m/Beat"), 1);
    EXPECT_EQ(BsqDocIsOpen("/m/Songs"), 1);
    EXPECT_EQ(BsqDocIsOpen("/m/Song"), 0);

    // The global test drops an extension first, and only a three-letter one.
    Open(GblDocTab[3], "/m/Setup");
    Open(GblDocTab[0], "Global Parameters");
    EXPECT_EQ(GblDocIsOpen("/m/Setup.gbl"), 1);
    EXPECT_EQ(GblDocIsOpen("/m/Setup"), 1);
    EXPECT_EQ(GblDocIsOpen("/m/SETUP.gbl"), 0);
    EXPECT_EQ(GblDocIsOpen("Global Parameters"), 0);
}

TEST_F(DocTables, ASavedNewWindowHasItsFileOpenWhileItsNumberIsTaken)
{
    struct Family {
        std::array<uint8_t, 9>& used;
        std::array<QByteArray, 9>& paths;
        int (*isOpen)(const QString&);
    };
    for (const Family& f : {Family{ArrNewUsed, ArrNewPath, ArrDocIsOpen}, Family{StyNewUsed, StyNewPath, StyDocIsOpen},
                            Family{PrgNewUsed, PrgNewPath, PrgDocIsOpen}}) {
        f.used[3] = 1;
        EXPECT_EQ(f.isOpen("/m/Mine"), 0) << "untitled";
        f.paths[3] = "/m/Mine";
        EXPECT_EQ(f.isOpen("/m/Mine"), 1);
        EXPECT_EQ(f.isOpen("/m/mine"), 0);
        f.used[3] = 2; // minimised
        EXPECT_EQ(f.isOpen("/m/Mine"), 1);
        f.used[3] = 0;
        EXPECT_EQ(f.isOpen("/m/Mine"), 0) << "closed";
    }
}

TEST_F(DocTables, AWindowIsFoundByItsFileName)
{
    Open(ArrDocTab[5], "/a/Pop");
    Open(ArrDocTab[3], "/b/Pop");
    Open(ArrDocTab[1], "/b/Rock");
    ArrDocTab[1].State = 0;
    EXPECT_EQ(ArrDocSlotOfName("Pop"), 3) << "the lower number wins";
    EXPECT_EQ(ArrDocSlotOfName("Rock"), 0);
    Open(StyDocTab[2], "/a/Pop");
    EXPECT_EQ(StyDocSlotOfName("Pop"), 2);
    EXPECT_EQ(StyDocSlotOfName("/a/Pop"), 0);
}

TEST_F(DocTables, SongsStartAtTheirFirstTrackIndex)
{
    QByteArray image = test::bsqImage(60000);
    const auto setIndex = [&image](int song, int value) {
        image[1996 + 34 * song] = static_cast<char>(value & 0xFF);
        image[1997 + 34 * song] = static_cast<char>(value >> 8);
    };
    setIndex(0, 40);
    setIndex(3, 40 + 25);
    setIndex(9, 40 + 3000); // beyond position 32767
    const QByteArray doc = WinDocBsq(image, "/m/Songs", 1);
    EXPECT_EQ(BsqDocSongOffset(doc, 0), 2339);
    EXPECT_EQ(BsqDocSongOffset(doc, 3), 2339 + 16 * 25);
    EXPECT_EQ(BsqDocSongOffset(doc, 9), 2339 + 16 * 3000);
}

// ---- Recent files ----

namespace {

void Listed(int n, const QByteArray& path, int kind)
{
    RecentFiles[n].Path = bytes::padRight(path, DocPathLen);
    RecentFiles[n].Kind = static_cast<uint8_t>(kind);
}

} // namespace

TEST_F(DocTables, RecentFileCaptionsShortenLongPaths)
{
    // A short path stays whole.
    Listed(1, "/m/Pop", 1);
    EXPECT_EQ(RecentFileCaption(1), "&1  /m/Pop.arr");
    Listed(4, "/m/Rock & Roll", 1); // "&" shows as itself in the menu
    EXPECT_EQ(RecentFileCaption(4), "&4  /m/Rock && Roll.arr");
    Listed(2, QByteArray(31, 'a').prepend('/'), 3); // 32 characters + ".prg" = 36
    EXPECT_EQ(RecentFileCaption(2), "&2  /" + QString(31, 'a') + ".pr...");

    // 49 characters with "/" at 1, 24, 29, 38 and 42: the tail after position 24 is 25
    // characters long and stays whole.
    const QByteArray p49 = "/" + QByteArray(22, 'a') + "/bbbb/cccccccc/ddd/" + "eee";
    ASSERT_EQ(p49.size() + 4, 49);
    Listed(3, p49, 1);
    EXPECT_EQ(RecentFileCaption(3), "&3  /.../bbbb/cccccccc/ddd/eee.arr");

    // 58 characters whose only other "/" is at 8: 28 characters after it, then "...".
    const QByteArray p58 = "/aaaaaa/" + QByteArray(46, 'x');
    ASSERT_EQ(p58.size() + 4, 58);
    Listed(4, p58, 2);
    EXPECT_EQ(RecentFileCaption(4), "&4  /.../" + QString(28, 'x') + "...");
}

TEST_F(DocTables, RecentFilesFillThenPushTheOldestOut)
{
    for (int i = 1; i <= 8; ++i)
        RecentFileAdd(QStringLiteral("/m/F%1.arr").arg(i), 0);
    EXPECT_EQ(bytes::rtrim(RecentFiles[1].Path), QByteArray("/m/F1"));
    EXPECT_EQ(bytes::rtrim(RecentFiles[8].Path), QByteArray("/m/F8"));
    RecentFiles[8].Top = 120; // the dropped entry's geometry goes with it
    RecentFiles[8].Width = 3000;

    RecentFileAdd("/m/F3.arr", 1); // listed already: nothing changes
    EXPECT_EQ(bytes::rtrim(RecentFiles[3].Path), QByteArray("/m/F3"));
    EXPECT_EQ(RecentFiles[3].ReadOnly, 0);

    RecentFileAdd("/m/New.pgg", 1);
    EXPECT_EQ(bytes::rtrim(RecentFiles[1].Path), QByteArray("/m/New"));
    EXPECT_EQ(RecentFiles[1].Kind, 4);
    EXPECT_EQ(RecentFiles[1].ReadOnly, 1);
    EXPECT_EQ(RecentFiles[1].Top, 0) << "a new entry has no geometry yet";
    EXPECT_EQ(RecentFiles[1].Width, 0);
    EXPECT_EQ(bytes::rtrim(RecentFiles[2].Path), QByteArray("/m/F1"));
    EXPECT_EQ(bytes::rtrim(RecentFiles[8].Path), QByteArray("/m/F7"));

    // The same path as another kind, or in another letter case, is another entry; a free
    // row's old geometry does not stay with the file put there.
    RecentFiles.fill(RecentFileRec{});
    RecentFiles[1].Height = 900;
    RecentFileAdd("/m/P.prg", 0);
    RecentFileAdd("/m/P.pgg", 0);
    RecentFileAdd("/m/p.prg", 0);
    RecentFileAdd("/m/notes.txt", 0); // not an instrument file
    EXPECT_EQ(RecentFiles[3].Kind, 3);
    EXPECT_EQ(RecentFiles[1].Height, 0);
    EXPECT_TRUE(RecentFileRowFree(4));

    // A path too long to be kept whole is not listed.
    RecentFileAdd(QStringLiteral("/") + QString(238, 'a') + QStringLiteral(".arr"), 0);
    EXPECT_TRUE(RecentFileRowFree(4));
    RecentFileAdd(QStringLiteral("/") + QString(237, 'a') + QStringLiteral(".arr"), 0);
    EXPECT_FALSE(RecentFileRowFree(4));
}

TEST_F(DocTables, RecentFileGeometryGoesToTheEntryOfTheClosingWindowsFile)
{
    Listed(1, "/m/Pop", 1);
    Listed(2, "/m/Piano", 3);
    Listed(3, "/m/Piano", 4);
    Listed(4, "/m/Piano", 6);

    RecentFileGeomSave(WinDocArrFile({test::arrImage(), "/m/Pop", 1, false, false, {}, false, {}, 0}), 10, 20, 30, 40);
    EXPECT_EQ(RecentFiles[1].Top, 10);
    EXPECT_EQ(RecentFiles[1].Left, 20);
    EXPECT_EQ(RecentFiles[1].Height, 30);
    EXPECT_EQ(RecentFiles[1].Width, 40);

    // A .pgg program window finds the pgg entry, not the prg one of the same path.
    PrgFileDocParts parts;
    parts.prgImage = test::prgImage(true);
    parts.path = "/m/Piano";
    parts.isPgg = true;
    RecentFileGeomSave(WinDocPrgFile(parts), 1, 2, 3, 4);
    EXPECT_EQ(RecentFiles[2].Width, 0);
    EXPECT_EQ(RecentFiles[3].Width, 4);

    // A new style window and a file not listed store nothing.
    RecentFileGeomSave(WinDocStyFile(WinStyNew, test::templateImage(), {}, 1, false), 5, 5, 5, 5);
    RecentFileGeomSave(WinDocBsq(test::bsqImage(), "/m/Other", 1), 5, 5, 5, 5);
    RecentFileGeomSave(WinDocBsq(test::bsqImage(), "/m/Piano", 1), 7, 7, 70000, 7);
    EXPECT_EQ(RecentFiles[4].Top, 7);
    EXPECT_EQ(RecentFiles[4].Height, 32767) << "clamped to a 16-bit word";
    EXPECT_EQ(RecentFiles[1].Top, 10);
}
