#pragma once
// The global-settings file (.gbl, 448 bytes): a 32-byte header, the 415-byte GblBlock the
// global window edits and the global dump sends, and one carried byte; and the texts of the
// global parameters. Carried bytes and bits are never changed.
#include "files/record.h"

#include <QString>

namespace v40 {

constexpr int GblBlockOffset = 32; // file offset of GblBlock byte 0

class GblBlock : public FixedRecord<415> {
public:
    using FixedRecord::FixedRecord;
    int masterTune() const { return s8(0); }
    void setMasterTune(int v) { setS8(0, v); }
    // 1 "+", 0 "-".
    int damperPolarity() const { return bits(2, 0, 1); }
    void setDamperPolarity(int v) { setBits(2, 0, 1, v); }
    // Joystick x on LOW, UP1, UP2 (part 0..2): 0 " PRG", 1 " DIS".
    int joystickX(int part) const;
    void setJoystickX(int part, int v);
    // 0 " OFF", 1 " IN 1", 2 " IN 2".
    int echoBack() const { return bits(2, 6, 2); }
    void setEchoBack(int v) { setBits(2, 6, 2, v); }
    // Function codes of the assignable pedal and the external controllers A..E (c = 0..4).
    int assignablePedal() const { return u8(3); }
    void setAssignablePedal(int code) { setU8(3, code); }
    int extController(int c) const;
    void setExtController(int c, int code);
    int mainScaleType() const { return u8(5); }
    void setMainScaleType(int v) { setU8(5, v); }
    int mainScaleKey() const { return u8(6); }
    void setMainScaleKey(int v) { setU8(6, v); }
    int velocityCurve() const { return u8(19); }
    void setVelocityCurve(int v) { setU8(19, v); }
    int afterTouchCurve() const { return u8(20); }
    void setAfterTouchCurve(int v) { setU8(20, v); }
    int subScaleType() const { return u8(21); }
    void setSubScaleType(int v) { setU8(21, v); }
    int subScaleKey() const { return u8(22); }
    void setSubScaleKey(int v) { setU8(22, v); }
    // 0 "Fingered1", 1 "Fingered2", 2 "One Finger".
    int chordRecognition() const { return u8(28); }
    void setChordRecognition(int v) { setU8(28, v); }
    int autoChordScan() const { return u8(29); }
    void setAutoChordScan(int v) { setU8(29, v); }
    // User scale u (0..3), note n (0 = C .. 11 = B): signed -50..+50 (0 outside).
    static int userScaleByte(int u, int n) { return 32 + 12 * u + n; }
    int userScale(int u, int n) const;
    void setUserScale(int u, int n, int v);
    int midiInVelocity() const { return u8(212); }
    void setMidiInVelocity(int v) { setU8(212, v); }
    // Signed 4-bit octaves of MIDI In: upper in the low nibble, lower in the high one.
    int octaveUpper() const { return nibbleSigned(bits(213, 0, 4)); }
    void setOctaveUpper(int v) { setBits(213, 0, 4, v & 0x0F); }
    int octaveLower() const { return nibbleSigned(bits(213, 4, 4)); }
    void setOctaveLower(int v) { setBits(213, 4, 4, v & 0x0F); }
    int harmonyOctave() const { return s8(215); }
    void setHarmonyOctave(int v) { setS8(215, v); }
    int harmonyRangeLow() const { return u8(216); }
    void setHarmonyRangeLow(int v) { setU8(216, v); }
    int harmonyRangeHigh() const { return u8(217); }
    void setHarmonyRangeHigh(int v) { setU8(217, v); }
    // FFh OFF, 0..15 MIDI channel 1..16.
    int harmonyChannelArr() const { return u8(218); }
    void setHarmonyChannelArr(int v) { setU8(218, v); }
    int harmonyTrack() const { return u8(219); }
    void setHarmonyTrack(int v) { setU8(219, v); }
    // FFh OFF, 0..15 MIDI channels, 16..31 song channels, 32 keyboard.
    int harmonyChannelSong() const { return u8(220); }
    void setHarmonyChannelSong(int v) { setU8(220, v); }
    int tgSongPlay() const { return u8(221); }
    void setTgSongPlay(int v) { setU8(221, v); }
    bool vocGtrLock() const { return bit(222, 0); }
    void setVocGtrLock(bool on) { setBit(222, 0, on); }
    bool transposeLock() const { return bit(222, 1); }
    void setTransposeLock(bool on) { setBit(222, 1, on); }

private:
    static int nibbleSigned(int n) { return n >= 8 ? n - 16 : n; }
};

// The block of a global image whose file offset 0 stands at position imageStart (1 for a
// file image, DocImagePos for a document); store writes only inside the image.
GblBlock GblBlockOf(const QByteArray& image, int imageStart = 1);
void GblBlockStore(QByteArray& image, const GblBlock& block, int imageStart = 1);

// --- texts, as the global window lists them; "" outside the list -------------------
QString GblScaleTypeText(int v);         // "EQUAL TEMP" .. "USER SCALE 14"
QString GblScaleKeyText(int v);          // " C" .. " B"
QString GblCurveText(int v);             // " 1" .. " 8"
QString GblDamperText(int v);            // "-", "+"
QString GblJoystickText(int v);          // " PRG", " DIS"
QString GblEchoBackText(int v);          // " OFF", " IN 1", " IN 2"
QString GblChordRecText(int v);          // "Fingered1", "Fingered2", "One Finger"
QString GblMidiInVelocityText(int v);    // "Normal" for 0, else the number
QString GblOctaveUpperText(int v);       // +2..-2: " U+2" .. " U-2"
QString GblOctaveLowerText(int v);       // +2..-2: " L+2", " L+1", " U+0", " L-1", " L-2"
QString GblHarmonyOctaveText(int v);     // +3..-3: " 3" .. " -3"
QString GblHarmonyChannelText(int v);    // FFh " OFF", 0..15 " 1" .. " 16"
QString GblHarmonyTrackText(int v);      // " OFF", " DRUM" .. " ETr8"
QString GblHarmonySongChannelText(int v); // " OFF", " MIDI Ch01" .. " Keyboard"

} // namespace v40
