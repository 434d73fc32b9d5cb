#pragma once
// The user guide viewer (window kind 28): the guide of the language of the run in a read-only
// text field of Courier New 10. A double-click on a line of the guide's contents jumps to the
// chapter heading that repeats the line (mainwin/guidetext.h): the caret goes there and the
// heading becomes the first visible line.
//
// Help > User's Guide reads the guide file into GuideText and shows the window; the window
// takes the text once, when it loads, and blanks GuideText. The window opens at the top left
// corner of the main window's area, 9600 twips wide and as high as the area; it keeps its
// open state (1 open, 2 minimised, 0 closed) in the layout row of its kind, where Cascade
// finds it, and is not reopened at the next start.
#include "mainwin/childwindow.h"

#include <QString>

class QPlainTextEdit;

namespace v40 {

// The guide as Help > User's Guide read it, for the viewer's load.
inline QString GuideText;

class frmGuida : public ChildWindow {
    Q_OBJECT
public:
    frmGuida();

    QPlainTextEdit* Text1 = nullptr;

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload() override;
    // The jump from the line under the double-click (the selection it made) to its heading.
    void Text1_DblClick();
    // The number of whole text lines the text field shows.
    int VisibleLines() const;
};

} // namespace v40
