// The program editor's fields without the window: the table, what each edit writes and
// sends, what the controls show for a buffer (also for bytes no control can show), the
// labels, the I/O rows and the caption.
#include "base/multisample.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "programs/prgedit.h"
#include "programs/prgeditmap.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

using namespace v40;

namespace {

// An edit buffer holding `record`, loaded from file `file` (.pgg when `pgg`).
QByteArray Buf(const QByteArray& record, const QByteArray& file = "Stage Set", bool pgg = false)
{
    // The buffer starts as PrgEditBufLen spaces and the record goes at offset 0. The *Pos
    // constants count from 1, so each one is shifted down by one to index the QByteArray.
    QByteArray buf(PrgEditBufLen, ' ');
    buf.replace(0, record.size(), record);
    buf.replace(PrgEditBufFileNamePos - 1, file.size(), file);
    buf[PrgEditBufKindPos - 1] = static_cast<char>(WinPrgFile);
    buf[PrgEditBufPggPos - 1] = static_cast<char>(pgg ? 1 : 0);
    return buf;
}

// The record is taken by value, so the caller's copy stays as it was. Each listed offset is
// overwritten with its value, and every other byte is kept.
QByteArray WithBytes(QByteArray record, const std::map<int, int>& bytes)
{
    for (const auto& [offset, value] : bytes)
        record[offset] = static_cast<char>(value);
    return record;
}

// A field missing from the table fails the current test and reports the control and index. The
// static empty field is returned instead, so the caller never dereferences a null pointer.
const PrgEditField& F(PrgCtl ctl, int index, bool parallel3 = false)
{
    const PrgEditField* f = PrgEditFieldOf(ctl, index, parallel3);
    EXPECT_TRUE(f) << static_cast<int>(ctl) << " " << index;
    static const PrgEditField none{};
    return f ? *f : none;
}

// Reading through uint8_t makes bytes above 127 compare as 128 to 255 rather than as negative
// chars. For example, a stored 0xF4 reads as 244.
int At(const QByteArray& record, int offset)
{
    return static_cast<uint8_t>(record[offset]);
}

// A record of random bytes whose every field (of the layout of `placement`) then gets a
// random value of its control: what an editor can store.
QByteArray RandomInRange(std::mt19937& rng, int placement)
{
    // The bytes start fully random, so bits that no field owns are random too. The edits below
    // must keep those bits.
    QByteArray record(PrgRecord::Size, '\0');
    for (char& c : record)
        c = static_cast<char>(rng() & 0xFF);
    QByteArray buf = Buf(record);
    // The placement is stored first because it decides which I/O variant of the effects rows is in
    // use.
    buf = Buf(PrgEditMap(F(PrgCtl::EffCombo, EffPlacementCombo), placement, buf).record);
    // Fields with io 1 belong to the PARALLEL 3 layout and fields with io 2 to the others. Fields
    // with io 0 are used in every layout.
    const int io = placement == PlacementParallel3 ? 1 : 2;
    for (const PrgEditField& f : PrgEditFields()) {
        if (f.io != 0 && f.io != io)
            continue;
        // Skipping the placement keeps the layout chosen above from being overwritten at random.
        if (f.ctl == PrgCtl::EffCombo && f.index == EffPlacementCombo)
            continue;
        // This picks a value from lo to hi inclusive. For a slider from -50 to 50, rng() % 101
        // gives 0 to 100, and adding lo shifts that to -50 to 50.
        const int v = f.lo + static_cast<int>(rng() % static_cast<unsigned>(f.hi - f.lo + 1));
        const PrgEditEdit e = PrgEditMap(f, v, buf);
        EXPECT_TRUE(e.ok);
        // Each edit's record is wrapped again, so the next edit starts from the bytes the previous
        // one wrote.
        buf = Buf(e.record);
    }
    return buf.left(PrgRecord::Size);
}

} // namespace

// Each control may appear once per io variant, and each (oscillator, a, b) parameter may be sent
// by only one field. The one exception is the pair (2, 1).
TEST(PrgEditMap, TheTableHoldsEveryControlOnceAndEveryParameterOnce)
{
    std::map<std::pair<int, int>, int> controls;
    std::set<std::tuple<int, int, int>> params; // (oscillator, a, b)
    for (const PrgEditField& f : PrgEditFields()) {
        // Multiplying by 4 keeps the io variants of one index apart. For example, index 5 gives
        // key 20, 21 or 22 for io 0, 1 or 2.
        ++controls[{static_cast<int>(f.ctl), f.index * 4 + f.io}];
        // io 2 fields are skipped here because an io 1 field sends the same parameter for the same
        // byte. Output C pan and FX 1 return L, for example, both send 18,1.
        if (f.a >= 0 && f.io != 2) {
            const bool fresh = params.insert({f.osc, f.a, f.b}).second;
            EXPECT_TRUE(fresh || (f.a == 2 && f.b == 1)) << f.a << "," << f.b << " sent by two fields";
        }
    }
    for (const auto& [control, count] : controls)
        EXPECT_EQ(count, 1);
    const std::map<PrgCtl, int> counts = {
        {PrgCtl::BasCombo, BasComboCount}, {PrgCtl::BasHScroll, BasHScrollCount}, {PrgCtl::BasCheck, 1},
        {PrgCtl::BasVScroll, 2},           {PrgCtl::OscHScroll, OscHScrollCount}, {PrgCtl::OscCombo, OscComboCount},
        {PrgCtl::OscCheck, 2},             {PrgCtl::EffCombo, EffComboCount},     {PrgCtl::EffCheck, 2},
        {PrgCtl::EffHScroll, EffHScrollCount + 2},
    };
    // Each control's count comes from scanning the whole table, so a stray or missing entry of
    // that control shows up.
    for (const auto& [ctl, count] : counts) {
        int n = 0;
        for (const PrgEditField& f : PrgEditFields())
            n += f.ctl == ctl ? 1 : 0;
        EXPECT_EQ(n, count) << static_cast<int>(ctl);
    }
    // Oscillator 2's controls are oscillator 1's, 40 sliders and 21 lists further.
    for (int k = 0; k < OscSliders; ++k) {
        EXPECT_EQ(F(PrgCtl::OscHScroll, k).a, F(PrgCtl::OscHScroll, k + 40).a);
        EXPECT_EQ(F(PrgCtl::OscHScroll, k).b, F(PrgCtl::OscHScroll, k + 40).b);
        EXPECT_EQ(F(PrgCtl::OscHScroll, k + 40).osc, 2);
    }
    // The effect type list runs in reverse of the stored byte. List entry 47, No Effect, stores
    // and sends 0, and entry 0 stores 47. A stored 1 therefore shows as entry 46.
    const QStringList types = PrgEditEntries(PrgList::EffType);
    ASSERT_EQ(types.size(), 48);
    EXPECT_EQ(types[0], "Delay/Rotary");
    EXPECT_EQ(types[47], "No Effect");
    // An interval list entry i stands for i - 12. Entry 0 stores 244, which is -12 as a signed
    // byte, and entry 24 stores 12.
    EXPECT_EQ(PrgEditEntries(PrgList::Interval).first(), " -12");
    EXPECT_EQ(PrgEditEntries(PrgList::Interval)[12], "   0");
    EXPECT_EQ(PrgEditEntries(PrgList::DynModSource).last(), "VDA-EG");
}

TEST(PrgEditMap, EveryStoredProgramShowsAndEncodesBackToItsBytes)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 40; ++round) {
        // The placements 0 to 3 take turns, so each layout is tried in 10 of the 40 rounds.
        const int placement = round % 4;
        const QByteArray record = RandomInRange(rng, placement);
        const QByteArray buf = Buf(record);
        const PrgEditView v = PrgEditFillView(buf);
        EXPECT_EQ(v.placement, placement);
        for (const auto& [field, shown] : v.fields) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(field->ctl) << "(" << field->index << ")");
            // RandomInRange stored only values a control can hold, so every field must read back
            // inside its control's range.
            ASSERT_TRUE(shown.inRange);
            // Writing the shown value back must give the exact record, random bits outside the
            // field included. This makes showing and editing inverses for every storable value.
            const PrgEditEdit e = PrgEditMap(*field, shown.value, buf);
            ASSERT_TRUE(e.ok);
            ASSERT_EQ(e.record, record);
        }
    }
}

TEST(PrgEditMap, EditsWriteTheirBitsAndSendTheirParameter)
{
    // Each case starts from an all-zero record with the `before` bytes set. It then checks the
    // written bytes, the (a, b) parameter and the value sent.
    struct Case {
        const char* what;
        PrgCtl ctl;
        int index;
        int value;
        std::map<int, int> before; // record bytes before the edit
        std::map<int, int> after;  // record bytes after it
        // The sent value can differ from the control value. Pan OFF is slider 0 and sends -1, and
        // FX type list entry 47 sends 0.
        int a, b, sent;
        // This must match the field's selectOsc flag. The oscillator-specific cases expect it set.
        bool selects = false;
        // This picks the field's PARALLEL 3 variant, which holds an effect return instead of an
        // output pan.
        bool parallel3 = false;
    };
    // Signed values are stored as bytes: detune -50 gives 206 and pitch EG -99 gives 157. Pan
    // stores the slider value minus one, and OFF stores 255. A multisample spans two bytes: 300 is
    // 0x2C plus 1 × 256, and 518 is 6 plus 2 × 256. Bit fields keep their neighbours. Byte 37
    // holds the VDF MG waveform in its low bits, enable in 0x60 and key sync in 0x80. Returns L
    // and R take the high and low nibbles of bytes 149 and 150.
    const Case cases[] = {
        {"interval -12", PrgCtl::BasCombo, 5, 0, {}, {{26, 244}}, 1, 3, -12},
        {"interval 0", PrgCtl::BasCombo, 5, 12, {{26, 7}}, {{26, 0}}, 1, 3, 0},
        {"interval 12", PrgCtl::BasCombo, 5, 24, {}, {{26, 12}}, 1, 3, 12},
        {"OSC-2 octave 32'", PrgCtl::BasCombo, 1, 3, {}, {{25, 254}, {24, 0}}, 2, 3, -2, true},
        {"OSC-1 octave 4'", PrgCtl::BasCombo, 0, 0, {}, {{24, 1}}, 2, 3, 1, true},
        {"mode DOUBLE", PrgCtl::BasCombo, 2, 1, {}, {{18, 1}}, 1, 0, 1},
        {"assign MONO keeps hold", PrgCtl::BasCombo, 3, 1, {{19, 0xFE}}, {{19, 0xFF}}, 1, 1, 1},
        {"hold NORM keeps assign", PrgCtl::BasCombo, 4, 0, {{19, 0x03}}, {{19, 0x01}}, 1, 2, 0},
        {"VDF MG SAW DOWN", PrgCtl::BasCombo, 8, 2, {{37, 0xA0}}, {{37, 0xA2}}, 13, 0, 2},
        {"VDF MG enable BOTH", PrgCtl::BasCombo, 9, 3, {{37, 0x9F}}, {{37, 0xFF}}, 13, 5, 3},
        {"VDF MG key sync", PrgCtl::BasCheck, 0, 1, {{37, 0x22}}, {{37, 0xA2}}, 13, 4, 1},
        {"aftertouch bend -1", PrgCtl::BasCombo, 6, 11, {}, {{41, 255}}, 15, 1, -1},
        {"joystick bend 2", PrgCtl::BasCombo, 7, 14, {}, {{45, 2}}, 15, 0, 2},
        {"detune -50", PrgCtl::BasHScroll, 0, -50, {}, {{27, 206}}, 1, 4, -50},
        {"pitch EG start -99", PrgCtl::BasHScroll, 10, -99, {}, {{29, 157}}, 3, 0, -99},
        {"VDF MG intensity", PrgCtl::BasHScroll, 9, 42, {}, {{40, 42}}, 13, 1, 42},
        {"joystick MG int.", PrgCtl::BasHScroll, 6, 99, {}, {{47, 99}}, 14, 0, 99},
        {"OSC-2 multisample 300", PrgCtl::BasVScroll, 2, 300, {}, {{22, 0x2C}, {23, 1}, {20, 0}}, 2, 1, 300, true},
        {"OSC-1 multisample 518", PrgCtl::BasVScroll, 1, 518, {}, {{20, 0x06}, {21, 2}}, 2, 1, 518, true},
        {"OSC-2 VDA EG attack", PrgCtl::OscHScroll, 70, 33, {}, {{126, 33}, {79, 0}}, 8, 1, 33, true},
        {"OSC-1 VDF keyboard key", PrgCtl::OscHScroll, 10, 127, {}, {{59, 127}}, 6, 2, 127, true},
        {"OSC-1 signed -1", PrgCtl::OscHScroll, 11, -1, {}, {{60, 255}}, 6, 1, -1, true},
        {"OSC-2 pan OFF", PrgCtl::OscHScroll, 79, 0, {}, {{141, 255}}, 2, 5, -1, true},
        {"OSC-2 pan L15", PrgCtl::OscHScroll, 79, 1, {{141, 9}}, {{141, 0}}, 2, 5, 0, true},
        {"OSC-1 pan CNT", PrgCtl::OscHScroll, 39, 16, {}, {{94, 15}}, 2, 5, 15, true},
        {"OSC-1 pan R15", PrgCtl::OscHScroll, 39, 31, {}, {{94, 30}}, 2, 5, 30, true},
        {"OSC-1 waveform RANDOM keeps key sync", PrgCtl::OscCombo, 0, 4, {{49, 0x81}}, {{49, 0x84}}, 11, 1, 4, true},
        {"OSC-2 key sync", PrgCtl::OscCheck, 1, 1, {{49, 0x00}, {96, 0x03}}, {{96, 0x83}, {49, 0}}, 11, 6, 1, true},
        {"OSC-1 VDA velocity Dec +", PrgCtl::OscCombo, 18, 2, {{89, 0x22}}, {{89, 0x02}}, 10, 4, 2, true},
        {"OSC-1 VDF kbd Att -", PrgCtl::OscCombo, 5, 0, {}, {{86, 0x11}}, 6, 5, 0, true},
        {"OSC-2 VDF kbd Rel 0", PrgCtl::OscCombo, 29, 1, {{133, 0xFF}}, {{133, 0x77}}, 6, 8, 1, true},
        {"OSC-1 C send 7", PrgCtl::OscCombo, 1, 7, {{90, 0x03}}, {{90, 0x73}}, 2, 6, 7, true},
        {"OSC-1 D send 0", PrgCtl::OscCombo, 2, 0, {{90, 0x73}}, {{90, 0x70}}, 2, 7, 0, true},
        {"OSC-1 VDF mode HIGH: low nibble", PrgCtl::OscCombo, 3, 2, {{93, 0x31}}, {{93, 0x32}}, 6, 3, 2, true},
        {"OSC-2 VDA mode ALL: high nibble", PrgCtl::OscCombo, 25, 3, {{140, 0x01}}, {{140, 0x31}}, 9, 3, 3, true},
        {"FX 1 No Effect", PrgCtl::EffCombo, 0, 47, {{143, 5}}, {{143, 0}}, 16, 0, 0},
        {"FX 2 Delay/Rotary", PrgCtl::EffCombo, 2, 0, {}, {{144, 47}}, 16, 2, 47},
        {"FX 2 source VDA-EG", PrgCtl::EffCombo, 3, 5, {}, {{170, 5}}, 17, 2, 5},
        {"FX 1 amount -15", PrgCtl::EffHScroll, 1, -15, {}, {{161, 241}}, 17, 1, -15},
        {"FX 1 balance FX", PrgCtl::EffHScroll, 0, 100, {}, {{145, 100}}, 19, 7, 100},
        {"FX 2 on with PARALLEL 2", PrgCtl::EffCheck, 1, 1, {{151, 0x20}}, {{151, 0x24}}, 16, 3, 1},
        {"FX 1 off keeps the rest", PrgCtl::EffCheck, 0, 0, {{151, 0xFF}}, {{151, 0xFE}}, 16, 1, 0},
        {"placement PARALLEL 3", PrgCtl::EffCombo, 4, 3, {{151, 0x85}}, {{151, 0xB5}}, 18, 0, 3},
        {"output C pan", PrgCtl::EffHScroll, 5, 51, {}, {{149, 51}}, 18, 1, 51},
        {"FX 1 return L", PrgCtl::EffHScroll, 4, 9, {{149, 0x55}}, {{149, 0x95}}, 18, 1, 9, false, true},
        {"FX 2 return R", PrgCtl::EffHScroll, 7, 2, {{150, 0x55}}, {{150, 0x52}}, 18, 4, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from zero plus the `before` bytes shows which bits an edit clears and which it
        // keeps.
        const QByteArray record = WithBytes(QByteArray(PrgRecord::Size, '\0'), c.before);
        const PrgEditField& f = F(c.ctl, c.index, c.parallel3);
        const PrgEditEdit e = PrgEditMap(f, c.value, Buf(record));
        ASSERT_TRUE(e.ok);
        for (const auto& [offset, value] : c.after)
            EXPECT_EQ(At(e.record, offset), value) << "record byte " << offset;
        // At most two bytes may differ from the input, such as a multisample's low and high bytes.
        // Any byte outside the field fails the test.
        int changed = 0;
        for (int k = 0; k < PrgRecord::Size; ++k)
            changed += e.record[k] != record[k] ? 1 : 0;
        EXPECT_LE(changed, 2) << "only the field's own bytes change";
        EXPECT_EQ(e.a, c.a);
        EXPECT_EQ(e.b, c.b);
        EXPECT_EQ(e.value, c.sent);
        EXPECT_EQ(f.selectOsc, c.selects);
        // A field's page is Effects exactly when its control is one of the three Eff* controls.
        EXPECT_EQ(f.page == PrgPage::Effects, c.ctl == PrgCtl::EffCombo || c.ctl == PrgCtl::EffCheck ||
                                                  c.ctl == PrgCtl::EffHScroll);
    }
    // A value outside the control changes nothing.
    EXPECT_FALSE(PrgEditMap(F(PrgCtl::BasHScroll, 0), 51, Buf(QByteArray(PrgRecord::Size, '\0'))).ok);
    // The multisample control ends at 518, so 519 is refused. The list control refuses -1 in the
    // same way.
    EXPECT_FALSE(PrgEditMap(F(PrgCtl::BasVScroll, 1), 519, Buf(QByteArray(PrgRecord::Size, '\0'))).ok);
    EXPECT_FALSE(PrgEditMap(F(PrgCtl::OscCombo, 5), -1, Buf(QByteArray(PrgRecord::Size, '\0'))).ok);
}

TEST(PrgEditMap, BytesNoControlCanShowAreShownClampedOrBlank)
{
    struct Case {
        const char* what;
        PrgCtl ctl;
        int index;
        std::map<int, int> bytes;
        int value;
        QString label;
        bool parallel3 = false;
    };
    // Lists show value -1 and no label. Sliders clamp to their nearer end but label the stored
    // number. Detune 60 shows 50 with the label "60". For a signed slider, byte 130 reads as -126,
    // clamps to -99, and is labelled "-126". A multisample has no label, so 600 only clamps to
    // 518.
    const Case cases[] = {
        {"mode 2", PrgCtl::BasCombo, 2, {{18, 2}}, -1, ""},
        {"octave 5", PrgCtl::BasCombo, 0, {{24, 5}}, -1, ""},
        {"interval 13", PrgCtl::BasCombo, 5, {{26, 13}}, -1, ""},
        {"bend 243", PrgCtl::BasCombo, 7, {{45, 243}}, -1, ""},
        {"VDF MG waveform 7", PrgCtl::BasCombo, 8, {{37, 0x07}}, -1, ""},
        {"detune 60", PrgCtl::BasHScroll, 0, {{27, 60}}, 50, "60"},
        {"signed 130", PrgCtl::BasHScroll, 10, {{29, 130}}, -99, "-126"},
        {"delay start 200", PrgCtl::BasHScroll, 1, {{28, 200}}, 99, "200"},
        {"multisample 600", PrgCtl::BasVScroll, 1, {{20, 0x58}, {21, 2}}, 518, ""},
        {"OSC-1 unsigned 150", PrgCtl::OscHScroll, 1, {{50, 150}}, 99, "150"},
        {"OSC-1 key 200", PrgCtl::OscHScroll, 10, {{59, 200}}, 127, "200"},
        {"OSC-2 pan 40", PrgCtl::OscHScroll, 79, {{141, 40}}, 31, "40"},
        {"OSC-1 waveform 6", PrgCtl::OscCombo, 0, {{49, 0x06}}, -1, ""},
        {"OSC-1 send C 12", PrgCtl::OscCombo, 1, {{90, 0xC0}}, -1, ""},
        {"OSC-2 VDA mode 5", PrgCtl::OscCombo, 25, {{140, 0x50}}, -1, ""},
        {"type 48", PrgCtl::EffCombo, 0, {{143, 48}}, -1, ""},
        {"source 6", PrgCtl::EffCombo, 1, {{160, 6}}, -1, ""},
        {"balance 150", PrgCtl::EffHScroll, 0, {{145, 150}}, 100, "150"},
        {"amount 100", PrgCtl::EffHScroll, 1, {{161, 100}}, 15, "100"},
        {"pan 120", PrgCtl::EffHScroll, 5, {{149, 120}}, 101, "120"},
        {"return 12", PrgCtl::EffHScroll, 4, {{149, 0xC0}}, 9, "12", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the bytes under test are set, so the whole out-of-range case comes from that one
        // field.
        const QByteArray buf = Buf(WithBytes(QByteArray(PrgRecord::Size, '\0'), c.bytes));
        const PrgEditShown s = PrgEditShow(F(c.ctl, c.index, c.parallel3), buf);
        EXPECT_FALSE(s.inRange);
        EXPECT_EQ(s.value, c.value);
        EXPECT_EQ(s.label, c.label);
    }
    // A placement the list cannot show: no entry, the rows as without PARALLEL 3; a stored
    // multisample above 518 shows no number and no text.
    const PrgEditView v = PrgEditFillView(Buf(WithBytes(QByteArray(PrgRecord::Size, '\0'),
                                                        {{151, 0x50}, {22, 0xFF}, {23, 0xFF}})));
    // With placement byte 0x50, the view has no list entry and lays out the rows as for a
    // non-PARALLEL 3 placement. Row 1 is therefore Output C Pan.
    EXPECT_EQ(v.placement, -1);
    EXPECT_FALSE(v.io[0].visible);
    EXPECT_EQ(v.io[1].caption, "Output C Pan");
    // Bytes 22 and 23 at 0xFF give a multisample far above 518, so oscillator 2 shows neither a
    // number nor a name. Oscillator 1's zero bytes show 0.
    EXPECT_EQ(v.msNumber[2], -1);
    EXPECT_EQ(v.msText[2], "");
    EXPECT_EQ(v.msNumber[1], 0);
}

TEST(PrgEditMap, StoredValuesShowAsTheirControlsAndLabels)
{
    struct Case {
        PrgCtl ctl;
        int index;
        std::map<int, int> bytes;
        int value;
        QString label;
        bool parallel3 = false;
    };
    // Pan maps stored 255 to 0 "OFF" and stored n to slider n + 1: 0 shows L15, 14 shows L1, 15
    // shows CNT, 16 shows R1 and 30 shows R15. Key 60 is labelled C4, and 0 is C-1. Output pan 0
    // is OFF, 1 is R and 101 is L, with ratios from 2 "1:99" to 100 "99:1". A return byte 0x73
    // shows L 7 and R 3. Byte 93's two VDF mode lists read its low and high nibbles.
    const Case cases[] = {
        {PrgCtl::BasHScroll, 0, {{27, 206}}, -50, "-50"},
        {PrgCtl::BasHScroll, 3, {{43, 99}}, 99, "99"},
        {PrgCtl::BasCombo, 9, {{37, 0x60}}, 3, ""},
        {PrgCtl::BasCombo, 0, {{24, 254}}, 3, ""},
        {PrgCtl::OscHScroll, 0, {{48, 157}}, -99, "-99"},
        {PrgCtl::OscHScroll, 10, {{59, 0}}, 0, "C-1"},
        {PrgCtl::OscHScroll, 50, {{106, 59}}, 59, "B3"},
        {PrgCtl::OscHScroll, 65, {{121, 60}}, 60, "C4"},
        {PrgCtl::OscHScroll, 25, {{74, 127}}, 127, "G9"},
        {PrgCtl::OscHScroll, 39, {{94, 255}}, 0, "OFF"},
        {PrgCtl::OscHScroll, 39, {{94, 0}}, 1, "L15"},
        {PrgCtl::OscHScroll, 39, {{94, 14}}, 15, "L1"},
        {PrgCtl::OscHScroll, 79, {{141, 15}}, 16, "CNT"},
        {PrgCtl::OscHScroll, 79, {{141, 16}}, 17, "R1"},
        {PrgCtl::OscHScroll, 79, {{141, 30}}, 31, "R15"},
        {PrgCtl::OscCombo, 5, {{86, 0x11}}, 0, ""},
        {PrgCtl::OscCombo, 5, {{86, 0x01}}, 2, ""},
        {PrgCtl::OscCombo, 5, {{86, 0x10}}, 1, ""}, // a minus flag without its switch: off
        {PrgCtl::OscCombo, 3, {{93, 0x21}}, 1, ""},
        {PrgCtl::OscCombo, 4, {{93, 0x21}}, 2, ""},
        {PrgCtl::EffCombo, 0, {{143, 1}}, 46, ""},
        {PrgCtl::EffCombo, 3, {{170, 5}}, 5, ""},
        {PrgCtl::EffHScroll, 0, {{145, 0}}, 0, "DRY"},
        {PrgCtl::EffHScroll, 2, {{147, 100}}, 100, "FX"},
        {PrgCtl::EffHScroll, 3, {{171, 241}}, -15, "-15"},
        {PrgCtl::EffHScroll, 5, {{149, 0}}, 0, "OFF"},
        {PrgCtl::EffHScroll, 5, {{149, 1}}, 1, "R"},
        {PrgCtl::EffHScroll, 7, {{150, 2}}, 2, "1:99"},
        {PrgCtl::EffHScroll, 7, {{150, 51}}, 51, "50:50"},
        {PrgCtl::EffHScroll, 5, {{149, 100}}, 100, "99:1"},
        {PrgCtl::EffHScroll, 5, {{149, 101}}, 101, "L"},
        {PrgCtl::EffHScroll, 6, {{150, 0x73}}, 7, "7", true},
        {PrgCtl::EffHScroll, 7, {{150, 0x73}}, 3, "3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.ctl) << "(" << c.index << ")");
        const QByteArray buf = Buf(WithBytes(QByteArray(PrgRecord::Size, '\0'), c.bytes));
        const PrgEditShown s = PrgEditShow(F(c.ctl, c.index, c.parallel3), buf);
        // Every case here is a value its control can show, so inRange must hold. The value and
        // label then come straight from the bytes.
        EXPECT_TRUE(s.inRange);
        EXPECT_EQ(s.value, c.value);
        EXPECT_EQ(s.label, c.label);
    }
}

TEST(PrgEditMap, TheEffectsPageFollowsTheStoredEffects)
{
    // Byte 151 at 0x30 reads as placement 3. FX 1's type byte 0 is No Effect, and its dry/wet
    // slider is off. FX 2's type 13 leaves its dry/wet slider on.
    const PrgEditView p3 = PrgEditFillView(Buf(WithBytes(QByteArray(PrgRecord::Size, '\0'),
                                                         {{151, 0x30}, {143, 0}, {144, 13}})));
    EXPECT_EQ(p3.placement, 3);
    EXPECT_EQ(p3.dryWetEnabled[0], false);
    EXPECT_EQ(p3.dryWetEnabled[1], true);
    const QStringList returns = {"FX 1 Return L", "FX 1 Return R", "FX 2 Return L", "FX 2 Return R"};
    // Under PARALLEL 3, all four I/O rows show the effect returns, each with range 0 to 9 and
    // reset 5.
    for (int r = 0; r < 4; ++r) {
        EXPECT_TRUE(p3.io[r].visible);
        EXPECT_EQ(p3.io[r].caption, returns[r]);
        EXPECT_EQ(p3.io[r].hi, 9);
        EXPECT_EQ(p3.io[r].reset, 5);
    }
    // Placement byte 0x10 hides rows 0 and 2. Row 3 becomes Output D Pan, with range 0 to 101 and
    // reset 0.
    const PrgEditView p1 = PrgEditFillView(Buf(WithBytes(QByteArray(PrgRecord::Size, '\0'), {{151, 0x10}})));
    EXPECT_FALSE(p1.io[0].visible);
    EXPECT_FALSE(p1.io[2].visible);
    EXPECT_EQ(p1.io[3].caption, "Output D Pan");
    EXPECT_EQ(p1.io[3].hi, 101);
    EXPECT_EQ(p1.io[3].reset, 0);
    // Each layout shows the rows' own fields: the returns' halves or the whole pan bytes.
    int returnsShown = 0;
    // Outside PARALLEL 3 the view lists no return field. A return edit there would write the
    // nibbles of a pan byte.
    for (const auto& [field, shown] : p1.fields)
        returnsShown += field->acc == PrgAcc::FxReturnL || field->acc == PrgAcc::FxReturnR ? 1 : 0;
    EXPECT_EQ(returnsShown, 0);
}

TEST(PrgEditMap, CaptionNameAndMultisampleText)
{
    PrgRecord r;
    r.setName("Brass Ens.  ");
    const QByteArray record = r.bytes();
    // The caption shows the whole 16-character name, padded with spaces. The name text below drops
    // the trailing spaces.
    EXPECT_EQ(PrgEditCaptionOf(Buf(record, "Stage Set")), "Edit Program  Stage Set.prg / Brass Ens.      ");
    EXPECT_EQ(PrgEditCaptionOf(Buf(record, "Stage Set", true)), "Edit Program  Stage Set.pgg / Brass Ens.      ");
    EXPECT_EQ(PrgEditFillView(Buf(record, "Stage Set", true)).ext, "pgg");
    // The file name is cut to its first 24 characters, "A program file with a lo", before the
    // extension is added.
    EXPECT_EQ(PrgEditCaptionOf(Buf(record, "A program file with a long name")),
              "Edit Program  A program file with a lo.prg / Brass Ens.      ");
    EXPECT_EQ(PrgEditNameText(Buf(record)), "Brass Ens.");

    QByteArray buf = Buf(record);
    // A name of exactly 16 characters is stored unchanged. The shorter "Pad" is padded with spaces
    // to 16.
    PrgEditNameStore(buf, QStringLiteral("Sixteen chars ok"));
    EXPECT_EQ(buf.left(16), "Sixteen chars ok");
    PrgEditNameStore(buf, QStringLiteral("Pad"));
    EXPECT_EQ(buf.left(16), "Pad             ");
    // Only the first 16 bytes may change, so the rest of the buffer must match a fresh buffer.
    EXPECT_EQ(buf.mid(16), Buf(record).mid(16)) << "nothing but the name changes";

    // MultisampleNames is global, so it is saved and restored for the other tests. EXPECT does not
    // abort, so the restore always runs.
    const auto saved = MultisampleNames;
    MultisampleNames[212] = "212Choir Aahs  x";
    MultisampleNames[7].clear();
    // The text is the three-digit number, two spaces and the name. Neither the entry's own leading
    // digits nor its trailing x appear.
    EXPECT_EQ(PrgEditMsText(212), "212  Choir Aahs");
    // An empty entry still gives the number, zero-padded to three digits, followed by two spaces.
    EXPECT_EQ(PrgEditMsText(7), "007  ") << "the number without a name";
    MultisampleNames = saved;
}
