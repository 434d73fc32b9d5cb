#include "files/fileopen.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/docslots.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/imports.h"
#include "files/pathcheck.h"
#include "files/prgrecord.h"
#include "files/readers.h"
#include "files/stylefile.h"
#include "platform/filedialogs.h"

namespace v40 {

const QString OpenFilterList = QStringLiteral(
    "Arrangements (*.arr)|*.arr|Style (*.sty)|*.sty|Programs (*.prg/pgg)|*.prg;*.pgg|Global (*.gbl)|*.gbl|"
    "Backing Sequence (*.bsq)|*.bsq|Programs (*.pcg)|*.pcg| All files (*.*)|*.*|");

namespace {

constexpr int TextOpenFile = 67; // "Open File"
constexpr int BadFormatMsg = 4;  // "Error reading _"
constexpr int AlreadyOpenMsg = 16; // "File already open"
constexpr int NotFoundMsg = 27;    // "File not found"

// The reader results of ArrFileRead, PrgFileRead and GblFileRead as FileOpenDlg answers.
int FromRead(int r)
{
    if (r == ReadOk)
        return OpenDone;
    return r == ReadMissing ? OpenMissing : OpenNothing;
}

// The same for StyFileRead and BsqFileRead, whose "missing" is 2.
int FromStyBsqRead(int r)
{
    if (r == StyBsqReadOk)
        return OpenDone;
    return r == StyBsqReadMissing ? OpenMissing : OpenNothing;
}

// A choice the command cannot open: ErrMsg 4 with the file name, titled MsgTitle. Nothing is
// read, so no window opens on a buffer of an earlier file.
int Refuse(const QString& path)
{
    ErrMsg(BadFormatMsg, MsgTitle, FileNameOnly(path));
    return OpenNothing;
}

// The filter whose branch handles the chosen file: the filter left selected, or under "All
// files" the one of its extension (compared in any case); 0 when none.
int BranchOf(int filterIndex, const QString& path)
{
    if (filterIndex >= FilterArr && filterIndex <= FilterPcg)
        return filterIndex;
    if (filterIndex != FilterAll || !HasThreeLetterExt(path))
        return 0;
    const QString ext = path.right(3).toLower();
    if (ext == QLatin1String("arr"))
        return FilterArr;
    if (ext == QLatin1String("sty"))
        return FilterSty;
    if (ext == QLatin1String("prg") || ext == QLatin1String("pgg"))
        return FilterPrg;
    if (ext == QLatin1String("gbl"))
        return FilterGbl;
    if (ext == QLatin1String("bsq"))
        return FilterBsq;
    if (ext == QLatin1String("pcg"))
        return FilterPcg;
    return 0;
}

// True when the branch opens what the command asked for. The user may switch the filter in
// the dialog; a branch of another kind would leave the caller's buffer as it was. The PCG
// import takes only a PCG file, Open Prg never one.
bool BranchFits(int code, int branch)
{
    switch (code) {
    case OpenArr:
    case OpenArrI30:
        return branch == FilterArr;
    case OpenPrg:
        return branch == (ImportPcg ? FilterPcg : FilterPrg);
    case OpenPrgI30:
        return branch == FilterPrg;
    case OpenSty:
    case OpenStyI30:
        return branch == FilterSty;
    case OpenGbl:
        return branch == FilterGbl;
    case OpenBsq:
        return branch == FilterBsq;
    default:
        return false;
    }
}

// Each branch first puts the path without extension into its name variable; only a good
// read replaces it by the bare file name and sets the folder. The already-open test comes
// before any folder variable changes.

int OpenArrBranch(int code, const QString& path)
{
    const QString stem = WithoutExt(path);
    ArrFileName = stem;
    if (ArrDocIsOpen(stem) == 1)
        return OpenAlready;
    LastDir = PathOnly(path);
    const int r = FromRead(ImportOldArr           ? ArrOldFileRead(path)
                           : code == OpenArrI30 ? ArrFileReadI30(path)
                                                : ArrFileRead(path));
    if (r != OpenDone)
        return r;
    ArrFileDir = LastDir;
    ArrFileName = FileNameOnly(stem);
    return OpenDone;
}

int OpenStyBranch(int code, const QString& path)
{
    const QString stem = WithoutExt(path);
    // The i30 style import reads its file itself and opens the files it writes.
    if (code != OpenStyI30) {
        StyFileName = stem;
        if (StyDocIsOpen(stem) == 1)
            return OpenAlready;
    }
    LastDir = PathOnly(path);
    if (code != OpenStyI30) {
        const int r = FromStyBsqRead(StyFileRead(path));
        if (r != OpenDone)
            return r;
    }
    StyFileDir = LastDir;
    StyFileName = FileNameOnly(stem);
    return OpenDone;
}

int OpenPrgBranch(int code, const QString& path)
{
    const QString stem = WithoutExt(path);
    PrgFileName = stem;
    if (PrgDocIsOpen(stem) == 1)
        return OpenAlready;
    LastPrgDir = PathOnly(path);
    FileExt = path.right(3).toUpper();
    if (FileExt != QLatin1String("PRG") && FileExt != QLatin1String("PGG"))
        return Refuse(path);
    const int r = FromRead(code == OpenPrg ? PrgFileRead(path) : PrgFileReadI30(path));
    if (r != OpenDone)
        return r;
    PrgFileDir = LastPrgDir;
    PrgFileName = FileNameOnly(stem);
    return OpenDone;
}

// The PCG import: no already-open test (the window's document is a new program file).
int OpenPcgBranch(const QString& path)
{
    LastPrgDir = PathOnly(path);
    FileExt = path.right(3).toUpper();
    if (FileExt != QLatin1String("PCG"))
        return Refuse(path);
    const int r = FromRead(PcgFileReadI5(path));
    if (r != OpenDone)
        return r;
    PrgFileDir = LastPrgDir;
    PrgFileName = FileNameOnly(WithoutExt(path));
    return OpenDone;
}

int OpenGblBranch(const QString& path)
{
    const QString stem = WithoutExt(path);
    GblFileName = stem;
    if (GblDocIsOpen(path) == 1)
        return OpenAlready;
    LastGblDir = PathOnly(path);
    if (path.right(3).toLower() != QLatin1String("gbl"))
        return Refuse(path);
    const int r = FromRead(GblFileRead(path));
    if (r != OpenDone)
        return r;
    GblFileDir = LastGblDir;
    GblFileName = FileNameOnly(stem);
    return OpenDone;
}

int OpenBsqBranch(const QString& path)
{
    const QString stem = WithoutExt(path);
    BsqFileName = stem;
    if (BsqDocIsOpen(stem) == 1)
        return OpenAlready;
    const int r = FromStyBsqRead(BsqFileRead(path));
    if (r != OpenDone)
        return r;
    BsqFileDir = PathOnly(path);
    LastDir = BsqFileDir;
    BsqFileName = FileNameOnly(stem);
    return OpenDone;
}

// File > New Prg: the template "d40Prg" with its 64 program records cleared; its header
// and the bytes after the records stay.
int NewProgramFromTemplate()
{
    const int r = FromRead(PrgFileRead(PrgBuiltinFile));
    if (r != OpenDone)
        return r;
    const QByteArray empty(PrgRecord::Size, '\0');
    for (int k = 0; k < PrgRecordCount; ++k)
        PrgFileData.replace(PrgRecordOffset(k), PrgRecord::Size, empty);
    return OpenDone;
}

} // namespace

int OpenFilterIndexOf(int code)
{
    switch (code) {
    case OpenArr:
    case OpenArrI30:
        return FilterArr;
    case OpenPrg:
        return ImportPcg ? FilterPcg : FilterPrg;
    case OpenPrgI30:
        return FilterPrg;
    case OpenSty:
    case OpenStyI30:
        return FilterSty;
    case OpenGbl:
        return FilterGbl;
    case OpenBsq:
        return FilterBsq;
    default:
        return FilterAll;
    }
}

QString OpenInitialFolder(int filterIndex)
{
    switch (filterIndex) {
    case FilterArr:
    case FilterSty:
    case FilterBsq:
        return !LastDir.isEmpty() ? LastDir : LastPrgDir;
    case FilterGbl:
        return !LastGblDir.isEmpty() ? LastGblDir : LastDir;
    case FilterPrg:
    case FilterPcg:
        if (!LastPrgDir.isEmpty())
            return LastPrgDir;
        return !LastDir.isEmpty() ? PathOnly(LastDir) : QString();
    default:
        return {};
    }
}

int FileOpenDlg(int code)
{
    OpenedFile.clear();
    if (code == OpenPrgNew)
        return NewProgramFromTemplate();
    OpenRequest request;
    request.filterIndex = OpenFilterIndexOf(code);
    request.initialFolder = OpenInitialFolder(request.filterIndex);
    request.readOnly = ReadOnlyOpt; // the check mark of Preferences > Read only
    request.filters = OpenFilterList;
    request.title = AppTitle + QStringLiteral("- ") + LangText(TextOpenFile);
    const FileDialogResult chosen = fileDialogs().open(request);
    if (!chosen.accepted) {
        if (code == OpenPrg && chosen.filterIndex != FilterArr) {
            PrgFileName.clear();
            PrgFileDir.clear();
        }
        return OpenNothing;
    }
    OpenReadOnly = chosen.readOnly ? 1 : 0;

    const QString& path = chosen.path;
    MsgTitle = OpeningTitle(path);
    // A name without a three-letter extension has no path without extension to keep.
    if (!HasThreeLetterExt(path))
        return Refuse(path);
    if (!PathCheck(WithoutExt(path), MsgTitle))
        return OpenNothing;
    const int branch = BranchOf(chosen.filterIndex, path);
    if (!BranchFits(code, branch))
        return Refuse(path);

    int result = OpenNothing;
    switch (branch) {
    case FilterArr:
        result = OpenArrBranch(code, path);
        break;
    case FilterSty:
        result = OpenStyBranch(code, path);
        break;
    case FilterPrg:
        result = OpenPrgBranch(code, path);
        break;
    case FilterPcg:
        result = OpenPcgBranch(path);
        break;
    case FilterGbl:
        result = OpenGblBranch(path);
        break;
    case FilterBsq:
        result = OpenBsqBranch(path);
        break;
    default:
        break;
    }
    if (result == OpenDone)
        OpenedFile = path;
    return result;
}

bool FileOpenDone(int code)
{
    const int r = FileOpenDlg(code);
    if (r == OpenAlready)
        ErrMsg(AlreadyOpenMsg, MsgTitle);
    else if (r == OpenMissing)
        ErrMsg(NotFoundMsg, MsgTitle);
    return r == OpenDone;
}

} // namespace v40
