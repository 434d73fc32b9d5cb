#pragma once
// The arrangement editor (frmEditArr, kind 13) as the arrangement file windows reach it: the
// edit buffer, the editor's flags, the building of the buffer from a row of a window's
// document, and the editor's operations the windows call (show, refill, store back, close).
//
// The editor window registers its operations in ArrEditor while it exists; without an
// editor they do nothing: ArrEditStore answers 1 (nothing stored) and ArrEditClose true.
#include "files/stymerge.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace v40 {

// ArrEditBuf, 567 bytes (1-based positions as below):
//   1..164     the ArrRecord being edited
//   165..180   the display name of its style, blank padded
//   181+16t..  the display name of track t's user program (bank 3), blank padded
//   325        the kind of the source window (19)
//   326        the arrangement's index in its file (0..63)
//   327        the source window's number (WinNo)
//   330..567   the file name of the source document, blank padded
constexpr int ArrEditBufLen = 567;
constexpr int ArrEditBufKindPos = 325;
constexpr int ArrEditBufIndexPos = 326;
constexpr int ArrEditBufWinNoPos = 327;
constexpr int ArrEditBufStyleNamePos = 165;
constexpr int ArrEditBufPrgNamePos = 181; // + 16t
constexpr int ArrEditBufFileNamePos = 330;

inline QByteArray ArrEditBuf(ArrEditBufLen, ' ');
// True while the editor is open.
inline bool ArrEditOpen = false;
// True after an edit of the buffer not yet stored back (a fill clears it).
inline bool ArrEditChanged = false;
// True while the editor shows the buffer in its controls: its change handlers do nothing.
inline bool ArrEditFilling = false;

// Fills ArrEditBuf from arrangement n (0..63) of an arrangement window's document: the
// record, the style's display name (a user style by its name in the companion style block,
// or "UserStyle" and its number when the document holds no companion style file), the
// names of the user programs of the tracks (from the companion program file, or "UserPrg"
// and the number when there is none; empty for an empty or reference record), the source
// (kind, index, window number) and the file name.
void ArrEditBufBuild(const QByteArray& doc, int n);
// True when the buffer was built from arrangement file window number winNo.
bool ArrEditBufIsFrom(int winNo);

// A save of arrangement file window winNo put styles of its block into other entries of its
// style file (files/stymerge.h), and pointed the window's arrangements at them: an arrangement
// the buffer holds from that window follows its style there, its style label with it.
void ArrEditStyMoved(int winNo, const std::vector<StyMove>& moved);

// The editor window's operations, registered by the editor while it is open.
struct ArrEditorOps {
    std::function<void()> show;     // shows the editor, which fills itself from the buffer
    std::function<void()> fill;     // shows the buffer in the open editor
    std::function<int()> store;     // writes the buffer back: 0 stored, 1 refused (read only)
    std::function<bool()> close;    // closes the editor with its own question; false: cancelled
    std::function<QString()> caption;
    // A pick's texts: editor text field i (1 the style, 2 + 2t a program, 3 + 2t its bank)
    // and the style label.
    std::function<void(int field, const QString& text)> fieldText;
    std::function<void(const QString& text)> styleLabel;
};
inline ArrEditorOps ArrEditor;

void ArrEditShow();
void ArrEditFill();
int ArrEditStore();
bool ArrEditClose();
QString ArrEditCaption();

// The picks of the list windows while the editor waits for one (arrpick.h): row r of the
// style list (kinds 17, 18, 23) or program list (kinds 4..10, 21, 22) whose document is
// `doc` goes into the edited arrangement and shows in the editor; a style while PickStyle
// is on, a program into the track of the highlighted program field while PickPrg is on.
// Nothing is sent. A pick written sets ArrEditChanged (the caller sets it too, and a
// program list then selects the program on the instrument).
void ArrEditStySet(int r, const QByteArray& doc);
void ArrEditPartPrgSet(int r, const QByteArray& doc);

// The keep-changes question of "Load Arrang": while the open editor holds changes, MsgYesNo
// code 2 titled with the editor's caption; Yes stores them back. No leaves them in the editor,
// which goes on holding them (a later question asks again).
void ArrEditKeepQuestion();
// The same question when a row click is about to load another arrangement into the open
// editor: whatever the answer, the changes asked about are settled (the clicked row takes
// their place), so the click asks about them once even when its bank leaves in between. Only
// changes made after the answer make the question come again.
void ArrEditRowQuestion();

} // namespace v40
