// The bare Qt window scripts/startbench.sh compares the program's start with: a main window
// holding an MDI area, maximised, as the program's main window is, and nothing else.
#include "startup/startprobe.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    v40::StartProbeInstall();
    QMainWindow window;
    window.setCentralWidget(new QMdiArea(&window));
    window.showMaximized();
    return QApplication::exec();
}
