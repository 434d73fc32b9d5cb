// The arrangement editor's fields without the window: what the controls show for a buffer,
// what each edit writes and sends, live mute and solo, the picks and the store-back.
#include "arrangements/arredit.h"
#include "arrangements/arreditmap.h"
#include "base/arrpick.h"
#include "base/factorytables.h"
#include "files/arrrecord.h"
#include "files/fixtures.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "platform/bytes.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>

using namespace v40;

namespace {

// An edit buffer holding record r of a file named `file`, with `prgNames` as the names of
// the tracks' user programs.
QByteArray Buf(const ArrRecord& r, const QByteArray& file = "Stage Show", const std::map<int, QByteArray>& prgNames = {})
{
    // Spaces fill every unset field; the record goes first, then the file name and each program
    // name into its 16-byte slot, the -1 turning 1-based positions into 0-based indexes.
    QByteArray buf(ArrEditBufLen, ' ');
    buf.replace(0, ArrRecord::Size, r.bytes());
    buf.replace(ArrEditBufFileNamePos - 1, file.size(), file);
    for (const auto& [t, name] : prgNames)
        buf.replace(ArrEditBufPrgNamePos + 16 * t - 1, name.size(), name);
    // The kind byte marks the buffer as coming from an arrangement file window.
    buf[ArrEditBufKindPos - 1] = static_cast<char>(WinArrFile);
    return buf;
}

ArrRecord Named(const QByteArray& name)
{
    ArrRecord r;
    r.setName(name);
    return r;
}

ArrRecord WithTrack(ArrRecord r, int t, int bank, int program)
{
    ArrTrackBlock b = r.track(t);
    b.setBank(bank);
    b.setProgram(program);
    r.setTrack(t, b);
    return r;
}

// Writes one raw byte at a 1-based record position without a setter, so a test can place values no
// setter would store. Positions used below: 18 style number, 19 style bank, 20 variation, 22
// tempo, 23 keyboard assign, 24 split, 25 ensemble, 26 transpose, 27 manual drum kit, 28 and 29
// switches, 30 on drum maps, 34 kick, 35 snare, 38 and 39 fills, 136 and 137 effects, and each
// track's eight bytes from 40 + 8 × track.
ArrRecord WithByte(ArrRecord r, int pos, int value)
{
    QByteArray b = r.bytes();
    b[pos - 1] = static_cast<char>(value);
    return ArrRecord(b);
}

} // namespace

TEST(ArrEditMap, NoteNamesPutTheSharpAfterTheOctave)
{
    // The octave is note / 12 - 1 and the sharp follows it: 61 gives 61 / 12 - 1 = 4 with
    // remainder 1, C sharp, so "C4#"; 70 gives octave 4 with remainder 10, "A4#".
    const std::vector<std::pair<int, const char*>> cases = {{36, "C2"}, {60, "C4"}, {61, "C4#"}, {96, "C7"}, {70, "A4#"}};
    for (const auto& [note, name] : cases)
        EXPECT_EQ(ArrEditNoteName(note), QLatin1String(name)) << note;
}

TEST(ArrEditMap, FillShowsEveryFieldOfARecord)
{
    ArrRecord r = Named("Ballad Night");
    r.setStyleBank(0);
    r.setStyleNumber(70);
    r.setTempo(120);
    r.setSplitPoint(61);
    r.setKeyboardAssign(3);
    r.setFill1(12);
    r.setFill2(2);
    r.setVariation(2);
    r.setTranspose(-1);
    r.setManualDrumKit(9);
    r.setDrumMap(1, 4);
    r.setEffectType(1, 0);
    r.setEffectType(2, 47);
    r.setKickDesignation(3);
    r.setSnareDesignation(1);
    r.setEnsembleType(5);
    r.setEnsembleOn(true);
    r.setSwitch(ArrSwitch::Kbd1DampEnable, true);
    r.setSwitch(ArrSwitch::ChordLatch, true);
    r = WithTrack(r, ArrTrackDrum, PrgBankDrum, 5);
    r = WithTrack(r, ArrTrackBass, PrgBankUser, 12);
    r = WithTrack(r, ArrTrackAcc1, PrgBankAB, 0);
    r = WithTrack(r, ArrTrackAcc2, PrgBankCD, 67);
    // Program 70 in the user bank names no user program, so both its program and its bank text
    // stay empty.
    r = WithTrack(r, ArrTrackUpper1, PrgBankUser, 70); // no user program
    ArrTrackBlock bass = r.track(ArrTrackBass);
    bass.setVolume(100);
    bass.setPan(0);
    bass.setSendC(10);
    bass.setSendD(3);
    bass.setOctave(-2);
    bass.setOutputStatus(2);
    bass.setTrackStatus(1);
    bass.setWrapAround(255);
    r.setTrack(ArrTrackBass, bass);

    const ArrEditView v = ArrEditFillView(Buf(r, "Stage Show", {{ArrTrackBass, "UserPrg12"}}));
    // The caption keeps the file name plus .arr and only the first ten characters of the record
    // name: "Ballad Night" becomes "Ballad Nig".
    EXPECT_EQ(v.caption, "Edit Arrangement  Stage Show.arr / Ballad Nig");
    EXPECT_EQ(v.name, "Ballad Night");
    // Factory style 70 lies past the first 64, so it is entry 6 of bank B; row 6 / 8 + 1 = 1 and
    // column 6 % 8 + 1 = 7 give "B17".
    EXPECT_EQ(v.styleLabel, "Style (B17)");
    // combo1 holds keyboard assign, fill 1, fill 2, variation, transpose, index 5 (which shows 0
    // and writes nothing), kick, snare, ensemble type and manual drum kit. Transpose -1 shows as
    // 12: indices 0 to 10 stand for +11 down to +1, 11 for 0, and 12 to 22 for -1 to -11.
    EXPECT_EQ(v.combo1, (std::array<int, 10>{3, 12, 2, 2, 12, 0, 3, 1, 5, 9}));
    // check1 indices 2, 8 and 9 are the KBD1 damp enable, chord latch and ensemble on switches set
    // above.
    EXPECT_EQ(v.check1, (std::array<bool, 10>{false, false, true, false, false, false, false, false, true, true}));
    EXPECT_EQ(v.tempo, 120);
    EXPECT_EQ(v.tempoLabel, "120");
    EXPECT_EQ(v.split, 61);
    EXPECT_EQ(v.splitLabel, "C4#");
    EXPECT_EQ(v.drumMap, 4);
    // The effect combo index is 47 minus the type, so type 47 shows as 0 and type 0, labelled Off,
    // shows as 47.
    EXPECT_EQ(v.effect, (std::array<int, 2>{47, 0}));
    EXPECT_EQ(v.effectLabel[0], "Effect 1 (Off)");
    EXPECT_EQ(v.effectLabel[1], "Effect 2 (47)");

    const ArrEditTrackView& b = v.tracks[ArrTrackBass];
    // The program name comes from the buffer's 16-byte slot, padding included.
    EXPECT_EQ(b.program, "UserPrg12       ");
    // User program 12 is row 12 / 8 + 1 = 2 and column 12 % 8 + 1 = 5, hence "25".
    EXPECT_EQ(b.bank, "F 25");
    EXPECT_EQ(b.volume, 100);
    // The pan slider is the byte plus 2, with byte 255 at 1: pan 0 sits at 2 as L15, 15 at 17 as
    // CNT, 30 at 32 as R15 and 31 at 33 as PRG.
    EXPECT_EQ(b.pan, 2);
    EXPECT_EQ(b.panLabel, "L15");
    // Track combos are C send, D send, octave, output status, track status and wrap. A send shows
    // 10 minus its value (C 10 gives 0, D 3 gives 7), the octave 2 minus its value (-2 gives 4),
    // and wrap 11 minus its value with 255 at 12.
    EXPECT_EQ(b.combo, (std::array<int, 6>{0, 7, 4, 2, 1, 12}));
    EXPECT_EQ(v.tracks[ArrTrackDrum].bank, "Dr 16");
    // Drum and factory banks take their names from the built-in tables, not from the buffer.
    EXPECT_EQ(v.tracks[ArrTrackDrum].program, QString::fromLatin1(DrumKitName(5)));
    EXPECT_EQ(v.tracks[ArrTrackAcc1].bank, "A 11");
    EXPECT_EQ(v.tracks[ArrTrackAcc1].program, QString::fromLatin1(PrgNameField(PrgNamePageA, 0)));
    EXPECT_EQ(v.tracks[ArrTrackAcc2].bank, "D 14");
    EXPECT_EQ(v.tracks[ArrTrackUpper1].program, "");
    EXPECT_EQ(v.tracks[ArrTrackUpper1].bank, "");
}

TEST(ArrEditMap, AByteOutOfRangeShowsTheValueGivenInItsPlace)
{
    struct Case {
        const char* what;
        int pos;
        int byte;
        std::function<void(const ArrEditView&)> check;
    };
    // First byte of the bass track block; +1 is its bank, +2 volume, +3 pan, +4 the two sends, +5
    // octave, +6 status and +7 wrap.
    const int bass = 40 + 8 * ArrTrackBass;
    // Each case sets one raw byte of an otherwise default record and checks what the view shows.
    // The tempo is the byte plus 30 within 40 to 240, so byte 210 shows 240, while 9 and 250 fall
    // outside and show 40. A combo value outside its list shows -1 or a fixed index, and a pan
    // outside its range shows CNT.
    const std::vector<Case> cases = {
        {"tempo 0", 22, 0, [](const ArrEditView& v) { EXPECT_EQ(v.tempo, 40); EXPECT_EQ(v.tempoLabel, "40"); }},
        {"tempo 9", 22, 9, [](const ArrEditView& v) { EXPECT_EQ(v.tempo, 40); EXPECT_EQ(v.tempoLabel, "40"); }},
        {"tempo 10", 22, 10, [](const ArrEditView& v) { EXPECT_EQ(v.tempo, 40); EXPECT_EQ(v.tempoLabel, "40"); }},
        {"tempo 210", 22, 210, [](const ArrEditView& v) { EXPECT_EQ(v.tempo, 240); EXPECT_EQ(v.tempoLabel, "240"); }},
        {"tempo 250", 22, 250, [](const ArrEditView& v) { EXPECT_EQ(v.tempo, 40); EXPECT_EQ(v.tempoLabel, "40"); }},
        {"split 0", 24, 0, [](const ArrEditView& v) { EXPECT_EQ(v.split, 60); EXPECT_EQ(v.splitLabel, "C4"); }},
        {"split 97", 24, 97, [](const ArrEditView& v) { EXPECT_EQ(v.split, 60); EXPECT_EQ(v.splitLabel, "C4"); }},
        {"split 61", 24, 61, [](const ArrEditView& v) { EXPECT_EQ(v.split, 61); EXPECT_EQ(v.splitLabel, "C4#"); }},
        {"drum map 0", 30, 0, [](const ArrEditView& v) { EXPECT_EQ(v.drumMap, 1); EXPECT_EQ(v.drumMapLabel, "0"); }},
        {"keyboard assign 11", 23, 11, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[0], -1); }},
        {"fill 13", 38, 13, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[1], 0); }},
        {"fill 2 12", 39, 12, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[2], 12); }},
        {"variation 4", 20, 4, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[3], -1); }},
        {"transpose 12", 26, 12, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[4], 0); }},
        {"transpose 244", 26, 244, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[4], 0); }},
        {"transpose 255", 26, 255, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[4], 12); }},
        {"transpose 0", 26, 0, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[4], 11); }},
        {"kick 4", 34, 4, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[6], -1); }},
        {"ensemble 0x8A", 25, 0x8A, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[8], -1); EXPECT_TRUE(v.check1[9]); }},
        {"manual drum 16", 27, 16, [](const ArrEditView& v) { EXPECT_EQ(v.combo1[9], 0); }},
        {"effect 48", 136, 48, [](const ArrEditView& v) { EXPECT_EQ(v.effect[0], 47); EXPECT_EQ(v.effectLabel[0], "Effect 1 (Off)"); }},
        {"effect 2 200", 137, 200, [](const ArrEditView& v) { EXPECT_EQ(v.effect[1], 47); EXPECT_EQ(v.effectLabel[1], "Effect 2 (Off)"); }},
        {"style 200", 18, 200, [](const ArrEditView& v) { EXPECT_EQ(v.styleLabel, "Style"); }},
        {"volume 200", bass + 2, 200, [](const ArrEditView& v) {
             EXPECT_EQ(v.tracks[2].volume, 100);
             EXPECT_EQ(v.tracks[2].volumeLabel, "100");
         }},
        {"pan 255", bass + 3, 255, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].pan, 1); EXPECT_EQ(v.tracks[2].panLabel, "OFF"); }},
        {"pan 31", bass + 3, 31, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].pan, 33); EXPECT_EQ(v.tracks[2].panLabel, "PRG"); }},
        {"pan 15", bass + 3, 15, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].pan, 17); EXPECT_EQ(v.tracks[2].panLabel, "CNT"); }},
        {"pan 30", bass + 3, 30, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].panLabel, "R15"); }},
        {"pan 40", bass + 3, 40, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].pan, 17); EXPECT_EQ(v.tracks[2].panLabel, "CNT"); }},
        {"send 3A", bass + 4, 0x3A, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[0], 0); EXPECT_EQ(v.tracks[2].combo[1], 7); }},
        {"send 0C", bass + 4, 0x0C, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[0], 0); EXPECT_EQ(v.tracks[2].combo[1], 10); }},
        {"send 3C", bass + 4, 0x3C, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[0], 0); EXPECT_EQ(v.tracks[2].combo[1], 10); }},
        {"send B0", bass + 4, 0xB0, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[0], 10); EXPECT_EQ(v.tracks[2].combo[1], 10); }},
        {"send A5", bass + 4, 0xA5, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[0], 5); EXPECT_EQ(v.tracks[2].combo[1], 0); }},
        {"octave 3", bass + 5, 3, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[2], 2); }},
        {"octave 254", bass + 5, 254, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[2], 4); }},
        {"out status 0B", bass + 6, 0x0B, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[3], 3); EXPECT_EQ(v.tracks[2].combo[4], 2); }},
        {"out status 0E", bass + 6, 0x0E, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[3], 3); EXPECT_EQ(v.tracks[2].combo[4], 0); }},
        {"wrap 12", bass + 7, 12, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[5], 0); }},
        {"wrap 0", bass + 7, 0, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].combo[5], 11); }},
        {"bank 4 program 0", bass + 1, 4, [](const ArrEditView& v) { EXPECT_EQ(v.tracks[2].bank, "Dr 11"); }},
    };
    // SCOPED_TRACE tags any failure with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray buf = Buf(WithByte(Named("X"), c.pos, c.byte));
        c.check(ArrEditFillView(buf));
    }
    // A drum kit or factory program past its table names nothing.
    const ArrEditView past = ArrEditFillView(Buf(WithTrack(WithTrack(Named("X"), 0, PrgBankDrum, 20), 1, PrgBankE, 64)));
    EXPECT_EQ(past.tracks[0].bank, "");
    EXPECT_EQ(past.tracks[1].bank, "");
}

TEST(ArrEditMap, StyleLabelsAndTheCaptionsFileName)
{
    ArrRecord r = Named("Name");
    r.setStyleBank(1);
    r.setStyleNumber(8);
    // User styles count from 0 in rows of eight: 8 is row 2, column 1, "U21", and 5 is "U16"; 16
    // lies past the user bank and gives no label, as does bank 2.
    EXPECT_EQ(ArrEditFillView(Buf(r)).styleLabel, "Style (U21)");
    r.setStyleNumber(5);
    EXPECT_EQ(ArrEditFillView(Buf(r)).styleLabel, "Style (U16)");
    r.setStyleNumber(16);
    EXPECT_EQ(ArrEditFillView(Buf(r)).styleLabel, "Style");
    r.setStyleBank(0);
    r.setStyleNumber(0);
    EXPECT_EQ(ArrEditFillView(Buf(r)).styleLabel, "Style (A11)");
    r.setStyleBank(2);
    EXPECT_EQ(ArrEditFillView(Buf(r)).styleLabel, "Style");

    const ArrEditView v = ArrEditFillView(Buf(Named("Name"), "A file name of thirty chars!!!"));
    // A long file name is cut to 24 characters, and the record name is padded to ten.
    EXPECT_EQ(v.caption, "Edit Arrangement  A file name of thirty ch.arr / Name      ");
    // ArrEditCaptionOf uses the name passed in, whole, instead of the buffer's.
    EXPECT_EQ(ArrEditCaptionOf(Buf(Named("N")), "Whole Name"), "Edit Arrangement  Stage Show.arr / Whole Name");
}

TEST(ArrEditMap, TheNameIsLatin1OfAtMostSixteenBytes)
{
    // Trailing NUL bytes are not shown as part of the name.
    QByteArray buf = Buf(Named(QByteArray("Pop\0\0\0\0\0\0\0\0\0\0\0\0\0", 16)));
    EXPECT_EQ(ArrEditNameText(buf), "Pop");
    // Stored as Latin-1, é is the single byte 0xE9, and the text is cut at 16 bytes.
    ArrEditNameStore(buf, QStringLiteral("Caf\u00e9 Ol\u00e9 and more words"));
    EXPECT_EQ(buf.left(16), QByteArray("Caf\xe9 Ol\xe9 and mor"));
    // A shorter name is padded with spaces to 16 bytes, so no trace of the old name remains.
    ArrEditNameStore(buf, QStringLiteral("Jazz"));
    EXPECT_EQ(buf.left(16), QByteArray("Jazz            "));
}

TEST(ArrEditMap, EveryEncodingWritesItsBitsAndSendsItsParameter)
{
    // byte is the value at pos after the edit, sent the value sent with param, neg the negFlag
    // expected with it, and label the text the control's label then shows, empty where it has
    // none.
    struct Case {
        const char* what;
        ArrEditCtl ctl;
        int index;
        int value;
        int pos;     // the byte before the edit is `before` there
        int before;
        int byte;
        int param;   // -1: nothing sent
        int sent;
        int neg;
        const char* label;
    };
    const int bass = 40 + 8 * ArrTrackBass;
    const int drum = 40;
    const int upper2 = 40 + 8 * ArrTrackUpper2;
    // Every case passes 2 as the last argument of ArrEditMap, which puts the drum map edit at
    // position 32 instead of 30. A Combo2 index is 6 × track + field, so the bass fields are 12 to
    // 17. The tempo stores value - 30 (200 gives 170). A send stores 10 minus the index in its
    // nibble, C low and D high, keeping the other nibble. MUTE sets 0x04 and SOLO 0x08 in the
    // status byte. neg is 1 where the sent byte is 255 or 245.
    const std::vector<Case> cases = {
        {"keyboard assign entry", ArrEditCtl::Combo1, 0, 1, 23, 0, 1, -1, 0, 0, ""},
        {"fill 1 entry", ArrEditCtl::Combo1, 1, 5, 38, 0, 5, 4, 5, 0, ""},
        {"fill 2 entry", ArrEditCtl::Combo1, 2, 12, 39, 0, 12, 5, 12, 0, ""},
        {"init var", ArrEditCtl::Combo1, 3, 3, 20, 0, 3, -1, 0, 0, ""},
        {"transpose +11", ArrEditCtl::Combo1, 4, 0, 26, 0, 11, 3, 11, 0, ""},
        {"transpose 0", ArrEditCtl::Combo1, 4, 11, 26, 5, 0, 3, 0, 0, ""},
        {"transpose -1", ArrEditCtl::Combo1, 4, 12, 26, 0, 255, 3, 255, 1, ""},
        {"transpose -11", ArrEditCtl::Combo1, 4, 22, 26, 0, 245, 3, 245, 1, ""},
        {"kick", ArrEditCtl::Combo1, 6, 2, 34, 0, 2, -1, 0, 0, ""},
        {"snare", ArrEditCtl::Combo1, 7, 3, 35, 0, 3, -1, 0, 0, ""},
        {"ensemble type keeps the on bit", ArrEditCtl::Combo1, 8, 4, 25, 0x80, 0x84, -1, 0, 0, ""},
        {"manual drum kit", ArrEditCtl::Combo1, 9, 15, 27, 0, 15, -1, 0, 0, ""},
        {"dynamic velocity bit", ArrEditCtl::Check1, 0, 1, 28, 0x0C, 0x0D, -1, 0, 0, ""},
        {"KBD1 damp bit", ArrEditCtl::Check1, 2, 1, 28, 0x01, 0x05, 79, 1, 0, ""},
        {"KBD2 damp off", ArrEditCtl::Check1, 3, 0, 28, 0x0F, 0x07, 89, 0, 0, ""},
        {"chord scan low", ArrEditCtl::Check1, 4, 1, 29, 0x10, 0x11, -1, 0, 0, ""},
        {"chord latch", ArrEditCtl::Check1, 8, 1, 29, 0x01, 0x11, 1, 1, 0, ""},
        {"ensemble on", ArrEditCtl::Check1, 9, 1, 25, 0x03, 0x83, -1, 0, 0, ""},
        {"tempo 200", ArrEditCtl::VScroll1, 0, 200, 22, 90, 170, 0, 200, 0, "200"},
        {"split", ArrEditCtl::HScroll1, 0, 61, 24, 60, 61, 2, 61, 0, "C4#"},
        {"drum map of variation 3", ArrEditCtl::HScroll1, 1, 5, 32, 1, 5, -1, 0, 0, "5"},
        {"effect 1 type", ArrEditCtl::EffCombo, 0, 0, 136, 0, 47, 6, 47, 0, "Effect 1 (47)"},
        {"effect 2 off", ArrEditCtl::EffCombo, 1, 47, 137, 9, 0, 8, 0, 0, "Effect 2 (Off)"},
        {"bass volume", ArrEditCtl::VScroll1, 5, 100, bass + 2, 0, 100, 31, 100, 0, "100"},
        {"bass pan OFF", ArrEditCtl::VScroll1, 6, 1, bass + 3, 15, 255, 32, 255, 1, "OFF"},
        {"bass pan L15", ArrEditCtl::VScroll1, 6, 2, bass + 3, 15, 0, 32, 0, 0, "L15"},
        {"bass pan CNT", ArrEditCtl::VScroll1, 6, 17, bass + 3, 0, 15, 32, 15, 0, "CNT"},
        {"bass pan R15", ArrEditCtl::VScroll1, 6, 32, bass + 3, 0, 30, 32, 30, 0, "R15"},
        {"bass pan PRG", ArrEditCtl::VScroll1, 6, 33, bass + 3, 0, 31, 32, 31, 0, "PRG"},
        {"bass C send PRG keeps D", ArrEditCtl::Combo2, 12, 0, bass + 4, 0x35, 0x3A, 33, 10, 0, ""},
        {"bass D send 0 keeps C", ArrEditCtl::Combo2, 13, 10, bass + 4, 0x35, 0x05, 34, 0, 0, ""},
        {"bass octave -1", ArrEditCtl::Combo2, 14, 3, bass + 5, 0, 255, 36, 255, 1, ""},
        {"bass octave +2", ArrEditCtl::Combo2, 14, 0, bass + 5, 0, 2, 36, 2, 0, ""},
        {"drum octave stored only", ArrEditCtl::Combo2, 2, 4, drum + 5, 0, 254, -1, 0, 0, ""},
        {"bass out status sends the byte", ArrEditCtl::Combo2, 15, 1, bass + 6, 0x08, 0x09, 37, 9, 0, ""},
        {"upper2 out status stored only", ArrEditCtl::Combo2, 6 * ArrTrackUpper2 + 3, 3, upper2 + 6, 0, 3, -1, 0, 0, ""},
        {"bass MUTE", ArrEditCtl::Combo2, 16, 1, bass + 6, 0x01, 0x05, 35, 1, 0, ""},
        {"bass PLAY", ArrEditCtl::Combo2, 16, 0, bass + 6, 0x05, 0x01, 35, 0, 0, ""},
        {"bass SOLO stored only", ArrEditCtl::Combo2, 16, 2, bass + 6, 0x01, 0x09, -1, 0, 0, ""},
        {"bass wrap ORG", ArrEditCtl::Combo2, 17, 12, bass + 7, 0, 255, 38, 255, 1, ""},
        {"bass wrap 12", ArrEditCtl::Combo2, 17, 0, bass + 7, 0, 11, 38, 11, 0, ""},
        {"drum wrap stored only", ArrEditCtl::Combo2, 5, 12, drum + 7, 0, 255, -1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray buf = Buf(WithByte(Named("X"), c.pos, c.before));
        const ArrEditEdit e = ArrEditMap(c.ctl, c.index, c.value, buf, 2);
        EXPECT_EQ(e.pos, c.pos);
        EXPECT_EQ(e.byte, c.byte);
        EXPECT_EQ(e.param, c.param);
        // With no parameter sent, value and negFlag carry nothing the test checks.
        if (c.param >= 0) {
            EXPECT_EQ(e.value, c.sent);
            EXPECT_EQ(e.negFlag, c.neg);
        }
        EXPECT_EQ(e.label, QLatin1String(c.label));
    }
}

TEST(ArrEditMap, OnlyTheInstrumentsParametersAreSentAndNoValueOutsideAControlWrites)
{
    const QByteArray buf = Buf(Named("X"));
    std::set<int> sent;
    // Every index of each control is tried with values from -1 to 241, and the parameter numbers
    // of all edits that send one are collected.
    const auto sweep = [&](ArrEditCtl ctl, int count) {
        for (int index = 0; index < count; ++index)
            for (int value = -1; value <= 241; ++value) {
                const ArrEditEdit e = ArrEditMap(ctl, index, value, buf, 0);
                if (e.param >= 0)
                    sent.insert(e.param);
            }
    };
    sweep(ArrEditCtl::Combo1, ArrEditCombo1Count);
    sweep(ArrEditCtl::Combo2, 6 * ArrTrackCount);
    sweep(ArrEditCtl::Check1, ArrEditCheck1Count);
    sweep(ArrEditCtl::HScroll1, 2);
    sweep(ArrEditCtl::VScroll1, 1 + 2 * ArrTrackCount);
    sweep(ArrEditCtl::EffCombo, 2);
    // Song parameters: 0 tempo, 1 chord latch, 2 split, 3 transpose, 4 and 5 the fills, 6 and 8
    // the effects, 79 and 89 the KBD damp switches. Track t uses 10 + 10t + k for k from 1 to 8,
    // e.g. the bass has 31 for volume through 38 for wrap.
    std::set<int> expected = {0, 1, 2, 3, 4, 5, 6, 8, 79, 89};
    for (int t = 0; t < ArrTrackCount; ++t)
        for (int k = 1; k <= 8; ++k)
            expected.insert(10 + 10 * t + k);
    // Tracks 0 and 1 send no octave (k 6) or wrap (k 8), and tracks 7 and 8 send no output status
    // (k 7) or wrap; those edits are only stored.
    for (const int never : {16, 26, 18, 28, 88, 98, 87, 97})
        expected.erase(never);
    EXPECT_EQ(sent, expected);

    // Values outside a control's range, and the variation selector, write nothing.
    for (const auto& [ctl, index, value] : std::vector<std::tuple<ArrEditCtl, int, int>>{
             {ArrEditCtl::Combo1, 0, -1}, {ArrEditCtl::Combo1, 0, 11}, {ArrEditCtl::Combo1, 5, 1},
             {ArrEditCtl::VScroll1, 0, 39}, {ArrEditCtl::HScroll1, 0, 97}, {ArrEditCtl::HScroll1, 1, 0},
             {ArrEditCtl::Combo2, 54, 0}, {ArrEditCtl::EffCombo, 2, 0}, {ArrEditCtl::Check1, 10, 1}}) {
        EXPECT_EQ(ArrEditMap(ctl, index, value, buf).pos, 0) << static_cast<int>(ctl) << " " << index << " " << value;
    }
}

TEST(ArrEditMap, SoloMutesTheOthersAndAMuteClearsTheSolo)
{
    // ArrTrkMute and ArrTrkSolo are globals shared by the click handlers, so the test starts and
    // ends with both cleared.
    ArrTrkMute.fill(0);
    ArrTrkSolo.fill(0);
    const auto params = [](const ArrMuteSoloResult& r) {
        std::vector<std::pair<int, int>> p;
        for (const ArrParamMsg& m : r.send)
            p.emplace_back(m.param, m.value);
        return p;
    };
    // Soloing Acc2, track 4, sends mute 1 on each other track's parameter 10 + 10t + 5 and 0 on
    // its own, 55.
    ArrMuteSoloResult r = ArrSoloClick(ArrTrackAcc2);
    EXPECT_EQ(params(r), (std::vector<std::pair<int, int>>{{15, 1}, {25, 1}, {35, 1}, {45, 1}, {55, 0}, {65, 1}, {75, 1}, {85, 1}, {95, 1}}));
    EXPECT_EQ(ArrTrkSolo[ArrTrackAcc2], 1);
    int red = 0;
    for (const ArrButtonPaint& p : r.paint)
        red += !p.solo && p.colour == ArrButtonColour::Mute ? 1 : 0;
    EXPECT_EQ(red, 8) << "the other tracks' M buttons turn red";

    // A second click on the same solo unmutes all nine tracks and clears every mute flag.
    r = ArrSoloClick(ArrTrackAcc2);
    for (const auto& [param, value] : params(r))
        EXPECT_EQ(value, 0) << param;
    EXPECT_EQ(r.send.size(), 9u);
    EXPECT_EQ(ArrTrkMute, (std::array<int, 9>{}));

    // With the bass soloed, a mute click on it sends only its own mute, clears its solo and
    // repaints two buttons, the first being its solo button back in the plain face colour.
    ArrSoloClick(ArrTrackBass);
    r = ArrMuteClick(ArrTrackBass);
    EXPECT_EQ(params(r), (std::vector<std::pair<int, int>>{{35, 1}}));
    EXPECT_EQ(ArrTrkSolo[ArrTrackBass], 0);
    ASSERT_EQ(r.paint.size(), 2u);
    EXPECT_TRUE(r.paint[0].solo);
    EXPECT_EQ(r.paint[0].colour, ArrButtonColour::Face);
    // A further mute click unmutes it again.
    EXPECT_EQ(params(ArrMuteClick(ArrTrackBass)), (std::vector<std::pair<int, int>>{{35, 0}}));
    ArrTrkMute.fill(0);
    ArrTrkSolo.fill(0);
}

// ---- Picks ----

class ArrEditPick : public ::testing::Test {
protected:
    // ArrEditBuf, the pick flags, ArrPartSel, ArrEditChanged and ArrEditor are globals the pick
    // handlers share, so SetUp and TearDown reset them all. The style name slot is set to "Older"
    // so a test can see a style pick leave it alone, and the callbacks record each field text and
    // style label the editor would show.
    void SetUp() override
    {
        ArrEditBuf = Buf(Named("Ballad"));
        ArrEditBuf.replace(ArrEditBufStyleNamePos - 1, 5, "Older");
        ArrPartSel.fill(0);
        PickStyle = PickPrg = false;
        ArrEditChanged = false;
        ArrEditor = {};
        ArrEditor.fieldText = [this](int i, const QString& text) { fields[i] = text; };
        ArrEditor.styleLabel = [this](const QString& text) { label = text; };
    }
    void TearDown() override
    {
        ArrEditor = {};
        ArrPartSel.fill(0);
        PickStyle = PickPrg = false;
        ArrEditChanged = false;
    }
    // Highlights only the given field and arms a program pick. Field 1 is the style; track t's
    // program is field 2 + 2t and its bank text field 2 + 2t + 1.
    void Arm(int field)
    {
        ArrPartSel.fill(0);
        ArrPartSel[field] = 1;
        PickPrg = true;
    }
    // Reads a 1-based byte of the edit buffer.
    int At(int pos) const { return DocByte(ArrEditBuf, pos); }
    QByteArray NameAt(int t) const { return ArrEditBuf.mid(ArrEditBufPrgNamePos + 16 * t - 1, 16); }

    std::map<int, QString> fields;
    QString label;
};

TEST_F(ArrEditPick, AStyleFromAFactoryListOrAStyleFileWritesNumberAndBank)
{
    PickStyle = true;
    // Factory rows count from 0, and bank B adds 64: row 10 stores 74 with bank 0, labelled B23
    // because 10 / 8 + 1 = 2 and 10 % 8 + 1 = 3.
    ArrEditStySet(10, WinDocStyBank(WinStyB));
    EXPECT_EQ(At(18), 74);
    EXPECT_EQ(At(19), 0);
    EXPECT_EQ(label, "Style (B23)");
    EXPECT_EQ(fields[1], QString::fromLatin1(bytes::rtrim(StyleNames(74))));
    EXPECT_EQ(ArrEditBuf.mid(ArrEditBufStyleNamePos - 1, 5), "Older") << "the buffer's style name stays";
    EXPECT_TRUE(ArrEditChanged);

    ArrEditStySet(1, WinDocStyBank(WinStyB));
    EXPECT_EQ(At(18), 65);

    const QByteArray styles = test::docWithBlock(WinStyFile, test::styBlock({test::style("Rock", 40), test::style("Swing", 40),
                                                                              test::style("Waltz", 40), test::style("Polka", 40),
                                                                              test::style("Tango", 40), test::style("Samba", 40)}));
    // From a style file, row 6 picks its sixth style, Samba, stored as user number 5 in bank 1,
    // which labels as U16.
    ArrEditStySet(6, styles);
    EXPECT_EQ(At(18), 5);
    EXPECT_EQ(At(19), 1);
    EXPECT_EQ(label, "Style (U16)");
    EXPECT_EQ(fields[1], "Samba");
    EXPECT_EQ(ArrEditFillView(ArrEditBuf).styleLabel, "Style (U16)") << "the label a later fill shows";

    // A separator row, a row past the list and a list of another kind write nothing.
    const QByteArray before = ArrEditBuf;
    // Row 4 of this list is a separator, bank A has no row 64, and an editor tool window holds no
    // styles.
    ArrEditStySet(4, styles);
    ArrEditStySet(64, WinDocStyBank(WinStyA));
    ArrEditStySet(3, WinDocTool(WinEditArr));
    EXPECT_EQ(ArrEditBuf, before);
}

TEST_F(ArrEditPick, APickNeedsItsPickArmed)
{
    const QByteArray before = ArrEditBuf;
    ArrEditStySet(10, WinDocStyBank(WinStyA)); // nothing armed
    Arm(1);                                    // the style field highlighted, a program pick armed
    PickPrg = false;
    // PickPrg is off here, so this program pick is ignored.
    ArrEditPartPrgSet(3, WinDocPrgBank(WinPrgD, {}, 0));
    PickStyle = false;
    PickPrg = true;
    ArrPartSel.fill(0);
    ArrPartSel[1] = 1; // the style field is no program field
    ArrEditPartPrgSet(3, WinDocPrgBank(WinPrgD, {}, 0));
    // Neither call changes the buffer, the changed flag or any field text.
    EXPECT_EQ(ArrEditBuf, before);
    EXPECT_FALSE(ArrEditChanged);
    EXPECT_TRUE(fields.empty());
}

TEST_F(ArrEditPick, AProgramFromAFactoryBankADrumListOrAProgramFile)
{
    const int bassField = 2 + 2 * ArrTrackBass;
    Arm(bassField);
    // Factory bank D row 3 stores program 64 + 3 = 67 with bank byte 1, copies the factory name
    // into the track's slot and shows "D  14" (3 / 8 + 1 = 1, 3 % 8 + 1 = 4).
    ArrEditPartPrgSet(3, WinDocPrgBank(WinPrgD, {}, 0));
    EXPECT_EQ(At(56), 67);
    EXPECT_EQ(At(57), 1);
    EXPECT_EQ(NameAt(ArrTrackBass), PrgNameField(WinPrgD, 3));
    EXPECT_EQ(fields[bassField], QString::fromLatin1(PrgNameField(WinPrgD, 3)));
    EXPECT_EQ(fields[bassField + 1], "D  14");
    EXPECT_TRUE(ArrEditChanged);

    Arm(2);
    // Field 2 is the drum track's program; drum row 5 stores program 5 with bank byte 4 and shows
    // "Dr  16".
    ArrEditPartPrgSet(5, WinDocDrum(WinDrum, DrumKitNames(), 0));
    EXPECT_EQ(At(40), 5);
    EXPECT_EQ(At(41), 4);
    EXPECT_EQ(fields[3], "Dr  16");

    // A program file: an ordinary record by its row, a reference by the program it names.
    QByteArray prg = test::prgImage(true);
    PrgRecord own;
    own.setName("Warm Pad");
    PrgRecordStore(prg, 12, own);
    QByteArray ref(PrgRecord::Size, '\0');
    // A reference record: first byte 1, then the bank code and the program number it names.
    ref[0] = 1;
    ref[1] = 0;  // bank A/B
    ref[2] = 70; // B 17
    PrgRecordStore(prg, 20, PrgRecord(ref));
    ref[1] = 9; // a bank code that names nothing
    PrgRecordStore(prg, 21, PrgRecord(ref));
    PrgRecordStore(prg, 30, PrgRecord{});
    PrgFileDocParts parts;
    parts.prgImage = prg;
    parts.path = "/m/Pads";
    const QByteArray doc = WinDocPrgFile(parts);

    const int upper1 = 2 + 2 * ArrTrackUpper1;
    Arm(upper1);
    // An ordinary record at row 12 stores program 12 in the user bank, bank byte 3, with its own
    // name, and shows "U  25".
    ArrEditPartPrgSet(12, doc);
    EXPECT_EQ(At(40 + 8 * ArrTrackUpper1), 12);
    EXPECT_EQ(At(41 + 8 * ArrTrackUpper1), 3);
    EXPECT_EQ(NameAt(ArrTrackUpper1), "Warm Pad        ");
    EXPECT_EQ(fields[upper1 + 1], "U  25");
    // The reference at row 20 stores the bank and program it names, 0 and 70, and the name of
    // entry 70 - 64 = 6 of factory page B.
    ArrEditPartPrgSet(20, doc);
    EXPECT_EQ(At(40 + 8 * ArrTrackUpper1), 70);
    EXPECT_EQ(At(41 + 8 * ArrTrackUpper1), 0);
    EXPECT_EQ(NameAt(ArrTrackUpper1), PrgNameField(WinPrgB, 6));
    EXPECT_EQ(fields[upper1 + 1], "B  17");
    // An unknown bank code is still stored, but the name slot is blanked and no bank text is
    // shown.
    ArrEditPartPrgSet(21, doc);
    EXPECT_EQ(At(41 + 8 * ArrTrackUpper1), 9);
    EXPECT_EQ(NameAt(ArrTrackUpper1), QByteArray(16, ' '));
    EXPECT_EQ(fields[upper1 + 1], "");

    // An empty record and a row past the list write nothing.
    const QByteArray before = ArrEditBuf;
    // Row 30 holds an empty record, and the percussion list has no row 16.
    ArrEditPartPrgSet(30, doc);
    ArrEditPartPrgSet(16, WinDocDrum(WinPerc, DrumKitNames(), 0));
    EXPECT_EQ(ArrEditBuf, before);
    EXPECT_EQ(ArrPartSel[upper1], 1) << "the highlight and the pick stay";
    EXPECT_TRUE(PickPrg);
}

TEST(ArrEditStore, TheRecordGoesBackToItsPlaceAndMarksTheDocumentModified)
{
    // Each record gets its own name, so a write to the wrong slot would show in the full
    // comparison below.
    QByteArray image = test::arrImage();
    for (int n = 0; n < ArrRecordCount; ++n)
        ArrRecordStore(image, n, Named("R" + QByteArray::number(n)));
    ArrFileDocParts parts;
    parts.arrImage = image;
    parts.path = "/m/Small";
    QByteArray doc = WinDocArrFile(parts);
    const QByteArray original = doc;

    // Record 5 is copied into the edit buffer and the first six bytes of its name changed before
    // it is stored back.
    ArrEditBufBuild(doc, 5);
    ArrEditBuf.replace(0, 6, "Edited");
    QByteArray buf = ArrEditBuf;
    ASSERT_TRUE(ArrEditStoreInto(doc, buf));
    // Records sit at 1-based position 303 + 164n in the document, 164 bytes each; only the record
    // part of the buffer goes back.
    EXPECT_EQ(doc.mid(303 + 164 * 5 - 1, 164), buf.left(164));
    EXPECT_EQ(DocByte(doc, HdrDocModified), 1);
    // Nothing else changed.
    QByteArray expected = original;
    expected.replace(303 + 164 * 5 - 1, 164, buf.left(164));
    expected[HdrDocModified - 1] = 1;
    EXPECT_EQ(doc, expected);

    // A read-only document refuses.
    parts.readOnly = true;
    QByteArray locked = WinDocArrFile(parts);
    const QByteArray lockedBefore = locked;
    // The call returns false and not a byte of the document changes.
    EXPECT_FALSE(ArrEditStoreInto(locked, buf));
    EXPECT_EQ(locked, lockedBefore);
}
