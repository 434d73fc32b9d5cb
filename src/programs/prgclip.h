#pragma once
// Paste and Cut of programs in the program file and new program windows (kinds 21, 22), as
// functions over documents: the clipboard copy (ClipData) and the target window's document
// and list go in; the changed document, the rewritten list rows and whether "Load Prog" is
// offered come out. A program copied from another program file is pasted as it is (a
// program reference too); one copied from a factory bank A..E becomes a program reference
// record. Afterwards the file is a .pgg file ("KPGG") while some record is a reference, else
// a .prg file ("KORG").
#include "mainwin/clipboard.h"

namespace v40 {

struct PrgEditResult : ClipEdit {
    int loadPrg = -1; // "Load Prog": -1 unchanged, 0 off, 1 on
};
// `clip` the copy (kinds 4..8, 21, 22), `doc` and `list` the target (21, 22).
PrgEditResult PrgPaste(const QByteArray& clip, const QByteArray& doc, const ClipList& list);
// Cuts the rows whose cell marks the Copy just before has set in `doc`.
PrgEditResult PrgCut(const QByteArray& doc);

} // namespace v40
