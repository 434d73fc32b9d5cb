#pragma once
// The About box (window kind 29): names the program, the instruments it serves and its
// version, and closes with its OK button. One at a time: Help > About is disabled while the
// box is open. It opens at the top left corner of the main window's area and keeps its open
// state (1 open, 0 closed) in the layout row of its kind, where Cascade finds it; it is not
// reopened at the next start.
#include "mainwin/childwindow.h"

class QLabel;
class QPushButton;

namespace v40 {

class frmAbout : public ChildWindow {
    Q_OBJECT
public:
    frmAbout();

    QPushButton* cmdOK = nullptr;
    QLabel* lblTitolo = nullptr;

    void Form_Load() override;
    void Form_Unload() override;
    void cmdOK_Click();
};

} // namespace v40
