#include "files/filesave.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/arrrecord.h"
#include "files/fileerrors.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/pathcheck.h"
#include "files/readers.h"
#include "files/safewrite.h"
#include "files/stylefile.h"
#include "files/stymerge.h"
#include "files/windoc.h"
#include "platform/bytes.h"
#include "platform/filedialogs.h"

#include <QStringList>

#include <array>
#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace v40 {

const QString SaveAsFilterList = QStringLiteral(
    "Arrangements (*.arr)|*.arr| Styles (*.sty)|*.sty| Programs (*.prg)|*.prg| Programs (*.pgg)| *.pgg|"
    " Global (*.gbl)| *.gbl| All files (*.*)|*.*|");

namespace {

// A program-file code that no window has; the program routines treat it as a program file.
constexpr int WinPrgFileOther = 31;

constexpr int TextUntitled = 81;
constexpr int TextSaveAs = 75;
constexpr int TextSaving = 115;
constexpr int BadFormatMsg = 4;
constexpr int ReadOnlyMsg = 17;
constexpr int DiskFullMsg = 19;
constexpr int NotReadyMsg = 28;
constexpr int WriteErrorMsg = 29;
constexpr int StylesSavedBesideMsg = 42;
constexpr int StylesKeptMsg = 43;

const QString ExtArr = QStringLiteral("arr");
const QString ExtSty = QStringLiteral("sty");
const QString ExtPrg = QStringLiteral("prg");
const QString ExtPgg = QStringLiteral("pgg");
const QString ExtGbl = QStringLiteral("gbl");

// A save's result, the document and file state as they were.
SaveOutcome Outcome(int result, const QByteArray& doc, const DocFileState& files)
{
    SaveOutcome out;
    out.result = result;
    out.doc = doc;
    out.files = files;
    return out;
}

// The title of a failed save's box: "Saving " and the name of the file that failed.
QString SavingTitle(const QString& file)
{
    return LangText(TextSaving) + FileNameOnly(file);
}

// How a failed step is reported: by FileErrReport (Save), or with the messages of Save As and
// of the close save. Either way the box is titled with the file that failed, and a full disk
// says so and is tried again, as a disk that is not ready is.
enum class Reporter { FileErr, SaveAs };

// Reports err met on `file`; true when the step is to be tried again.
bool ReportRetry(Reporter reporter, const QString& file, int err)
{
    FileLastError = err;
    const QString title = SavingTitle(file);
    MsgTitle = title;
    if (err == ENOSPC || err == EDQUOT) {
        ErrMsg(DiskFullMsg, title);
        return true;
    }
    if (reporter == Reporter::FileErr)
        return FileErrReport(title, err) == FileErrRetry;
    const FileErrClass cls = FileErrClassOf(err);
    if (cls == FileErrAccess) {
        ErrMsg(ReadOnlyMsg, title);
        return false;
    }
    if (cls == FileErrNotReady) {
        ErrMsg(NotReadyMsg, title);
        return true;
    }
    ErrMsg(WriteErrorMsg, title);
    return false;
}

// Runs a file step on `file` (answering 0 or an errno) until it succeeds or the report gives
// up; a step asked to run again runs at most FileRetryLimit more times. 0 done, 1 failed.
int RunStep(Reporter reporter, const QString& file, const std::function<int()>& step)
{
    for (int attempt = 0;; ++attempt) {
        const int err = step();
        if (err == 0)
            return 0;
        if (!ReportRetry(reporter, file, err) || attempt >= FileRetryLimit)
            return 1;
    }
}

// Writes data as the whole of path through the safe write; a failure is reported as
// `reporter` reports. 0 written, 1 not written.
int Write(Reporter reporter, const QString& path, const QByteArray& data)
{
    return RunStep(reporter, path, [&] { return SafeWriteBytes(path, data); });
}

// Deletes path, showing nothing: 0 done (or nothing there), else the errno. A
// write-protected file is refused as "Read only file", as a write over it would be: the user
// has marked it to be kept.
int DeleteStep(const QString& path)
{
    if (const int fault = FileFault(path))
        return fault;
    if (IsReadOnlyFile(path))
        return EACCES;
    if (::unlink(PathToNative(path).constData()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

// Deletes path when something is there; a failure is reported as `reporter` reports.
int Delete(Reporter reporter, const QString& path)
{
    if (!PathExists(path))
        return 0;
    return RunStep(reporter, path, [&] { return DeleteStep(path); });
}

// True when a and b name the same file (the same file on disk, or, where either is
// missing, the same text).
bool SameFile(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    if (::stat(PathToNative(a).constData(), &sa) == 0 && ::stat(PathToNative(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return a == b;
}

bool IsKept(const QString& styFile, const DocFileState& files)
{
    return !files.styKept.isEmpty() && SameFile(styFile, files.styKept);
}

// The document's file with extension ext: the file last written while it still is the
// document's, else the extension looked up in any case.
QString DocFileFor(const QString& stem, const QString& ext, const DocFileState& files)
{
    if (HasThreeLetterExt(files.file) && WithoutExt(files.file) == stem
        && files.file.right(3).compare(ext, Qt::CaseInsensitive) == 0)
        return files.file;
    return FindWithExt(stem, ext);
}

// A chosen name with the extension ext: kept when it has it (in any case), otherwise its
// three-letter extension replaced, or ext added to a name without one. So the file written
// is always the document's path without extension and ext.
QString NameWithExt(const QString& name, const QString& ext)
{
    if (HasThreeLetterExt(name)) {
        if (name.right(3).compare(ext, Qt::CaseInsensitive) == 0)
            return name;
        return WithoutExt(name) + QLatin1Char('.') + ext;
    }
    return name + QLatin1Char('.') + ext;
}

// The file a Save As writes for a chosen name: the name with its format's extension, or an
// existing file whose extension differs from that only in letter case, which is then
// replaced under its own name instead of getting a second file beside it.
QString SaveAsFile(const QString& name, const QString& ext)
{
    const QString file = NameWithExt(name, ext);
    if (PathExists(file))
        return file;
    const QString found = FindWithExt(WithoutExt(file), ext);
    return PathExists(found) ? found : file;
}

bool IsArrWindow(int kind)
{
    return kind == WinArrFile || kind == WinArrNew;
}

// ---- An arrangement window's .arr and its companion style file ----

// The template's block as a save writes it; empty without a template.
QByteArray TemplateStyImage()
{
    if (!StyBuiltinBuf.startsWith("KORG"))
        return {};
    QByteArray doc(ArrDocStyPos - 1, '\0');
    doc[0] = static_cast<char>(WinArrFile);
    doc += StyBuiltinBuf;
    return StyFileImage(doc);
}

// True when a style file's bytes are exactly the template's block as a save writes it.
bool HoldsJustTemplate(const QByteArray& fileBytes)
{
    const QByteArray expected = TemplateStyImage();
    return !expected.isEmpty() && fileBytes == expected;
}

// What a save's rules ask of the companion style file, beside the .arr.
enum class StyStep {
    Leave,          // not touched
    Write,          // the window's styles go into it: its whole block over a file that is as
                    // the window last read or wrote it (or none), only the styles it changed
                    // into one that changed on disk since (files/stymerge.h)
    Replace,        // the window's block replaces it (Save As under another name)
    Delete,         // deleted; one that changed on disk since takes the styles the window
                    // changed as Write brings them in, and stays
    DeleteTemplate, // deleted when it holds just the template
};

// True when the window holds a block of the file's own (StyLinked 2) whose styles it changed
// (StyModified).
bool ChangedOwnStyles(const QByteArray& doc)
{
    return DocByte(doc, HdrStyLinked) == 2 && DocByte(doc, HdrStyModified) != 0;
}

// True when styles the window changed would have to go into a companion that could not be
// read when the window opened (Files.styKept): that file is never replaced, and the .arr must
// not point at styles its companion lacks, so the save is refused before anything is
// written, with ErrMsg 4 naming the file.
bool RefusedBesideUnreadableCompanion(const QByteArray& doc, const QString& styFile, const DocFileState& files)
{
    if (!ChangedOwnStyles(doc) || !IsKept(styFile, files))
        return false;
    ErrMsg(BadFormatMsg, SavingTitle(styFile), FileNameOnly(styFile));
    return true;
}

// File > Save. An arrangement file window writes its block whenever it has one (the
// template's too: a block whose styles were all cut is written, so they do not come back from
// the old file); a new arrangement window writes a block of its own and otherwise deletes a
// template companion. A companion that could not be read at the open is left alone.
StyStep SaveStyStep(const QByteArray& doc, const QString& file, const DocFileState& files)
{
    if (IsKept(file, files))
        return StyStep::Leave;
    const int styLinked = DocByte(doc, HdrStyLinked);
    if (styLinked == 2 || (styLinked == 1 && DocKind(doc) == WinArrFile))
        return StyStep::Write;
    return DocKind(doc) == WinArrNew ? StyStep::DeleteTemplate : StyStep::Leave;
}

// The close save. With the template block (StyLinked 1, as after the last named style was
// cut with its last arrangement) the companion is deleted, so the cut styles do not come back
// on reopening; with a block of the file's own (2) it is written only when the window changed
// its styles; otherwise it is not touched. A companion that could not be read at the open is
// left alone.
StyStep CloseStyStep(const QByteArray& doc, const QString& file, const DocFileState& files)
{
    if (IsKept(file, files))
        return StyStep::Leave;
    switch (DocByte(doc, HdrStyLinked)) {
    case 1:
        return StyStep::Delete;
    case 2:
        return ChangedOwnStyles(doc) ? StyStep::Write : StyStep::Leave;
    default:
        return StyStep::Leave;
    }
}

// What a save does to a style file (an arrangement window's companion, a style window's own
// file), worked out from the file as it is now before anything is written, so that nothing is
// read or asked between the .arr's write and the companion's.
struct StyPlan {
    enum class Act { None, Write, Delete };
    Act act = Act::None;
    bool refused = false; // told to the user: the save writes nothing
    // Once done, the companion and the window's block are in step (the file holds the
    // window's styles, or is gone with them): StyModified is cleared, and what the window has
    // seen of the file is `seen` and `seenBlock`.
    bool inStep = false;
    QByteArray doc;       // the document the window keeps once saved
    QByteArray image;     // Act::Write: the bytes
    FileContent seen;
    QByteArray seenBlock;
    bool taken = false;         // the window's block took styles saved into the file since,
    std::vector<StyMove> moved; // or styles of the window's went to other entries
    std::vector<StyMergeNotice> notices; // a style window's: what the user is told
};

// The companion style file as a save finds it before writing anything, read without a
// message.
struct CompanionNow {
    FileContent content; // as FileContentOf tells it
    bool read = false;   // its bytes were read whole (none when there is no file)
    int error = 0;       // the read's errno when it failed
    QByteArray bytes;
};

CompanionNow CompanionLook(const QString& file)
{
    CompanionNow now;
    if (!PathTargetExists(file)) {
        now.read = true;
        return now;
    }
    // One byte more than any style file: a larger file is no style file.
    const RawFile raw = ReadFileHead(file, StyFileMaxSize + 1, QString(), true);
    switch (raw.status) {
    case ReadStatus::Missing: // an empty file (or one gone since the look above)
        now.read = true;
        now.content = FileContentOfBytes({});
        break;
    case ReadStatus::Read:
        now.read = raw.bytes.size() == raw.size;
        now.bytes = raw.bytes;
        now.content = now.read ? FileContentOfBytes(raw.bytes) : FileContent{true, {}};
        break;
    case ReadStatus::Failed:
        now.error = FileLastError;
        now.content = FileContent{true, {}};
        break;
    }
    return now;
}

// The companion is to hold `image`: it is written, unless it holds those styles already (its
// bytes are the image, or read back they give it, as a file the instrument wrote with groups
// of empty styles after its last style does). A file left that way is not written at all, so
// its read-only flag stops nothing.
void PlanWrite(StyPlan& plan, const QByteArray& image, const CompanionNow& now)
{
    plan.inStep = true;
    plan.seenBlock = image;
    if (now.content.exists && now.read && (now.bytes == image || StyBlkImage(StyFileBlockOf(now.bytes)) == image)) {
        plan.seen = now.content;
        return;
    }
    plan.act = StyPlan::Act::Write;
    plan.image = image;
    plan.seen = FileContentOfBytes(image);
}

// The window takes the block the style file holds (`block`, as read): it holds no changes of
// its own, and shows what the file holds. An arrangement window's block is the file's own
// from then on.
void TakeFileBlock(StyPlan& plan, const QByteArray& block, const CompanionNow& now)
{
    const QByteArray before = StyDocBlock(plan.doc);
    StyDocSetBlock(plan.doc, block);
    if (IsArrWindow(DocKind(plan.doc)))
        DocSetByte(plan.doc, HdrStyLinked, 2);
    plan.inStep = true;
    plan.seen = now.content;
    plan.seenBlock = block;
    plan.taken = block != before;
}

// A style file that changed on disk since the window last read or wrote it into one that
// cannot be read now, or that no style reader takes: no save that did not read it replaces
// it. The user is told why (titled with the file), and the save is refused.
void RefuseUnreadable(const QString& file, const CompanionNow& now)
{
    if (now.error != 0)
        FileErrReport(SavingTitle(file), now.error);
    else
        ErrMsg(BadFormatMsg, SavingTitle(file), FileNameOnly(file));
}

StyPlan PlanCompanion(const QByteArray& doc, const QString& file, const DocFileState& files, StyStep step)
{
    StyPlan plan;
    plan.doc = doc;
    if (step == StyStep::Leave)
        return plan;
    const CompanionNow now = CompanionLook(file);
    if (step == StyStep::DeleteTemplate) {
        if (now.content.exists && HoldsJustTemplate(now.bytes)) {
            plan.act = StyPlan::Act::Delete;
            plan.inStep = true;
            plan.seenBlock = StyDocBlock(doc);
        }
        return plan;
    }
    // No file there counts as unchanged: there is nothing to lose. Nor is there in an empty
    // file, which the style reader takes for none.
    const bool nothingToLose = now.read && now.bytes.isEmpty();
    const bool changedSince = !nothingToLose && !SameContent(files.styContent, now.content);
    if (!changedSince || step == StyStep::Replace) {
        if (step == StyStep::Delete) {
            if (PathExists(file))
                plan.act = StyPlan::Act::Delete;
            plan.inStep = true;
            plan.seenBlock = StyDocBlock(doc);
            return plan;
        }
        PlanWrite(plan, StyFileImage(plan.doc), now); // the document keeps the trimmed block
        return plan;
    }

    // The file changed on disk since the window last read or wrote it: only the styles the
    // window changed go into it. Without any, file and window stay as they are.
    const QByteArray seen = StyBlkImage(files.styBlock);
    const QByteArray window = StyBlkImage(StyDocBlock(doc));
    const std::vector<int> changed =
        DocByte(doc, HdrStyModified) != 0 ? StyBlkChangedEntries(window, seen) : std::vector<int>{};
    const QByteArray disk = now.read ? StyBlkImage(StyFileBlockOf(now.bytes)) : QByteArray();
    if (changed.empty()) {
        // The window changed no style: it shows what the file holds from now on.
        if (!disk.isEmpty())
            TakeFileBlock(plan, StyFileBlockOf(now.bytes), now);
        return plan;
    }
    if (disk.isEmpty()) {
        // A file that cannot be read now, or that no style reader takes: styles the window
        // only emptied need not go there (no arrangement of the .arr plays them), so it stays
        // as it is; styles the window put in have no file to go into, and the .arr must not
        // point at styles its companion lacks: the save is refused.
        bool onlyEmptied = true;
        for (const int k : changed)
            onlyEmptied = onlyEmptied && StyBlkEntryFree(k, window);
        if (onlyEmptied)
            return plan;
        RefuseUnreadable(file, now);
        plan.refused = true;
        return plan;
    }
    const StyMergeResult merge = ArrDocStyMerge(doc, changed, seen, disk);
    if (merge.result != 0) {
        ErrMsg(merge.result, SavingTitle(file));
        plan.refused = true;
        return plan;
    }
    plan.doc = merge.doc;
    plan.moved = merge.moved;
    PlanWrite(plan, StyFileImage(plan.doc), now);
    // The window shows the file's block from now on where that is not the one it holds.
    plan.taken = plan.seenBlock != window || !plan.moved.empty();
    return plan;
}

// The entries the arrangement file beside a style file plays (its user styles), read without a
// message; none when there is no such file or it cannot be read.
std::array<bool, StyEntryCount> PlayedBeside(const QString& styFile)
{
    std::array<bool, StyEntryCount> played{};
    const RawFile raw = ReadFileHead(FindWithExt(WithoutExt(styFile), ExtArr), ArrFileSize, QString(), true);
    if (raw.status != ReadStatus::Read || raw.size != ArrFileSize || !MagicMatches(raw.bytes, ArrMagic, FileMagicSize))
        return played;
    for (int n = 0; n < ArrRecordCount; ++n) {
        const ArrRecord r = ArrRecordOf(raw.bytes, n);
        if (const int u = r.userStyle(); !r.isEmpty() && u >= 0)
            played[u] = true;
    }
    return played;
}

// A style window's save into its own file, as the file is now (`replace`: Save As onto another
// file, which the window's block replaces): over one as the window last read or wrote it (or
// none, or an empty one) its whole block; into one that changed on disk since only the
// entries it changed (files/stymerge.h), every other entry staying as on disk; into one that
// cannot be read now or that no style reader takes, nothing: refused, as no save replaces what
// it did not read. Once written the window holds what the file holds: the trimmed block, as
// the file's bytes, with the styles saved there meanwhile.
StyPlan PlanStyFile(const QByteArray& doc, const QString& file, const DocFileState& files, bool replace)
{
    StyPlan plan;
    plan.doc = doc;
    const CompanionNow now = CompanionLook(file);
    const bool nothingToLose = now.read && now.bytes.isEmpty();
    if (!replace && !nothingToLose && !SameContent(files.styContent, now.content)) {
        const QByteArray disk = now.read ? StyBlkImage(StyFileBlockOf(now.bytes)) : QByteArray();
        if (disk.isEmpty()) {
            RefuseUnreadable(file, now);
            plan.refused = true;
            return plan;
        }
        const QByteArray seen = StyBlkImage(files.styBlock);
        const QByteArray window = StyBlkImage(StyDocBlock(doc));
        const StyWinMergeResult merge =
            StyWinMerge(window, StyBlkChangedEntries(window, seen), seen, disk, PlayedBeside(file));
        if (merge.result != 0) {
            ErrMsg(merge.result, SavingTitle(file));
            plan.refused = true;
            return plan;
        }
        StyDocSetBlock(plan.doc, merge.block);
        plan.notices = merge.notices;
    }
    PlanWrite(plan, StyFileImage(plan.doc), now);
    StyDocSetBlock(plan.doc, plan.act == StyPlan::Act::Write ? plan.image : StyFileBlockOf(now.bytes));
    plan.seenBlock = StyDocBlock(plan.doc);
    plan.taken = StyDocBlock(plan.doc) != StyDocBlock(doc);
    return plan;
}

// Runs the planned companion step, showing nothing: 0 done, else the errno of the failure.
int CompanionDo(const QString& file, const StyPlan& plan)
{
    switch (plan.act) {
    case StyPlan::Act::Write:
        FilePath = file;
        return SafeWriteBytes(file, plan.image);
    case StyPlan::Act::Delete:
        return PathExists(file) ? DeleteStep(file) : 0;
    case StyPlan::Act::None:
        break;
    }
    return 0;
}

// Tells the user what a style window's merge did where another save changed the same entries
// (files/stymerge.h): the styles of the window's that went beside another, and the styles it
// emptied that stay, saved there by the other save. Lines as the style window's rows label
// the entries.
void StyNoticesShow(const QString& file, const std::vector<StyMergeNotice>& notices)
{
    QStringList moved, kept;
    for (const StyMergeNotice& n : notices) {
        const QString line = ArrRowLabel(n.entry) + QLatin1Char(' ') + QString::fromLatin1(n.name);
        if (n.to >= 0)
            moved << line + QStringLiteral(" -> ") + ArrRowLabel(n.to);
        else
            kept << line;
    }
    const QString lineBreak = QStringLiteral("\r\n");
    if (!moved.isEmpty())
        ErrMsg(StylesSavedBesideMsg, SavingTitle(file), moved.join(lineBreak));
    if (!kept.isEmpty())
        ErrMsg(StylesKeptMsg, SavingTitle(file), kept.join(lineBreak));
}

// Once a planned style file step is done, `out` takes what the window keeps: the document
// the plan left, and, where the style file and the window's block are in step now, what the
// window has seen of the file (`file`, which the other windows showing it follow).
void PlanTaken(SaveOutcome& out, const QString& file, const StyPlan& plan)
{
    out.doc = plan.doc;
    if (plan.inStep) {
        DocSetByte(out.doc, HdrStyModified, 0);
        out.files.styContent = plan.seen;
        out.files.styBlock = plan.seenBlock;
        out.styFile = file;
    }
    out.styTaken = plan.taken;
    out.styMoved = plan.moved;
}

// Writes a style file alone, as planned (a style window's file; an arrangement window's block
// under the Styles filter), and gives `out` what the window keeps: the document as the file
// now holds it, and what it has seen of the file. 0 written, 1 not written (refused or a
// failure, reported).
int StyFileWrite(SaveOutcome& out, const QString& file, const StyPlan& plan, Reporter reporter)
{
    if (plan.refused)
        return 1;
    if (plan.act == StyPlan::Act::Write && Write(reporter, file, plan.image) != 0)
        return 1;
    FilePath = file;
    PlanTaken(out, file, plan);
    StyNoticesShow(file, plan.notices);
    return 0;
}

// A file as it was before a save replaced it, so that a save that fails half-way can put it
// back.
struct FileBefore {
    bool existed = false; // a file was there (a link to nothing is none)
    QByteArray bytes;
};

// The largest file kept to be put back: far more than any arrangement file.
constexpr qint64 FileBeforeMax = 16 * 1024 * 1024;

// Reads the file at path as it is before a save replaces it. A file that is there but cannot
// be read whole (a read error, larger than FileBeforeMax) could not be put back: that is
// reported (a disk that is not ready is tried again) and gives nothing.
std::optional<FileBefore> FileBeforeOf(const QString& path)
{
    const QString title = SavingTitle(path);
    for (int attempt = 0;; ++attempt) {
        if (!PathTargetExists(path))
            return FileBefore{};
        const RawFile raw = ReadFileHead(path, FileBeforeMax, title, true);
        if (raw.status == ReadStatus::Missing)
            return FileBefore{true, {}}; // an empty file
        if (raw.status == ReadStatus::Read && raw.bytes.size() == raw.size)
            return FileBefore{true, raw.bytes};
        if (raw.status == ReadStatus::Read)
            FileLastError = EFBIG;
        if (FileErrReport(title, FileLastError) != FileErrRetry || attempt >= FileRetryLimit)
            return std::nullopt;
    }
}

// Puts `before` back at path (the file as it was, or none); a failure is reported. Through a
// symbolic link the file it points to is put back, and the link stays as it was.
void PutBack(const QString& path, const FileBefore& before, Reporter reporter)
{
    RunStep(reporter, path, [&] {
        if (before.existed)
            return SafeWriteBytes(path, before.bytes);
        if (::unlink(PathToNative(SafeWriteTarget(path)).constData()) != 0 && errno != ENOENT)
            return errno;
        return 0;
    });
}

// Writes out.doc's arrangement image to arrFile and runs the companion step on styFile, the
// companion style file of out.doc's path, as planned from the file as it is now
// (PlanCompanion). A companion or .arr that must be changed but may not be is refused before
// anything is written. The two are written in the order that loses least should the program
// die between them: a companion that is written goes first (the styles it gains lie in
// entries the old .arr does not play), then the .arr; a companion that is deleted goes after
// the .arr (the new .arr plays none of its styles, the old one plays them all). When the
// second step fails, the first file is put back as it was (none where there was none) before
// the failure is shown: whenever a box waits on the user the two files on disk are the pair
// they were, so the .arr never points at styles that its companion does not hold, and the
// window keeps its document and marks. A failure the user asks to try again runs the pair
// again. A file that could not be put back is not written: the save is refused (reported)
// before anything is written. 0 saved (out takes the document and file state the window
// keeps), 1 not saved (reported; out unchanged).
int ArrPairWrite(SaveOutcome& out, const QString& arrFile, const QString& styFile, StyStep step, Reporter reporter)
{
    const StyPlan plan = PlanCompanion(out.doc, styFile, out.files, step);
    if (plan.refused)
        return 1;
    const bool companionFirst = plan.act == StyPlan::Act::Write;
    std::optional<FileBefore> before;
    if (plan.act != StyPlan::Act::None) {
        for (const QString& file : {styFile, arrFile}) {
            if (IsReadOnlyFile(file)) {
                ReportRetry(reporter, file, EACCES);
                return 1;
            }
        }
        before = FileBeforeOf(companionFirst ? styFile : arrFile);
        if (!before)
            return 1;
    }
    ArrFileBuf = bytes::mid(plan.doc, DocBodyPos, ArrDocImageLen);
    const auto arrStep = [&] { return SafeWriteBytes(arrFile, ArrFileBuf); };
    const auto styStep = [&] { return CompanionDo(styFile, plan); };
    const QString& firstFile = companionFirst ? styFile : arrFile;
    const QString& secondFile = companionFirst ? arrFile : styFile;
    for (int attempt = 0;; ++attempt) {
        if (RunStep(reporter, firstFile, companionFirst ? std::function<int()>(styStep) : arrStep) != 0)
            return 1;
        const int err = companionFirst ? arrStep() : styStep();
        if (err == 0)
            break;
        if (before)
            PutBack(firstFile, *before, reporter);
        if (!ReportRetry(reporter, secondFile, err) || attempt >= FileRetryLimit)
            return 1;
    }
    PlanTaken(out, styFile, plan);
    return 0;
}

// A program file's twin: the file of the same path with the other program extension.
QString TwinOf(const QString& file, const QString& otherExt)
{
    return FindWithExt(WithoutExt(file), otherExt);
}

// The program image (30480 bytes from position 271) written to file, and the twin with
// the other extension deleted. 0, or 1 when either failed (the image may be written).
struct PrgWrite {
    bool written = false;
    int result = 1;
};
PrgWrite WritePrgFiles(const QByteArray& doc, const QString& file, const QString& otherExt, Reporter reporter)
{
    PrgFileData = bytes::mid(doc, DocBodyPos, PrgDocImageLen);
    if (Write(reporter, file, PrgFileData) != 0)
        return {false, 1};
    return {true, Delete(reporter, TwinOf(file, otherExt))};
}

// Save As replaces only what the user agreed to. The dialog asked about the name it
// returned; any other existing file the save would replace or delete (the name given its
// format's extension, a program file's twin) is asked about here. False when the answer to
// one of them is No: nothing is written.
bool ReplaceAgreed(const QString& chosen, const QStringList& files)
{
    for (const QString& file : files)
        if (PathExists(file) && !SameFile(file, chosen) && !ConfirmReplace(LangText(TextSaveAs), file))
            return false;
    return true;
}

// ---- Save As: the dialog by kind ----

struct SaveAsProposal {
    bool offered = false; // the kind has something Save As can write
    SaveRequest request;
};

SaveAsProposal ProposalFor(const QByteArray& doc, bool pgg)
{
    SaveAsProposal p;
    SaveRequest& r = p.request;
    const QString stem = DocPathOf(doc);
    const QString untitled = LangText(TextUntitled);
    switch (DocKind(doc)) {
    case WinArrA:
    case WinArrB:
        r.filterIndex = SaveArr;
        r.initialFolder = LastDir;
        r.defaultExtension = ExtArr;
        r.fileName = DocKind(doc) == WinArrA ? QStringLiteral("d40ArrA.arr") : QStringLiteral("d40ArrB.arr");
        break;
    case WinArrFile:
        r.filterIndex = SaveArr;
        r.initialFolder = LastDir;
        r.defaultExtension = ExtArr;
        r.fileName = stem + QStringLiteral(".arr");
        break;
    case WinArrNew:
        r.filterIndex = SaveArr;
        r.initialFolder = LastDir;
        r.defaultExtension = ExtArr;
        r.fileName = (DocByte(doc, HdrDocUntitled) == 1 ? untitled : FileNameOnly(stem)) + QStringLiteral(".arr");
        break;
    case WinStyFile:
    case WinStyNew:
        r.filterIndex = SaveSty;
        r.initialFolder = LastDir;
        r.defaultExtension = ExtSty;
        r.fileName = untitled + QStringLiteral(".sty");
        break;
    case WinPrgFile:
    case WinPrgFileOther:
        r.filterIndex = pgg ? SavePgg : SavePrg;
        r.initialFolder = PathOnly(stem);
        r.defaultExtension = FileExt;
        r.fileName = FileNameOnly(stem) + QLatin1Char('.') + FileExt;
        break;
    case WinPrgNew:
        r.filterIndex = SavePrg;
        r.initialFolder = LastPrgDir;
        r.defaultExtension = FileExt;
        r.fileName = untitled + QLatin1Char('.') + FileExt;
        break;
    case WinGblFile:
    case WinGblInstr:
        r.filterIndex = SaveGbl;
        r.initialFolder = LastGblDir;
        r.defaultExtension = ExtGbl;
        r.fileName = FileNameOnly(stem) + QStringLiteral(".gbl");
        break;
    default:
        return p;
    }
    p.offered = true;
    r.overwritePrompt = true;
    r.pathMustExist = true;
    r.hideReadOnly = true;
    r.filters = SaveAsFilterList;
    r.title = LangText(TextSaveAs);
    return p;
}

// The filters whose format fits the document: what it can be written as.
bool FilterFits(const QByteArray& doc, int filter)
{
    const int kind = DocKind(doc);
    switch (filter) {
    case SaveArr:
        return kind == WinArrA || kind == WinArrB || IsArrWindow(kind);
    case SaveSty:
        return kind == WinStyFile || kind == WinStyNew || (IsArrWindow(kind) && DocByte(doc, HdrStyLinked) != 0);
    case SavePrg:
    case SavePgg:
        return kind == WinPrgFile || kind == WinPrgNew || kind == WinPrgFileOther;
    case SaveGbl:
        return kind == WinGblFile || kind == WinGblInstr;
    default:
        return false;
    }
}

// The document now names `file`: its path, a cleared untitled flag, the remembered file.
void TakeNewPath(SaveOutcome& out, const QString& file)
{
    DocSetPath(out.doc, PathToNative(WithoutExt(file)));
    DocSetByte(out.doc, HdrDocUntitled, 0);
    out.files.file = file;
    out.pathChanged = true;
}

// True when Save As chose the window's own .arr (a save under another command): its
// companion is the one the window has read or written.
bool IsOwnArrFile(const QByteArray& doc, const QString& file, const DocFileState& files)
{
    return DocByte(doc, HdrDocUntitled) == 0 && SameFile(file, DocFileFor(DocPathOf(doc), ExtArr, files));
}

// Save As of an arrangement window writes a block of the file's own (StyLinked 2) as the
// companion of the chosen name. Onto the window's own .arr that is the companion the window
// has read or written, kept as File > Save keeps it (into one changed on disk since only the
// styles the window changed go); under another name the block replaces what is there, so the
// two files are a pair. A companion that could not be read at the open is left alone.
StyStep SaveAsStyStep(const QByteArray& doc, const QString& file, const DocFileState& files, bool ownFile)
{
    if (DocByte(doc, HdrStyLinked) != 2 || IsKept(file, files))
        return StyStep::Leave;
    return ownFile ? StyStep::Write : StyStep::Replace;
}

SaveOutcome SaveAsArr(const QByteArray& doc, const DocFileState& files, const QString& name)
{
    SaveOutcome out = Outcome(1, doc, files);
    const QString file = SaveAsFile(name, ExtArr);
    if (!PathCheck(WithoutExt(file), MsgTitle) || !ReplaceAgreed(name, {file}))
        return out;
    if (!IsArrWindow(DocKind(doc))) {
        // A factory bank: the file is written, the window stays what it is.
        ArrFileBuf = bytes::mid(doc, DocBodyPos, ArrDocImageLen);
        if (Write(Reporter::SaveAs, file, ArrFileBuf) != 0)
            return out;
        FilePath = PathOnly(file);
        ArrFileName = FileNameOnly(WithoutExt(file));
        out.result = 0;
        return out;
    }
    // An arrangement window takes the new path, with the style file of that name as its
    // companion.
    const QString styFile = FindWithExt(WithoutExt(file), ExtSty);
    if (RefusedBesideUnreadableCompanion(doc, styFile, files))
        return out;
    const bool ownFile = IsOwnArrFile(doc, file, files);
    const StyStep step = SaveAsStyStep(doc, styFile, files, ownFile);
    // A style file of the new name is one of the user's that the dialog did not ask about.
    if (step == StyStep::Replace && !ReplaceAgreed(name, {styFile}))
        return out;
    SaveOutcome saved = out;
    TakeNewPath(saved, file);
    if (!ownFile) {
        // A style file there is one the window has not seen; its styles now are its own.
        saved.files.styContent = {};
        saved.files.styBlock = StyDocBlock(doc);
    }
    if (ArrPairWrite(saved, file, styFile, step, Reporter::SaveAs) != 0)
        return out;
    FilePath = PathOnly(file);
    ArrFileName = FileNameOnly(WithoutExt(file));
    DocSetByte(saved.doc, HdrDocModified, 0);
    DocSetByte(saved.doc, HdrDocConverted, 0);
    saved.result = 0;
    return saved;
}

SaveOutcome SaveAsSty(const QByteArray& doc, const DocFileState& files, const QString& name)
{
    SaveOutcome out = Outcome(1, doc, files);
    const QString stem = WithoutExt(NameWithExt(name, ExtSty));
    if (!PathCheck(stem, MsgTitle))
        return out;
    StyFileName = FileNameOnly(stem);
    // The style file is written under the document's new path, as Save will write it again.
    const QString file = FindWithExt(stem, ExtSty);
    if (IsKept(file, files)) {
        // The file that could not be read is not replaced by this window's block.
        ErrMsg(BadFormatMsg, SavingTitle(file), FileNameOnly(file));
        return out;
    }
    if (!ReplaceAgreed(name, {file}))
        return out;
    // Onto the window's own style file (a style window's file, an arrangement window's
    // companion) the save keeps it as Save does; any other the window's block replaces.
    const bool own = DocByte(doc, HdrDocUntitled) == 0 && SameFile(file, FindWithExt(DocPathOf(doc), ExtSty));
    QByteArray renamed = doc;
    DocSetPath(renamed, PathToNative(stem));
    const StyPlan plan = !IsArrWindow(DocKind(doc)) ? PlanStyFile(renamed, file, files, !own)
                         : own                    ? PlanCompanion(renamed, file, files, StyStep::Write)
                                                  : PlanCompanion(renamed, file, {}, StyStep::Replace);
    if (StyFileWrite(out, file, plan, Reporter::SaveAs) != 0)
        return Outcome(1, doc, files);
    DocSetByte(out.doc, HdrDocConverted, 0);
    TakeNewPath(out, file);
    // An arrangement window has written only its style block: changed arrangements are still
    // unsaved, and a close question that asked for a save keeps the window open on them.
    out.result = IsArrWindow(DocKind(doc)) && DocByte(out.doc, HdrDocModified) != 0 ? 1 : 0;
    return out;
}

SaveOutcome SaveAsPrg(const QByteArray& doc, const DocFileState& files, const QString& name)
{
    SaveOutcome out = Outcome(1, doc, files);
    // The document keeps its own format whichever program filter was chosen.
    const bool pgg = DocByte(doc, HdrPrgIsPgg) != 0;
    LastPrgDir = PathOnly(name);
    const QString file = SaveAsFile(name, FileExt);
    const QString otherExt = pgg ? ExtPrg : ExtPgg;
    if (!PathCheck(WithoutExt(file), MsgTitle) || !ReplaceAgreed(name, {file, TwinOf(file, otherExt)}))
        return out;
    const PrgWrite w = WritePrgFiles(doc, file, otherExt, Reporter::SaveAs);
    if (!w.written)
        return out;
    out.result = w.result;
    FilePath = PathOnly(file);
    PrgFileName = FileNameOnly(WithoutExt(file));
    DocSetByte(out.doc, HdrPrgModified, 0);
    TakeNewPath(out, file);
    return out;
}

SaveOutcome SaveAsGbl(const QByteArray& doc, const DocFileState& files, const QString& name)
{
    SaveOutcome out = Outcome(1, doc, files);
    const QString file = SaveAsFile(name, ExtGbl);
    if (!PathCheck(WithoutExt(file), MsgTitle) || !ReplaceAgreed(name, {file}))
        return out;
    GblFileBuf = bytes::mid(doc, DocBodyPos, GblDocImageLen);
    if (Write(Reporter::SaveAs, file, GblFileBuf) != 0)
        return out;
    FilePath = PathOnly(file);
    LastGblDir = FilePath;
    out.result = 0;
    if (DocKind(doc) == WinGblInstr)
        return out; // the instrument's own global window keeps its title
    GblFileName = FileNameOnly(WithoutExt(file));
    DocSetByte(out.doc, HdrDocModified, 0);
    TakeNewPath(out, file);
    return out;
}

} // namespace

SaveOutcome DocSave(const QByteArray& doc, const DocFileState& files)
{
    if (DocByte(doc, HdrDocUntitled) == 1)
        return DocSaveAs(doc, files);

    SaveOutcome out = Outcome(0, doc, files);
    const QString stem = DocPathOf(doc);
    FilePath = stem;
    int kind = DocKind(doc);
    // A new program or style window saved under a name is saved as a file window.
    if (kind == WinPrgNew)
        kind = WinPrgFile;
    else if (kind == WinStyNew)
        kind = WinStyFile;

    switch (kind) {
    case WinArrFile:
    case WinArrNew: {
        const QString file = DocFileFor(stem, ExtArr, files);
        const QString styFile = FindWithExt(stem, ExtSty);
        MsgTitle = SavingTitle(file);
        if (RefusedBesideUnreadableCompanion(doc, styFile, files)
            || ArrPairWrite(out, file, styFile, SaveStyStep(doc, styFile, files), Reporter::FileErr) != 0)
            return Outcome(1, doc, files);
        out.files.file = file;
        DocSetByte(out.doc, HdrDocModified, 0);
        if (kind == WinArrFile)
            DocSetByte(out.doc, HdrDocConverted, 0);
        return out;
    }
    case WinPrgFile:
    case WinPrgFileOther: {
        const bool pgg = DocByte(doc, HdrPrgIsPgg) != 0;
        const QString file = DocFileFor(stem, pgg ? ExtPgg : ExtPrg, files);
        MsgTitle = SavingTitle(file);
        const PrgWrite w = WritePrgFiles(doc, file, pgg ? ExtPrg : ExtPgg, Reporter::FileErr);
        if (!w.written)
            return Outcome(1, doc, files);
        out.result = w.result;
        out.files.file = file;
        DocSetByte(out.doc, HdrPrgModified, 0);
        return out;
    }
    case WinStyFile: {
        const QString file = DocFileFor(stem, ExtSty, files);
        MsgTitle = SavingTitle(file);
        if (IsKept(file, files)) {
            // A style window opened on a companion that could not be read never replaces it.
            ErrMsg(BadFormatMsg, MsgTitle, FileNameOnly(file));
            return Outcome(1, doc, files);
        }
        if (StyFileWrite(out, file, PlanStyFile(doc, file, files, false), Reporter::FileErr) != 0)
            return Outcome(1, doc, files);
        out.files.file = file;
        return out;
    }
    case WinGblFile: {
        const QString file = DocFileFor(stem, ExtGbl, files);
        MsgTitle = SavingTitle(file);
        GblFileBuf = bytes::mid(doc, DocBodyPos, GblDocImageLen);
        if (Write(Reporter::FileErr, file, GblFileBuf) != 0)
            return Outcome(1, doc, files);
        out.files.file = file;
        DocSetByte(out.doc, HdrDocModified, 0);
        return out;
    }
    default:
        return out; // nothing to save for this kind
    }
}

SaveOutcome DocSaveAs(const QByteArray& doc, const DocFileState& files)
{
    const bool pgg = DocByte(doc, HdrPrgIsPgg) != 0;
    FileExt = pgg ? ExtPgg : ExtPrg;
    const SaveAsProposal proposal = ProposalFor(doc, pgg);
    if (!proposal.offered)
        return Outcome(1, doc, files);

    const FileDialogResult chosen = fileDialogs().save(proposal.request);
    // Cancel, no name, "All files" and a format the document cannot be written as are all
    // "not saved": a window that asked to close stays open with its changes.
    if (!chosen.accepted || FileNameOnly(chosen.path).isEmpty() || !FilterFits(doc, chosen.filterIndex))
        return Outcome(1, doc, files);
    MsgTitle = SavingTitle(chosen.path);

    switch (chosen.filterIndex) {
    case SaveArr:
        return SaveAsArr(doc, files, chosen.path);
    case SaveSty:
        return SaveAsSty(doc, files, chosen.path);
    case SavePrg:
    case SavePgg:
        return SaveAsPrg(doc, files, chosen.path);
    default:
        return SaveAsGbl(doc, files, chosen.path);
    }
}

SaveOutcome ArrSaveOnClose(const QByteArray& doc, const DocFileState& files)
{
    if (DocByte(doc, HdrDocUntitled) == 1)
        return DocSaveAs(doc, files);

    SaveOutcome out = Outcome(0, doc, files);
    const QString stem = DocPathOf(doc);
    const QString file = DocFileFor(stem, ExtArr, files);
    FilePath = file;
    const QString styFile = FindWithExt(stem, ExtSty);
    MsgTitle = SavingTitle(file);
    if (RefusedBesideUnreadableCompanion(doc, styFile, files)
        || ArrPairWrite(out, file, styFile, CloseStyStep(doc, styFile, files), Reporter::SaveAs) != 0)
        return Outcome(1, doc, files);
    out.files.file = file;
    DocSetByte(out.doc, HdrDocModified, 0);
    return out;
}

QString StyFileShown(const QByteArray& doc)
{
    const int kind = DocKind(doc);
    const bool styWindow = kind == WinStyFile || kind == WinStyNew;
    if (DocByte(doc, HdrDocUntitled) == 1 || (!styWindow && (!IsArrWindow(kind) || DocByte(doc, HdrStyLinked) == 0)))
        return {};
    const QString stem = DocPathOf(doc);
    return stem.isEmpty() ? QString() : FindWithExt(stem, ExtSty);
}

StyFollow StyFileFollow(const QByteArray& doc, const DocFileState& files, const QString& savedFile)
{
    StyFollow follow{false, doc, files};
    const QString file = StyFileShown(doc);
    if (file.isEmpty() || !SameFile(file, savedFile))
        return follow;
    const CompanionNow now = CompanionLook(file);
    const QByteArray block = now.read ? StyFileBlockOf(now.bytes) : QByteArray();
    if (block.isEmpty() || SameContent(files.styContent, now.content))
        return follow;
    const bool inStep = StyBlkImage(StyDocBlock(doc)) == StyBlkImage(block);
    if (!inStep && DocByte(doc, HdrStyModified) != 0)
        return follow;
    StyPlan plan;
    plan.doc = doc;
    TakeFileBlock(plan, block, now);
    follow.shown = true;
    follow.doc = plan.doc;
    DocSetByte(follow.doc, HdrStyModified, 0);
    follow.files.styContent = plan.seen;
    follow.files.styBlock = plan.seenBlock;
    // A file that could not be read at the window's open has been written whole since.
    follow.files.styKept.clear();
    return follow;
}

} // namespace v40
