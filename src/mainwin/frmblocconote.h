#pragma once
// The notebook (window kind 33): a free-text pad kept between runs in the notebook file
// "Varudor40-Notebook.txt" (mainwin/notebooktext.h holds the file's rules). The text is read
// when the window opens (a missing file gives an empty notebook and is not created) and
// written when it closes, through a temporary file renamed over the old one, so a failed
// write leaves the old notebook whole. One at a time: Notebook is disabled in the menu bar
// while the window is open.
//
// Only what the 8-bit file can hold can be typed, pasted or dropped, and no more than its
// 32000 bytes. A file written elsewhere keeps its line ends (LF or lone CR ones too) and its
// no-break spaces, and a close without a change of the text writes nothing, so opening and
// closing the notebook never changes its file. A text longer than the record (a file longer
// than that, edited elsewhere) is shown whole; once changed it is written only when it fits,
// else a close says by how many bytes it is too long. When the file cannot be written (or the
// text does not fit) the close shows why, titled "Notebook": a close of the notebook alone is
// then cancelled once, so the text can be shortened or copied elsewhere; every later close
// tries again, and the next one that fails goes through; during the program's exit the exit
// goes on. When the file cannot be read (or is above 16 MiB), the error is shown and the
// notebook opens locked and never writes, so the notes in the file are not replaced.
//
// The window keeps its open state (1 open, 2 minimised, 0 closed) in the layout row of its
// kind, where Cascade finds it, and is not reopened at the next start.
#include "mainwin/childwindow.h"
#include "mainwin/notebooktext.h"

#include <QByteArray>

class QPlainTextEdit;

namespace v40 {

class frmBloccoNote : public ChildWindow {
    Q_OBJECT
public:
    frmBloccoNote();

    QPlainTextEdit* Text1 = nullptr;
    // The record the notebook writes: the text, filled up with blanks to 32000 bytes (longer
    // when the text does not fit).
    QByteArray NotebookText;

    void Form_Load() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    // Every change of the text: NotebookText follows it.
    void Text1_Change();
    // The natural size of the window: the frame around the design's text field.
    QSize NaturalSizeTwips() const override;

private:
    // After a close that could not save: false (the window stays open) the first time.
    bool closeAfterFailedSave();

    bool readFailed_ = false; // the file could not be read: never written
    bool keptOpen_ = false;   // a close that could not save kept the window open once
    QString loadedText_;      // the text as read or last written
    QByteArray lineEnd_ = NotebookCrLf;
};

// The text of the notebook's box, every byte of the 8-bit file kept (a no-break space too),
// with "\n" line ends.
QString NotebookBoxText(const QPlainTextEdit* box);

} // namespace v40
