#include "files/safewrite.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "files/fileerrors.h"
#include "files/fileio.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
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

// The name of the temporary file of a save of `name`: "." + name + "." + six characters.
bool IsTemporaryOf(const QString& entry, const QString& name)
{
    const QString prefix = QLatin1Char('.') + name + QLatin1Char('.');
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i)
        if (!entry[i].isLetterOrNumber() || entry[i].unicode() > 0x7F)
            return false;
    return true;
}

// Removes the temporary files that interrupted saves of `name` left in folder (a crash or a
// power loss between writing and renaming). A save still running in another program writes
// its temporary file within seconds, so only files older than a minute are taken.
void RemoveStaleTemporaries(const QString& folder, const QString& name)
{
    const time_t now = ::time(nullptr);
    for (const QString& entry : FolderEntries(folder)) {
        if (!IsTemporaryOf(entry, name))
            continue;
        const QByteArray native = PathToNative(folder + QLatin1Char('/') + entry);
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && now - st.st_mtime > SafeWriteStaleSeconds)
            ::unlink(native.constData());
    }
}

// Makes a rename in folder durable: without this a power loss right after the save can
// bring back the old name (or none).
void SyncFolder(const QString& folder)
{
    const int fd = ::open(PathToNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // a file system that cannot sync folders has nothing more to do
    ::close(fd);
}

} // namespace

QString SafeWriteTarget(const QString& path)
{
    QString target = path;
    // Follow a chain of links (bounded, so a loop cannot hang the program).
    for (int i = 0; i < 40; ++i) {
        const QByteArray native = PathToNative(target);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        QByteArray link(4096, '\0');
        const ssize_t n = ::readlink(native.constData(), link.data(), static_cast<size_t>(link.size()));
        if (n <= 0 || n >= link.size())
            break;
        link.truncate(n);
        const QString next = PathFromNative(link);
        target = next.startsWith(QLatin1Char('/')) ? next : FolderOfPath(target) + QLatin1Char('/') + next;
    }
    return target;
}

bool IsReadOnlyFile(const QString& path)
{
    const QByteArray name = PathToNative(SafeWriteTarget(path));
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return false; // nothing to replace
    // A device, a pipe or a folder is never replaced by a file (as administrator a save
    // through a link to /dev/null would otherwise replace /dev/null).
    if (!S_ISREG(st.st_mode))
        return true;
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

    const QByteArray targetName = PathToNative(target);
    struct stat old {};
    const bool replacing = ::stat(targetName.constData(), &old) == 0;

    const QString folder = FolderOfPath(target);
    const QString name = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    RemoveStaleTemporaries(folder, name);
    QByteArray tmpl = PathToNative(folder + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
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
    else
        SyncFolder(folder);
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
