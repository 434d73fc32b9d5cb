#include "base/messages.h"
#include "base/pathnames.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "fixtures.h"
#include "support/recordingmessageboxes.h"

using namespace v40;
using v40::test::RecordingMessageBoxes;
using v40::test::TempFolder;

TEST(PrgFileOpenByName, TheExtensionDecidesTheTag)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    SetLanguage(2);
    // A .pgg file whose tag is "KORG" is a bad file by name, a good one for PrgFileRead.
    const QString pgg = dir.write("mixed.pgg", test::prgImage(false));
    EXPECT_EQ(PrgFileOpenByName(pgg), ReadBadFile);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Data format error");
    EXPECT_EQ(boxes.shown()[0].title, "Opening mixed.pgg");
    EXPECT_TRUE(PrgFileName.isEmpty());
    EXPECT_EQ(PrgFileRead(pgg), ReadOk);
    // And a .prg file with "KPGG".
    EXPECT_EQ(PrgFileOpenByName(dir.write("tagged.prg", test::prgImage(true))), ReadBadFile);
    SetLanguage(1);

    boxes.clear();
    EXPECT_EQ(PrgFileOpenByName(dir.write("good.pgg", test::prgImage(true))), ReadOkPgg);
    EXPECT_EQ(FileExt, "pgg");
    EXPECT_EQ(PrgFileName, "good") << "the name without its extension, as the window takes it";
    EXPECT_EQ(PrgFileDir, dir.folder());
    EXPECT_EQ(PrgFileData, test::prgImage(true));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(PrgFileOpenByName, ANameWithoutExtensionTriesPrgThenPgg)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;

    // Only the .pgg file exists: 4, and no .prg file is made on the way.
    dir.write("only.pgg", test::prgImage(true));
    EXPECT_EQ(PrgFileOpenByName(dir.path("only")), ReadOkPgg);
    EXPECT_EQ(FileExt, "pgg");
    EXPECT_EQ(PrgFileName, "only");
    EXPECT_FALSE(dir.exists("only.prg"));

    // Neither exists: 3, and neither exists afterwards.
    EXPECT_EQ(PrgFileOpenByName(dir.path("none")), ReadMissing);
    EXPECT_FALSE(dir.exists("none.prg"));
    EXPECT_FALSE(dir.exists("none.pgg"));
    EXPECT_TRUE(PrgFileName.isEmpty());

    // Both exist: the .prg file is read.
    dir.write("both.prg", test::prgImage(false));
    dir.write("both.pgg", test::prgImage(true));
    EXPECT_EQ(PrgFileOpenByName(dir.path("both")), ReadOk);
    EXPECT_EQ(FileExt, "prg");

    // An empty .prg file stays and the .pgg file is read.
    dir.write("hollow.prg", QByteArray());
    dir.write("hollow.pgg", test::prgImage(true));
    EXPECT_EQ(PrgFileOpenByName(dir.path("hollow")), ReadOkPgg);
    EXPECT_TRUE(dir.exists("hollow.prg"));
    EXPECT_TRUE(boxes.shown().empty());

    // A bad .prg file ends the search: the .pgg file is not tried.
    dir.write("bad.prg", test::prgImage(false).left(100));
    dir.write("bad.pgg", test::prgImage(true));
    EXPECT_EQ(PrgFileOpenByName(dir.path("bad")), ReadBadFile);
    EXPECT_EQ(boxes.shown().size(), 1u);

    // The extension on disk may be written in capitals.
    dir.write("caps.PRG", test::prgImage(false));
    EXPECT_EQ(PrgFileOpenByName(dir.path("caps")), ReadOk);
    EXPECT_EQ(MsgTitle, LangText(111) + "caps.PRG");
}

TEST(PrgFileOpenByName, OnlyTheLastExtensionIsCut)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    QByteArray own = test::prgImage(false), shorter = test::prgImage(false);
    own[48] = 'o';
    shorter[48] = 's';
    dir.write("Live.prg", shorter);
    dir.write("Live.prg.prg", own);
    dir.write("Set.pgg", test::prgImage(true));
    dir.write("Set.pgg.PGG", test::prgImage(true));
    dir.write("Solo.prg", shorter);

    // A file with its extension: its name is the rest, "Live.prg".
    EXPECT_EQ(PrgFileOpenByName(dir.path("Live.prg.prg")), ReadOk);
    EXPECT_EQ(PrgFileName, "Live.prg");
    EXPECT_EQ(PrgFileData, own);

    // A document path is taken whole, even when it ends in a program extension.
    const struct {
        const char* stem;
        int result;
        const char* ext;
        QByteArray image;
    } cases[] = {
        {"Live.prg", ReadOk, "prg", own},
        {"Set.pgg", ReadOkPgg, "pgg", test::prgImage(true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        PrgFileData.clear();
        EXPECT_EQ(PrgFileOpenByStem(dir.path(c.stem)), c.result);
        EXPECT_EQ(PrgFileName, c.stem);
        EXPECT_EQ(PrgFileDir, dir.folder());
        EXPECT_EQ(FileExt, c.ext);
        EXPECT_EQ(PrgFileData, c.image);
    }
    EXPECT_EQ(PrgFileOpenByStem(dir.path("Solo.prg")), ReadMissing) << "\"Solo.prg\" is not read for it";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(PrgFileOpenByName, PrgOrPggLooksAtTheFirstByteOfEverySlot)
{
    QByteArray doc = QByteArray(270, ' ') + test::prgImage();
    for (int k = 0; k < 64; ++k)
        doc[318 + 172 * k] = '\0';
    EXPECT_EQ(PrgOrPgg(doc), "prg");
    doc[318 + 172 * 63] = 1;
    EXPECT_EQ(PrgOrPgg(doc), "pgg");
    EXPECT_EQ(PrgOrPgg(doc.left(300)), "prg"); // a short document: no slot at all
}
