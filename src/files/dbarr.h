#pragma once
// The arrangement database operations on "d40DBArr" (DBArrPath): looking up the ID of an
// arrangement file, adding one file or every arrangement file of the working folder,
// deleting an entry and dropping the entries whose file is gone, with the sorted insert, the
// ID allocation and the removal every change of the file shares. The file's layout and its accessors are in files/dbarrfile.h;
// the reader used at start, DBArrFileRead, in files/readers.h.
//
// Names and the working folder are stored as the UTF-8 bytes of the file system's names (a
// name is a part of a path). A name is only ever joined to the working folder through
// DBArrEntryPath, which refuses a name that cannot be a file of that folder. The operations
// never create a file to learn whether it exists and never delete one (neither the database
// nor an arrangement file); they write the whole image through the safe write
// (files/safewrite.h), so a failed write leaves the old file. A file that is not exactly a
// database (27221 bytes, the magic) is refused by every operation and never written over.
// After a file error in the middle of an operation the image is read again from the disk,
// so the editor's list always shows the slots of the file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace v40 {

class FolderListing;

// The ID of the file last added, found or opened from the database editor; 0 for none.
inline int DBArrID = 0;
// True while the database editor is open: DBArrBuf is then its current image.
inline bool DBArrWinOpen = false;

// The find by ID: set by the find window before it opens a file or a factory bank;
// FindIDFileID is the file part of the typed ID (1, 2 the factory banks, 3..999 a database
// file), FindIDArrIndex the row 0..63 to select. The window that completes the find clears
// FindIDActive, and so does every refusal of the find.
inline bool FindIDActive = false;
inline int FindIDArrIndex = 0;
inline int FindIDFileID = 0;

// The main window registers how it enables its database menus (mnuWEditDBArr, mnuAggArr,
// mnuWFindID); DBArrAdd calls it once it has made the database.
inline std::function<void()> DBArrMenusEnable;
// The database editor registers its list refill while it is open; every operation that
// changes DBArrBuf calls it (DBArrDelete only after a failure: the editor removes the row
// itself).
inline std::function<void()> DBArrListRefill;

// Window kinds DBArrAdd tells apart: the factory arrangement banks, an arrangement file.
constexpr int DBArrKindArrA = 2;
constexpr int DBArrKindArrB = 3;
constexpr int DBArrKindArrFile = 19;

// The longest name and folder the database can hold (in bytes, as stored).
constexpr int DBArrNameMax = 24;
constexpr int DBArrFolderMax = 250;

// The outcomes of DBArrAdd. Only Added, Listed and Created have entered the file: then
// DBArrID holds its ID.
enum class DBArrAddResult {
    Added,        // inserted under a new ID
    Listed,       // already listed (names compared in capitals): its ID, nothing written
    Created,      // no database existed: made with this file in slot 3, ID 3
    CreatedEmpty, // no database existed: made empty (a kind other than 19)
    Declined,     // no database existed and the working-folder question was answered No
    FactoryBank,  // kind 2 or 3 with an existing database: nothing
    OtherFolder,  // the file is not in the working folder: nothing, no message
    NameRefused,  // the name or folder cannot be stored whole, or the name is no file name
    Full,         // 997 entries: nothing written, no message; DBArrID 0
    BadFile,      // the file is not a database (ErrMsg 4); DBArrID 0
    Damaged,      // no free ID while a slot is free, or the listed entry's ID is not 3..999
                  // (ErrMsg 7); nothing written, DBArrID 0
    FileError,    // reading or writing failed (ErrMsg 25, or 17 for a read-only file); DBArrID 0
    Skipped,      // DBArrAddOnOpen only: automatic add off, or a find by ID running
};

// True for the three outcomes that entered the file (Added, Listed, Created).
bool DBArrAddSucceeded(DBArrAddResult r);

// The ID of the arrangement file at pathNoExt (a document path, trailing blanks removed):
// 3..999 when the database exists, is whole, has pathNoExt's folder as its working folder
// (compared exactly) and lists its name; otherwise 0. Reads the file into DBArrBuf (unless
// the database editor is open: its image is used); shows nothing, never creates a file.
int DBArrLookup(const QString& pathNoExt);

// Adds the arrangement file ArrFileDir + "/" + ArrFileName (files/filestate.h) for a window
// of `kind`. Messages are titled text 105 + "d40DBArr" (MsgTitle). A missing (or empty)
// database asks MsgYesNo code 3 titled "Edit d40DBArr"; Yes makes it with the file's folder
// as the working folder. See DBArrAddResult for the rest.
DBArrAddResult DBArrAdd(int kind);

// File > Open Arr and the import of old arrangement files, after the file's window opened:
// DBArrAdd(19) while the option DBArrAutoAdd is on and no find by ID runs; else Skipped.
DBArrAddResult DBArrAddOnOpen();

// The outcomes of the operations on the whole database (update, Add All, delete).
enum class DBArrOpResult {
    Done,          // the file was changed as asked (or nothing needed a change)
    NoDatabase,    // no database file (or an empty one): reported, nothing made
    BadFile,       // not a database (length or magic): reported, never written over
    FolderMissing, // the working folder is not an existing folder: reported, nothing written
    Full,          // Add All filled the database: what it added before is written
    Damaged,       // no free ID while a slot is free, or a listed entry's ID outside 3..999
    FileError,     // a read or write failed: reported, the image read again from the disk
    Nothing,       // DBArrDelete of a slot that holds no entry: nothing done
};

// The update: drops every entry whose file (working folder + name + ".arr", extension in any
// case) is missing, empty, not 10528 bytes or not headed "KORG" 4D 00 03, and every entry
// whose name is no file name, without touching the disk; writes the image when it changed,
// keeps it in DBArrBuf and refills the editor's list. Messages are titled text 105 +
// "d40DBArr" (27 no database, 4 not a database, 25 a file error); a working folder that is
// not an existing folder stops it with 27 titled text 105 + the folder, writing nothing (an
// unplugged disk must not empty the database). `dropped` counts the entries dropped.
struct DBArrUpdateOutcome {
    DBArrOpResult result;
    int dropped = 0;
};
DBArrUpdateOutcome DBArrUpdate();

// Add All: reads the database anew and inserts every arrangement file of the working folder
// that is not listed yet: names ending ".arr" in any case, taken in alphabetical order with
// letter case aside, of exactly 10528 bytes headed "KORG" 4D 00 03. A name that cannot be
// stored whole (more than 24 bytes, a trailing blank) is skipped. DBArrID is the ID of the
// last file met, 0 when the database became full: what was added until then is written.
// Messages are titled text 111 + "d40DBArr" (6 no database, 7 not a database, 25 a file
// error; 27 for a missing working folder, as the update). The editor's list is refilled.
// At the end one message names the arrangement files skipped for names longer than 24
// bytes (`tooLong`, without ".arr"): 39 for one, 40 with one name a line for several.
struct DBArrAddAllOutcome {
    DBArrOpResult result;
    int added = 0;
    QStringList tooLong = {};
};
DBArrAddAllOutcome DBArrAddAll();

// Delete: removes the entry of slot k (3..999) from the editor's image DBArrBuf and writes
// the image over the database file, which must still be a database (6, 7 or 25 titled
// "Edit d40DBArr" otherwise, and the image is read again). Done when the entry went;
// Nothing for a slot that holds no entry of the list (or an image that is no database).
DBArrOpResult DBArrDelete(int k);

// The file of database ID `id` as the find by ID takes it, read from the disk; shows nothing.
struct DBArrFileOfId {
    enum Kind {
        Found,      // folder, name and path are set
        NoDatabase, // no database file, or an empty one
        BadFile,    // not a database (length or magic)
        FileError,  // the database could not be read
        NotListed,  // no entry has this ID (an ID outside 3..999 never has one)
        NotAFile,   // the entry's name is no file name: never joined to the folder
    } kind;
    QString folder{}; // the working folder
    QString name{};   // the entry's name, without ".arr"
    QString path{};   // the file on disk: folder, name, the extension in any case
};
DBArrFileOfId DBArrFileOf(int id);

// Reads the database file into DBArrBuf again (empty when it is no database) and refills the
// editor's list; shows nothing.
void DBArrReload();

// --- image operations (no file access) ------------------------------------------------

// True for an image that is exactly a database: 27221 bytes starting with the magic.
bool DBArrIsWhole(const QByteArray& image);

// The removal of the entry in slot k (3..999): the use byte of its ID is cleared (only for an
// ID in 3..999), the slot emptied (00, a blank, ID 0) and the later entries moved down one
// slot up to the first empty one; when slot 999 held an entry it is emptied too. Nothing for
// an empty slot or a k outside 3..999.
void DBArrRemoveSlot(QByteArray& image, int k);

// The slot of the entry whose ID is `id`, walking from slot 3 to the first slot that is
// empty or has the ID 0; 0 when none (and always for an id outside 3..999).
int DBArrSlotOfId(const QByteArray& image, int id);

// The number of entries the database list shows: slots from 3 up to the first one that is
// empty or has the ID 0. List row r (r >= 2) shows slot r + 1.
int DBArrListCount(const QByteArray& image);

// True when `name` (a file name's bytes, without ".arr") can be stored whole and be read back
// as the same file: at most 24 bytes, no trailing blank (the field is blank padded), and a
// file name (DBArrNameIsFile).
bool DBArrNameStorable(const QByteArray& name);

// True when `name` (a stored 24-byte field or a file name's UTF-8 bytes, trailing blanks
// removed first) can name a file of the working folder: not empty, not "." or "..", and no
// "/", "\", control byte (00..1F, 7F).
bool DBArrNameIsFile(const QByteArray& name);

// The arrangement file of slot k: working folder + "/" + name + ".arr", the extension
// looked up in any case (an existing "Name.ARR" is found); "" for an empty slot or a name
// that is not a file name.
QString DBArrEntryPath(const QByteArray& image, int k);
// The same, looked up in `workFolder`, the listing of the image's working folder (read once
// for all the entries of an operation).
QString DBArrEntryPath(const QByteArray& image, int k, FolderListing& workFolder);

// The sorted insert of a name into an image.
struct DBArrInsertOutcome {
    enum Kind {
        Inserted, // the name is in its place with the new ID `id`
        Listed,   // the name was listed under `id`; the image is unchanged
        Full,     // no free slot; unchanged
        NoFreeId, // a slot is free but the use table has no free ID (damaged); unchanged
        BadId,    // listed, but its ID `id` is outside 3..999 (damaged); unchanged
    } kind;
    int id = 0;
};
// Finds `name` (compared in capitals) or puts it in its sorted place: later entries move up
// one slot, the name is written blank padded to 24 bytes, the lowest free ID that no entry
// holds is taken and marked in use. `image` must be a whole database (27221 bytes), `name` at most 24 bytes.
DBArrInsertOutcome DBArrInsertName(QByteArray& image, const QByteArray& name);

} // namespace v40
