#pragma once
// The program edit buffer: the one working copy of a program that the program editor
// (frmEditPrg, kind 32) and the performance editor (frmEditPerf, kind 35) change and send
// parameter by parameter. "Edit" and every click on a program row of a program file window
// load it; it goes back into the window's document only when the user keeps the changes
// (PrgEditStore), and saving the file stays the window's business.
//
// The editors reach the program file windows through the functions below, and the windows
// reach the editors through the operations each editor registers while it is open:
//   PrgEditor   the program editor: show, fill (PrgEditFill), the end of a multisample pick,
//               its caption and its close
//   PerfEditor  the performance editor: its rows refresh (PerfRowsRefresh), its caption
//               (read and set) and its close
// Without an editor the operations do nothing: the fills and refreshes are skipped, a
// caption is "", and a close answers true (nothing held it open).
#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

namespace v40 {

// PrgEditBuf, 417 bytes (1-based positions):
//   1..172    the PrgRecord being edited (bytes no control edits are carried unchanged)
//   173       the kind of the source window (21 program file, 22 new program file)
//   174       the record's index in the source file (0..63)
//   175       the source window's number (WinNo, 1..9)
//   176       a blank
//   177       the source's .pgg flag (0 a .prg file, any other value a .pgg file)
//   178..417  the source file's name (no folder, no extension), blank padded
constexpr int PrgEditBufLen = 417;
constexpr int PrgEditBufKindPos = 173;
constexpr int PrgEditBufIndexPos = 174;
constexpr int PrgEditBufWinNoPos = 175;
constexpr int PrgEditBufPggPos = 177;
constexpr int PrgEditBufFileNamePos = 178;
// The captions show at most this many characters of the file name.
constexpr int PrgEditCaptionNameLen = 24;

inline QByteArray PrgEditBuf(PrgEditBufLen, ' ');
// True once an editor changed the buffer since it was loaded or stored.
inline bool PrgEditChanged = false;

// The performance editor's values as loaded: for each of its 11 slots the byte of
// oscillator 1 (column 0) and of oscillator 2 (column 1). PerfOrigByte gives the record
// byte each entry is taken from.
constexpr int PerfSlotCount = 11;
inline std::array<std::array<int, 2>, PerfSlotCount> PerfOrigValues{};
constexpr std::array<std::array<int, 2>, PerfSlotCount> PerfOrigByte = {{
    {53, 100}, {58, 105}, {61, 108}, {79, 126}, {71, 118}, {73, 120},
    {64, 111}, {145, 146}, {85, 132}, {76, 123}, {147, 148},
}};

// Loads program n (0..63) of a program file window's document with its edit context, fills
// PerfOrigValues and, while the performance editor is open, refreshes its rows. Sends
// nothing, fills no program editor and leaves PrgEditChanged alone. Nothing happens for an
// n outside 0..63.
void PrgEditBufLoad(const QByteArray& doc, int n);
// True when the buffer holds a program of the window of this kind and number.
bool PrgEditBufIsFrom(int kind, int winNo);
// The source file's name as the captions show it (at most 24 characters) and its
// extension ("prg" or "pgg"), of PrgEditBuf or of a buffer laid out as it is.
QString PrgEditFileName();
QString PrgEditFileExt();
QString PrgEditFileNameOf(const QByteArray& buf);
QString PrgEditFileExtOf(const QByteArray& buf);

// Writes the buffer back into its source window: the record, the document's changed mark
// (7) and the row's name; PrgEditChanged becomes false. 0 when stored. 1 when nothing was
// stored: the document is read only ("Read only file", titled with the program editor's
// caption while it is open, else the performance editor's), or no open window of the
// buffer's kind and number holds the program.
int PrgEditStore();

// The row click of a program file window on a program of its own (not empty, not a
// reference), as far as the editors are concerned: with an editor open, the keep-changes
// question (MsgYesNo 4, titled with that editor's caption; Yes stores), then the buffer is
// loaded with program n of `doc` and the open editors show it; with no editor open the
// buffer is only loaded, and nothing is asked. `doc` may be the window's own document: it is
// read after the store.
void PrgEditRowChange(const QByteArray& doc, int n);

// ---- The program editor's selection and pick ----

// The oscillator last selected on the instrument by the editors (parameter 2, 0): 1 or 2.
inline int CurOsc = 1;
// True while the program editor shows the buffer in its controls (PrgEditFill): its
// handlers store and send nothing then.
inline bool PrgFilling = false;
// The multisample box of the program editor that waits for a pick from the multisample
// list: 1 oscillator 1, 2 oscillator 2, 0 none. The editor arms and ends it; the list reads it.
inline int MsPickTarget = 0;

// Selects oscillator osc (1 or 2) on the instrument: CurOsc, the editor's three option pairs
// while it is open, then the parameter (2, 0) with osc - 1, sent on every call. Changes
// neither the buffer nor PrgEditChanged.
void PrgEditOscSelect(int osc);

// ---- The editors' operations ----

// The sliders the performance editor moves in the open program editor.
enum class PrgEditSlider { Osc, Eff };

struct PrgEditorOps {
    std::function<void()> show;       // creates and shows the editor; its load fills it
    std::function<void()> fill;       // PrgEditFill: shows the buffer, sends nothing
    std::function<void()> pickEnd;    // ends a multisample pick (boxes back to normal)
    std::function<QString()> caption;
    std::function<bool()> close;      // closes with the editor's own question; false: cancelled
    std::function<void(int)> oscShow; // the three option pairs show oscillator 1 or 2
    std::function<void(int)> msPick;  // the multisample list's pick: an entry index 0..518
    std::function<int(int)> msNumber; // the multisample box k (1, 2) shows: 0..518, -1 none
    // Sets OscHScroll or EffHScroll (index) to a value, then stores and sends it as an edit
    // of that slider does, also when the slider showed that value already.
    std::function<void(PrgEditSlider, int, int)> sliderSet;
};
inline PrgEditorOps PrgEditor;

// The multisample list (window kind 34) as the program editor reaches it, registered by the
// list's own module: show opens the list or brings its window to the front; preselect starts
// its one-shot timer, whose tick selects the entry of box MsPickTarget (PrgEditMsNumber).
// Without the list both do nothing, and a click on a multisample box only arms the pick.
struct MsListOps {
    std::function<void()> show;
    std::function<void()> preselect;
};
inline MsListOps MsList;
void MsListShow();
void MsListPreselect();

// The multisample list's pick: entry (0..518) becomes the multisample of box MsPickTarget,
// stored and sent as an edit of that box; nothing without an open editor, a target or for
// an entry outside 0..518. A pick of the entry the box shows stores and sends it again, so
// the list's pre-selection should select its row without calling this.
void PrgEditMsPick(int entry);
// The multisample box k (1, 2) of the open editor: 0..518, -1 none or no editor.
int PrgEditMsNumber(int k);
// The performance editor's moves in the open program editor (PrgEditorOps::sliderSet);
// nothing without the editor.
void PrgEditSliderSet(PrgEditSlider which, int index, int value);

struct PerfEditorOps {
    std::function<void()> rowsRefresh; // PerfRowsRefresh: shows the buffer, sends nothing
    std::function<QString()> caption;
    std::function<void(const QString&)> setCaption;
    std::function<bool()> close;       // closes with the editor's own question; false: cancelled
};
inline PerfEditorOps PerfEditor;

void PrgEditShow();
void PrgEditFill();
void PrgEditPickEnd();
QString PrgEditCaption();
bool PrgEditClose();
void PerfRowsRefresh();
QString PerfEditCaption();
bool PerfEditClose();
// The performance editor's caption for the program in the buffer:
// "Edit Performance  " file name "." ext " / " program name.
QString PerfEditCaptionOf();
// Sets the open performance editor's caption to PerfEditCaptionOf().
void PerfEditCaptionShow();

} // namespace v40
