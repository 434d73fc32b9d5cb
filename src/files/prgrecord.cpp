/*
 * Gives typed access to the 172-byte program record and its two 47-byte oscillator blocks through
 * the byte helpers of FixedRecord, with each enum value used as a byte offset. isSigned decides,
 * field by field, whether value reads the byte as two's complement. An oscillator or effect number
 * outside 1..2 reads as 0, false, -1 or an empty block, and the setters ignore it. The Text
 * functions turn stored values into display texts, which are empty outside their lists.
 */
#include "files/prgrecord.h"

#include "files/listtext.h"

namespace v40 {

namespace {

bool validOsc(int n)
{
    return n == 1 || n == 2;
}

bool validFx(int fx)
{
    return fx == 1 || fx == 2;
}

} // namespace

bool OscBlock::isSigned(OscField f)
{
    switch (f) {
    case OscField::PitchEgIntensity:
    case OscField::PitchMgFreqByKbdTrack:
    case OscField::VdfKbdTrackAmount:
    case OscField::VdfEgIntVelSense:
    case OscField::VdfEgAttackLevel:
    case OscField::VdfEgBreakPoint:
    case OscField::VdfEgSustainLevel:
    case OscField::VdfEgReleaseLevel:
    case OscField::VdaKbdTrackAmount:
    case OscField::VdaAmountVelSense:
    case OscField::ColorVelSense:
        return true;
    default:
        return false;
    }
}

int OscBlock::value(OscField f) const
{
    const int off = static_cast<int>(f);
    // A signed field such as VdfKbdTrackAmount reads byte FEh as -2; an unsigned field reads the
    // same byte as 254.
    return isSigned(f) ? s8(off) : u8(off);
}

void OscBlock::setValue(OscField f, int v)
{
    // Signed and unsigned fields are both written through setU8; only value() tells them apart,
    // and only when reading.
    setU8(static_cast<int>(f), v);
}

Polarity OscBlock::polarity(OscPolarity which, EgTime time) const
{
    const int off = static_cast<int>(which);
    const int t = static_cast<int>(time);
    // Bit t says the polarity is on and bit t+4 gives its sign: for Slope these are bits 2 and 6,
    // and bit 6 set on its own still reads Off.
    if (!bit(off, t))
        return Polarity::Off;
    return bit(off, t + 4) ? Polarity::Minus : Polarity::Plus;
}

void OscBlock::setPolarity(OscPolarity which, EgTime time, Polarity p)
{
    const int off = static_cast<int>(which);
    const int t = static_cast<int>(time);
    // Off clears both bits, so no stale sign bit is left behind.
    setBit(off, t, p != Polarity::Off);
    setBit(off, t + 4, p == Polarity::Minus);
}

bool PrgRecord::isSigned(PrgField f)
{
    switch (f) {
    case PrgField::Interval:
    case PrgField::Detune:
    case PrgField::PitchEgStartLevel:
    case PrgField::PitchEgAttackLevel:
    case PrgField::PitchEgReleaseLevel:
    case PrgField::PitchEgLevelVelSense:
    case PrgField::PitchEgTimeVelSense:
    case PrgField::AtPitchBendRange:
    case PrgField::AtVdfCutoff:
    case PrgField::AtVdaLevel:
    case PrgField::JsPitchBendRange:
    case PrgField::JsVdfCutoff:
    case PrgField::Fx1DynModAmount:
    case PrgField::Fx2DynModAmount:
        return true;
    default:
        return false;
    }
}

int PrgRecord::value(PrgField f) const
{
    const int off = static_cast<int>(f);
    return isSigned(f) ? s8(off) : u8(off);
}

void PrgRecord::setValue(PrgField f, int v)
{
    setU8(static_cast<int>(f), v);
}

int PrgRecord::multisampleRaw(int osc) const
{
    // The 16-bit multisample of oscillator 1 sits at byte 20, and that of oscillator 2 at byte 22.
    return validOsc(osc) ? u16(20 + 2 * (osc - 1)) : 0;
}

int PrgRecord::multisample(int osc) const
{
    // A raw value of MultisampleCount or more gives -1.
    return validOsc(osc) ? CheckedIndex(multisampleRaw(osc), MultisampleCount) : -1;
}

void PrgRecord::setMultisample(int osc, int v)
{
    if (validOsc(osc))
        setU16(20 + 2 * (osc - 1), v);
}

int PrgRecord::octave(int osc) const
{
    return validOsc(osc) ? s8(24 + osc - 1) : 0;
}

void PrgRecord::setOctave(int osc, int v)
{
    if (validOsc(osc))
        setS8(24 + osc - 1, v);
}

OscBlock PrgRecord::osc(int n) const
{
    if (!validOsc(n))
        return {};
    // Block 1 covers bytes 48..94 and block 2 covers bytes 95..141.
    return OscBlock(text(n == 1 ? 48 : 95, OscBlock::Size));
}

void PrgRecord::setOsc(int n, const OscBlock& block)
{
    if (validOsc(n))
        b_.replace(n == 1 ? 48 : 95, OscBlock::Size, block.bytes());
}

bool PrgRecord::fxOn(int fx) const
{
    // Effect 1's switch is bit 0 of byte 151 and effect 2's is bit 2; the placement shares that
    // byte in bits 4..6.
    return validFx(fx) && bit(151, fx == 1 ? 0 : 2);
}

void PrgRecord::setFxOn(int fx, bool on)
{
    if (validFx(fx))
        setBit(151, fx == 1 ? 0 : 2, on);
}

int PrgRecord::fxReturnL(int fx) const
{
    // Effect fx reads byte 148 + fx, which is the byte of Fx1OutPan or Fx2OutPan (149 or 150).
    return validFx(fx) ? bits(148 + fx, 4, 4) : 0;
}

int PrgRecord::fxReturnR(int fx) const
{
    return validFx(fx) ? bits(148 + fx, 0, 4) : 0;
}

void PrgRecord::setFxReturns(int fx, int left, int right)
{
    // Each level is cut to four bits: left 3 and right 7 store 37h.
    if (validFx(fx))
        setU8(148 + fx, ((left & 0x0F) << 4) | (right & 0x0F));
}

void PrgRecord::setFxReturnL(int fx, int v)
{
    if (validFx(fx))
        setBits(148 + fx, 4, 4, v);
}

void PrgRecord::setFxReturnR(int fx, int v)
{
    if (validFx(fx))
        setBits(148 + fx, 0, 4, v);
}

PrgRecord PrgRecord::reference(int bank, int program, const QByteArray& name)
{
    PrgRecord r;
    r.setU8(0, 1);
    r.setU8(1, bank);
    r.setU8(2, program);
    // The factory name fills bytes 3..18, where refName reads it back.
    r.setText(3, 16, name);
    return r;
}

PrgRecord PrgRecordOf(const QByteArray& image, int k, int imageStart)
{
    if (k < 0 || k >= PrgRecordCount)
        return {};
    // Record k starts at imageStart + 48 + 172k; with the default imageStart of 1, record 2 starts
    // at position 393.
    return PrgRecord(ImageSlice(image, static_cast<qsizetype>(imageStart) + PrgRecordOffset(k), PrgRecord::Size));
}

void PrgRecordStore(QByteArray& image, int k, const PrgRecord& record, int imageStart)
{
    if (k >= 0 && k < PrgRecordCount)
        ImageStore(image, static_cast<qsizetype>(imageStart) + PrgRecordOffset(k), record.bytes());
}

int PrgImageChannel(const QByteArray& image, int imageStart)
{
    const QByteArray b = ImageSlice(image, static_cast<qsizetype>(imageStart) + PrgChannelOffset, 1);
    // An empty slice, or a channel byte of 16 or more, reads as channel 0.
    return b.isEmpty() ? 0 : CheckedIndex(static_cast<uint8_t>(b[0]), 16, 0);
}

QString PrgWaveformText(int v)
{
    return ListText({"TRIANGLE", "SAW UP", "SAW DOWN", "SQUARE", "RANDOM"}, v);
}

QString PrgMgOscText(int v)
{
    return ListText({"OFF", "OSC1", "OSC2", "BOTH"}, v);
}

QString PrgOscModeText(int v)
{
    return ListText({"SINGLE", "DOUBLE"}, v);
}

QString OscOctaveText(int v)
{
    // Octave -2..+1 becomes list index 0..3, so -1 gives 16' and +1 gives 4'.
    return ListText({"32'", "16'", "8'", "4'"}, v + 2);
}

QString OscPanText(int v)
{
    if (v == 255)
        return QStringLiteral("OFF");
    // Pan 0 is L15 and 14 is L1; values 16..30 count up from R1.
    if (v >= 0 && v <= 14)
        return QStringLiteral("L") + QString::number(15 - v);
    if (v == 15)
        return QStringLiteral("CNT");
    if (v >= 16 && v <= 30)
        return QStringLiteral("R") + QString::number(v - 15);
    return {};
}

QString OscKbdTrackModeText(int v)
{
    return ListText({"OFF", "LOW", "HIGH", "ALL"}, v);
}

QString PolarityText(Polarity p)
{
    return ListText({" 0", " +", " -"}, static_cast<int>(p));
}

QString PrgOutPanText(int v)
{
    if (v == 0)
        return QStringLiteral("OFF");
    if (v == 1)
        return QStringLiteral("R");
    if (v == 101)
        return QStringLiteral("L");
    // Between the two ends the parts add up to 100: 2 gives 1:99 and 51 gives 50:50.
    if (v >= 2 && v <= 100)
        return QString::number(v - 1) + QLatin1Char(':') + QString::number(101 - v);
    return {};
}

QString PrgBalanceText(int v)
{
    if (v == 0)
        return QStringLiteral("DRY");
    if (v == 100)
        return QStringLiteral("FX");
    return v > 0 && v < 100 ? QString::number(v) : QString();
}

QString PrgPlacementText(int v)
{
    return ListText({"SERIAL", "PARALLEL 1", "PARALLEL 2", "PARALLEL 3"}, v);
}

QString PrgDynModSourceText(int v)
{
    return ListText({"NONE", "JS UP", "JS DOWN", "AFT. TOUCH", "PEDAL", "VDA-EG"}, v);
}

} // namespace v40
