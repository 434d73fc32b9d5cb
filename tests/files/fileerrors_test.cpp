/*
 * Checks how operating-system error numbers become messages and answers, and how the file readers
 * react to them. FileErrReport shows one box titled with its first argument, whose text is the
 * message for the error's class, and returns FileErrRetry only for the not-ready class (message
 * 28) and FileErrGiveUp otherwise. Readers call it through FileFaultHook, so a test can inject
 * errors per attempt: a retry answer makes the reader try again up to FileRetryLimit times.
 * RecordingMessageBoxes captures the boxes instead of showing them.
 */
#include "base/messages.h"
#include "files/fileerrors.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/stylefile.h"
#include "fixtures.h"
#include "support/recordingmessageboxes.h"

#include <cerrno>

using namespace v40;
using v40::test::RecordingMessageBoxes;
using v40::test::TempFolder;

namespace {


} // namespace

TEST(FileErrors, LinuxErrorsMapOntoTheFiveClasses)
{
    // Each pair is an errno value and the message code it must produce; ENOMEDIUM and EMEDIUMTYPE
    // share 28, the only retried class.
    const std::pair<int, int> cases[] = {
        {EIO, 31},     {ENOMEDIUM, 28}, {EMEDIUMTYPE, 28}, {EACCES, 17}, {EPERM, 17},   {EROFS, 17},
        {EBUSY, 17},   {ENOENT, 30},    {ENOTDIR, 30},     {ELOOP, 30},  {ENOSPC, 18},  {EISDIR, 18},
    };
    RecordingMessageBoxes boxes;
    for (const auto& [err, code] : cases) {
        // Cleared per case so that exactly one box is counted for each error.
        boxes.clear();
        const int answer = FileErrReport("T", err);
        EXPECT_EQ(answer, code == 28 ? FileErrRetry : FileErrGiveUp) << err;
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(code, {})) << err;
        EXPECT_EQ(boxes.shown()[0].title, "T");
    }
}

TEST(FileErrors, ANotReadyDiskIsRetriedAfterEachMessageAndTheRetriesEnd)
{
    RecordingMessageBoxes boxes;
    test::FaultGuard guard;
    TempFolder dir;
    const QString path = dir.write("a.arr", test::arrImage());

    int failures = 2;
    // The post-decrement makes the first two attempts fail (2 and 1 are above zero) and the third
    // succeed, so the read ends ReadOk after two boxes.
    FileFaultHook = [&](const QString&) { return failures-- > 0 ? ENOMEDIUM : 0; };
    EXPECT_EQ(ArrFileRead(path), ReadOk);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(28, {}));
    EXPECT_EQ(boxes.shown()[0].title, MsgTitle);

    // A disk that never becomes ready: one message per attempt, then the reader gives up.
    boxes.clear();
    FileFaultHook = [](const QString&) { return ENOMEDIUM; };
    EXPECT_EQ(ArrFileRead(path), ReadFileError);
    // One box for the first attempt plus one for each of the FileRetryLimit retries.
    EXPECT_EQ(static_cast<int>(boxes.shown().size()), FileRetryLimit + 1);

    // Any other error is shown once and ends the reader.
    boxes.clear();
    FileFaultHook = [](const QString&) { return EIO; };
    EXPECT_EQ(StyFileRead(path), StyBsqReadFailed);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(31, {}));
    // The reader leaves the last error number in FileLastError for its caller.
    EXPECT_EQ(FileLastError, EIO);
}

TEST(FileErrors, AMissingFolderIsPathNotFoundAndAFolderIsNoFile)
{
    RecordingMessageBoxes boxes;
    TempFolder dir;
    // A file in a folder that does not exist reports message 30, and reading must not create that
    // folder.
    EXPECT_EQ(GblFileRead(dir.path("gone/x.gbl")), ReadFileError);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(30, {}));
    EXPECT_FALSE(dir.exists("gone"));

    boxes.clear();
    // Reading a folder as a file gives message 18, the same class as EISDIR above.
    EXPECT_EQ(GblFileRead(dir.folder()), ReadFileError);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, ErrMsgText(18, {}));
}
