/*
 * Collects an arrangement file's style and program companions into one ArrCompanions. The style
 * read's outcome chooses the file's own image (StyLinked 2), the built-in template (1) or no block
 * (0); then the .prg is tried before the .pgg. Results come from the readers' shared buffers
 * (StyData, PrgFileData), and FilePath is left at the style file.
 */
#include "arrangements/arrcompanions.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/stylefile.h"

namespace v40 {

namespace {

constexpr int BadFormatMsg = 4; // "Error reading _"

void useTemplate(ArrCompanions& c)
{
    if (StyBuiltinBuf.startsWith("KORG")) {
        c.styBlock = StyBuiltinBuf;
        c.styLinked = 1;
    }
}

} // namespace

ArrCompanions ArrCompanionsRead(const QString& pathNoExt, const QString& caption)
{
    ArrCompanions c;

    FilePath = FindWithExt(pathNoExt, QStringLiteral("sty"));
    // Taken before the read, so a change made while reading shows as a difference later.
    c.styContent = FileContentOf(FilePath);
    switch (StyFileRead(FilePath)) {
    case StyBsqReadOk:
        c.styBlock = StyData;
        c.styLinked = 2;
        break;
    case StyBsqReadFailed:
        ErrMsg(BadFormatMsg, caption, FileNameOnly(FilePath));
        c.styUnreadable = true;
        useTemplate(c);
        break;
    case StyBsqReadMissing:
        useTemplate(c);
        break;
    }

    if (PrgFileRead(FindWithExt(pathNoExt, QStringLiteral("prg"))) == ReadOk) {
        c.prgImage = PrgFileData;
    } else if (PrgFileRead(FindWithExt(pathNoExt, QStringLiteral("pgg"))) == ReadOk) {
        c.prgImage = PrgFileData;
        c.prgIsPgg = true;
    }
    return c;
}

} // namespace v40
