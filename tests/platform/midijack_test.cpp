// End to end over a real MIDI server: a JACK server with the dummy driver, started and
// stopped by the test under a name of its own, and a test JACK client that receives what the
// program's MIDI layer sends and plays the keyboard for MIDI thru.
//
// Everything runs in one test: JACK servers of one user share a metadata database, and a
// server stopping while another one starts can keep clients of the other from connecting, so
// the suite never runs two of them at once.
#include "midi/mididevices.h"
#include "midi/midimodes.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "platform/mididevicesystem.h"
#include "support/midifixture.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>

using namespace v40;

namespace {

constexpr int ReadyTimeoutMs = 5000;

void silent(const char*) {}

// A jackd with the dummy driver; stopped when destroyed.
class JackServer {
public:
    QByteArray name;
    QProcess process;

    // Empty when the server runs; otherwise why not.
    QString start()
    {
        const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
        if (jackd.isEmpty())
            return QStringLiteral("skip");
        // The probes below fail until the server is up; the library would say so each time.
        jack_set_error_function(silent);
        jack_set_info_function(silent);
        static std::atomic<int> counter{0};
        name = "v40test-" + QByteArray::number(QCoreApplication::applicationPid()) + "-"
               + QByteArray::number(counter++);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Synchronous mode: each cycle waits for every client, so a client that runs late on a
        // busy machine delays the cycle instead of losing its events (as a late client of an
        // asynchronous server would).
        process.start(jackd, {QStringLiteral("-n"), QString::fromLatin1(name), QStringLiteral("--no-realtime"),
                              QStringLiteral("--sync"), QStringLiteral("-t"), QStringLiteral("5000"),
                              QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"),
                              QStringLiteral("48000"), QStringLiteral("-p"), QStringLiteral("1024")});
        if (!process.waitForStarted(3000))
            return QStringLiteral("jackd did not start: ") + process.errorString();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ReadyTimeoutMs) {
            if (process.state() == QProcess::NotRunning)
                return QStringLiteral("jackd ended: ") + QString::fromLocal8Bit(process.readAll());
            jack_status_t status{};
            jack_client_t* probe = jack_client_open(
                "v40probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, name.constData());
            if (probe) {
                jack_client_close(probe);
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return QStringLiteral("jackd was not ready within 5 s: ") + QString::fromLocal8Bit(process.readAll());
    }

    ~JackServer()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(1000);
        }
    }
};

// The instrument and the keyboard: "sink" receives what is sent to it, "src" sends what the
// test hands it.
class TestClient {
public:
    explicit TestClient(const QByteArray& server)
    {
        jack_status_t status{};
        client_ = jack_client_open("v40test", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                   &status, server.constData());
        if (!client_)
            return;
        sink_ = jack_port_register(client_, "sink", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        src_ = jack_port_register(client_, "src", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &TestClient::process, this);
        jack_activate(client_);
    }
    ~TestClient()
    {
        if (client_)
            jack_client_close(client_);
    }
    bool ok() const { return client_ && sink_ && src_; }
    QString sinkName() const { return QString::fromUtf8(jack_port_name(sink_)); }
    QString srcName() const { return QString::fromUtf8(jack_port_name(src_)); }

    void clear()
    {
        std::lock_guard lock(mutex_);
        received_.clear();
    }
    QByteArray received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Waits up to `ms` until `count` bytes have arrived.
    QByteArray waitFor(int count, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (received().size() < count && timer.elapsed() < ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return received();
    }
    void play(const QByteArray& bytes)
    {
        std::lock_guard lock(mutex_);
        toSend_ = bytes;
    }
    bool connected(const QString& from, const QString& to)
    {
        jack_port_t* port = jack_port_by_name(client_, from.toUtf8().constData());
        return port && jack_port_connected_to(port, to.toUtf8().constData());
    }
    // The server tells other clients about a changed connection a moment later: waits up to
    // 2 s for the connection to be `wanted`.
    bool becomes(bool wanted, const QString& from, const QString& to)
    {
        QElapsedTimer timer;
        timer.start();
        while (connected(from, to) != wanted && timer.elapsed() < 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return connected(from, to) == wanted;
    }

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<TestClient*>(arg);
        void* in = jack_port_get_buffer(self->sink_, frames);
        void* out = jack_port_get_buffer(self->src_, frames);
        jack_midi_clear_buffer(out);
        std::lock_guard lock(self->mutex_); // a test client: a lock here is fine
        const uint32_t count = jack_midi_get_event_count(in);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, i) == 0)
                self->received_.append(reinterpret_cast<const char*>(event.buffer), static_cast<qsizetype>(event.size));
        }
        if (!self->toSend_.isEmpty()) {
            jack_midi_event_write(out, 0, reinterpret_cast<const jack_midi_data_t*>(self->toSend_.constData()),
                                  static_cast<size_t>(self->toSend_.size()));
            self->toSend_.clear();
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* sink_ = nullptr;
    jack_port_t* src_ = nullptr;
    std::mutex mutex_;
    QByteArray received_;
    QByteArray toSend_;
};

struct JackEndToEnd : test::MidiFixture {
    JackServer server;
    std::unique_ptr<TestClient> instrument;
    std::unique_ptr<DeviceMidiSystem> system;

    void SetUp() override
    {
        MidiFixture::SetUp();
        const QString why = server.start();
        if (why == QLatin1String("skip"))
            GTEST_SKIP() << "jackd is not installed (scripts/install-deps.sh installs jackd2): "
                            "the end-to-end MIDI tests did not run";
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        instrument = std::make_unique<TestClient>(server.name);
        ASSERT_TRUE(instrument->ok());
        qputenv("JACK_DEFAULT_SERVER", server.name);
        system = DeviceMidiSystem::createDefault();
        qunsetenv("JACK_DEFAULT_SERVER");
        setMidiSystem(system.get());
        MidiOutCountDevices();
        MidiInCountDevices();
    }
    void TearDown() override
    {
        MidiOutClose();
        MidiInClose();
        setMidiSystem(&midi);
        system.reset();
        instrument.reset();
        MidiFixture::TearDown();
    }
    // The listed names, for failure messages.
    static std::string listed(const std::array<QString, MidiDevIdMax + 1>& caps, int count)
    {
        QStringList names;
        for (int id = 0; id < count; ++id)
            names << caps[id];
        return names.join(QStringLiteral(", ")).toStdString();
    }
    static int idOf(const std::array<QString, MidiDevIdMax + 1>& caps, int count, const QString& name)
    {
        for (int id = 0; id < count; ++id)
            if (caps[id] == name)
                return id;
        return -1;
    }
};

} // namespace

TEST_F(JackEndToEnd, ModeChangeBankDumpAndThru)
{
    // The program's output on the instrument's port: a mode change and a 12002-byte
    // arrangement bank dump arrive whole and in order.
    MidiOutDev = idOf(MidiOutCaps, MidiOutCount, instrument->sinkName());
    ASSERT_GE(MidiOutDev, 0) << listed(MidiOutCaps, MidiOutCount);
    ASSERT_EQ(MidiOutOpen(), 0);

    TxModeArrPlay();
    QByteArray records(10496, 0);
    for (int i = 0; i < records.size(); ++i)
        records[i] = static_cast<char>((i * 37 + i / 164) & 0xFF);
    SysExPack7(records);
    MidiHdr = SysExHdr() + QByteArray(1, char(SysExArrBankDump)) + MidiHdr + QByteArray(1, char(0xF7));
    ASSERT_EQ(MidiHdr.size(), 12002);
    const QByteArray dump = MidiHdr;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(MidiTxSysEx(), 0);
    EXPECT_LT(timer.elapsed(), 200); // queued, not waited for
    MidiHdr.fill(0); // the layer sends its own copy

    const QByteArray expected = ModeChangeMsg(0x0A) + dump;
    const QByteArray got = instrument->waitFor(static_cast<int>(expected.size()), 15000);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes received differ from the bytes sent";
    // Paced at the wire rate: 12009 bytes take about 3.8 s.
    EXPECT_GE(timer.elapsed(), (expected.size() - MidiPieceMax) * MidiWireMicrosPerByte / 1000);
    EXPECT_TRUE(boxes.shown().empty());

    // MIDI thru: the keyboard's port connected to the instrument's port inside JACK passes
    // what is played without the program reading it.
    instrument->clear();
    MidiInDev = idOf(MidiInCaps, MidiInCount, instrument->srcName());
    ASSERT_GE(MidiInDev, 0) << listed(MidiInCaps, MidiInCount);
    ASSERT_EQ(MidiInOpen(), 0);
    ASSERT_EQ(MidiThruConnect(), 0);
    ASSERT_EQ(MidiInStart(), 0);
    EXPECT_TRUE(instrument->becomes(true, instrument->srcName(), instrument->sinkName()));

    const QByteArray note("\x90\x3C\x64", 3);
    instrument->play(note);
    EXPECT_EQ(instrument->waitFor(3, 5000), note);

    // Closing the input removes the connection the program made.
    ASSERT_EQ(MidiInClose(), 0);
    EXPECT_TRUE(instrument->becomes(false, instrument->srcName(), instrument->sinkName()));
}
