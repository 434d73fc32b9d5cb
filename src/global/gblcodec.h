#pragma once
// The controls of the global parameters window as values: for every control of its four
// pages, what it offers (list entries, slider range), what it shows for a global block and
// what choosing a value writes into the block. The window (global/frmgbl.h) only moves
// these values between its widgets and its document.
//
// A control is named by its control array and index, as the window names its widgets:
//   GblHScroll1(0) Master Tune          byte 0, signed -50..50
//   GblHScroll1(1) MIDI-in Velocity     byte 212, 0..127
//   GblOption1(0/1) Damper "+" / "-"    byte 2 bit 0
//   GblCombo1(0)   Octave Upper         byte 213 bits 0-3 (signed nibble +2..-2)
//   GblCombo1(1)   Octave Lower         byte 213 bits 4-7
//   GblCombo1(2/3) Velocity / After Touch Curve   bytes 19, 20
//   GblCombo1(5)   Chord Recognition    byte 28 (the whole byte)
//   GblCombo1(6/7) Main / Sub Scale Type          bytes 5, 21
//   GblCombo1(8/9) Main / Sub Scale Key           bytes 6, 22
//   GblCombo1(10)  Assignable Pedal     byte 3, a function code (GblParamMap)
//   GblCombo1(11..15) Ext. Controller A..E        bytes 23..27, function codes
//   GblCombo1(16..18) JS x LOW, UP1, UP2          byte 2 bits 3, 4, 5
//   GblCombo1(19)  Echo Back            byte 2 bits 6-7
//   GblCheck1(0)   Auto Chord Scan      byte 29 (the whole byte)
//   GblCheck1(1/2) Transpose Lock, Voc/Gtr Lock   byte 222 bits 1, 0
//   VScroll2(k)    user scale k / 12, note k % 12 byte 32 + k, signed -50..50
//   Combo3(0)      harmony Octave       byte 215, signed +3..-3
//   Combo3(1)      Channel (Arr)        byte 218, FFh OFF
//   Combo3(2)      Track                byte 219
//   Combo3(3)      Channel (Song Play)  byte 220, FFh OFF
//   HScroll3(0/1)  Range L(Arr), Range H(Arr)     bytes 216, 217, note numbers
//   Check3         TG (Song Play)       byte 221 (the whole byte)
// Every other byte and bit of the block is carried unchanged.
#include "files/gblblock.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace v40 {

enum class GblArray { GblHScroll1, GblOption1, GblCombo1, GblCheck1, VScroll2, Combo3, HScroll3, Check3 };

struct GblControl {
    GblArray array;
    int index = 0;
    bool operator==(const GblControl&) const = default;
};

enum class GblControlType { List, Check, Option, Slider };

// Every control of the four pages, in the order the window's fill sets them.
const std::vector<GblControl>& GblControls();
GblControlType GblTypeOf(GblControl c);
// The object name of the control's widget: "GblCombo1(6)", "VScroll2(13)", "Check3".
QString GblControlName(GblControl c);

// The entries of a list, in list order (empty for another control).
QStringList GblListItems(GblControl c);
// The range of a slider (0, 0 for another control).
int GblSliderMin(GblControl c);
int GblSliderMax(GblControl c);

// What the control shows for the block: a list's index (-1 when the stored value has no
// entry: an octave nibble 3..13, Echo Back 3), a check box's or option button's state (1 on,
// 0 off), a slider's value. Values outside what a control offers show as its default entry.
int GblShow(const GblBlock& block, GblControl c);
// Writes the control's value into the block as its byte or bits; a list index outside the
// list writes nothing, a slider value is kept inside the slider's range. An option button
// is written with 1 (it was chosen).
void GblWrite(GblBlock& block, GblControl c, int value);
// The text of a slider's value label: a number, "Normal" for MIDI-in velocity 0, a note
// name for the harmony ranges.
QString GblValueText(GblControl c, int value);

// The 12 notes of user scale s (0..3) set to 0.
void GblResetUserScale(GblBlock& block, int s);

} // namespace v40
