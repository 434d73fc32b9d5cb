#pragma once
// The arrangement database operations on "d40DBArr" (DBArrPath): looking up the ID of an
// arrangement file and adding a file, with the sorted insert and the ID allocation every
// change of the file shares. The file's layout and its accessors are in files/dbarrfile.h;
// the reader used at start, DBArrFileRead, in files/readers.h.
//
// Names and the working folder are stored as the UTF-8 bytes of the file system's names (a
// name is a part of a path). A name is only ever joined to the working folder through
// DBArrEntryPath, which refuses a name that cannot be a file of that folder. The operations
// never create a file to learn whether it exists and never delete one; they write the whole
// image through the safe write (files/safewrite.h), so a failed write leaves the old file.
#include <QByteArray>
#include <QString>
#include <functional>

namespace v40 {

// The ID of the file last added, found or opened from the database editor; 0 for none.
inline int DBArrID = 0;
// True while the database editor is open: DBArrBuf is then its current image.
inline bool DBArrWinOpen = false;

// The find by ID: set by the find window and the database editor before they open a file
// or a factory bank; FindIDArrIndex is the row 0..63 to select.
inline bool FindIDActive = false;
inline int FindIDArrIndex = 0;

// The main window registers how it enables its database menus (mnuWEditDBArr, mnuAggArr,
// mnuWFindID); DBArrAdd calls it once it has made the database.
inline std::function<void()> DBArrMenusEnable;
// The database editor registers its list refill while it is open; DBArrAdd calls it after
// an insert.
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

// --- image operations (no file access) ------------------------------------------------

// True when `name` (a stored 24-byte field or a file name's UTF-8 bytes, trailing blanks
// removed first) can name a file of the working folder: not empty, not "." or "..", and no
// "/", "\", control byte (00..1F, 7F).
bool DBArrNameIsFile(const QByteArray& name);

// The arrangement file of slot k: working folder + "/" + name + ".arr", the extension
// looked up in any case (an existing "Name.ARR" is found); "" for an empty slot or a name
// that is not a file name.
QString DBArrEntryPath(const QByteArray& image, int k);

// The sorted insert of a name into an image.
struct DBArrInsertOutcome {
    enum Kind {
        Inserted, // the name is in `slot` with the new ID `id`
        Listed,   // the name was listed in `slot` under `id`; the image is unchanged
        Full,     // no free slot; unchanged
        NoFreeId, // a slot is free but the use table has no free ID (damaged); unchanged
        BadId,    // listed in `slot`, but its ID is outside 3..999 (damaged); unchanged
    } kind;
    int slot = 0;
    int id = 0;
};
// Finds `name` (compared in capitals) or puts it in its sorted place: later entries move up
// one slot, the name is written blank padded to 24 bytes, the lowest free ID that no entry
// holds is taken and marked in use. `image` must be a whole database (27221 bytes), `name` at most 24 bytes.
DBArrInsertOutcome DBArrInsertName(QByteArray& image, const QByteArray& name);

} // namespace v40
