#pragma once
// frmEditDBArr, the arrangement database editor (kind 12, one window): the database "d40DBArr"
// as a list of its files with their IDs (the two factory banks first), its working folder,
// and the commands Open, Add All and Delete. View > d40DBArr opens it; it is never reopened
// at start.
//
// While it is open DBArrWinOpen is set, DBArrBuf is its image and every database operation
// that changes the file refills the list (DBArrListRefill), so list row r (r >= 2) always
// shows slot r + 1. Open and Add All run in two phases on Timer(2) and Timer(0) (Interval 10
// at rest, 0 when the second phase is due): the first shows the status text, the tick does
// the work. The Edit menu's Delete, Open and Add All start TimerCancella, TimerApri and
// TimerAddAll, whose tick runs the button's command.
//
// Size: the list is 36 x 31 letters "A" of the list font; the natural size holds it and the
// buttons, is stored at the kind's first opening, and is the largest the window can become;
// the smallest width keeps 55 % of the list.
#include "mainwin/childwindow.h"

#include <QSize>

class QLabel;
class QPushButton;

namespace v40 {

class frmEditDBArr : public ChildWindow {
    Q_OBJECT
public:
    frmEditDBArr();
    ~frmEditDBArr() override;

    // ---- Controls ----
    QLabel* Label1 = nullptr;  // "File Name", the heading of the names
    QLabel* Label2 = nullptr;  // "ID", the heading of the IDs
    QLabel* Label3 = nullptr;  // the count: rows and "/999"
    QLabel* Label4 = nullptr;  // the working folder, shortened to fit
    QPushButton* CommDelete = nullptr;
    QPushButton* CommApri = nullptr;
    QPushButton* CommAddAll = nullptr;
    QPushButton* CommClose = nullptr;
    CommandTimer Timer0; // Timer(0): the second phase of Add All
    CommandTimer Timer2; // Timer(2): the second phase of Open

    // ---- Events ----
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_Unload() override;
    QSize NaturalSizeTwips() const override;

    // The row click: every change of the chosen row (a click, a key, code) and a click on it.
    void List1_Click();
    // Open: the factory rows show their bank window, a database row opens its file.
    void List1_DblClick();
    void List1_KeyDown(int key);
    void CommApri_Click();
    void CommAddAll_Click();
    // Delete: the selected database row and its entry go. Public: the main window's Cut
    // runs it for this window.
    void CommDelete_Click();
    void CommClose_Click();
    // Edit > Cut on this window deletes as Delete does.
    void ClipCut() override { CommDelete_Click(); }

    // The working folder in Label4 and the places of the two column headings.
    void DBArrWorkDirShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows and the count from DBArrBuf; no row is selected then.
    void ListFill();
    void ListLayout();
    void OpenRow(int r);
    void CountShow();
    bool RowSelected() const;

    QSize natural_;   // natural size in twips, measured by the load
    int listWidth_ = 0; // twips
    int listHeight_ = 0;
    int tabPx_ = 0;     // where the names start in a row, in pixels
};

} // namespace v40
