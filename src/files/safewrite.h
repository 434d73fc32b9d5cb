#pragma once
// Writing a whole file so that a failed or interrupted write leaves the old file whole: the
// bytes go to a temporary file in the same folder, which is then renamed over the target.
// A file the user may not write (or one marked read-only: no write permission bit at all,
// which holds even for the administrator) is refused before anything is written. The new
// file keeps the old one's permissions (and owner, where that can be kept); a symbolic link
// is followed and the file it points to is replaced, so the link stays a link.
#include <QByteArray>
#include <QString>

namespace v40 {

// The path a write of `path` replaces: a symbolic link is followed to its final target.
QString SafeWriteTarget(const QString& path);

// True when a file exists at the target of `path` and may not be replaced by the user.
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
