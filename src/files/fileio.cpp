/*
 * Wraps POSIX file calls: a bounded read of a file's head with reporting and retries, existence
 * tests, sorted folder listings, SHA-256 fingerprints that tell whether a file changed, and a
 * lookup of a file whose extension may be in any case. Paths reach the system as PathToNative
 * bytes. FolderListing reads its folder at most once and answers later lookups from that cache.
 */
#include "files/fileio.h"

#include "base/pathnames.h"
#include "files/fileerrors.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace v40 {

namespace {

// One attempt; returns 0 or the errno of the failure.
int tryReadHead(const QString& path, qint64 maxBytes, RawFile& out)
{
    const QByteArray name = PathToNative(path);
    // O_NONBLOCK: opening a FIFO must not hang the program; it is refused below anyway.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A missing file in an existing folder is an answer, Missing, not an error; a missing
        // folder stays ENOENT and is reported as path not found.
        if (err == ENOENT && FolderExists(FolderOfPath(path))) {
            out.status = ReadStatus::Missing;
            return 0;
        }
        return err;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // Other non-regular files, such as a FIFO or a device, fail with EINVAL.
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    out.size = st.st_size;
    if (out.size == 0) {
        ::close(fd);
        out.status = ReadStatus::Missing;
        return 0;
    }
    // A negative maxBytes reads nothing. out.size keeps the full file size, so bytes shorter than
    // size tell the caller that the read stopped at maxBytes.
    const qint64 want = std::min<qint64>(out.size, std::max<qint64>(maxBytes, 0));
    out.bytes = QByteArray(want, '\0');
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, out.bytes.data() + got, static_cast<size_t>(want - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            return err;
        }
        if (n == 0)
            break; // the file shrank while being read: keep what is there
        got += n;
    }
    ::close(fd);
    if (got < want) {
        out.bytes.truncate(got);
        out.size = got;
    }
    out.status = ReadStatus::Read;
    return 0;
}

} // namespace

RawFile ReadFileHead(const QString& path, qint64 maxBytes, const QString& title, bool quiet)
{
    for (int attempt = 0;; ++attempt) {
        RawFile r;
        int err = FileFault(path);
        if (err == 0)
            err = tryReadHead(path, maxBytes, r);
        if (err == 0)
            return r;
        FileLastError = err;
        r = RawFile{ReadStatus::Failed, 0, {}};
        if (quiet)
            return r;
        // Only a not-ready disk is retried, and only while attempt is below FileRetryLimit, so a
        // step runs at most six times; quiet returns Failed without any message or retry.
        if (FileErrReport(title, err) == FileErrRetry && attempt < FileRetryLimit)
            continue;
        return r;
    }
}

bool PathExists(const QString& path)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a dangling link counts as existing here but not
    // for PathTargetExists.
    return ::lstat(PathToNative(path).constData(), &st) == 0;
}

bool PathTargetExists(const QString& path)
{
    struct stat st {};
    return ::stat(PathToNative(path).constData(), &st) == 0;
}

FileContent FileContentOf(const QString& path)
{
    if (!PathTargetExists(path))
        return {};
    const RawFile raw = ReadFileHead(path, FileContentMax, QString(), true);
    switch (raw.status) {
    case ReadStatus::Missing:
        return FileContentOfBytes({}); // empty (or gone since the look above)
    case ReadStatus::Read:
        // A read cut at FileContentMax is not hashed: like a failed read, it gives an existing
        // file with an empty fingerprint.
        if (raw.bytes.size() == raw.size)
            return FileContentOfBytes(raw.bytes);
        break; // larger than FileContentMax
    case ReadStatus::Failed:
        break;
    }
    return {true, {}};
}

FileContent FileContentOfBytes(const QByteArray& bytes)
{
    return {true, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

bool SameContent(const FileContent& seen, const FileContent& now)
{
    if (now.exists != seen.exists)
        return false;
    // Two absent files match; an empty fingerprint never matches, so a file that could not be
    // hashed always counts as changed.
    return !now.exists || (!now.sha256.isEmpty() && now.sha256 == seen.sha256);
}

bool FolderExists(const QString& path)
{
    struct stat st {};
    return ::stat(PathToNative(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RegularFileExists(const QString& path)
{
    struct stat st {};
    return ::stat(PathToNative(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString FolderOfPath(const QString& path)
{
    // "/a/b" gives "/a", "/b" gives "/" and "b" gives ".".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QStringList FolderEntries(const QString& folder)
{
    QList<QByteArray> native;
    DIR* dir = ::opendir(PathToNative(folder.isEmpty() ? QStringLiteral("/") : folder).constData());
    // An unreadable folder gives the same empty list as an empty one.
    if (!dir)
        return {};
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            native << name;
    }
    ::closedir(dir);
    std::sort(native.begin(), native.end()); // in the order of their bytes
    QStringList names;
    names.reserve(native.size());
    for (const QByteArray& n : native)
        names << PathFromNative(n);
    return names;
}

namespace {

// A name with its extension (after its last dot) case-folded; "" for a name without a dot.
QString foldedExtKey(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "Song.ARR" gives "Song.arr": only the part after the last dot is folded.
    return dot < 0 ? QString() : name.left(dot + 1) + name.mid(dot + 1).toCaseFolded();
}

} // namespace

void FolderListing::read()
{
    if (read_)
        return;
    read_ = true;
    const QStringList names = FolderEntries(folder_);
    byFoldedExt_.reserve(names.size());
    for (const QString& name : names) {
        const QString key = foldedExtKey(name);
        // Of two names with the same key, the first in byte order is kept, so "A.ARR" wins over
        // "A.arr" because 41 sorts before 61.
        if (!key.isEmpty() && !byFoldedExt_.contains(key))
            byFoldedExt_.insert(key, name); // the first in sorted order
    }
}

QString FolderListing::findWithExt(const QString& pathNoExt, const QString& ext)
{
    // The lower-case spelling is tried first, so the common case needs no listing; the name part
    // must match exactly. For "/w/Song" and "arr", a listed "Song.ARR" gives "/w/Song.ARR"; with
    // no match the lower-case path comes back even though it is absent.
    const QString lower = pathNoExt + QLatin1Char('.') + ext.toLower();
    if (PathExists(lower))
        return lower;
    read();
    const qsizetype slash = pathNoExt.lastIndexOf(QLatin1Char('/'));
    const auto found = byFoldedExt_.constFind(pathNoExt.mid(slash + 1) + QLatin1Char('.') + ext.toCaseFolded());
    return found == byFoldedExt_.cend() ? lower : pathNoExt.left(slash + 1) + *found;
}

QString CurrentFolder()
{
    QByteArray buf(4096, '\0');
    while (!::getcwd(buf.data(), static_cast<size_t>(buf.size()))) {
        // The buffer doubles on ERANGE until it passes 1 MiB; any other failure, or a longer path,
        // gives ".".
        if (errno != ERANGE || buf.size() > (1 << 20))
            return QStringLiteral(".");
        buf.resize(buf.size() * 2);
    }
    return PathFromNative(QByteArray(buf.constData()));
}

QString FindWithExt(const QString& pathNoExt, const QString& ext)
{
    return FolderListing(FolderOfPath(pathNoExt + QLatin1Char('.') + ext)).findWithExt(pathNoExt, ext);
}

} // namespace v40
