/*
 * Loads fixed-layout instrument files into their global buffers and turns each outcome into the
 * number its caller expects. Every reader sets MsgTitle first, because readFixed titles its
 * messages with it. Arrangement, program and global files share readFixed, differing only in size,
 * header test, message and buffer. The backing-sequence and database readers repeat its steps
 * inline to accept a size range, patch a byte or stay quiet. The program openers also set
 * PrgFileDir, PrgFileName and FileExt.
 */
#include "files/readers.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/pathcheck.h"
#include "files/prgrecord.h"
#include "platform/bytes.h"

#include <functional>

namespace v40 {

namespace {

// Text and message codes passed to LangText and ErrMsg; HeaderBytes is how many leading bytes
// MagicMatches compares for most kinds.
constexpr int OpeningText = 111;
constexpr int BadFormatMsg = 4;    // "Error reading _"
constexpr int BadPrgFormatMsg = 32; // "Data format error"
constexpr int DBArrMissingMsg = 6;
constexpr int DBArrBadMsg = 7;
const QString DBArrTitle = QStringLiteral("Edit d40DBArr");
constexpr int HeaderBytes = 7; // tag, model, version, kind

using HeaderCheck = std::function<bool(const QByteArray&)>;

// The fixed-length reader pattern: exact length, header check, one message when either is
// wrong. The buffer changes only when the file is good.
FileReadResult readFixed(const QString& path, int size, const HeaderCheck& headerOk, int badMsg, QByteArray& buffer)
{
    const RawFile raw = ReadFileHead(path, size, MsgTitle);
    if (raw.status == ReadStatus::Missing)
        return FileReadResult::Missing;
    if (raw.status == ReadStatus::Failed)
        return FileReadResult::FileError;
    // Because || short-circuits, headerOk only sees a file whose length is exact; either failure
    // gives the same message.
    if (raw.size != size || !headerOk(raw.bytes)) {
        ErrMsg(badMsg, MsgTitle);
        return FileReadResult::BadFile;
    }
    buffer = raw.bytes;
    return FileReadResult::Read;
}

// Accepts either tag, since PrgFileRead has no extension to choose one; prgReadOne instead demands
// the tag its extension names.
bool isPrgHeader(const QByteArray& b)
{
    return MagicMatches(b, PrgMagic, HeaderBytes) || MagicMatches(b, PggMagic, HeaderBytes);
}

} // namespace

QString OpeningTitle(const QString& path)
{
    return LangText(OpeningText) + FileNameOnly(path);
}

int ArrFileRead(const QString& path)
{
    MsgTitle = OpeningTitle(path);
    const auto header = [](const QByteArray& b) { return MagicMatches(b, ArrMagic, HeaderBytes); };
    return ReadCodeOf(readFixed(path, ArrFileSize, header, BadFormatMsg, ArrFileBuf));
}

int PrgFileRead(const QString& path)
{
    MsgTitle = OpeningTitle(path);
    const FileReadResult r = readFixed(path, PrgFileSize, isPrgHeader, BadPrgFormatMsg, PrgFileData);
    // A file error keeps PrgFileName, so only a missing or malformed file forgets the current
    // name.
    if (r == FileReadResult::Missing || r == FileReadResult::BadFile)
        PrgFileName.clear();
    return ReadCodeOf(r);
}

namespace {

// Reads one program file; `magic` is the tag its extension requires.
FileReadResult prgReadOne(const QString& file, const QByteArray& magic)
{
    MsgTitle = OpeningTitle(file);
    // The lambda holds magic by reference and is used only inside this readFixed call.
    const auto header = [&magic](const QByteArray& b) { return MagicMatches(b, magic, HeaderBytes); };
    return readFixed(file, PrgFileSize, header, BadPrgFormatMsg, PrgFileData);
}

int prgOpenResult(FileReadResult r, bool pgg)
{
    if (r == FileReadResult::Missing || r == FileReadResult::BadFile)
        PrgFileName.clear();
    // Only a successful .pgg read gets its own code; every failure maps the same as for .prg.
    if (r == FileReadResult::Read && pgg)
        return ReadOkPgg;
    return ReadCodeOf(r);
}

} // namespace

int PrgFileOpenByStem(const QString& pathNoExt)
{
    // The stem is taken whole: "Live.prg" names "Live.prg.prg" (or "Live.prg.pgg"), never
    // the file "Live.prg".
    PrgFileDir = PathOnly(pathNoExt);
    PrgFileName = FileNameOnly(pathNoExt);
    FileExt = QStringLiteral("prg");
    bool pgg = false;
    FileReadResult r = prgReadOne(FindWithExt(pathNoExt, QStringLiteral("prg")), PrgMagic);
    // The .pgg is tried only when the .prg is missing, so a malformed or unreadable .prg ends the
    // open with its own result; FileExt names the extension last tried.
    if (r == FileReadResult::Missing) {
        FileExt = QStringLiteral("pgg");
        pgg = true;
        r = prgReadOne(FindWithExt(pathNoExt, QStringLiteral("pgg")), PggMagic);
    }
    return prgOpenResult(r, pgg);
}

int PrgFileOpenByName(const QString& path)
{
    const int kind = FileKindOfName(path);
    if (kind != FileKindPrg && kind != FileKindPgg)
        return PrgFileOpenByStem(path);
    // Only the last extension is the file's: "Live.prg.prg" is the file "Live.prg" with
    // ".prg", and its window's path is "Live.prg".
    PrgFileDir = PathOnly(path);
    PrgFileName = FileNameOnly(WithoutExt(path));
    const bool pgg = kind == FileKindPgg;
    // The tag follows the extension, so a .prg file carrying the .pgg tag is reported as bad.
    return prgOpenResult(prgReadOne(path, pgg ? PggMagic : PrgMagic), pgg);
}

QString PrgOrPgg(const QByteArray& doc)
{
    // The first slot holding a reference decides; when slot 0 is one, "pgg" is returned without
    // looking further.
    for (int k = 0; k < PrgRecordCount; ++k)
        if (PrgRecordOf(doc, k, DocImagePos).isReference())
            return QStringLiteral("pgg");
    return QStringLiteral("prg");
}

int GblFileRead(const QString& path)
{
    MsgTitle = OpeningTitle(path);
    // Unlike the other kinds, this compares FileMagicSize bytes rather than HeaderBytes.
    const auto header = [](const QByteArray& b) { return MagicMatches(b, GblMagic, FileMagicSize); };
    return ReadCodeOf(readFixed(path, GblFileSize, header, BadFormatMsg, GblFileBuf));
}

int BsqFileRead(const QString& path)
{
    MsgTitle = OpeningTitle(path);
    RawFile raw = ReadFileHead(path, BsqMaxSize, MsgTitle);
    if (raw.status == ReadStatus::Missing)
        return StyBsqReadCodeOf(FileReadResult::Missing);
    if (raw.status == ReadStatus::Failed)
        return StyBsqReadCodeOf(FileReadResult::FileError);
    // Any version is accepted; the image holds 00 there.
    if (raw.bytes.size() > MagicVersionOffset)
        raw.bytes[MagicVersionOffset] = '\0';
    if (raw.size < BsqMinSize || raw.size > BsqMaxSize || !MagicMatches(raw.bytes, BsqMagic, HeaderBytes)) {
        ErrMsg(BadFormatMsg, MsgTitle);
        return StyBsqReadCodeOf(FileReadResult::BadFile);
    }
    BsqData = raw.bytes;
    return StyBsqReadCodeOf(FileReadResult::Read);
}

int DBArrFileRead()
{
    // StartupBusy is read once, so ReadFileHead's quiet flag and both messages below agree.
    const bool quiet = StartupBusy;
    const RawFile raw = ReadFileHead(DBArrPath, DBArrFileSize, DBArrTitle, quiet);
    // Unlike the other readers, a missing database is reported here, except during startup.
    if (raw.status == ReadStatus::Missing) {
        if (!quiet)
            ErrMsg(DBArrMissingMsg, DBArrTitle);
        return DBArrReadCodeOf(FileReadResult::Missing);
    }
    if (raw.status == ReadStatus::Failed)
        return DBArrReadCodeOf(FileReadResult::FileError);
    if (raw.size != DBArrFileSize || !MagicMatches(raw.bytes, DBArrMagic, DBArrMagic.size())) {
        if (!quiet)
            ErrMsg(DBArrBadMsg, DBArrTitle);
        return DBArrReadCodeOf(FileReadResult::BadFile);
    }
    DBArrBuf = raw.bytes;
    return DBArrReadCodeOf(FileReadResult::Read);
}

} // namespace v40
