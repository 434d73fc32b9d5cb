// Entry point of every test program: a QApplication on the offscreen platform, so that
// widget tests run without a display, with the program's event loop and style, then GoogleTest.
#include "platform/appstyle.h"
#include "platform/eventloop.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    v40::ChooseEventLoop();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    v40::InstallAppStyle();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
