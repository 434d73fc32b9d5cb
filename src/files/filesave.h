#pragma once
// Writing a document window's file image back. DocSave writes it to the file the document
// came from (File > Save, and the close question of the document windows); DocSaveAs asks
// for a name with the Save As dialog and writes it there (File > Save file as, and Save of a
// document never saved); ArrSaveOnClose is the save of an arrangement file window when it
// closes. Beside the main file they keep an arrangement's companion style file (DocPath with
// ".sty") and a program file's twin (the other of .prg and .pgg) in step with the document.
//
// Each works on a copy of the document and answers with the document the window is to keep
// (flags cleared, the new path after a Save As, the style block as it was written); the
// window stores it back (mainwin/windowsave.h does that for a child window). Every write
// goes through the safe write (files/safewrite.h): a failed write leaves the old file whole,
// and the document keeps its modified flags.
#include "files/fileio.h"
#include "files/stymerge.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace v40 {

// What a document window knows of its files beyond its document.
struct DocFileState {
    // The file last written for the document, as named on disk; Save writes this name again
    // while it is the document's file (same path without extension, same extension in any
    // case), and otherwise looks the extension up in any case (files/fileio.h).
    QString file;
    // An arrangement window's companion style file that existed but could not be read when
    // the window opened (and the style window Show Styles opens on its block): no save writes
    // over it or deletes it. Empty when there is none.
    QString styKept;
    // What the style file the window shows (StyFileShown: an arrangement window's companion, a
    // style window's own file) held when the window last read or wrote it: taken when the
    // window read it at its open (or found none there), again by every save that wrote or
    // deleted it, and when the window followed another window's save (StyFileFollow). A file
    // there that holds anything else now has changed on disk since (a style saved into it
    // from another window, a file copied in, one that appeared where none was): no save
    // deletes it, and a save brings into it only the styles the window changed
    // (files/stymerge.h). As it starts (no file seen), every file there counts as changed. An
    // empty file holds nothing to lose: like no file, it never counts as changed (the style
    // reader takes it for none).
    FileContent styContent;
    // The window's style block as it stood then (the file read, the template where none was,
    // the block written): the entries of the window's block that differ from it are the
    // styles the window changed. Empty when unknown: every named style of the window's
    // counts as changed.
    QByteArray styBlock;
};

// The result of a save.
struct SaveOutcome {
    int result = 1;           // 0 saved (DocSave: also "nothing to save for this kind");
                              // 1 not saved: cancelled, refused or a write error reported
    QByteArray doc;           // the document the window keeps from now on
    DocFileState files;       // the window's file state from now on
    bool pathChanged = false; // a Save As gave the document a new path: the window's caption,
                              // its open-document row and the main menus follow it
    // The window's block is now the file's, other than the one it showed: an arrangement
    // window's save brought its style changes into a companion that changed on disk since, or
    // took the file's block (styles saved there meanwhile included), and its style box and a
    // style window showing the block follow it; its arrangements that play a style the save
    // put into another entry point at that entry (styMoved), and so must an arrangement the
    // editor holds. A style window holds its block as written (trimmed, merged).
    bool styTaken = false;
    std::vector<StyMove> styMoved;
    // The style file the save left in step with the window (written, or found holding the
    // window's styles already): every other window showing it follows it (StyFileFollow).
    // Empty when the save left no style file so.
    QString styFile;
};

// The filters of the Save As dialog, indexes 1..6.
extern const QString SaveAsFilterList;
enum SaveKind : int {
    SaveArr = 1,
    SaveSty = 2,
    SavePrg = 3,
    SavePgg = 4,
    SaveGbl = 5,
    SaveAll = 6,
};

// Saves to the document's own file by its kind: 19 and 20 the .arr and the companion style
// file, 21 (31; 22 once saved under a name) the .prg or .pgg with its twin deleted, 23 (24
// once saved) the .sty, 25 the .gbl; any other kind writes nothing (result 0). An arrangement
// file window (19) writes its style block whenever it has one (StyLinked 1 or 2); a new
// arrangement window (20) a block of its own (2), and otherwise deletes a companion that
// holds just the template. Into a style file that changed on disk since the window last read
// or wrote it (its bytes differ, or it appeared where none was; another window's save, a file
// copied in) go only the styles the window changed (the entries of its block that differ from
// the block it last read or wrote; an arrangement window's only with StyModified), every
// other style staying as on disk (files/stymerge.h): an arrangement window's arrangements then
// play the styles the file holds; a style window's style that finds another saved into its
// entry goes beside it, and the user is told where (ErrMsg 42, and 43 for a style it emptied
// that another save filled, which stays). A window without style changes of its own takes
// the file's block. Either way the window holds what the file holds once saved (a style
// window its block as written, trimmed), and so does every other window showing the file,
// unless it holds style changes of its own (StyFileFollow). A companion that holds the styles
// a save would write already is not written, so a read-only one stops nothing. A style file
// that changed on disk into one no style reader takes, or that cannot be read now, takes no
// styles it did not hold: the save is refused (ErrMsg 4 naming it, or the read's message),
// as it is when a style of the window's finds no place in the file beside the styles saved
// there (no free entry: 3; none whose group has room: 36). A document never saved
// (DocUntitled 1) goes through DocSaveAs. Errors are shown through FileErrReport (a read-only
// file: ErrMsg 17; a full disk: 19, tried again), titled "Saving " and the name of the file
// that failed; a write-protected file is neither written over nor deleted (17 too), in every
// save here.
//
// An arrangement window's .arr and companion are saved as a pair, in every save here: what
// the companion takes is worked out from the file as it is before anything is written; a
// companion or .arr that must be changed but is write-protected refuses the save then (17,
// once). A companion that is written goes first, then the .arr: a program that dies between
// the two leaves the old .arr beside the new companion, whose added styles lie in entries the
// old .arr does not play (entries the window emptied or filled anew play what the companion
// holds there now). A companion that is deleted goes after the .arr: the new .arr plays none
// of its styles. When the second step fails, the first file is put back as it was (none where
// there was none; through a link, the file it points to) before the failure is shown, and a
// failure tried again writes both again. So whenever a box waits on the user the two files on
// disk are a pair, a failed save leaves both as they were, and the window keeps its modified
// marks (result 1). A first file that is there but cannot be read whole could not be put
// back: such a save is refused before anything is written, with the message of the read error
// (FileErrReport). Styles the window changed cannot be saved beside a companion that could not
// be read (DocFileState::styKept): the save is refused with ErrMsg 4 naming that file; nor
// does a style window on such a file (opened by Show Styles) replace it.
SaveOutcome DocSave(const QByteArray& doc, const DocFileState& files = {});

// The Save As dialog with the filter and name proposed for the document's kind; writes the
// format of the filter left selected when it fits the kind (arrangement windows: the
// arrangement filter, and the style filter for their companion block; style windows: styles;
// program windows: either program filter, written with the document's own extension; global
// windows: global). Cancel, an empty name, "All files" or a filter of another kind write
// nothing and give 1; so does the style filter of an arrangement window whose arrangements
// are changed (the block is written and the path taken, the arrangements stay unsaved). The
// file written is the chosen name with the format's extension; when that, or a program
// file's twin the save deletes, or a companion style file it writes under a new name, is
// another existing file than the name the dialog returned, the overwrite question is asked
// for it, and No writes nothing (1).
// An arrangement window's .arr goes with its block of the file's own (StyLinked 2) as the
// companion of the new name, the two saved as a pair as in DocSave (a failed companion leaves
// no new .arr and the window as it was). Onto the window's own .arr the companion is kept as
// DocSave keeps it: into one that changed on disk since go only the styles the window
// changed; so does the Styles filter onto the window's own style file (a style window's file,
// an arrangement window's companion). Errors are shown titled "Saving " and the name of the
// file that failed: a read-only file 17, a full disk 19 and a disk that is not ready 28 (each
// tried again), any other 29.
SaveOutcome DocSaveAs(const QByteArray& doc, const DocFileState& files = {});

// The close save of an arrangement file window (its close question answered Yes): the .arr
// is written; with the template block (StyLinked 1, as after the last named style was cut
// with its last arrangement) the companion style file is deleted, so the cut styles do not
// come back on reopening, unless it changed on disk since the window saw it: then the
// window's changes go into it as DocSave brings them; with a block of the file's own (2) the
// companion is written only when the window changed its styles (StyModified), as DocSave
// writes it; otherwise it is not touched (a read-only companion does not stop a close that
// changed arrangements only). The pair as DocSave; messages as DocSaveAs.
SaveOutcome ArrSaveOnClose(const QByteArray& doc, const DocFileState& files = {});

// The style file a window's document shows: a style window's own file; an arrangement
// window's companion (its path with ".sty") while it holds a style block. Empty for a document
// never saved, or one without such a file.
QString StyFileShown(const QByteArray& doc);

// A window showing a style file that another window's save left as it is now.
struct StyFollow {
    bool shown = false; // the window takes `doc` and `files` and shows its block anew
    QByteArray doc;
    DocFileState files;
};
// What the window of `doc` and `files` holds once another window's save changed `savedFile`:
// nothing changes unless the document shows that file (StyFileShown, the same file on disk)
// and the file, as it is now, is one a style reader takes and not the one the window last
// read or wrote. Then a window whose block holds the file's styles is in step with it, its
// style changes all saved; a window without style changes of its own takes the file's block
// (an arrangement window's block is the file's own from then on); a window with changes of its
// own keeps them, and its save brings them into the file (files/stymerge.h).
StyFollow StyFileFollow(const QByteArray& doc, const DocFileState& files, const QString& savedFile);

} // namespace v40
