// The on-screen keyboard's logic without its window: playing by click, hold, chord and
// hover, the check boxes' state machine, the mode buttons, the sliders' messages and labels,
// the split text, marker and message, and the octave shift; checked as whole message
// sequences on the recording MIDI system.
#include "midi/kbdmodel.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "support/midifixture.h"
#include "support/soundingnotes.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace v40;
using test::Bytes;

namespace {

// Control Change 123 with value 0 on channel 1 (status B0), the MIDI All Notes Off. Tests compare
// sent messages with it exactly, so an All Notes Off on any other channel is not counted.
const QByteArray AllNotesOff = Bytes({0xB0, 0x7B, 0x00});

// The system-exclusive split message: the global channel goes in the low nibble of the third byte
// and the note in the seventh. Split(60) gives F0 42 30 4D 41 02 3C 00 F7, and Split(50, 3) puts
// 0x33 in the third byte.
QByteArray Split(int note, int globalCh = 0)
{
    return Bytes({0xF0, 0x42, 0x30 | globalCh, 0x4D, 0x41, 0x02, note, 0x00, 0xF7});
}

// Fixture pairing MidiFixture's recording MIDI system (midi.sent(), the monitor) with one
// KbdModel. Tests that need a clean keyboard copy a default-built model over kbd.
struct Kbd : test::MidiFixture {
    KbdModel kbd;

    // Devices are opened before the model is driven. The logs are cleared last because the octave
    // change itself sends a split message (see OctaveShiftMovesTheViewAndSendsTheSplitAgain),
    // which no test expects to see.
    void SetUp() override
    {
        MidiFixture::SetUp();
        openDevices();
        // The view from C2 (keys 36..96), Vel On 100, Vel Off 30.
        kbd.HScroll1_Change(2);
        kbd.VScroll_Change(SliderVelOn, 100);
        kbd.VScroll_Change(SliderVelOff, 30);
        midi.clearLog();
        monitor.clear();
    }
    // The states of the playing table, reached as a user reaches them.
    void Click() { kbd.SetClickKey(true); }
    // Hold Note is only reachable with Click Key on. Entering hold from click sends one All Notes
    // Off, which HoldKeepsKeysSoundingUntilClickedAgain checks.
    void Hold()
    {
        Click();
        kbd.SetHoldNote(true);
    }
    // The keys pressed while holding become the chord; Hold Chord then stores it. After that
    // KbdChordMode is 1 and each press replays the chord's shape from the pressed key.
    void Chord(std::initializer_list<int> keys)
    {
        Hold();
        for (const int i : keys)
            kbd.Key_MouseDown(i);
        kbd.CommHoldChord_Click();
    }
    // Returns key indices in the view, not notes, in ascending order. With the view at 36, a dot
    // on key 24 stands for note 60.
    std::vector<int> dots() const
    {
        std::vector<int> on;
        for (int i = 0; i < KbdKeyCount; ++i)
            if (kbd.Dot[static_cast<size_t>(i)])
                on.push_back(i);
        return on;
    }
    // Counts only exact channel-1 All Notes Off messages among everything sent since the last
    // clearLog.
    int allNotesOffCount() const
    {
        int n = 0;
        for (const QByteArray& m : midi.sent())
            n += m == AllNotesOff ? 1 : 0;
        return n;
    }
};

} // namespace

// Click playing sends Note On with the Vel On value and Note Off with the Vel Off value. Note 60
// is 0x3C, so key 24 gives 90 3C 64h on the press and 80 3C 1Eh on the release.
TEST_F(Kbd, ClickPlaysWhileTheButtonIsDown)
{
    Click();
    kbd.Key_MouseDown(24);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x90, 0x3C, 100})});
    EXPECT_EQ(kbd.Text1, "C/Do (60)");
    EXPECT_EQ(dots(), std::vector<int>{24});
    EXPECT_EQ(kbd.KbdCurNote, 60);
    EXPECT_TRUE(MidiLogOn) << "a key press turns the echo on";
    // The monitor holds two entries after the press, and the Note On is the second of them.
    ASSERT_EQ(monitor.size(), 2u);
    EXPECT_EQ(monitor[1], Bytes({0x90, 0x3C, 100}));

    kbd.Key_MouseUp(24);
    EXPECT_EQ(midi.sent().back(), Bytes({0x80, 0x3C, 30}));
    EXPECT_EQ(kbd.Text1, "");
    EXPECT_TRUE(dots().empty());
    EXPECT_EQ(kbd.KbdCurNote, KbdNoNote);

    // A new channel takes effect with the next message; a key sounding meanwhile ends on
    // the channel it sounds on.
    kbd.Key_MouseDown(25);
    EXPECT_EQ(kbd.Text1, "C#/Do# (61)");
    // Channel index 5 becomes status nibble 5. The key still down (61, 0x3D) first gets its Note
    // Off on channel 1, and only then do new notes go out as 0x95 and 0x85.
    kbd.ChannelSet(5);
    EXPECT_EQ(midi.sent().back(), Bytes({0x80, 0x3D, 30}));
    kbd.Key_MouseDown(24);
    EXPECT_EQ(midi.sent().back(), Bytes({0x95, 0x3C, 100}));
    kbd.Key_MouseUp(24);
    EXPECT_EQ(midi.sent().back(), Bytes({0x85, 0x3C, 30}));

    // Without "Click Key" a press plays nothing.
    kbd.SetClickKey(false);
    midi.clearLog();
    kbd.Key_MouseDown(24);
    kbd.Key_MouseUp(24);
    EXPECT_TRUE(midi.sent().empty());
}

// Each case leaves some notes sounding on channel 1 and then switches to channel index 5. Only
// Note Offs for those notes may go out, and all the playing state must read as silent afterwards.
TEST_F(Kbd, ANewChannelEndsTheSoundingNotesOnTheOldOneFirst)
{
    struct Case {
        const char* how;
        std::function<void()> play;
        std::vector<int> sounding; // the notes that end, lowest first
    };
    const std::vector<Case> cases = {
        {"click, the button still down", [this] { Click(); kbd.Key_MouseDown(24); }, {60}},
        {"hold, three keys",
         [this] {
             Hold();
             for (int i : {24, 28, 31})
                 kbd.Key_MouseDown(i);
         },
         {60, 64, 67}},
        {"hold, one key shifted out of view",
         [this] {
             Hold();
             kbd.Key_MouseDown(0);
             // At position 2 key 0 is note 36. At position 3 key 12 is 48 + 12 = 60, while 36 is
             // now out of view yet still sounding, so both must end.
             kbd.HScroll1_Change(3);
             kbd.Key_MouseDown(12);
         },
         {36, 60}},
        {"chord moved to D", [this] { Chord({24, 28, 31}); kbd.Key_MouseDown(26); }, {62, 66, 69}},
        {"hover", [this] { kbd.Key_MouseMove(26, 100); }, {62}},
    };
    // Each case starts from a fresh model, with the view and velocities set up again, because the
    // copy discards what SetUp applied to the old model.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        KbdModel fresh;
        kbd = fresh;
        kbd.HScroll1_Change(2);
        kbd.VScroll_Change(SliderVelOn, 100);
        kbd.VScroll_Change(SliderVelOff, 30);
        c.play();
        midi.clearLog();
        kbd.ChannelSet(5);
        std::vector<QByteArray> offs;
        for (int n : c.sounding)
            offs.push_back(Bytes({0x80, n, 30}));
        // The Note Offs come in ascending note order, on status 0x80, with the Vel Off value 30.
        EXPECT_EQ(midi.sent(), offs) << "each one ends on channel 1, where it sounds";
        EXPECT_TRUE(dots().empty());
        EXPECT_FALSE(kbd.AnyHeld());
        EXPECT_EQ(kbd.KbdCurNote, KbdNoNote);
        EXPECT_EQ(kbd.Text1, "");
        EXPECT_EQ(kbd.Channel, 5);
        midi.clearLog();
        // Setting the channel already in use must not resend any Note Off.
        kbd.ChannelSet(5);
        EXPECT_TRUE(midi.sent().empty()) << "the same channel again ends nothing";
        // The button let go afterwards: the note has ended already, on its own channel.
        for (int i = 0; i < KbdKeyCount; ++i)
            kbd.Key_MouseUp(i);
        EXPECT_TRUE(midi.sent().empty()) << "no Note Off on the new channel";
    }
}

TEST_F(Kbd, HoldKeepsKeysSoundingUntilClickedAgain)
{
    // The click-to-hold transition itself emits the single All Notes Off the test expects.
    Hold();
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{AllNotesOff}) << "click to hold";
    midi.clearLog();
    for (const int i : {24, 28, 31}) {
        kbd.Key_MouseDown(i);
        kbd.Key_MouseUp(i);
    }
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 60, 100}), Bytes({0x90, 64, 100}),
                                                    Bytes({0x90, 67, 100})}));
    EXPECT_EQ(dots(), (std::vector<int>{24, 28, 31}));
    EXPECT_TRUE(kbd.KbdHeld[64]);

    // In hold a second press on a held key is what ends it: Note Off 64 with velocity 30, and its
    // dot and KbdHeld entry are cleared.
    kbd.Key_MouseDown(28);
    EXPECT_EQ(midi.sent().back(), Bytes({0x80, 64, 30}));
    EXPECT_EQ(dots(), (std::vector<int>{24, 31}));
    EXPECT_FALSE(kbd.KbdHeld[64]);
}

// The chord C4 E4 G4 is stored as 60, 64, 67, an offset pattern of 0, 4, 7. Pressing D4 (key 26,
// note 62) sends All Notes Off and then 62, 66 and 69, putting dots on keys 26, 30 and 33.
TEST_F(Kbd, HoldChordReplaysTheChordFromTheClickedKey)
{
    Chord({24, 28, 31}); // C4 E4 G4
    EXPECT_EQ(kbd.KbdChordMode, 1);
    EXPECT_FALSE(kbd.HoldChordEnabled);
    midi.clearLog();

    kbd.Key_MouseDown(26); // D4
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{AllNotesOff, Bytes({0x90, 62, 100}), Bytes({0x90, 66, 100}),
                                                    Bytes({0x90, 69, 100})}));
    EXPECT_EQ(dots(), (std::vector<int>{26, 30, 33}));
    EXPECT_EQ(kbd.Text1, "A/La (69)") << "the highest note last";
    kbd.Key_MouseUp(26);
    EXPECT_EQ(midi.sent().size(), 4u) << "a release plays nothing in chord";

    // Near the top only the notes that fit 12..108 are played.
    kbd.HScroll1_Change(3); // keys 48..108
    midi.clearLog();
    kbd.Key_MouseDown(58); // 106: 106, 110, 113
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{AllNotesOff, Bytes({0x90, 106, 100})}));
    EXPECT_EQ(dots(), std::vector<int>{58});
}

// Hold Chord with nothing held stores nothing: the mode stays 0, the button stays enabled, and no
// message goes out.
TEST_F(Kbd, HoldChordWithoutHeldNotesDoesNothing)
{
    Hold();
    midi.clearLog();
    kbd.CommHoldChord_Click();
    EXPECT_EQ(kbd.KbdChordMode, 0);
    EXPECT_TRUE(kbd.HoldChordEnabled);
    EXPECT_TRUE(midi.sent().empty());
}

// Hover: entering a key sounds it, and further moves on the same key send nothing. Moving to
// another key ends the previous one with Vel Off before striking the new one, so keys 0 and 2 give
// On 36, Off 36, On 38.
TEST_F(Kbd, HoverPlaysTheKeyUnderThePointer)
{
    kbd.Key_MouseMove(0, 100);
    kbd.Key_MouseMove(0, 500); // still on the sounding key
    kbd.Key_MouseMove(2, 100);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 36, 100}), Bytes({0x80, 36, 30}),
                                                    Bytes({0x90, 38, 100})}));
    EXPECT_EQ(dots(), std::vector<int>{2});

    // The lowest 36 twips of the sounding key end it with velocity 64; moving up sounds it
    // again.
    midi.clearLog();
    // A white key's release strip starts at y = 1368, so 1367 is still the sounding area. Ending a
    // note there uses velocity 64 instead of Vel Off, and moving back up to 1000 strikes the key
    // again.
    kbd.Key_MouseMove(2, 1367);
    EXPECT_TRUE(midi.sent().empty());
    kbd.Key_MouseMove(2, 1368);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x80, 38, 64})});
    EXPECT_TRUE(dots().empty());
    EXPECT_EQ(kbd.Text1, "D/Re (38)") << "the release strip leaves the text";
    kbd.Key_MouseMove(2, 1000);
    EXPECT_EQ(midi.sent().back(), Bytes({0x90, 38, 100}));

    // A black key's strip starts at 936.
    kbd.Key_MouseMove(1, 935);
    midi.clearLog();
    kbd.Key_MouseMove(1, 935);
    EXPECT_TRUE(midi.sent().empty());
    kbd.Key_MouseMove(1, 936);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x80, 37, 64})});

    // Leaving the keys ends the note with the Vel Off value; once.
    kbd.Key_MouseMove(3, 10);
    midi.clearLog();
    kbd.Form_MouseMove();
    kbd.Form_MouseMove();
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x80, 39, 30})});
    EXPECT_EQ(kbd.Text1, "");

    // In click playing the pointer alone plays nothing.
    Click();
    midi.clearLog();
    kbd.Key_MouseMove(5, 100);
    EXPECT_TRUE(midi.sent().empty());
}

TEST_F(Kbd, AllNotesOffEndsTheHeldKeysInViewAndOutOfIt)
{
    // Key 0 is note 36 and key 60 is note 96. After the move to position 3, 96 is key 48 and 36
    // has no key in view, so the only dot left is 48.
    Hold();
    kbd.Key_MouseDown(0);  // 36
    kbd.Key_MouseDown(60); // 96
    kbd.HScroll1_Change(3); // keys 48..108: 36 leaves the view
    EXPECT_EQ(dots(), std::vector<int>{48}) << "the dots follow the view";
    midi.clearLog();
    kbd.CommAllNoteOff_Click();
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{AllNotesOff});
    EXPECT_FALSE(kbd.KbdHeld[96]);
    EXPECT_FALSE(kbd.KbdHeld[36]) << "silenced outside the view too: no longer held";
    EXPECT_TRUE(dots().empty());
    EXPECT_EQ(kbd.Text1, "");
    kbd.HScroll1_Change(2);
    EXPECT_TRUE(dots().empty()) << "no dot comes back for a silent note";

    // A later channel change ends nothing, and a click on the key strikes it anew.
    midi.clearLog();
    kbd.ChannelSet(3);
    EXPECT_TRUE(midi.sent().empty());
    // With the held state cleared, key 0 is struck again rather than ended, on the new channel
    // index 3 (status 0x93).
    kbd.Key_MouseDown(0);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x93, 36, 100})});
}

// The sequences a review replayed: each leaves no note sounding and sends nothing unasked.
TEST_F(Kbd, EveryNoteEndsOnceOnItsChannelWhateverTheViewAndChannelDid)
{
    // Each case lists the exact messages expected. The check afterwards feeds them to a
    // SoundingNotes instrument and compares the dots with the in-view notes it reports as
    // sounding.
    struct Case {
        const char* how;
        std::function<void()> play;
        std::vector<QByteArray> sent;
    };
    const std::vector<Case> cases = {
        {"click: the octave moved while the key is held (the wheel over the octave bar)",
         [this] {
             Click();
             midi.clearLog();
             kbd.Key_MouseDown(24); // 60
             kbd.HScroll1_Change(3);
             kbd.Key_MouseUp(24);
         },
         {Bytes({0x90, 60, 100}), Split(36), Bytes({0x80, 60, 30})}},
        {"hold at octave 0 on 24, octave 2, Hold Note off, 60 held down, channel 1 to 4, release",
         [this] {
             kbd.HScroll1_Change(0);
             Hold();
             midi.clearLog();
             kbd.Key_MouseDown(12); // 24
             kbd.Key_MouseUp(12);
             kbd.HScroll1_Change(2);
             // Tests mimic a check-box click by flipping the field first and then calling its
             // handler, as a real click would.
             kbd.HoldNote = false;
             kbd.CheckHoldNote_Click();
             kbd.Key_MouseDown(24); // 60
             kbd.ChannelSet(3);
             kbd.Key_MouseUp(24);
         },
         {Bytes({0x90, 24, 100}), Split(36), AllNotesOff, Bytes({0x90, 60, 100}), Bytes({0x80, 60, 30})}},
        {"click: Hold Note on and off while the key is held",
         [this] {
             Click();
             midi.clearLog();
             kbd.Key_MouseDown(24);
             kbd.SetHoldNote(true);
             kbd.SetHoldNote(false);
             kbd.Key_MouseUp(24);
         },
         {Bytes({0x90, 60, 100}), AllNotesOff, AllNotesOff}},
        {"hover: Click Key on while the pointer rests on a sounding key, then that key clicked",
         [this] {
             // The hover note 60 is ended when Click Key goes on. The click then strikes and
             // releases 60 again, giving two complete On/Off pairs.
             kbd.Key_MouseMove(24, 100);
             kbd.SetClickKey(true);
             kbd.Key_MouseDown(24);
             kbd.Key_MouseUp(24);
         },
         {Bytes({0x90, 60, 100}), Bytes({0x80, 60, 30}), Bytes({0x90, 60, 100}), Bytes({0x80, 60, 30})}},
        {"click: Click Key off while the key is held, then the release",
         [this] {
             Click();
             midi.clearLog();
             kbd.Key_MouseDown(24);
             kbd.SetClickKey(false);
             kbd.Key_MouseUp(24);
         },
         {Bytes({0x90, 60, 100}), Bytes({0x80, 60, 30})}},
        {"hold: a held key on channel 1, channel 2, then the octave and a click on the old key",
         [this] {
             Hold();
             midi.clearLog();
             kbd.Key_MouseDown(0); // 36
             kbd.ChannelSet(1);
             kbd.HScroll1_Change(1);
             kbd.HScroll1_Change(2);
             kbd.Key_MouseDown(0);
         },
         {Bytes({0x90, 36, 100}), Bytes({0x80, 36, 30}), Split(36), Split(36), Bytes({0x91, 36, 100})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        KbdModel fresh;
        kbd = fresh;
        kbd.HScroll1_Change(2);
        kbd.VScroll_Change(SliderVelOn, 100);
        kbd.VScroll_Change(SliderVelOff, 30);
        midi.clearLog();
        c.play();
        EXPECT_EQ(midi.sent(), c.sent);
        // A new SoundingNotes and a zero counter are used per case, so each case is judged only on
        // its own messages.
        test::SoundingNotes instrument;
        size_t taken = 0;
        instrument.takeFrom(midi.sent(), taken);
        EXPECT_TRUE(instrument.faults.empty()) << instrument.faults.front();
        // Dots are turned back into notes with KbdBaseNote + key index, and the sounding notes are
        // filtered by InView, so notes outside the view are not compared.
        std::set<int> shown;
        for (int i = 0; i < KbdKeyCount; ++i)
            if (kbd.Dot[static_cast<size_t>(i)])
                shown.insert(kbd.KbdBaseNote + i);
        std::set<int> sounding;
        for (const int n : instrument.notes())
            if (kbd.InView(n))
                sounding.insert(n);
        EXPECT_EQ(shown, sounding) << "a dot on each key that sounds, and on no other";
    }
}

// Random sequences of what a user does on the keyboard (the keys under the mouse with one
// button, the check boxes, the buttons, the octave, the channel, the split point, the
// sliders, and the window's close at the end), played on the keyboard's logic through the
// program's senders; the messages go to an instrument that keeps what sounds. No message is
// unasked (a note struck while it sounds, ended while silent, or on another channel), the
// notes that sound are what the playing state says, and after the close none sounds.
TEST_F(Kbd, RandomSequencesLeaveNoNoteHangingAndSendNothingUnasked)
{
    // The fixed seed makes every run reproducible. The loop stops at the first failure, and the
    // final check that all 3000 sequences ran makes a silent early exit fail too.
    std::mt19937 rng(49);
    const auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    int sequences = 0;
    for (int run = 0; run < 3000 && !HasFailure(); ++run, ++sequences) {
        KbdModel fresh;
        kbd = fresh;
        // Each run starts from a random octave, channel, Vel On of at least 1, Vel Off and Click
        // Key setting.
        kbd.HScroll1_Change(pick(0, KbdOctaveMax));
        kbd.ChannelSet(pick(0, 15));
        kbd.VScroll_Change(SliderVelOn, pick(1, 127));
        kbd.VScroll_Change(SliderVelOff, pick(0, 127));
        kbd.SetClickKey(pick(0, 1) == 1);
        // With Click Key off, Hold Note is disabled by hand, matching the hover state in the
        // check-box table, where Hold Note is not enabled.
        if (!kbd.ClickKey)
            kbd.HoldNoteEnabled = false;
        midi.clearLog();
        test::SoundingNotes instrument;
        size_t taken = 0;
        // -1 means no button is down. Presses are skipped while one is down, and releases while
        // none is.
        int down = -1; // the key a mouse button is down on
        std::string trail;
        // Runs after every action. It feeds the newly sent messages to the instrument and returns
        // false on the first broken rule: an unasked message, a note on another channel, a dot
        // that disagrees with the sound, or more sounding than the playing state allows.
        const auto check = [&](const char* after) {
            instrument.takeFrom(midi.sent(), taken);
            trail += after;
            trail += ' ';
            if (!instrument.faults.empty()) {
                ADD_FAILURE() << instrument.faults.front() << "\nafter: " << trail;
                return false;
            }
            // Every note sounds on the keyboard's channel: a new channel ends the others.
            for (const auto& [channel, note] : instrument.sounding)
                if (channel != kbd.Channel) {
                    ADD_FAILURE() << "note " << note << " sounds on channel " << channel << "\nafter: " << trail;
                    return false;
                }
            const std::set<int> notes = instrument.notes();
            for (int i = 0; i < KbdKeyCount; ++i)
                if (kbd.Dot[static_cast<size_t>(i)] != (notes.count(kbd.KbdBaseNote + i) == 1)) {
                    ADD_FAILURE() << "the dot of key " << i << " tells otherwise\nafter: " << trail;
                    return false;
                }
            // What the playing state says sounds: the held keys while Hold Note is on; in
            // click playing at most the key a button is down on; in hover the key under the
            // pointer.
            bool expected = true;
            // In hold, KbdHeld must match the sounding notes for every note from KbdNoteLow to
            // KbdNoteHigh. In click, at most one note may sound, and none once the button is up.
            // In hover, at most one may sound.
            if (kbd.HoldNote && kbd.ClickKey) {
                for (int n = KbdNoteLow; n <= KbdNoteHigh; ++n)
                    expected = expected && (kbd.KbdHeld[static_cast<size_t>(n)] != 0) == (notes.count(n) == 1);
            } else if (kbd.ClickKey) {
                expected = down >= 0 ? notes.size() <= 1 : notes.empty();
            } else {
                expected = notes.size() <= 1;
            }
            if (!expected)
                ADD_FAILURE() << notes.size() << " notes sound after: " << trail;
            return expected;
        };
        bool ok = true;
        // Sixty actions are drawn per run from 16 equal outcomes. Press takes 3 of them, release
        // and move 2 each, and every other action one, the slider included as the default.
        for (int step = 0; step < 60 && ok; ++step) {
            switch (pick(0, 15)) {
            case 0:
            case 1:
            case 2:
                if (down < 0) {
                    down = pick(0, KbdKeyCount - 1);
                    kbd.Key_MouseDown(down);
                    ok = check("press");
                }
                break;
            case 3:
            case 4:
                if (down >= 0) {
                    kbd.Key_MouseUp(down);
                    down = -1;
                    ok = check("release");
                }
                break;
            case 5:
            case 6: {
                // With a button down the mouse stays with the key it went down on.
                const int key = down >= 0 ? down : pick(0, KbdKeyCount - 1);
                // The height is drawn either from 0..900 or from 930..1404. Moves therefore fall
                // on both sides of the black-key strip at 936 and into the white-key strip from
                // 1368.
                kbd.Key_MouseMove(key, pick(0, 1) == 0 ? pick(0, 900) : pick(930, 1404));
                ok = check("move");
                break;
            }
            case 7:
                if (down < 0) {
                    kbd.Form_MouseMove();
                    ok = check("off-keys");
                }
                break;
            case 8:
                kbd.ClickKey = !kbd.ClickKey;
                kbd.CheckClickKey_Click();
                ok = check("ClickKey");
                break;
            case 9:
                if (kbd.HoldNoteEnabled) {
                    kbd.HoldNote = !kbd.HoldNote;
                    kbd.CheckHoldNote_Click();
                    ok = check("HoldNote");
                }
                break;
            case 10:
                if (pick(0, 1) == 0) {
                    kbd.CommAllNoteOff_Click();
                    ok = check("AllNotesOff");
                } else if (kbd.HoldChordEnabled) {
                    kbd.CommHoldChord_Click();
                    ok = check("HoldChord");
                }
                break;
            case 11:
                kbd.CommModePlay_Click(pick(0, 1) == 0 ? ModeArrPlay : ModeSongPlay);
                ok = check("mode");
                break;
            case 12:
                kbd.HScroll1_Change(pick(0, KbdOctaveMax));
                ok = check("octave");
                break;
            case 13:
                kbd.ChannelSet(pick(0, 15));
                ok = check("channel");
                break;
            case 14:
                kbd.VScroll1_Change(pick(KbdSplitLow, KbdSplitHigh));
                ok = check("split");
                break;
            default:
                kbd.VScroll_Change(pick(0, KbdSliderCount - 1), pick(0, 127));
                ok = check("slider");
                break;
            }
        }
        if (!ok)
            break;
        // The window closes (All Notes Off), the button maybe still down, let go after.
        kbd.CommAllNoteOff_Click();
        if (down >= 0)
            kbd.Key_MouseUp(down);
        instrument.takeFrom(midi.sent(), taken);
        EXPECT_TRUE(instrument.faults.empty()) << instrument.faults.front() << "\nafter: " << trail << "close";
        EXPECT_TRUE(instrument.sounding.empty()) << instrument.sounding.size() << " notes hang after: " << trail << "close";
    }
    EXPECT_EQ(sequences, 3000);
}

// With MidiOutIsOpen false, the text and dots still follow the press. Neither short nor long
// messages reach the output calls, whether they come from a key, a slider or All Notes Off.
TEST_F(Kbd, WithTheOutputClosedKeysStillShowWhatTheyPlay)
{
    midi.clearLog();
    MidiOutIsOpen = false;
    Click();
    kbd.Key_MouseDown(24);
    EXPECT_EQ(kbd.Text1, "C/Do (60)");
    EXPECT_EQ(dots(), std::vector<int>{24});
    kbd.VScroll_Change(SliderVolume, 90);
    kbd.CommAllNoteOff_Click();
    EXPECT_TRUE(midi.calls(test::MidiCall::OutShortMsg).empty());
    EXPECT_TRUE(midi.calls(test::MidiCall::OutLongMsg).empty());
}

// The check boxes: each row starts from a state of the playing table, changes one box as
// a user's click does, and ends in a state with a number of All Notes Off sent.
TEST_F(Kbd, CheckBoxTransitions)
{
    // Each row gives the starting state, the one control changed, and the expected check boxes,
    // chord mode, enabled flags and number of All Notes Off.
    enum Box { ClickKeyBox, HoldNoteBox, AllNotesOffButton };
    struct Row {
        const char* name;
        std::function<void(Kbd&)> from;
        Box box;
        bool clickKey, holdNote;
        int chord;
        bool holdNoteEnabled, holdChordEnabled;
        int allNotesOff;
    };
    // For example, "chord, Click Key off" sends two All Notes Off and leaves Hold Note enabled.
    // "chord to hold" through the All Notes Off button sends one and drops chord mode back to 0
    // while Hold Note stays on.
    const std::vector<Row> rows = {
        {"hover to click", [](Kbd&) {}, ClickKeyBox, true, false, 0, true, false, 0},
        {"click to hover", [](Kbd& t) { t.Click(); }, ClickKeyBox, false, false, 0, false, false, 0},
        {"click to hold", [](Kbd& t) { t.Click(); }, HoldNoteBox, true, true, 0, true, true, 1},
        {"hold to click", [](Kbd& t) { t.Hold(); }, HoldNoteBox, true, false, 0, true, false, 1},
        {"hold to hover", [](Kbd& t) { t.Hold(); }, ClickKeyBox, false, false, 0, false, false, 1},
        {"chord to click", [](Kbd& t) { t.Chord({0}); }, HoldNoteBox, true, false, 0, true, false, 1},
        {"chord, Click Key off", [](Kbd& t) { t.Chord({0}); }, ClickKeyBox, false, false, 0, true, false, 2},
        {"chord to hold", [](Kbd& t) { t.Chord({0}); }, AllNotesOffButton, true, true, 0, true, true, 1},
    };
    for (const Row& row : rows) {
        KbdModel fresh;
        // Here the octave is set on the fresh model before the copy. The split it sends is cleared
        // before the control is changed, so only All Notes Off messages are counted.
        fresh.HScroll1_Change(2);
        kbd = fresh;
        row.from(*this);
        midi.clearLog();
        switch (row.box) {
        case ClickKeyBox:
            kbd.ClickKey = !kbd.ClickKey;
            kbd.CheckClickKey_Click();
            break;
        case HoldNoteBox:
            kbd.HoldNote = !kbd.HoldNote;
            kbd.CheckHoldNote_Click();
            break;
        case AllNotesOffButton:
            kbd.CommAllNoteOff_Click();
            break;
        }
        EXPECT_EQ(kbd.ClickKey, row.clickKey) << row.name;
        EXPECT_EQ(kbd.HoldNote, row.holdNote) << row.name;
        EXPECT_EQ(kbd.KbdChordMode, row.chord) << row.name;
        EXPECT_EQ(kbd.HoldNoteEnabled, row.holdNoteEnabled) << row.name;
        EXPECT_EQ(kbd.HoldChordEnabled, row.holdChordEnabled) << row.name;
        EXPECT_EQ(allNotesOffCount(), row.allNotesOff) << row.name;
        // All Notes Off must be the only kind of message each transition sends.
        EXPECT_EQ(midi.sent().size(), static_cast<size_t>(row.allNotesOff)) << row.name;
        // KbdClickGuard must be back at 0 after every handler.
        EXPECT_EQ(kbd.KbdClickGuard, 0) << row.name;
    }
}

TEST_F(Kbd, AfterClickKeyOffInChordHoldNoteCannotGoOff)
{
    // The chord stored from keys 0 and 4 (notes 36 and 40) is kept in KbdChordMem even after Click
    // Key goes off.
    Chord({0, 4});
    kbd.ClickKey = false;
    kbd.CheckClickKey_Click();
    ASSERT_TRUE(kbd.HoldNoteEnabled);
    EXPECT_TRUE(kbd.KbdChordMem[36]) << "the stored chord is kept";

    // Switched on, "Hold Note" stays on with "Click Key" off: keys repainted, Bn 7B 00.
    kbd.Key_MouseMove(7, 10); // hover still plays
    midi.clearLog();
    kbd.HoldNote = true;
    kbd.CheckHoldNote_Click();
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{AllNotesOff});
    EXPECT_TRUE(kbd.HoldNote);
    EXPECT_FALSE(kbd.ClickKey);
    EXPECT_TRUE(dots().empty());

    // Switched off, it is switched on again.
    midi.clearLog();
    kbd.HoldNote = false;
    kbd.CheckHoldNote_Click();
    EXPECT_TRUE(kbd.HoldNote);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{AllNotesOff});
    EXPECT_EQ(kbd.KbdClickGuard, 0);

    // Hover goes on; leaving the keys no longer ends the note.
    kbd.Key_MouseMove(9, 10);
    midi.clearLog();
    kbd.Form_MouseMove();
    EXPECT_TRUE(midi.sent().empty());
}

// A mode button sends the mode change and then All Notes Off: ModeChangeMsg with 0x0A for
// arrangement play, 0x06 for song play. The monitor gets an empty first entry and then only the
// mode change, and InstrMode and the echo flag are set.
TEST_F(Kbd, ModeButtonsShowTheModeChangeNotTheAllNotesOff)
{
    for (const int mode : {ModeSongPlay, ModeArrPlay}) {
        midi.clearLog();
        monitor.clear();
        MidiLogOn = false;
        kbd.CommModePlay_Click(mode);
        const QByteArray change = ModeChangeMsg(mode == ModeArrPlay ? 0x0A : 0x06);
        EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{change, AllNotesOff})) << mode;
        EXPECT_EQ(monitor, (std::vector<QByteArray>{{}, change})) << mode;
        EXPECT_EQ(InstrMode, mode);
        EXPECT_TRUE(MidiLogOn);
    }
}

// Each slider sends one message on the keyboard's channel and sets its label and KbdSettings[k +
// 5]. Pan and bend labels are value - 64 (64 gives "0", 0 gives "-64"), except bend at 127, which
// reads "63". Bend sends E0+channel with 7F as first data byte and the value as the second.
TEST_F(Kbd, SlidersSendTheirControllers)
{
    struct Row {
        int k, value, channel;
        std::vector<int> message;
        const char* label;
    };
    const std::vector<Row> rows = {
        {SliderVolume, 100, 0, {0xB0, 0x07, 0x64}, "100"},
        {SliderVolume, 100, 15, {0xBF, 0x07, 0x64}, "100"},
        {SliderPan, 64, 0, {0xB0, 0x0A, 0x40}, "0"},
        {SliderPan, 0, 0, {0xB0, 0x0A, 0x00}, "-64"},
        {SliderAttTime, 5, 1, {0xB1, 0x49, 0x05}, "5"},
        {SliderRelTime, 6, 0, {0xB0, 0x48, 0x06}, "6"},
        {SliderBend, 127, 0, {0xE0, 0x7F, 0x7F}, "63"},
        {SliderBend, 64, 2, {0xE2, 0x7F, 0x40}, "0"},
        {SliderBend, 0, 0, {0xE0, 0x7F, 0x00}, "-64"},
        {SliderPMod, 7, 0, {0xB0, 0x01, 0x07}, "7"},
        {SliderCOMod, 8, 0, {0xB0, 0x02, 0x08}, "8"},
        {SliderReverb, 127, 0, {0xB0, 0x5B, 0x7F}, "127"},
        {SliderChorus, 9, 0, {0xB0, 0x5D, 0x09}, "9"},
    };
    for (const Row& row : rows) {
        midi.clearLog();
        monitor.clear();
        MidiLogOn = false;
        kbd.Channel = row.channel;
        kbd.VScroll_Change(row.k, row.value);
        QByteArray message;
        for (const int b : row.message)
            message += static_cast<char>(b);
        EXPECT_EQ(midi.sent(), std::vector<QByteArray>{message}) << row.k << " " << row.value;
        EXPECT_EQ(monitor, (std::vector<QByteArray>{{}, message})) << row.k;
        EXPECT_TRUE(MidiLogOn);
        EXPECT_EQ(kbd.SliderText[static_cast<size_t>(row.k)], row.label) << row.k;
        EXPECT_EQ(KbdSettings[static_cast<size_t>(row.k + 5)], row.value) << row.k;
    }
}

// The two velocity sliders only store values, in KbdSettings 7 and 8. They send nothing and leave
// the echo off, and the next note uses them: On 36 at 127, Off 36 at 1.
TEST_F(Kbd, VelocitySlidersSendNothingAndSetTheNextNote)
{
    MidiLogOn = false;
    kbd.VScroll_Change(SliderVelOn, 127);
    kbd.VScroll_Change(SliderVelOff, 1);
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_TRUE(monitor.empty());
    EXPECT_FALSE(MidiLogOn);
    EXPECT_EQ(kbd.SliderText[SliderVelOn], "127");
    EXPECT_EQ(KbdSettings[7], 127);
    EXPECT_EQ(KbdSettings[8], 1);
    Click();
    kbd.Key_MouseDown(0);
    kbd.Key_MouseUp(0);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 36, 127}), Bytes({0x80, 36, 1})}));
}

// The expected text is built for every split note in range. For 61: 61 % 12 = 1 gives "C" and a
// sharp, and (61 - 36) / 12 + 2 = 4, so the result is " C4#". For 95: 11 gives "B" and 59 / 12 + 2
// = 6, so " B6".
TEST_F(Kbd, SplitTextForEveryNote)
{
    // " " and the letter by note mod 12, the octave (note - 36) / 12 + 2, "#" for a sharp.
    const char* letters[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    const bool sharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    for (int note = KbdSplitLow; note <= KbdSplitHigh; ++note) {
        const QString expected = QStringLiteral(" ") + QLatin1String(letters[note % 12]) +
                                 QString::number((note - 36) / 12 + 2) + (sharp[note % 12] ? "#" : "");
        EXPECT_EQ(KbdSplitText(note), expected) << note;
    }
    EXPECT_EQ(KbdSplitText(36), " C2");
    EXPECT_EQ(KbdSplitText(61), " C4#");
    EXPECT_EQ(KbdSplitText(95), " B6");
    EXPECT_EQ(KbdSplitText(96), " C7");
}

// MarkerLeft is traced from x0 = 13. Note 60 at position 2 (view from 36) is two octaves up: 13 +
// 2 * 1763 = 3539, and 61 is 150 further. Note 36 at position 3 (view from 48) lands 1764 left of
// x0, outside the keys.
TEST_F(Kbd, SplitMarkerAndMessage)
{
    struct Row {
        int note, octavePos, x;
    };
    const int x0 = 13; // the marker over the lowest C of the view
    const std::vector<Row> rows = {
        {60, 2, x0 + 2 * (1764 - 1)},
        {61, 2, x0 + 2 * (1764 - 1) + 150},
        {47, 2, x0 + 6 * 252 + 80},
        {70, 2, x0 + 2 * (1764 - 1) + 5 * 252 + 190},
        {36, 3, x0 - 1764}, // left of the keys
        {96, 0, x0 + 7 * (1764 - 3)},
    };
    // The global channel index 3 goes into every split message as third byte 0x33.
    MidiGlobalCh = 3;
    kbd.MarkerX0 = x0;
    for (const Row& row : rows) {
        kbd.HScroll1_Change(row.octavePos);
        midi.clearLog();
        kbd.VScroll1_Change(row.note);
        EXPECT_EQ(kbd.MarkerLeft, row.x) << row.note;
        EXPECT_EQ(kbd.SplitText, KbdSplitText(row.note));
        EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Split(row.note, 3)}) << row.note;
    }
    // Sent in any mode.
    InstrMode = ModeSongPlay;
    midi.clearLog();
    kbd.VScroll1_Change(50);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Split(50, 3)});
}

// Position 0 puts the view at 12 and position 3 at 48. KbdOctaveLabel(i, p) reads "C" followed by
// i + p, and key 60 at position 3 is note 108, the top of the 12..108 range.
TEST_F(Kbd, OctaveShiftMovesTheViewAndSendsTheSplitAgain)
{
    kbd.VScroll1_Change(60);
    midi.clearLog();
    kbd.HScroll1_Change(0);
    EXPECT_EQ(kbd.KbdBaseNote, 12);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Split(60)}) << "the unchanged split again";
    EXPECT_EQ(KbdOctaveLabel(0, 0), "C0");
    EXPECT_EQ(KbdOctaveLabel(5, 0), "C5");
    kbd.HScroll1_Change(3);
    EXPECT_EQ(kbd.KbdBaseNote, 48);
    EXPECT_EQ(KbdOctaveLabel(0, 3), "C3");
    EXPECT_EQ(KbdOctaveLabel(5, 3), "C8");
    Click();
    midi.clearLog();
    kbd.Key_MouseDown(60);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{Bytes({0x90, 108, 100})});
    EXPECT_EQ(kbd.Text1, "C/Do (108)");

    // Notes keep sounding across a shift: the release goes to the key's new note.
    kbd.Key_MouseUp(60);
    // The view's keys from 36 through 96 span five octaves of five black keys each, making 25.
    int black = 0;
    for (int i = 0; i < KbdKeyCount; ++i)
        black += KbdKeyIsBlack(i) ? 1 : 0;
    EXPECT_EQ(black, 25);
}
