#pragma once
// frmStyAB, the factory style lists: Style A (kind 17, the names of factory styles 0..63)
// and Style B (kind 18, 64..127) in four columns. The list is where the arrangement editor
// picks a factory style: a row click while the editor waits for a style (PickStyle) writes
// it into the edited arrangement; otherwise a click does nothing. The two buttons switch the
// instrument's mode. The window holds no style data and sends none.
#include "mainwin/childwindow.h"

class QPushButton;

namespace v40 {

class frmStyAB : public ChildWindow {
    Q_OBJECT
public:
    frmStyAB();
    ~frmStyAB() override;

    QPushButton* CommArrPlay = nullptr;
    QPushButton* CommSongPlay = nullptr;
    QPushButton* CommClose = nullptr;

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override;

    // Every change of the chosen row (mouse, key, code) and a left click on the chosen row.
    void List1_Click();
    void CommArrPlay_Click();
    void CommSongPlay_Click();
    void CommClose_Click();

private:
    void PlaceControls();

    QSize natural_;
};

} // namespace v40
