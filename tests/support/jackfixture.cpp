#include "support/jackfixture.h"

#include "midi/mididevices.h"
#include "platform/midijack.h"

#include <jack/midiport.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <chrono>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace v40::test {

namespace {

// A loaded machine (a parallel build, two cores) can take many seconds to bring a server up:
// the start waits for the event (a client can open on it), and gives up only after this.
// 30 s was seen to pass on a machine at a load of 25-31 on 8 cores.
constexpr int ReadyTimeoutMs = 90000;

// Every test server has this one name: the lock lets only one run at a time, and a server
// that was killed leaves its entries in /dev/shm under its name, which the next server of
// the same name takes over instead of adding to them. It must differ from every client's
// name: a client's socket is named as a server's is ("jack_<name>_<uid>_0"), and a client of
// the server's name would replace the server's socket.
constexpr char ServerName[] = "v40server";

void silent(const char*) {}

// True when a jackd other than `except` runs (a zombie does not count).
bool otherJackdRunning(qint64 except)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == except)
            continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (line.contains("(jackd)") && close > 0 && line.size() > close + 2 && line[close + 2] != 'Z')
            return true;
    }
    return false;
}

// A server that had to be killed stays in JACK's registry of servers, which holds eight:
// once it is full no server starts ("Too many servers already active"). With no server
// running (the lock is held), the registry and the killed servers' memory are removed;
// the next server makes them anew.
void clearStaleServers(qint64 except)
{
    if (otherJackdRunning(except))
        return;
    const QDir shm(QStringLiteral("/dev/shm"));
    const QString uidPrefix = QStringLiteral("jack-%1-").arg(::getuid());
    for (const QString& name : shm.entryList(QDir::Files | QDir::System)) {
        // Also the servers of per-run names ("v40test-" and numbers) the tests used before.
        if (name == QLatin1String("jack-shm-registry") || name.startsWith(uidPrefix)
            || name.startsWith(QLatin1String("jack_v40test-")) || name.startsWith(QLatin1String("jack_sem.0_v40test-")))
            QFile::remove(shm.filePath(name));
    }
}

// What servers of the test name left behind: their memory and the semaphores of their
// clients (a killed server removes none of them, and a semaphore taken over with a count
// left in it would wake a client for a cycle that never ran). With the lock held no test
// server runs, so none of them is in use.
void clearOwnLeftovers()
{
    const QDir shm(QStringLiteral("/dev/shm"));
    const QString own = QString::fromLatin1(ServerName) + QLatin1Char('_');
    const QString socket = QStringLiteral("jack_") + own;
    const QString semaphore = QStringLiteral("jack_sem.%1_").arg(::getuid()) + own;
    for (const QString& name : shm.entryList(QDir::Files | QDir::System)) {
        if (name.startsWith(socket) || name.startsWith(semaphore))
            QFile::remove(shm.filePath(name));
    }
}

// The pid the pid file records, 0 when none.
qint64 recordedPid()
{
    QFile file(QString::fromLatin1(JackServerPidFile));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

// True while `pid` is a live (not zombie) jackd serving the test server's name.
bool isTestServer(qint64 pid)
{
    const QString dir = QStringLiteral("/proc/%1/").arg(pid);
    QFile stat(dir + QStringLiteral("stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (!line.contains("(jackd)") || close < 0 || line.size() <= close + 2 || line[close + 2] == 'Z')
        return false;
    QFile cmdline(dir + QStringLiteral("cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    return cmdline.readAll().split('\0').contains(QByteArray(ServerName));
}

// Waits up to `ms` for `pid` to be no test server any more.
bool endsWithin(qint64 pid, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (isTestServer(pid)) {
        if (timer.elapsed() >= ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A test that died (abort, a signal, a kill) could not stop its server. With the lock held no
// running test owns a server, so the one the pid file names is such a leftover: it is ended,
// asked first and killed when it does not go.
void endLeftServer()
{
    const qint64 pid = recordedPid();
    if (pid > 0 && isTestServer(pid)) {
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!endsWithin(pid, 3000)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            endsWithin(pid, 2000);
        }
    }
    QFile::remove(QString::fromLatin1(JackServerPidFile));
}

void recordPid(qint64 pid)
{
    QFile file(QString::fromLatin1(JackServerPidFile));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(pid) + '\n');
}

} // namespace

bool JackServerRuns(qint64 pid)
{
    return isTestServer(pid);
}

QString JackServer::start()
{
    const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
    if (jackd.isEmpty())
        return QStringLiteral("skip");
    lockFd_ = ::open("/tmp/varudor40-jackd-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
    // The probes below fail until the server is up; the library would say so each time.
    jack_set_error_function(silent);
    jack_set_info_function(silent);
    name = ServerName;
    if (lockFd_ >= 0)
        endLeftServer();
    clearOwnLeftovers();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The server ends with the test: when the test process dies without stopping it (an
    // abort, a signal), the system sends it SIGTERM.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1); // the test died before the request took hold
    });
    // Without realtime scheduling, which a test machine may not grant; V40_JACK_REALTIME runs
    // the tests on a realtime server instead, to measure what its kind tells.
    const QString kind = qEnvironmentVariableIsSet("V40_JACK_REALTIME") ? QStringLiteral("--realtime") : QStringLiteral("--no-realtime");
    QStringList args{QStringLiteral("-n"), QString::fromLatin1(name), kind};
    if (sync)
        args << QStringLiteral("--sync") << QStringLiteral("-t") << QStringLiteral("5000");
    args << QStringLiteral("-d") << QStringLiteral("dummy") << QStringLiteral("-r") << QStringLiteral("48000")
         << QStringLiteral("-p") << QStringLiteral("1024");
    process.start(jackd, args);
    if (!process.waitForStarted(3000))
        return QStringLiteral("jackd did not start: ") + process.errorString();
    if (lockFd_ >= 0)
        recordPid(process.processId());
    QElapsedTimer timer;
    timer.start();
    bool cleared = false;
    while (timer.elapsed() < ReadyTimeoutMs) {
        if (process.state() == QProcess::NotRunning) {
            const QString output = QString::fromLocal8Bit(process.readAll());
            if (!cleared && output.contains(QLatin1String("Too many servers"))) {
                cleared = true;
                clearStaleServers(-1);
                process.start(jackd, args);
                process.waitForStarted(3000);
                if (lockFd_ >= 0)
                    recordPid(process.processId());
                continue;
            }
            return QStringLiteral("jackd ended: ") + output;
        }
        jack_status_t status{};
        jack_client_t* probe = jack_client_open("v40probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                                &status, name.constData());
        if (probe) {
            jack_client_close(probe);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return QStringLiteral("jackd was not ready within %1 s: ").arg(ReadyTimeoutMs / 1000) + QString::fromLocal8Bit(process.readAll());
}

QString JackServer::takeLog()
{
    process.waitForReadyRead(100);
    return QString::fromLocal8Bit(process.readAll());
}

JackServer::~JackServer()
{
    if (process.state() != QProcess::NotRunning) {
        const qint64 pid = process.processId();
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(1000);
            clearStaleServers(pid);
        }
    }
    if (lockFd_ >= 0) {
        // Only the owner of the lock writes the pid file.
        QFile::remove(QString::fromLatin1(JackServerPidFile));
        ::close(lockFd_); // releases the lock
    }
}

JackTestClient::JackTestClient(const QByteArray& server, const char* name)
{
    jack_status_t status{};
    client_ = jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                               server.constData());
    if (!client_)
        return;
    sink_ = jack_port_register(client_, "sink", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    src_ = jack_port_register(client_, "src", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &JackTestClient::process, this);
    jack_activate(client_);
}

JackTestClient::~JackTestClient()
{
    if (client_)
        jack_client_close(client_);
}

QString JackTestClient::sinkName() const
{
    return QString::fromUtf8(jack_port_name(sink_));
}

QString JackTestClient::srcName() const
{
    return QString::fromUtf8(jack_port_name(src_));
}

void JackTestClient::clear()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    events_.clear();
    played_.clear();
    cycleStarts_.clear();
}

std::vector<JackTestClient::Event> JackTestClient::playedEvents()
{
    std::lock_guard lock(mutex_);
    return played_;
}

std::vector<int64_t> JackTestClient::cycleStarts()
{
    std::lock_guard lock(mutex_);
    return cycleStarts_;
}

std::vector<JackTestClient::Event> JackTestClient::events()
{
    std::lock_guard lock(mutex_);
    return events_;
}

QByteArray JackTestClient::received()
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<JackTestClient::Event> JackTestClient::eventsWithoutCyclesReadTwice()
{
    const std::vector<Event> all = events();
    std::vector<Event> got;
    QByteArray previousCycle;
    uint64_t previousNumber = 0;
    for (size_t i = 0; i < all.size();) {
        const uint64_t number = all[i].cycle;
        const size_t first = i;
        QByteArray cycle;
        for (; i < all.size() && all[i].cycle == number; ++i)
            cycle += all[i].bytes;
        if (number != previousNumber + 1 || cycle != previousCycle)
            got.insert(got.end(), all.begin() + static_cast<std::ptrdiff_t>(first), all.begin() + static_cast<std::ptrdiff_t>(i));
        previousCycle = cycle;
        previousNumber = number;
    }
    return got;
}

QByteArray JackTestClient::receivedWithoutCyclesReadTwice()
{
    // The events of each cycle, in turn; a cycle's are dropped when they are those of the
    // cycle right before it.
    const std::vector<Event> all = events();
    QByteArray got;
    QByteArray previousCycle;
    uint64_t previousNumber = 0;
    for (size_t i = 0; i < all.size();) {
        const uint64_t number = all[i].cycle;
        QByteArray cycle;
        for (; i < all.size() && all[i].cycle == number; ++i)
            cycle += all[i].bytes;
        if (number != previousNumber + 1 || cycle != previousCycle)
            got += cycle;
        previousCycle = cycle;
        previousNumber = number;
    }
    return got;
}

QByteArray JackTestClient::waitFor(int count, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (received().size() < count && timer.elapsed() < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return received();
}

void JackTestClient::play(const QByteArray& bytes)
{
    std::lock_guard lock(mutex_);
    toSend_.push_back(bytes);
}

bool JackTestClient::playedAll()
{
    std::lock_guard lock(mutex_);
    return toSend_.empty();
}

bool JackTestClient::connected(const QString& from, const QString& to)
{
    jack_port_t* port = jack_port_by_name(client_, from.toUtf8().constData());
    return port && jack_port_connected_to(port, to.toUtf8().constData());
}

QStringList JackTestClient::portsOf(const QString& client)
{
    QStringList names;
    const QByteArray pattern = "^" + QRegularExpression::escape(client).toUtf8() + ":";
    const char** ports = jack_get_ports(client_, pattern.constData(), nullptr, 0);
    for (const char** p = ports; p && *p; ++p)
        names << QString::fromUtf8(*p);
    jack_free(ports);
    return names;
}

bool JackTestClient::connect(const QString& from, const QString& to)
{
    return jack_connect(client_, from.toUtf8().constData(), to.toUtf8().constData()) == 0;
}

bool JackTestClient::disconnect(const QString& from, const QString& to)
{
    return jack_disconnect(client_, from.toUtf8().constData(), to.toUtf8().constData()) == 0;
}

bool JackTestClient::becomes(bool wanted, const QString& from, const QString& to)
{
    QElapsedTimer timer;
    timer.start();
    while (connected(from, to) != wanted && timer.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return connected(from, to) == wanted;
}

int JackTestClient::process(jack_nframes_t frames, void* arg)
{
    auto* self = static_cast<JackTestClient*>(arg);
    const int64_t start =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (const int ms = self->stallMs_.exchange(0))
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    std::lock_guard lock(self->mutex_); // a test client: a lock here is fine
    if (self->cycleStarts_.size() < 100000)
        self->cycleStarts_.push_back(start);
    const jack_nframes_t cycleFrame = jack_last_frame_time(self->client_);
    const auto playNow = [&] {
        void* out = jack_port_get_buffer(self->src_, frames);
        jack_midi_clear_buffer(out);
        for (const QByteArray& bytes : self->toSend_) {
            jack_midi_event_write(out, 0, reinterpret_cast<const jack_midi_data_t*>(bytes.constData()),
                                  static_cast<size_t>(bytes.size()));
            self->played_.push_back({static_cast<int64_t>(cycleFrame), bytes, self->cycles_.load()});
        }
        self->toSend_.clear();
    };
    const bool playsFirst = self->playsFirst_.load();
    if (playsFirst)
        playNow();
    // (The buffer of an input port is filled from its connections when it is asked for.)
    void* in = jack_port_get_buffer(self->sink_, frames);
    const uint32_t count = jack_midi_get_event_count(in);
    for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, in, i) != 0)
            continue;
        const QByteArray bytes(reinterpret_cast<const char*>(event.buffer), static_cast<qsizetype>(event.size));
        self->received_.append(bytes);
        self->events_.push_back({static_cast<int64_t>(cycleFrame) + event.time, bytes, self->cycles_.load()});
    }
    if (!playsFirst)
        playNow();
    self->cycles_.fetch_add(1);
    if (const qint64 pid = self->stopPid_.exchange(0)) {
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
        self->stoppedServer_.store(true);
    }
    return 0;
}

bool JackTestClient::stopServerAtCycleEnd(qint64 pid, int ms)
{
    stoppedServer_.store(false);
    stopPid_.store(pid);
    QElapsedTimer timer;
    timer.start();
    while (!stoppedServer_.load() && timer.elapsed() < ms)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    // Not taken in time: the request is withdrawn, unless a cycle has just taken it (then the
    // server is stopped a moment later, and the caller's SIGCONT must come after that).
    qint64 request = pid;
    if (!stopPid_.compare_exchange_strong(request, 0))
        while (!stoppedServer_.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    return stoppedServer_.load();
}

void JackFixture::SetUp()
{
    MidiFixture::SetUp();
    const QString why = server.start();
    if (why == QLatin1String("skip"))
        GTEST_SKIP() << "jackd is not installed (scripts/install-deps.sh installs jackd2): "
                        "the end-to-end MIDI tests did not run";
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    instrument = std::make_unique<JackTestClient>(server.name);
    ASSERT_TRUE(instrument->ok());
    const uint64_t clientXrunsBefore = JackMidiBackend::xrunJudgements().clientXruns;
    qputenv("JACK_DEFAULT_SERVER", server.name);
    system = DeviceMidiSystem::createDefault();
    qunsetenv("JACK_DEFAULT_SERVER");
    setMidiSystem(system.get());
    MidiOutCountDevices();
    MidiInCountDevices();
    // An xrun of the server's driver as our client became active (the activations of clients
    // bring some) may be told to it after it read the driver's delay at its activation: it then
    // counts as a client's, a doubt that fails the dumps of the next half second. The tests
    // begin past it, a few cycles on.
    const uint64_t cycles = instrument->cycles();
    QElapsedTimer timer;
    timer.start();
    while (instrument->cycles() < cycles + 3 && timer.elapsed() < 2000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (JackMidiBackend::xrunJudgements().clientXruns != clientXrunsBefore)
        waitPastAnyDoubt();
}

qint64 JackFixture::waitPastAnyDoubt(QString* log)
{
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer waited;
    waited.start();
    uint64_t counted = JackMidiBackend::xrunJudgements().clientXruns;
    do {
        if (log)
            *log += server.takeLog(); // (waits a moment for the server's word)
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (const uint64_t now = JackMidiBackend::xrunJudgements().clientXruns; now != counted) {
            counted = now;
            quiet.restart();
        }
    } while (quiet.elapsed() < QuietMs && waited.elapsed() < 10000);
    return quiet.elapsed();
}

void JackFixture::TearDown()
{
    resumeServer();
    MidiOutClose();
    MidiInClose();
    setMidiSystem(&midi);
    system.reset();
    instrument.reset();
    MidiFixture::TearDown();
}

void JackFixture::stopServer()
{
    ::kill(static_cast<pid_t>(server.process.processId()), SIGSTOP);
    serverStopped = true;
}

void JackFixture::resumeServer()
{
    if (serverStopped)
        ::kill(static_cast<pid_t>(server.process.processId()), SIGCONT);
    serverStopped = false;
}

int JackFixture::idOf(const std::array<QString, MidiDevIdMax + 1>& caps, int count, const QString& name)
{
    for (int id = 0; id < count; ++id)
        if (caps[id] == name)
            return id;
    return -1;
}

std::string JackFixture::listed(const std::array<QString, MidiDevIdMax + 1>& caps, int count)
{
    QStringList names;
    for (int id = 0; id < count; ++id)
        names << caps[id];
    return names.join(QStringLiteral(", ")).toStdString();
}

void JackFixture::openInstrumentOutput()
{
    MidiOutDev = idOf(MidiOutCaps, MidiOutCount, instrument->sinkName());
    ASSERT_GE(MidiOutDev, 0) << listed(MidiOutCaps, MidiOutCount);
    ASSERT_EQ(MidiOutOpen(), 0);
}

bool JackFixture::advanceUntil(ManualTimerEngine& timers, const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        timers.advance(100);
    }
    return done();
}

} // namespace v40::test
