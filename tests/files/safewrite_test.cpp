#include "base/messages.h"
#include "files/fileio.h"
#include "files/safewrite.h"
#include "fixtures.h"
#include "support/recordingmessageboxes.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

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
