// The message monitor's benchmark (scripts/monitorbench.sh): how long the window's event loop
// stalls when messages are sent while the monitor is open. The main window is built in a
// working folder of its own with the built-in files, an output that takes every message and
// forgets it, and the monitor opened from the View menu. A heartbeat timer runs on the event
// loop; each send is made from the loop, and the stall is the longest gap between two beats
// from just before the send until the monitor has shown it (painted). The gap is counted in
// the window thread's processor time, so other programs on a busy machine do not lengthen
// it. Each case is sent RUNS times; the median of each case is printed, the largest last.
//
// Under callgrind (started with --collect-atstart=no, as scripts/monitorbench.sh does with
// BENCH_CALLGRIND=1) it counts instead: the instructions of each send and of the event
// loop's work that shows it, one dump of the counts per case, named after the case.
//
//   varudor40monitorbench [RUNS [CASE]]      (default 15 runs of every case)
#include "base/messages.h"
#include "base/progpaths.h"
#include "files/fileio.h"
#include "mainwin/frmmain.h"
#include "mainwin/frmmsgex.h"
#include "mainwin/openers.h"
#include "mainwin/settingsfile.h"
#include "midi/midiecho.h"
#include "midi/mididevices.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "platform/eventloop.h"
#include "platform/messageboxes.h"
#include "../printedboxes.h"
#include "platform/midisystem.h"
#include "startup/builtinfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define V40_CALLGRIND 1
#endif

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace v40;

namespace {

// One output that takes every message at once.
class DiscardMidiSystem : public MidiSystem {
public:
    int outCount() override { return 1; }
    int inCount() override { return 0; }
    int outDevName(int id, QString& name) override
    {
        name = QStringLiteral("bench");
        return id == 0 ? MidiOk : MidiErrBadDeviceId;
    }
    int inDevName(int, QString&) override { return MidiErrBadDeviceId; }
    int outOpen(int id, MidiHandle& handle) override
    {
        handle = 1;
        return id == 0 ? MidiOk : MidiErrBadDeviceId;
    }
    int outClose(MidiHandle, MidiSendFailures&) override { return MidiOk; }
    int outShortMsg(MidiHandle, uint32_t) override { return MidiOk; }
    int outLongMsg(MidiHandle, const QByteArray&, const MidiValueTag&) override { return MidiOk; }
    MidiSendFailures outTakeFailures(MidiHandle) override { return {}; }
    int inOpen(int, MidiHandle&) override { return MidiErrBadDeviceId; }
    int inClose(MidiHandle) override { return MidiErrInvalidHandle; }
    int inStart(MidiHandle) override { return MidiErrInvalidHandle; }
    int inStop(MidiHandle) override { return MidiErrInvalidHandle; }
    int thruConnect(MidiHandle, MidiHandle) override { return MidiErrInvalidHandle; }
    int thruDisconnect(MidiHandle, MidiHandle) override { return MidiErrInvalidHandle; }
};

// Runs the event loop for `ms` milliseconds.
void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The processor time of this thread, in nanoseconds.
qint64 threadNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The longest gap between two beats of the event loop, in milliseconds of this thread's
// processor time, from just before `send` runs (from the loop) until `settleMs` after it;
// `wallMs` gets the longest gap on the clock.
double stallMs(const std::function<void()>& send, double* wallMs = nullptr, int settleMs = 250)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    qint64 lastWall = -1;
    qint64 longest = 0;
    qint64 longestWall = 0;
    bool measuring = false;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = threadNs();
        const qint64 wall = clock.nsecsElapsed();
        if (measuring && last >= 0) {
            longest = std::max(longest, now - last);
            longestWall = std::max(longestWall, wall - lastWall);
        }
        last = now;
        lastWall = wall;
    });
    beat.start();
    QEventLoop loop;
    QTimer::singleShot(20, [&] {
        measuring = true;
        send();
    });
    QTimer::singleShot(20 + settleMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (wallMs)
        *wallMs = static_cast<double>(longestWall) / 1e6;
    return static_cast<double>(longest) / 1e6;
}

// Under callgrind: counts `runs` sends of the case and the work of the event loop after each
// (the paint), and dumps the counts under the case's name. False when not under callgrind.
bool countSends(const char* name, const std::function<void()>& send, int runs)
{
#ifdef V40_CALLGRIND
    if (!RUNNING_ON_VALGRIND)
        return false;
    CALLGRIND_ZERO_STATS;
    for (int r = 0; r < runs; ++r) {
        CALLGRIND_TOGGLE_COLLECT;
        send();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        CALLGRIND_TOGGLE_COLLECT;
        runLoop(20);
    }
    CALLGRIND_DUMP_STATS_AT(name);
    return true;
#else
    (void)name;
    (void)send;
    (void)runs;
    return false;
#endif
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QByteArray sysEx(int size, char seed)
{
    QByteArray message(size, '\0');
    for (int i = 1; i < size - 1; ++i)
        message[i] = static_cast<char>((seed + i * 7) & 0x7F);
    message[0] = static_cast<char>(0xF0);
    message[size - 1] = static_cast<char>(0xF7);
    return message;
}

// A System Exclusive message as the dumps send it: queued, then echoed.
void sendSysEx(const QByteArray& message)
{
    MidiHdr = message;
    MidiTxSysEx();
}

} // namespace

int main(int argc, char** argv)
{
    v40::ChooseEventLoop(); // as the program's start does
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    QTemporaryDir work;
    for (const BuiltinFile& f : BuiltinFiles()) {
        QFile out(work.filePath(f.name));
        if (!out.open(QIODevice::WriteOnly) || out.write(f.image) != f.image.size())
            return 1;
    }
    QDir::setCurrent(work.path());
    BuildProgPaths(CurrentFolder());
    SettingsSetDefaults();
    SetLanguage(2);
    PrintedBoxes boxes;
    setMessageBoxes(&boxes);
    DiscardMidiSystem midi;
    setMidiSystem(&midi);
    MidiOutCountDevices();
    MidiOutDev = 0;
    MidiOutOpen();

    StartupBusy = true;
    auto* main = new frmMain;
    main->Show();
    StartupBusy = false;
    runLoop(300);

    struct Case {
        const char* name;
        std::function<void()> send;
    };
    int note = 0;
    // The dumps clear the monitor and show themselves; the selects are appended to the text
    // the dumps left (full), so its front is cut.
    // Made before: the sends are measured, not the making of the messages.
    const QByteArray dump90k = sysEx(90000, 0x12);
    const QByteArray dump12k = sysEx(12000, 0x21);
    const QByteArray dump1m = sysEx(1000000, 0x34);
    const std::vector<Case> cases = {
        {"90 KB dump", [&] { sendSysEx(dump90k); }},
        {"12 KB dump", [&] { sendSysEx(dump12k); }},
        {"1 MB dump", [&] { sendSysEx(dump1m); }},
        {"8 selects appended", [] {
             for (int i = 0; i < 8; ++i)
                 MsgMonitorAdd(QByteArray::fromHex("b00000b02001c0") + QByteArray(1, static_cast<char>(i)));
         }},
        {"a note", [&note] { TxNoteOn(0, 36 + (note++ % 60), 100); }},
    };

    std::vector<double> idle;
    for (int r = 0; r < runs; ++r)
        idle.push_back(stallMs([] {}));
    std::printf("nothing sent: median %.1f ms\n", median(idle));
    // Closed: what the sends cost without the monitor.
    std::vector<double> closed;
    for (int r = 0; r < runs; ++r)
        closed.push_back(stallMs(cases[0].send));
    std::printf("monitor closed, %s: median %.1f ms\n", cases[0].name, median(closed));

    main->Item(QStringLiteral("mnuMsgEx"))->trigger();
    runLoop(300);
    if (!qobject_cast<frmMsgEx*>(FrmMsgExInst.data())) {
        std::fprintf(stderr, "the monitor did not open\n");
        return 1;
    }
    double worst = 0;
    for (const Case& c : cases) {
        if (!only.isEmpty() && !QString::fromLatin1(c.name).contains(only))
            continue;
        if (countSends(c.name, c.send, runs))
            continue;
        std::vector<double> stalls;
        std::vector<double> walls;
        for (int r = 0; r < runs; ++r) {
            double wall = 0;
            stalls.push_back(stallMs(c.send, &wall));
            walls.push_back(wall);
        }
        const double m = median(stalls);
        worst = std::max(worst, m);
        std::printf("monitor open, %s: median %.1f ms, longest %.1f ms (on the clock: median %.1f ms)\n", c.name, m,
                    *std::max_element(stalls.begin(), stalls.end()), median(walls));
        std::fflush(stdout);
    }
    delete main;
    setMidiSystem(nullptr);
    setMessageBoxes(nullptr);
    std::printf("monitor stall: %.1f ms of processor time (the longest median; aim: at most 8 ms)\n", worst);
    return 0;
}
