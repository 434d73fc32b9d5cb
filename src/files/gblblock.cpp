/*
 * Gives GblBlock its indexed accessors, moves the block into and out of a whole image at its fixed
 * offset, and turns raw parameter values into the texts the global window lists. Each indexed
 * accessor checks its index first: out of range, a read gives 0 and a write changes nothing.
 */
#include "files/gblblock.h"

#include "files/listtext.h"

namespace v40 {

namespace {

// Pads with leading zeros to two digits: 3 gives "03", while 16 stays "16".
QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

} // namespace

int GblBlock::joystickX(int part) const
{
    // Parts 0..2 are one bit each, bits 3..5 of byte 2: part 1 is bit 4.
    return part >= 0 && part <= 2 ? bits(2, 3 + part, 1) : 0;
}

void GblBlock::setJoystickX(int part, int v)
{
    if (part >= 0 && part <= 2)
        setBits(2, 3 + part, 1, v);
}

int GblBlock::extController(int c) const
{
    // Controller c is byte 23 + c, so E (4) is byte 27.
    return c >= 0 && c <= 4 ? u8(23 + c) : 0;
}

void GblBlock::setExtController(int c, int code)
{
    if (c >= 0 && c <= 4)
        setU8(23 + c, code);
}

int GblBlock::userScale(int u, int n) const
{
    // The byte is 32 + 12u + n: u 1, n 2 gives byte 46, and the four scales fill bytes 32..79.
    return u >= 0 && u < 4 && n >= 0 && n < 12 ? s8(userScaleByte(u, n)) : 0;
}

void GblBlock::setUserScale(int u, int n, int v)
{
    if (u >= 0 && u < 4 && n >= 0 && n < 12)
        setS8(userScaleByte(u, n), v);
}

GblBlock GblBlockOf(const QByteArray& image, int imageStart)
{
    // Block byte 0 stands at imageStart + 32: in a file image (imageStart 1), that is position 33.
    return GblBlock(ImageSlice(image, static_cast<qsizetype>(imageStart) + GblBlockOffset, GblBlock::Size));
}

void GblBlockStore(QByteArray& image, const GblBlock& block, int imageStart)
{
    ImageStore(image, static_cast<qsizetype>(imageStart) + GblBlockOffset, block.bytes());
}

QString GblScaleTypeText(int v)
{
    static const char* const first[] = {"EQUAL TEMP", "EQUAL TEMP 2", "PURE MAJOR", "PURE MINOR", "ARABIC",
                                        "PYTHAGOREAN", "WERKMEISTER", "KIRNBERGER", "SLENDRO", "PELOG"};
    if (v >= 0 && v < 10)
        return QString::fromLatin1(first[v]);
    // Values 10..23 are user scales 1..14: 10 gives "USER SCALE 1".
    if (v >= 10 && v <= 23)
        return QStringLiteral("USER SCALE ") + QString::number(v - 9);
    return {};
}

QString GblScaleKeyText(int v)
{
    return ListText({" C", " C#", " D", " D#", " E", " F", " F#", " G", " G#", " A", " A#", " B"}, v);
}

QString GblCurveText(int v)
{
    // Shown one-based: 0 gives " 1" and 7 gives " 8".
    return CheckedIndex(v, 8) < 0 ? QString() : QStringLiteral(" ") + QString::number(v + 1);
}

QString GblDamperText(int v)
{
    return ListText({"-", "+"}, v);
}

QString GblJoystickText(int v)
{
    return ListText({" PRG", " DIS"}, v);
}

QString GblEchoBackText(int v)
{
    return ListText({" OFF", " IN 1", " IN 2"}, v);
}

QString GblChordRecText(int v)
{
    return ListText({"Fingered1", "Fingered2", "One Finger"}, v);
}

QString GblMidiInVelocityText(int v)
{
    if (v == 0)
        return QStringLiteral("Normal");
    return v > 0 && v <= 127 ? QString::number(v) : QString();
}

QString GblOctaveUpperText(int v)
{
    // The list runs from +2 down, hence index 2 - v: v 2 gives index 0, v -2 gives index 4.
    return ListText({" U+2", " U+1", " U+0", " U-1", " U-2"}, 2 - v);
}

QString GblOctaveLowerText(int v)
{
    return ListText({" L+2", " L+1", " U+0", " L-1", " L-2"}, 2 - v);
}

QString GblHarmonyOctaveText(int v)
{
    return v >= -3 && v <= 3 ? QStringLiteral(" ") + QString::number(v) : QString();
}

QString GblHarmonyChannelText(int v)
{
    // 0xFF is checked first because it lies outside the channel range 0..15.
    if (v == 0xFF)
        return QStringLiteral(" OFF");
    return CheckedIndex(v, 16) < 0 ? QString() : QStringLiteral(" ") + QString::number(v + 1);
}

QString GblHarmonyTrackText(int v)
{
    // Values 9..16 are ETr1..ETr8, taken before the list that covers 0..8.
    if (v >= 9 && v <= 16)
        return QStringLiteral(" ETr") + QString::number(v - 8);
    return ListText({" OFF", " DRUM", " PERC", " BASS", " ACC1", " ACC2", " ACC3", " UP1", " LOW/UP2"}, v);
}

QString GblHarmonySongChannelText(int v)
{
    if (v == 0xFF)
        return QStringLiteral(" OFF");
    if (v >= 0 && v <= 15)
        return QStringLiteral(" MIDI Ch") + twoDigits(v + 1);
    // Values 16..31 are song channels 1..16: 16 gives " Song Ch01".
    if (v >= 16 && v <= 31)
        return QStringLiteral(" Song Ch") + twoDigits(v - 15);
    if (v == 32)
        return QStringLiteral(" Keyboard");
    return {};
}

} // namespace v40
