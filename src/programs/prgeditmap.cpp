/*
 * Describes every program editor control as a table entry. Each entry holds the control and its
 * index, the accessor that reads or writes its part of the record, the value range, the parameter
 * change (a, b) it is sent as, its encoding and its label. BuildTable fills the table once, and
 * PrgEditFieldOf looks an entry up by control, index and effect placement. PrgEditMap turns a
 * control value into the changed record, the value sent and the label. PrgEditShow turns stored
 * bytes back into the value a control shows. The two apply inverse encodings for each PrgEnc, and
 * PrgEditFillView gathers the shown values of the whole table for one buffer.
 */
#include "programs/prgeditmap.h"

#include "base/multisample.h"
#include "base/pathnames.h"
#include "files/prgrecord.h"
#include "platform/bytes.h"
#include "programs/prgedit.h"

#include <algorithm>

namespace v40 {

namespace {

constexpr int NameLen = 16;
constexpr int EffectTypes = 48;
// A multisample list entry is three digits followed by its name; the box shows the 10 characters
// after the digits.
constexpr int MsBoxNameFrom = 3; // the name follows the three digits of an entry
constexpr int MsBoxNameLen = 10;

// ---- The table ----

PrgEditField Field(PrgCtl ctl, int index, PrgPage page, PrgAcc acc, int id, PrgEnc enc, PrgList list, int lo,
                   int hi, int a, int b, PrgLabel label = PrgLabel::None)
{
    // The sixth member (sub) and osc are left 0 and selectOsc is false; callers that need them set
    // them afterwards.
    return {ctl, index, page, acc, id, 0, 0, enc, list, lo, hi, a, b, false, label, 0};
}

// A slider of page BASIC on a whole byte of the record.
PrgEditField BasSlider(int index, PrgField f, int lo, int hi, int a, int b)
{
    // The encoding follows the lower limit: Detune (-50..50) is stored signed, DelayStart (0..99)
    // unsigned.
    return Field(PrgCtl::BasHScroll, index, PrgPage::Basic, PrgAcc::Field, static_cast<int>(f),
                 lo < 0 ? PrgEnc::Signed : PrgEnc::Unsigned, PrgList::None, lo, hi, a, b, PrgLabel::Number);
}

// A list of page BASIC.
PrgEditField BasList(int index, PrgAcc acc, PrgField f, PrgEnc enc, PrgList list, int a, int b)
{
    // A list's range is 0 to its entry count minus one.
    return Field(PrgCtl::BasCombo, index, PrgPage::Basic, acc, static_cast<int>(f), enc, list, 0,
                 static_cast<int>(PrgEditEntries(list).size()) - 1, a, b);
}

struct OscSliderRow {
    // The panpot row still carries a field, but OscSlider switches it to the AbPan accessor, which
    // ignores the id.
    OscField field; // unused for the panpot
    int lo;
    int hi;
    int a;
    int b;
};

// Sliders 0..39 of an oscillator page, by relative index.
const OscSliderRow OscSliderRows[OscSliders] = {
    {OscField::PitchEgIntensity, -99, 99, 2, 4},
    {OscField::PitchMgFrequency, 0, 99, 11, 3},
    {OscField::PitchMgDelay, 0, 99, 11, 4},
    {OscField::PitchMgFadeIn, 0, 99, 11, 5},
    {OscField::PitchMgIntensity, 0, 99, 11, 2},
    {OscField::PitchMgFreqByKbdTrack, -99, 99, 11, 7},
    {OscField::PitchMgIntByAftertouch, 0, 99, 12, 2},
    {OscField::PitchMgIntByJoystick, 0, 99, 12, 1},
    {OscField::PitchMgFreqByAtJs, 0, 9, 12, 3},
    {OscField::VdfCutoff, 0, 99, 4, 1},
    {OscField::VdfKbdTrackKey, 0, 127, 6, 2},
    {OscField::VdfKbdTrackAmount, -99, 99, 6, 1},
    {OscField::VdfEgIntensity, 0, 99, 4, 2},
    {OscField::VdfEgTimeKbdTrack, 0, 99, 6, 4},
    {OscField::VdfEgTimeVelSense, 0, 99, 7, 3},
    {OscField::VdfEgIntVelSense, -99, 99, 7, 1},
    {OscField::VdfEgAttackTime, 0, 99, 5, 0},
    {OscField::VdfEgAttackLevel, -99, 99, 5, 1},
    {OscField::VdfEgDecayTime, 0, 99, 5, 2},
    {OscField::VdfEgBreakPoint, -99, 99, 5, 3},
    {OscField::VdfEgSlopeTime, 0, 99, 5, 4},
    {OscField::VdfEgSustainLevel, -99, 99, 5, 5},
    {OscField::VdfEgReleaseTime, 0, 99, 5, 6},
    {OscField::VdfEgReleaseLevel, -99, 99, 5, 7},
    {OscField::VdaOscLevel, 0, 99, 2, 2},
    {OscField::VdaKbdTrackKey, 0, 127, 9, 2},
    {OscField::VdaKbdTrackAmount, -99, 99, 9, 1},
    {OscField::VdaAmountVelSense, -99, 99, 10, 1},
    {OscField::VdaEgTimeKbdTrack, 0, 99, 9, 4},
    {OscField::VdaEgTimeVelSense, 0, 99, 10, 2},
    {OscField::VdaEgAttackTime, 0, 99, 8, 1},
    {OscField::VdaEgAttackLevel, 0, 99, 8, 2},
    {OscField::VdaEgDecayTime, 0, 99, 8, 3},
    {OscField::VdaEgBreakPoint, 0, 99, 8, 4},
    {OscField::VdaEgSlopeTime, 0, 99, 8, 5},
    {OscField::VdaEgSustainLevel, 0, 99, 8, 6},
    {OscField::VdaEgReleaseTime, 0, 99, 8, 7},
    {OscField::ColorIntensity, 0, 99, 4, 3},
    {OscField::ColorVelSense, -99, 99, 7, 2},
    {OscField::PitchEgIntensity, 0, 31, 2, 5}, // the A:B panpot
};
constexpr int OscPanSlider = 39;
constexpr int VdfKeySlider = 10;
constexpr int VdaKeySlider = 25;

// The columns of polarity switches: their byte and the parameter of the first row.
struct PolarityColumn {
    OscPolarity which;
    int a;
    int b;
};
const PolarityColumn PolarityColumns[4] = {
    {OscPolarity::VdfKbdTrack, 6, 5},
    {OscPolarity::VdfVelocity, 7, 4},
    {OscPolarity::VdaKbdTrack, 9, 5},
    {OscPolarity::VdaVelocity, 10, 3},
};
constexpr int FirstPolarityCombo = 5;

PrgEditField OscSlider(int osc, int k)
{
    const OscSliderRow& r = OscSliderRows[k];
    // Oscillator 2's controls are numbered 40 higher (k + 40), so slider k of oscillator 2 has
    // index k + 40.
    PrgEditField f{PrgCtl::OscHScroll, k + OscSliders * (osc - 1), PrgPage::Osc, PrgAcc::OscField,
                   static_cast<int>(r.field), 0, osc, r.lo < 0 ? PrgEnc::Signed : PrgEnc::Unsigned, PrgList::None,
                   r.lo, r.hi, r.a, r.b, true, PrgLabel::Number, 0};
    // The A:B panpot is read through its own accessor, encoded with the Pan rule and labelled
    // OFF/L/CNT/R.
    if (k == OscPanSlider) {
        f.acc = PrgAcc::AbPan;
        f.enc = PrgEnc::Pan;
        f.label = PrgLabel::OscPan;
    } else if (k == VdfKeySlider || k == VdaKeySlider) {
        // The two keyboard-track key sliders (0..127) are labelled with note names.
        f.label = PrgLabel::Note;
    }
    return f;
}

PrgEditField OscList(int osc, int j)
{
    // Oscillator 2's lists are numbered OscCombos higher; the range is filled in at the end.
    PrgEditField f{PrgCtl::OscCombo, j + OscCombos * (osc - 1), PrgPage::Osc, PrgAcc::OscField, 0, 0, osc,
                   PrgEnc::Entry, PrgList::None, 0, 0, 0, 0, true, PrgLabel::None, 0};
    switch (j) {
    case 0:
        f.acc = PrgAcc::PitchMgWaveform;
        // Oscillator 2 has its own waveform list, which differs only in the blanks of two entries.
        f.list = osc == 1 ? PrgList::OscWaveform1 : PrgList::OscWaveform2;
        f.a = 11;
        f.b = 1;
        break;
    case 1:
        f.acc = PrgAcc::SendC;
        f.list = PrgList::Send;
        f.a = 2;
        f.b = 6;
        break;
    case 2:
        f.acc = PrgAcc::SendD;
        f.list = PrgList::Send;
        f.a = 2;
        f.b = 7;
        break;
    case 3:
        f.acc = PrgAcc::VdfKbdTrackMode;
        f.list = PrgList::KbdTrackMode;
        f.a = 6;
        f.b = 3;
        break;
    case 4:
        f.acc = PrgAcc::VdaKbdTrackMode;
        f.list = PrgList::KbdTrackMode;
        f.a = 9;
        f.b = 3;
        break;
    default: {
        // Combos from 5 on are polarity switches, four rows per column. Example: j = 10 gives
        // column 1 (VdfVelocity) and row 1, sent as (7, 4 + 1 = 5).
        const int column = (j - FirstPolarityCombo) / 4;
        const int row = (j - FirstPolarityCombo) % 4;
        f.acc = PrgAcc::Polarity;
        f.id = static_cast<int>(PolarityColumns[column].which);
        f.sub = row;
        f.list = PrgList::Polarity;
        f.a = PolarityColumns[column].a;
        f.b = PolarityColumns[column].b + row;
        break;
    }
    }
    // The upper limit comes from the list: 2 for the three polarity entries, 3 for the
    // keyboard-track modes.
    f.hi = static_cast<int>(PrgEditEntries(f.list).size()) - 1;
    return f;
}

PrgEditField EffField(PrgCtl ctl, int index, PrgAcc acc, int id, int fx, PrgEnc enc, PrgList list, int lo, int hi,
                      int a, int b, PrgLabel label = PrgLabel::None, int io = 0)
{
    // Effects fields have no oscillator. io 0 applies with any placement, io 1 only with PARALLEL
    // 3, io 2 only otherwise (PrgEditFieldOf, PrgEditFillView).
    return {ctl, index, PrgPage::Effects, acc, id, fx, 0, enc, list, lo, hi, a, b, false, label, io};
}

int ListLast(PrgList list)
{
    return static_cast<int>(PrgEditEntries(list).size()) - 1;
}

std::vector<PrgEditField> BuildTable()
{
    std::vector<PrgEditField> t;
    const auto field = [](PrgField f) { return static_cast<int>(f); };

    // BASIC, in the order of the fill.
    for (int osc = 1; osc <= 2; ++osc) {
        // Both multisample scroll bars share parameter (2, 1), at index 1 and 2, and both carry
        // selectOsc.
        PrgEditField ms = Field(PrgCtl::BasVScroll, osc, PrgPage::Basic, PrgAcc::Multisample, 0, PrgEnc::Multisample,
                                PrgList::None, 0, MultisampleCount - 1, 2, 1);
        ms.osc = osc;
        ms.selectOsc = true;
        t.push_back(ms);
    }
    t.push_back(BasList(2, PrgAcc::Field, PrgField::OscMode, PrgEnc::Entry, PrgList::Mode, 1, 0));
    for (int osc = 1; osc <= 2; ++osc) {
        // The octave lists name the OscMode field, but their Octave accessor does the reading and
        // writing.
        PrgEditField oct = BasList(osc - 1, PrgAcc::Octave, PrgField::OscMode, PrgEnc::Octave, PrgList::Octave, 2, 3);
        oct.osc = osc;
        oct.selectOsc = true;
        t.push_back(oct);
    }
    t.push_back(BasList(5, PrgAcc::Field, PrgField::Interval, PrgEnc::Interval, PrgList::Interval, 1, 3));
    // Assign and Hold also name OscMode; their Mono and Hold accessors decide what is read and
    // written.
    t.push_back(BasList(3, PrgAcc::Mono, PrgField::OscMode, PrgEnc::Entry, PrgList::Assign, 1, 1));
    t.push_back(BasList(4, PrgAcc::Hold, PrgField::OscMode, PrgEnc::Entry, PrgList::Hold, 1, 2));
    t.push_back(BasSlider(0, PrgField::Detune, -50, 50, 1, 4));
    t.push_back(BasSlider(1, PrgField::DelayStart, 0, 99, 1, 5));
    t.push_back(BasSlider(10, PrgField::PitchEgStartLevel, -99, 99, 3, 0));
    t.push_back(BasSlider(11, PrgField::PitchEgAttackTime, 0, 99, 3, 1));
    t.push_back(BasSlider(12, PrgField::PitchEgAttackLevel, -99, 99, 3, 2));
    t.push_back(BasSlider(13, PrgField::PitchEgDecayTime, 0, 99, 3, 3));
    t.push_back(BasSlider(14, PrgField::PitchEgReleaseTime, 0, 99, 3, 4));
    t.push_back(BasSlider(15, PrgField::PitchEgReleaseLevel, -99, 99, 3, 5));
    t.push_back(BasSlider(16, PrgField::PitchEgLevelVelSense, -99, 99, 3, 6));
    t.push_back(BasSlider(17, PrgField::PitchEgTimeVelSense, -99, 99, 3, 7));
    t.push_back(BasSlider(7, PrgField::VdfMgFrequency, 0, 99, 13, 2));
    t.push_back(BasSlider(8, PrgField::VdfMgDelay, 0, 99, 13, 3));
    t.push_back(BasSlider(9, PrgField::VdfMgIntensity, 0, 99, 13, 1));
    t.push_back(BasList(9, PrgAcc::VdfMgOscillators, PrgField::OscMode, PrgEnc::Entry, PrgList::MgEnable, 13, 5));
    // The key-sync check box is a 0..1 entry control sent as (13, 4).
    t.push_back(Field(PrgCtl::BasCheck, 0, PrgPage::Basic, PrgAcc::VdfMgKeySync, 0, PrgEnc::Entry, PrgList::None, 0, 1,
                      13, 4));
    t.push_back(BasList(8, PrgAcc::VdfMgWaveform, PrgField::OscMode, PrgEnc::Entry, PrgList::MgWaveform, 13, 0));
    t.push_back(BasSlider(2, PrgField::AtVdfCutoff, -99, 99, 15, 3));
    // The two MG intensities store 0..99 and are read as signed bytes.
    PrgEditField atMg = BasSlider(3, PrgField::AtVdfMgIntensity, 0, 99, 14, 1);
    atMg.enc = PrgEnc::Signed;
    t.push_back(atMg);
    t.push_back(BasSlider(4, PrgField::AtVdaLevel, -99, 99, 14, 2));
    t.push_back(BasList(6, PrgAcc::Field, PrgField::AtPitchBendRange, PrgEnc::Interval, PrgList::Interval, 15, 1));
    t.push_back(BasList(7, PrgAcc::Field, PrgField::JsPitchBendRange, PrgEnc::Interval, PrgList::Interval, 15, 0));
    t.push_back(BasSlider(5, PrgField::JsVdfCutoff, -99, 99, 15, 2));
    PrgEditField jsMg = BasSlider(6, PrgField::JsVdfMgIntensity, 0, 99, 14, 0);
    jsMg.enc = PrgEnc::Signed;
    t.push_back(jsMg);

    // The oscillator pages: sliders, then lists; each key-sync box after its waveform list.
    for (int osc = 1; osc <= 2; ++osc)
        for (int k = 0; k < OscSliders; ++k)
            t.push_back(OscSlider(osc, k));
    // Each oscillator's pitch MG key-sync box comes right after its waveform list, at index osc -
    // 1, sent as (11, 6).
    for (int osc = 1; osc <= 2; ++osc) {
        for (int j = 0; j < OscCombos; ++j) {
            t.push_back(OscList(osc, j));
            if (j == 0)
                t.push_back({PrgCtl::OscCheck, osc - 1, PrgPage::Osc, PrgAcc::PitchMgKeySync, 0, 0, osc, PrgEnc::Entry,
                             PrgList::None, 0, 1, 11, 6, true, PrgLabel::None, 0});
        }
    }

    // EFFECTS.
    const int typeLast = ListLast(PrgList::EffType);
    const int sourceLast = ListLast(PrgList::DynModSource);
    // Effect types use the reversed list: control value v stores and sends 47 - v, so value 47 is
    // type code 0.
    t.push_back(EffField(PrgCtl::EffCombo, 0, PrgAcc::Field, field(PrgField::Fx1Type), 1, PrgEnc::EffType,
                         PrgList::EffType, 0, typeLast, 16, 0));
    t.push_back(EffField(PrgCtl::EffCombo, 1, PrgAcc::Field, field(PrgField::Fx1DynModSource), 1, PrgEnc::Entry,
                         PrgList::DynModSource, 0, sourceLast, 17, 0));
    t.push_back(EffField(PrgCtl::EffCombo, 2, PrgAcc::Field, field(PrgField::Fx2Type), 2, PrgEnc::EffType,
                         PrgList::EffType, 0, typeLast, 16, 2));
    t.push_back(EffField(PrgCtl::EffCombo, 3, PrgAcc::Field, field(PrgField::Fx2DynModSource), 2, PrgEnc::Entry,
                         PrgList::DynModSource, 0, sourceLast, 17, 2));
    // The two balances run 0..100 and are sent as (19, 7) and (20, 7).
    t.push_back(EffField(PrgCtl::EffHScroll, 0, PrgAcc::Field, field(PrgField::Fx1Balance), 1, PrgEnc::Unsigned,
                         PrgList::None, 0, 100, 19, 7, PrgLabel::Balance));
    t.push_back(EffField(PrgCtl::EffHScroll, 1, PrgAcc::Field, field(PrgField::Fx1DynModAmount), 1, PrgEnc::Signed,
                         PrgList::None, -15, 15, 17, 1, PrgLabel::Number));
    t.push_back(EffField(PrgCtl::EffHScroll, 2, PrgAcc::Field, field(PrgField::Fx2Balance), 2, PrgEnc::Unsigned,
                         PrgList::None, 0, 100, 20, 7, PrgLabel::Balance));
    t.push_back(EffField(PrgCtl::EffHScroll, 3, PrgAcc::Field, field(PrgField::Fx2DynModAmount), 2, PrgEnc::Signed,
                         PrgList::None, -15, 15, 17, 3, PrgLabel::Number));
    t.push_back(EffField(PrgCtl::EffCombo, EffPlacementCombo, PrgAcc::FxPlacement, 0, 0, PrgEnc::Entry,
                         PrgList::Placement, 0, ListLast(PrgList::Placement), 18, 0));
    // The four returns exist only with PARALLEL 3 (io 1). sub is 1 or 2 for the effect; the range
    // is 0..9.
    t.push_back(EffField(PrgCtl::EffHScroll, 4, PrgAcc::FxReturnL, 0, 1, PrgEnc::Unsigned, PrgList::None, 0, 9, 18, 1,
                         PrgLabel::Number, 1));
    t.push_back(EffField(PrgCtl::EffHScroll, 5, PrgAcc::FxReturnR, 0, 1, PrgEnc::Unsigned, PrgList::None, 0, 9, 18, 2,
                         PrgLabel::Number, 1));
    t.push_back(EffField(PrgCtl::EffHScroll, 6, PrgAcc::FxReturnL, 0, 2, PrgEnc::Unsigned, PrgList::None, 0, 9, 18, 3,
                         PrgLabel::Number, 1));
    t.push_back(EffField(PrgCtl::EffHScroll, 7, PrgAcc::FxReturnR, 0, 2, PrgEnc::Unsigned, PrgList::None, 0, 9, 18, 4,
                         PrgLabel::Number, 1));
    // EffHScroll 5 and 7 appear twice: as returns R with PARALLEL 3, and as output pans (0..101,
    // io 2) otherwise.
    t.push_back(EffField(PrgCtl::EffHScroll, 5, PrgAcc::Field, field(PrgField::Fx1OutPan), 1, PrgEnc::Unsigned,
                         PrgList::None, 0, 101, 18, 1, PrgLabel::OutPan, 2));
    t.push_back(EffField(PrgCtl::EffHScroll, 7, PrgAcc::Field, field(PrgField::Fx2OutPan), 2, PrgEnc::Unsigned,
                         PrgList::None, 0, 101, 18, 2, PrgLabel::OutPan, 2));
    // The on switches pass the effect number 1 or 2 as sub.
    t.push_back(EffField(PrgCtl::EffCheck, 0, PrgAcc::FxOn, 0, 1, PrgEnc::Entry, PrgList::None, 0, 1, 16, 1));
    t.push_back(EffField(PrgCtl::EffCheck, 1, PrgAcc::FxOn, 0, 2, PrgEnc::Entry, PrgList::None, 0, 1, 16, 3));
    return t;
}

// ---- Reading and writing a field through the record's accessors ----

int RawGet(const PrgRecord& r, const PrgEditField& f)
{
    const OscBlock block = r.osc(f.osc);
    switch (f.acc) {
    // Bytes are masked to 0..255 here, and PrgEditShow reinterprets them by encoding.
    case PrgAcc::Field: return r.value(static_cast<PrgField>(f.id)) & 0xFF;
    case PrgAcc::OscField: return block.value(static_cast<OscField>(f.id)) & 0xFF;
    case PrgAcc::Multisample: return r.multisampleRaw(f.osc);
    case PrgAcc::Octave: return r.octave(f.osc) & 0xFF;
    case PrgAcc::Mono: return r.mono() ? 1 : 0;
    case PrgAcc::Hold: return r.hold() ? 1 : 0;
    case PrgAcc::VdfMgWaveform: return r.vdfMgWaveform();
    case PrgAcc::VdfMgOscillators: return r.vdfMgOscillators();
    case PrgAcc::VdfMgKeySync: return r.vdfMgKeySync() ? 1 : 0;
    case PrgAcc::PitchMgWaveform: return block.pitchMgWaveform();
    case PrgAcc::PitchMgKeySync: return block.pitchMgKeySync() ? 1 : 0;
    case PrgAcc::SendC: return block.sendC();
    case PrgAcc::SendD: return block.sendD();
    case PrgAcc::VdfKbdTrackMode: return block.vdfKbdTrackMode();
    case PrgAcc::VdaKbdTrackMode: return block.vdaKbdTrackMode();
    case PrgAcc::Polarity:
        // The polarity becomes its list position: minus 0, off 1, any other value 2.
        switch (block.polarity(static_cast<OscPolarity>(f.id), static_cast<EgTime>(f.sub))) {
        case Polarity::Minus: return 0;
        case Polarity::Off: return 1;
        default: return 2;
        }
    case PrgAcc::AbPan: return block.abPan();
    case PrgAcc::FxOn: return r.fxOn(f.sub) ? 1 : 0;
    case PrgAcc::FxPlacement: return r.fxPlacement();
    case PrgAcc::FxReturnL: return r.fxReturnL(f.sub);
    case PrgAcc::FxReturnR: return r.fxReturnR(f.sub);
    }
    return 0;
}

void RawSet(PrgRecord& r, const PrgEditField& f, int raw)
{
    OscBlock block = r.osc(f.osc);
    switch (f.acc) {
    // Record-level setters return at once. Oscillator cases break out so that setOsc at the end
    // writes the changed block copy back; without it their edit would be lost.
    case PrgAcc::Field: r.setValue(static_cast<PrgField>(f.id), raw); return;
    case PrgAcc::OscField: block.setValue(static_cast<OscField>(f.id), raw); break;
    case PrgAcc::Multisample: r.setMultisample(f.osc, raw); return;
    case PrgAcc::Octave: r.setOctave(f.osc, raw); return;
    case PrgAcc::Mono: r.setMono(raw != 0); return;
    case PrgAcc::Hold: r.setHold(raw != 0); return;
    case PrgAcc::VdfMgWaveform: r.setVdfMgWaveform(raw); return;
    case PrgAcc::VdfMgOscillators: r.setVdfMgOscillators(raw); return;
    case PrgAcc::VdfMgKeySync: r.setVdfMgKeySync(raw != 0); return;
    case PrgAcc::PitchMgWaveform: block.setPitchMgWaveform(raw); break;
    case PrgAcc::PitchMgKeySync: block.setPitchMgKeySync(raw != 0); break;
    case PrgAcc::SendC: block.setSendC(raw); break;
    case PrgAcc::SendD: block.setSendD(raw); break;
    case PrgAcc::VdfKbdTrackMode: block.setVdfKbdTrackMode(raw); break;
    case PrgAcc::VdaKbdTrackMode: block.setVdaKbdTrackMode(raw); break;
    case PrgAcc::Polarity: {
        static constexpr Polarity byIndex[3] = {Polarity::Minus, Polarity::Off, Polarity::Plus};
        // Values outside 0..2 are clamped before indexing the table.
        block.setPolarity(static_cast<OscPolarity>(f.id), static_cast<EgTime>(f.sub), byIndex[std::clamp(raw, 0, 2)]);
        break;
    }
    case PrgAcc::AbPan: block.setAbPan(raw); break;
    case PrgAcc::FxOn: r.setFxOn(f.sub, raw != 0); return;
    case PrgAcc::FxPlacement: r.setFxPlacement(raw); return;
    case PrgAcc::FxReturnL: r.setFxReturnL(f.sub, raw); return;
    case PrgAcc::FxReturnR: r.setFxReturnR(f.sub, raw); return;
    }
    r.setOsc(f.osc, block);
}

int Signed8(int raw)
{
    // The byte is read as two's complement: 246 gives -10.
    return static_cast<int8_t>(static_cast<uint8_t>(raw));
}

PrgRecord RecordOf(const QByteArray& buf)
{
    // Only the first 172 bytes (PrgRecord::Size) are used; the edit context is ignored.
    return PrgRecord(buf.left(PrgRecord::Size));
}

QString NumberLabel(int v)
{
    return QString::number(v);
}

} // namespace

const std::vector<PrgEditField>& PrgEditFields()
{
    // Built on the first call and kept for the program's life, so the entry pointers returned by
    // PrgEditFieldOf and held in PrgEditView stay valid.
    static const std::vector<PrgEditField> table = BuildTable();
    return table;
}

const PrgEditField* PrgEditFieldOf(PrgCtl ctl, int index, bool parallel3)
{
    // The first match wins. Example: EffHScroll 5 finds the FX 1 Return R entry with parallel3,
    // else the Fx1OutPan entry.
    for (const PrgEditField& f : PrgEditFields())
        if (f.ctl == ctl && f.index == index && (f.io == 0 || f.io == (parallel3 ? 1 : 2)))
            return &f;
    return nullptr;
}

QStringList PrgEditEntries(PrgList list)
{
    switch (list) {
    case PrgList::Octave: return {"  4'", "  8'", " 16'", " 32'"};
    case PrgList::Mode: return {" SINGLE", " DOUBLE"};
    case PrgList::Assign: return {" POLY", " MONO"};
    case PrgList::Hold: return {" NORM", " HOLD"};
    case PrgList::Interval: {
        QStringList l;
        // 25 entries padded to width 4: index 0 is " -12", index 12 is "   0"; the Interval
        // encoding subtracts 12.
        for (int v = -12; v <= 12; ++v)
            l << QStringLiteral("%1").arg(v, 4);
        return l;
    }
    case PrgList::MgWaveform:
    case PrgList::OscWaveform1: return {"TRIANGLE", "SAW UP", "SAW DOWN", "SQUARE", "RANDOM"};
    case PrgList::OscWaveform2: return {"TRIANGLE", "SAW UP ", "SAW DOWN ", "SQUARE", "RANDOM"};
    case PrgList::MgEnable: return {"OFF", "OSC1", "OSC2", "BOTH"};
    case PrgList::Send: {
        QStringList l;
        for (int v = 0; v <= 9; ++v)
            l << QStringLiteral(" %1").arg(v);
        return l;
    }
    case PrgList::KbdTrackMode: return {" OFF", " LOW", " HIGH", " ALL"};
    case PrgList::Polarity: return {" -", " 0", " +"};
    case PrgList::EffType: {
        static const char* const types[EffectTypes] = {
            "No Effect",     "Hall",          "Ensemble Hall", "Concert Hall",  "Room",          "Large Room",
            "Live Stage",    "Wet Plate",     "Dry Plate",     "Spring Reverb", "Early Ref 1",   "Early Ref 2",
            "Early Ref 3",   "Stereo Delay",  "Cross Delay",   "Dual Delay",    "Multitap Dly1", "Multitap Dly2",
            "Multitap Dly3", "Chorus 1",      "Chorus 2",      "Quad Chorus",   "XOver Chorus",  "Harmonic Cho.",
            "Symphonic Ens", "Flanger 1",     "Flanger 2",     "XOver Flanger", "Exciter",       "Enhancer",
            "Distortion",    "Overdrive",     "Phaser 1",      "Phaser 2",      "Rotary Speaker", "Auto Pan",
            "Tremolo",       "Equalizer",     "Chorus-Delay",  "Flanger-Delay", "Delay/Hall",    "Delay/Room",
            "Delay/Chorus",  "Delay/Flanger", "Delay/Dist",    "Delay/Overdrv", "Delay/Phaser",  "Delay/Rotary",
        };
        // The list runs from the last type code to "No Effect".
        QStringList l;
        // Index 0 is "Delay/Rotary" (code 47) and index 47 is "No Effect", matching the EffType
        // encoding.
        for (int t = EffectTypes - 1; t >= 0; --t)
            l << QLatin1String(types[t]);
        return l;
    }
    // The file format's codes 0..5, "VDA-EG" being 5.
    case PrgList::DynModSource: return {" NONE", " JS UP", " JS DOWN", " AFT. TOUCH", " PEDAL", "VDA-EG"};
    case PrgList::Placement: return {"SERIAL", "PARALLEL 1", "PARALLEL 2", "PARALLEL 3"};
    case PrgList::None: break;
    }
    return {};
}

PrgEditEdit PrgEditMap(const PrgEditField& f, int value, const QByteArray& buf)
{
    PrgEditEdit e;
    // A value outside the limits leaves the result as constructed: ok is set true only below, and
    // no record is produced.
    if (value < f.lo || value > f.hi)
        return e;
    int raw = value;
    int sent = value;
    switch (f.enc) {
    case PrgEnc::Signed:
        // Signed: -10 is stored as 246 and sent as -10.
        raw = value & 0xFF;
        break;
    case PrgEnc::Interval:
        // Interval: index 0 is sent as -12 and stored as 244.
        sent = value - 12;
        raw = sent & 0xFF;
        break;
    case PrgEnc::Octave:
        // Octave: index 0 (4') is sent as 1, 1 (8') as 0, 2 (16') as -1 (255), 3 (32') as -2
        // (254).
        sent = 1 - value;
        raw = sent & 0xFF;
        break;
    case PrgEnc::EffType:
        raw = sent = EffectTypes - 1 - value;
        break;
    case PrgEnc::Pan:
        // Pan: value 0 (OFF) is stored as 0xFF and sent as -1; value 16 (CNT) is stored and sent
        // as 15.
        raw = value == 0 ? 0xFF : value - 1;
        sent = value == 0 ? -1 : value - 1;
        break;
    case PrgEnc::Unsigned:
    case PrgEnc::Entry:
    case PrgEnc::Multisample:
        break;
    }
    // The change goes into a copy of the record; `buf` is left unchanged, and the caller gets the
    // whole 172-byte record back.
    PrgRecord r = RecordOf(buf);
    RawSet(r, f, raw);
    e.ok = true;
    e.record = r.bytes();
    e.a = f.a;
    e.b = f.b;
    e.value = sent;
    // The label is made from the control value, not from the value sent.
    e.label = PrgEditLabelText(f.label, value);
    return e;
}

QString PrgEditLabelText(PrgLabel label, int v)
{
    switch (label) {
    case PrgLabel::None: return {};
    case PrgLabel::Number: return NumberLabel(v);
    case PrgLabel::Note: return NoteName(v);
    case PrgLabel::OscPan:
        // Pan values: 0 is OFF, 1..15 are L15..L1, 16 is CNT, 17..31 are R1..R15.
        if (v <= 0)
            return QStringLiteral("OFF");
        if (v < 16)
            return QStringLiteral("L") + NumberLabel(16 - v);
        if (v == 16)
            return QStringLiteral("CNT");
        return QStringLiteral("R") + NumberLabel(v - 16);
    case PrgLabel::Balance: return PrgBalanceText(v);
    case PrgLabel::OutPan: return PrgOutPanText(v);
    }
    return {};
}

PrgEditShown PrgEditShow(const PrgEditField& f, const QByteArray& buf)
{
    // Each case undoes the matching case of PrgEditMap: a stored Interval byte 244 shows as -12 +
    // 12 = 0, a Pan byte 0xFF as 0.
    const int raw = RawGet(RecordOf(buf), f);
    PrgEditShown s;
    int v = raw;
    switch (f.enc) {
    case PrgEnc::Signed: v = Signed8(raw); break;
    case PrgEnc::Interval: v = Signed8(raw) + 12; break;
    case PrgEnc::Octave: v = 1 - Signed8(raw); break;
    case PrgEnc::EffType: v = EffectTypes - 1 - raw; break;
    case PrgEnc::Pan: v = raw == 0xFF ? 0 : raw + 1; break;
    case PrgEnc::Unsigned:
    case PrgEnc::Entry:
    case PrgEnc::Multisample: break;
    }
    s.inRange = v >= f.lo && v <= f.hi;
    if (f.list != PrgList::None || f.ctl == PrgCtl::BasCheck || f.ctl == PrgCtl::OscCheck ||
        f.ctl == PrgCtl::EffCheck) {
        // A list never shows another entry than the stored one: none at all.
        s.value = s.inRange ? v : -1;
        return s;
    }
    // A slider is clamped to its range.
    s.value = std::clamp(v, f.lo, f.hi);
    if (f.label != PrgLabel::None) {
        // Out of range: the slider at its nearest end, the label with what is stored.
        const int stored = f.enc == PrgEnc::Pan || f.enc == PrgEnc::Unsigned ? raw : v;
        s.label = s.inRange ? PrgEditLabelText(f.label, v) : NumberLabel(stored);
    }
    return s;
}

std::array<PrgEditIoRow, 4> PrgEditIoLayout(int placement)
{
    std::array<PrgEditIoRow, 4> rows;
    // With PARALLEL 3, all four rows show the returns with range 0..9. Otherwise only rows 1 and 3
    // show, as the output pans with range 0..101.
    if (placement == PlacementParallel3) {
        static const char* const captions[4] = {"FX 1 Return L", "FX 1 Return R", "FX 2 Return L", "FX 2 Return R"};
        for (int i = 0; i < 4; ++i)
            rows[i] = {true, QLatin1String(captions[i]), 0, 9, 5};
        return rows;
    }
    rows[0] = {false, QString(), 0, 101, 0};
    rows[1] = {true, QStringLiteral("Output C Pan"), 0, 101, 0};
    rows[2] = {false, QString(), 0, 101, 0};
    rows[3] = {true, QStringLiteral("Output D Pan"), 0, 101, 0};
    return rows;
}

PrgEditView PrgEditFillView(const QByteArray& buf)
{
    PrgEditView v;
    v.ext = PrgEditFileExtOf(buf);
    v.caption = PrgEditCaptionOf(buf);
    v.name = PrgEditNameText(buf);
    const PrgRecord r = RecordOf(buf);
    // A placement code above PARALLEL 3 becomes -1 and is laid out like the non-PARALLEL-3
    // placements.
    v.placement = r.fxPlacement() <= PlacementParallel3 ? r.fxPlacement() : -1;
    v.io = PrgEditIoLayout(v.placement);
    // Only the fields of the current layout are shown, so each shared slider index appears once.
    const int io = v.placement == PlacementParallel3 ? 1 : 2;
    for (const PrgEditField& f : PrgEditFields()) {
        if (f.io != 0 && f.io != io)
            continue;
        v.fields.emplace_back(&f, PrgEditShow(f, buf));
    }
    // Entry 0 stays -1; entries 1 and 2 are the oscillators. A negative multisample number gets an
    // empty text.
    v.msNumber.fill(-1);
    for (int osc = 1; osc <= 2; ++osc) {
        const int n = r.multisample(osc);
        v.msNumber[osc] = n;
        v.msText[osc] = n >= 0 ? PrgEditMsText(n) : QString();
    }
    // Type code 0 is "No Effect", which leaves that effect's dry/wet control disabled.
    v.dryWetEnabled = {r.value(PrgField::Fx1Type) != 0, r.value(PrgField::Fx2Type) != 0};
    return v;
}

QString PrgEditCaptionOf(const QByteArray& buf)
{
    return QStringLiteral("Edit Program  ") + PrgEditFileNameOf(buf) + QLatin1Char('.') + PrgEditFileExtOf(buf) +
           QStringLiteral(" / ") + QString::fromLatin1(bytes::untilZero(RecordOf(buf).name()));
}

QString PrgEditNameText(const QByteArray& buf)
{
    // The name is cut at its first zero byte and its trailing blanks are trimmed.
    return QString::fromLatin1(bytes::rtrim(bytes::untilZero(RecordOf(buf).name())));
}

void PrgEditNameStore(QByteArray& buf, const QString& name)
{
    PrgRecord r = RecordOf(buf);
    // The name is cut to 16 characters and written back over the first 172 bytes only; the
    // buffer's edit context stays.
    r.setName(name.left(NameLen).toLatin1());
    buf.replace(0, PrgRecord::Size, r.bytes());
}

QString PrgEditMsText(int n)
{
    // The number is clamped and zero-padded to three digits (7 gives "007"). A number outside
    // 0..518 shows clamped with no name.
    const QString number = QStringLiteral("%1").arg(std::clamp(n, 0, MultisampleCount - 1), 3, 10, QLatin1Char('0'));
    QByteArray name;
    if (n >= 0 && n < MultisampleCount)
        name = MultisampleNames[n].mid(MsBoxNameFrom, MsBoxNameLen);
    // A damaged names file may hold control bytes: they show as blanks.
    for (char& c : name)
        if (static_cast<uint8_t>(c) < 0x20)
            c = ' ';
    // The number, two blanks, then the 10 name characters.
    return number + QStringLiteral("  ") + QString::fromLatin1(name);
}

} // namespace v40
