#include "startup/startprobe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace v40 {

namespace {

class StartProbe : public QObject {
public:
    explicit StartProbe(long long launchNs) : launchNs_(launchNs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            // A main window (a message box of the start would be a dialog).
            if (window && window->isExposed() && window->type() == Qt::Window) {
                timespec now {};
                ::clock_gettime(CLOCK_REALTIME, &now);
                const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec - launchNs_;
                std::printf("shown %.1f\n", static_cast<double>(ns) / 1e6);
                std::fflush(stdout);
                ::_exit(0);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long launchNs_;
};

} // namespace

void StartProbeInstall()
{
    const QByteArray launch = qgetenv("VARUDOR40_BENCH_T0");
    bool ok = false;
    const long long launchNs = launch.toLongLong(&ok);
    if (!ok || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new StartProbe(launchNs));
}

} // namespace v40
