/*
 * Reads and writes arrangement records inside a file image and turns field values into the texts
 * the windows show. ArrRecordOf and ArrRecordStore find record n after the 32-byte header at
 * imageStart plus its offset, and refuse any n outside 0..63. The field getters decode bytes, and
 * this file places the switch bits and track blocks for them. The checked lookups give -1 when a
 * bank or number is out of range, and ArrStyleLabel and ArrTrackProgramName use them to choose
 * where a name comes from.
 */
#include "files/arrrecord.h"

#include "base/factorytables.h"
#include "base/pathnames.h"
#include "files/listtext.h"
#include "files/prgrecord.h"

namespace v40 {

namespace {

// Records follow the header at 164 bytes each, so record 2 starts at file offset 32 + 2 * 164 =
// 360.
constexpr int RecordOffset(int n)
{
    return ArrHeaderSize + ArrRecord::Size * n;
}

// The nine 8-byte track blocks start at byte 39 of a record, so track t covers bytes 39 + 8t to 46
// + 8t, and the last one ends at byte 110.
constexpr int TrackOffset = 39;

struct SwitchBit {
    int offset;
    int bit;
};

// This relies on the enum's order. Switches 0..3 are bits 0..3 of byte 27, and the rest are bits
// 0..4 of byte 28: ChordScanLow (4) is byte 28 bit 0, and ChordLatch (8) is byte 28 bit 4.
SwitchBit switchBit(ArrSwitch s)
{
    const int i = static_cast<int>(s);
    return i < 4 ? SwitchBit{27, i} : SwitchBit{28, i - 4};
}

} // namespace

// Banks AB and CD split 128 programs over two 64-row pages, so program 70 of bank CD gives page
// PrgNamePageA + 3, row 6. Bank E has a single page of 64. Any other bank, or a program past the
// bank's range, gives -1 for both.
ArrTrackBlock::FactoryRef ArrTrackBlock::factoryProgram() const
{
    const int p = program();
    switch (bank()) {
    case PrgBankAB:
    case PrgBankCD:
        if (p > 127)
            break;
        return {(bank() == PrgBankAB ? PrgNamePageA : PrgNamePageA + 2) + (p >= 64 ? 1 : 0), p % 64};
    case PrgBankE:
        if (p > 63)
            break;
        return {PrgNamePageE, p};
    default:
        break;
    }
    return {-1, -1};
}

int ArrTrackBlock::userProgram() const
{
    return bank() == PrgBankUser ? CheckedIndex(program(), 64) : -1;
}

int ArrTrackBlock::drumKit() const
{
    return bank() == PrgBankDrum ? CheckedIndex(program(), 16) : -1;
}

int ArrRecord::factoryStyle() const
{
    return styleBank() == 0 ? CheckedIndex(styleNumber(), 128) : -1;
}

int ArrRecord::userStyle() const
{
    return styleBank() == 1 ? CheckedIndex(styleNumber(), 16) : -1;
}

bool ArrRecord::switchOn(ArrSwitch s) const
{
    const SwitchBit b = switchBit(s);
    return bit(b.offset, b.bit);
}

void ArrRecord::setSwitch(ArrSwitch s, bool on)
{
    const SwitchBit b = switchBit(s);
    setBit(b.offset, b.bit, on);
}

// Variations 1..4 read bytes 29..32.
int ArrRecord::drumMap(int variation) const
{
    return variation >= 1 && variation <= 4 ? u8(29 + variation - 1) : 0;
}

void ArrRecord::setDrumMap(int variation, int v)
{
    if (variation >= 1 && variation <= 4)
        setU8(29 + variation - 1, v);
}

ArrTrackBlock ArrRecord::track(int t) const
{
    if (t < 0 || t >= ArrTrackCount)
        return {};
    return ArrTrackBlock(text(TrackOffset + 8 * t, 8));
}

void ArrRecord::setTrack(int t, const ArrTrackBlock& block)
{
    if (t >= 0 && t < ArrTrackCount)
        b_.replace(TrackOffset + 8 * t, 8, block.bytes());
}

// Effect 1 is byte 135 and effect 2 is byte 136.
int ArrRecord::effectType(int fx) const
{
    return fx == 1 || fx == 2 ? u8(134 + fx) : 0;
}

void ArrRecord::setEffectType(int fx, int v)
{
    if (fx == 1 || fx == 2)
        setU8(134 + fx, v);
}

ArrRecord ArrRecordOf(const QByteArray& image, int n, int imageStart)
{
    if (n < 0 || n >= ArrRecordCount)
        return {};
    return ArrRecord(ImageSlice(image, static_cast<qsizetype>(imageStart) + RecordOffset(n), ArrRecord::Size));
}

void ArrRecordStore(QByteArray& image, int n, const ArrRecord& record, int imageStart)
{
    if (n >= 0 && n < ArrRecordCount)
        ImageStore(image, static_cast<qsizetype>(imageStart) + RecordOffset(n), record.bytes());
}

QString ArrKbdAssignText(int v)
{
    return ListText({"FULL 1", "FULL 2", "SPLIT 1", "M. DRUMS", "FULL 3", "FULL 4", "SPLIT 2", "SPLIT 3",
                     "SPLIT 4", "SPLIT 5", "SPLIT 6"},
                    v);
}

QString ArrEnsembleText(int v)
{
    return ListText({"Duet", "Close", "Open1", "Open2", "Octave", "Power Ens.", "Fourths", "Block", "Brass Ens.",
                     "Reed Ens."},
                    v);
}

QString ArrDrumKitText(int v)
{
    if (CheckedIndex(v, 16) < 0)
        return {};
    // The kit number splits into two digits, v / 8 + 1 and v % 8 + 1, so kit 10 gives "Dr23".
    return QStringLiteral("Dr") + QString::number(v / 8 + 1) + QString::number(v % 8 + 1);
}

QString ArrFillText(int v)
{
    return ListText({"OFF", "->1", "->2", "->3", "->4", "1&2", "1&3", "1&4", "2&3", "2&4", "3&4", "UP", "DOWN"}, v);
}

QString EffectTypeText(int v)
{
    return ListText({"No Effect",     "Hall",          "Ensemble Hall", "Concert Hall",  "Room",
                     "Large Room",    "Live Stage",    "Wet Plate",     "Dry Plate",     "Spring Reverb",
                     "Early Ref 1",   "Early Ref 2",   "Early Ref 3",   "Stereo Delay",  "Cross Delay",
                     "Dual Delay",    "Multitap Dly1", "Multitap Dly2", "Multitap Dly3", "Chorus 1",
                     "Chorus 2",      "Quad Chorus",   "XOver Chorus",  "Harmonic Cho.", "Symphonic Ens",
                     "Flanger 1",     "Flanger 2",     "XOver Flanger", "Exciter",       "Enhancer",
                     "Distortion",    "Overdrive",     "Phaser 1",      "Phaser 2",      "Rotary Speaker",
                     "Auto Pan",      "Tremolo",       "Equalizer",     "Chorus-Delay",  "Flanger-Delay",
                     "Delay/Hall",    "Delay/Room",    "Delay/Chorus",  "Delay/Flanger", "Delay/Dist",
                     "Delay/Overdrv", "Delay/Phaser",  "Delay/Rotary"},
                    v);
}

QString ArrEffectLabel(int fx, int type)
{
    const QString head = QStringLiteral("Effect ") + QString::number(fx) + QStringLiteral(" (");
    return head + (type == 0 ? QStringLiteral("Off") : QString::number(type)) + QStringLiteral(")");
}

QString ArrTrackName(int t)
{
    return ListText({"Drum", "Percussion", "Bass", "Acc1", "Acc2", "Acc3", "Upper1", "Upper2", "Lower"}, t);
}

QString ArrPanText(int v)
{
    // The oscillators' A:B pan scale, and 31 for the program's own pan.
    return v == 31 ? QStringLiteral("PRG") : OscPanText(v);
}

QString ArrSendText(int v)
{
    // Value 10 means the program's own send and is tested before the range 0..9.
    if (v == 10)
        return QStringLiteral("PRG");
    return CheckedIndex(v, 10) < 0 ? QString() : QString::number(v);
}

QString ArrOutputText(int v)
{
    return ListText({"OFF", "INT", "EXT", "BOTH"}, v);
}

QString ArrTrackStatusText(int v)
{
    return ListText({"PLAY", "MUTE", "SOLO"}, v);
}

QString ArrWrapText(int v)
{
    // Value 255 means the style's own wrap point; values 0..11 show as 1..12.
    if (v == 255)
        return QStringLiteral("ORG");
    return CheckedIndex(v, 12) < 0 ? QString() : QString::number(v + 1);
}

QString ArrVariationText(int v)
{
    return CheckedIndex(v, 4) < 0 ? QString() : QString::number(v + 1);
}

QString ArrSplitText(int note)
{
    return note >= 36 && note <= 96 ? NoteName(note) : QString();
}

QString UserStyleLabel(int u)
{
    if (CheckedIndex(u, 16) < 0)
        return {};
    // User styles 0..7 show as 11..18 and 8..15 as 21..28, so u = 9 gives 22.
    return QString::number(u < 8 ? u + 11 : u + 13);
}

// The factory style is tried first. A style bank other than 0 or 1, or a style number out of its
// range, gives "".
QString ArrStyleLabel(const ArrRecord& r)
{
    if (const int s = r.factoryStyle(); s >= 0)
        return ArrSlotName(s).text;
    if (const int u = r.userStyle(); u >= 0)
        return UserStyleLabel(u);
    return {};
}

QString ArrTrackBankLetter(const ArrTrackBlock& t)
{
    switch (t.bank()) {
    case PrgBankAB:
        // Programs below 64 name the first bank of the pair and higher ones the second. No upper
        // bound is checked here, so program 200 in bank AB still shows "B".
        return t.program() < 64 ? QStringLiteral("A") : QStringLiteral("B");
    case PrgBankCD:
        return t.program() < 64 ? QStringLiteral("C") : QStringLiteral("D");
    case PrgBankE:
        return QStringLiteral("E");
    case PrgBankUser:
        return QStringLiteral("F");
    case PrgBankDrum:
        return QStringLiteral("Dr");
    default:
        return {};
    }
}

// The lookups run in the order factory, user, drum. A user program's 16-byte name is read from the
// program image at prgImageStart plus that program's record offset.
QByteArray ArrTrackProgramName(const ArrTrackBlock& t, const QByteArray& prgImage, int prgImageStart)
{
    if (const auto f = t.factoryProgram(); f.page >= 0)
        return PrgNameField(f.page, f.row);
    if (const int u = t.userProgram(); u >= 0)
        return ImageSlice(prgImage, static_cast<qsizetype>(prgImageStart) + PrgRecordOffset(u), 16);
    if (const int d = t.drumKit(); d >= 0)
        return DrumKitName(d);
    return {};
}

} // namespace v40
