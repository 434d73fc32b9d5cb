#pragma once
// frmEditArr, the arrangement editor (kind 13, one at most): one arrangement of an
// arrangement file window in the edit buffer (arredit.h), shown on two pages (the general
// fields, the effects, the switches and the nine tracks). Every edit writes the buffer at
// once and, where the instrument has a parameter for it, sends the parameter change; the
// file window's document changes only when the user keeps the changes (store-back). A click
// on the style field or a track's program field arms a pick from a style or program list
// (base/arrpick.h). The fields' logic is in arreditmap.h; this window only applies it.
//
// The file windows reach the editor through the operations of ArrEditor: show (registered
// once for the whole run by ArrEditorRegister) and the others, which the window registers
// while it is open.
#include "mainwin/childwindow.h"
#include "mainwin/lazypage.h"
#include "mainwin/windesign.h"

#include <QPointer>
#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace v40 {

class TopMaxScrollBar;
class ValueLabel;
enum class ArrEditCtl;
struct ArrButtonPaint;
struct ArrEditTrackView;

class frmEditArr : public ChildWindow {
    Q_OBJECT
public:
    frmEditArr();
    ~frmEditArr() override;

    // ---- Controls (indexes as the window's control arrays) ----
    // The first page is built with the window, the second (the tracks from ACC1 on) when it
    // is first shown or reached (LazyPage): the arrays of the tracks' controls build it when
    // asked for one of its controls.
    QTabWidget* SSTab1 = nullptr;
    PageArray<QLineEdit*, 20> Text1;             // 0 name, 1 style, 2 + 2t program, 3 + 2t bank
    std::array<QComboBox*, 10> Combo1{};
    PageArray<QComboBox*, 54> Combo2;            // 6t + field kind
    std::array<QCheckBox*, 10> Check1{};
    std::array<QScrollBar*, 2> HScroll1{};       // 0 split point, 1 drum map
    PageArray<TopMaxScrollBar*, 19> VScroll1;    // 0 tempo, 1 + 2t volume, 2 + 2t pan (Value)
    std::array<ValueLabel*, 5> Label1{};         // 0 tempo, 3 split note, 4 drum map
    PageArray<ValueLabel*, 19> Label2;           // 1 + 2t volume, 2 + 2t pan
    QLabel* StyleLabel = nullptr;                // Label(1): "Style (A11)"
    std::array<QComboBox*, 2> EffCombo{};
    std::array<QLabel*, 2> EffLab1{};
    std::array<QPushButton*, 2> EffComm{};
    PageArray<FlatButton*, 9> CommM;
    PageArray<FlatButton*, 9> CommS;
    PageArray<CaptionFrame*, 13> Frames;            // General .. LOWER, the frames of a mouse press

    // ---- Events ----
    void Form_Load() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override;

    // ---- The buffer ----
    void ArrEditFill();
    // 0 stored into the source window's document, 1 refused (read only) or no source.
    int ArrEditStore();
    void ArrEditNoteName(int note);

    // ---- Handlers ----
    void Combo1_Click(int index);
    void Combo2_Click(int index);
    void Check1_Click(int index);
    void HScroll1_Change(int index);
    void VScroll1_Change(int index);
    void EffCombo_Click(int index);
    void EffComm_Click(int index);
    void CommM_Click(int index);
    void CommS_Click(int index);
    void Text1_Change(int index);
    void Text1_Click(int index);
    // Type-ahead: a typed text equal to an entry (case aside) selects that entry.
    void Combo1_Change(int index);
    void Combo2_Change(int index);

    // ---- Picks ----
    void ArrEditPartSelect(int i);
    void ArrEditPartDeselect();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void MakeFrame(int f, QWidget* page);
    void BuildTrackFrame(CaptionFrame* frame, int t);
    void ConnectTrack(int t);
    // The second page: made, and filled from the buffer (nothing before the window's first
    // fill).
    void BuildSecondPage();
    void FillSecondPage();
    void FillTrack(const ArrEditTrackView& tv, int t);
    // The M and S buttons' colours after a mute or solo click.
    void ShowButtonColours(const std::vector<ArrButtonPaint>& paint);
    // The common rules of the change handlers, then the edit of the table.
    void Edit(ArrEditCtl ctl, int index, int value);
    QLabel* ValueLabelOf(ArrEditCtl ctl, int index) const;
    void PaintButton(FlatButton* button, int colour);
    void TypeAhead(QComboBox* box);
    void RegisterOps();

    QSize natural_;
    LazyPage* second_ = nullptr;
    bool filled_ = false;
    std::array<std::array<int, 9>, 2> buttonColours_{}; // of the M (0) and S (1) buttons, 0 the face
};

// The editor window object (one at most).
inline QPointer<ChildWindow> FrmEditArrInst;

ChildWindow* NewFrmEditArr();

// Registers ArrEditor.show: creates and shows the editor, or brings the open one to the front
// and shows the buffer again. Called once at start (and by the tests that open the editor).
void ArrEditorRegister();

} // namespace v40
