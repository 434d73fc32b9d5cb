// The arrangement database's benchmark (scripts/dbarrbench.sh): the time of the database
// operations over a working folder of 100, 1000 and 10000 arrangement files. For each size
// it makes the folders (the files are hard links to one arrangement file, so they take no
// room) and, before each run, a database file:
//   - update, files present: the database lists the folder's files (at most 997 of them);
//   - update, files named ".ARR": the same, with the files named as on the instrument's disk;
//   - update, stale entries: the database lists files that are gone (the folder holds others);
//   - Add All: an empty database over the folder, filled (up to 997 entries).
// Each operation runs RUNS times; it prints the median time of each and its time per file of
// the folder, then, last, the slowest operation at 10000 files (aim: 0.5 s) and how much the
// time per file grows from 100 to 10000 files (aim: not at all).
//
// Under callgrind (started with --collect-atstart=no, as scripts/dbarrbench.sh does with
// BENCH_CALLGRIND=1) it counts instead: the instructions of each operation, one dump of the
// counts per operation and size, named "<files> files: <operation>".
//
//   varudor40dbarrbench [RUNS]      (default 5)
#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "files/dbarr.h"
#include "files/dbarrfile.h"
#include "files/safewrite.h"
#include "platform/messageboxes.h"
#include "../printedboxes.h"
#include "startup/builtinfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define V40_CALLGRIND 1
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace v40;

namespace {

QString songName(int i)
{
    return QStringLiteral("Song %1").arg(i, 5, 10, QLatin1Char('0'));
}

// A folder of `count` arrangement files "<prefix> 00001<ext>" ..., hard links to `original`
// (copies where the file system has no links).
bool makeFolder(const QString& folder, const QString& prefix, const QString& ext, int count, const QString& original)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray from = QFile::encodeName(original);
    for (int i = 1; i <= count; ++i) {
        const QString name = folder + QLatin1Char('/') + prefix + QStringLiteral(" %1").arg(i, 5, 10, QLatin1Char('0')) + ext;
        if (::link(from.constData(), QFile::encodeName(name).constData()) != 0 && !QFile::copy(original, name))
            return false;
    }
    return true;
}

// A database over `folder` listing the first `count` songs.
QByteArray databaseListing(const QString& folder, int count)
{
    QByteArray image = DBArrEmptyImage(folder);
    for (int i = 1; i <= std::min(count, DBArrSlotLast - DBArrSlotFirst + 1); ++i)
        DBArrInsertName(image, songName(i).toUtf8());
    return image;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool underCallgrind()
{
#ifdef V40_CALLGRIND
    return RUNNING_ON_VALGRIND;
#else
    return false;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString prog = work.filePath(QStringLiteral("prog"));
    QDir().mkpath(prog);
    BuildProgPaths(prog);
    SetLanguage(2);
    PrintedBoxes boxes;
    setMessageBoxes(&boxes);
    const QString original = work.filePath(QStringLiteral("original.arr"));
    {
        QFile f(original);
        if (!f.open(QIODevice::WriteOnly) || f.write(BuiltinArrImage()) != BuiltinArrImage().size())
            return 1;
    }

    struct Operation {
        const char* name;
        QString folder;     // the working folder
        QByteArray image;   // the database before each run
        std::function<void()> run;
    };
    const std::vector<int> sizes = {100, 1000, 10000};
    std::vector<std::vector<double>> perFile(sizes.size()); // [size][operation] microseconds a file
    double slowestAtMost = 0;
    QString slowestName;
    for (size_t s = 0; s < sizes.size(); ++s) {
        const int n = sizes[s];
        const QString lower = work.filePath(QStringLiteral("lower-%1").arg(n));
        const QString upper = work.filePath(QStringLiteral("upper-%1").arg(n));
        const QString other = work.filePath(QStringLiteral("other-%1").arg(n));
        if (!makeFolder(lower, QStringLiteral("Song"), QStringLiteral(".arr"), n, original)
            || !makeFolder(upper, QStringLiteral("Song"), QStringLiteral(".ARR"), n, original)
            || !makeFolder(other, QStringLiteral("Other"), QStringLiteral(".arr"), n, original)) {
            std::fprintf(stderr, "cannot make the folders\n");
            return 1;
        }
        const std::vector<Operation> operations = {
            {"update, files present", lower, databaseListing(lower, n), [] { DBArrUpdate(); }},
            {"update, files named .ARR", upper, databaseListing(upper, n), [] { DBArrUpdate(); }},
            {"update, stale entries", other, databaseListing(other, n), [] { DBArrUpdate(); }},
            {"Add All", lower, DBArrEmptyImage(lower), [] { DBArrAddAll(); }},
        };
        for (const Operation& op : operations) {
            std::vector<double> times;
            for (int r = 0; r < runs; ++r) {
                if (SafeWriteBytes(DBArrPath, op.image) != 0)
                    return 1;
                QElapsedTimer clock;
#ifdef V40_CALLGRIND
                CALLGRIND_TOGGLE_COLLECT;
#endif
                clock.start();
                op.run();
                const qint64 ns = clock.nsecsElapsed();
#ifdef V40_CALLGRIND
                CALLGRIND_TOGGLE_COLLECT;
#endif
                times.push_back(static_cast<double>(ns) / 1e6);
            }
#ifdef V40_CALLGRIND
            if (underCallgrind()) {
                const QByteArray dump = QByteArray::number(n) + " files: " + op.name;
                CALLGRIND_DUMP_STATS_AT(dump.constData());
                continue;
            }
#endif
            const double ms = median(times);
            perFile[s].push_back(ms * 1000 / n);
            std::printf("%5d files, %-25s median %8.1f ms, %6.1f us a file\n", n, op.name, ms, ms * 1000 / n);
            std::fflush(stdout);
            if (n == sizes.back() && ms > slowestAtMost) {
                slowestAtMost = ms;
                slowestName = QString::fromLatin1(op.name);
            }
        }
    }
    setMessageBoxes(nullptr);
    if (underCallgrind())
        return 0;
    double growth = 0;
    for (size_t op = 0; op < perFile[0].size(); ++op)
        for (size_t s = 1; s < sizes.size(); ++s)
            growth = std::max(growth, perFile[s][op] / perFile[0][op]);
    std::printf("database: the slowest operation at %d files takes %.1f ms (%s; aim: at most 500 ms); "
                "the time a file grows at most %.2fx from %d files (aim: flat)\n",
                sizes.back(), slowestAtMost, qPrintable(slowestName), growth, sizes.front());
    return 0;
}
