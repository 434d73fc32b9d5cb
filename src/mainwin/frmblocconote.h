#pragma once
// The notebook (window kind 33): a free-text pad kept between runs in the notebook file
// "Varudor40-Notebook.txt" (mainwin/notebooktext.h holds the file's rules). The text is read
// when the window opens (a missing file gives an empty notebook and is not created) and
// written when it closes, through a temporary file renamed over the old one, so a failed
// write leaves the old notebook whole. One at a time: Notebook is disabled in the menu bar
// while the window is open.
//
// Only what the 8-bit file can hold can be typed, pasted or dropped, and no more than its
// 32000 bytes. When the file cannot be written, "Disk writing error" titled "Notebook" is
// shown: a close of the notebook alone is then cancelled once, so the text can be copied
// elsewhere, and the next close goes through without writing; during the program's exit the
// exit goes on. When the file cannot be read, the error is shown and the notebook opens
// locked and never writes, so the notes in the file are not replaced by an empty page.
//
// The window keeps its open state (1 open, 2 minimised, 0 closed) in the layout row of its
// kind, where Cascade finds it, and is not reopened at the next start.
#include "mainwin/childwindow.h"

#include <QByteArray>

class QPlainTextEdit;

namespace v40 {

class frmBloccoNote : public ChildWindow {
    Q_OBJECT
public:
    frmBloccoNote();

    QPlainTextEdit* Text1 = nullptr;
    // The record the notebook writes: the text, filled up with blanks to 32000 bytes.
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
    bool readFailed_ = false;  // the file could not be read: never written
    bool writeFailed_ = false; // a close failed to write: the next close only closes
};

} // namespace v40
