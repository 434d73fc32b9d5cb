#include "midi/kbdmodel.h"

#include "base/pathnames.h"
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midisend.h"
#include "midi/midistate.h"

#include <algorithm>

namespace v40 {

namespace {

// The marker's place within an octave by split note mod 12, from the octave's C (twips).
constexpr int W = KbdWhiteWidth;
constexpr std::array<int, 12> KbdMarkerOffsetTab = {
    0, 150, W + 60, W + 190, 2 * W + 90, 3 * W, 3 * W + 150, 4 * W + 55, 4 * W + 177, 5 * W + 68, 5 * W + 190, 6 * W + 80,
};
constexpr int OctaveWidth = 7 * W;

constexpr std::array<const char*, 12> KbdNoteNameTab = {
    "C/Do", "C#/Do#", "D/Re", "D#/Re#", "E/Mi", "F/Fa", "F#/Fa#", "G/Sol", "G#/Sol#", "A/La", "A#/La#", "B/Si",
};

constexpr int HoverReleaseVelocity = 64;
constexpr int SplitParam = 2;

// The bottom of a key less its release strip: a pointer at or below it ends a hover note.
int ReleaseStripTop(bool black)
{
    return (black ? KbdBlackHeight : KbdWhiteHeight) - KbdReleaseStrip;
}

} // namespace

bool KbdKeyIsBlack(int i)
{
    switch (((i % 12) + 12) % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

QString KbdNoteText(int note)
{
    return QLatin1String(KbdNoteNameTab[static_cast<size_t>(((note % 12) + 12) % 12)]) + QStringLiteral(" (") +
           QString::number(note) + QLatin1Char(')');
}

QString KbdOctaveLabel(int i, int octavePos)
{
    return QStringLiteral("C") + QString::number(i + octavePos);
}

QString KbdSliderLabel(int k, int value)
{
    if (k < 0 || k >= KbdSliderCount)
        return {};
    return QString::number(KbdSliderTab[static_cast<size_t>(k)].centred ? value - 64 : value);
}

uint32_t KbdSliderMsg(int k, int value, int channel)
{
    if (k < 0 || k >= KbdSliderCount)
        return 0;
    const KbdSliderRow& row = KbdSliderTab[static_cast<size_t>(k)];
    if (row.status == 0)
        return 0;
    const auto status = static_cast<uint32_t>(row.status | (channel & 0x0F));
    return status | static_cast<uint32_t>(row.data1 & 0x7F) << 8 | static_cast<uint32_t>(value & 0x7F) << 16;
}

QString KbdSplitText(int note)
{
    return QLatin1Char(' ') + NoteNameSharpLast(note);
}

int KbdMarkerLeft(int note, int baseNote, int markerX0)
{
    const int s = note % 12;
    const int octave = (note - 36) / 12 + 2;
    // The split's octave counted from the lowest octave in view (-1..7; 0..5 are in view).
    const int o = octave - (baseNote - 12) / 12;
    return markerX0 + o * (OctaveWidth - o / 2) + KbdMarkerOffsetTab[static_cast<size_t>(s)];
}

// ---- Steps ----

bool KbdModel::AnyHeld() const
{
    return std::any_of(KbdHeld.begin() + KbdNoteLow, KbdHeld.end(), [](uint8_t h) { return h != 0; });
}

bool KbdModel::Sounds(int note) const
{
    return note >= KbdNoteLow && note <= KbdNoteHigh && KbdSounding[static_cast<size_t>(note)] != 0;
}

bool KbdModel::EndNote(int note, int velocity)
{
    if (!Sounds(note))
        return false;
    const int channel = KbdSounding[static_cast<size_t>(note)] - 1;
    KbdSounding[static_cast<size_t>(note)] = 0;
    TxNoteOff(channel, note, velocity);
    return true;
}

void KbdModel::AllNotesOff()
{
    TxAllNotesOff(Channel);
    for (uint8_t& sounding : KbdSounding)
        if (sounding == Channel + 1)
            sounding = 0;
}

void KbdModel::KbdNoteOn(int note)
{
    KbdCurNote = note;
    if (InView(note))
        Dot[static_cast<size_t>(note - KbdBaseNote)] = true;
    TxNoteOn(Channel, note, Slider[SliderVelOn]);
    if (note >= KbdNoteLow && note <= KbdNoteHigh)
        KbdSounding[static_cast<size_t>(note)] = static_cast<uint8_t>(Channel + 1);
    Text1 = KbdNoteText(note);
}

void KbdModel::KbdNoteOff(int note)
{
    if (InView(note))
        Dot[static_cast<size_t>(note - KbdBaseNote)] = false;
    // Only the note that sounded last stops being the current one: ending a held note keeps
    // the current note, which still sounds.
    if (note == KbdCurNote)
        KbdCurNote = KbdNoNote;
    EndNote(note, Slider[SliderVelOff]);
    Text1.clear();
}

void KbdModel::KbdReset()
{
    HeldNotesClear();
    KbdRepaint();
}

void KbdModel::HeldNotesClear()
{
    KbdHeld.fill(0);
}

void KbdModel::ChordMemClear()
{
    KbdChordMode = 0;
    KbdChordMem.fill(0);
}

void KbdModel::KbdRepaint()
{
    Dot.fill(false);
}

void KbdModel::HeldNotesShow()
{
    for (int i = 0; i < KbdKeyCount; ++i)
        if (Sounds(KbdBaseNote + i))
            Dot[static_cast<size_t>(i)] = true;
}

// ---- Keys ----

void KbdModel::Key_MouseDown(int i)
{
    if (i < 0 || i >= KbdKeyCount)
        return;
    const int k = KbdBaseNote + i;
    MidiLogOn = true;
    if (KbdChordMode == 1) {
        AllNotesOff();
        int root = KbdNoNote;
        for (int n = KbdNoteLow; n <= KbdNoteHigh; ++n) {
            if (KbdChordMem[static_cast<size_t>(n)]) {
                root = n;
                break;
            }
        }
        KbdReset();
        if (root == KbdNoNote)
            return;
        // The chord moved so its lowest note is the key; notes pushed outside 12..108 drop.
        const int d = k - root;
        for (int n = KbdNoteLow; n <= KbdNoteHigh; ++n)
            if (KbdChordMem[static_cast<size_t>(n)] && n + d >= KbdNoteLow && n + d <= KbdNoteHigh)
                KbdHeld[static_cast<size_t>(n + d)] = 1;
        for (int n = KbdNoteLow; n <= KbdNoteHigh; ++n)
            if (KbdHeld[static_cast<size_t>(n)])
                KbdNoteOn(n);
        return;
    }
    if (!ClickKey)
        return;
    if (HoldNote && KbdHeld[static_cast<size_t>(k)]) {
        KbdHeld[static_cast<size_t>(k)] = 0;
        KbdNoteOff(k);
        return;
    }
    KbdCurNote = k;
    KbdNoteOn(k);
    if (HoldNote)
        KbdHeld[static_cast<size_t>(k)] = 1;
    else
        KbdPressNote = k;
}

void KbdModel::Key_MouseUp(int i)
{
    if (i < 0 || i >= KbdKeyCount)
        return;
    // The note the press struck, whatever the view shows now; only while it still sounds: one
    // a channel change or All Notes Off has ended gets no second end.
    const int note = KbdPressNote;
    KbdPressNote = KbdNoNote;
    if (KbdChordMode == 0 && ClickKey && !HoldNote && Sounds(note))
        KbdNoteOff(note);
}

void KbdModel::Key_MouseMove(int i, int yTwips)
{
    if (ClickKey || i < 0 || i >= KbdKeyCount)
        return;
    const int note = KbdBaseNote + i;
    if (KbdCurNote == note) {
        // On the sounding key: its lowest strip ends the note, with velocity 64.
        if (yTwips >= ReleaseStripTop(KbdKeyIsBlack(i))) {
            Dot[static_cast<size_t>(i)] = false;
            KbdCurNote = KbdNoNote;
            EndNote(note, HoverReleaseVelocity);
        }
        return;
    }
    if (KbdCurNote < KbdNoNote)
        KbdNoteOff(KbdCurNote);
    KbdNoteOn(note);
}

void KbdModel::Form_MouseMove()
{
    if (!HoldNote && !ClickKey && KbdCurNote < KbdNoNote)
        KbdNoteOff(KbdCurNote);
}

// ---- Buttons ----

void KbdModel::CommAllNoteOff_Click()
{
    AllNotesOff();
    KbdReset();
    KbdCurNote = KbdNoNote;
    KbdChordMode = 0; // the stored chord stays for the next Hold Chord
    HoldChordEnabled = ClickKey && HoldNote;
    Text1.clear();
}

void KbdModel::CommHoldChord_Click()
{
    if (!AnyHeld())
        return;
    KbdChordMode = 1;
    HoldChordEnabled = false;
    KbdChordMem = KbdHeld;
}

void KbdModel::CommModePlay_Click(int mode)
{
    MidiLogOn = true;
    if (mode == ModeSongPlay)
        TxModeSongPlay();
    else
        TxModeArrPlay();
    // The monitor keeps showing the mode change.
    MidiLogOn = false;
    CommAllNoteOff_Click();
    MidiLogOn = true;
}

// ---- Check boxes ----

void KbdModel::SetClickKey(bool on)
{
    if (ClickKey == on)
        return;
    ClickKey = on;
    CheckClickKey_Click();
}

void KbdModel::SetHoldNote(bool on)
{
    if (HoldNote == on)
        return;
    HoldNote = on;
    CheckHoldNote_Click();
}

void KbdModel::CheckClickKey_Click()
{
    if (KbdChordMode == 1) {
        KbdClickGuard = 1;
        SetHoldNote(false);
        CommAllNoteOff_Click();
        if (ClickKey) {
            KbdClickGuard = 1;
            SetClickKey(false);
        }
        return;
    }
    if (KbdClickGuard == 1) {
        KbdClickGuard = 0;
        return;
    }
    if (HoldNote) {
        KbdClickGuard = 1;
        SetHoldNote(false);
        CommAllNoteOff_Click();
        if (ClickKey) {
            KbdClickGuard = 1;
            SetClickKey(false);
        } else {
            HoldNoteEnabled = false;
            HoldChordEnabled = false;
        }
        return;
    }
    // Between hover and click playing the single note that sounds ends: the other way of
    // playing would never end it (nor could it strike it again).
    if (KbdCurNote < KbdNoNote)
        KbdNoteOff(KbdCurNote);
    HoldNoteEnabled = ClickKey;
}

void KbdModel::CheckHoldNote_Click()
{
    if (KbdChordMode == 1) {
        KbdClickGuard = 0;
        CommAllNoteOff_Click();
        return;
    }
    if (KbdClickGuard == 1) {
        KbdClickGuard = 0;
        return;
    }
    if (!ClickKey) {
        KbdReset();
        AllNotesOff();
        if (!HoldNote) {
            // Without "Click Key" the box does not go off: it is set on again.
            KbdClickGuard = 1;
            SetHoldNote(true);
        } else {
            KbdClickGuard = 0;
        }
        return;
    }
    HoldChordEnabled = HoldNote;
    CommAllNoteOff_Click();
}

// ---- Sliders ----

void KbdModel::HScroll1_Change(int pos)
{
    OctavePos = std::clamp(pos, 0, KbdOctaveMax);
    KbdBaseNote = 12 * OctavePos + 12;
    VScroll1_Change(Split);
    // Notes keep sounding across a shift; the dots of the notes that sound follow the view.
    KbdRepaint();
    HeldNotesShow();
}

void KbdModel::VScroll_Change(int k, int value)
{
    if (k < 0 || k >= KbdSliderCount)
        return;
    value = std::clamp(value, 0, 127);
    Slider[static_cast<size_t>(k)] = value;
    SliderText[static_cast<size_t>(k)] = KbdSliderLabel(k, value);
    const uint32_t msg = KbdSliderMsg(k, value, Channel);
    KbdSettings[static_cast<size_t>(KbdSliderByte(k))] = static_cast<uint8_t>(value);
    if (msg == 0)
        return; // the velocities: nothing sent, nothing shown
    MidiShortMsg = msg;
    MidiTxShort();
    MidiLogOn = true;
    MsgMonitorAdd({});
    QByteArray echo;
    echo.append(static_cast<char>(msg & 0xFF));
    echo.append(static_cast<char>(msg >> 8 & 0xFF));
    echo.append(static_cast<char>(msg >> 16 & 0xFF));
    MsgMonitorAdd(echo);
}

void KbdModel::ChannelSet(int channel)
{
    channel = std::clamp(channel, 0, 15);
    if (channel == Channel)
        return;
    for (int n = KbdNoteLow; n <= KbdNoteHigh; ++n) {
        KbdHeld[static_cast<size_t>(n)] = 0;
        if (Sounds(n))
            KbdNoteOff(n);
    }
    KbdCurNote = KbdNoNote;
    Channel = channel;
}

void KbdModel::VScroll1_Change(int note)
{
    Split = std::clamp(note, KbdSplitLow, KbdSplitHigh);
    SplitText = KbdSplitText(Split);
    MarkerLeft = KbdMarkerLeft(Split, KbdBaseNote, MarkerX0);
    // Sent whatever the instrument mode; the window enables the split controls only in
    // ARR PLAY.
    TxArrParam(SplitParam, Split, 0);
}

} // namespace v40
