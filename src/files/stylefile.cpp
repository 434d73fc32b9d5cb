#include "files/stylefile.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "files/fileerrors.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/safewrite.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "platform/bytes.h"

#include <cerrno>
#include <unistd.h>

namespace v40 {

namespace {

constexpr int BadFormatMsg = 4;
const QString TemplateName = QStringLiteral("d40Sty");
constexpr int TemplateNameOffsets[] = {224, 1400, 2576, 3752};

int refuse()
{
    ErrMsg(BadFormatMsg, MsgTitle);
    return StyBsqReadFailed;
}

// A header at least and every style the length table lists: otherwise a later copy or dump
// would take bytes that do not belong to it.
bool holdsItsStyles(const QByteArray& head, qint64 size)
{
    return size >= StyBlockHeaderSize && StyBlkUsedLen(head) <= head.size();
}

// The image a style file of `size` bytes whose first bytes are `head` (at most StyReadMax)
// gives: the file's length, bytes past the 289800 read zero. Empty when it is refused.
QByteArray styImageOf(const QByteArray& head, qint64 size)
{
    if (!MagicMatches(head, StyMagic, FileMagicSize) || !holdsItsStyles(head, size) || size > StyFileMaxSize)
        return {};
    QByteArray image(size, '\0');
    image.replace(0, head.size(), head);
    return image;
}

// The path of the document's style file, "" when the document has no path.
QString styPathOf(const QByteArray& doc)
{
    const QString noExt = DocPathOf(doc);
    return noExt.isEmpty() ? QString() : FindWithExt(noExt, QStringLiteral("sty"));
}

} // namespace

QString DocPathOf(const QByteArray& doc)
{
    return PathFromNative(DocPathBytes(doc));
}

int StyFileRead(const QString& path)
{
    MsgTitle = OpeningTitle(path);
    const QString name = FileNameOnly(path);
    StyFileName = name.left(std::max<qsizetype>(0, name.size() - 4));
    StyFileDir = PathOnly(path);

    const bool isTemplate = path.endsWith(TemplateName);
    const RawFile raw = ReadFileHead(path, isTemplate ? StyBuiltinSize : StyReadMax, MsgTitle);
    if (raw.status == ReadStatus::Missing)
        return StyBsqReadMissing;
    if (raw.status == ReadStatus::Failed)
        return StyBsqReadFailed;

    const QByteArray& head = raw.bytes;
    if (!isTemplate) {
        const QByteArray image = styImageOf(head, raw.size);
        if (image.isEmpty())
            return refuse();
        StyData = image;
        return StyBsqReadOk;
    }
    if (!MagicMatches(head, StyMagic, 7) || !holdsItsStyles(head, raw.size))
        return refuse();
    QByteArray buf = head;
    for (const int off : TemplateNameOffsets)
        if (off + StyEmptyName.size() <= buf.size())
            buf.replace(off, StyEmptyName.size(), StyEmptyName);
    StyBuiltinBuf = buf;
    StyData = buf;
    return StyBsqReadOk;
}

QByteArray StyFileBlockOf(const QByteArray& file)
{
    return styImageOf(file.left(StyReadMax), file.size());
}

StySaveOutcome StyFileSave(const QByteArray& doc)
{
    FilePath = styPathOf(doc);
    MsgTitle = OpeningTitle(FilePath);
    QByteArray trimmed = doc;
    if (FilePath.isEmpty()) {
        FileErrReport(MsgTitle, ENOENT);
        return {1, trimmed, {}};
    }
    const QByteArray image = StyFileImage(trimmed);
    if (SafeWriteFile(FilePath, image, MsgTitle) != 0)
        return {1, trimmed, {}};
    return {0, trimmed, image};
}

QByteArray StyFileImage(QByteArray& doc)
{
    // Lengths with no data behind them would be written as blanks the reader then refuses.
    StyDocClearUnheld(doc);
    StyDocGrpTrim(doc);
    const int used = StyDocUsedLen(doc);
    const int rounded = (used + 3) / 4 * 4;
    return bytes::padRight(bytes::mid(doc, StyDocBlockStart(doc), rounded), rounded, ' ');
}

int StyFileDelete(const QByteArray& doc)
{
    FilePath = styPathOf(doc);
    if (FilePath.isEmpty() || !PathExists(FilePath))
        return 0;
    int err = FileFault(FilePath);
    if (err == 0 && ::unlink(PathToNative(FilePath).constData()) != 0 && errno != ENOENT)
        err = errno;
    if (err == 0)
        return 0;
    FileLastError = err;
    return 1;
}

} // namespace v40
