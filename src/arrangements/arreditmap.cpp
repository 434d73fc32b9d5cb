/*
 * Maps the arrangement editor's controls onto bytes of the edit buffer and back. It also handles
 * the track mute and solo buttons, the style and program picks, and writing the buffer back into
 * an arrangement document. ArrEditFillView reads every field into the view the window shows.
 * ArrEditMap looks a control up in generalField, then in trackField, encodes the new value with
 * encode, and returns the merged byte together with the parameter to send. The mute and solo
 * clicks change the shared ArrTrkMute and ArrTrkSolo flags, so each result depends on every click
 * before it.
 */
#include "arrangements/arreditmap.h"

#include "base/factorytables.h"
#include "base/pathnames.h"
#include "files/arrrecord.h"
#include "files/prgrecord.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "platform/bytes.h"

#include <algorithm>

namespace v40 {

namespace {

constexpr int NameLen = 16;
constexpr int CaptionFileLen = 24;
constexpr int EffectTypes = 48;
constexpr int TrackBlockPos = 40; // buffer position of track 0's block
// Track t's parameters start at 10 + 10t: volume +1, pan +2, the two sends +3 and +4, out status 2
// and mute +5, octave +6, out status 1 +7, wrap-around +8.
constexpr int TrackParamBase = 10;

// Buffer positions of the general fields (record offset + 1).
constexpr int PosVariation = 20;
constexpr int PosTempo = 22;
constexpr int PosKbdAssign = 23;
constexpr int PosSplit = 24;
constexpr int PosEnsemble = 25;
constexpr int PosTranspose = 26;
constexpr int PosManualDrum = 27;
constexpr int PosSwitches1 = 28;
constexpr int PosSwitches2 = 29;
constexpr int PosDrumMap = 30; // + variation entry
constexpr int PosKick = 34;
constexpr int PosSnare = 35;
constexpr int PosFill1 = 38;
constexpr int PosFill2 = 39;
constexpr int PosEffect1 = 136;
constexpr int PosEffect2 = 137;

int at(const QByteArray& buf, int pos)
{
    return DocByte(buf, pos);
}

// Each track block is 8 bytes long from position 40: offset 2 volume, 3 pan, 4 the two sends, 5
// octave, 6 out status, 7 wrap-around. For example, track 2's sends lie at 40 + 16 + 4 = 60.
int trackPos(int t, int offset)
{
    return TrackBlockPos + 8 * t + offset;
}

QString number(int v)
{
    return QString::number(v);
}

// The list index that shows `entry`, or -1 when the list has no such entry.
int entryOrNone(int entry, int count)
{
    return entry >= 0 && entry < count ? entry : -1;
}

// `v` when it lies in lo..hi, else the value the editor shows in its place.
int inRangeOr(int v, int lo, int hi, int shown)
{
    return v >= lo && v <= hi ? v : shown;
}

// Sliders 2..16 read L15..L1 and 18..32 read R1..R15 (slider 2 is L15, slider 32 is R15); 17 is
// CNT, 1 or below is OFF, and 33 or above is PRG.
QString panLabel(int slider)
{
    if (slider <= 1)
        return QStringLiteral("OFF");
    if (slider <= 16)
        return QStringLiteral("L") + number(17 - slider);
    if (slider == 17)
        return QStringLiteral("CNT");
    if (slider <= 32)
        return QStringLiteral("R") + number(slider - 17);
    return QStringLiteral("PRG");
}

// ---- The edit table ----

// How a control's value becomes the stored field and the value sent.
enum class Enc {
    Entry,     // the entry (or check value, or slider value) as it is
    Transpose, // entries 0..11: 11 - entry; 12..22: 267 - entry (negative)
    Tempo,     // slider - 30; the tempo itself is sent
    Split,     // the note; the label is its name
    DrumMap,   // the slider value, also the label
    Effect,    // 47 - entry; the label names the type
    Volume,    // the slider value, also the label
    Pan,       // slider 1: 255 (negative), 2..32: slider - 2, 33: 31
    Send,      // 10 - entry into a nibble
    Octave,    // entries 0..2: 2 - entry; 3: 255; 4: 254 (negative)
    Out1,      // the entry into bits 0..1; the whole new byte is sent
    Out2,      // the entry into bits 2..3; 0 for PLAY and 1 for MUTE are sent
    Wrap,      // entries 0..11: 11 - entry; 12: 255 (negative)
};

// One editable field: where its bits lie in the buffer, how the control value is encoded, and
// which parameter, if any, carries it. A control value is accepted only in first..first+count-1,
// e.g. 36..96 for the split slider.
struct Field {
    int pos = 0;    // 0: the control writes nothing
    int shift = 0;  // the field's lowest bit
    int width = 8;  // its bits
    Enc enc = Enc::Entry;
    int param = -1; // -1: stored only
    int count = 0;  // the values the control takes: 0..count-1 (sliders: its range)
    // The control's lowest value: 36 for the split, 40 for the tempo, 1 for the pan and the drum
    // map.
    int first = 0;
};

// A whole-byte field that stores the list entry itself.
Field entry(int pos, int count, int param = -1)
{
    return {pos, 0, 8, Enc::Entry, param, count, 0};
}

// A one-bit check field at bit `bit`; count 2 accepts only 0 and 1.
Field bitOf(int pos, int bit, int param = -1)
{
    return {pos, bit, 1, Enc::Entry, param, 2, 0};
}

// The general fields of Combo1, Check1, HScroll1, VScroll1(0) and EffCombo.
Field generalField(ArrEditCtl ctl, int index, int variation)
{
    switch (ctl) {
    case ArrEditCtl::Combo1:
        switch (index) {
        case 0: return entry(PosKbdAssign, 11);
        case 1: return entry(PosFill1, 13, 4);
        case 2: return entry(PosFill2, 13, 5);
        case 3: return entry(PosVariation, 4);
        case 4: return {PosTranspose, 0, 8, Enc::Transpose, 3, 23, 0};
        case 6: return entry(PosKick, 4);
        case 7: return entry(PosSnare, 4);
        // Only seven bits, so bit 7 of the same byte (the ensemble-on check, Check1 9) survives a
        // change of ensemble type.
        case 8: return {PosEnsemble, 0, 7, Enc::Entry, -1, 10, 0};
        case 9: return entry(PosManualDrum, 16);
        default: return {}; // 5, the variation selector, only shows
        }
    case ArrEditCtl::Check1: {
        // Only boxes 2, 3 and 8 send a parameter (79, 89 and 1); the other boxes are stored only.
        static constexpr int params[ArrEditCheck1Count] = {-1, -1, 79, 89, -1, -1, -1, -1, 1, -1};
        if (index < 0 || index >= ArrEditCheck1Count)
            return {};
        if (index == 9)
            return bitOf(PosEnsemble, 7);
        // Boxes 0..3 are bits 0..3 of the first switch byte; boxes 4..8 are bits 0..4 of the
        // second.
        return index < 4 ? bitOf(PosSwitches1, index, params[index]) : bitOf(PosSwitches2, index - 4, params[index]);
    }
    case ArrEditCtl::HScroll1:
        if (index == 0)
            return {PosSplit, 0, 8, Enc::Split, 2, 61, 36};
        // Each of the four variations has its own drum-map byte; a variation outside 0..3 leaves
        // the slider with no field.
        if (index == 1 && variation >= 0 && variation < 4)
            return {PosDrumMap + variation, 0, 8, Enc::DrumMap, -1, 8, 1};
        return {};
    case ArrEditCtl::VScroll1:
        // The tempo slider runs 40..240 and its byte holds tempo - 30, so a tempo of 120 is stored
        // as 90.
        if (index == 0)
            return {PosTempo, 0, 8, Enc::Tempo, 0, 201, 40};
        return {};
    case ArrEditCtl::EffCombo:
        if (index == 0 || index == 1)
            return {index == 0 ? PosEffect1 : PosEffect2, 0, 8, Enc::Effect, index == 0 ? 6 : 8, EffectTypes, 0};
        return {};
    default:
        return {};
    }
}

// The fields of track t: VScroll1(1 + 2t) volume, VScroll1(2 + 2t) pan, Combo2(6t + kind).
Field trackField(ArrEditCtl ctl, int index)
{
    // The track slider pairs follow the tempo slider. For example, index 4 gives t = 1 and, being
    // even, the pan at 40 + 8 + 3 = 51, sent as parameter 22.
    if (ctl == ArrEditCtl::VScroll1 && index >= 1 && index <= 2 * ArrTrackCount) {
        const int t = (index - 1) / 2;
        const int p = TrackParamBase + 10 * t;
        if (index % 2 == 1)
            return {trackPos(t, 2), 0, 8, Enc::Volume, p + 1, 128, 0};
        return {trackPos(t, 3), 0, 8, Enc::Pan, p + 2, 33, 1};
    }
    if (ctl != ArrEditCtl::Combo2 || index < 0 || index >= ArrEditTrackCombos * ArrTrackCount)
        return {};
    // Combo2 index is 6t + kind. For example, index 14 is track 2's octave at position 61,
    // parameter 36.
    const int t = index / ArrEditTrackCombos;
    const int p = TrackParamBase + 10 * t;
    // Drum and percussion send no octave or wrap-around; upper 2 and lower send no out status 1 or
    // wrap-around. These edits are still stored.
    const bool drumOrPerc = t == ArrTrackDrum || t == ArrTrackPerc;
    const bool upper2OrLower = t == ArrTrackUpper2 || t == ArrTrackLower;
    switch (index % ArrEditTrackCombos) {
    // Both sends share one byte: C in the low nibble, D in the high nibble.
    case 0: return {trackPos(t, 4), 0, 4, Enc::Send, p + 3, 11, 0};
    case 1: return {trackPos(t, 4), 4, 4, Enc::Send, p + 4, 11, 0};
    case 2: return {trackPos(t, 5), 0, 8, Enc::Octave, drumOrPerc ? -1 : p + 6, 5, 0};
    case 3: return {trackPos(t, 6), 0, 2, Enc::Out1, upper2OrLower ? -1 : p + 7, 4, 0};
    // Out status 2 shares byte 6 with out status 1 and is sent through the same parameter (p + 5)
    // as the M button.
    case 4: return {trackPos(t, 6), 2, 2, Enc::Out2, p + 5, 3, 0};
    default: return {trackPos(t, 7), 0, 8, Enc::Wrap, drumOrPerc || upper2OrLower ? -1 : p + 8, 13, 0};
    }
}

// One encoded value: what goes into the field, what is sent, and whether it is sent at all.
struct Encoded {
    int field;     // the field's new value
    int sent;      // the value sent
    bool negative; // sent with the negative flag
    // False for values that are stored but not sent.
    bool send = true;
    QString label = QString();
};

// Negative values are held from 255 downward. For example, transpose entry 12 (" -1") gives 267 -
// 12 = 255, and entry 22 (" -11") gives 245.
Encoded encode(Enc enc, int v)
{
    switch (enc) {
    case Enc::Transpose:
        return v <= 11 ? Encoded{11 - v, 11 - v, false} : Encoded{267 - v, 267 - v, true};
    case Enc::Tempo:
        return {v - 30, v, false, true, number(v)};
    case Enc::Split:
        return {v, v, false, true, ArrEditNoteName(v)};
    case Enc::DrumMap:
    case Enc::Volume:
        return {v, v, false, true, number(v)};
    case Enc::Effect:
        return {47 - v, 47 - v, false, true, QString()};
    case Enc::Pan: {
        // Slider 17 (CNT) stores 15; slider 33 (PRG) stores 31, which ArrEditFillView reads back
        // as slider 33.
        const int stored = v <= 1 ? 255 : v >= 33 ? 31 : v - 2;
        return {stored, stored, stored == 255, true, panLabel(v)};
    }
    case Enc::Send:
        return {10 - v, 10 - v, false};
    case Enc::Octave:
        // For entries " +2" .. " -2": entry 0 stores 2, entry 2 stores 0, and entries 3 and 4
        // store 255 and 254.
        return v <= 2 ? Encoded{2 - v, 2 - v, false} : Encoded{v == 3 ? 255 : 254, v == 3 ? 255 : 254, true};
    case Enc::Out2:
        // SOLO (entry 2) is written into the bits but not sent.
        return {v, v, false, v < 2};
    case Enc::Wrap:
        return v <= 11 ? Encoded{11 - v, 11 - v, false} : Encoded{255, 255, true};
    case Enc::Entry:
    case Enc::Out1:
    default:
        return {v, v, false};
    }
}

} // namespace

// ---- Lists and ranges ----

QStringList ArrEditCombo1Entries(int index)
{
    switch (index) {
    case 0:
        return {"FULL 1", "FULL 2", "SPLIT 1", "M. DRUMS", "FULL 3", "FULL 4",
                "SPLIT 2", "SPLIT 3", "SPLIT 4", "SPLIT 5", "SPLIT 6"};
    case 1:
    case 2:
        // The Fill byte stored is the entry index itself.
        return {" OFF", " ->1", " ->2", " ->3", " ->4", " 1&2", " 1&3", " 1&4", " 2&3", " 2&4", " 3&4", " UP", " DOWN"};
    case 3:
        return {" 1", " 2", " 3", " 4"};
    case 4: {
        QStringList list;
        // Entry 0 is " +11" and entry 11 is "  0", which matches the Transpose encoding 11 -
        // entry.
        for (int v = 11; v >= 1; --v)
            list << QStringLiteral(" +") + number(v);
        list << QStringLiteral("  0");
        for (int v = 1; v <= 11; ++v)
            list << QStringLiteral(" -") + number(v);
        return list;
    }
    case 5:
        // Combo1 5 writes nothing; its entry only chooses which variation's drum-map byte the
        // slider edits.
        return {" VAR1", " VAR2", " VAR3", " VAR4"};
    case 6:
    case 7:
        return {" A", " B", " C", " D"};
    case 8:
        return {"Duet", "Close", "Open1", "Open2", "Octave", "Power Ens.", "Fourths", "Block", "Brass Ens.", "Reed Ens."};
    case 9: {
        QStringList list;
        for (int k = 0; k < 16; ++k)
            list << QLatin1Char(' ') + ArrDrumKitText(k);
        return list;
    }
    default:
        return {};
    }
}

QStringList ArrEditCombo2Entries(int kind)
{
    switch (kind) {
    case 0:
    case 1: {
        // Entry 0 is "PRG", followed by " 9" .. " 0", so entry e stores 10 - e and a stored 10
        // means PRG.
        QStringList list{QStringLiteral("PRG")};
        for (int v = 9; v >= 0; --v)
            list << QLatin1Char(' ') + number(v);
        return list;
    }
    case 2:
        return {" +2", " +1", "  0", " -1", " -2"};
    case 3:
        return {"OFF", "INT", "EXT", "BOTH"};
    case 4:
        return {"PLAY", "MUTE", "SOLO"};
    case 5: {
        QStringList list;
        // Entries " 12" .. " 1" store 11..0; " ORG" (entry 12) stores 255.
        for (int v = 12; v >= 1; --v)
            list << QLatin1Char(' ') + number(v);
        list << QStringLiteral(" ORG");
        return list;
    }
    default:
        return {};
    }
}

QStringList ArrEditEffectEntries()
{
    QStringList list;
    for (int i = 0; i < EffectTypes; ++i)
        list << EffectTypeText(47 - i);
    return list;
}

ArrEditRange ArrEditVScrollRange(int index)
{
    // Tempo slider: 240 at the top, 40 at the bottom.
    if (index == 0)
        return {240, 40};
    // Odd indexes are volumes (127 at the top); even indexes are pans (33 at the top, 1 at the
    // bottom).
    return index % 2 == 1 ? ArrEditRange{127, 0} : ArrEditRange{33, 1};
}

ArrEditRange ArrEditHScrollRange(int index)
{
    // Split runs 36..96 from left to right; the drum map runs 1..8.
    return index == 0 ? ArrEditRange{36, 96} : ArrEditRange{1, 8};
}

// ---- Fill ----

QString ArrEditNoteName(int note)
{
    return NoteNameSharpLast(note);
}

QString ArrEditNameText(const QByteArray& buf)
{
    return QString::fromLatin1(bytes::rtrim(bytes::untilZero(buf.left(NameLen))));
}

void ArrEditNameStore(QByteArray& buf, const QString& name)
{
    // Cutting to 16 characters before padding makes the replacement span exactly the 16 name
    // bytes, so the rest of the buffer keeps its positions.
    QByteArray bytes = name.left(NameLen).toLatin1();
    bytes.append(QByteArray(NameLen - bytes.size(), ' '));
    buf.replace(0, NameLen, bytes);
}

QString ArrEditCaptionOf(const QByteArray& buf, const QString& name)
{
    // Positions count from 1, hence the - 1. The file name runs to the end of the buffer, with
    // trailing blanks removed.
    const QByteArray file = bytes::rtrim(buf.mid(ArrEditBufFileNamePos - 1));
    return QStringLiteral("Edit Arrangement  ") + PathForDisplay(PathFromNative(file)).left(CaptionFileLen) + QStringLiteral(".arr / ")
           + name;
}

QString ArrEditStyleLabel(const ArrRecord& r)
{
    // The factory style is tested first, so a record that reports both shows the factory slot.
    if (const int s = r.factoryStyle(); s >= 0)
        return QStringLiteral("Style (") + ArrSlotName(s).text + QLatin1Char(')');
    if (const int u = r.userStyle(); u >= 0)
        return QStringLiteral("Style (U") + UserStyleLabel(u) + QLatin1Char(')');
    return QStringLiteral("Style");
}

ArrEditView ArrEditFillView(const QByteArray& buf)
{
    ArrEditView v;
    // The record view covers only the first ArrRecord::Size bytes; the style, program and file
    // names behind it are read straight from buf.
    const ArrRecord r(buf.left(ArrRecord::Size));
    v.caption = ArrEditCaptionOf(buf, QString::fromLatin1(bytes::untilZero(buf.left(10))));
    v.name = ArrEditNameText(buf);
    v.style = QString::fromLatin1(bytes::rtrim(buf.mid(ArrEditBufStyleNamePos - 1, NameLen)));
    v.styleLabel = ArrEditStyleLabel(r);

    // A byte out of its field's range shows the value given in its place (Fill entry 0,
    // transpose " +11", manual drum kit entry 0, tempo 40, split 60, effect Off); the fields
    // without one show no entry.
    v.combo1[0] = entryOrNone(at(buf, PosKbdAssign), 11);
    v.combo1[1] = inRangeOr(at(buf, PosFill1), 0, 12, 0);
    v.combo1[2] = inRangeOr(at(buf, PosFill2), 0, 12, 0);
    v.combo1[3] = entryOrNone(at(buf, PosVariation), 4);
    const int transpose = at(buf, PosTranspose);
    // Stored 0..11 maps to entries 11..0 and 245..255 to entries 22..12. For example, 3 shows
    // entry 8 (" +3") and 250 shows entry 17 (" -6"); any byte in between shows entry 0.
    v.combo1[4] = transpose <= 11 ? 11 - transpose : transpose >= 245 ? 267 - transpose : 0;
    // The selector starts at VAR1, matching the drum map read below from the first variation's
    // byte.
    v.combo1[5] = 0;
    v.combo1[6] = entryOrNone(at(buf, PosKick), 4);
    v.combo1[7] = entryOrNone(at(buf, PosSnare), 4);
    // Bit 7 of this byte is the ensemble-on check, so only the low seven bits choose the type.
    v.combo1[8] = entryOrNone(at(buf, PosEnsemble) & 0x7F, 10);
    v.combo1[9] = inRangeOr(at(buf, PosManualDrum), 0, 15, 0);
    for (int k = 0; k < 4; ++k)
        v.check1[k] = (at(buf, PosSwitches1) >> k & 1) != 0;
    for (int k = 0; k < 5; ++k)
        v.check1[4 + k] = (at(buf, PosSwitches2) >> k & 1) != 0;
    v.check1[9] = (at(buf, PosEnsemble) & 0x80) != 0;

    // The byte holds tempo - 30: 90 shows 120, and any byte outside 10..210 shows 40.
    v.tempo = inRangeOr(at(buf, PosTempo), 10, 210, 10) + 30;
    v.tempoLabel = number(v.tempo);
    v.split = inRangeOr(at(buf, PosSplit), 36, 96, 60);
    v.splitLabel = ArrEditNoteName(v.split);
    // The drum map has no value of its own to show: the slider stands at its nearest end
    // and the label tells the byte.
    const int map = at(buf, PosDrumMap);
    // For example, byte 0 puts the slider at 1 with label "0", and byte 12 puts it at 8 with label
    // "12".
    v.drumMap = std::clamp(map, 1, 8);
    v.drumMapLabel = number(map);
    for (int fx = 0; fx < 2; ++fx) {
        const int type = inRangeOr(at(buf, fx == 0 ? PosEffect1 : PosEffect2), 0, EffectTypes - 1, 0);
        // The list runs from type 47 down, so type t is entry 47 - t.
        v.effect[fx] = 47 - type;
        v.effectLabel[fx] = ArrEffectLabel(fx + 1, type);
    }

    for (int t = 0; t < ArrTrackCount; ++t) {
        ArrEditTrackView& tv = v.tracks[t];
        const ArrTrackBlock b = r.track(t);
        QByteArray name;
        QString letter;
        int q = -1;
        // The name comes from the factory tables, from the buffer's own 16-byte slot for this
        // track, or from the drum kit table, whichever the block resolves to first. If none
        // applies, the name stays empty.
        if (const auto f = b.factoryProgram(); f.page >= 0) {
            name = PrgNameField(f.page, f.row);
            static const char* const letters[] = {"A", "B", "C", "D", "E"};
            letter = QLatin1String(letters[f.page - PrgNamePageA]);
            q = f.row;
        } else if (const int u = b.userProgram(); u >= 0) {
            name = buf.mid(ArrEditBufPrgNamePos + NameLen * t - 1, NameLen);
            letter = QStringLiteral("F");
            q = u;
        } else if (const int d = b.drumKit(); d >= 0) {
            name = DrumKitName(d);
            letter = QStringLiteral("Dr");
            q = d;
        }
        tv.program = QString::fromLatin1(name);
        // A blank or empty name gives no bank text.
        tv.bank = bytes::rtrim(name).isEmpty() ? QString() : letter + QLatin1Char(' ') + ArrRowLabel(q);

        // Out of range: volume 100, pan "CNT", sends as 10 ("PRG"), octave "  0", out
        // status BOTH and PLAY, wrap-around " 12".
        tv.volume = inRangeOr(b.volume(), 0, 127, 100);
        tv.volumeLabel = number(tv.volume);
        const int pan = b.pan();
        // This is the inverse of the Pan encoding: 255 gives slider 1 (OFF), 15 gives slider 17
        // (CNT), 31 gives slider 33 (PRG), and 32..254 show CNT.
        tv.pan = pan == 255 ? 1 : pan <= 31 ? pan + 2 : 17;
        tv.panLabel = panLabel(tv.pan);

        // A low nibble above 10 is taken as 10 with the whole byte, so its high nibble
        // shows 0 then.
        int send = at(buf, trackPos(t, 4));
        if ((send & 15) > 10)
            send = 10;
        // For example, byte 0x3B has low nibble 11, so the byte becomes 10: C shows entry 0
        // ("PRG") and D shows entry 10 (" 0").
        tv.combo[0] = 10 - (send & 15);
        if ((send >> 4) > 10)
            send = 10;
        tv.combo[1] = 10 - (send >> 4);
        const int octave = at(buf, trackPos(t, 5));
        // 255 and 254 are the negative octaves (entries 3 and 4); any other byte above 2 shows "
        // 0".
        tv.combo[2] = octave <= 2 ? 2 - octave : octave == 255 ? 3 : octave == 254 ? 4 : 2;
        // Bits 0..1 give out status 1 and bits 2..3 give out status 2. For example, 11 (binary
        // 1011) shows BOTH and SOLO; bytes above 11 show BOTH and PLAY.
        const int out = inRangeOr(at(buf, trackPos(t, 6)), 0, 11, 3);
        tv.combo[3] = out & 3;
        tv.combo[4] = out >> 2 & 3;
        const int wrap = at(buf, trackPos(t, 7));
        // 255 shows " ORG"; a byte w in 0..11 shows entry 11 - w, so 0 shows " 1". Any other byte
        // shows " 12".
        tv.combo[5] = wrap == 255 ? 12 : wrap <= 11 ? 11 - wrap : 0;
    }
    return v;
}

// ---- Edits ----

ArrEditEdit ArrEditMap(ArrEditCtl ctl, int index, int value, const QByteArray& buf, int variation)
{
    // The general table is tried first, and only a control it has no field for (pos 0) falls to
    // the track table. That is how VScroll1 0 is the tempo while 1 and up are track sliders.
    Field f = generalField(ctl, index, variation);
    if (f.pos == 0)
        f = trackField(ctl, index);
    ArrEditEdit e;
    // A control with no field, or an out-of-range value, returns the default edit: nothing written
    // and nothing sent.
    if (f.pos == 0 || value < f.first || value >= f.first + f.count)
        return e;
    const Encoded en = encode(f.enc, value);
    // For example, the D send (shift 4, width 4) gives mask 0xF0; entry 3 on byte 0x5A stores 10 -
    // 3 = 7 and yields 0x7A.
    const int mask = ((1 << f.width) - 1) << f.shift;
    const int old = at(buf, f.pos);
    e.pos = f.pos;
    e.byte = (old & ~mask & 0xFF) | ((en.field << f.shift) & mask);
    e.label = en.label;
    // Effect labels name the stored type for effect index + 1, rather than using the list text.
    if (f.enc == Enc::Effect)
        e.label = ArrEffectLabel(index + 1, en.field);
    if (f.param >= 0 && en.send) {
        e.param = f.param;
        // Out status 1 sends the whole new byte, so out status 2's bits go to the instrument with
        // it.
        e.value = f.enc == Enc::Out1 ? e.byte : en.sent;
        e.negFlag = en.negative ? 1 : 0;
    }
    return e;
}

// ---- Mute and solo ----

ArrMuteSoloResult ArrMuteClick(int t)
{
    ArrMuteSoloResult r;
    if (t < 0 || t >= ArrTrackCount)
        return r;
    // The same p + 5 parameter that out status 2 is sent through.
    const int param = TrackParamBase + 10 * t + 5;
    // Muting a soloed track drops its solo and repaints its S button; unmuting touches only this
    // track and leaves the other tracks' flags as they are.
    if (ArrTrkMute[t] == 0) {
        if (ArrTrkSolo[t] != 0) {
            ArrTrkSolo[t] = 0;
            r.paint.push_back({true, t, ArrButtonColour::Face});
        }
        ArrTrkMute[t] = 1;
        r.paint.push_back({false, t, ArrButtonColour::Mute});
        r.send.push_back({param, 1});
    } else {
        ArrTrkMute[t] = 0;
        r.paint.push_back({false, t, ArrButtonColour::Face});
        r.send.push_back({param, 0});
    }
    return r;
}

ArrMuteSoloResult ArrSoloClick(int t)
{
    ArrMuteSoloResult r;
    if (t < 0 || t >= ArrTrackCount)
        return r;
    // Soloing t clears every solo flag, mutes all other tracks and unmutes t. Clicking a soloed
    // track again clears its solo and unmutes every track.
    if (ArrTrkSolo[t] == 0) {
        ArrTrkMute[t] = 0;
        for (int k = 0; k < ArrTrackCount; ++k) {
            ArrTrkSolo[k] = 0;
            if (k != t)
                r.paint.push_back({true, k, ArrButtonColour::Face});
        }
        ArrTrkSolo[t] = 1;
        r.paint.push_back({true, t, ArrButtonColour::Solo});
        for (int k = 0; k < ArrTrackCount; ++k) {
            ArrTrkMute[k] = k == t ? 0 : 1;
            r.paint.push_back({false, k, k == t ? ArrButtonColour::Face : ArrButtonColour::Mute});
        }
    } else {
        ArrTrkSolo[t] = 0;
        r.paint.push_back({true, t, ArrButtonColour::Face});
        for (int k = 0; k < ArrTrackCount; ++k) {
            ArrTrkMute[k] = 0;
            r.paint.push_back({false, k, ArrButtonColour::Face});
        }
    }
    // After either branch, every track's mute parameter is sent in track order with the flag just
    // set.
    for (int k = 0; k < ArrTrackCount; ++k)
        r.send.push_back({TrackParamBase + 10 * k + 5, ArrTrkMute[k]});
    return r;
}

// ---- Picks ----

ArrStylePick ArrEditStyPick(int r, const QByteArray& doc)
{
    ArrStylePick p;
    const int kind = DocKind(doc);
    QByteArray name;
    // Style pages A and B list 64 styles each; page B's numbers continue from 64.
    if (kind == WinStyA || kind == WinStyB) {
        if (r < 0 || r >= 64)
            return p;
        p.number = kind == WinStyB ? r + 64 : r;
        p.bank = 0;
        name = StyleNames(p.number);
        p.label = QStringLiteral("Style (") + ArrSlotName(p.number).text + QLatin1Char(')');
    } else if (kind == WinStyFile) {
        // Rows 4, 9 and 14 separate the four style groups.
        if (r < 0 || r >= StyDocListRows || r % 5 == 4)
            return p;
        // Each group of five rows has one separator, so row r is style r - r/5: row 5 is style 4
        // and row 13 is style 11.
        p.number = r - r / 5;
        p.bank = 1;
        const QByteArray block = StyDocBlock(doc);
        // An entry of zero length is empty and shows the empty style name.
        name = StyBlkEntryLen(p.number, block) > 0 ? StyBlkEntryName(p.number, block) : StyEmptyName;
        p.label = QStringLiteral("Style (U") + UserStyleLabel(p.number) + QLatin1Char(')');
    } else {
        return p;
    }
    p.ok = true;
    p.text = QString::fromLatin1(bytes::rtrim(name));
    return p;
}

ArrProgramPick ArrEditPrgPick(int r, const QByteArray& doc)
{
    ArrProgramPick p;
    const int kind = DocKind(doc);
    QString letter;
    int q = r;
    // Pages A..E hold 64 rows each; B and D share the banks of A and C and take programs 64..127.
    if (kind >= WinPrgA && kind <= WinPrgE) {
        if (r < 0 || r >= 64)
            return p;
        static constexpr int banks[] = {PrgBankAB, PrgBankAB, PrgBankCD, PrgBankCD, PrgBankE};
        static const char* const letters[] = {"A", "B", "C", "D", "E"};
        const int page = kind - WinPrgA;
        p.program = page == 1 || page == 3 ? r + 64 : r;
        p.bank = banks[page];
        p.name = PrgNameField(kind, r);
        letter = QLatin1String(letters[page]);
    } else if (kind == WinDrum || kind == WinPerc) {
        if (r < 0 || r >= 16)
            return p;
        p.program = r;
        p.bank = PrgBankDrum;
        p.name = DrumKitName(r);
        letter = QStringLiteral("Dr");
    } else if (kind == WinPrgFile || kind == WinPrgNew) {
        if (r < 0 || r >= PrgRecordCount)
            return p;
        const PrgRecord rec = PrgRecordOf(doc, r, DocImagePos);
        // An empty record is no pick.
        if (rec.isEmpty())
            return p;
        if (!rec.isReference()) {
            p.program = r;
            p.bank = PrgBankUser;
            p.name = rec.name();
            letter = QStringLiteral("U");
        } else {
            // A reference names a program of the factory banks by its bank code and number.
            p.program = rec.refProgram();
            p.bank = rec.refBank();
            ArrTrackBlock ref;
            ref.setProgram(p.program);
            ref.setBank(p.bank);
            if (const auto f = ref.factoryProgram(); f.page >= 0) {
                static const char* const letters[] = {"A", "B", "C", "D", "E"};
                p.name = PrgNameField(f.page, f.row);
                letter = QLatin1String(letters[f.page - PrgNamePageA]);
                q = f.row;
            } else if (const int d = ref.drumKit(); d >= 0) {
                p.name = DrumKitName(d);
                letter = QStringLiteral("Dr");
                q = d;
            } else {
                q = -1; // a bank code or number that names no program: no name, no bank text
            }
        }
    } else {
        return p;
    }
    p.ok = true;
    // Pads or cuts the name to exactly 16 bytes.
    p.name = p.name.leftJustified(NameLen, ' ', true);
    const QString label = ArrRowLabel(q);
    // No row label means no bank text, e.g. for a reference that names no program.
    p.bankText = label.isEmpty() ? QString() : letter + QStringLiteral("  ") + label;
    return p;
}

// ---- Store-back ----

bool ArrEditStoreInto(QByteArray& doc, const QByteArray& buf)
{
    // The buffer carries the number of the record it was read from.
    const int n = DocByte(buf, ArrEditBufIndexPos);
    // A read-only document or an out-of-range record number leaves doc untouched.
    if (DocByte(doc, HdrReadOnly) == 1 || n >= ArrRecordCount)
        return false;
    ArrRecordStore(doc, n, ArrRecord(buf.left(ArrRecord::Size)), DocImagePos);
    // The modified mark is set only after the record has been written.
    DocSetByte(doc, HdrDocModified, 1);
    return true;
}

} // namespace v40
