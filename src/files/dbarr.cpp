#include "files/dbarr.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/dbarrfile.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/safewrite.h"
#include "platform/bytes.h"
#include "platform/messageboxes.h"

#include <array>
#include <cerrno>

namespace v40 {

namespace {

constexpr int ReadingText = 105;     // "Reading "
constexpr int WorkFolderQuestion = 3; // MsgYesNo: take the file's folder as working folder?
constexpr int BadFormatMsg = 4;      // "Error reading _"
constexpr int DamagedMsg = 7;        // "File d40DBArr data error"
constexpr int ReadOnlyMsg = 17;      // "Read only file"
constexpr int ReadingErrorMsg = 25;  // "Reading Error"
const QString EditTitle = QStringLiteral("Edit d40DBArr");

bool isWholeDatabase(const QByteArray& image)
{
    return image.size() == DBArrFileSize && MagicMatches(image, DBArrMagic, DBArrMagic.size());
}

// A name the database can hold whole and read back as the same file.
bool storableName(const QByteArray& name)
{
    return name.size() <= DBArrNameMax && DBArrNameIsFile(name);
}

// The database as it is on disk, read without showing anything.
struct DiskDatabase {
    ReadStatus status;
    QByteArray image;
};

DiskDatabase readDatabase()
{
    const RawFile raw = ReadFileHead(DBArrPath, DBArrFileSize, MsgTitle, /*quiet=*/true);
    if (raw.status != ReadStatus::Read)
        return {raw.status, {}};
    if (raw.size != DBArrFileSize)
        return {ReadStatus::Read, {}};
    return {ReadStatus::Read, raw.bytes};
}

// Writes the whole image; a failure is shown (17 for a read-only file, else 25) and
// leaves the old file.
bool writeDatabase(const QByteArray& image)
{
    const int err = SafeWriteBytes(DBArrPath, image);
    if (err == 0)
        return true;
    ErrMsg(err == EACCES ? ReadOnlyMsg : ReadingErrorMsg, MsgTitle);
    return false;
}

// The lowest ID that the use table marks free and no listed entry holds. A damaged table
// that marks an entry's ID free would otherwise give that ID to a second file, and the find
// by ID could no longer tell the two apart.
int unusedId(const QByteArray& image)
{
    std::array<bool, DBArrIdLast + 1> held{};
    for (int k = DBArrSlotFirst; k <= DBArrSlotLast && !DBArrSlotIsEmpty(image, k); ++k)
        if (const int id = DBArrSlotId(image, k); id >= DBArrIdFirst && id <= DBArrIdLast)
            held[id] = true;
    for (int id = DBArrFirstFreeId(image); id != 0 && id <= DBArrIdLast; ++id)
        if (!held[id] && !DBArrIdInUse(image, id))
            return id;
    return 0;
}

DBArrAddResult failed(DBArrAddResult r)
{
    DBArrID = 0;
    return r;
}

// No database yet: ask, then make it with the file's folder as the working folder.
DBArrAddResult createDatabase(int kind, const QByteArray& name, const QByteArray& folder)
{
    if (MsgYesNo(WorkFolderQuestion, EditTitle) != AnswerYes)
        return DBArrAddResult::Declined;

    QByteArray image = DBArrEmptyImage(PathFromNative(folder));
    const bool withFile = kind == DBArrKindArrFile;
    if (withFile)
        DBArrInsertName(image, name); // an empty image: slot 3, ID 3
    if (!writeDatabase(image))
        return failed(DBArrAddResult::FileError);
    DBArrBuf = image;
    if (DBArrMenusEnable)
        DBArrMenusEnable();
    if (!withFile)
        return DBArrAddResult::CreatedEmpty;
    DBArrID = DBArrIdFirst;
    return DBArrAddResult::Created;
}

} // namespace

bool DBArrAddSucceeded(DBArrAddResult r)
{
    return r == DBArrAddResult::Added || r == DBArrAddResult::Listed || r == DBArrAddResult::Created;
}

bool DBArrNameIsFile(const QByteArray& name)
{
    const QByteArray n = bytes::rtrim(name);
    if (n.isEmpty() || n == "." || n == "..")
        return false;
    for (const char c : n) {
        const auto u = static_cast<uint8_t>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

QString DBArrEntryPath(const QByteArray& image, int k)
{
    if (DBArrSlotIsEmpty(image, k))
        return {};
    const QByteArray name = bytes::rtrim(DBArrSlotName(image, k));
    if (!DBArrNameIsFile(name))
        return {};
    return FindWithExt(DBArrWorkFolder(image) + QLatin1Char('/') + PathFromNative(name), QStringLiteral("arr"));
}

DBArrInsertOutcome DBArrInsertName(QByteArray& image, const QByteArray& name)
{
    if (const int listed = DBArrFindName(image, name)) {
        const int id = DBArrSlotId(image, listed);
        const bool idOk = id >= DBArrIdFirst && id <= DBArrIdLast;
        return {idOk ? DBArrInsertOutcome::Listed : DBArrInsertOutcome::BadId, listed, id};
    }
    const int slot = DBArrInsertSlot(image, name);
    if (slot == 0)
        return {DBArrInsertOutcome::Full};
    const int id = unusedId(image);
    if (id == 0)
        return {DBArrInsertOutcome::NoFreeId, slot};

    // Slots slot..last move up by one; the last entry may stand in slot 998 at most here.
    const int last = DBArrSlotFirst + DBArrEntryCount(image) - 1;
    for (int m = last; m >= slot; --m)
        image.replace(DBArrSlotOffset(m + 1), DBArrSlotSize, image.mid(DBArrSlotOffset(m), DBArrSlotSize));

    QByteArray record = bytes::padRight(name, DBArrNameSize, ' ');
    record.append(static_cast<char>(id & 0xFF));
    record.append(static_cast<char>(id >> 8));
    image.replace(DBArrSlotOffset(slot), DBArrSlotSize, record);
    image[DBArrIdTableOffset + id - DBArrIdFirst] = 1;
    return {DBArrInsertOutcome::Inserted, slot, id};
}

int DBArrLookup(const QString& pathNoExt)
{
    QByteArray image;
    if (DBArrWinOpen) {
        image = DBArrBuf;
    } else {
        const DiskDatabase disk = readDatabase();
        if (!isWholeDatabase(disk.image))
            return 0;
        DBArrBuf = disk.image;
        image = disk.image;
    }
    if (!isWholeDatabase(image) || DBArrWorkFolder(image) != PathOnly(pathNoExt))
        return 0;
    const QByteArray name = PathToNative(FileNameOnly(pathNoExt));
    if (!storableName(name))
        return 0;
    const int slot = DBArrFindName(image, name);
    const int id = DBArrSlotId(image, slot);
    return slot != 0 && id >= DBArrIdFirst && id <= DBArrIdLast ? id : 0;
}

DBArrAddResult DBArrAdd(int kind)
{
    MsgTitle = LangText(ReadingText) + QStringLiteral("d40DBArr");
    const QByteArray name = PathToNative(ArrFileName);
    const QByteArray folder = PathToNative(ArrFileDir);
    // A name or folder cut to fit would never be found again (and be added once more on
    // every add), and a name that is no file name could not be opened from the database.
    const bool storable = folder.size() <= DBArrFolderMax && (kind != DBArrKindArrFile || storableName(name));

    const DiskDatabase disk = readDatabase();
    if (disk.status == ReadStatus::Failed) {
        ErrMsg(ReadingErrorMsg, MsgTitle);
        return failed(DBArrAddResult::FileError);
    }
    if (disk.status == ReadStatus::Missing) {
        if (!storable)
            return DBArrAddResult::NameRefused;
        return createDatabase(kind, name, folder);
    }

    if (kind == DBArrKindArrA || kind == DBArrKindArrB)
        return DBArrAddResult::FactoryBank;
    if (!isWholeDatabase(disk.image)) {
        ErrMsg(BadFormatMsg, MsgTitle);
        return failed(DBArrAddResult::BadFile);
    }
    DBArrBuf = disk.image;
    if (DBArrWorkFolder(disk.image) != ArrFileDir)
        return DBArrAddResult::OtherFolder;
    if (!storable)
        return DBArrAddResult::NameRefused;

    QByteArray image = disk.image;
    const DBArrInsertOutcome out = DBArrInsertName(image, name);
    switch (out.kind) {
    case DBArrInsertOutcome::Listed:
        DBArrID = out.id;
        return DBArrAddResult::Listed;
    case DBArrInsertOutcome::Full:
        return failed(DBArrAddResult::Full);
    case DBArrInsertOutcome::NoFreeId:
    case DBArrInsertOutcome::BadId:
        ErrMsg(DamagedMsg, MsgTitle);
        return failed(DBArrAddResult::Damaged);
    case DBArrInsertOutcome::Inserted:
        break;
    }
    if (!writeDatabase(image))
        return failed(DBArrAddResult::FileError);
    DBArrBuf = image;
    DBArrID = out.id;
    if (DBArrWinOpen && DBArrListRefill)
        DBArrListRefill();
    return DBArrAddResult::Added;
}

DBArrAddResult DBArrAddOnOpen()
{
    if (!DBArrAutoAdd || FindIDActive)
        return DBArrAddResult::Skipped;
    return DBArrAdd(DBArrKindArrFile);
}

} // namespace v40
