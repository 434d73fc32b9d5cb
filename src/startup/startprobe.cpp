/*
 * Times the start: StartProbeInstall puts one StartProbe event filter on the whole application
 * when the launch time parses. On the first exposed top-level window, the filter prints the
 * milliseconds since the launch. It then either ends the process at once, or removes itself and
 * closes every window on the next turn of the event loop.
 */
#include "startup/startprobe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace v40 {

namespace {

class StartProbe : public QObject {
public:
    StartProbe(long long launchNs, bool close) : launchNs_(launchNs), close_(close) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            // A main window (a message box of the start would be a dialog).
            if (window && window->isExposed() && window->type() == Qt::Window) {
                timespec now {};
                ::clock_gettime(CLOCK_REALTIME, &now);
                // E.g. a difference of 1234567890 ns prints "shown 1234.6".
                const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec - launchNs_;
                std::printf("shown %.1f\n", static_cast<double>(ns) / 1e6);
                std::fflush(stdout);
                // _exit skips destructors and atexit handlers, so nothing is saved on the way out.
                if (!close_)
                    ::_exit(0);
                // The whole run: the window closes as the user closes it, and the program ends.
                QCoreApplication::instance()->removeEventFilter(this);
                QTimer::singleShot(0, [] { QApplication::closeAllWindows(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long launchNs_;
    bool close_;
};

} // namespace

void StartProbeInstall()
{
    const QByteArray launch = qgetenv("VARUDOR40_BENCH_T0");
    bool ok = false;
    const long long launchNs = launch.toLongLong(&ok);
    // A missing or non-numeric variable leaves ok false, and no probe is installed.
    if (!ok || !QCoreApplication::instance())
        return;
    const bool close = qEnvironmentVariableIntValue("VARUDOR40_BENCH_CLOSE") == 1;
    QCoreApplication::instance()->installEventFilter(new StartProbe(launchNs, close));
}

} // namespace v40
