#include "files/dbarr.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/dbarrfile.h"
#include "files/fileerrors.h"
#include "files/fileio.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/safewrite.h"
#include "platform/bytes.h"
#include "platform/messageboxes.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace v40 {

namespace {

constexpr int ReadingText = 105;     // "Reading "
constexpr int OpeningText = 111;     // "Opening "
constexpr int WorkFolderQuestion = 3; // MsgYesNo: take the file's folder as working folder?
constexpr int BadFormatMsg = 4;      // "Error reading _"
constexpr int MissingMsg = 6;        // "File d40DBArr not found"
constexpr int DamagedMsg = 7;        // "File d40DBArr data error"
constexpr int ReadOnlyMsg = 17;      // "Read only file"
constexpr int ReadingErrorMsg = 25;  // "Reading Error"
constexpr int NotFoundMsg = 27;      // "File not found"
constexpr int NameTooLongMsg = 39;   // "The name _ is longer than 24 characters: ..."
constexpr int NamesTooLongMsg = 40;  // "These names are longer than 24 characters: ...", one a line
constexpr int ArrHeadBytes = 7;      // "KORG", model, version, kind
const QString EditTitle = QStringLiteral("Edit d40DBArr");
const QString DBArrName = QStringLiteral("d40DBArr");

bool isWholeDatabase(const QByteArray& image)
{
    return DBArrIsWhole(image);
}

bool storableName(const QByteArray& name)
{
    return DBArrNameStorable(name);
}

void refillList()
{
    if (DBArrWinOpen && DBArrListRefill)
        DBArrListRefill();
}

// The working folder as the system takes it: "" is the root.
bool workFolderExists(const QString& folder)
{
    return FolderExists(folder.isEmpty() ? QStringLiteral("/") : folder);
}

// A working folder that is not there (an unplugged disk): reported, nothing may change.
void reportFolderMissing(const QString& folder)
{
    ErrMsg(NotFoundMsg, LangText(ReadingText) + PathForDisplay(folder));
}

// The test of an arrangement file that the update and Add All apply.
enum class ArrCheck {
    Arrangement, // exactly 10528 bytes headed "KORG" 4D 00 03
    Other,       // missing, empty, of another size or header, or not a regular file
    Error,       // the file could not be read (a disk or device error, no access)
};

ArrCheck checkArrFile(const QString& path)
{
    const RawFile raw = ReadFileHead(path, ArrHeadBytes, MsgTitle, /*quiet=*/true);
    if (raw.status == ReadStatus::Failed) {
        switch (FileLastError) {
        case EISDIR:
        case EINVAL: // a pipe or a device
        case ELOOP:
        case ENAMETOOLONG:
            return ArrCheck::Other;
        default:
            return ArrCheck::Error;
        }
    }
    if (raw.status == ReadStatus::Missing)
        return ArrCheck::Other;
    return raw.size == ArrFileSize && MagicMatches(raw.bytes, ArrMagic, ArrHeadBytes) ? ArrCheck::Arrangement
                                                                                      : ArrCheck::Other;
}

void emptySlot(QByteArray& image, int k)
{
    const int off = DBArrSlotOffset(k);
    image[off] = '\0';
    image[off + 1] = ' ';
    image[off + DBArrNameSize] = '\0';
    image[off + DBArrNameSize + 1] = '\0';
}

// Removes the entries of the slots marked in `gone` from the entries in slots 3..last (no
// empty slot among them), leaving the image as removing each in turn would: the use bytes of
// their IDs cleared, the other entries moved down in their order, and each slot they leave
// a copy of what moved down behind them, the first empty slot (or, when slot 999 held an
// entry, slot 999 emptied).
void dropEntries(QByteArray& image, int last, const std::vector<bool>& gone)
{
    char* data = image.data();
    int to = DBArrSlotFirst;
    for (int k = DBArrSlotFirst; k <= last; ++k) {
        if (!gone[k]) {
            if (to != k)
                std::memcpy(data + DBArrSlotOffset(to), data + DBArrSlotOffset(k), DBArrSlotSize);
            ++to;
            continue;
        }
        if (const int id = DBArrSlotId(image, k); id >= DBArrIdFirst && id <= DBArrIdLast)
            data[DBArrIdTableOffset + id - DBArrIdFirst] = '\0';
    }
    if (to > last)
        return;
    QByteArray behind;
    int end = last;
    if (last < DBArrSlotLast) {
        behind = image.mid(DBArrSlotOffset(last + 1), DBArrSlotSize);
    } else {
        emptySlot(image, DBArrSlotLast);
        behind = image.mid(DBArrSlotOffset(DBArrSlotLast), DBArrSlotSize);
        end = DBArrSlotLast - 1;
    }
    for (int k = to; k <= end; ++k)
        image.replace(DBArrSlotOffset(k), DBArrSlotSize, behind);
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

// The entries of a database image as a list, with a table of their names, for operations
// that look up or insert many names: a look-up is one table look-up, and an insert moves the
// later entries of the list, not of the image. It inserts as DBArrInsertName does, and
// storeInto() leaves the image as those inserts, one by one, would.
class EntryList {
public:
    explicit EntryList(const QByteArray& image)
    {
        for (int k = DBArrSlotFirst; k <= DBArrSlotLast && !DBArrSlotIsEmpty(image, k); ++k) {
            Entry entry{image.mid(DBArrSlotOffset(k), DBArrSlotSize), DBArrNameKey(DBArrSlotName(image, k))};
            const int id = DBArrSlotId(image, k);
            if (id >= DBArrIdFirst && id <= DBArrIdLast)
                held_[id] = true;
            // Of two entries of one name (a damaged file) the first is the one found.
            if (!ids_.contains(entry.key))
                ids_.insert(entry.key, id);
            sorted_ = sorted_ && (entries_.empty() || entries_.back().key <= entry.key);
            entries_.push_back(std::move(entry));
        }
        for (int id = DBArrIdFirst; id <= DBArrIdLast; ++id)
            inUse_[id] = DBArrIdInUse(image, id);
        const int firstFree = DBArrFirstFreeId(image);
        nextId_ = firstFree != 0 ? firstFree : DBArrIdLast + 1;
    }

    DBArrInsertOutcome insert(const QByteArray& name)
    {
        const QByteArray key = DBArrNameKey(name);
        if (const auto listed = ids_.constFind(key); listed != ids_.cend()) {
            const int id = *listed;
            const bool idOk = id >= DBArrIdFirst && id <= DBArrIdLast;
            return {idOk ? DBArrInsertOutcome::Listed : DBArrInsertOutcome::BadId, id};
        }
        if (entries_.size() >= static_cast<size_t>(DBArrSlotLast - DBArrSlotFirst + 1))
            return {DBArrInsertOutcome::Full};
        const int id = unusedId();
        if (id == 0)
            return {DBArrInsertOutcome::NoFreeId};

        // After every name that does not sort after it: in a list in order the place is found
        // by halving; in one out of order (a damaged file) by walking back from its end, as
        // the order rule says.
        auto place = entries_.end();
        if (sorted_) {
            place = std::upper_bound(entries_.begin(), entries_.end(), key,
                                     [](const QByteArray& k, const Entry& e) { return k < e.key; });
        } else {
            while (place != entries_.begin() && std::prev(place)->key > key)
                --place;
        }
        QByteArray record = bytes::padRight(name, DBArrNameSize, ' ');
        record.append(static_cast<char>(id & 0xFF));
        record.append(static_cast<char>(id >> 8));
        entries_.insert(place, Entry{record, key});
        ids_.insert(key, id);
        held_[id] = true;
        inUse_[id] = true;
        added_.push_back(id);
        return {DBArrInsertOutcome::Inserted, id};
    }

    // Writes the entries into slots 3 onward and marks the new IDs in use.
    void storeInto(QByteArray& image) const
    {
        int k = DBArrSlotFirst;
        for (const Entry& entry : entries_)
            image.replace(DBArrSlotOffset(k++), DBArrSlotSize, entry.record);
        for (const int id : added_)
            image[DBArrIdTableOffset + id - DBArrIdFirst] = 1;
    }

private:
    struct Entry {
        QByteArray record; // the slot's 26 bytes
        QByteArray key;    // its name as names are compared
    };

    // The lowest ID that the use table marks free and no listed entry holds. A damaged table
    // that marks an entry's ID free would otherwise give that ID to a second file, and the
    // find by ID could no longer tell the two apart. IDs are only ever taken here, so the
    // search goes on from the last one found.
    int unusedId()
    {
        while (nextId_ <= DBArrIdLast && (held_[nextId_] || inUse_[nextId_]))
            ++nextId_;
        return nextId_ <= DBArrIdLast ? nextId_ : 0;
    }

    std::vector<Entry> entries_;
    QHash<QByteArray, int> ids_; // a name's key -> the ID of its entry
    std::array<bool, DBArrIdLast + 1> held_{};
    std::array<bool, DBArrIdLast + 1> inUse_{};
    std::vector<int> added_;
    int nextId_ = DBArrIdFirst;
    bool sorted_ = true;
};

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

// The database read for an operation that changes it; a file that is not a database is
// reported (`missingMsg` when there is none, `badMsg` when it is not one, 25 for a file
// error, titled MsgTitle) and the editor's image read again.
std::optional<QByteArray> readForChange(int missingMsg, int badMsg, DBArrOpResult& failure)
{
    const DiskDatabase disk = readDatabase();
    if (disk.status == ReadStatus::Failed) {
        ErrMsg(ReadingErrorMsg, MsgTitle);
        failure = DBArrOpResult::FileError;
    } else if (disk.status == ReadStatus::Missing) {
        ErrMsg(missingMsg, MsgTitle);
        failure = DBArrOpResult::NoDatabase;
    } else if (!isWholeDatabase(disk.image)) {
        ErrMsg(badMsg, MsgTitle);
        failure = DBArrOpResult::BadFile;
    } else {
        return disk.image;
    }
    DBArrReload();
    return std::nullopt;
}

} // namespace

bool DBArrIsWhole(const QByteArray& image)
{
    return image.size() == DBArrFileSize && MagicMatches(image, DBArrMagic, DBArrMagic.size());
}

bool DBArrNameStorable(const QByteArray& name)
{
    return name.size() <= DBArrNameMax && !name.endsWith(' ') && DBArrNameIsFile(name);
}

void DBArrRemoveSlot(QByteArray& image, int k)
{
    if (image.size() != DBArrFileSize || k < DBArrSlotFirst || k > DBArrSlotLast || DBArrSlotIsEmpty(image, k))
        return;
    const int id = DBArrSlotId(image, k);
    if (id >= DBArrIdFirst && id <= DBArrIdLast)
        image[DBArrIdTableOffset + id - DBArrIdFirst] = '\0';
    emptySlot(image, k);
    if (k == DBArrSlotLast)
        return;
    // The later slots move down one, up to and including the first empty one.
    for (int m = k + 1; m <= DBArrSlotLast; ++m) {
        image.replace(DBArrSlotOffset(m - 1), DBArrSlotSize, image.mid(DBArrSlotOffset(m), DBArrSlotSize));
        if (DBArrSlotIsEmpty(image, m))
            return;
    }
    emptySlot(image, DBArrSlotLast); // slot 999 held an entry: it is now in slot 998
}

int DBArrSlotOfId(const QByteArray& image, int id)
{
    if (id < DBArrIdFirst || id > DBArrIdLast)
        return 0;
    const int count = DBArrListCount(image);
    for (int k = DBArrSlotFirst; k < DBArrSlotFirst + count; ++k)
        if (DBArrSlotId(image, k) == id)
            return k;
    return 0;
}

int DBArrListCount(const QByteArray& image)
{
    int k = DBArrSlotFirst;
    while (k <= DBArrSlotLast && !DBArrSlotIsEmpty(image, k) && DBArrSlotId(image, k) != 0)
        ++k;
    return k - DBArrSlotFirst;
}

DBArrFileOfId DBArrFileOf(int id)
{
    const DiskDatabase disk = readDatabase();
    if (disk.status == ReadStatus::Failed)
        return {DBArrFileOfId::FileError};
    if (disk.status == ReadStatus::Missing)
        return {DBArrFileOfId::NoDatabase};
    if (!isWholeDatabase(disk.image))
        return {DBArrFileOfId::BadFile};
    const int k = DBArrSlotOfId(disk.image, id);
    if (k == 0)
        return {DBArrFileOfId::NotListed};
    const QString path = DBArrEntryPath(disk.image, k);
    if (path.isEmpty())
        return {DBArrFileOfId::NotAFile};
    return {DBArrFileOfId::Found, DBArrWorkFolder(disk.image),
            PathFromNative(bytes::rtrim(DBArrSlotName(disk.image, k))), path};
}

void DBArrReload()
{
    const DiskDatabase disk = readDatabase();
    DBArrBuf = disk.status == ReadStatus::Read && isWholeDatabase(disk.image) ? disk.image : QByteArray();
    refillList();
}

DBArrUpdateOutcome DBArrUpdate()
{
    const QString title = LangText(ReadingText) + DBArrName;
    MsgTitle = title;
    const DiskDatabase disk = readDatabase();
    if (disk.status == ReadStatus::Failed) {
        ErrMsg(ReadingErrorMsg, MsgTitle);
        DBArrReload();
        return {DBArrOpResult::FileError};
    }
    if (disk.status == ReadStatus::Missing) {
        ErrMsg(NotFoundMsg, MsgTitle);
        return {DBArrOpResult::NoDatabase};
    }
    if (!isWholeDatabase(disk.image)) {
        ErrMsg(BadFormatMsg, MsgTitle);
        return {DBArrOpResult::BadFile};
    }
    QByteArray image = disk.image;
    const QString folder = DBArrWorkFolder(image);
    if (!workFolderExists(folder)) {
        reportFolderMissing(folder);
        return {DBArrOpResult::FolderMissing};
    }

    // The working folder is read once; each entry's file is looked up in that listing.
    FolderListing listing(folder);
    std::vector<bool> gone(DBArrSlotLast + 1, false);
    int dropped = 0;
    int last = DBArrSlotFirst - 1;
    for (int k = DBArrSlotFirst; k <= DBArrSlotLast && !DBArrSlotIsEmpty(image, k); ++k) {
        last = k;
        const QByteArray name = bytes::rtrim(DBArrSlotName(image, k));
        MsgTitle = LangText(ReadingText) + PathForDisplay(PathFromNative(name)) + QStringLiteral(".arr");
        // A name that is no file name goes without the disk being asked.
        const QString path = DBArrEntryPath(image, k, listing);
        if (!path.isEmpty()) {
            const ArrCheck check = checkArrFile(path);
            if (check == ArrCheck::Arrangement)
                continue;
            if (check == ArrCheck::Error) {
                ErrMsg(ReadingErrorMsg, MsgTitle);
                DBArrReload();
                return {DBArrOpResult::FileError, 0};
            }
        }
        gone[k] = true;
        ++dropped;
    }
    if (dropped > 0)
        dropEntries(image, last, gone);

    MsgTitle = title;
    if (dropped > 0 && !writeDatabase(image)) {
        DBArrReload();
        return {DBArrOpResult::FileError, 0};
    }
    DBArrBuf = image;
    refillList();
    return {DBArrOpResult::Done, dropped};
}

DBArrAddAllOutcome DBArrAddAll()
{
    const QString title = LangText(OpeningText) + DBArrName;
    MsgTitle = title;
    DBArrOpResult failure = DBArrOpResult::Done;
    const std::optional<QByteArray> read = readForChange(MissingMsg, DamagedMsg, failure);
    if (!read)
        return {failure};
    QByteArray image = *read;
    const QString folder = DBArrWorkFolder(image);
    if (!workFolderExists(folder)) {
        reportFolderMissing(folder);
        DBArrReload();
        return {DBArrOpResult::FolderMissing};
    }

    int added = 0;
    bool full = false;
    QStringList tooLong; // arrangement files passed over for their names' length
    // The arrangement files' names, in the order of the names (with their extension), letter
    // case aside (then by their bytes): the new IDs follow it.
    struct Candidate {
        QString file;
        QByteArray name; // without the extension, as stored
        QByteArray key;  // the file name as names are compared
        bool tooLong;    // a file name longer than the database holds
    };
    std::vector<Candidate> files;
    for (const QString& file : FolderEntries(folder)) {
        if (!file.endsWith(QLatin1String(".arr"), Qt::CaseInsensitive))
            continue;
        const QByteArray name = PathToNative(file.chopped(4));
        const bool tooLongName = name.size() > DBArrNameMax && DBArrNameIsFile(name);
        if (storableName(name) || tooLongName)
            files.push_back({file, name, DBArrNameKey(PathToNative(file)), !storableName(name)});
    }
    std::stable_sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    EntryList entries(image);
    for (const Candidate& c : files) {
        if (c.tooLong) {
            // An arrangement file whose name the database cannot hold is named at the end
            // (one that cannot be read is passed over as before).
            if (checkArrFile(folder + QLatin1Char('/') + c.file) == ArrCheck::Arrangement)
                tooLong << PathForDisplay(c.file.chopped(4));
            continue;
        }
        MsgTitle = LangText(OpeningText) + PathForDisplay(c.file);
        switch (checkArrFile(folder + QLatin1Char('/') + c.file)) {
        case ArrCheck::Arrangement:
            break;
        case ArrCheck::Other:
            continue;
        case ArrCheck::Error:
            ErrMsg(ReadingErrorMsg, MsgTitle);
            DBArrReload();
            return {DBArrOpResult::FileError, 0};
        }
        MsgTitle = title;
        const DBArrInsertOutcome out = entries.insert(c.name);
        if (out.kind == DBArrInsertOutcome::Full) {
            // What was added so far is written and listed.
            DBArrID = 0;
            full = true;
            break;
        }
        if (out.kind == DBArrInsertOutcome::NoFreeId || out.kind == DBArrInsertOutcome::BadId) {
            ErrMsg(DamagedMsg, MsgTitle);
            DBArrID = 0;
            DBArrReload();
            return {DBArrOpResult::Damaged, 0};
        }
        DBArrID = out.id;
        if (out.kind == DBArrInsertOutcome::Inserted)
            ++added;
    }
    if (added > 0)
        entries.storeInto(image);

    MsgTitle = title;
    if (added > 0 && !writeDatabase(image)) {
        DBArrReload();
        return {DBArrOpResult::FileError, 0};
    }
    DBArrBuf = image;
    refillList();
    if (tooLong.size() == 1)
        ErrMsg(NameTooLongMsg, title, tooLong.front());
    else if (!tooLong.isEmpty())
        ErrMsg(NamesTooLongMsg, title, tooLong.join(QStringLiteral("\r\n")));
    return {full ? DBArrOpResult::Full : DBArrOpResult::Done, added, tooLong};
}

DBArrOpResult DBArrDelete(int k)
{
    QByteArray image = DBArrBuf;
    if (!isWholeDatabase(image) || k < DBArrSlotFirst || k >= DBArrSlotFirst + DBArrListCount(image))
        return DBArrOpResult::Nothing;
    MsgTitle = EditTitle;
    // The editor's image is the current database; the file is read only to make sure it is
    // still a database before it is written over.
    DBArrOpResult failure = DBArrOpResult::Done;
    if (!readForChange(MissingMsg, DamagedMsg, failure))
        return failure;
    DBArrRemoveSlot(image, k);
    if (!writeDatabase(image)) {
        DBArrReload();
        return DBArrOpResult::FileError;
    }
    DBArrBuf = image;
    return DBArrOpResult::Done;
}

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
    FolderListing workFolder(DBArrWorkFolder(image));
    return DBArrEntryPath(image, k, workFolder);
}

QString DBArrEntryPath(const QByteArray& image, int k, FolderListing& workFolder)
{
    if (DBArrSlotIsEmpty(image, k))
        return {};
    const QByteArray name = bytes::rtrim(DBArrSlotName(image, k));
    if (!DBArrNameIsFile(name))
        return {};
    return workFolder.findWithExt(workFolder.folder() + QLatin1Char('/') + PathFromNative(name), QStringLiteral("arr"));
}

DBArrInsertOutcome DBArrInsertName(QByteArray& image, const QByteArray& name)
{
    EntryList entries(image);
    const DBArrInsertOutcome out = entries.insert(name);
    if (out.kind == DBArrInsertOutcome::Inserted)
        entries.storeInto(image);
    return out;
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
    refillList();
    return DBArrAddResult::Added;
}

DBArrAddResult DBArrAddOnOpen()
{
    if (!DBArrAutoAdd || FindIDActive)
        return DBArrAddResult::Skipped;
    return DBArrAdd(DBArrKindArrFile);
}

} // namespace v40
