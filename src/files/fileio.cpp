#include "files/fileio.h"

#include "files/fileerrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace v40 {

namespace {

// One attempt; returns 0 or the errno of the failure.
int tryReadHead(const QString& path, qint64 maxBytes, RawFile& out)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO must not hang the program; it is refused below anyway.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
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
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    out.size = st.st_size;
    if (out.size == 0) {
        ::close(fd);
        out.status = ReadStatus::Missing;
        return 0;
    }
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
        if (FileErrReport(title, err) == FileErrRetry && attempt < FileRetryLimit)
            continue;
        return r;
    }
}

bool PathExists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString FindWithExt(const QString& pathNoExt, const QString& ext)
{
    const QString lower = pathNoExt + QLatin1Char('.') + ext.toLower();
    if (PathExists(lower))
        return lower;
    const QFileInfo info(lower);
    const QString base = QFileInfo(pathNoExt).fileName() + QLatin1Char('.');
    QDir dir = info.absoluteDir();
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    std::sort(names.begin(), names.end());
    for (const QString& n : names) {
        if (n.size() == base.size() + ext.size() && n.startsWith(base)
            && n.mid(base.size()).compare(ext, Qt::CaseInsensitive) == 0)
            return pathNoExt + QLatin1Char('.') + n.mid(base.size());
    }
    return lower;
}

} // namespace v40
