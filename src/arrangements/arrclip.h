#pragma once
// Paste and Cut of arrangements (arrangement file and new arrangement windows, kinds 19 and
// 20) and of styles (style windows, kinds 23 and 24), as functions over documents: the
// clipboard copy (ClipData) and the target window's document and list go in; the changed
// document, the rewritten list rows, the messages and what the window's buttons and boxes
// show come out. The windows apply them (frmArrU, frmArrNew, frmStyUN).
//
// An arrangement paste fills empty rows from the first selected row on with the marked
// entries of the copy; an arrangement that uses a user style brings the style along into the
// target's companion style block, or is pointed at a style of the same name there. A cut
// empties the selected records; the last arrangement that used a user style empties that
// style too. A style paste replaces target entries from the first selected one on; a style
// cut puts the built-in empty style in place.
#include "mainwin/clipboard.h"

#include <QByteArray>
#include <set>

namespace v40 {

// The messages' titles: "File .sty assente" (both languages), text 83 "Paste Arrangement/s"
// and text 120 "Paste Style".
inline const QString StyMissingTitle = QStringLiteral("File .sty assente");

struct ArrPasteResult : ClipEdit {
    bool loadArr = false; // "Load Arrang" becomes enabled
    bool loadSty = false; // "Load Styles" becomes enabled (a style was copied in)
};
// `clip` the copy (kinds 2, 3, 19, 20), `doc` and `list` the target (19, 20).
ArrPasteResult ArrPaste(const QByteArray& clip, const QByteArray& doc, const ClipList& list);

struct ArrCutResult : ClipEdit {
    bool anyArrangement = false; // some record is left: "Load Arrang" (and "Edit") stay
    int loadSty = -1;            // "Load Styles": -1 unchanged (no style block), 0 off, 1 on
    bool styEmptied = false;     // a user style was emptied in the companion block
};
// Cuts the rows whose cell marks the Copy just before has set in `doc`; `list` gives the
// rows' texts.
ArrCutResult ArrCut(const QByteArray& doc, const ClipList& list);

// A style window's boxes after a paste or cut: for each entry changed, its new length and its
// group's size.
struct StyBoxChange {
    int entry;
    int entryLen;
    int groupSize;
};
struct StyEditResult : ClipEdit {
    std::vector<StyBoxChange> boxes;
    int fileLen = 0; // Text3: the style file's length
};
// `clip` the copy (kinds 23, 24), `doc` and `list` the target style window.
StyEditResult StyPaste(const QByteArray& clip, const QByteArray& doc, const ClipList& list);
// Empties the entries of the selected rows of `list` in the style window's `doc`.
StyEditResult StyCut(const QByteArray& doc, const ClipList& list);

// An arrangement document whose companion style block a style window opened by Show Styles
// changed: its block replaced by `block` and its style block marked changed; a block that
// holds a named style again makes the style file the user's again (StyLinked 1 becomes 2).
QByteArray ArrDocWithStyBlock(const QByteArray& arrDoc, const QByteArray& block);

} // namespace v40
