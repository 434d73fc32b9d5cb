#pragma once
// End-to-end MIDI tests over a real MIDI server: a JACK server with the dummy driver, started
// and stopped by the test under the name "v40server", and a test JACK client that receives what
// the program's MIDI layer sends ("sink") and plays the keyboard for MIDI thru ("src").
//
// JACK servers of one user share a metadata database and name a client's socket after the
// client alone ("jack_Varudor40_0_0" for every server): two clients of one name opening at
// the same moment on two servers can take each other's socket, and one open fails. So only
// one server may run at a time (scripts/startbench.sh takes the same lock). Every
// test on a JACK server therefore uses a fixture whose name starts with "Jack", and
// tests/CMakeLists.txt gives all tests named so one lock, so CTest never runs two together
// (and a lock file does the same across build folders and processes).
//
// A test process that dies (an abort, a signal) cannot stop its server: the server is told
// to end when its parent dies, and the running server's pid is kept in a pid file while the
// lock is held, so the next start ends a leftover server before it starts its own (with the
// lock held, no running test owns one).
#include "midi/midistate.h"
#include "platform/mididevicesystem.h"
#include "support/manualtimerengine.h"
#include "support/midifixture.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <jack/jack.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace v40::test {

// The pid of the test server that runs, written by its owner while it holds the lock.
inline constexpr char JackServerPidFile[] = "/tmp/varudor40-jackd-test.pid";

// True while `pid` is a jackd serving the test server's name ("v40server").
bool JackServerRuns(qint64 pid);

// A jackd with the dummy driver, not realtime (realtime with V40_JACK_REALTIME set, for
// measurements); stopped when destroyed.
class JackServer {
public:
    QByteArray name;
    QProcess process;
    // Synchronous mode (the default here): each cycle waits for every client, so a client
    // that runs late on a busy machine delays the cycle instead of losing its events. Tests of
    // clients that end abruptly or run late use the server's own default, asynchronous mode:
    // a synchronous server waits out its client timeout in every cycle for a killed client.
    bool sync = true;

    // Empty when the server runs; "skip" when jackd is not installed; otherwise why not.
    QString start();
    // What the server has written to its log since the last call (it tells there whose xrun
    // each was: "JackTimedDriver::Process XRun" for its driver's, "client = ... was not
    // finished" for a client's).
    QString takeLog();
    ~JackServer();

private:
    // A lock file held while the server runs, so test runs of other build folders on the
    // same machine never start a second server at the same time; so is the pid file.
    int lockFd_ = -1;
};

// The instrument and the keyboard as one JACK client of the test server. It records what
// arrives in its own process callback, as a device would, with the frame of each event.
class JackTestClient {
public:
    // One event as received: its frame on the server's clock, its bytes and the number of
    // this client's cycle that received it.
    struct Event {
        int64_t frame = 0;
        QByteArray bytes;
        uint64_t cycle = 0;
    };

    explicit JackTestClient(const QByteArray& server, const char* name = "v40test");
    ~JackTestClient();
    JackTestClient(const JackTestClient&) = delete;
    JackTestClient& operator=(const JackTestClient&) = delete;

    bool ok() const { return client_ && sink_ && src_; }
    QString sinkName() const;
    QString srcName() const;

    void clear();
    QByteArray received();
    std::vector<Event> events();
    // What arrived, without the events of a cycle that repeat those of the cycle before: a
    // receiver that runs before a client told late has written its events of a cycle reads
    // that client's port as the cycle before left it, and gets those events again.
    QByteArray receivedWithoutCyclesReadTwice();
    std::vector<Event> eventsWithoutCyclesReadTwice();
    // Waits up to `ms` until `count` bytes have arrived.
    QByteArray waitFor(int count, int ms);
    // Sends these bytes from "src" in the next cycle, as one event after those played before.
    void play(const QByteArray& bytes);
    // What "src" played since the last clear(), with the frame of the cycle that played it.
    std::vector<Event> playedEvents();
    // Whether everything handed to play() has been played.
    bool playedAll();
    // Makes the next cycle of this client last `ms` milliseconds, as a client that misses
    // its cycle on a loaded machine.
    void stall(int ms) { stallMs_.store(ms); }
    // Writes what it plays before it reads what it receives in each cycle, as a bridge of
    // hardware ports does (a keyboard and the instrument as ports of one client).
    void playBeforeReading(bool first) { playsFirst_.store(first); }
    // The cycles this client has ended.
    uint64_t cycles() const { return cycles_.load(); }
    // When its cycles since the last clear() began, in microseconds of the steady clock.
    std::vector<int64_t> cycleStarts();
    // Stops the server's process `pid` (SIGSTOP) at the end of this client's next cycle, from
    // within it: a test thread woken by that cycle's end may come only once the server has
    // begun the next one on a loaded machine. Waits up to `ms` for it; true once stopped.
    bool stopServerAtCycleEnd(qint64 pid, int ms);
    bool connected(const QString& from, const QString& to);
    // The ports of the server's client `client`, by full name.
    QStringList portsOf(const QString& client);
    // Connects two ports of the server (this client's or any other's).
    bool connect(const QString& from, const QString& to);
    // Removes a connection between two ports of the server, as a patchbay does.
    bool disconnect(const QString& from, const QString& to);
    // The server tells other clients about a changed connection a moment later (much later on
    // a loaded machine): waits up to 10 s for the connection to be `wanted`.
    bool becomes(bool wanted, const QString& from, const QString& to);

private:
    static int process(jack_nframes_t frames, void* arg);

    jack_client_t* client_ = nullptr;
    jack_port_t* sink_ = nullptr;
    jack_port_t* src_ = nullptr;
    std::mutex mutex_;
    QByteArray received_;
    std::vector<Event> events_;
    std::vector<Event> played_;
    std::vector<int64_t> cycleStarts_;
    std::vector<QByteArray> toSend_;
    std::atomic<int> stallMs_{0};
    std::atomic<bool> playsFirst_{false};
    std::atomic<uint64_t> cycles_{0};
    std::atomic<qint64> stopPid_{0};
    std::atomic<bool> stoppedServer_{false};
};

// A MidiFixture whose MIDI layer is the program's own (DeviceMidiSystem) on a fresh JACK
// server, with the test client's ports counted among the devices. Skips when jackd is absent.
struct JackFixture : MidiFixture {
    JackServer server;
    std::unique_ptr<JackTestClient> instrument;
    std::unique_ptr<DeviceMidiSystem> system;

    void SetUp() override;
    // Continues a stopped server first: a stopped server would never end.
    void TearDown() override;

    // Stops the server's process (SIGSTOP), as a server that stops answering without dying,
    // and continues it (SIGCONT).
    void stopServer();
    void resumeServer();
    bool serverStopped = false;

    // The device id of a listed name, -1 when absent; all listed names, for failure messages.
    static int idOf(const std::array<QString, MidiDevIdMax + 1>& caps, int count, const QString& name);
    static std::string listed(const std::array<QString, MidiDevIdMax + 1>& caps, int count);
    // Opens the instrument's "sink" port as the MIDI output.
    void openInstrumentOutput();
    // Waits until the program has counted no client's xrun for QuietMs, 10 s at most: a doubt
    // lasts half a second and a period after the last one it counted, and fails every long
    // message handed over meanwhile. Adds the server's log meanwhile to `log`, when given. How
    // long it has been quiet.
    static constexpr int QuietMs = 800;
    qint64 waitPastAnyDoubt(QString* log = nullptr);
    // Lets the windows' timers run, 100 ms of their time for every 10 ms of real time, until
    // `done` or until `ms` of real time have passed; returns done(). What those timers wait
    // for is the output's bytes leaving, which a loaded machine can slow down a lot.
    static bool advanceUntil(ManualTimerEngine& timers, const std::function<bool()>& done, int ms = 30000);
};

} // namespace v40::test
