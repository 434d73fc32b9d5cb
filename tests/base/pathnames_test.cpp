#include "base/pathnames.h"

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
        {"/home/user/songs/pop.arr   ", "/home/user/songs", "pop.arr"},
        {"/pop.arr", "", "pop.arr"},
        {"pop.arr  ", "", "pop.arr"},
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
