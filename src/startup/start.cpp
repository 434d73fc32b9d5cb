#include "startup/start.h"

#include "startup/messages.h"

#include <QMainWindow>
#include <QMdiArea>

namespace v40 {

bool Main()
{
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(AppTitle);
    window->setCentralWidget(new QMdiArea(window));
    window->resize(800, 600);
    window->show();
    return true;
}

} // namespace v40
