// The test JACK server never outlives its test: a test process that dies takes its server
// with it, and a server left running anyway (its pid recorded) is ended before the next one
// starts, so one dead test cannot make every later JACK test on the machine fail.
#include "support/jackfixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <jack/jack.h>
#include <sys/file.h>
#include <unistd.h>

using namespace v40::test;

namespace {

qint64 RecordedServerPid()
{
    QFile file(QString::fromLatin1(JackServerPidFile));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// Waits up to 10 s for the server `pid` to end.
bool Ends(qint64 pid)
{
    for (int i = 0; i < 500 && JackServerRuns(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !JackServerRuns(pid);
}

void silent(const char*) {}

// The fixture's name starts with "Jack": CTest never runs it beside another JACK test.
class JackServerLeftovers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty())
            GTEST_SKIP() << "jackd is not installed";
    }
    void TearDown() override
    {
        // A server this test started and the fixture did not end is not left behind.
        for (const qint64 pid : started_)
            if (JackServerRuns(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    // Starts a server of the test name whose parent is gone at once, as one whose test died,
    // and records its pid as the fixture does. The server lock is held meanwhile.
    qint64 startLeftServer()
    {
        const int lock = ::open("/tmp/varudor40-jackd-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
        QProcess jackd;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
        jackd.setProcessEnvironment(env);
        jackd.setProgram(QStandardPaths::findExecutable(QStringLiteral("jackd")));
        jackd.setArguments({QStringLiteral("-n"), QStringLiteral("v40server"), QStringLiteral("--no-realtime"),
                            QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("48000"),
                            QStringLiteral("-p"), QStringLiteral("1024")});
        jackd.setStandardOutputFile(QProcess::nullDevice());
        jackd.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (jackd.startDetached(&pid) && pid > 0) {
            started_.push_back(pid);
            jack_set_error_function(silent);
            jack_set_info_function(silent);
            for (int i = 0; i < 600; ++i) {
                jack_status_t status{};
                jack_client_t* probe = jack_client_open(
                    "v40probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, "v40server");
                if (probe) {
                    jack_client_close(probe);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            QFile file(QString::fromLatin1(JackServerPidFile));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(QByteArray::number(pid));
        }
        if (lock >= 0)
            ::close(lock);
        return pid;
    }

    std::vector<qint64> started_;
};

} // namespace

TEST_F(JackServerLeftovers, AServerLeftByATestThatDiedIsEndedBeforeTheNextOneStarts)
{
    const qint64 left = startLeftServer();
    ASSERT_TRUE(JackServerRuns(left)) << "the left server did not start";

    JackServer server;
    const QString why = server.start();
    EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    EXPECT_FALSE(JackServerRuns(left));
    EXPECT_TRUE(JackServerRuns(server.process.processId()));
    EXPECT_EQ(RecordedServerPid(), server.process.processId());
}

TEST_F(JackServerLeftovers, TheServerOfATestThatDiesEndsWithIt)
{
    // The dying test runs in a process of its own, started afresh (the test program has threads).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto anyDeath = [](int) { return true; };
    // The process started for one case runs this function from the start, the cases before it
    // skipped: the checks after a case are the test's own.
    const bool dyingTest = !GTEST_FLAG_GET(internal_run_death_test).empty();
    struct Case {
        const char* name;
        int signal;
    } const cases[] = {
        {"an abort (a failed check that aborts, a sanitizer's report)", SIGABRT},
        {"a crash", SIGSEGV},
        {"a kill (a test run that is timed out)", SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dying test tells its server's pid in a file of this test's own: the machine-wide
        // pid file may name another worktree's server by the time it is read, as the lock goes
        // with the dead test.
        const QString pidFile = QStringLiteral("/tmp/varudor40-dying-test-%1.pid");
        QFile::remove(pidFile.arg(::getpid()));
        EXPECT_EXIT(
            {
                JackServer server;
                if (!server.start().isEmpty())
                    ::_exit(3);
                QFile file(pidFile.arg(::getppid()));
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    ::_exit(5);
                file.write(QByteArray::number(server.process.processId()));
                file.close();
                ::raise(c.signal);
                ::_exit(4);
            },
            anyDeath, "");
        if (dyingTest)
            continue;
        QFile told(pidFile.arg(::getpid()));
        const qint64 pid = told.open(QIODevice::ReadOnly) ? told.readAll().trimmed().toLongLong() : 0;
        told.remove();
        ASSERT_GT(pid, 0) << "the dying test started its server";
        started_.push_back(pid);
        EXPECT_TRUE(Ends(pid));
    }
}
