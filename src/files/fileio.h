#pragma once
// Reading a file's head without ever creating it, and finding a file whose extension differs
// in case. The readers of every instrument file kind go through ReadFileHead. Every path is
// handed to the system through PathToNative (base/pathnames.h), so names that are not UTF-8
// are reached too; nothing here goes through Qt's file classes.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace v40 {

enum class ReadStatus {
    Read,    // the file exists and is not empty; bytes holds its head
    Missing, // no file at the path, or an empty one (left where it is)
    Failed,  // a file error, already reported unless the read was quiet
};

struct RawFile {
    ReadStatus status = ReadStatus::Missing;
    qint64 size = 0;  // the file's length
    QByteArray bytes; // its first min(size, maxBytes) bytes
};

// Opens path read-only (never creating it) and reads its first maxBytes bytes. A path whose
// folder exists but which names no file is Missing; a missing folder is a file error ("Path
// not found"), as is anything but a regular file. File errors are shown through
// FileErrReport titled `title` (a not-ready disk is retried, at most FileRetryLimit times);
// a quiet read shows nothing and does not retry. FileLastError keeps the error.
RawFile ReadFileHead(const QString& path, qint64 maxBytes, const QString& title, bool quiet = false);

// The file on disk for pathNoExt + "." + ext, looking the extension up case-insensitively:
// the exact lower-case name when it exists, otherwise the first name in the folder (in
// sorted order) that differs from it only in the case of the extension; when none exists,
// the lower-case name.
QString FindWithExt(const QString& pathNoExt, const QString& ext);

// True when something (a file, a folder, even a dangling link) exists at path.
bool PathExists(const QString& path);
// True when a file, folder or other object exists at path once its links are followed: a
// link to nothing is nothing (PathExists finds the link itself).
bool PathTargetExists(const QString& path);

// What a file held when the program last read or wrote it, to tell whether it changed on
// disk since: whether a file was there, and a hash of its bytes. Only the content counts,
// not the file's identity or times, which removable media formatted FAT do not keep steady
// (a file gets another number when the system reads it back, its times are rounded to two
// seconds); the same bytes saved again are no change.
struct FileContent {
    bool exists = false; // a file was there (a link followed: a link to nothing is none)
    QByteArray sha256;   // the SHA-256 of its bytes; empty when they could not be read
    bool operator==(const FileContent&) const = default;
};
// What is at path now, read without a message. A file that cannot be read (an error, not a
// regular file, larger than FileContentMax) has no hash.
FileContent FileContentOf(const QString& path);
// What a file holds after `bytes` were written to it.
FileContent FileContentOfBytes(const QByteArray& bytes);
// True when `now` is known to hold what `seen` held: no file in both, or a file whose bytes
// hash alike. A file whose bytes could not be read is never known to be the same.
bool SameContent(const FileContent& seen, const FileContent& now);
// The largest file FileContentOf hashes: far more than any file of the instrument.
constexpr qint64 FileContentMax = 64 * 1024 * 1024;

// True when path is a folder (or a link to one).
bool FolderExists(const QString& path);
// True when path is a regular file (or a link to one).
bool RegularFileExists(const QString& path);
// The folder part of path as the system takes it: "." for a bare name, "/" for the root.
QString FolderOfPath(const QString& path);
// The names in folder (without "." and ".."), sorted by their bytes; empty when it cannot be read.
QStringList FolderEntries(const QString& folder);
// The current folder (getcwd), every byte of its name kept.
QString CurrentFolder();

// The files of one folder looked up as FindWithExt does, the folder read at most once: an
// operation that looks up many files of one folder (the database's update) reads it once,
// at the first file whose lower-case name is not there, instead of once for each such file.
class FolderListing {
public:
    // `folder` ("" is the root); nothing is read yet.
    explicit FolderListing(const QString& folder) : folder_(folder) {}
    const QString& folder() const { return folder_; }
    // FindWithExt for a file of this folder (pathNoExt is the folder, "/" and the name);
    // `ext` holds no dot.
    QString findWithExt(const QString& pathNoExt, const QString& ext);

private:
    void read();

    QString folder_;
    bool read_ = false;
    // A name's stem, its dot and its extension case-folded -> the first such name.
    QHash<QString, QString> byFoldedExt_;
};

} // namespace v40
