#pragma once
// The main window as far as the start and the settings file need it: a multiple-document
// window titled AppTitle with the status line, placed from its saved layout row, that
// writes the settings file when it closes. The full main window (menus, child windows,
// reopening) replaces this class.
#include <QMainWindow>

class QCloseEvent;
class QLabel;
class QMdiArea;

namespace v40 {

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // Shows the window in the state of its layout row (normal, minimised, maximised).
    void Show();

    QMdiArea* MdiArea = nullptr;
    QLabel* Label1 = nullptr; // the status line

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MDIForm_Load();
    void MDIForm_QueryUnload();
    void MDIForm_Unload();
};

} // namespace v40
