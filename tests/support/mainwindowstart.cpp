/*
 * Writes the start folder, then builds and shows the main window with StartupBusy set during the
 * build. It deletes the window again and flushes deferred deletes, so objects queued for deletion
 * are gone before the next test.
 */
#include "support/mainwindowstart.h"

#include "base/progpaths.h"
#include "mainwin/mainfixture.h"

#include <QCoreApplication>

namespace v40::test {

void MainWindowStart::prepareStart()
{
    ResetWindowState();
    BuildProgPaths(folder.folder());
    folder.write(QStringLiteral("d40ArrA"), arrImage());
    folder.write(QStringLiteral("d40ArrB"), arrImage());
    folder.write(QStringLiteral("d40Sty"), templateImage());
}

void MainWindowStart::showMain()
{
    StartupBusy = true;
    main = new frmMain;
    main->Show();
    StartupBusy = false;
}

void MainWindowStart::closeMain()
{
    delete main.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace v40::test
