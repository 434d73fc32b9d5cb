#pragma once
// Writing a whole file so that a failed or interrupted write leaves the old file whole: the
// bytes go to a temporary file in the same folder, which is then renamed over the target.
// A file the user may not write (or one marked read-only: no write permission bit at all,
// which holds even for the administrator) is refused before anything is written. The new
// file keeps the old one's permissions (and owner, where that can be kept); a symbolic link
// is followed and the file it points to is replaced, so the link stays a link. Only a regular
// file is replaced: a link to a device, a pipe or a folder is refused like a read-only file.
// After the rename the folder is synced, so a power loss keeps the new name. Temporary files
// that interrupted saves of the same name left behind (".name.XXXXXX", older than
// SafeWriteStaleSeconds) are removed by the next save of that name.
#include <QByteArray>
#include <QString>

namespace v40 {

// The path a write of `path` replaces: a symbolic link is followed to its final target.
QString SafeWriteTarget(const QString& path);

// Age in seconds from which a temporary file of an interrupted save is taken as left behind.
constexpr int SafeWriteStaleSeconds = 60;

// True when something exists at the target of `path` and may not be replaced by the user: a
// file without write permission, or anything that is not a regular file.
bool IsReadOnlyFile(const QString& path);

// Writes `data` as the whole content of path. Returns 0 on success, EACCES for a read-only
// target (nothing written), or the errno of the step that failed (the old file is
// unchanged and no temporary file is left). Shows nothing.
int SafeWriteBytes(const QString& path, const QByteArray& data);

// SafeWriteBytes with the messages: a read-only target shows ErrMsg code 17 ("Read only
// file") titled `title` and writes nothing; another failure goes to FileErrReport with
// `title` (a not-ready disk is retried, at most FileRetryLimit times). Returns 0 written,
// 1 not written (reported).
int SafeWriteFile(const QString& path, const QByteArray& data, const QString& title);

} // namespace v40
