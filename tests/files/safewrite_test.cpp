#include "base/messages.h"
#include "base/pathnames.h"
#include "files/fileio.h"
#include "files/safewrite.h"
#include "fixtures.h"
#include "support/recordingmessageboxes.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <ctime>
#include <fcntl.h>
#include <utime.h>

using namespace v40;
using v40::test::RecordingMessageBoxes;
using v40::test::TempFolder;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// The names in the folder, to see that no temporary file is left behind.
QStringList namesIn(const TempFolder& dir)
{
    return QDir(dir.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}


} // namespace

TEST(SafeWrite, ReplacesTheWholeFileAndKeepsItsPermissions)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    const QString path = dir.write("f.sty", QByteArray(1000, 'o'));
    ::chmod(QFile::encodeName(path).constData(), 0640);
    EXPECT_EQ(SafeWriteFile(path, "new", "T"), 0);
    EXPECT_EQ(dir.read("f.sty"), "new");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(namesIn(dir), QStringList{"f.sty"});
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(SafeWrite, ALinkIsReplacedAtItsDestination)
{
    TempFolder dir;
    const QString target = dir.write("real.sty", "old");
    ASSERT_TRUE(QFile::link(target, dir.path("link.sty")));
    EXPECT_EQ(SafeWriteBytes(dir.path("link.sty"), "new"), 0);
    EXPECT_TRUE(QFileInfo(dir.path("link.sty")).isSymLink());
    EXPECT_EQ(dir.read("real.sty"), "new");
}

TEST(SafeWrite, AReadOnlyFileIsRefusedWithMessage17AndNotTouched)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    const QString path = dir.write("ro.sty", "keep");
    ::chmod(QFile::encodeName(path).constData(), 0444);
    EXPECT_TRUE(IsReadOnlyFile(path));
    EXPECT_EQ(SafeWriteFile(path, "new", "Saving ro.sty"), 1);
    EXPECT_EQ(dir.read("ro.sty"), "keep");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(17, {}));
    EXPECT_EQ(boxes.shown()[0].title, "Saving ro.sty");
    EXPECT_EQ(namesIn(dir), QStringList{"ro.sty"});
}

TEST(SafeWrite, AFailedWriteLeavesTheOldFileWhole)
{
    RecordingMessageBoxes boxes;
    test::FaultGuard guard;
    TempFolder dir;
    dir.write("f.sty", "old");
    FileFaultHook = [](const QString&) { return ENOSPC; };
    EXPECT_EQ(SafeWriteFile(dir.path("f.sty"), "new", "T"), 1);
    EXPECT_EQ(dir.read("f.sty"), "old");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(18, {}));
    // A folder that does not exist: nothing is created.
    FileFaultHook = nullptr;
    boxes.clear();
    EXPECT_EQ(SafeWriteFile(dir.path("no/f.sty"), "new", "T"), 1);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(30, {}));
}

TEST(SafeWrite, ExtensionsAreLookedUpInAnyCase)
{
    TempFolder dir;
    EXPECT_EQ(FindWithExt(dir.path("song"), "sty"), dir.path("song.sty"));
    dir.write("song.STY", "x");
    EXPECT_EQ(FindWithExt(dir.path("song"), "sty"), dir.path("song.STY"));
    dir.write("song.sty", "y");
    EXPECT_EQ(FindWithExt(dir.path("song"), "sty"), dir.path("song.sty")); // the exact name first
    // Only the extension's case is free: "SONG.sty" is another file.
    EXPECT_EQ(FindWithExt(dir.path("Song"), "sty"), dir.path("Song.sty"));
}

TEST(SafeWrite, AFileContentTellsWhetherTheFileChangedSince)
{
    TempFolder dir;
    test::FaultGuard faults;
    const QString path = dir.path("song.sty");
    const FileContent missing = FileContentOf(path);
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(SameContent(missing, FileContentOf(path)));
    // A link to nothing is no file.
    ASSERT_TRUE(QFile::link(dir.path("gone.sty"), dir.path("dangling.sty")));
    EXPECT_TRUE(SameContent(missing, FileContentOf(dir.path("dangling.sty"))));
    // An empty file is a file.
    dir.write("empty.sty", "");
    EXPECT_FALSE(SameContent(missing, FileContentOf(dir.path("empty.sty"))));

    dir.write("song.sty", "styles");
    const FileContent read = FileContentOf(path);
    EXPECT_TRUE(read.exists);
    EXPECT_FALSE(SameContent(missing, read));
    EXPECT_TRUE(SameContent(read, FileContentOf(path))) << "nobody touched it";
    EXPECT_EQ(read, FileContentOfBytes("styles")) << "what a save wrote is what a read finds";
    // The same bytes saved again (another file number, as FAT media give one when a file is
    // read back) and times moved (FAT rounds them to two seconds) are no change.
    ASSERT_EQ(SafeWriteBytes(path, "styles"), 0);
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), nullptr), 0);
    EXPECT_TRUE(SameContent(read, FileContentOf(path)));
    // Other bytes of the same length, written in place with the old times put back, are.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile inPlace(path);
    ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
    inPlace.write("STYLES");
    inPlace.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    EXPECT_FALSE(SameContent(read, FileContentOf(path)));

    // A file whose bytes cannot be read is never known to be the one seen.
    FileFaultHook = [](const QString&) { return EIO; };
    const FileContent unreadable = FileContentOf(path);
    EXPECT_TRUE(unreadable.exists);
    EXPECT_FALSE(SameContent(unreadable, FileContentOf(path)));
}

TEST(SafeWrite, AFolderListingFindsFilesAsFindWithExtDoes)
{
    // One listing for many look-ups (the database's update): the same files as one look-up
    // each, the exact lower-case name first, else the first name in byte order.
    TempFolder dir;
    for (const char* name : {"a.ARR", "b.arr", "b.ARR", "c.Arr", "c.ARR", "d.arr.bak", "e", "F.arr"})
        dir.write(QLatin1String(name), "x");
    FolderListing listing(dir.folder());
    const std::vector<std::pair<QString, QString>> cases = {
        {"a", "a.ARR"}, {"b", "b.arr"}, {"c", "c.ARR"}, {"d", "d.arr"}, {"e", "e.arr"}, {"f", "f.arr"}, {"F", "F.arr"},
    };
    for (const auto& [stem, file] : cases) {
        EXPECT_EQ(listing.findWithExt(dir.path(stem), QStringLiteral("arr")), dir.path(file)) << stem.toStdString();
        EXPECT_EQ(FindWithExt(dir.path(stem), QStringLiteral("arr")), dir.path(file)) << stem.toStdString();
    }
}

TEST(SafeWrite, OnlyARegularFileIsReplaced)
{
    // A link to a pipe, to a device and to a folder: refused with the access message and
    // left as they are (as administrator a link to /dev/null would otherwise replace it).
    RecordingMessageBoxes boxes;
    TempFolder dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path("pipe")).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkdir(dir.path("folder")));
    struct Case {
        const char* link;
        QString target;
    };
    const Case cases[] = {{"Varudor40.ini", "/dev/null"}, {"p.arr", dir.path("pipe")}, {"f.sty", dir.path("folder")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(c.target).constData(), &before), 0);
        ASSERT_TRUE(QFile::link(c.target, dir.path(c.link)));
        EXPECT_TRUE(IsReadOnlyFile(dir.path(c.link)));
        boxes.clear();
        EXPECT_EQ(SafeWriteFile(dir.path(c.link), "new", "T"), 1);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(17, {}));
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(c.target).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_TRUE(QFileInfo(dir.path(c.link)).isSymLink());
    }
    // The pipe itself, written directly, too.
    EXPECT_EQ(SafeWriteBytes(dir.path("pipe"), "x"), EACCES);
    EXPECT_EQ(namesIn(dir), (QStringList{"f.sty", "folder", "p.arr", "pipe", "Varudor40.ini"}));
}

TEST(SafeWrite, TemporaryFilesOfInterruptedSavesAreRemovedByTheNextSave)
{
    TempFolder dir;
    dir.write("f.sty", "old");
    const auto aged = [&](const QString& name, int seconds) {
        dir.write(name, "partial");
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(dir.path(name)).constData(), times, 0);
    };
    aged(".f.sty.a1B2c3", 3600);  // left by a save killed an hour ago
    aged(".f.sty.Zz9yY8", 61);
    aged(".f.sty.q0q0q0", 5);     // a save running now, in another program
    aged(".g.sty.a1B2c3", 3600);  // another file's
    aged(".f.sty.a1B2c3x", 3600); // not a temporary file's name
    EXPECT_EQ(SafeWriteBytes(dir.path("f.sty"), "new"), 0);
    EXPECT_EQ(dir.read("f.sty"), "new");
    EXPECT_EQ(namesIn(dir), (QStringList{".f.sty.a1B2c3x", ".f.sty.q0q0q0", ".g.sty.a1B2c3", "f.sty"}));
}

TEST(SafeWrite, NamesThatAreNotUtf8AreWrittenUnderTheirOwnBytes)
{
    TempFolder dir;
    const QByteArray folder = QFile::encodeName(dir.folder()) + "/caf\xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray file = folder + "/b\xe9" "b\xe9.sty";
    test::WriteNative(file, "old");
    ASSERT_EQ(::symlink(file.constData(), (folder + "/link.sty").constData()), 0);
    EXPECT_EQ(SafeWriteBytes(PathFromNative(folder + "/link.sty"), "new"), 0);
    EXPECT_EQ(test::ReadNative(file), "new");
    EXPECT_EQ(FindWithExt(PathFromNative(folder + "/b\xe9" "b\xe9"), "STY"), PathFromNative(file));
    const RawFile raw = ReadFileHead(PathFromNative(file), 10, "T");
    EXPECT_EQ(raw.status, ReadStatus::Read);
    EXPECT_EQ(raw.bytes, "new");
    EXPECT_EQ(test::NativeNames(folder), (std::vector<QByteArray>{"b\xe9" "b\xe9.sty", "link.sty"}));
}
