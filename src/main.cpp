#include "startup/start.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!v40::Main())
        return 0;
    return QApplication::exec();
}
