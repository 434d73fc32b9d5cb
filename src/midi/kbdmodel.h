#pragma once
// The on-screen keyboard's logic without its window (the window is mainwin/frmtastiera.h):
// playing the 61 keys by click, hold, stored chord and hover; the "Click Key" and
// "Hold Note" check boxes with their state machine; the eleven controller sliders; the
// octave shift of the key view; and the split point with its text and marker place.
//
// KbdModel keeps the state of the controls the logic reads and changes (check marks and
// enabled states, the note text, the dots on the keys, the split text and marker) beside
// the keyboard's own members; the window copies it onto its controls after every event.
// Where the logic changes a check box itself, the box raises its click event as a user's
// click does, so the model calls that handler at once (SetClickKey, SetHoldNote); the guard
// KbdClickGuard marks the click events that come from such a change.
//
// Playing states ("Click Key", "Hold Note", chord):
//   hover  off off 0  a key sounds while the mouse is over it, no button needed
//   click  on  off 0  a key sounds while a button is down on it
//   hold   on  on  0  a click starts a note, the next click on it ends it
//   chord  on  on  1  a click plays the stored chord moved so its lowest note is the key
//
// What sounds: the model keeps every note it struck and has not ended, with the channel it
// went out on (KbdSounding), and ends each of them exactly once, on that channel: a Note Off
// goes out only for a note that sounds, All Notes Off ends every note of its channel. So
// whatever the user does meanwhile (moves the octave, picks another channel, switches Hold
// Note or Click Key, moves the split point, closes the window), every Note On gets exactly
// one end and nothing else is sent. A key's release ends the note its press struck, also
// when the view has moved since. The dot of a key shows exactly whether its note sounds.
//
// Messages (n = the channel list's entry, read at every send):
//   Note On 9n kk vv ("Vel On"), Note Off 8n kk vv ("Vel Off"; 64 in the hover release
//   strip), All Notes Off Bn 7B 00, the sliders' controllers Bn cc vv and pitch bend
//   En 7F vv, the split point as arrangement parameter 2.
#include <QString>
#include <array>
#include <cstdint>

namespace v40 {

constexpr int KbdKeyCount = 61;  // keys 0..60: five octaves and a top C
constexpr int KbdNoteLow = 12;   // the notes the keyboard can reach
constexpr int KbdNoteHigh = 108;
constexpr int KbdNoNote = 200;   // KbdCurNote when no single note sounds
constexpr int KbdSplitLow = 36;  // the split slider's range (36 is also where it starts)
constexpr int KbdSplitHigh = 96;
constexpr int KbdOctaveMax = 3;  // the octave slider 0..3: lowest key 12, 24, 36 or 48

// Key sizes and the lowest strip of a key, in twips.
constexpr int KbdWhiteWidth = 252;
constexpr int KbdWhiteHeight = 1404;
constexpr int KbdBlackWidth = 156;
constexpr int KbdBlackHeight = 972;
constexpr int KbdReleaseStrip = 36;

// The eleven sliders (VScroll(0)..VScroll(10)), 0..127 with 127 at the top.
enum KbdSliderIndex : int {
    SliderVolume = 0, SliderPan, SliderVelOn, SliderVelOff, SliderAttTime, SliderRelTime,
    SliderBend, SliderPMod, SliderCOMod, SliderReverb, SliderChorus, KbdSliderCount
};
struct KbdSliderRow {
    const char* name = nullptr;   // the name label (Label2)
    const char* top = nullptr;    // the caption beside the top (Label4) and the bottom (Label5)
    const char* bottom = nullptr;
    int status;         // B0h controller, E0h pitch bend, 0 for the velocities (nothing sent)
    int data1;          // the controller number; 7Fh for the bend
    bool centred;       // the value label shows value - 64
};
inline constexpr std::array<KbdSliderRow, KbdSliderCount> KbdSliderTab = {{
    {"Volume", "127", "0", 0xB0, 0x07, false},
    {"Pan", "63", "-64", 0xB0, 0x0A, true},
    {"Vel On", "127", "0", 0, 0, false},
    {"Vel Off", "127", "0", 0, 0, false},
    {"Att Time", "127", "0", 0xB0, 0x49, false},
    {"Rel Time", "127", "0", 0xB0, 0x48, false},
    {"Bend", "63", "-64", 0xE0, 0x7F, true},
    {"PMod", "127", "0", 0xB0, 0x01, false},
    {"COMod", "127", "0", 0xB0, 0x02, false},
    {"Reverb", "127", "0", 0xB0, 0x5B, false},
    {"Chorus", "127", "0", 0xB0, 0x5D, false},
}};
// The KbdSettings byte of slider k.
constexpr int KbdSliderByte(int k) { return k + 5; }

// Key i of the view is black when i mod 12 is 1, 3, 6, 8 or 10 (the view starts on a C).
bool KbdKeyIsBlack(int i);
// The text of the last note played: the name by note mod 12 ("C/Do", "C#/Do#", ...), then
// " (", the number and ")": 60 gives "C/Do (60)".
QString KbdNoteText(int note);
// The caption of octave label i (0..5) at octave position `octavePos`: "C2" .. "C7" at 2.
QString KbdOctaveLabel(int i, int octavePos);
// The value label of slider k: the value, or value - 64 for Pan and Bend.
QString KbdSliderLabel(int k, int value);
// The short message of sending slider k on `channel` (status | data1 << 8 | value << 16);
// 0 for the velocity sliders, which send nothing.
uint32_t KbdSliderMsg(int k, int value, int channel);
// The split text: a blank, then the note as "C4" or "C4#" (36 " C2", 61 " C4#", 96 " C7").
QString KbdSplitText(int note);
// The marker's left edge (twips) for split note `note` with the lowest key `baseNote`;
// `markerX0` is where it marks the lowest C of the view. A split below or above the view
// puts it beside the keys.
int KbdMarkerLeft(int note, int baseNote, int markerX0);

class KbdModel {
public:
    // ---- The controls' state the logic reads and changes ----
    bool ClickKey = false;          // "Click Key" checked
    bool HoldNote = false;          // "Hold Note" checked
    bool HoldNoteEnabled = true;
    bool HoldChordEnabled = false;  // "Hold Chord"
    QString Text1;                  // the last note played
    int Channel = 0;                // the channel list's entry, 0..15
    int OctavePos = 0;              // HScroll1, 0..3
    int Split = KbdSplitLow;        // VScroll1, 36..96
    std::array<int, KbdSliderCount> Slider{}; // VScroll(k)
    std::array<QString, KbdSliderCount> SliderText; // Label3(k)
    QString SplitText;              // Text3
    int MarkerX0 = 0;               // KbdMarkerX0 (twips)
    int MarkerLeft = 0;             // where the split marker stands (twips)
    // The dot of key i (0..60): drawn while a note sounds on it, removed by repainting it.
    std::array<bool, KbdKeyCount> Dot{};

    // ---- The keyboard's members ----
    int KbdBaseNote = KbdNoteLow;   // the note of key 0: 12 x octave position + 12
    int KbdCurNote = KbdNoNote;     // note last sounded by a single-note action
    int KbdChordMode = 0;           // 1 while Hold Chord is in force
    int KbdClickGuard = 0;          // 1: the next check-box click event comes from the logic
    int KbdPressNote = KbdNoNote;   // the note the mouse press now down struck in click playing
    std::array<uint8_t, KbdNoteHigh + 1> KbdHeld{};     // notes 12..108 held
    // The notes struck and not ended: the channel each went out on, plus 1 (0: silent).
    std::array<uint8_t, KbdNoteHigh + 1> KbdSounding{};
    std::array<uint8_t, KbdNoteHigh + 1> KbdChordMem{}; // notes 12..108 of the stored chord

    // ---- Events ----
    // A mouse button pressed on key i (any button; the window passes only the first button
    // that goes down on a key), released on the key where it went down (the note its press
    // struck ends, when it still sounds), and the mouse moved over key i at `yTwips` below the
    // key's top.
    void Key_MouseDown(int i);
    void Key_MouseUp(int i);
    void Key_MouseMove(int i, int yTwips);
    // The mouse over the window's background or the key frame.
    void Form_MouseMove();
    // The check boxes have just changed (by the user, or by SetClickKey / SetHoldNote).
    void CheckClickKey_Click();
    void CheckHoldNote_Click();
    void CommAllNoteOff_Click();
    void CommHoldChord_Click();
    // "ARR PLAY" (mode 0) and "SONG PLAY" (mode 1): the mode change shown on the monitor,
    // then All Notes Off, not shown. The window lays out its split controls afterwards.
    void CommModePlay_Click(int mode);
    // The octave slider moved to `pos`: the view moves, the split is sent again, the dots
    // of held notes follow the view.
    void HScroll1_Change(int pos);
    // Slider k at `value`: its label, its message (not for the velocities), its settings byte.
    void VScroll_Change(int k, int value);
    // The split slider at `note`: text, marker, arrangement parameter 2.
    void VScroll1_Change(int note);
    // The channel list at entry `channel` (0..15). The notes that sound end on their channel
    // first (Note Off with "Vel Off", their held flags and dots cleared), so none is left
    // sounding where no later Note Off would reach it.
    void ChannelSet(int channel);

    // A check box set by the logic: when the value changes, its click event runs.
    void SetClickKey(bool on);
    void SetHoldNote(bool on);

    // ---- Steps the events share ----
    void KbdNoteOn(int note);
    // Ends `note` with "Vel Off" when it sounds (on its own channel); the key's dot and the
    // note text go either way.
    void KbdNoteOff(int note);
    // Clears the held flags (of every note: All Notes Off, which comes with it, silences the
    // notes outside the view too) and repaints the keys.
    void KbdReset();
    void HeldNotesClear();
    void ChordMemClear();
    // Repaints the 61 keys without their dots (flags untouched).
    void KbdRepaint();
    // Draws the dot of every key in view whose note sounds.
    void HeldNotesShow();
    bool InView(int note) const { return note - KbdBaseNote >= 0 && note - KbdBaseNote < KbdKeyCount; }
    bool AnyHeld() const;
    bool Sounds(int note) const;

private:
    // The Note Off of a note that sounds, on its channel, with `velocity`; false (nothing
    // sent) when it does not sound.
    bool EndNote(int note, int velocity);
    // All Notes Off on the keyboard's channel: every note sounding there has ended.
    void AllNotesOff();
};

} // namespace v40
