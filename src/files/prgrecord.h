#pragma once
// The program file (.prg, .pgg, the template "d40Prg"): a 48-byte header, 64 PrgRecords of
// 172 bytes (a slot may hold a PrgRefRecord, a reference to a factory program), reserved
// ranges and the PrgExtraBlock, all carried unchanged; and the texts of the program fields.
#include "base/multisample.h" // MultisampleCount, the size of the name table
#include "files/record.h"

#include <QString>

namespace v40 {

constexpr int PrgHeaderSize = 48;
constexpr int PrgRecordCount = 64;
constexpr int PrgChannelOffset = 15;    // header byte: the program window's MIDI channel
constexpr int PrgExtraOffset = 23096;   // PrgExtraBlock
constexpr int PrgExtraSize = 2104;

// One-byte fields of an oscillator block; the signed ones are read as two's complement.
enum class OscField : int {
    PitchEgIntensity = 0, PitchMgFrequency = 2, PitchMgDelay = 3, PitchMgFadeIn = 4,
    PitchMgIntensity = 5, PitchMgFreqByKbdTrack = 6, PitchMgIntByAftertouch = 7,
    PitchMgIntByJoystick = 8, PitchMgFreqByAtJs = 9, VdfCutoff = 10, VdfKbdTrackKey = 11,
    VdfKbdTrackAmount = 12, VdfEgIntensity = 13, VdfEgTimeKbdTrack = 14, VdfEgTimeVelSense = 15,
    VdfEgIntVelSense = 16, VdfEgAttackTime = 17, VdfEgAttackLevel = 18, VdfEgDecayTime = 19,
    VdfEgBreakPoint = 20, VdfEgSlopeTime = 21, VdfEgSustainLevel = 22, VdfEgReleaseTime = 23,
    VdfEgReleaseLevel = 24, VdaOscLevel = 25, VdaKbdTrackKey = 26, VdaKbdTrackAmount = 27,
    VdaAmountVelSense = 28, VdaEgTimeKbdTrack = 29, VdaEgTimeVelSense = 30, VdaEgAttackTime = 31,
    VdaEgAttackLevel = 32, VdaEgDecayTime = 33, VdaEgBreakPoint = 34, VdaEgSlopeTime = 35,
    VdaEgSustainLevel = 36, VdaEgReleaseTime = 37, ColorIntensity = 43, ColorVelSense = 44,
};

// The four polarity bytes of an oscillator block.
enum class OscPolarity : int { VdfKbdTrack = 38, VdfVelocity = 39, VdaKbdTrack = 40, VdaVelocity = 41 };
// The EG times a polarity byte holds, one pair of bits each.
enum class EgTime : int { Attack = 0, Decay = 1, Slope = 2, Release = 3 };
// A polarity: off, positive or negative.
enum class Polarity : int { Off = 0, Plus = 1, Minus = 2 };

class OscBlock : public FixedRecord<47> {
public:
    using FixedRecord::FixedRecord;
    static bool isSigned(OscField f);
    int value(OscField f) const;
    void setValue(OscField f, int v);
    int pitchMgWaveform() const { return bits(1, 0, 3); }
    void setPitchMgWaveform(int v) { setBits(1, 0, 3, v); }
    bool pitchMgKeySync() const { return bit(1, 7); }
    void setPitchMgKeySync(bool on) { setBit(1, 7, on); }
    Polarity polarity(OscPolarity which, EgTime time) const;
    void setPolarity(OscPolarity which, EgTime time, Polarity p);
    // Send levels 0..9: effect C in the high nibble, D in the low one.
    int sendC() const { return bits(42, 4, 4); }
    void setSendC(int v) { setBits(42, 4, 4, v); }
    int sendD() const { return bits(42, 0, 4); }
    void setSendD(int v) { setBits(42, 0, 4, v); }
    // Keyboard track modes 0 OFF, 1 LOW, 2 HIGH, 3 ALL.
    int vdfKbdTrackMode() const { return bits(45, 0, 4); }
    void setVdfKbdTrackMode(int v) { setBits(45, 0, 4, v); }
    int vdaKbdTrackMode() const { return bits(45, 4, 4); }
    void setVdaKbdTrackMode(int v) { setBits(45, 4, 4, v); }
    // A:B pan: 255 OFF, 0..14 L15..L1, 15 centre, 16..30 R1..R15.
    int abPan() const { return u8(46); }
    void setAbPan(int v) { setU8(46, v); }
};

// One-byte fields of a program record; the signed ones are read as two's complement.
enum class PrgField : int {
    OscMode = 18, Interval = 26, Detune = 27, DelayStart = 28,
    PitchEgStartLevel = 29, PitchEgAttackTime = 30, PitchEgAttackLevel = 31, PitchEgDecayTime = 32,
    PitchEgReleaseTime = 33, PitchEgReleaseLevel = 34, PitchEgLevelVelSense = 35, PitchEgTimeVelSense = 36,
    VdfMgFrequency = 38, VdfMgDelay = 39, VdfMgIntensity = 40,
    AtPitchBendRange = 41, AtVdfCutoff = 42, AtVdfMgIntensity = 43, AtVdaLevel = 44,
    JsPitchBendRange = 45, JsVdfCutoff = 46, JsVdfMgIntensity = 47,
    Fx1Type = 143, Fx2Type = 144, Fx1Balance = 145, Fx2Balance = 147,
    Fx1OutPan = 149, Fx2OutPan = 150,
    Fx1DynModSource = 160, Fx1DynModAmount = 161, Fx2DynModSource = 170, Fx2DynModAmount = 171,
};

class PrgRecord : public FixedRecord<172> {
public:
    using FixedRecord::FixedRecord;
    // Byte 0: 00 an empty slot, 01 a reference to a factory program.
    bool isEmpty() const { return u8(0) == 0; }
    bool isReference() const { return u8(0) == 1; }
    QByteArray name() const { return text(0, 16); }
    void setName(const QByteArray& n) { setText(0, 16, n); }
    static bool isSigned(PrgField f);
    int value(PrgField f) const;
    void setValue(PrgField f, int v);
    bool mono() const { return bit(19, 0); }
    void setMono(bool on) { setBit(19, 0, on); }
    bool hold() const { return bit(19, 1); }
    void setHold(bool on) { setBit(19, 1, on); }
    // Oscillator 1 or 2 (the multisample raw; multisample() is checked: -1 outside 0..518).
    int multisampleRaw(int osc) const;
    int multisample(int osc) const;
    void setMultisample(int osc, int v);
    // Oscillator octave: +1 4', 0 8', -1 16', -2 32'.
    int octave(int osc) const;
    void setOctave(int osc, int v);
    int vdfMgWaveform() const { return bits(37, 0, 3); }
    void setVdfMgWaveform(int v) { setBits(37, 0, 3, v); }
    // 0 OFF, 1 OSC1, 2 OSC2, 3 BOTH.
    int vdfMgOscillators() const { return bits(37, 5, 2); }
    void setVdfMgOscillators(int v) { setBits(37, 5, 2, v); }
    bool vdfMgKeySync() const { return bit(37, 7); }
    void setVdfMgKeySync(bool on) { setBit(37, 7, on); }
    // Oscillator block 1 or 2 (an empty block for another number; setOsc ignores it).
    OscBlock osc(int n) const;
    void setOsc(int n, const OscBlock& block);
    bool fxOn(int fx) const;
    void setFxOn(int fx, bool on);
    // 0 SERIAL, 1 PARALLEL 1, 2 PARALLEL 2, 3 PARALLEL 3.
    int fxPlacement() const { return bits(151, 4, 3); }
    void setFxPlacement(int v) { setBits(151, 4, 3, v); }
    // With placement PARALLEL 3 the output pan byte of effect fx holds its returns L (high
    // nibble) and R (low nibble), 0..9 each.
    int fxReturnL(int fx) const;
    int fxReturnR(int fx) const;
    void setFxReturns(int fx, int left, int right);
    // One return level alone: the other half of the byte is kept.
    void setFxReturnL(int fx, int v);
    void setFxReturnR(int fx, int v);

    // A program reference: byte 0 = 01, the bank-select LSB (0 A/B, 1 C/D, 2 E, 4 drum kits),
    // the program number and the factory program's name; every other byte 00.
    static PrgRecord reference(int bank, int program, const QByteArray& name);
    int refBank() const { return u8(1); }
    int refProgram() const { return u8(2); }
    QByteArray refName() const { return text(3, 16); }
};

// File offset of program record k (0..63).
constexpr int PrgRecordOffset(int k)
{
    return PrgHeaderSize + PrgRecord::Size * k;
}

// Record k (0..63) of a program image whose file offset 0 stands at position imageStart;
// an empty record for k outside 0..63. Store writes only inside the image.
PrgRecord PrgRecordOf(const QByteArray& image, int k, int imageStart = 1);
void PrgRecordStore(QByteArray& image, int k, const PrgRecord& record, int imageStart = 1);
// The MIDI channel index of a program image's header (byte 15), 0 when outside 0..15.
int PrgImageChannel(const QByteArray& image, int imageStart = 1);

// --- texts -----------------------------------------------------------------------------
// Each gives "" for a value outside its list.
QString PrgWaveformText(int v);       // "TRIANGLE", "SAW UP", "SAW DOWN", "SQUARE", "RANDOM"
QString PrgMgOscText(int v);          // "OFF", "OSC1", "OSC2", "BOTH"
QString PrgOscModeText(int v);        // "SINGLE", "DOUBLE"
QString OscOctaveText(int v);         // "4'", "8'", "16'", "32'"
QString OscPanText(int v);            // "OFF", "L15".."L1", "CNT", "R1".."R15"
QString OscKbdTrackModeText(int v);   // "OFF", "LOW", "HIGH", "ALL"
QString PolarityText(Polarity p);     // " 0", " +", " -"
QString PrgOutPanText(int v);         // "OFF", "R", "L", "(v-1):(101-v)"
QString PrgBalanceText(int v);        // "DRY", "1".."99", "FX"
QString PrgPlacementText(int v);      // "SERIAL", "PARALLEL 1".."PARALLEL 3"
QString PrgDynModSourceText(int v);   // "NONE", "JS UP", "JS DOWN", "AFT. TOUCH", "PEDAL", "VDA-EG"

} // namespace v40
