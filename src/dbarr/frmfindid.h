#pragma once
// frmFindID, the find by ID (kind 11, one window): the user types a full arrangement ID (the
// file's ID followed by the list number "11".."88") and OK or Enter finds it. IDs 1 and 2
// are the factory banks A and B, 3..999 a file of the database "d40DBArr".
//
// OK shows "Opening ID =<text>" and the next tick of Timer runs the search (ArrFindByID). It
// sets the find flags (FindIDFileID, FindIDArrIndex, FindIDActive, files/dbarr.h) and hands
// the rest to the window that completes the find: the factory bank window selects the row on
// screen and on the instrument; a file is opened in a new arrangement file window (a window
// already showing it, normal or minimised, is closed first), which selects the row and runs
// its find chain (the Load options, then the select). Every refusal ends the find.
//
// The window keeps its design size; its layout row stores its place and state.
#include "mainwin/childwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace v40 {

class frmFindID : public ChildWindow {
    Q_OBJECT
public:
    frmFindID();
    ~frmFindID() override;

    // ---- Controls ----
    QLineEdit* Text1 = nullptr; // the ID, at most 5 characters
    QLabel* Label1 = nullptr;   // "ID"
    QPushButton* CommOK = nullptr;
    CommandTimer Timer; // the search one tick after OK

    // ---- Events ----
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override;

    // Brings the window to the front with the ID selected, ready to be typed over.
    void IDTextSelect();
    void Text1_KeyDown(int key);
    void CommOK_Click();
    void Timer_Timer();
    // The search itself; every end clears the status text.
    void ArrFindByID();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FindInBank(int kind);
    void FindInDatabase(const QString& typed);
    QSize design_; // the window's size in twips
};

} // namespace v40
