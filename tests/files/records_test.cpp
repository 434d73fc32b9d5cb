/*
 * Checks the byte layouts of arrangement records, arrangement tracks, program records, oscillator
 * blocks and the global block: where each setter writes, how signed and packed values are encoded
 * and that reading gives them back. The Of functions copy a fixed-size record out of a file image
 * at a computed offset and the Store functions write it back, touching only that slot. Indexes
 * past a table give -1, an empty record or empty text. The display-text helpers map stored values
 * to shown strings and give "" for values outside their lists.
 */
#include "base/factorytables.h"
#include "base/multisample.h"
#include "files/arrrecord.h"
#include "files/filemagic.h"
#include "files/gblblock.h"
#include "files/prgrecord.h"
#include "fixtures.h"

using namespace v40;

TEST(ArrRecord, FieldEncodings)
{
    // A default record is all zeros and counts as an empty slot.
    ArrRecord r;
    EXPECT_TRUE(r.isEmpty());
    r.setName(" Blank led");
    EXPECT_FALSE(r.isEmpty()); // byte 0 is 20h: an arrangement, not an empty slot
    // Names are padded with spaces to 16 characters.
    EXPECT_EQ(r.name(), " Blank led      ");

    // Signed values are stored as two's complement bytes: -1 is FFh, -11 is F5h.
    r.setTranspose(-1);
    EXPECT_EQ(r.bytes()[25], '\xFF');
    r.setTranspose(-11);
    EXPECT_EQ(r.bytes()[25], '\xF5');
    EXPECT_EQ(r.transpose(), -11);
    // Tempo is stored minus 30: 240 becomes 210 in byte 21.
    r.setTempo(240);
    EXPECT_EQ(r.u8(21), 210);
    EXPECT_EQ(r.tempo(), 240);
    // Ensemble type 9 sits in the low bits of byte 24 and the on flag in bit 7, giving 89h.
    r.setEnsembleType(9);
    r.setEnsembleOn(true);
    EXPECT_EQ(r.u8(24), 0x89);
    r.setSwitch(ArrSwitch::ChordLatch, true);
    r.setSwitch(ArrSwitch::Kbd2DampEnable, true);
    // ChordLatch is bit 4 of byte 28, Kbd2DampEnable bit 3 of byte 27.
    EXPECT_EQ(r.bytes()[28], 0x10);
    EXPECT_EQ(r.bytes()[27], 0x08);
    r.setDrumMap(4, 8);
    EXPECT_EQ(r.bytes()[32], 8);
    r.setEffectType(2, 47);
    EXPECT_EQ(r.bytes()[136], 47);

    // Track blocks are 8 bytes, packing sends, octave and statuses.
    ArrTrackBlock t;
    t.setOctave(-2);
    EXPECT_EQ(t.bytes()[5], '\xFE');
    // SendC takes the low nibble and SendD the high one: D = 3 and C = 10 give 3Ah.
    t.setSendC(10);
    t.setSendD(3);
    EXPECT_EQ(t.bytes()[4], 0x3A);
    // Output status 3 in bits 0-1 plus track status 2 shifted by two gives 3 + 8 = 0Bh.
    t.setOutputStatus(3);
    t.setTrackStatus(2);
    EXPECT_EQ(t.bytes()[6], 0x0B);
    // Tracks start at byte 39; Lower is track 8, at 39 + 8 × 8.
    r.setTrack(ArrTrackLower, t);
    EXPECT_EQ(r.bytes().mid(39 + 8 * 8, 8), t.bytes());
    EXPECT_EQ(r.track(ArrTrackLower).sendC(), 10);
    // Index 9 is past the tracks and gives an all-zero block.
    EXPECT_EQ(r.track(9).bytes(), QByteArray(8, '\0')); // no tenth track
}

// Records of 164 bytes start at image offset 32; reading and storing each one must leave the
// reserved bytes between them intact.
TEST(ArrRecord, RecordsRoundTripWithTheirReservedBytes)
{
    QByteArray image = test::arrImage();
    const QByteArray original = image;
    for (int n = 0; n < ArrRecordCount; ++n) {
        ArrRecord r = ArrRecordOf(image, n);
        r.setTempo(r.tempo()); // read and write a field: nothing else moves
        ArrRecordStore(image, n, r);
    }
    EXPECT_EQ(image, original);
    // Inside a document the image starts at position 271.
    QByteArray doc = QByteArray(270, ' ') + image;
    // Record 63 starts at 32 + 164 × 63 = 10364 within the image, read here with DocImagePos.
    EXPECT_EQ(ArrRecordOf(doc, 63, DocImagePos).bytes(), image.mid(32 + 164 * 63, 164));
    // A record at the end of a truncated image is filled with zeros; storing it back writes
    // only what the image holds.
    QByteArray cut = image.left(32 + 164 * 63 + 10);
    // Record 63 cut after 10 bytes: the rest of its copy is zeros.
    EXPECT_EQ(ArrRecordOf(cut, 63).bytes().mid(10), QByteArray(154, '\0'));
    ArrRecordStore(cut, 63, ArrRecord(QByteArray(164, 'z')));
    EXPECT_EQ(cut.size(), 32 + 164 * 63 + 10);
    EXPECT_EQ(cut.right(10), QByteArray(10, 'z'));
    // Index 64 lies past ArrRecordCount and gives an empty record.
    EXPECT_TRUE(ArrRecordOf(image, 64).isEmpty());
}

// User style labels count in groups of eight: number n becomes (n / 8 + 1) then (n mod 8 + 1), so
// 8 gives "21"; bank 0 number 127 is B with 63, giving "B88".
TEST(ArrRecord, TableIndexesAreChecked)
{
    ArrRecord r;
    r.setStyleBank(0);
    r.setStyleNumber(127);
    EXPECT_EQ(r.factoryStyle(), 127);
    EXPECT_EQ(r.userStyle(), -1);
    EXPECT_EQ(ArrStyleLabel(r), "B88");
    r.setStyleBank(1);
    EXPECT_EQ(r.userStyle(), -1);
    EXPECT_EQ(ArrStyleLabel(r), "");
    r.setStyleNumber(8);
    EXPECT_EQ(ArrStyleLabel(r), "21");
    r.setStyleBank(7);
    EXPECT_EQ(r.factoryStyle(), -1);

    // In bank 0 programs 0-63 are A and 64-127 B; bank 2 holds only 0-63, bank 3 holds user
    // programs 0-63 and bank 4 drum kits 0-15; bank 9 has none.
    struct Case {
        int program, bank, page, row, user, drum;
        const char* letter;
    };
    const Case cases[] = {
        {5, 0, 4, 5, -1, -1, "A"},     {70, 0, 5, 6, -1, -1, "B"},  {127, 1, 7, 63, -1, -1, "D"},
        {128, 0, -1, -1, -1, -1, "B"}, {63, 2, 8, 63, -1, -1, "E"}, {64, 2, -1, -1, -1, -1, "E"},
        {63, 3, -1, -1, 63, -1, "F"},  {64, 3, -1, -1, -1, -1, "F"}, {15, 4, -1, -1, -1, 15, "Dr"},
        {16, 4, -1, -1, -1, -1, "Dr"}, {0, 9, -1, -1, -1, -1, ""},
    };
    for (const Case& c : cases) {
        ArrTrackBlock t;
        t.setProgram(c.program);
        t.setBank(c.bank);
        EXPECT_EQ(t.factoryProgram().page, c.page) << c.program << "/" << c.bank;
        EXPECT_EQ(t.factoryProgram().row, c.row);
        EXPECT_EQ(t.userProgram(), c.user);
        EXPECT_EQ(t.drumKit(), c.drum);
        EXPECT_EQ(ArrTrackBankLetter(t), c.letter);
    }
    // Names: the factory table, the companion program file, a drum kit; nothing otherwise.
    QByteArray prg = test::prgImage();
    // Program 2's name is the first 16 bytes of its record at 48 + 172 × 2.
    prg.replace(48 + 172 * 2, 16, "My Program      ");
    ArrTrackBlock t;
    t.setBank(PrgBankUser);
    t.setProgram(2);
    EXPECT_EQ(ArrTrackProgramName(t, prg), "My Program      ");
    // A program file too short to hold the record gives no name.
    EXPECT_EQ(ArrTrackProgramName(t, prg.left(100)), "");
    t.setBank(PrgBankDrum);
    EXPECT_EQ(ArrTrackProgramName(t, prg), DrumKitName(2));
    t.setBank(PrgBankAB);
    t.setProgram(66);
    EXPECT_EQ(ArrTrackProgramName(t, prg), PrgNameField(5, 2));
}

TEST(ArrRecord, DisplayTexts)
{
    // Pan 0-30 runs L15 through CNT at 15 to R15; 255 is OFF, 31 PRG and 32 lies past the list.
    const std::pair<int, const char*> pans[] = {{255, "OFF"}, {0, "L15"}, {14, "L1"}, {15, "CNT"},
                                                {16, "R1"},   {30, "R15"}, {31, "PRG"}, {32, ""}};
    for (const auto& [v, text] : pans)
        EXPECT_EQ(ArrPanText(v), text) << v;
    EXPECT_EQ(ArrSendText(10), "PRG");
    EXPECT_EQ(ArrSendText(9), "9");
    EXPECT_EQ(ArrSendText(11), "");
    EXPECT_EQ(ArrWrapText(255), "ORG");
    EXPECT_EQ(ArrWrapText(0), "1");
    EXPECT_EQ(ArrWrapText(11), "12");
    EXPECT_EQ(ArrWrapText(12), "");
    EXPECT_EQ(ArrKbdAssignText(3), "M. DRUMS");
    EXPECT_EQ(ArrKbdAssignText(11), "");
    EXPECT_EQ(ArrEnsembleText(9), "Reed Ens.");
    EXPECT_EQ(ArrDrumKitText(0), "Dr11");
    EXPECT_EQ(ArrDrumKitText(15), "Dr28");
    EXPECT_EQ(ArrDrumKitText(16), "");
    EXPECT_EQ(ArrFillText(12), "DOWN");
    EXPECT_EQ(EffectTypeText(0), "No Effect");
    EXPECT_EQ(EffectTypeText(47), "Delay/Rotary");
    EXPECT_EQ(EffectTypeText(48), "");
    EXPECT_EQ(ArrEffectLabel(1, 0), "Effect 1 (Off)");
    EXPECT_EQ(ArrEffectLabel(2, 13), "Effect 2 (13)");
    // Note numbers are named with middle C, 60, as C4; 97 is out of range.
    EXPECT_EQ(ArrSplitText(60), "C4");
    EXPECT_EQ(ArrSplitText(36), "C2");
    EXPECT_EQ(ArrSplitText(97), "");
    EXPECT_EQ(UserStyleLabel(7), "18");
    EXPECT_EQ(UserStyleLabel(15), "28");
    EXPECT_EQ(ArrTrackName(ArrTrackUpper2), "Upper2");
}

// Multisample numbers are stored high byte first: oscillator 1 at bytes 20-21, so 518 is 02h 06h.
TEST(PrgRecord, FieldEncodings)
{
    PrgRecord r;
    r.setMultisample(1, 518);
    EXPECT_EQ(r.bytes().mid(20, 2), QByteArray("\x06\x02", 2));
    r.setMultisample(2, 0);
    EXPECT_EQ(r.bytes().mid(22, 2), QByteArray("\x00\x00", 2));
    EXPECT_EQ(r.multisample(1), 518);
    r.setMultisample(2, 519);
    // The checked getter gives -1 for 519, while multisampleRaw still returns the stored value.
    EXPECT_EQ(r.multisample(2), -1); // checked: no such multisample
    EXPECT_EQ(r.multisampleRaw(2), 519);

    // The checked number picks an entry of the multisample name table, as the program
    // editor shows it: both headers are used together there.
    MultisampleNames[518] = "518Last Sample  ";
    EXPECT_EQ(MultisampleNames[r.multisample(1)], "518Last Sample  ");
    EXPECT_EQ(static_cast<int>(MultisampleNames.size()), MultisampleCount);
    MultisampleNames[518].clear();

    // Oscillator 2's octave is byte 25; -2 is FEh and reads as "32'".
    r.setOctave(2, -2);
    EXPECT_EQ(r.bytes()[25], '\xFE');
    EXPECT_EQ(OscOctaveText(r.octave(2)), "32'");
    EXPECT_EQ(OscOctaveText(1), "4'");
    EXPECT_EQ(OscOctaveText(2), "");
    // Interval and Detune are signed: -12 is F4h in byte 26, -50 is CEh in byte 27.
    r.setValue(PrgField::Interval, -12);
    EXPECT_EQ(r.bytes()[26], '\xF4');
    r.setValue(PrgField::Detune, -50);
    EXPECT_EQ(r.bytes()[27], '\xCE');
    EXPECT_EQ(r.value(PrgField::Detune), -50);
    r.setValue(PrgField::Fx1Balance, 200);
    EXPECT_EQ(r.value(PrgField::Fx1Balance), 200); // unsigned fields stay unsigned

    // FX on flags and the placement share byte 151.
    r.setFxOn(2, true);
    r.setFxPlacement(3);
    EXPECT_EQ(r.u8(151), 0x34);
    // The left return fills the high nibble and the right one the low: 9 and 4 give 94h.
    r.setFxReturns(2, 9, 4);
    EXPECT_EQ(r.bytes()[150], '\x94');
    EXPECT_EQ(r.fxReturnL(2), 9);
    EXPECT_EQ(r.fxReturnR(2), 4);

    // In byte 38 bit 0 turns the attack polarity on and bit 4 makes it minus: 11h is Minus, 01h
    // plus; decay's bits stay clear, so it is Off.
    OscBlock o;
    o.setU8(38, 0x11);
    EXPECT_EQ(o.polarity(OscPolarity::VdfKbdTrack, EgTime::Attack), Polarity::Minus);
    EXPECT_EQ(o.polarity(OscPolarity::VdfKbdTrack, EgTime::Decay), Polarity::Off);
    o.setU8(38, 0x01);
    EXPECT_EQ(PolarityText(o.polarity(OscPolarity::VdfKbdTrack, EgTime::Attack)), " +");
    o.setPolarity(OscPolarity::VdaVelocity, EgTime::Release, Polarity::Minus);
    EXPECT_EQ(o.bytes()[41], '\x88');
    // SendC 7 in the high nibble and SendD 2 in the low one give 72h.
    o.setSendC(7);
    o.setSendD(2);
    EXPECT_EQ(o.bytes()[42], 0x72); // the opposite nibble order of an arrangement track
    o.setValue(OscField::VdfEgBreakPoint, -99);
    EXPECT_EQ(o.value(OscField::VdfEgBreakPoint), -99);
    // Oscillator 2 is 47 bytes at offset 95; index 3 gives a default block.
    r.setOsc(2, o);
    EXPECT_EQ(r.bytes().mid(95, 47), o.bytes());
    EXPECT_EQ(r.osc(2), o);
    EXPECT_EQ(r.osc(3), OscBlock());
}

// A reference record keeps bank, program and padded name in the first 19 bytes; the other 153 are
// zero. Bank CD is stored as 1.
TEST(PrgRecord, ReferencesAndImages)
{
    const PrgRecord ref = PrgRecord::reference(PrgBankCD, 64 + 5, "Strings");
    EXPECT_TRUE(ref.isReference());
    EXPECT_EQ(ref.refBank(), 1);
    EXPECT_EQ(ref.refProgram(), 69);
    EXPECT_EQ(ref.refName(), "Strings         ");
    EXPECT_EQ(ref.bytes().mid(19), QByteArray(153, '\0'));

    // Program records are 172 bytes from image offset 48.
    QByteArray image = test::prgImage();
    const QByteArray original = image;
    PrgRecordStore(image, 63, PrgRecordOf(image, 63));
    EXPECT_EQ(image, original);
    PrgRecordStore(image, 0, ref);
    EXPECT_EQ(image.mid(48, 172), ref.bytes());
    EXPECT_EQ(image.mid(48 + 172), original.mid(48 + 172)); // reserved ranges untouched
    // Byte 15 is the channel; 16 is out of range and reads as 0.
    image[15] = 9;
    EXPECT_EQ(PrgImageChannel(image), 9);
    image[15] = 16;
    EXPECT_EQ(PrgImageChannel(image), 0);
}

// Output pan 1 is R and 101 L; a value v between them shows as (v - 1):(101 - v), so 2 is "1:99"
// and 51 "50:50".
TEST(PrgRecord, DisplayTexts)
{
    EXPECT_EQ(PrgOutPanText(0), "OFF");
    EXPECT_EQ(PrgOutPanText(1), "R");
    EXPECT_EQ(PrgOutPanText(101), "L");
    EXPECT_EQ(PrgOutPanText(2), "1:99");
    EXPECT_EQ(PrgOutPanText(51), "50:50");
    EXPECT_EQ(PrgOutPanText(102), "");
    EXPECT_EQ(PrgBalanceText(0), "DRY");
    EXPECT_EQ(PrgBalanceText(100), "FX");
    EXPECT_EQ(PrgBalanceText(40), "40");
    EXPECT_EQ(OscPanText(31), "");
    EXPECT_EQ(OscPanText(15), "CNT");
    EXPECT_EQ(PrgWaveformText(4), "RANDOM");
    EXPECT_EQ(PrgPlacementText(3), "PARALLEL 3");
    EXPECT_EQ(PrgDynModSourceText(5), "VDA-EG");
    EXPECT_EQ(PrgDynModSourceText(6), "");
    EXPECT_EQ(OscKbdTrackModeText(3), "ALL");
}

// Byte 213 holds two signed nibbles: the low E is -2 for upper, the high 2 is +2 for lower.
TEST(GblBlock, FieldEncodings)
{
    GblBlock g;
    g.setU8(213, 0x2E);
    EXPECT_EQ(g.octaveUpper(), -2);
    EXPECT_EQ(g.octaveLower(), 2);
    EXPECT_EQ(GblOctaveUpperText(g.octaveUpper()), " U-2");
    EXPECT_EQ(GblOctaveLowerText(g.octaveLower()), " L+2");
    EXPECT_EQ(GblOctaveLowerText(0), " U+0");

    g.setU8(2, 0x89);
    EXPECT_EQ(GblDamperText(g.damperPolarity()), "+");
    EXPECT_EQ(GblJoystickText(g.joystickX(0)), " DIS");
    EXPECT_EQ(GblJoystickText(g.joystickX(1)), " PRG");
    EXPECT_EQ(GblJoystickText(g.joystickX(2)), " PRG");
    EXPECT_EQ(GblEchoBackText(g.echoBack()), " IN 2");
    // Setting one field of byte 2 keeps its carried bits 1-2.
    g.setU8(2, 0x06);
    g.setEchoBack(1);
    g.setDamperPolarity(1);
    EXPECT_EQ(g.u8(2), 0x47);

    // User scale 2, note 7, is byte 63; -50 is stored as CEh.
    EXPECT_EQ(GblBlock::userScaleByte(2, 7), 63);
    g.setUserScale(2, 7, -50);
    EXPECT_EQ(g.bytes()[63], '\xCE');
    EXPECT_EQ(g.userScale(2, 7), -50);
    EXPECT_EQ(g.userScale(4, 0), 0);

    g.setExtController(4, 0x33);
    EXPECT_EQ(g.bytes()[27], 0x33);
    g.setHarmonyOctave(-3);
    EXPECT_EQ(GblHarmonyOctaveText(g.harmonyOctave()), " -3");
    g.setTransposeLock(true);
    EXPECT_EQ(g.bytes()[222], 0x02);

    // The block sits at file offset 32 and the carried byte 447 stays.
    QByteArray image = test::gblImage();
    const QByteArray original = image;
    GblBlockStore(image, GblBlockOf(image));
    EXPECT_EQ(image, original);
    EXPECT_EQ(GblBlockOf(image).bytes(), image.mid(32, 415));
}

// Scale types 10-23 are user scales 1-14; 24 is past the list.
TEST(GblBlock, ListTexts)
{
    EXPECT_EQ(GblScaleTypeText(0), "EQUAL TEMP");
    EXPECT_EQ(GblScaleTypeText(9), "PELOG");
    EXPECT_EQ(GblScaleTypeText(10), "USER SCALE 1");
    EXPECT_EQ(GblScaleTypeText(23), "USER SCALE 14");
    EXPECT_EQ(GblScaleTypeText(24), "");
    EXPECT_EQ(GblScaleKeyText(1), " C#");
    EXPECT_EQ(GblCurveText(7), " 8");
    EXPECT_EQ(GblChordRecText(2), "One Finger");
    EXPECT_EQ(GblMidiInVelocityText(0), "Normal");
    EXPECT_EQ(GblMidiInVelocityText(64), "64");
    EXPECT_EQ(GblHarmonyChannelText(0xFF), " OFF");
    EXPECT_EQ(GblHarmonyChannelText(15), " 16");
    EXPECT_EQ(GblHarmonyTrackText(8), " LOW/UP2");
    EXPECT_EQ(GblHarmonyTrackText(16), " ETr8");
    EXPECT_EQ(GblHarmonyTrackText(17), "");
    // Song channel values 0-15 are MIDI channels, 16-31 song channels and 32 the keyboard.
    EXPECT_EQ(GblHarmonySongChannelText(0), " MIDI Ch01");
    EXPECT_EQ(GblHarmonySongChannelText(31), " Song Ch16");
    EXPECT_EQ(GblHarmonySongChannelText(32), " Keyboard");
    EXPECT_EQ(GblHarmonySongChannelText(33), "");
}
