#include "files/safewrite.h"

#include "base/messages.h"
#include "files/fileerrors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace v40 {

namespace {

constexpr int ReadOnlyMsgCode = 17;

int writeAll(int fd, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

} // namespace

QString SafeWriteTarget(const QString& path)
{
    QString target = path;
    // Follow a chain of links (bounded, so a loop cannot hang the program).
    for (int i = 0; i < 40; ++i) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            break;
        target = next;
    }
    return target;
}

bool IsReadOnlyFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(SafeWriteTarget(path));
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return false; // nothing to replace
    if (::access(name.constData(), W_OK) != 0)
        return true;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int SafeWriteBytes(const QString& path, const QByteArray& data)
{
    if (const int fault = FileFault(path))
        return fault;
    const QString target = SafeWriteTarget(path);
    if (IsReadOnlyFile(target))
        return EACCES;

    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool replacing = ::stat(targetName.constData(), &old) == 0;

    const QFileInfo info(target);
    QByteArray tmpl = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                        + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return errno;

    int err = writeAll(fd, data);
    if (err == 0) {
        if (replacing) {
            // Keep the old file's permissions and, where allowed, its owner.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
                // Only the administrator may give a file away; others keep their own files.
            }
            if (::fchmod(fd, old.st_mode & 07777) != 0)
                err = errno;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            if (::fchmod(fd, 0666 & ~mask) != 0)
                err = errno;
        }
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(tmpl.constData(), targetName.constData()) != 0)
        err = errno;
    if (err != 0)
        ::unlink(tmpl.constData());
    return err;
}

int SafeWriteFile(const QString& path, const QByteArray& data, const QString& title)
{
    for (int attempt = 0;; ++attempt) {
        const int err = SafeWriteBytes(path, data);
        if (err == 0)
            return 0;
        FileLastError = err;
        if (err == EACCES && IsReadOnlyFile(path)) {
            ErrMsg(ReadOnlyMsgCode, title);
            return 1;
        }
        if (FileErrReport(title, err) == FileErrRetry && attempt < FileRetryLimit)
            continue;
        return 1;
    }
}

} // namespace v40
