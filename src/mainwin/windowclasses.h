#pragma once
// The creators of the child window classes the openers show (mainwin/openers.h). Each
// creates a new, not yet loaded window of its class; the window's Form_Load reads the number
// and kind its opener handed over (base/winstate.h) and the file buffers of the readers
// (files/filestate.h). A class defines its creator beside its window.
namespace v40 {

class ChildWindow;

ChildWindow* NewFrmArrU();     // arrangement file window ArrSlot (1..9), kind 19
ChildWindow* NewFrmArrNew();   // new arrangement window ArrNewSlot, kind 20
ChildWindow* NewFrmPrgUN();    // program window PrgSlot of kind PrgWinKind (21, 22)
ChildWindow* NewFrmStyUN();    // style window: new StyNewSlot (24), else file StySlot (23)
ChildWindow* NewFrmGbl();      // global window GblSlot: 0 the instrument's (14), else a file (25)
ChildWindow* NewFrmBsq();      // backing-sequence window BsqSlot, kind 26
ChildWindow* NewFrmArrAB();    // factory arrangement bank ArrABBank (2, 3)
ChildWindow* NewFrmPcgAE();    // factory program bank PrgWinKind (4..8)
ChildWindow* NewFrmDrum();     // drum or percussion list PrgWinKind (9, 10)
ChildWindow* NewFrmStyAB();    // factory style list StyABKind (17, 18)
ChildWindow* NewFrmMsgEx();    // the message monitor, kind 16 (mainwin/frmmsgex.h)
ChildWindow* NewFrmMIDI();     // the MIDI channel window, no kind (mainwin/frmmidi.h)
ChildWindow* NewFrmTastiera(); // the on-screen keyboard, kind 15 (mainwin/frmtastiera.h)
ChildWindow* NewFrmFindID();   // the find by ID, kind 11 (dbarr/frmfindid.h)
ChildWindow* NewFrmEditDBArr(); // the arrangement database editor, kind 12 (dbarr/frmeditdbarr.h)
ChildWindow* NewFrmGuida();    // the user guide viewer, kind 28 (mainwin/frmguida.h)
ChildWindow* NewFrmAbout();    // the About box, kind 29 (mainwin/frmabout.h)
ChildWindow* NewFrmBloccoNote(); // the notebook, kind 33 (mainwin/frmblocconote.h)
ChildWindow* NewFrmMultisample(); // the multisample list, kind 34
ChildWindow* NewFrmEditPerf();   // the performance editor, kind 35, on the active program row

} // namespace v40
