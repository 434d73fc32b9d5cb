#include "base/pathnames.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace v40;

TEST(PathNames, FolderAndFileParts)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"/home/user/songs/pop.arr", "/home/user/songs", "pop.arr"},
        // Blanks belong to the name: padded fields are read with PaddedPathBytes first.
        {"/home/user/songs/song ", "/home/user/songs", "song "},
        {"/home/a b /c.d.e", "/home/a b ", "c.d.e"},
        {"/pop.arr", "", "pop.arr"},
        {"pop.arr  ", "", "pop.arr  "},
        {"/home/a b/c d.arr", "/home/a b", "c d.arr"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathOnly(c.path), c.folder) << c.path;
        EXPECT_EQ(FileNameOnly(c.path), c.name) << c.path;
    }
    // A file in the root: joining the folder part and the name gives the path again.
    EXPECT_EQ(PathOnly("/x.arr") + "/" + FileNameOnly("/x.arr"), "/x.arr");
}

TEST(PathNames, PaddedFieldsKeepTheBlanksOfTheName)
{
    const QByteArray names[] = {"/a/song", "/a/song ", "/a/song  ", "/a/b.c.d", "", " "};
    for (const QByteArray& name : names) {
        const QByteArray field = PaddedPath(name, 20);
        EXPECT_EQ(field.size(), 20) << name.constData();
        EXPECT_EQ(PaddedPathBytes(field), name) << '"' << name.constData() << '"';
    }
    // A field written without the mark, as by older versions: right-trimmed.
    EXPECT_EQ(PaddedPathBytes("/a/song      "), "/a/song");
    // Zero bytes anywhere else are not the mark (a closed row is all zeros).
    EXPECT_EQ(PaddedPathBytes(QByteArray(20, '\0')), QByteArray(20, '\0'));
    EXPECT_EQ(PaddedPathBytes(QByteArray("a \0b \0  ", 8)), QByteArray("a \0b \0", 6));
}

TEST(PathNames, FileKindByExtension)
{
    struct Case {
        const char* name;
        int kind;
        const char* ext;
    };
    const Case cases[] = {
        {"song.arr", 1, "arr"}, {"/a/SONG.ARR", 1, "arr"}, {"x.sty", 2, "sty"},
        {"x.Prg", 3, "prg"},    {"x.pgg", 4, "pgg"},       {"x.gbl", 5, "gbl"},
        {"x.bsq", 6, "bsq"},    {"x.txt", 0, "txt"},       {"x.arrx", 0, "   "},
        {"x.ar", 0, "   "},     {"arr", 1, "arr"},         {"/my.dir/song.arr", 1, "arr"},
        {"/my.dir/song", 0, "   "}, {"", 0, "   "},
    };
    for (const auto& c : cases) {
        FileExt = "zzz";
        EXPECT_EQ(FileKindOfName(c.name), c.kind) << c.name;
        EXPECT_EQ(FileExt, c.ext) << c.name;
    }
}

TEST(PathNames, NoteNames)
{
    EXPECT_EQ(NoteName(60), "C4");
    EXPECT_EQ(NoteName(0), "C-1");
    EXPECT_EQ(NoteName(127), "G9");
    EXPECT_EQ(NoteName(61), "C#4");
    EXPECT_EQ(NoteName(11), "B-1");
}

TEST(PathNames, SplitNotesWriteTheSharpAfterTheOctave)
{
    const std::pair<int, const char*> cases[] = {
        {36, "C2"}, {37, "C2#"}, {47, "B2"}, {59, "B3"}, {60, "C4"}, {61, "C4#"}, {66, "F4#"}, {96, "C7"},
    };
    for (const auto& [note, text] : cases)
        EXPECT_EQ(NoteNameSharpLast(note), text) << note;
}

TEST(PathNames, ArrangementSlotNames)
{
    struct Case {
        int n;
        const char* text;
        int rest;
    };
    const Case cases[] = {{0, "A11", 0}, {7, "A18", 7}, {8, "A21", 8}, {63, "A88", 63},
                          {64, "B11", 0}, {127, "B88", 63}};
    for (const auto& c : cases) {
        const SlotLabel label = ArrSlotName(c.n);
        EXPECT_EQ(label.text, c.text) << c.n;
        EXPECT_EQ(label.n, c.rest) << c.n;
    }
}

TEST(PathNames, ProgramReferenceLabels)
{
    struct Case {
        int n;
        int bank;
        const char* text;
        int rest;
    };
    const Case cases[] = {
        {0, 0, "Piano 1 (A11)", 0},
        {70, 0, "Bassoon (B17)", 6},
        {0, 1, "90's Piano (C11)", 0},
        {127, 1, "Explosion (D88)", 63},
        {63, 2, "Brass Fall (E88)", 63},
        {99, 3, "F/User", 99},
        {11, 4, "Latin Perc. Kit", 11},
        {16, 4, "Drum", 16},
        {0, 5, "", 0},
    };
    for (const auto& c : cases) {
        const SlotLabel label = PrgSlotName(c.n, c.bank);
        EXPECT_EQ(label.text, c.text) << c.n << " bank " << c.bank;
        EXPECT_EQ(label.n, c.rest) << c.n << " bank " << c.bank;
    }
}

TEST(PathNames, NativeNamesKeepEveryByte)
{
    // Qt 6 decodes a Latin-1 byte to U+FFFD: its own conversion cannot reach such a file.
    const QByteArray latin1("/home/u/caf\xe9/b\xe9" "b\xe9.arr");
    ASSERT_NE(QFile::encodeName(QFile::decodeName(latin1)), latin1);

    const QByteArray cases[] = {
        latin1,
        "/plain/ascii.arr",
        "/caf\xc3\xa9/\xe2\x82\xac \xf0\x9f\x8e\xb9.arr", // valid UTF-8: e-acute, euro, emoji
        "\xc0\xaf",         // overlong "/"
        "\xed\xa0\x80",     // an encoded surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
        "x\xe2\x82",         // a sequence cut short
        "\xc3\xc3\xa9\xff\x80",
        "\xef\xbf\xbd",     // U+FFFD itself, written on disk
    };
    for (const QByteArray& c : cases) {
        const QString kept = PathFromNative(c);
        EXPECT_EQ(PathToNative(kept), c) << c.toHex().constData();
        EXPECT_EQ(PathFromNative(PathToNative(kept)), kept);
    }
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        EXPECT_EQ(PathToNative(PathFromNative("a" + one + "z")), "a" + one + "z") << b;
    }
    // Valid UTF-8 converts as Qt converts it.
    EXPECT_EQ(PathFromNative(cases[2]), QFile::decodeName(cases[2]));
    EXPECT_EQ(PathToNative(QFile::decodeName(cases[2])), QFile::encodeName(QFile::decodeName(cases[2])));
    // The kept bytes stay distinct: two names differing only there never compare equal.
    EXPECT_NE(PathFromNative("caf\xe9"), PathFromNative("caf\xe8"));
    EXPECT_NE(PathFromNative("caf\xe9"), PathFromNative("caf\xef\xbf\xbd"));
    EXPECT_EQ(PathForDisplay(PathFromNative("caf\xe9")), QStringLiteral("caf\uFFFD"));
}
