/*
 * Tests the window document builders: each WinDoc* function lays a file image and header bytes
 * into one byte document per window kind, and the tests read it back through DocKind,
 * DocPathBytes, DocByte and the ListCell functions. They check each kind's size, kind byte, stored
 * path and a probe byte in its body, the header flags set from the load parameters, where list
 * cells sit and what happens at their ends, and the caption WinCaptionMake builds in both
 * languages. SetLanguage is global state, so each test that depends on it sets it first.
 */
#include "base/factorytables.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "files/fixtures.h"
#include "files/windoc.h"
#include "platform/bytes.h"

#include <gtest/gtest.h>

using namespace v40;

namespace {

// One expected document: its kind byte, full size and stored path, plus a single body position and
// the byte expected there, a spot check that the image landed at its offset.
struct DocCase {
    const char* name;
    QByteArray doc;
    int kind;
    qsizetype length;
    QByteArray pathField; // DocPath as stored (trailing blanks removed)
    int bodyProbe;        // a position whose byte must equal bodyByte
    int bodyByte;
};

// Builds the 64 rows of a program bank as the row label, two blanks and the program name for that
// kind; used both to fill a bank and as the expected cell text.
QList<QByteArray> BankRows(int kind)
{
    QList<QByteArray> rows;
    for (int n = 0; n < 64; ++n)
        rows << ArrRowLabel(n).toLatin1() + "  " + PrgNameField(kind, n);
    return rows;
}

} // namespace

TEST(WinDoc, EveryKindHasItsLengthPathAndBody)
{
    // Language 2 gives the English texts (see the caption test), so untitled paths below read
    // "Untitled (4)" and "Untitled".
    SetLanguage(2);
    const QByteArray arr = test::arrImage();
    const QByteArray prg = test::prgImage();
    const QByteArray sty = test::templateImage();
    const QByteArray gbl = test::gblImage();
    const QByteArray bsq = test::bsqImage(3000);
    // The bare parts carry no program or style image, so that document is exactly 42622 bytes with
    // a blank at ArrDocPrgPos, while the full one grows by the style image's size.
    ArrFileDocParts arrParts{arr, "/m/Songs/Pop", 3, false, false, prg, false, sty, 2};
    ArrFileDocParts bare{arr, "/m/Pop", 1, true, false, {}, false, {}, 0};
    PrgFileDocParts prgParts{WinPrgFile, prg, "/m/Piano", 2, true, false, false};
    PrgFileDocParts newPrg{WinPrgNew, prg, "", 5, false, false, false};

    // Sizes that depend on an image are written as a base plus that image's size: a style file is
    // 669 + sty.size(), a backing sequence 270 plus its 3000 bytes.
    const DocCase cases[] = {
        {"arrangement file with companions", WinDocArrFile(arrParts), 19, 42622 + sty.size(), "/m/Songs/Pop",
         ArrDocPrgPos, static_cast<uint8_t>(prg[0])},
        {"arrangement file alone", WinDocArrFile(bare), 19, 42622, "/m/Pop", ArrDocPrgPos, ' '},
        {"new arrangement", WinDocArrNew(arr, sty, 4), 20, 47550, "Untitled (4)", ArrDocListPos + 1, '1'},
        {"factory bank A", WinDocArrBank(WinArrA, arr), 2, 12142, "Arr A", ArrDocListPos, ' '},
        {"factory bank B", WinDocArrBank(WinArrB, arr), 3, 12142, "Arr B", 271, static_cast<uint8_t>(arr[0])},
        {"program file", WinDocPrgFile(prgParts), 21, 32094, "/m/Piano", PrgDocListPos, 0},
        {"new program", WinDocPrgFile(newPrg), 22, 32094, "Untitled", 319, static_cast<uint8_t>(prg[48])},
        {"style file", WinDocStyFile(WinStyFile, sty, "/m/Beat", 1, false), 23, 669 + sty.size(), "/m/Beat", 670,
         'K'},
        {"new style", WinDocStyFile(WinStyNew, sty, "", 2, false), 24, 669 + sty.size(), "Untitled (2)", 271, 0},
        {"instrument's global", WinDocGbl(WinGblInstr, gbl, "", 0, false), 14, 718, "Global Parameters", 303,
         static_cast<uint8_t>(gbl[32])},
        {"global file", WinDocGbl(WinGblFile, gbl, "/m/Setup", 6, false), 25, 718, "/m/Setup", 718,
         static_cast<uint8_t>(gbl[447])},
        {"backing sequence", WinDocBsq(bsq, "/m/Songs", 8), 26, 270 + 3000, "/m/Songs", 271 + 1996,
         static_cast<uint8_t>(bsq[1996])},
        {"program bank C", WinDocPrgBank(WinPrgC, BankRows(WinPrgC), 2), 6, 1373, "", 30, 0},
        {"drum kits", WinDocDrum(WinDrum, DrumKitNames(), 9), 9, 300, "", 45, static_cast<uint8_t>(DrumKitNames()[0])},
        {"style list B", WinDocStyBank(WinStyB), 18, 270, "Style B", 270, ' '},
        {"keyboard", WinDocTool(WinKbd), 15, 2, "", 2, 0},
        {"program editor", WinDocTool(WinEditPrg), 32, 200, "", 200, ' '},
    };
    for (const DocCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.doc.size(), c.length);
        EXPECT_EQ(DocKind(c.doc), c.kind);
        // Program bank C and drum-kit documents skip the path check; their pathField is left
        // empty.
        if (c.kind != WinPrgC && c.kind != WinDrum) {
            EXPECT_EQ(DocPathBytes(c.doc), c.pathField);
        }
        // DocByte returns the byte as an unsigned value, which is why bytes taken from images are
        // cast through uint8_t.
        EXPECT_EQ(DocByte(c.doc, c.bodyProbe), c.bodyByte);
    }
}

TEST(WinDoc, HeaderFlagsFollowTheLoad)
{
    const QByteArray arr = test::arrImage();
    const QByteArray prg = test::prgImage(true);
    ArrFileDocParts imported{arr, "/m/Old", 2, true, true, {}, false, {}, 0};
    const QByteArray a = WinDocArrFile(imported);
    EXPECT_EQ(DocByte(a, HdrReadOnly), 1);
    EXPECT_EQ(DocByte(a, HdrDocModified), 1);
    EXPECT_EQ(DocByte(a, HdrDocConverted), 1);
    EXPECT_EQ(DocByte(a, HdrPrgLinked), 0);
    EXPECT_EQ(DocByte(a, HdrStyLinked), 0);
    EXPECT_EQ(DocByte(a, HdrWinNo), 2);

    // A program image built with its flag set plus an empty template gives HdrPrgLinked,
    // HdrPrgIsPgg and HdrStyLinked all 1.
    ArrFileDocParts linked{arr, "/m/New", 9, false, false, prg, true, test::emptyTemplate(), 1};
    const QByteArray b = WinDocArrFile(linked);
    EXPECT_EQ(DocByte(b, HdrPrgLinked), 1);
    EXPECT_EQ(DocByte(b, HdrPrgIsPgg), 1);
    EXPECT_EQ(DocByte(b, HdrStyLinked), 1);
    EXPECT_EQ(bytes::mid(b, ArrDocStyPos, 4), QByteArray("KORG"));

    // A new arrangement window carries d40Sty whatever it holds; StyLinked says whether it is
    // a style file at all.
    EXPECT_EQ(DocByte(WinDocArrNew(arr, test::templateImage(), 1), HdrStyLinked), 1);
    // A 4928-byte filler that is not a style image is still carried, but HdrStyLinked stays 0.
    EXPECT_EQ(DocByte(WinDocArrNew(arr, QByteArray(4928, 'x'), 1), HdrStyLinked), 0);
    EXPECT_EQ(DocByte(WinDocArrNew(arr, test::templateImage(), 1), HdrDocUntitled), 1);
    // Header byte 3 is 2 for a new arrangement and 0 for a file's document; the test pins only
    // these values.
    EXPECT_EQ(DocByte(WinDocArrNew(arr, test::templateImage(), 1), 3), 2);
    EXPECT_EQ(DocByte(b, 3), 0) << "a file's document keeps it 0";

    const QByteArray p = WinDocPrgFile({WinPrgFile, prg, "/m/P", 4, false, true, true});
    // A program document built with its last two fields set gives HdrDocConverted 3, where the
    // imported arrangement above gives 1.
    EXPECT_EQ(DocByte(p, HdrDocConverted), 3);
    EXPECT_EQ(DocByte(p, HdrPrgModified), 1);
    EXPECT_EQ(DocByte(p, HdrPrgIsPgg), 1);
    // The channel of a program window is byte 15 of its image, not a header byte.
    EXPECT_EQ(DocByte(p, PrgDocChannelPos), static_cast<uint8_t>(prg[15]));
    // A program bank stores its channel argument in HdrWinChannel; the factory style list A is
    // marked read-only.
    EXPECT_EQ(DocByte(WinDocPrgBank(WinPrgA, {}, 7), HdrWinChannel), 7);
    EXPECT_EQ(DocByte(WinDocStyBank(WinStyA), HdrReadOnly), 1);
}

TEST(WinDoc, ListCellsSitAtTheirBases)
{
    QByteArray arrDoc = WinDocArrNew(test::arrImage(), test::templateImage(), 1);
    ListCell c = ListCellRead(arrDoc, 63);
    EXPECT_FALSE(c.selected);
    EXPECT_EQ(c.text, bytes::padRight("88", 20));
    // Each cell is 21 bytes, a selection mark then 20 blank-padded text bytes, so cell 63 of a new
    // arrangement starts at 10799 + 1323 = 12122.
    EXPECT_EQ(ListCellPos(WinArrNew, 63), 10799 + 21 * 63);

    ListCellWrite(arrDoc, 5, true, "16  Rock");
    // Writing a cell replaces bytes in place; the document keeps its 47550 bytes.
    EXPECT_EQ(arrDoc.size(), 47550);
    EXPECT_EQ(DocByte(arrDoc, 10799 + 21 * 5), 1);
    EXPECT_TRUE(ListCellRead(arrDoc, 5).selected);

    // The last cell of a program bank (row 88) is whole: the document ends with it.
    QByteArray bank = WinDocPrgBank(WinPrgA, BankRows(WinPrgA), 0);
    // Bank cell 63 starts at 1353 and its text ends at 1353 + 20 = 1373, the bank's whole size.
    EXPECT_EQ(ListCellPos(WinPrgA, 63), 1353);
    EXPECT_EQ(ListCellRead(bank, 63).text, BankRows(WinPrgA)[63]);
    ListCellWrite(bank, 63, true, BankRows(WinPrgA)[63]);
    EXPECT_EQ(bank.size(), 1373);
    EXPECT_TRUE(ListCellRead(bank, 63).selected);

    QByteArray sty = WinDocStyFile(WinStyFile, test::templateImage(), "/m/S", 1, false);
    EXPECT_EQ(ListCellPos(WinStyFile, 18), 271 + 21 * 18);
    // A style file window has cells 0..18; ListCellPos returns 0 past them, and for a sequence
    // window, which has none.
    EXPECT_EQ(ListCellPos(WinStyFile, 19), 0);
    EXPECT_EQ(ListCellPos(WinBsqFile, 0), 0);
    // A non-zero mark of any value reads as selected.
    DocSetByte(sty, 271, 7);
    EXPECT_TRUE(ListCellRead(sty, 0).selected);
    // Writes past the end are dropped.
    QByteArray tool = WinDocTool(WinKbd);
    // The keyboard document is only 2 bytes, so of "abc" written at position 2 only 'a' lands, and
    // byte 1 keeps 0x0F.
    DocWrite(tool, 2, "abc");
    EXPECT_EQ(tool, QByteArray("\x0F" "a", 2));
}

namespace {

// One document with the caption expected in each language.
struct CaptionCase {
    const char* name;
    QByteArray doc;
    const char* english;
    const char* italian;
};

// Byte 15 of the program image is the channel the caption reads; the cases below set it directly,
// including out-of-range values.
QByteArray PrgDoc(int kind, const QByteArray& path, int winNo, int channel, bool pgg, bool readOnly)
{
    QByteArray image = test::prgImage(pgg);
    image[15] = static_cast<char>(channel);
    return WinDocPrgFile({kind, image, path, winNo, readOnly, pgg, false});
}

// The cases, built in the language of the run (an untitled program's title is text 81).
std::vector<CaptionCase> CaptionCases()
{
    const QByteArray arr = test::arrImage();
    // Channel index n shows as n + 1 and indexes of 16 or 200 show channel 1; file and new windows
    // show their number in parentheses, while the User windows built with number 9 show none and
    // no read-only suffix; a tool window has an empty caption.
    return {
        {"bank C, channel index 2", WinDocPrgBank(WinPrgC, {}, 2), "Prg C - MIDI Channel 3 - Read Only",
         "Prg C - MIDI Channel 3 - Sola Lettura"},
        {"Program F/User, .pgg, channel index 0", PrgDoc(WinPrgFile, "/m/Set/Organ", 9, 0, true, false),
         "Prg F/User - Organ.pgg - MIDI Channel 1", "Prg F/User - Organ.pgg - MIDI Channel 1"},
        {"read-only program file 4, channel index 15", PrgDoc(WinPrgFile, "/m/Piano", 4, 15, false, true),
         "File Prg - Piano.prg (4) - MIDI Channel 16 - Read Only",
         "File Prg - Piano.prg (4) - MIDI Channel 16 - Sola Lettura"},
        {"program file with a channel byte above 15", PrgDoc(WinPrgFile, "/m/Piano", 4, 16, false, false),
         "File Prg - Piano.prg (4) - MIDI Channel 1", "File Prg - Piano.prg (4) - MIDI Channel 1"},
        {"new program with a channel byte of 200", PrgDoc(WinPrgNew, "", 2, 200, false, false),
         "New File Program - Untitled.prg (2) - MIDI Channel 1",
         "Nuovo File Program - SenzaNome.prg (2) - MIDI Channel 1"},
        {"new program, channel index 4", PrgDoc(WinPrgNew, "", 2, 4, false, false),
         "New File Program - Untitled.prg (2) - MIDI Channel 5",
         "Nuovo File Program - SenzaNome.prg (2) - MIDI Channel 5"},
        {"Arrangement User (read only)", WinDocArrFile({arr, "/m/Pop", 9, true, false, {}, false, {}, 0}),
         "Arr User - Pop.arr", "Arr User - Pop.arr"},
        {"arrangement file 3", WinDocArrFile({arr, "/m/Pop", 3, true, false, {}, false, {}, 0}),
         "File Arr - Pop.arr (3) - Read Only", "File Arr - Pop.arr (3) - Sola Lettura"},
        {"new arrangement", WinDocArrNew(arr, {}, 5), "New File Arr - Untitled (5).arr (5)",
         "Nuovo File Arr - Untitled (5).arr (5)"},
        {"factory bank A", WinDocArrBank(WinArrA, arr), "Arr A - Read Only", "Arr A - Sola Lettura"},
        {"factory styles B", WinDocStyBank(WinStyB), "Style B - Read Only", "Style B - Sola Lettura"},
        {"percussion", WinDocDrum(WinPerc, DrumKitNames(), 9), "Percussion - MIDI Channel 10 - Read Only",
         "Percussion - MIDI Channel 10 - Sola Lettura"},
        {"instrument's global", WinDocGbl(WinGblInstr, {}, "", 0, true), "Global Parameters", "Global Parameters"},
        {"global file", WinDocGbl(WinGblFile, {}, "/m/g/Setup", 2, false), "File Gbl - Setup.gbl (2)",
         "File Gbl - Setup.gbl (2)"},
        {"style file", WinDocStyFile(WinStyFile, {}, "/m/Beat", 1, true), "File Sty - Beat.sty (1) - Read Only",
         "File Sty - Beat.sty (1) - Sola Lettura"},
        {"new style", WinDocStyFile(WinStyNew, {}, "", 3, false), "New Style - Untitled.sty (3)",
         "Nuovo Style - SenzaNome.sty (3)"},
        {"backing sequence", WinDocBsq({}, "/m/Songs", 8), "File Bsq - Songs.bsq (8)", "File Bsq - Songs.bsq (8)"},
        {"a path without a folder", WinDocBsq({}, "Songs", 1), "File Bsq - Songs.bsq (1)", "File Bsq - Songs.bsq (1)"},
        {"a tool window", WinDocTool(WinMsgMon), "", ""},
    };
}

} // namespace

TEST(WinCaption, EveryKindInBothLanguages)
{
    // Cases are rebuilt after each SetLanguage because untitled names and the read-only suffix
    // follow the language.
    for (int lang : {2, 1}) {
        SetLanguage(lang);
        for (const CaptionCase& c : CaptionCases()) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(WinCaptionMake(c.doc), QString::fromUtf8(lang == 2 ? c.english : c.italian));
        }
    }
    // Leaves language 1 set for the tests that follow.
    SetLanguage(1);
}
