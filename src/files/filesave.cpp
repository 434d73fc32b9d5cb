#include "files/filesave.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/fileerrors.h"
#include "files/fileio.h"
#include "files/filestate.h"
#include "files/pathcheck.h"
#include "files/readers.h"
#include "files/safewrite.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "platform/bytes.h"
#include "platform/filedialogs.h"

#include <QStringList>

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

const QString ExtArr = QStringLiteral("arr");
const QString ExtSty = QStringLiteral("sty");
const QString ExtPrg = QStringLiteral("prg");
const QString ExtPgg = QStringLiteral("pgg");
const QString ExtGbl = QStringLiteral("gbl");

// How a failed step is reported: by FileErrReport titled MsgTitle (Save), or with the
// messages of Save As and of the close save, titled AppTitle.
enum class Reporter { FileErr, SaveAs };

QString TitleOf(Reporter reporter)
{
    return reporter == Reporter::FileErr ? MsgTitle : AppTitle;
}

// Reports err; true when the step is to be tried again.
bool ReportRetry(Reporter reporter, int err)
{
    FileLastError = err;
    if (reporter == Reporter::FileErr)
        return FileErrReport(MsgTitle, err) == FileErrRetry;
    const FileErrClass cls = FileErrClassOf(err);
    if (cls == FileErrAccess) {
        ErrMsg(ReadOnlyMsg, AppTitle);
        return false;
    }
    if (err == ENOSPC || err == EDQUOT) {
        ErrMsg(DiskFullMsg, AppTitle);
        return true;
    }
    if (cls == FileErrNotReady) {
        ErrMsg(NotReadyMsg, AppTitle);
        return true;
    }
    ErrMsg(WriteErrorMsg, AppTitle);
    return false;
}

// Runs a file step (answering 0 or an errno) until it succeeds or the report gives up;
// a step asked to run again runs at most FileRetryLimit more times. 0 done, 1 failed.
int RunStep(Reporter reporter, const std::function<int()>& step)
{
    for (int attempt = 0;; ++attempt) {
        const int err = step();
        if (err == 0)
            return 0;
        if (!ReportRetry(reporter, err) || attempt >= FileRetryLimit)
            return 1;
    }
}

// Writes data as the whole of path through the safe write; a failure is reported as
// `reporter` reports (MsgTitle titles FileErrReport's messages). 0 written, 1 not written.
int Write(Reporter reporter, const QString& path, const QByteArray& data)
{
    return RunStep(reporter, [&] { return SafeWriteBytes(path, data); });
}

// Deletes path when something is there. A write-protected file is refused as "Read only
// file", as a write over it would be: the user has marked it to be kept.
int Delete(Reporter reporter, const QString& path)
{
    if (!PathExists(path))
        return 0;
    return RunStep(reporter, [&] {
        if (const int fault = FileFault(path))
            return fault;
        if (IsReadOnlyFile(path))
            return EACCES;
        if (::unlink(PathToNative(path).constData()) != 0 && errno != ENOENT)
            return errno;
        return 0;
    });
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

QString SavingTitle(const QString& file)
{
    return LangText(TextSaving) + FileNameOnly(file);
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

// True when the style file holds exactly the template's block as a save writes it.
bool HoldsJustTemplate(const QString& file)
{
    const QByteArray expected = TemplateStyImage();
    if (expected.isEmpty())
        return false;
    const RawFile raw = ReadFileHead(file, expected.size() + 1, MsgTitle, true);
    return raw.status == ReadStatus::Read && raw.bytes == expected;
}

// True when the companion style file changed on disk since the window last read or wrote it
// (at its open, or in a save that wrote or deleted it): it holds other bytes (a style saved
// there from a style window, a file copied in), or it appeared where the window found none.
// It is no longer what the window holds a copy of. No file there counts as unchanged: there
// is nothing to lose.
bool CompanionChanged(const QString& file, const DocFileState& files)
{
    const FileContent now = FileContentOf(file);
    return now.exists && !SameContent(files.styContent, now);
}

// What a save does with the companion style file after the .arr.
enum class StyStep {
    Leave,          // not touched
    Write,          // the window's block written to it
    Delete,         // deleted when there
    DeleteTemplate, // deleted when it holds just the template
};

// True when the window holds a block of the file's own (StyLinked 2) whose styles it changed
// (StyModified): the one block a save writes over a companion that changed on disk since.
bool ChangedOwnStyles(const QByteArray& doc)
{
    return DocByte(doc, HdrStyLinked) == 2 && DocByte(doc, HdrStyModified) != 0;
}

// True when styles the window changed would have to go into a companion that could not be
// read when the window opened (Files.styKept): that file is never replaced, and the .arr must
// not point at styles its companion lacks, so the save is refused before anything is
// written, with ErrMsg 4 naming the file.
bool RefusedBesideUnreadableCompanion(const QByteArray& doc, const QString& styFile, const DocFileState& files,
                                      Reporter reporter)
{
    if (!ChangedOwnStyles(doc) || !IsKept(styFile, files))
        return false;
    ErrMsg(BadFormatMsg, TitleOf(reporter), FileNameOnly(styFile));
    return true;
}

// The window's block written to its companion, unless that could not be read at the open,
// or it changed on disk since the window last read or wrote it and the block is not styles of
// the file's own that the window changed: any other block (one the window did not change,
// the template after its last styles were cut) would put the window's old copy, or nothing,
// over what was saved there.
StyStep WriteUnlessChangedSince(const QByteArray& doc, const QString& file, const DocFileState& files)
{
    if (IsKept(file, files))
        return StyStep::Leave;
    return ChangedOwnStyles(doc) || !CompanionChanged(file, files) ? StyStep::Write : StyStep::Leave;
}

// File > Save. An arrangement file window writes its block whenever it has one (the
// template's too: a block whose styles were all cut is written, so they do not come back from
// the old file); a new arrangement window writes a block of its own and otherwise deletes a
// template companion. Neither writes over a companion that changed on disk since, but styles
// of the file's own that the window changed.
StyStep SaveStyStep(const QByteArray& doc, const QString& file, const DocFileState& files)
{
    const int styLinked = DocByte(doc, HdrStyLinked);
    if (styLinked == 2 || (styLinked == 1 && DocKind(doc) == WinArrFile))
        return WriteUnlessChangedSince(doc, file, files);
    return DocKind(doc) == WinArrNew && !IsKept(file, files) ? StyStep::DeleteTemplate : StyStep::Leave;
}

// The close save. With the template block (StyLinked 1, as after the last named style was
// cut with its last arrangement) the companion is deleted, so the cut styles do not come back
// on reopening, but never one that changed on disk since the window last read or wrote it;
// with a block of the file's own (2) it is written only when the window changed its styles;
// otherwise it is not touched, so a read-only companion does not stop a close that changed
// arrangements only. A companion that could not be read at the open is left alone.
StyStep CloseStyStep(const QByteArray& doc, const QString& file, const DocFileState& files)
{
    if (IsKept(file, files))
        return StyStep::Leave;
    switch (DocByte(doc, HdrStyLinked)) {
    case 1:
        return CompanionChanged(file, files) ? StyStep::Leave : StyStep::Delete;
    case 2:
        return ChangedOwnStyles(doc) ? StyStep::Write : StyStep::Leave;
    default:
        return StyStep::Leave;
    }
}

// Runs the companion step on `file`, the companion style file of out.doc's path. A written
// block is the window's, trimmed as the style writer trims it (stylefile.h), and the document
// keeps the trimmed block; File > Save titles a failure as that writer does. StyModified is
// cleared after a write or a delete, and what the window has seen of the companion follows
// what the step left. 0 done, 1 failed (reported; out unchanged).
int CompanionStep(SaveOutcome& out, const QString& file, StyStep step, Reporter reporter)
{
    QByteArray doc = out.doc; // trimmed by the write; out keeps its own until the step is done
    switch (step) {
    case StyStep::Leave:
        return 0;
    case StyStep::Write: {
        const QByteArray image = StyFileImage(doc);
        FilePath = file;
        if (reporter == Reporter::FileErr)
            MsgTitle = OpeningTitle(file);
        if (Write(reporter, file, image) != 0)
            return 1;
        out.files.styContent = FileContentOfBytes(image);
        break;
    }
    case StyStep::DeleteTemplate:
        if (!PathExists(file) || !HoldsJustTemplate(file))
            return 0;
        [[fallthrough]];
    case StyStep::Delete:
        if (Delete(reporter, file) != 0)
            return 1;
        out.files.styContent = {};
        break;
    }
    DocSetByte(doc, HdrStyModified, 0);
    out.doc = doc;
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
std::optional<FileBefore> FileBeforeOf(const QString& path, Reporter reporter)
{
    const QString title = TitleOf(reporter);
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
    MsgTitle = SavingTitle(path);
    RunStep(reporter, [&] {
        if (before.existed)
            return SafeWriteBytes(path, before.bytes);
        if (::unlink(PathToNative(SafeWriteTarget(path)).constData()) != 0 && errno != ENOENT)
            return errno;
        return 0;
    });
}

// Writes out.doc's arrangement image to arrFile, then runs the companion step on styFile,
// the companion style file of out.doc's path. When the step fails, the .arr is put back as it
// was (removed when there was none): a failed save leaves both files as they were, so the .arr
// on disk never points at styles that its companion does not hold, and the window keeps its
// document and marks. An .arr that could not be put back is not written: the save is refused
// (reported) before anything is written. 0 saved, 1 not saved (reported).
int ArrPairWrite(SaveOutcome& out, const QString& arrFile, const QString& styFile, StyStep step, Reporter reporter)
{
    std::optional<FileBefore> before;
    if (step != StyStep::Leave) {
        before = FileBeforeOf(arrFile, reporter);
        if (!before)
            return 1;
    }
    ArrFileBuf = bytes::mid(out.doc, DocBodyPos, ArrDocImageLen);
    if (Write(reporter, arrFile, ArrFileBuf) != 0)
        return 1;
    if (CompanionStep(out, styFile, step, reporter) == 0)
        return 0;
    PutBack(arrFile, *before, reporter);
    return 1;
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
// has read or written, kept as File > Save keeps it (an unchanged block is not written over
// one changed on disk since); under another name the block is written, so the two files are
// a pair. A companion that could not be read at the open is left alone.
StyStep SaveAsStyStep(const QByteArray& doc, const QString& file, const DocFileState& files, bool ownFile)
{
    if (DocByte(doc, HdrStyLinked) != 2 || IsKept(file, files))
        return StyStep::Leave;
    return ownFile ? WriteUnlessChangedSince(doc, file, files) : StyStep::Write;
}

SaveOutcome SaveAsArr(const QByteArray& doc, const DocFileState& files, const QString& name)
{
    SaveOutcome out{1, doc, files, false};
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
    if (RefusedBesideUnreadableCompanion(doc, styFile, files, Reporter::SaveAs))
        return out;
    const bool ownFile = IsOwnArrFile(doc, file, files);
    const StyStep step = SaveAsStyStep(doc, styFile, files, ownFile);
    // A style file of the new name is one of the user's that the dialog did not ask about.
    if (step == StyStep::Write && !ownFile && !ReplaceAgreed(name, {styFile}))
        return out;
    SaveOutcome saved = out;
    TakeNewPath(saved, file);
    if (!ownFile)
        saved.files.styContent = {}; // a style file there is one the window has not seen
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
    SaveOutcome out{1, doc, files, false};
    const QString stem = WithoutExt(NameWithExt(name, ExtSty));
    if (!PathCheck(stem, MsgTitle))
        return out;
    StyFileName = FileNameOnly(stem);
    // The style file is written under the document's new path, as Save will write it again.
    const QString file = FindWithExt(stem, ExtSty);
    if (IsKept(file, files)) {
        // The file that could not be read is not replaced by this window's block.
        ErrMsg(BadFormatMsg, AppTitle, FileNameOnly(file));
        return out;
    }
    if (!ReplaceAgreed(name, {file}))
        return out;
    QByteArray renamed = doc;
    DocSetPath(renamed, PathToNative(stem));
    const StySaveOutcome written = StyFileSave(renamed);
    if (written.result != 0)
        return out;
    out.doc = written.doc;
    DocSetByte(out.doc, HdrDocConverted, 0);
    DocSetByte(out.doc, HdrStyModified, 0);
    TakeNewPath(out, file);
    out.files.styContent = FileContentOfBytes(written.image);
    // An arrangement window has written only its style block: changed arrangements are still
    // unsaved, and a close question that asked for a save keeps the window open on them.
    out.result = IsArrWindow(DocKind(doc)) && DocByte(out.doc, HdrDocModified) != 0 ? 1 : 0;
    return out;
}

SaveOutcome SaveAsPrg(const QByteArray& doc, const DocFileState& files, const QString& name)
{
    SaveOutcome out{1, doc, files, false};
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
    SaveOutcome out{1, doc, files, false};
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

    SaveOutcome out{0, doc, files, false};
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
        if (RefusedBesideUnreadableCompanion(doc, styFile, files, Reporter::FileErr)
            || ArrPairWrite(out, file, styFile, SaveStyStep(doc, styFile, files), Reporter::FileErr) != 0)
            return {1, doc, files, false};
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
            return {1, doc, files, false};
        out.result = w.result;
        out.files.file = file;
        DocSetByte(out.doc, HdrPrgModified, 0);
        return out;
    }
    case WinStyFile: {
        const StySaveOutcome written = StyFileSave(doc);
        if (written.result != 0)
            return {1, doc, files, false};
        out.doc = written.doc;
        DocSetByte(out.doc, HdrStyModified, 0);
        return out;
    }
    case WinGblFile: {
        const QString file = DocFileFor(stem, ExtGbl, files);
        MsgTitle = SavingTitle(file);
        GblFileBuf = bytes::mid(doc, DocBodyPos, GblDocImageLen);
        if (Write(Reporter::FileErr, file, GblFileBuf) != 0)
            return {1, doc, files, false};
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
        return {1, doc, files, false};

    const FileDialogResult chosen = fileDialogs().save(proposal.request);
    // Cancel, no name, "All files" and a format the document cannot be written as are all
    // "not saved": a window that asked to close stays open with its changes.
    if (!chosen.accepted || FileNameOnly(chosen.path).isEmpty() || !FilterFits(doc, chosen.filterIndex))
        return {1, doc, files, false};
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

    SaveOutcome out{0, doc, files, false};
    const QString stem = DocPathOf(doc);
    const QString file = DocFileFor(stem, ExtArr, files);
    FilePath = file;
    const QString styFile = FindWithExt(stem, ExtSty);
    MsgTitle = SavingTitle(file);
    if (RefusedBesideUnreadableCompanion(doc, styFile, files, Reporter::SaveAs)
        || ArrPairWrite(out, file, styFile, CloseStyStep(doc, styFile, files), Reporter::SaveAs) != 0)
        return {1, doc, files, false};
    out.files.file = file;
    DocSetByte(out.doc, HdrDocModified, 0);
    return out;
}

} // namespace v40
