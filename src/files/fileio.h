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
// What tells whether a file changed on disk between two looks at it: its identity and times
// as the system reports them, a link followed. A save through a temporary file and a rename
// gives the file a new identity, a write in place or a change of its permissions moves its
// change time; two stamps of a file nobody touched meanwhile are equal.
struct FileStamp {
    QString path;        // the path stamped; empty: nothing was stamped
    bool exists = false; // something was there (a dangling link too, without times)
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of path as it is now.
FileStamp FileStampOf(const QString& path);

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
