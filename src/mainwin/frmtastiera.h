#pragma once
// frmTastiera, the on-screen keyboard (window kind 15, one window): 61 keys that play notes
// on the instrument, eleven sliders for controllers, pitch bend and the two velocities, the
// "ARR PLAY" and "SONG PLAY" buttons, and the instrument's split point shown as a note and as
// a marker above the keys. The playing logic, the sliders' messages and the split are
// KbdModel (midi/kbdmodel.h); the window shows its state on the controls after every event.
//
// Opening (View > Keyboard) restores the saved KbdSettings through the controls' own change
// handlers, so every sending slider and the split point go out, then disables View >
// Keyboard and sets KbdOpen; the window then takes the split notes the arrangement editor
// hands to KbdSplitSet. Closing sends All Notes Off, stores the channel, the check boxes,
// the octave and the split point in KbdSettings (the sliders store theirs as they move),
// clears KbdOpen and enables the menu item again.
//
// Size: the first opening of the kind places it at the top left in its natural size, which
// becomes the kind's full size; it can be made smaller, never larger.
#include "mainwin/childwindow.h"
#include "mainwin/windesign.h"
#include "midi/kbdmodel.h"

#include <QScrollBar>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace v40 {

class ValueLabel;

class frmTastiera : public ChildWindow {
    Q_OBJECT
public:
    frmTastiera();
    ~frmTastiera() override;

    // ---- Controls ----
    std::array<TopMaxScrollBar*, KbdSliderCount> VScroll{}; // 0..127, 127 at the top
    std::array<QLabel*, 14> Label2{};     // 0..10 slider names; 11 "R", 12 "L", 13 "C"
    std::array<ValueLabel*, KbdSliderCount> Label3{}; // slider values
    std::array<QLabel*, KbdSliderCount> Label4{};     // top captions
    std::array<QLabel*, 13> Label5{};     // 0..10 bottom captions; 11, 12 the middle "0"s
    QCheckBox* CheckClickKey = nullptr;
    QCheckBox* CheckHoldNote = nullptr;
    QPushButton* CommHoldChord = nullptr;
    QPushButton* CommAllNoteOff = nullptr;
    std::array<QLabel*, 9> Label1{};      // 0..5 octaves, 6 "MIDI Channel", 7 "Note (Number)", 8 "Split Point"
    QLineEdit* Text1 = nullptr;           // the last note played
    QWidget* Frame1 = nullptr;            // the keys, the octave labels and HScroll1
    std::array<QWidget*, KbdKeyCount> Key{};
    QScrollBar* HScroll1 = nullptr;       // the octave position 0..3
    QComboBox* Combo1 = nullptr;          // the channel "  1" .. " 16"
    QWidget* Picture2 = nullptr;          // Text3 and VScroll1
    QLineEdit* Text3 = nullptr;           // the split note
    TopMaxScrollBar* VScroll1 = nullptr;      // the split point 36..96, 96 at the top
    QWidget* Picture1 = nullptr;          // the split marker
    QPushButton* CommArrPlay = nullptr;
    QPushButton* CommSongPlay = nullptr;
    QPushButton* CommClose = nullptr;

    // The playing logic and the state it shows.
    const KbdModel& Model() const { return kbd_; }

    // ---- Events ----
    void Form_Load() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    // The design's size (9325 by 5606 twips), from which the bottom row is laid out, and
    // the natural size: the design's in whole pixels.
    static QSize DesignSizeTwips();
    QSize NaturalSizeTwips() const override;

    void Key_MouseDown(int i);
    void Key_MouseUp(int i);
    void Key_MouseMove(int i, int yTwips);
    void Form_MouseMove();
    void CheckClickKey_Click();
    void CheckHoldNote_Click();
    void CommAllNoteOff_Click();
    void CommHoldChord_Click();
    void CommArrPlay_Click();
    void CommSongPlay_Click();
    void CommClose_Click();
    void HScroll1_Change();
    void VScroll_Change(int k);
    void VScroll1_Change();
    // A press on the marker starts a drag that nothing accepts: the marker stays.
    void Picture1_MouseDown();

    // The split controls by instrument mode: enabled (and the marker shown) in ARR PLAY,
    // disabled (and the marker hidden) in SONG PLAY and GLOBAL, unchanged otherwise.
    void KbdModeLayout();
    void KbdOctaveLabels();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void PlaceBottomRow();
    void PlaceSliders();
    void PlaceKeys();
    // Shows the model's state on the controls.
    void KbdShow();
    // After an event: when it sent anything (the senders' count moved from `before`), a
    // failure of it is shown as soon as the output reports it (WatchSentData), not only at
    // the next key.
    void WatchSends(uint64_t before);

    KbdModel kbd_;
    bool closed_ = false;
};

} // namespace v40
