#pragma once
// The window objects of the numbered and factory windows, the openers that create and show
// them, and the reopening of documents at start.
//
// Every opener hands the window its number and kind through the shared values of
// base/winstate.h (ArrSlot, PrgSlot with PrgWinKind, BsqSlot, GblSlot, ArrABBank, ...),
// then shows the window object of that number: created on first use (through the window
// class's creator, mainwin/windowclasses.h), brought to the front when it is open already.
#include "files/docslots.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

namespace v40 {

class ChildWindow;

// One window object per number (or, for the factory lists, per kind); index as numbered.
inline std::array<QPointer<ChildWindow>, 10> FrmArrUInst;    // 1..9
inline std::array<QPointer<ChildWindow>, 9> FrmArrNewInst;   // 1..8
inline std::array<QPointer<ChildWindow>, 10> FrmPrgUNInst;   // 1..9, kind 21
inline std::array<QPointer<ChildWindow>, 9> FrmPrgNewInst;   // 1..8, kind 22
inline std::array<QPointer<ChildWindow>, 9> FrmStyUNInst;    // 1..8, kind 23
inline std::array<QPointer<ChildWindow>, 9> FrmStyNewInst;   // 1..8, kind 24
inline std::array<QPointer<ChildWindow>, 9> FrmBsqInst;      // 1..8
inline std::array<QPointer<ChildWindow>, 9> FrmGblInst;      // 0..8 (0 is kind 14)
inline std::array<QPointer<ChildWindow>, 4> FrmArrABInst;    // 2..3
inline std::array<QPointer<ChildWindow>, 9> FrmPcgAEInst;    // 4..8
inline std::array<QPointer<ChildWindow>, 11> FrmDrumInst;    // 9..10
inline std::array<QPointer<ChildWindow>, 19> FrmStyABInst;   // 17..18
// The single tool windows the main window's close unloads first.
inline QPointer<ChildWindow> FrmFindID;
inline QPointer<ChildWindow> FrmEditDBArr;
// The message monitor, the MIDI channel window and the on-screen keyboard (one each).
inline QPointer<ChildWindow> FrmMsgExInst;
inline QPointer<ChildWindow> FrmMIDIInst;
inline QPointer<ChildWindow> FrmTastieraInst;
// The user guide viewer, the About box and the notebook (one each).
inline QPointer<ChildWindow> FrmGuidaInst;
inline QPointer<ChildWindow> FrmAboutInst;
inline QPointer<ChildWindow> FrmBloccoNoteInst;
// The multisample list and the performance editor (one each).
inline QPointer<ChildWindow> FrmMultisampleInst;
inline QPointer<ChildWindow> FrmEditPerfInst;

// Shows the window object held in `slot`, creating it with `create` when there is none (or
// the one there has closed). Returns the window. With `inPlaceOf`, a window just closed that
// the one shown stands for, it opens in that one's place without taking the activation or the
// front from the window the user is in (ChildWindow::ShowInPlaceOf).
ChildWindow* ShowChild(QPointer<ChildWindow>& slot, const std::function<ChildWindow*()>& create,
                       ChildWindow* inPlaceOf = nullptr);
// True while the object in `slot` is an open window.
bool ChildOpen(const QPointer<ChildWindow>& slot);

// Shows program window PrgSlot: kind 21 a program file window, any other kind (22) a new
// program window.
void PrgWinShow(int kind);
// Opens the program file of `path` (without extension: .prg, else .pgg) in a new program
// file window. 0 when a window opened, 1 when not (no free number, or the reader refused and
// reported it). Disables File > Open Prg when the last number is taken.
int PrgWinOpen(const QString& path);
// The numbers an Open or Import command holds while its dialog is open (HeldNumbers) for
// arrangement file, style file or program file windows. Every number given back makes the
// family's Open and Import commands available again, as a window's close does: a window
// opened meanwhile may have taken the last number left and disabled them.
HeldNumbers HeldArrNumbers();
HeldNumbers HeldStyNumbers();
HeldNumbers HeldPrgNumbers();
// With the option AutoPrgOpen, opens the program file of the arrangement file being opened
// (ArrFileDir / ArrFileName) unless it is open already.
void ArrAutoPrgOpen();
// Shows the factory arrangement bank ArrABBank (2 or 3) from ArrFileBuf.
void ArrABWinShow();
// The file of arrangement window n has just entered the database (or was listed there):
// the window shows its ID (DBArrID) and keeps it in its row, as its own "+ d40DBArr" does.
void ArrDbIdShow(int n);
// After an arrangement (program) file was sent to the instrument: records it as the file in
// the user memory, points the Arrangement User (Program F/User) window and its View-menu
// item at it, and shows the window again on it when it is open: behind the window the user
// is in, which keeps the activation and the keyboard, unless the user was in the user window
// itself (the end of a transfer never takes the front). A document without a file of
// its own (untitled, or converted from another instrument's file, whose path names that
// source) changes nothing: the user window would otherwise take the source's path as its
// own and its Save would write over the source.
void ArrUserShow(const QByteArray& doc);
void PrgUserShow(const QByteArray& doc);
// The factory program bank PrgWinKind (4..8) and the drum or percussion list (9, 10).
void PrgBankWinOpen();
void DrumWinOpen();

// Reopening at start: the program file windows (rows moved down to close the gaps), the
// backing-sequence windows (in their own numbers), the arrangement file windows (rows moved
// down, each followed by its program file when AutoPrgOpen is on). A file that cannot be
// read is not reopened and its row is closed.
void ReopenProgramWindows();
void ReopenBsqWindows();
void ReopenArrWindows();

} // namespace v40
