#pragma once
// The one reporter of run-time file errors. A file routine that meets an operating-system
// error (an errno value) hands it to FileErrReport, which shows the matching message and
// tells the routine whether to retry the failed step (a disk that is not ready) or to give
// up. Retries are bounded: a routine tries a step at most FileRetryLimit + 1 times.
#include <QString>
#include <functional>

namespace v40 {

// The five classes of file errors, each with its ErrMsg code.
enum FileErrClass : int {
    FileErrDeviceIo = 31,   // "Error I/O device"
    FileErrNotReady = 28,   // "Disk not ready or not formatted" (the only one retried)
    FileErrAccess = 17,     // "Read only file": no permission, read-only, locked
    FileErrPathNotFound = 30, // "Path not found"
    FileErrOther = 18,      // "Disk reading error"
};

// FileErrReport's answers.
enum FileErrAnswer : int {
    FileErrGiveUp = 1,
    FileErrRetry = 2,
};

// How many times a step that failed with a not-ready disk is tried again.
constexpr int FileRetryLimit = 5;

// The errno of the last failed file operation of the file routines (0 when none failed).
inline int FileLastError = 0;

// The class (and ErrMsg code) of an errno value.
FileErrClass FileErrClassOf(int err);

// Shows ErrMsg with the code of err's class, titled `title`, with an empty substitution.
// Returns FileErrRetry for a disk that is not ready, FileErrGiveUp for every other error.
int FileErrReport(const QString& title, int err);
// The same for FileLastError.
int FileErrReport(const QString& title);

// Test seam: when set, every file step of the readers and writers first asks the hook with
// the path it is about to touch; a non-zero answer is taken as that step failing with this
// errno. Tests use it to simulate errors no real file produces on demand (a disk that is not
// ready, a device error). Never set by the program.
inline std::function<int(const QString& path)> FileFaultHook;

// The hook's answer for path, 0 when no hook is set.
int FileFault(const QString& path);

} // namespace v40
