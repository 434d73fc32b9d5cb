/*
 * Checks the imports that turn i30, old i-series and PCG files into this instrument's arrangement,
 * program and style images. The converters are tested as plain functions on byte arrays, their
 * output compared offset by offset against the source images built in importimages.h. The readers
 * and StyImportI30 are tested through real files in a temporary folder, checking return codes, the
 * global buffers they fill or leave, and the messages recorded instead of shown. Every test runs
 * with language 2 set and puts language 1 back after, since the expected texts belong to language
 * 2.
 */
#include "base/messages.h"
#include "files/arrrecord.h"
#include "files/fileerrors.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/imports.h"
#include "files/prgrecord.h"
#include "fixtures.h"
#include "importimages.h"
#include "support/recordingmessageboxes.h"

#include <QFile>
#include <functional>
#include <optional>
#include <random>

using namespace v40;
using v40::test::RecordingMessageBoxes;
using v40::test::TempFolder;

namespace {

// Reads a byte as unsigned, so bytes above 0x7F compare as 128..255 against plain ints.
uint8_t At(const QByteArray& b, int o)
{
    return static_cast<uint8_t>(b.at(o));
}

// Stores only the low 8 bits of v.
void Put(QByteArray& b, int o, int v)
{
    b[o] = static_cast<char>(v);
}

class Imports : public ::testing::Test {
protected:
    // Expected message texts and titles such as "Importing bank" are the language 2 strings;
    // TearDown sets language 1 again so later tests are unaffected.
    void SetUp() override { SetLanguage(2); }
    void TearDown() override { SetLanguage(1); }
    RecordingMessageBoxes boxes;
    TempFolder dir;
};

} // namespace

// ---- Headers and the i30 banks ----

TEST_F(Imports, NewHeadersAreWrittenOverWhateverWasThere)
{
    // The input's 40 bytes of 0xEE show which bytes the new header overwrites and which it leaves.
    QByteArray arr = ArrFileHdrNew(QByteArray(40, '\xEE'));
    ASSERT_EQ(arr.size(), 40);
    // The expected header is the magic, 24 zero bytes and four fixed values.
    QByteArray arrHeader("KORG\x4D\x00\x03\x01", 8);
    arrHeader += QByteArray(24, '\0');
    Put(arrHeader, 16, 0x14);
    Put(arrHeader, 21, 0x01);
    Put(arrHeader, 23, 0x28);
    Put(arrHeader, 25, 0x1D);
    EXPECT_EQ(arr.left(32), arrHeader);
    // The 8 bytes past the 32-byte header keep their old content and the size stays 40.
    EXPECT_EQ(arr.mid(32), QByteArray(8, '\xEE'));

    // The program header runs to 48 bytes; the 2 bytes past it must survive.
    const QByteArray prg = PrgFileHdrNew(QByteArray(50, '\xEE'));
    QByteArray prgHeader("KORG\x4D\x00\x00\x01", 8);
    prgHeader += QByteArray(40, '\0');
    const std::pair<int, int> fixed[] = {{16, 0x1E}, {21, 0x03}, {23, 0x50}, {25, 0x38}, {26, 0x01}, {27, 0x08},
                                         {28, 0x3C}, {29, 0x05}, {30, 0x02}, {31, 0x08}, {32, 0x50}, {33, 0x1B}};
    for (const auto& [o, v] : fixed)
        Put(prgHeader, o, v);
    EXPECT_EQ(prg.left(48), prgHeader);
    EXPECT_EQ(prg.mid(48), QByteArray(2, '\xEE'));
}

TEST_F(Imports, AnI30ArrangementFileIsTwoArrangementFiles)
{
    const QByteArray i30 = test::arrI30Image();
    // Each bank comes out as a full arrangement image with a new header.
    const QByteArray one = ArrI30Bank(i30, 1);
    const QByteArray two = ArrI30Bank(i30, 2);
    ASSERT_EQ(one.size(), ArrFileSize);
    ASSERT_EQ(two.size(), ArrFileSize);
    EXPECT_EQ(one.left(32), ArrFileHdrNew(QByteArray()).left(32));
    EXPECT_EQ(two.left(32), one.left(32));
    // Bank 1's records follow the i30 header directly; bank 2's run from ArrI30Bank2Offset to the
    // end.
    EXPECT_EQ(one.mid(32), i30.mid(32, ArrFileSize - 32));
    EXPECT_EQ(two.mid(32), i30.mid(ArrI30Bank2Offset));
    EXPECT_EQ(one.mid(32, 5), "Bank1");
    EXPECT_EQ(two.mid(32, 5), "Bank2");
    // Slot by slot, each from its own bank: the fixture's slots differ between the banks.
    for (int k = 0; k < 64; ++k) {
        SCOPED_TRACE(k);
        // Record k lies at 32 + ArrRecord::Size × k in each output.
        const int at = 32 + ArrRecord::Size * k;
        EXPECT_EQ(one.mid(at, ArrRecord::Size), i30.mid(at, ArrRecord::Size));
        EXPECT_EQ(two.mid(at, ArrRecord::Size), i30.mid(ArrI30Bank2Offset + ArrRecord::Size * k, ArrRecord::Size));
        // The fixture's sequence never repeats, so a record taken from the wrong bank fails this
        // check.
        EXPECT_NE(one.mid(at, ArrRecord::Size), two.mid(at, ArrRecord::Size));
    }
}

TEST_F(Imports, AnI30ProgramFileIsTwoProgramFilesWithTheSameTail)
{
    const QByteArray i30 = test::prgI30Image();
    const QByteArray one = PrgI30Bank(i30, 1);
    const QByteArray two = PrgI30Bank(i30, 2);
    ASSERT_EQ(one.size(), PrgFileSize);
    ASSERT_EQ(two.size(), PrgFileSize);
    EXPECT_EQ(one.left(48), PrgFileHdrNew(QByteArray()).left(48));
    EXPECT_EQ(two.left(48), one.left(48));
    // Bank 1 keeps every i30 byte from 48 on, bank 2's region included.
    EXPECT_EQ(one.mid(48), i30.mid(48));
    // 11008 bytes are the 64 records of 172 bytes, so bank 2's records end at 48 + 11008 = 11056,
    // and from there both outputs keep the i30 tail.
    EXPECT_EQ(two.mid(48, 11008), i30.mid(PrgI30Bank2Offset, 11008));
    EXPECT_EQ(two.mid(11056), i30.mid(11056)) << "the i30 bytes 11056..30479 stay in both";
    EXPECT_EQ(one.mid(48, 5), "Prog1");
    EXPECT_EQ(two.mid(48, 5), "Prog2");
    for (int k = 0; k < 64; ++k) {
        SCOPED_TRACE(k);
        const int at = 48 + PrgRecord::Size * k;
        EXPECT_EQ(one.mid(at, PrgRecord::Size), i30.mid(at, PrgRecord::Size));
        EXPECT_EQ(two.mid(at, PrgRecord::Size), i30.mid(PrgI30Bank2Offset + PrgRecord::Size * k, PrgRecord::Size));
        EXPECT_NE(one.mid(at, PrgRecord::Size), two.mid(at, PrgRecord::Size));
    }
}

// ---- Old i-series arrangements ----

TEST_F(Imports, OldArrangementFieldsGoWhereTheNewRecordKeepsThem)
{
    QByteArray old = test::arrOldImage();
    // Offset of old record 0.
    const int s = ArrOldRecordOffset; // record 0
    old.replace(s, 10, "Old Waltz!");
    Put(old, s + 15, 6); // keyboard assign 6 becomes 2
    const QByteArray out = ArrConvI5(old);
    ASSERT_EQ(out.size(), ArrFileSize);
    EXPECT_EQ(out.left(32), ArrFileHdrNew(QByteArray()).left(32));

    const int t = 32;
    const auto src = [&](int o, int n) { return old.mid(s + o, n); };
    const auto dst = [&](int o, int n) { return out.mid(t + o, n); };
    // The 10-character old name comes out padded with blanks to 16.
    EXPECT_EQ(dst(0, 16), "Old Waltz!      ");
    EXPECT_EQ(At(out, t + 16), 0);
    // Pairs of (new offset, old offset) for single bytes copied unchanged.
    for (const auto& [to, from] : {std::pair{19, 12}, {20, 13}, {21, 14}, {23, 16}, {25, 18}, {26, 19}, {37, 30}, {38, 32}})
        EXPECT_EQ(At(out, t + to), At(old, s + from)) << to;
    // The keyboard assign byte set to 6 above must read 2 here.
    EXPECT_EQ(At(out, t + 22), 2);
    EXPECT_EQ(At(out, t + 24), 0) << "ensemble off";
    EXPECT_EQ(dst(27, 6), src(20, 6));
    EXPECT_EQ(dst(33, 4), QByteArray(4, '\0')) << "kick and snare designation";
    EXPECT_EQ(dst(103, 8), src(90, 8)) << "the Lower block is not remapped";
    EXPECT_EQ(dst(87, 8), dst(95, 8)) << "Upper2 = Upper1";
    EXPECT_EQ(dst(111, 16), QByteArray(16, '\0'));
    // The two old bytes at 98 appear twice in a row.
    EXPECT_EQ(dst(127, 4), src(98, 2) + src(98, 2));
    EXPECT_EQ(dst(131, 2), src(100, 2));
    EXPECT_EQ(dst(133, 2), QByteArray(2, '\0'));
    EXPECT_EQ(dst(135, 29), src(102, 29));
    // The last record comes from the last old one.
    EXPECT_EQ(out.mid(32 + 63 * 164, 10), old.mid(ArrOldRecordOffset + 63 * 131, 10));
}

TEST_F(Imports, OldStylesAndBanksAreRemapped)
{
    struct StyleCase {
        int old, number, bank;
    };
    // Each case maps an old style number to a (style number, bank) pair; old 49 becomes style 1 of
    // bank 1, old 47 stays 47 in bank 0.
    const StyleCase styles[] = {{49, 1, 1}, {48, 0, 1}, {51, 3, 1}, {47, 47, 0}, {52, 52, 0}, {0, 0, 0}};
    // Old (program, bank) -> new (program, bank), one per track block Drum..Upper1.
    struct BankCase {
        int program, bank, newProgram, newBank;
    };
    // Old (program, bank) and expected new pair, one per track block at old offset 34 + 8k; old
    // bank 1 program 70, for example, becomes program 6 of bank 3.
    const BankCase banks[] = {{70, 1, 6, 3}, {10, 1, 10, 1}, {10, 3, 74, 1}, {100, 3, 36, 2},
                              {5, 2, 5, 4},  {7, 0, 7, 0},   {9, 4, 9, 4}};
    QByteArray old = test::arrOldImage();
    // Six records get the same track blocks, each with its own style case.
    for (int r = 0; r < static_cast<int>(std::size(styles)); ++r) {
        const int s = ArrOldRecordOffset + ArrOldRecordSize * r;
        Put(old, s + 10, styles[r].old);
        for (int k = 0; k < static_cast<int>(std::size(banks)); ++k) {
            Put(old, s + 34 + 8 * k, banks[k].program);
            Put(old, s + 35 + 8 * k, banks[k].bank);
        }
        Put(old, s + 90, 70); // Lower: bank 1 program 70, kept as it is
        Put(old, s + 91, 1);
    }
    const QByteArray out = ArrConvI5(old);
    for (int r = 0; r < static_cast<int>(std::size(styles)); ++r) {
        // Record r of the output starts at 32 + 164r; the track blocks land at 39 + 8k.
        const int t = 32 + 164 * r;
        EXPECT_EQ(At(out, t + 17), styles[r].number) << styles[r].old;
        EXPECT_EQ(At(out, t + 18), styles[r].bank) << styles[r].old;
        for (int k = 0; k < static_cast<int>(std::size(banks)); ++k) {
            EXPECT_EQ(At(out, t + 39 + 8 * k), banks[k].newProgram) << k;
            EXPECT_EQ(At(out, t + 40 + 8 * k), banks[k].newBank) << k;
        }
        // Upper2 at t + 95 takes Upper1's remapped program, the last bank case.
        EXPECT_EQ(At(out, t + 95), banks[6].newProgram) << "Upper2 remapped as Upper1";
        // The Lower block keeps program 70 bank 1 as written.
        EXPECT_EQ(At(out, t + 103), 70);
        EXPECT_EQ(At(out, t + 104), 1);
    }
}

// ---- PCG programs ----

TEST_F(Imports, PcgProgramsFillTheTemplateAndTheirMultisamplesAreNotCarriedOver)
{
    // The program image serves as template: header, tail and whatever PCG records don't supply.
    const QByteArray templ = test::prgImage();
    QByteArray pcg = test::pcgImage();
    // (second byte of OSC 1, second byte of OSC 2) -> multisamples 256 x byte, at most 518.
    struct Case {
        int osc1, osc2, ms1, ms2;
    };
    // Multisample is 256 × byte, capped at 518: byte 2 gives 512, byte 3 would give 768 and yields
    // 518, as does 255.
    const Case cases[] = {{0, 1, 0, 256}, {2, 3, 512, 518}, {255, 5, 518, 518}};
    for (int k = 0; k < 3; ++k) {
        const int s = PcgRecordOffset + PcgRecordSize * k;
        // Each oscillator's first byte is set so that only the second byte varies between cases.
        Put(pcg, s + 12, 0x34);
        Put(pcg, s + 13, cases[k].osc1);
        Put(pcg, s + 15, 0x12);
        Put(pcg, s + 16, cases[k].osc2);
    }
    pcg.replace(PcgRecordOffset, 10, "Piano 1   ");
    const QByteArray out = PcgConvI5(pcg, templ);
    ASSERT_EQ(out.size(), PrgFileSize);
    // Header and the bytes from 11056 on come straight from the template.
    EXPECT_EQ(out.left(48), templ.left(48));
    EXPECT_EQ(out.mid(11056), templ.mid(11056));
    for (int k = 0; k < 3; ++k) {
        const PrgRecord rec = PrgRecordOf(out, k);
        EXPECT_EQ(rec.multisampleRaw(1), cases[k].ms1) << k;
        EXPECT_EQ(rec.multisampleRaw(2), cases[k].ms2) << k;
    }
    const int s = PcgRecordOffset;
    const int t = 48;
    // The 10-byte PCG name is blank padded to 16, then two zero bytes follow.
    EXPECT_EQ(out.mid(t, 16), "Piano 1         ");
    EXPECT_EQ(out.mid(t + 16, 2), QByteArray(2, '\0'));
    EXPECT_EQ(At(out, t + 18), At(pcg, s + 10));
    EXPECT_EQ(At(out, t + 19), At(pcg, s + 11));
    EXPECT_EQ(At(out, t + 24), At(pcg, s + 14));
    EXPECT_EQ(out.mid(t + 25, 4), pcg.mid(s + 17, 4));
    EXPECT_EQ(out.mid(t + 29, 114), pcg.mid(s + 21, 114));
    EXPECT_EQ(out.mid(t + 143, 29), pcg.mid(s + 135, 29));
    // Output records are 172 bytes, PCG records 164, so record 63 ends both copies correctly only
    // if the stride is right.
    const int last = 48 + 172 * 63;
    EXPECT_EQ(out.mid(last + 143, 29), pcg.mid(PcgRecordOffset + 164 * 63 + 135, 29));
}

// ---- The i30 style import ----

TEST_F(Imports, EachStyleGroupBecomesAStyleFileKeepingEveryByte)
{
    std::vector<int> lengths(48, 0);
    lengths[0] = 100;
    // Styles fall into groups of 16: entries 0–15, 16–31 and 32–47.
    lengths[1] = 200; // group 1: 300 bytes
    // group 2: nothing at all
    lengths[32] = 30;    // group 3: 30 + 33001 bytes, not a multiple of 4,
    lengths[33] = 33001; // and a length of 32768 or more read as it is
    const QByteArray i30 = test::styI30Image(lengths);
    const StyI30Images images = StyImportI30Images(i30);
    ASSERT_TRUE(images.ok);
    // Group totals are the sums of their 16 lengths: 100 + 200 and 30 + 33001.
    const int totals[] = {300, 0, 33031};
    // Each file is a 224-byte header plus its data rounded up to 4: 33031 becomes 33032.
    const int sizes[] = {224 + 300, 224, 224 + 33032};
    // The groups' data lie end to end in the i30 image after its 224-byte header; `data` follows
    // that position.
    int data = 224;
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f + 1);
        const QByteArray& file = images.files[f];
        ASSERT_EQ(file.size(), sizes[f]);
        EXPECT_EQ(file.left(8), StyMagic);
        EXPECT_EQ(file.mid(8, 12), QByteArray(12, '\0'));
        EXPECT_EQ(file.mid(20, 2), QByteArray("\x00\x1E", 2));
        // Group f's 16 table rows are the 64 bytes from 22 + 64f, carried bytes included.
        EXPECT_EQ(file.mid(22, 64), i30.mid(22 + 64 * f, 64)) << "entries carried whole";
        EXPECT_EQ(file.mid(86, 138), QByteArray(138, '\0'));
        EXPECT_EQ(file.mid(224, totals[f]), i30.mid(data, totals[f]));
        // The rounding bytes are blanks: one for group 3, none for the others.
        EXPECT_EQ(file.mid(224 + totals[f]), QByteArray(sizes[f] - 224 - totals[f], ' '));
        data += totals[f];
    }
    // Each style's first byte is its number, so style 33 must start 30 bytes in, at 254.
    EXPECT_EQ(At(images.files[2], 224), 32) << "group 3 starts with style 32";
    EXPECT_EQ(At(images.files[2], 254), 33) << "and style 33 right after its 30 bytes";
}

TEST_F(Imports, AStyleFileThatIsNoI30StyleFileIsRefused)
{
    const QByteArray good = test::styI30Image({100, 4});
    struct Case {
        const char* name;
        QByteArray image;
        bool ok;
    };
    // The same image with this instrument's style magic must be refused.
    QByteArray d40 = good;
    d40.replace(0, 8, StyMagic);
    QByteArray flag = good;
    // Byte 7 set to 1 is refused, where the fixture leaves it 0.
    Put(flag, 7, 1);
    // Extra bytes past the styles are accepted; one byte short of the claimed data, or a bare
    // header, is refused.
    const Case cases[] = {
        {"good", good, true},
        {"longer than its styles", good + QByteArray(10, 'z'), true},
        {"a style byte missing", good.chopped(1), false},
        {"only the header", good.left(224), false},
        {"shorter than the header", good.left(223), false},
        {"this instrument's style file", d40, false},
        {"flag 01", flag, false},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyImportI30Images(c.image).ok, c.ok) << c.name;
}

TEST_F(Imports, TheStyleImportWritesThreeFilesBesideItsSource)
{
    std::vector<int> lengths(48, 0);
    lengths[0] = 100;
    lengths[1] = 200;
    // Style 32 alone fills group 3; group 2 gets no data.
    lengths[32] = 40; // group 2 empty
    const QByteArray i30 = test::styI30Image(lengths);
    const QString source = dir.write("bank.sty", i30);
    // A longer earlier file must be cut to the new length, not left with its old tail.
    dir.write("bank-1.sty", QByteArray(5000, 'o')); // replaced, no trace of its tail
    // An existing file differing only in case is written under its own name; no lowercase twin
    // appears.
    dir.write("bank-3.STY", "old");                 // replaced under its own name
    ASSERT_EQ(StyImportI30(source), 0);
    EXPECT_TRUE(boxes.shown().empty());
    const StyI30Images images = StyImportI30Images(i30);
    EXPECT_EQ(dir.read("bank-1.sty"), images.files[0]);
    EXPECT_EQ(dir.read("bank-2.sty"), images.files[1]);
    EXPECT_EQ(dir.read("bank-3.STY"), images.files[2]);
    EXPECT_FALSE(dir.exists("bank-3.sty"));
    // An empty group still gives a file of the 224-byte header.
    EXPECT_EQ(dir.read("bank-2.sty").size(), 224);
    EXPECT_EQ(MsgTitle, "Importing bank");
    // The output path for group 3 takes the existing file's case.
    EXPECT_EQ(StyI30OutPath(source, 3), dir.path("bank-3.STY"));

    // A file that is not there: 2 and nothing shown, nothing written.
    EXPECT_EQ(StyImportI30(dir.path("gone.sty")), 2);
    EXPECT_EQ(StyImportI30(dir.write("empty.sty", QByteArray())), 2);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(dir.exists("gone-1.sty"));

    // This instrument's style file: "Error reading " titled "Importing d40", nothing written.
    EXPECT_EQ(StyImportI30(dir.write("d40.sty", test::styBlock({test::style("A", 20)}))), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Error reading ");
    EXPECT_EQ(boxes.shown()[0].title, "Importing d40");
    EXPECT_FALSE(dir.exists("d40-1.sty"));
}

TEST_F(Imports, AFailedStyleWriteLeavesTheFileBeforeItWhole)
{
    const QByteArray i30 = test::styI30Image({100});
    const QString source = dir.write("bank.sty", i30);
    const QString second = dir.write("bank-2.sty", "keep me");
    // Making bank-2.sty read-only makes the second write fail.
    QFile::setPermissions(second, QFileDevice::ReadOwner);
    // Files are written in order 1, 2, 3 and the import stops at the first failure: bank-1 is
    // written, bank-2 is untouched, bank-3 never made.
    EXPECT_EQ(StyImportI30(source), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Read only file");
    EXPECT_EQ(dir.read("bank-1.sty"), StyImportI30Images(i30).files[0]) << "written before";
    EXPECT_EQ(dir.read("bank-2.sty"), "keep me");
    EXPECT_FALSE(dir.exists("bank-3.sty"));
}

// ---- Readers ----

TEST_F(Imports, TheImportReadersCheckLengthAndHeader)
{
    struct Case {
        const char* name;
        std::function<int(const QString&)> read;
        QByteArray* buffer;
        std::optional<QByteArray> file; // nullopt: no file
        int result;
        // Message number passed to ErrMsgText for the expected text.
        int msg; // 0: none
        int kept; // bytes the buffer keeps on success
    };
    const QByteArray arrI30 = test::arrI30Image();
    const QByteArray prgI30 = test::prgI30Image();
    QByteArray arrI30Flag0 = arrI30;
    Put(arrI30Flag0, 7, 0);
    QByteArray d40Prg = test::prgImage();
    // Result 0 reads the file, 2 refuses it with a message, 3 means no file or an empty one, with
    // no message.
    std::vector<Case> cases = {
        {"i30 arr", ArrFileReadI30, &ArrI30Buf, arrI30, 0, 0, ArrI30FileSize},
        {"i30 arr flag 00", ArrFileReadI30, &ArrI30Buf, arrI30Flag0, 0, 0, ArrI30FileSize},
        {"i30 arr 21023", ArrFileReadI30, &ArrI30Buf, arrI30.chopped(1), 2, 4, 0},
        {"i30 arr 21025", ArrFileReadI30, &ArrI30Buf, arrI30 + "x", 2, 4, 0},
        {"d40 arr as i30", ArrFileReadI30, &ArrI30Buf, test::arrImage() + QByteArray(10496, 'x'), 2, 4, 0},
        {"i30 arr missing", ArrFileReadI30, &ArrI30Buf, std::nullopt, 3, 0, 0},
        {"i30 prg", PrgFileReadI30, &PrgI30Buf, prgI30, 0, 0, PrgI30FileSize},
        {"i30 prg short", PrgFileReadI30, &PrgI30Buf, prgI30.chopped(1), 2, 32, 0},
        {"d40 prg as i30", PrgFileReadI30, &PrgI30Buf, d40Prg, 2, 32, 0},
        {"i30 prg empty", PrgFileReadI30, &PrgI30Buf, QByteArray(), 3, 0, 0},
        {"pcg", PcgFileReadI5, &PcgBuf, test::pcgImage(), 0, 0, PcgReadSize},
        {"pcg any longer length", PcgFileReadI5, &PcgBuf, test::pcgImage(40000), 0, 0, PcgReadSize},
        {"pcg any model", PcgFileReadI5, &PcgBuf, test::imageWith("KORGxyz", PcgReadSize), 0, 0, PcgReadSize},
        {"pcg short", PcgFileReadI5, &PcgBuf, test::pcgImage(PcgReadSize - 1), 2, 32, 0},
        {"pcg tag", PcgFileReadI5, &PcgBuf, test::imageWith("KORX", PcgReadSize), 2, 32, 0},
        {"pcg missing", PcgFileReadI5, &PcgBuf, std::nullopt, 3, 0, 0},
        {"old arr 10000", ArrOldFileRead, &ArrOldFileData, test::arrOldImage(QByteArrayLiteral("\x39\x00\x03\x01"), 10000),
         0, 0, ArrOldFileSize},
        {"old arr short", ArrOldFileRead, &ArrOldFileData, test::arrOldImage().chopped(1), 2, 4, 0},
        {"old arr other version", ArrOldFileRead, &ArrOldFileData, test::arrOldImage(QByteArrayLiteral("\x39\x03\x03\x00")),
         2, 4, 0},
        {"old arr empty", ArrOldFileRead, &ArrOldFileData, QByteArray(), 3, 0, 0},
    };
    // Header tails the old-arrangement reader accepts.
    for (const char* tail : {"\x39\x00\x03\x01", "\x3C\x00\x03\x01", "\x3C\x00\x03\x00", "\x39\x00\x03\x00",
                             "\x39\x01\x03\x00", "\x39\x02\x03\x00"})
        cases.push_back({"old arr header", ArrOldFileRead, &ArrOldFileData, test::arrOldImage(QByteArray(tail, 4)), 0, 0,
                         ArrOldFileSize});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        *c.buffer = "before";
        // Set before each case: the i30 program reader must clear it on results 2 and 3 and keep
        // it otherwise.
        PrgFileName = QStringLiteral("name");
        // A case without a file reads a path that was never written.
        const QString path = c.file ? dir.write("file.imp", *c.file) : dir.path("none.imp");
        EXPECT_EQ(c.read(path), c.result);
        if (c.msg == 0) {
            EXPECT_TRUE(boxes.shown().empty());
        } else {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(c.msg, {}));
            // The title names the file being opened.
            EXPECT_EQ(boxes.shown()[0].title, "Opening file.imp");
        }
        // On success the buffer holds the first `kept` bytes; longer files are cut there.
        if (c.result == 0)
            EXPECT_EQ(*c.buffer, c.file->left(c.kept));
        else
            EXPECT_EQ(*c.buffer, "before");
        if (c.buffer == &PrgI30Buf) {
            EXPECT_EQ(PrgFileName.isEmpty(), c.result == 2 || c.result == 3);
        }
        // An empty file counts as missing but is not removed.
        if (c.file && c.file->isEmpty()) {
            EXPECT_TRUE(dir.exists("file.imp")) << "an empty file is left where it is";
        }
    }
}

TEST_F(Imports, AFileErrorIsReportedOnce)
{
    // Clears the fault hook however the test ends.
    test::FaultGuard guard;
    const QString path = dir.write("bank.arr", test::arrI30Image());
    // Every file access now fails with EIO.
    FileFaultHook = [](const QString&) { return EIO; };
    EXPECT_EQ(ArrFileReadI30(path), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Error I/O device");
    boxes.clear();
    // The style import also returns 1 with one message, titled by its source name; the reader
    // beneath it adds no second message.
    EXPECT_EQ(StyImportI30(dir.write("s.sty", test::styI30Image({8}))), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Importing s");
}

TEST_F(Imports, ConvertersTakeDamagedImagesOfAnyLength)
{
    // Whatever comes in, the images that go out have their format's length, and the style
    // files hold exactly the bytes their tables claim.
    std::mt19937 rng(2430);
    // Draws 0 to n-1; callers here never pass 0.
    const auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto randomBytes = [&below](int n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = static_cast<char>(below(256));
        return b;
    };
    for (int round = 0; round < 200; ++round) {
        // Random junk of 0 to 31999 bytes, fed to every converter.
        const QByteArray junk = randomBytes(below(32000));
        EXPECT_EQ(ArrConvI5(junk).size(), ArrFileSize);
        EXPECT_EQ(PcgConvI5(junk, junk).size(), PrgFileSize);
        EXPECT_EQ(ArrI30Bank(junk, 1 + below(2)).size(), ArrFileSize);
        EXPECT_EQ(PrgI30Bank(junk, 1 + below(2)).size(), PrgFileSize);
        // Multisamples from junk stay within the 518 cap, checking oscillator 1 or 2 in turn.
        for (int k = 0; k < PrgRecordCount; ++k)
            EXPECT_LE(PrgRecordOf(PcgConvI5(junk, test::prgImage()), k).multisampleRaw(1 + k % 2), 518);

        // An i30 style header with a random table, cut or lengthened at random.
        std::vector<int> lengths(48);
        for (int& len : lengths)
            len = below(4) == 0 ? 0 : below(4) == 0 ? 60000 + below(5536) : below(300);
        QByteArray image = test::styI30Image(lengths);
        // Half the images are cut at a random length, often through the header or the style data.
        if (below(2) == 0)
            image.truncate(below(static_cast<int>(image.size()) + 1));
        const StyI30Images out = StyImportI30Images(image);
        qint64 all = 0;
        for (int len : lengths)
            all += len;
        // An image is accepted exactly when it holds the 224-byte header and every byte the table
        // claims.
        EXPECT_EQ(out.ok, image.size() >= 224 + all);
        if (!out.ok)
            continue;
        for (int f = 0; f < 3; ++f) {
            qint64 total = 0;
            for (int i = 16 * f; i < 16 * f + 16; ++i)
                total += lengths[i];
            // Each file is the header plus its group's total rounded up to 4: a total of 301 gives
            // 224 + 304.
            EXPECT_EQ(out.files[f].size(), 224 + (total + 3) / 4 * 4);
        }
    }
}
