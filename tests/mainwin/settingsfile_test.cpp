/*
 * Tests how the program's settings are turned into a fixed-size image of SettingsRecLen-byte
 * records and read back, and how that image is saved to and loaded from disk. Positions in the
 * image are given as a 1-based record and character, through At, Poke and Word. A test either sets
 * the globals, encodes them and checks bytes, or edits an image, decodes it and checks the
 * globals. The fixture resets every global to its defaults and language 1 before and after each
 * test, so no test depends on the one before it.
 */
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "mainwin/settingsfile.h"
#include "midi/midistate.h"
#include "platform/bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

using namespace v40;

namespace {

// Byte at record r, character c (both 1-based) of a settings image.
uint8_t At(const QByteArray& image, int r, int c)
{
    // Record r starts after r-1 whole records, so record 1 character 1 is position 1 in bytes'
    // numbering; the same sum gives 49 * SettingsRecLen + 1 for record 50 character 1 when the
    // tests call bytes::putBytes.
    return bytes::at(image, (r - 1) * SettingsRecLen + c);
}

// Writes one byte at the same 1-based position; the tests use it to plant values or damage in an
// image before decoding it.
void Poke(QByteArray& image, int r, int c, uint8_t value)
{
    bytes::put(image, (r - 1) * SettingsRecLen + c, value);
}

// Reads two bytes with the high byte first, as an unsigned value from 0 to 65535; for example 0x01
// then 0x2C gives 300.
int Word(const QByteArray& image, int r, int c)
{
    return At(image, r, c) * 256 + At(image, r, c + 1);
}

QByteArray PathField(const char* path)
{
    // Document and recent-file rows hold their path as a DocPathLen field, so paths are padded
    // before they go into a row and compared byte for byte.
    return bytes::padRight(path, DocPathLen);
}

// Every value the settings file keeps, captured to compare a state before and after.
struct Snapshot {
    // The nine options, in the order take() lists them; ExpectSame reports a mismatch by this
    // index.
    bool opts[9];
    int16_t autoPrgNum;
    int midiOut, midiIn, mode, lang;
    bool thru;
    std::array<int, MidiChanCount> chans;
    std::array<uint8_t, 17> kbd;
    // Indexed by window kind from 1; ExpectSame ignores entry 0 of both layout arrays.
    std::array<WinLayoutRec, WinKindCount + 1> layout;
    std::array<WinSizeRec, WinKindCount + 1> sizes;
    // The document tables are compared whole, entry 0 included, and FillDistinctState fills them
    // from index 1.
    std::array<ArrDocRec, 10> arr;
    std::array<PrgDocRec, 17> prg;
    std::array<BsqDocRec, 9> bsq;
    std::array<RecentFileRec, 9> recent;
    QString lastDir, lastPrgDir, arrName, prgName, styName;
    QByteArray gblText;
    int16_t gblPresent;

    // Aggregate initialisation follows the order the fields are declared, so a new kept field must
    // be added here in the same place and to ExpectSame.
    static Snapshot take()
    {
        return Snapshot{{ReadOnlyOpt, LoadStyNewArrOpt, LoadStyOpt, AutoPrgOpen, LoadPrgOpt,
                         DBArrAutoAdd, AutoPrgSel, StatusBarOpt, LoadArrOpt},
                        AutoPrgNum, MidiOutDev, MidiInDev, InstrMode, LangIndex, MidiThru,
                        MidiChanTab, KbdSettings, WinLayout, KindSizeTab, ArrDocTab, PrgDocTab,
                        BsqDocTab, RecentFiles, LastDir, LastPrgDir, ArrLoadedName,
                        PrgLoadedName, StyLoadedName, GblText, GblDataPresent};
    }
};

// Compares field by field so that a failing round trip names the value that was lost.
void ExpectSame(const Snapshot& a, const Snapshot& b)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a.opts[i], b.opts[i]) << "option " << i;
    EXPECT_EQ(a.autoPrgNum, b.autoPrgNum);
    EXPECT_EQ(a.midiOut, b.midiOut);
    EXPECT_EQ(a.midiIn, b.midiIn);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.lang, b.lang);
    EXPECT_EQ(a.thru, b.thru);
    EXPECT_EQ(a.chans, b.chans);
    EXPECT_EQ(a.kbd, b.kbd);
    for (int k = 1; k <= WinKindCount; ++k) {
        EXPECT_EQ(a.layout[k], b.layout[k]) << "layout kind " << k;
        EXPECT_EQ(a.sizes[k], b.sizes[k]) << "size kind " << k;
    }
    EXPECT_EQ(a.arr, b.arr);
    EXPECT_EQ(a.prg, b.prg);
    EXPECT_EQ(a.bsq, b.bsq);
    EXPECT_EQ(a.recent, b.recent);
    EXPECT_EQ(a.lastDir, b.lastDir);
    EXPECT_EQ(a.lastPrgDir, b.lastPrgDir);
    EXPECT_EQ(a.arrName, b.arrName);
    EXPECT_EQ(a.prgName, b.prgName);
    EXPECT_EQ(a.styName, b.styName);
    EXPECT_EQ(a.gblText, b.gblText);
    EXPECT_EQ(a.gblPresent, b.gblPresent);
}

// A state in which every kept field differs from its default and from its neighbours.
void FillDistinctState()
{
    ReadOnlyOpt = true;
    LoadStyNewArrOpt = true;
    LoadStyOpt = true;
    AutoPrgOpen = true;
    LoadPrgOpt = true;
    DBArrAutoAdd = true;
    AutoPrgSel = true;
    // The default image stores the status line as 1, so false is the value that differs.
    StatusBarOpt = false;
    LoadArrOpt = true;
    // 63 is the highest program number the decoder keeps; 64 falls back to 0.
    AutoPrgNum = 63;
    MidiOutDev = 3;
    MidiInDev = 19;
    MidiThru = true;
    // 4 is the highest mode the decoder keeps; 5 falls back to 0.
    InstrMode = 4;
    SetLanguage(2);
    // Channels run 15 down to 0, so no two neighbours share a value and a shifted read would show.
    for (int i = 0; i < MidiChanCount; ++i)
        MidiChanTab[i] = 15 - i;
    // Element k (1 to 16) is stored at record 1 character 29 + k, so 15 lands at 30 and 96 at 45;
    // each value is the highest the decoder accepts for that byte (channel 15, volume 127, split
    // point 96).
    KbdSettings = {0, 15, 0, 1, 3, 127, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 96};
    for (int k = 1; k <= WinKindCount; ++k) {
        // Rows outside the file keep their defaults; the kinds never reopened read State 0.
        const bool kept = k <= 18 || k == 32 || k == 34;
        const bool cleared = k == 13 || k == 14 || k == 17 || k == 18 || k == 32 || k == 34;
        // Each kept kind has a 9-byte entry at record 1 character 51 + 9 * (slot - 1), with Top at
        // +0, Left at +2, Height at +4 and one byte at +8. Kinds 1 to 18 use their own slot; kind
        // 32 uses slot 19 (Top at 213) and kind 34 slot 20 (Left at 224). For kinds 4 to 10 the
        // byte at +8 is Extra * 16 + State, so Extra (k + 5, at most 15) has to fit in four bits.
        WinLayout[k] = !kept ? WinLayoutRec{}
                             : WinLayoutRec{int16_t(-16000 + k), int16_t(16000 - k), int16_t(1000 + k),
                                            int16_t(32767 - k), uint8_t(cleared ? 0 : 1 + k % 2),
                                            uint8_t(k >= 4 && k <= 10 ? k + 5 : 0)};
        // Sizes live in record 2 at character 26 + 4 * (k - 2): Height at +0 and Width at +2. Kind
        // 2 starts at 26 and kind 38 at 170.
        KindSizeTab[k] = k == 1 ? WinSizeRec{} : WinSizeRec{int16_t(2000 + k), int16_t(3000 + k)};
    }
    // This kind's size is not decoded from its own entry. It gets the Height of kind WinKindCount
    // and Width 0, so it is set that way here or the round trip would differ.
    KindSizeTab[WinKindPerfEditor] = WinSizeRec{KindSizeTab[WinKindCount].Height, 0};
    for (int n = 1; n <= 9; ++n) {
        // Row 9 of the arrangement and program tables always decodes with State 0, so it is
        // written closed; the other rows alternate between State 2 and 1.
        const uint8_t state = n == 9 ? 0 : 1 + n % 2;
        // Arrangement rows 1 to 8 are records 14 to 21 and program rows 1 to 8 are records 6 to
        // 13; row 9 of each is record 48 and 49. The tail of a row holds Height at 239, State at
        // 241, channel or kind at 242, Top at 243 and Left at 245.
        ArrDocTab[n] = ArrDocRec{PathField(qPrintable(QStringLiteral("/songs/arr%1").arg(n))), state,
                                 int16_t(-n), int16_t(n * 10), int16_t(n * 100), int16_t(n * 1000),
                                 uint8_t(n + 40), 0};
        PrgDocTab[n] = PrgDocRec{PathField(qPrintable(QStringLiteral("/sounds/prg%1").arg(n))),
                                 uint8_t(n + 2), state, int16_t(n * 7), int16_t(-n * 7),
                                 int16_t(n * 70), int16_t(n * 700), uint8_t(n % 2), uint8_t(1 - n % 2)};
    }
    // Backing-sequence rows are records 32 to 39 and recent files records 40 to 47. The recent
    // kinds cycle 1 to 6, since kind 0 ends the list and kind 9 falls back.
    for (int n = 1; n <= 8; ++n) {
        BsqDocTab[n] = BsqDocRec{PathField(qPrintable(QStringLiteral("/seq/bsq%1").arg(n))),
                                 uint8_t(1 + n % 2), int16_t(n * 3), int16_t(n * 5), int16_t(n * 9),
                                 int16_t(n * 11), uint8_t(n)};
        RecentFiles[n] = RecentFileRec{PathField(qPrintable(QStringLiteral("/recent/file%1").arg(n))),
                                       int16_t(n * 13), int16_t(n * 17), int16_t(-n * 19),
                                       int16_t(n * 23), uint8_t(1 + (n - 1) % 6), uint8_t(n % 2)};
    }
    LastDir = QStringLiteral("/home/musician/arranger");
    // A non-ASCII character checks that the folder keeps its encoding through the image.
    LastPrgDir = QStringLiteral("/home/musician/Programmi è");
    // Record 50 keeps the three names as 50-character fields at characters 1, 51 and 101.
    ArrLoadedName = QStringLiteral("SONGS1");
    PrgLoadedName = QStringLiteral("USER");
    StyLoadedName = QStringLiteral("STYLES");
    GblText.clear();
    // The global block fills record 30 and the first 198 characters of record 31; the rest of
    // record 31 is blanks.
    for (int i = 0; i < GblTextLen; ++i)
        GblText += char((i * 7 + 3) & 0xFF);
    // The global block is written only while this is 1; at 0 records 30 and 31 keep the previous
    // image's bytes.
    GblDataPresent = 1;
}

class SettingsFileTest : public ::testing::Test {
protected:
    // Every setting is a global shared by all tests, so the state is reset on entry and on exit.
    void SetUp() override
    {
        SettingsSetDefaults();
        SetLanguage(1);
    }
    void TearDown() override
    {
        SettingsSetDefaults();
        SetLanguage(1);
    }

    // A valid file image written from the default state (English).
    static QByteArray DefaultImage()
    {
        SettingsSetDefaults();
        SetLanguage(2);
        return SettingsEncode({});
    }
};

} // namespace

TEST_F(SettingsFileTest, EveryKeptFieldSurvivesARoundTrip)
{
    FillDistinctState();
    const Snapshot before = Snapshot::take();
    const QByteArray image = SettingsEncode({});
    ASSERT_EQ(image.size(), SettingsImageSize);

    // Resetting before decoding means every compared value has to come from the image and not from
    // memory.
    SettingsSetDefaults();
    SetLanguage(1);
    EXPECT_TRUE(SettingsDecode(image));
    ExpectSame(before, Snapshot::take());
}

TEST_F(SettingsFileTest, BytesStandWhereTheLayoutPutsThem)
{
    FillDistinctState();
    // Top 100 is stored with 16000 added, 16100 = 0x3EE4, and Left -100 as 15900 = 0x3E1C, as the
    // cases below check.
    WinLayout[32].Top = 100;
    WinLayout[34].Left = -100;
    // Extra 5 and State 1 pack into 5 * 16 + 1 = 0x51 at slot 6 character +8.
    WinLayout[6] = WinLayoutRec{0, 0, 0, 0, 1, 5};
    WinLayout[1].Height = 300;
    KindSizeTab[2] = WinSizeRec{0x0102, 0x0304};
    KindSizeTab[38] = WinSizeRec{0x0506, 0x0708};
    // Closing these rows makes records 6, 15 and 34 all zero, and clearing recent files 4 to 8
    // writes kind 0 from record 43 on.
    PrgDocTab[1].State = 0;
    ArrDocTab[2].State = 0;
    BsqDocTab[3].State = 0;
    for (int n = 4; n <= 8; ++n)
        RecentFiles[n] = RecentFileRec{};
    ArrLoadedName = QStringLiteral("ABC");
    const QByteArray image = SettingsEncode({});

    struct Case {
        const char* what;
        int rec;
        int pos;
        int value;
    };
    const Case cases[] = {
        {"signature V", 1, 1, 'V'},
        {"signature 0", 1, 9, '0'},
        {"ReadOnlyOpt", 1, 17, 1},
        {"MidiInDev", 1, 19, 19},
        {"language", 1, 25, 2},
        {"status line", 1, 27, 0},
        {"keyboard byte 1", 1, 30, 15},
        {"keyboard byte 16", 1, 45, 96},
        {"MidiThru", 1, 46, 1},
        {"InstrMode", 1, 47, 4},
        {"MidiOutDev", 1, 48, 3},
        {"GblDataPresent", 1, 49, 1},
        {"AutoPrgSel", 1, 50, 1},
        {"main window Height high", 1, 55, 0x01},
        {"main window Height low", 1, 56, 0x2C},
        {"kind 6 Extra*16+State", 1, 51 + 9 * 5 + 8, 0x51},
        {"kind 32 Top high (16100)", 1, 213, 0x3E},
        {"kind 32 Top low", 1, 214, 0xE4},
        {"kind 34 Left high (15900)", 1, 224, 0x3E},
        {"kind 34 Left low", 1, 225, 0x1C},
        {"AutoPrgNum", 1, 239, 63},
        {"MidiGlobalCh", 1, 240, 15},
        {"MidiAcc3Ch", 1, 250, 5},
        {"kind 2 Height", 2, 26, 0x01},
        {"kind 2 Width", 2, 29, 0x04},
        {"kind 38 Height", 2, 170, 0x05},
        {"kind 38 Width", 2, 173, 0x08},
        {"record 3 after the folder", 3, 24, ' '},
        {"open prg row 2 channel", 7, 242, 4},
        {"open prg row 2 Pgg", 7, 248, 1},
        {"open arr row 1 Spare", 14, 247, 41},
        {"user arr row: blank background", 48, 242, ' '},
        {"user arr row: State written", 48, 241, 0},
        {"user prg row: Channel", 49, 242, 11},
        {"recent 3 kind", 42, 242, 3},
        {"recent 4 kind ends the list", 43, 242, 0},
        {"recent 8 kind", 47, 242, 0},
        {"arr name", 50, 1, 'A'},
        {"arr name end", 50, 4, ' '},
        {"prg name", 50, 51, 'U'},
        {"sty name", 50, 101, 'S'},
        {"record 50 tail", 50, 250, ' '},
    };
    // The offsets listed are fixed by the file format, not by the struct layout; a moved byte
    // fails with its name in the message.
    for (const Case& c : cases)
        EXPECT_EQ(At(image, c.rec, c.pos), c.value) << c.what;

    // Closed document rows are 250 zero bytes.
    for (int rec : {6, 15, 34})
        EXPECT_EQ(SettingsRecord(image, rec), QByteArray(SettingsRecLen, '\0')) << "record " << rec;
    // Record 2 starts as a copy of record 1.
    EXPECT_EQ(SettingsRecord(image, 2).left(25), SettingsRecord(image, 1).left(25));
    // The recent-file paths and the global block.
    EXPECT_EQ(SettingsRecord(image, 40).left(DocPathLen), RecentFiles[1].Path);
    EXPECT_EQ(SettingsRecord(image, 30) + SettingsRecord(image, 31).left(198), GblText);
    EXPECT_EQ(SettingsRecord(image, 31).mid(198), QByteArray(52, ' '));
}

TEST_F(SettingsFileTest, DecodingFollowsTheStoredForms)
{
    QByteArray image = DefaultImage();
    // Byte offsets of the layout entries of kinds 6, 2 and 13 in record 1.
    const int kind6 = 51 + 9 * 5, kind2 = 51 + 9, kind13 = 51 + 9 * 12;
    Poke(image, 1, 17, 2);  // ReadOnlyOpt is on only for 1
    Poke(image, 1, 21, 2);  // other options are on for anything but 0
    Poke(image, 1, 20, 1);
    // 0x3E80 is 16000 and decodes as Top 0; 0x0000 decodes as -16000, the lowest position.
    Poke(image, 1, 51, 0x3E); Poke(image, 1, 52, 0x80);           // Top 0
    Poke(image, 1, 53, 0x00); Poke(image, 1, 54, 0x00);           // Left -16000
    // 0x7D00 is 32000 and decodes as Top 16000.
    Poke(image, 1, kind2, 0x7D); Poke(image, 1, kind2 + 1, 0x00); // Top 16000
    Poke(image, 1, kind2 + 4, 0x01); Poke(image, 1, kind2 + 5, 0x2C); // Height 300
    Poke(image, 1, kind6 + 8, 0x51);
    // Kind 2 has no Extra, so its whole byte 0x51 reads back as State 81.
    Poke(image, 1, kind2 + 8, 0x51);
    Poke(image, 1, kind13 + 8, 1);
    for (int c = 158; c <= 161; ++c)
        Poke(image, 2, c, 0x11); // kind 35's size entry
    Poke(image, 2, 170, 0x01); Poke(image, 2, 171, 0x02); // kind 38 Height 258
    // Both user rows are marked open, yet they read back closed.
    Poke(image, 48, 241, 1);
    Poke(image, 49, 241, 1);
    Poke(image, 32, 241, 2); // a minimised backing sequence keeps its path
    // Record 32 is backing-sequence row 1; its path keeps the zeros after the eight characters,
    // not blanks.
    bytes::putBytes(image, 31 * SettingsRecLen + 1, "/seq/min");
    bytes::putBytes(image, 49 * SettingsRecLen + 1, QByteArray(50, 'N'));

    SettingsSetDefaults();
    EXPECT_TRUE(SettingsDecode(image));
    EXPECT_FALSE(ReadOnlyOpt);
    EXPECT_TRUE(LoadStyOpt);
    EXPECT_TRUE(LoadStyNewArrOpt);
    EXPECT_EQ(LangIndex, 2);
    EXPECT_EQ(LangOffset, 200);
    EXPECT_EQ(WinLayout[1].Top, 0);
    EXPECT_EQ(WinLayout[1].Left, -16000);
    EXPECT_EQ(WinLayout[2].Top, 16000);
    EXPECT_EQ(WinLayout[2].Height, 300);
    EXPECT_EQ(WinLayout[6].State, 1);
    EXPECT_EQ(WinLayout[6].Extra, 5);
    EXPECT_EQ(WinLayout[2].State, 81);
    EXPECT_EQ(WinLayout[13].State, 0);
    EXPECT_EQ(WinLayout[13].Extra, 0);
    EXPECT_EQ(KindSizeTab[35].Width, 0);
    EXPECT_EQ(KindSizeTab[35].Height, 258);
    EXPECT_EQ(ArrDocTab[9].State, 0);
    EXPECT_EQ(PrgDocTab[9].State, 0);
    EXPECT_EQ(BsqDocTab[1].State, 2);
    EXPECT_EQ(BsqDocTab[1].Path, QByteArray("/seq/min") + QByteArray(DocPathLen - 8, '\0'));
    EXPECT_EQ(ArrLoadedName, QString(50, QLatin1Char('N')));
    // A closed row reads whole: zero path, Top and Left -16000.
    EXPECT_EQ(PrgDocTab[1].Path, QByteArray(DocPathLen, '\0'));
    EXPECT_EQ(PrgDocTab[1].Top, -16000);
}

TEST_F(SettingsFileTest, LayoutRowsOutsideTheFileAreNotTouched)
{
    const QByteArray image = DefaultImage();
    for (int k : {19, 25, 31, 33, 35, 38})
        WinLayout[k] = WinLayoutRec{1, 2, 3, 4, 1, 7};
    const auto before = WinLayout;
    SettingsDecode(image);
    for (int k : {19, 25, 31, 33, 35, 38})
        EXPECT_EQ(WinLayout[k], before[k]) << "kind " << k;
}

TEST_F(SettingsFileTest, DamagedValuesFallBackAndTheRestIsStillRead)
{
    struct Case {
        const char* what;
        int rec;
        int pos;
        uint8_t value;
        std::function<bool()> fellBack;
    };
    // Offset of kind 3's layout entry; its Height is at +4.
    const int kind3 = 51 + 9 * 2;
    const Case cases[] = {
        {"output device 20", 1, 48, 20, [] { return MidiOutDev == MidiNoDevice; }},
        {"output device 255", 1, 48, 255, [] { return MidiOutDev == MidiNoDevice; }},
        {"input device 100", 1, 19, 100, [] { return MidiInDev == MidiNoDevice; }},
        {"mode 5", 1, 47, 5, [] { return InstrMode == 0; }},
        {"global channel 16", 1, 240, 16, [] { return MidiGlobalCh == 0; }},
        {"drum channel 200", 1, 245, 200, [] { return MidiDrumCh == 9; }},
        {"keyboard channel 16", 1, 30, 16, [] { return KbdSettings[1] == 0; }},
        {"Click Key 2", 1, 31, 2, [] { return KbdSettings[2] == 1; }},
        {"octave 4", 1, 33, 4, [] { return KbdSettings[4] == 2; }},
        {"volume 128", 1, 34, 128, [] { return KbdSettings[5] == 100; }},
        {"split point 35", 1, 45, 35, [] { return KbdSettings[16] == 60; }},
        {"split point 97", 1, 45, 97, [] { return KbdSettings[16] == 60; }},
        {"AutoPrgNum 64", 1, 239, 64, [] { return AutoPrgNum == 0; }},
        {"GblDataPresent 7", 1, 49, 7, [] { return GblDataPresent == 0; }},
        {"layout Height high byte 80h", 1, kind3 + 4, 0x80, [] { return WinLayout[3].Height == 0; }},
        {"layout Top high byte FFh", 1, kind3, 0xFF, [] { return WinLayout[3].Top == 0; }},
        {"size Width high byte 90h", 2, 28, 0x90, [] { return KindSizeTab[2].Width == 0; }},
        {"program row channel 16", 49, 242, 16, [] { return PrgDocTab[9].Channel == 0; }},
        {"document Height high byte 80h", 14, 239, 0x80, [] { return ArrDocTab[1].Height == 0; }},
        {"recent kind 9", 40, 242, 9, [] { return RecentFiles[1].Kind == 0; }},
    };
    for (const Case& c : cases) {
        QByteArray image = DefaultImage();
        // A value in record 50, the last one read, shows whether decoding kept going after the
        // damaged byte.
        bytes::putBytes(image, 49 * SettingsRecLen + 1, "LAST"); // record 50, read last
        // Opening arrangement row 1 makes its Height get decoded, so the document Height case has
        // something to fall back.
        Poke(image, 14, 241, 1);                                  // arrangement row 1 open
        Poke(image, c.rec, c.pos, c.value);
        SettingsSetDefaults();
        ArrLoadedName.clear();
        // A damaged value still lets decoding report success; only an unknown language makes it
        // report failure.
        EXPECT_TRUE(SettingsDecode(image)) << c.what;
        EXPECT_TRUE(c.fellBack()) << c.what;
        EXPECT_EQ(ArrLoadedName, "LAST") << c.what << ": the reading stopped";
    }
}

TEST_F(SettingsFileTest, ValidDeviceIdsAreKept)
{
    // 0, 19 and 99 are kept for both devices, while 20 for output and 100 for input fall back to
    // MidiNoDevice.
    for (int id : {0, 19, 99}) {
        QByteArray image = DefaultImage();
        Poke(image, 1, 48, id);
        Poke(image, 1, 19, id);
        SettingsDecode(image);
        EXPECT_EQ(MidiOutDev, id);
        EXPECT_EQ(MidiInDev, id);
    }
}

TEST_F(SettingsFileTest, AnUnknownLanguageIsReportedAndTheRestIsRead)
{
    QByteArray image = DefaultImage();
    Poke(image, 1, 25, 3);
    Poke(image, 1, 26, 1); // DBArrAutoAdd
    SetLanguage(1);
    // The call returns false, the language stays at the 1 it had, and the byte after it is still
    // applied.
    EXPECT_FALSE(SettingsDecode(image));
    EXPECT_EQ(LangIndex, 1);
    EXPECT_TRUE(DBArrAutoAdd);
}

TEST_F(SettingsFileTest, PositionsAndSizesAreLimitedWhenWritten)
{
    // Written positions are limited to -16000..16000, stored as 0..32000, and Heights below 0 as
    // 0; -20000, 20000 and -5 give 0, 32000 and 0.
    WinLayout[2] = WinLayoutRec{-20000, 20000, -5, 100, 1, 0};
    KindSizeTab[3] = WinSizeRec{-1, -32768};
    ArrDocTab[1] = ArrDocRec{PathField("/a"), 1, -20000, 16001, -7, 50, 0, 0};
    RecentFiles[1] = RecentFileRec{PathField("/r"), -1, 10, 30000, -30000, 1, 0};
    const QByteArray image = SettingsEncode({});
    const int kind2 = 51 + 9;
    EXPECT_EQ(Word(image, 1, kind2), 0);
    EXPECT_EQ(Word(image, 1, kind2 + 2), 32000);
    EXPECT_EQ(Word(image, 1, kind2 + 4), 0);
    EXPECT_EQ(Word(image, 2, 30), 0);
    EXPECT_EQ(Word(image, 2, 32), 0);
    EXPECT_EQ(Word(image, 14, 243), 0);
    EXPECT_EQ(Word(image, 14, 245), 32000);
    EXPECT_EQ(Word(image, 14, 239), 0);
    EXPECT_EQ(Word(image, 40, 239), 0);
    EXPECT_EQ(Word(image, 40, 243), 32000);
    EXPECT_EQ(Word(image, 40, 245), 0);

    // Read back, the limited values stay limited: Top -16000, and 16001 becomes Left 16000.
    SettingsDecode(image);
    EXPECT_EQ(WinLayout[2].Top, -16000);
    EXPECT_EQ(ArrDocTab[1].Left, 16000);
}

TEST_F(SettingsFileTest, RecordsTheProgramDoesNotOwnKeepTheirBytes)
{
    QByteArray previous(SettingsImageSize, '\0');
    // A repeating pattern makes any byte the encoder produces itself stand out against the
    // previous image.
    for (int i = 0; i < previous.size(); ++i)
        previous[i] = char(0xA0 + i % 7);
    const auto check = [&](const QByteArray& image) {
        // Records 5, 22 and 29 and these characters of record 1 are copied from the previous image
        // unchanged.
        for (int rec : {5, 22, 29})
            EXPECT_EQ(SettingsRecord(image, rec), SettingsRecord(previous, rec)) << "record " << rec;
        for (int c : {10, 16, 18, 24, 29, 231, 238})
            EXPECT_EQ(At(image, 1, c), At(previous, 1, c)) << "record 1 character " << c;
    };

    GblDataPresent = 0;
    QByteArray image = SettingsEncode(previous);
    check(image);
    EXPECT_EQ(SettingsRecord(image, 30), SettingsRecord(previous, 30));
    EXPECT_EQ(SettingsRecord(image, 31), SettingsRecord(previous, 31));

    GblDataPresent = 1;
    GblText = QByteArray(GblTextLen, 'G');
    image = SettingsEncode(previous);
    check(image);
    EXPECT_EQ(SettingsRecord(image, 30), QByteArray(250, 'G'));

    // A short former file: what it lacks is zero.
    image = SettingsEncode(previous.left(3 * SettingsRecLen));
    EXPECT_EQ(SettingsRecord(image, 5), QByteArray(SettingsRecLen, '\0'));
    EXPECT_EQ(At(image, 1, 10), At(previous, 1, 10));
}

TEST_F(SettingsFileTest, TheFirstRunImageHoldsEveryDefault)
{
    const QByteArray image = DefaultImage();
    EXPECT_EQ(image.size(), SettingsImageSize);
    EXPECT_TRUE(SettingsHasSignature(image));
    EXPECT_EQ(At(image, 1, 25), 2);
    EXPECT_EQ(At(image, 1, 19), 99);
    EXPECT_EQ(At(image, 1, 48), 99);
    // The status line is on by default, at record 1 character 27.
    EXPECT_EQ(At(image, 1, 27), 1);
    EXPECT_EQ(At(image, 1, 59), 2) << "the main window opens maximised";
    EXPECT_EQ(Word(image, 1, 51), 16000) << "Top 0, not -16000";
    EXPECT_EQ(At(image, 1, 51 + 9 * 3 + 8), 0x10) << "kind 4: channel index 1";
    // The default drum channel, 9, is stored at record 1 character 245.
    EXPECT_EQ(At(image, 1, 245), 9);
    // With no folders known, record 3 is all blanks.
    EXPECT_EQ(SettingsRecord(image, 3), QByteArray(SettingsRecLen, ' '));
    for (int rec : {5, 6, 21, 22, 29, 30, 31, 32, 39})
        EXPECT_EQ(SettingsRecord(image, rec), QByteArray(SettingsRecLen, '\0')) << "record " << rec;
    EXPECT_EQ(SettingsRecord(image, 50), QByteArray(SettingsRecLen, ' '));

    // Read back, it gives the defaults again: nothing reads as position -16000 or device 0.
    SettingsSetDefaults();
    SetLanguage(2);
    const Snapshot defaults = Snapshot::take();
    FillDistinctState();
    SettingsSetDefaults();
    EXPECT_TRUE(SettingsDecode(image));
    Snapshot read = Snapshot::take();
    // Closed rows read their stored zeros as the path; the rows stay closed.
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(read.prg[n].State, 0);
        EXPECT_EQ(read.prg[n].Top, -16000);
        read.prg[n] = defaults.prg[n];
        read.arr[n] = defaults.arr[n];
        read.bsq[n] = defaults.bsq[n];
    }
    ExpectSame(defaults, read);
}

TEST_F(SettingsFileTest, RecordsMissingFromAShortFileKeepTheirValues)
{
    QByteArray image = DefaultImage().left(2 * SettingsRecLen + 100);
    LastDir = QStringLiteral("/kept");
    RecentFiles[1].Kind = 3;
    EXPECT_TRUE(SettingsDecode(image));
    EXPECT_EQ(LastDir, "/kept");
    EXPECT_EQ(RecentFiles[1].Kind, 3);
    // SettingsRecord returns an empty array for a record past the end of the image.
    EXPECT_TRUE(SettingsRecord(image, 3).isEmpty());
}

TEST_F(SettingsFileTest, AFolderTooLongToReadBackIsNotKept)
{
    // A 241-character LastDir is written as blanks in record 3 and reads back empty; the
    // 238-character LastPrgDir, kept elsewhere, survives.
    LastDir = QStringLiteral("/") + QString(240, QLatin1Char('d'));
    LastPrgDir = QStringLiteral("/") + QString(237, QLatin1Char('p'));
    const QByteArray image = SettingsEncode({});
    EXPECT_EQ(SettingsRecord(image, 3), QByteArray(SettingsRecLen, ' '));
    SettingsDecode(image);
    EXPECT_EQ(LastDir, "");
    EXPECT_EQ(LastPrgDir.size(), 238);
}

TEST_F(SettingsFileTest, ALoadedNameIsKeptWholeOrNotAtAll)
{
    // The Load options compare whole names: a name its 50 characters cannot give back
    // exactly is not kept, so after a restart no file counts as loaded by a part of it.
    struct Case {
        const char* what;
        QString name;
        QString readBack;
    };
    const QString fifty(50, QLatin1Char('N'));
    // Native bytes that are not valid UTF-8 must come back as the same string.
    const QString notUtf8 = PathFromNative("caf\xe9 set");
    const Case cases[] = {
        {"past 24 characters", "Wedding Ballads Set Two A", "Wedding Ballads Set Two A"},
        {"the whole field", fifty, fifty},
        {"a byte that is not UTF-8", notUtf8, notUtf8},
        {"one byte too long", fifty + "x", ""},
        {"a character cut by the field", QString(49, QLatin1Char('a')) + QStringLiteral("\u00E8"), ""},
        {"trailing blanks", "Song ", ""},
        {"none", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrLoadedName = c.name;
        PrgLoadedName = c.name;
        // StyLoadedName is not changed by the case, so it shows that one dropped name leaves the
        // others alone.
        StyLoadedName = QStringLiteral("Kept");
        const QByteArray image = SettingsEncode({});
        if (c.readBack.isEmpty()) {
            // A dropped name leaves the arrangement and program fields, the first 100 characters
            // of record 50, as blanks.
            EXPECT_EQ(SettingsRecord(image, 50).left(100), QByteArray(100, ' '));
        }
        ArrLoadedName = PrgLoadedName = StyLoadedName = QStringLiteral("before");
        SettingsDecode(image);
        EXPECT_EQ(ArrLoadedName, c.readBack);
        EXPECT_EQ(PrgLoadedName, c.readBack);
        EXPECT_EQ(StyLoadedName, "Kept");
    }
}

TEST_F(SettingsFileTest, TheFileIsWrittenWholeAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Varudor40.ini");
    QByteArray image;
    // A missing file reports Missing and gives no image.
    EXPECT_EQ(SettingsFileRead(path, image), SettingsIo::Missing);
    EXPECT_FALSE(QFile::exists(path)) << "reading never creates the file";

    const QByteArray written = DefaultImage();
    ASSERT_EQ(SettingsFileWrite(path, written), SettingsIo::Ok);
    EXPECT_EQ(SettingsFileRead(path, image), SettingsIo::Ok);
    EXPECT_EQ(image, written);

    // Saving keeps the records the program does not own.
    QByteArray withRecord5 = written;
    bytes::putBytes(withRecord5, 4 * SettingsRecLen + 1, "kept by another program");
    ASSERT_EQ(SettingsFileWrite(path, withRecord5), SettingsIo::Ok);
    MidiOutDev = 7;
    // SettingsSave merges the current state into the file already on disk, so record 5 from that
    // file stays and MidiOutDev 7 goes in.
    ASSERT_EQ(SettingsSave(path), SettingsIo::Ok);
    ASSERT_EQ(SettingsFileRead(path, image), SettingsIo::Ok);
    EXPECT_EQ(SettingsRecord(image, 5), SettingsRecord(withRecord5, 5));
    EXPECT_EQ(At(image, 1, 48), 7);
}

TEST_F(SettingsFileTest, WritingKeepsPermissionsAndFollowsALink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("real.ini");
    const QString link = dir.filePath("Varudor40.ini");
    ASSERT_EQ(SettingsFileWrite(target, QByteArray("old")), SettingsIo::Ok);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // The settings path is a symbolic link to the real file.
    ASSERT_TRUE(QFile::link(target, link));

    // Writing goes through the link: the link is still a link, and the target holds the whole
    // image with its group-read permission and no other bits added.
    ASSERT_EQ(SettingsFileWrite(link, DefaultImage()), SettingsIo::Ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), SettingsImageSize);
    const QFileDevice::Permissions perms = QFile::permissions(target);
    EXPECT_TRUE(perms.testFlag(QFileDevice::ReadGroup));
    EXPECT_FALSE(perms.testFlag(QFileDevice::ReadOther)) << "the new file took default permissions";
    EXPECT_FALSE(perms.testFlag(QFileDevice::WriteGroup));
}

TEST_F(SettingsFileTest, AFolderThatCannotBeWrittenLeavesNoFile)
{
    QByteArray image;
    // When the folder does not exist, writing fails and afterwards a read finds no file.
    EXPECT_NE(SettingsFileWrite("/nonexistent-folder/Varudor40.ini", DefaultImage()), SettingsIo::Ok);
    EXPECT_EQ(SettingsFileRead("/nonexistent-folder/Varudor40.ini", image), SettingsIo::Missing);
}
