/*
 * Translates between the global block's bytes and the controls of the global parameters window,
 * with no state beyond a control table built once. GblControls lists the controls, and GblTypeOf,
 * GblListItems and the slider range functions say what each one offers. GblShow turns block values
 * into a list index, a check or option state, or a slider value. GblWrite checks a value against
 * those same lists and ranges before storing it. Octave lists run in reverse order, the OFF-first
 * channel lists are shifted by one, and function-code lists pass through GblParamPosition and
 * GblParamMap.
 */
#include "global/gblcodec.h"

#include "base/factorytables.h"
#include "base/pathnames.h"

#include <algorithm>

namespace v40 {

namespace {

// Four user scales of 12 notes: VScroll2(k) is scale k / 12, note k % 12.
constexpr int UserScaleNotes = 48;
constexpr int PedalCombo = 10;    // GblCombo1(10): the assignable pedal
constexpr int ExtCtrlFirst = 11;  // GblCombo1(11..15): controllers A..E
constexpr int JoystickFirst = 16; // GblCombo1(16..18)

// A signed byte shown on a slider of -50..50: outside that range it shows 0.
int TuneShown(int v)
{
    return v >= -50 && v <= 50 ? v : 0;
}

// A stored value shown as a list index when it is below count, else as entry 0.
int IndexOr0(int v, int count)
{
    return v >= 0 && v < count ? v : 0;
}

// Builds the entries text(0) to text(count - 1); a count of 0 gives an empty list.
QStringList Texts(int count, QString (*text)(int))
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << text(i);
    return items;
}

// The entries of the octave lists: list index i is octave 2 - i.
QStringList OctaveItems(QString (*text)(int))
{
    QStringList items;
    for (int i = 0; i < 5; ++i)
        items << text(2 - i);
    return items;
}

// A nibble of the octave byte as a list index: +2..-2 (2, 1, 0, 15, 14) show 0..4; the
// values in between have no entry.
int OctaveIndex(int octave)
{
    // For example, octave 2 gives index 0 and octave -1 gives index 3; GblShow passes -1 on for
    // nibbles outside +2..-2.
    return octave >= -2 && octave <= 2 ? 2 - octave : -1;
}

// The lists whose entry 0 is "OFF" for FFh and entry i is stored value i - 1.
int OffOrValueIndex(int v, int count)
{
    if (v == 0xFF)
        return 0;
    // With count 17 (Combo3(1)), stored 0 gives index 1 and 15 gives 16, while 16 falls outside
    // and shows as index 1, not OFF.
    return v < count - 1 ? v + 1 : 1;
}

} // namespace

const std::vector<GblControl>& GblControls()
{
    // The table is built once on the first call, as a function-local static. It holds 19 fixed
    // controls, then 5 controllers, 2 octave lists, 48 user-scale notes and 7 harmony controls: 81
    // in all.
    static const std::vector<GblControl> controls = [] {
        using A = GblArray;
        std::vector<GblControl> c = {
            {A::GblHScroll1, 0}, {A::GblCombo1, 2}, {A::GblCombo1, 3}, {A::GblCombo1, 5},
            {A::GblCheck1, 0},   {A::GblCheck1, 1}, {A::GblCheck1, 2}, {A::GblHScroll1, 1},
            {A::GblOption1, 0},  {A::GblOption1, 1}, {A::GblCombo1, 16}, {A::GblCombo1, 17},
            {A::GblCombo1, 18},  {A::GblCombo1, 19}, {A::GblCombo1, 10}, {A::GblCombo1, 6},
            {A::GblCombo1, 7},   {A::GblCombo1, 8}, {A::GblCombo1, 9},
        };
        // The five controller lists GblCombo1(11..15) follow the pedal, ahead of the two octave
        // lists.
        for (int i = ExtCtrlFirst; i < ExtCtrlFirst + 5; ++i)
            c.push_back({A::GblCombo1, i});
        c.push_back({A::GblCombo1, 0});
        c.push_back({A::GblCombo1, 1});
        for (int k = 0; k < UserScaleNotes; ++k)
            c.push_back({A::VScroll2, k});
        for (const GblControl h : {GblControl{A::Combo3, 0}, GblControl{A::Combo3, 1}, GblControl{A::Check3, 0},
                                   GblControl{A::Combo3, 2}, GblControl{A::Combo3, 3}, GblControl{A::HScroll3, 0},
                                   GblControl{A::HScroll3, 1}})
            c.push_back(h);
        return c;
    }();
    return controls;
}

GblControlType GblTypeOf(GblControl c)
{
    switch (c.array) {
    case GblArray::GblCombo1:
    case GblArray::Combo3:
        return GblControlType::List;
    case GblArray::GblCheck1:
    case GblArray::Check3:
        return GblControlType::Check;
    case GblArray::GblOption1:
        return GblControlType::Option;
    // This covers GblHScroll1, VScroll2 and HScroll3.
    default:
        return GblControlType::Slider;
    }
}

QString GblControlName(GblControl c)
{
    const char* name = "";
    switch (c.array) {
    case GblArray::GblHScroll1: name = "GblHScroll1"; break;
    case GblArray::GblOption1: name = "GblOption1"; break;
    case GblArray::GblCombo1: name = "GblCombo1"; break;
    case GblArray::GblCheck1: name = "GblCheck1"; break;
    case GblArray::VScroll2: name = "VScroll2"; break;
    case GblArray::Combo3: name = "Combo3"; break;
    case GblArray::HScroll3: name = "HScroll3"; break;
    // Check3 is a single control, so its name carries no index.
    case GblArray::Check3: return QStringLiteral("Check3");
    }
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(c.index);
}

QStringList GblListItems(GblControl c)
{
    if (c.array == GblArray::Combo3) {
        switch (c.index) {
        case 0: {
            QStringList items;
            // Seven entries for octaves +3 down to -3. Index i is octave 3 - i, the mapping
            // GblShow and GblWrite also use.
            for (int i = 0; i < 7; ++i)
                items << GblHarmonyOctaveText(3 - i);
            return items;
        }
        case 1:
            // Seventeen entries, OFF first, matching OffOrValueIndex(..., 17).
            return QStringList{GblHarmonyChannelText(0xFF)} + Texts(16, GblHarmonyChannelText);
        case 2:
            return Texts(17, GblHarmonyTrackText);
        case 3:
            // Thirty-four entries, OFF first, matching OffOrValueIndex(..., 34).
            return QStringList{GblHarmonySongChannelText(0xFF)} + Texts(33, GblHarmonySongChannelText);
        default:
            return {};
        }
    }
    if (c.array != GblArray::GblCombo1)
        return {};
    switch (c.index) {
    case 0:
        return OctaveItems(GblOctaveUpperText);
    case 1:
        return OctaveItems(GblOctaveLowerText);
    case 2:
    case 3:
        return Texts(8, GblCurveText);
    case 5:
        return Texts(3, GblChordRecText);
    case 6:
    case 7:
        return Texts(24, GblScaleTypeText);
    case 8:
    case 9:
        return Texts(12, GblScaleKeyText);
    case 16:
    case 17:
    case 18:
        return Texts(2, GblJoystickText);
    case 19:
        return Texts(3, GblEchoBackText);
    default:
        // Indexes 10..15 (the pedal and controllers A..E) share the function-code list. Index 4
        // and indexes past 19 get an empty list, so GblWrite rejects every value for them.
        if (c.index >= PedalCombo && c.index < ExtCtrlFirst + 5)
            return Texts(GblParamCount, GblParamText);
        return {};
    }
}

int GblSliderMin(GblControl c)
{
    switch (c.array) {
    case GblArray::GblHScroll1:
        return c.index == 0 ? -50 : 0;
    case GblArray::VScroll2:
        return -50;
    case GblArray::HScroll3:
        // The low range runs 0..116 and the high range 11..127.
        return c.index == 0 ? 0 : 11;
    default:
        return 0;
    }
}

int GblSliderMax(GblControl c)
{
    switch (c.array) {
    case GblArray::GblHScroll1:
        return c.index == 0 ? 50 : 127;
    case GblArray::VScroll2:
        return 50;
    case GblArray::HScroll3:
        return c.index == 0 ? 116 : 127;
    default:
        return 0;
    }
}

int GblShow(const GblBlock& b, GblControl c)
{
    const int i = c.index;
    switch (c.array) {
    case GblArray::GblHScroll1:
        if (i == 0)
            return TuneShown(b.masterTune());
        // A MIDI-in velocity above 127 shows as 0.
        return b.midiInVelocity() <= 127 ? b.midiInVelocity() : 0;
    case GblArray::GblOption1:
        // Button 0 is on when polarity is 1, button 1 for any other value. For polarity 0, i = 0
        // gives 0 and i = 1 gives 1.
        return (b.damperPolarity() == 1) == (i == 0) ? 1 : 0;
    case GblArray::GblCheck1:
        if (i == 0)
            return b.autoChordScan() & 1;
        return (i == 1 ? b.transposeLock() : b.vocGtrLock()) ? 1 : 0;
    case GblArray::GblCombo1:
        switch (i) {
        case 0:
            return OctaveIndex(b.octaveUpper());
        case 1:
            return OctaveIndex(b.octaveLower());
        case 2:
            return IndexOr0(b.velocityCurve(), 8);
        case 3:
            return IndexOr0(b.afterTouchCurve(), 8);
        case 5:
            // Only the low two bits count; a value of 3 shows entry 0.
            return IndexOr0(b.chordRecognition() & 3, 3);
        case 6:
            return IndexOr0(b.mainScaleType(), 24);
        case 7:
            return IndexOr0(b.subScaleType(), 24);
        case 8:
            return IndexOr0(b.mainScaleKey(), 12);
        case 9:
            return IndexOr0(b.subScaleKey(), 12);
        case 16:
        case 17:
        case 18:
            return b.joystickX(i - JoystickFirst);
        case 19:
            // Values 3 and above have no entry and show -1.
            return b.echoBack() <= 2 ? b.echoBack() : -1;
        default:
            if (i == PedalCombo || (i >= ExtCtrlFirst && i < ExtCtrlFirst + 5)) {
                const int code = i == PedalCombo ? b.assignablePedal() : b.extController(i - ExtCtrlFirst);
                // A negative position means the code has no entry, so it is clamped to entry 0.
                return std::max(GblParamPosition(code), 0); // a code of no entry shows "OFF"
            }
            return -1;
        }
    case GblArray::VScroll2:
        // For example, i = 13 is scale 1, note 1.
        return TuneShown(b.userScale(i / 12, i % 12));
    case GblArray::Combo3:
        switch (i) {
        case 0: {
            const int octave = b.harmonyOctave();
            // An octave outside +3..-3 shows entry 0, which is +3.
            return octave >= -3 && octave <= 3 ? 3 - octave : 0;
        }
        case 1:
            return OffOrValueIndex(b.harmonyChannelArr(), 17);
        case 2:
            return IndexOr0(b.harmonyTrack(), 17);
        case 3:
            return OffOrValueIndex(b.harmonyChannelSong(), 34);
        default:
            return -1;
        }
    case GblArray::HScroll3:
        if (i == 0)
            return b.harmonyRangeLow() <= 116 ? b.harmonyRangeLow() : 0;
        // A high range below 11 or above 127 shows 127, the slider's top.
        return b.harmonyRangeHigh() >= 11 && b.harmonyRangeHigh() <= 127 ? b.harmonyRangeHigh() : 127;
    case GblArray::Check3:
        return b.tgSongPlay() & 1;
    }
    return -1;
}

void GblWrite(GblBlock& b, GblControl c, int value)
{
    const int i = c.index;
    // The list is rebuilt here only for its size. Rejecting early means every mapping below sees a
    // valid index.
    if (GblTypeOf(c) == GblControlType::List && (value < 0 || value >= GblListItems(c).size()))
        return;
    if (GblTypeOf(c) == GblControlType::Slider)
        value = std::clamp(value, GblSliderMin(c), GblSliderMax(c));
    // Any nonzero value counts as checked.
    const bool on = value != 0;
    switch (c.array) {
    case GblArray::GblHScroll1:
        if (i == 0)
            b.setMasterTune(value);
        else
            b.setMidiInVelocity(value);
        return;
    case GblArray::GblOption1:
        // Inverse of GblShow: button 0 written with 1 stores polarity 1, and button 1 written with
        // 1 stores 0.
        b.setDamperPolarity(on == (i == 0) ? 1 : 0);
        return;
    case GblArray::GblCheck1:
        if (i == 0)
            b.setAutoChordScan(on ? 1 : 0);
        else if (i == 1)
            b.setTransposeLock(on);
        else
            b.setVocGtrLock(on);
        return;
    case GblArray::GblCombo1:
        switch (i) {
        case 0:
            // Inverse of OctaveIndex: index 3 stores octave -1.
            b.setOctaveUpper(2 - value);
            return;
        case 1:
            b.setOctaveLower(2 - value);
            return;
        case 2:
            b.setVelocityCurve(value);
            return;
        case 3:
            b.setAfterTouchCurve(value);
            return;
        case 5:
            b.setChordRecognition(value);
            return;
        case 6:
            b.setMainScaleType(value);
            return;
        case 7:
            b.setSubScaleType(value);
            return;
        case 8:
            b.setMainScaleKey(value);
            return;
        case 9:
            b.setSubScaleKey(value);
            return;
        case 16:
        case 17:
        case 18:
            b.setJoystickX(i - JoystickFirst, value);
            return;
        case 19:
            b.setEchoBack(value);
            return;
        default:
            // Only indexes 10..15 reach this branch, because the list check above rejects every
            // other index here. So i - ExtCtrlFirst is 0..4 in the else branch.
            if (i == PedalCombo)
                b.setAssignablePedal(GblParamMap(value));
            else
                b.setExtController(i - ExtCtrlFirst, GblParamMap(value));
            return;
        }
    case GblArray::VScroll2:
        b.setUserScale(i / 12, i % 12, value);
        return;
    case GblArray::Combo3:
        switch (i) {
        case 0:
            // Index 0 stores +3 and index 6 stores -3.
            b.setHarmonyOctave(3 - value);
            return;
        case 1:
            // Index 0 stores FFh (OFF), and index 5 stores channel value 4.
            b.setHarmonyChannelArr(value == 0 ? 0xFF : value - 1);
            return;
        case 2:
            b.setHarmonyTrack(value);
            return;
        case 3:
            b.setHarmonyChannelSong(value == 0 ? 0xFF : value - 1);
            return;
        default:
            return;
        }
    case GblArray::HScroll3:
        if (i == 0)
            b.setHarmonyRangeLow(value);
        else
            b.setHarmonyRangeHigh(value);
        return;
    case GblArray::Check3:
        b.setTgSongPlay(on ? 1 : 0);
        return;
    }
}

QString GblValueText(GblControl c, int value)
{
    // The harmony ranges hold note numbers, so the label shows a note name.
    if (c.array == GblArray::HScroll3)
        return NoteName(value);
    if (c.array == GblArray::GblHScroll1 && c.index == 1)
        return GblMidiInVelocityText(value);
    return QString::number(value);
}

void GblResetUserScale(GblBlock& block, int s)
{
    // An s outside the four user scales writes nothing.
    if (s < 0 || s > 3)
        return;
    for (int n = 0; n < 12; ++n)
        block.setUserScale(s, n, 0);
}

} // namespace v40
