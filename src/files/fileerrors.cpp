/*
 * Sorts errno values into five message classes and shows the matching message; only a disk that is
 * not ready asks the caller to retry.
 */
#include "files/fileerrors.h"

#include "base/messages.h"

#include <cerrno>

namespace v40 {

FileErrClass FileErrClassOf(int err)
{
    switch (err) {
    case EIO:
        return FileErrDeviceIo;
    case ENOMEDIUM:
    case EMEDIUMTYPE:
        return FileErrNotReady;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
        return FileErrAccess;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return FileErrPathNotFound;
    // Any errno not listed, such as ENOSPC, is reported as a disk reading error (18).
    default:
        return FileErrOther;
    }
}

int FileErrReport(const QString& title, int err)
{
    const FileErrClass cls = FileErrClassOf(err);
    ErrMsg(cls, title);
    return cls == FileErrNotReady ? FileErrRetry : FileErrGiveUp;
}

int FileErrReport(const QString& title)
{
    return FileErrReport(title, FileLastError);
}

int FileFault(const QString& path)
{
    return FileFaultHook ? FileFaultHook(path) : 0;
}

} // namespace v40
