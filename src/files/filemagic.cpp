/*
 * Builds and checks the eight-byte headers of the instrument files, and turns the readers' shared
 * FileReadResult into the number each reader family answers. The three mappings differ only in
 * which outcomes they merge.
 */
#include "files/filemagic.h"

namespace v40 {

QByteArray FileMagic(const char* tag, uint8_t model, uint8_t version, uint8_t kind, uint8_t flag)
{
    // Exactly four bytes are taken from tag, so tag must hold at least four characters.
    QByteArray m(tag, 4);
    m.append(static_cast<char>(model));
    m.append(static_cast<char>(version));
    m.append(static_cast<char>(kind));
    m.append(static_cast<char>(flag));
    return m;
}

bool MagicMatches(const QByteArray& image, const QByteArray& expected, int count)
{
    // A count longer than expected, or an image shorter than count, is never a match: a 5-byte
    // image checked with count 8 gives false.
    if (count > expected.size() || image.size() < count)
        return false;
    return image.left(count) == expected.left(count);
}

int ReadCodeOf(FileReadResult r)
{
    switch (r) {
    case FileReadResult::Read:
        return ReadOk;
    case FileReadResult::FileError:
        return ReadFileError;
    case FileReadResult::BadFile:
        return ReadBadFile;
    case FileReadResult::Missing:
        break;
    }
    return ReadMissing;
}

int StyBsqReadCodeOf(FileReadResult r)
{
    switch (r) {
    case FileReadResult::Read:
        return StyBsqReadOk;
    case FileReadResult::FileError:
    case FileReadResult::BadFile:
        // A bad file and a file error both become one failure code here.
        return StyBsqReadFailed;
    case FileReadResult::Missing:
        break;
    }
    return StyBsqReadMissing;
}

int DBArrReadCodeOf(FileReadResult r)
{
    switch (r) {
    case FileReadResult::Read:
        return DBArrReadOk;
    case FileReadResult::Missing:
        return DBArrReadMissing;
    case FileReadResult::FileError:
    case FileReadResult::BadFile:
        break;
    }
    // A file error becomes the bad-file code too.
    return DBArrReadBad;
}

} // namespace v40
