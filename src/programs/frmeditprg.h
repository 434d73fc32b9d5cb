#pragma once
// frmEditPrg, the program editor (kind 32, one at most): the program of the edit buffer
// (prgedit.h) on six pages, BASIC, OSC 1a, OSC 1b, OSC 2a, OSC 2b and EFFECTS. Every edit
// writes the buffer at once and sends its program parameter change (BASIC and the oscillator
// pages switch the instrument to PROGRAM mode first, the oscillator pages and the octave and
// multisample edits of BASIC select their oscillator first); the program file window's
// document changes only when the user keeps the changes (PrgEditStore). The fields' logic is
// in prgeditmap.h; this window only applies it.
//
// Handlers run on one signal each: the sliders on valueChanged (so a drag edits at every
// step), the lists on activated, the check and option boxes on clicked, the name on
// textEdited. Where an edit must run although a slider's value did not change (the I/O rows
// after a change of placement, a pick from the multisample list, a slider the performance
// editor moves), the value is set with the slider's signals blocked and the store-and-send
// routine PrgEditApply runs explicitly; the fill sets every value label itself.
//
// The highlighted box (the name box, or the multisample box armed for a pick) gets its
// normal colours back when the focus leaves the window; the editor's deactivation ends only
// the name box's highlight, so an armed box stays marked while the user works in the
// multisample list.
//
// The program file windows reach the editor through PrgEditor (prgedit.h): show, registered
// once for the whole run by PrgEditorRegister, and the others, which the window registers
// while it is open.
#include "mainwin/childwindow.h"
#include "mainwin/lazypage.h"

#include <QPointer>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace v40 {

class TopMaxScrollBar;
class ValueLabel;
enum class PrgCtl;
enum class PrgEditSlider;
struct PrgEditField;
struct PrgEditView;

class frmEditPrg : public ChildWindow {
    Q_OBJECT
public:
    frmEditPrg();
    ~frmEditPrg() override;

    // ---- Controls (indexes as the window's control arrays) ----
    // BASIC is built with the window, the other pages when they are first shown or reached
    // (LazyPage): their arrays build the page of the control they are asked for.
    QTabWidget* SSTab1 = nullptr;
    std::array<QLineEdit*, 3> BasText{};      // 0 the name, 1 and 2 the multisample boxes
    std::array<TopMaxScrollBar*, 3> BasVScroll{}; // 1, 2 (0 unused); 518 at the top (Value)
    std::array<QComboBox*, 10> BasCombo{};
    std::array<QScrollBar*, 18> BasHScroll{};
    std::array<ValueLabel*, 18> BasLab{};
    QCheckBox* BasCheck = nullptr;
    std::array<QRadioButton*, 2> BasOption{};
    PageArray<QScrollBar*, 80> OscHScroll;
    PageArray<ValueLabel*, 80> OscLab;
    PageArray<QComboBox*, 42> OscCombo;
    PageArray<QCheckBox*, 2> OscCheck;
    PageArray<QRadioButton*, 4> OscOption;
    PageArray<QGroupBox*, 24> OscFrame;    // 12..23, the oscillator-2 pages' frames
    PageArray<QGroupBox*, 3> EffFrame;
    PageArray<QComboBox*, 5> EffCombo;
    PageArray<QCheckBox*, 2> EffCheck;
    PageArray<QScrollBar*, 8> EffHScroll;
    PageArray<ValueLabel*, 8> EffLab;
    PageArray<QLabel*, 8> EffLab1;         // the rows' captions

    // The number 0..518 each multisample box shows beside its text (-1 none).
    std::array<int, 3> MsNumber{-1, -1, -1};

    // ---- Events ----
    void Form_Load() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    void Form_Deactivate();
    // The focus has left the window for another one (not for the multisample list, which
    // serves the armed box, nor for a pop-up or another program, which give it back).
    void Form_LostFocus();
    QSize NaturalSizeTwips() const override;

    // ---- The buffer ----
    void PrgEditFill();
    // The edit pattern of one control: PROGRAM mode (not on EFFECTS), the oscillator select
    // where the field asks for it, the new value into the buffer, PrgEditChanged, the
    // parameter change, and the performance editor closed when this editor is active.
    void PrgEditApply(PrgCtl ctl, int index, int value);

    // ---- Handlers ----
    void BasText_Change(int index);
    void BasText_MouseDown(int index);
    void BasVScroll_Change(int index);
    void BasCombo_Click(int index);
    void BasHScroll_Change(int index);
    void BasCheck_Click();
    void BasOption_Click(int index);
    void OscHScroll_Change(int index);
    void OscCombo_Click(int index);
    void OscCheck_Click(int index);
    void OscOption_Click(int index);
    void EffCombo_Click(int index);
    void EffCheck_Click(int index);
    void EffHScroll_Change(int index);

    // ---- Seams of the neighbouring windows ----
    // The multisample list's pick: entry (0..518) into box MsPickTarget.
    void MsPick(int entry);
    // Ends a pick: both multisample boxes back to their normal colours, MsPickTarget 0.
    void MsPickEnd();
    // The performance editor's move of a slider: the value, its label, the edit.
    void SliderSet(PrgEditSlider which, int index, int value);
    // The option pairs show oscillator osc.
    void OscShow(int osc);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildBasic(QWidget* page);
    void BuildOscA(QWidget* page, int osc);
    void BuildOscB(QWidget* page, int osc);
    void BuildEffects(QWidget* page);
    void Connect();
    // The fill of page p built late (nothing before the window's first fill), the page of a
    // field's control (nullptr: BASIC), and what a view shows on one page.
    void FillPage(int p);
    LazyPage* PageOf(const PrgEditField& field) const;
    void ShowView(const PrgEditView& v, const LazyPage* page);
    void RegisterOps();
    bool Guarded() const;
    void FocusChanged(QWidget* old, QWidget* now);
    void OscLabShow(int index);
    void EffLabShow(int index);
    bool Parallel3() const;
    void IoLayoutApply(int placement);
    void DryWetEnable(int fx, bool on);
    void BoxColours(int box, bool highlighted);
    void PerfCloseIfActive();

    QSize natural_;
    std::array<LazyPage*, 6> pages_{}; // 1..5; BASIC (0) is built with the window
    bool filled_ = false;
    int oscShown_ = 0; // the oscillator the option pairs show (0 none yet)
    std::array<bool, 3> highlighted_{};
    bool inClose_ = false;
};

// The editor window object (one at most).
inline QPointer<ChildWindow> FrmEditPrgInst;

ChildWindow* NewFrmEditPrg();

// Registers PrgEditor.show: creates and shows the editor (its load fills it from the buffer),
// or brings the open one to the front and shows the buffer again. Called once at start (and
// by the tests that open the editor).
void PrgEditorRegister();

} // namespace v40
