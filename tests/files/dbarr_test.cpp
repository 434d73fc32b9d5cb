/*
 * Exercises the arrangement database d40DBArr end to end: adding the open arrangement file,
 * looking up a path, removing slots, dropping stale entries, adding every file of the working
 * folder, deleting from the editor and finding the file of an ID. The fixture points the program
 * folder at one temporary folder, which holds d40DBArr, and uses another as the working folder of
 * arrangement files. Each call reads and changes shared globals: ArrFileDir and ArrFileName must
 * be set before DBArrAdd, and DBArrID, DBArrBuf, DBArrWinOpen, FindIDActive, DBArrAutoAdd and the
 * two callbacks are reset around each test. Message boxes are recorded rather than shown, with
 * answers queued in advance, and FileFaultHook injects errno failures into chosen file touches.
 */
#include "base/messages.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/dbarr.h"
#include "files/dbarrfile.h"
#include "files/fileerrors.h"
#include "files/filemagic.h"
#include "files/filestate.h"
#include "files/fixtures.h"
#include "platform/bytes.h"
#include "platform/messageboxes.h"
#include "support/recordingmessageboxes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace v40;

namespace {

// One slot's contents; the ID may lie outside 3..999 so that damaged databases can be built.
struct Entry {
    QByteArray name;
    int id;
};

// A database of `folder` holding the entries in the slots from 3 on, their use bytes set.
QByteArray dbWith(const QString& folder, const std::vector<Entry>& entries)
{
    // Entries go into consecutive slots in the order given, so a caller can build images whose
    // names are out of sort order.
    QByteArray db = DBArrEmptyImage(folder);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int off = DBArrSlotOffset(DBArrSlotFirst + static_cast<int>(i));
        // Slot layout: 24 name bytes padded with blanks, then the ID as a low byte and a high
        // byte.
        db.replace(off, 24, bytes::padRight(entries[i].name, 24, ' '));
        db[off + 24] = static_cast<char>(entries[i].id & 0xFF);
        db[off + 25] = static_cast<char>(entries[i].id >> 8);
        // Only IDs 3..999 have a use byte, at ID minus 3; an out-of-range ID is written into the
        // slot but leaves the use table untouched.
        if (entries[i].id >= 3 && entries[i].id <= 999)
            db[DBArrIdTableOffset + entries[i].id - 3] = 1;
    }
    return db;
}

// The names of slots 3.. up to the first empty one, and their IDs.
std::vector<std::pair<QByteArray, int>> listed(const QByteArray& db)
{
    // Stops at the first empty slot, so entries after a gap are not listed; names are
    // right-trimmed of their blank padding to compare with plain literals.
    std::vector<std::pair<QByteArray, int>> out;
    for (int k = 3; k <= 999 && !DBArrSlotIsEmpty(db, k); ++k)
        out.emplace_back(bytes::rtrim(DBArrSlotName(db, k)), DBArrSlotId(db, k));
    return out;
}

// Each test gets fresh program and arrangement folders and a recorder of message boxes, so files
// and messages from one test cannot reach the next.
class DBArr : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The message texts compared below are the ones for the language chosen here.
        SetLanguage(2);
        // Makes the program paths point at the temporary folder, so d40DBArr is read and written
        // there and the helpers below can inspect it.
        BuildProgPaths(prog.folder());
        arrDir = arr.folder();
        DBArrID = -1; // tells "unchanged" apart from 0
        DBArrBuf.clear();
        DBArrWinOpen = false;
        FindIDActive = false;
        DBArrAutoAdd = false;
        // The callbacks only count their calls, letting tests check how often the menus were
        // enabled and the editor's list refilled.
        DBArrMenusEnable = [this] { ++menusEnabled; };
        DBArrListRefill = [this] { ++listRefills; };
    }
    // The callbacks capture this, which dies with the fixture, so they are cleared; the flags are
    // reset so no later code sees an open editor or an active find.
    void TearDown() override
    {
        DBArrMenusEnable = nullptr;
        DBArrListRefill = nullptr;
        DBArrWinOpen = false;
        FindIDActive = false;
        DBArrAutoAdd = false;
    }

    // The database lives in the program folder under its fixed name d40DBArr.
    void writeDb(const QByteArray& image) { prog.write(QStringLiteral("d40DBArr"), image); }
    QByteArray db() const { return prog.read(QStringLiteral("d40DBArr")); }
    bool dbExists() const { return prog.exists(QStringLiteral("d40DBArr")); }

    // DBArrAdd takes the file from the ArrFileDir and ArrFileName globals, so both are set first;
    // the name is given without an extension. Kind defaults to 19, the kind the adding tests use;
    // kinds 2, 3 and 20 are exercised separately.
    DBArrAddResult add(const QString& name, int kind = 19)
    {
        ArrFileDir = arrDir;
        ArrFileName = name;
        return DBArrAdd(kind);
    }
    // Builds the path DBArrLookup takes: working folder, '/', and the name without extension.
    QString inArrDir(const QString& name) const { return arrDir + QLatin1Char('/') + name; }

    // Holds d40DBArr.
    test::TempFolder prog;
    // Holds the arrangement files and serves as the working folder.
    test::TempFolder arr;
    QString arrDir;
    test::RecordingMessageBoxes boxes;
    test::FaultGuard faults;
    // Call counts of the two callbacks installed in SetUp.
    int menusEnabled = 0;
    int listRefills = 0;
};

// With no database, the first add asks a yes/no question; Yes creates a full-size image whose
// working folder is the file's folder and whose first slot holds the file with ID 3.
TEST_F(DBArr, FirstAddAsksAndMakesTheDatabaseWithTheFileAsIdThree)
{
    // The recorder returns queued answers in order to the boxes that ask.
    boxes.queueAnswers({AnswerYes});
    EXPECT_EQ(add(QStringLiteral("Ballads")), DBArrAddResult::Created);

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNoExclamation);
    EXPECT_EQ(boxes.shown()[0].title, "Edit d40DBArr");
    EXPECT_EQ(boxes.shown()[0].text, "Choose the directory of the opened file as working directory of d40DBArr?");
    EXPECT_EQ(menusEnabled, 1);

    const QByteArray image = db();
    ASSERT_EQ(image.size(), DBArrFileSize);
    // Byte for byte: the created file equals an empty image for arrDir with one entry written by
    // the helper.
    EXPECT_EQ(image, dbWith(arrDir, {{"Ballads", 3}}));
    EXPECT_EQ(DBArrBuf, image);
    EXPECT_EQ(DBArrID, 3);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Ballads"))), 3);
}

// No leaves no file and DBArrID at the -1 that SetUp set; an empty existing file is probed like a
// missing one, asked about again, and replaced only on Yes.
TEST_F(DBArr, NoToTheWorkingFolderQuestionLeavesNoFileAndAnEmptyFileAsItWas)
{
    boxes.queueAnswers({AnswerNo});
    EXPECT_EQ(add(QStringLiteral("Ballads")), DBArrAddResult::Declined);
    EXPECT_FALSE(dbExists());
    EXPECT_EQ(DBArrID, -1);
    EXPECT_EQ(menusEnabled, 0);

    // An empty file counts as no database; probing neither deletes it nor writes it.
    writeDb({});
    boxes.queueAnswers({AnswerNo});
    EXPECT_EQ(add(QStringLiteral("Ballads")), DBArrAddResult::Declined);
    ASSERT_TRUE(dbExists());
    EXPECT_EQ(db().size(), 0);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Ballads"))), 0);
    EXPECT_TRUE(dbExists());

    // The Yes answer turns the zero-byte file into a full-size database.
    boxes.queueAnswers({AnswerYes});
    EXPECT_EQ(add(QStringLiteral("Ballads")), DBArrAddResult::Created);
    EXPECT_EQ(db().size(), DBArrFileSize);
}

TEST_F(DBArr, LookupWithoutDatabaseCreatesNothingAndShowsNothing)
{
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Ballads"))), 0);
    EXPECT_FALSE(dbExists());
    EXPECT_TRUE(boxes.shown().empty());
}

// Beta sorts between Alpha and Gamma, so it takes slot 4 and pushes Gamma to slot 5, yet gets ID
// 5, the lowest free one: IDs are not tied to slots.
TEST_F(DBArr, NamesGoInSortedOrderAndTakeTheLowestFreeId)
{
    writeDb(dbWith(arrDir, {{"Alpha", 3}, {"Gamma", 4}}));

    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::Added);
    EXPECT_EQ(DBArrID, 5);
    EXPECT_EQ(listed(db()), (std::vector<std::pair<QByteArray, int>>{{"Alpha", 3}, {"Beta", 5}, {"Gamma", 4}}));

    EXPECT_EQ(add(QStringLiteral("Zeta")), DBArrAddResult::Added);
    EXPECT_EQ(add(QStringLiteral("Aaa")), DBArrAddResult::Added);
    const QByteArray image = db();
    EXPECT_EQ(listed(image), (std::vector<std::pair<QByteArray, int>>{
                                 {"Aaa", 7}, {"Alpha", 3}, {"Beta", 5}, {"Gamma", 4}, {"Zeta", 6}}));
    // Five adds leave IDs 3..7 marked and slot 8, the sixth, empty.
    for (int id = 3; id <= 7; ++id)
        EXPECT_TRUE(DBArrIdInUse(image, id)) << id;
    EXPECT_FALSE(DBArrIdInUse(image, 8));
    EXPECT_TRUE(DBArrSlotIsEmpty(image, 8));
    EXPECT_EQ(DBArrBuf, image);
    EXPECT_EQ(listRefills, 0); // the editor is not open
    EXPECT_TRUE(boxes.shown().empty());

    // IDs 3 and 5 in use, 4 freed by a delete: the next add takes 4.
    writeDb(dbWith(arrDir, {{"Alpha", 3}, {"Gamma", 5}}));
    // The use table marks 3 and 5, so 4 is the lowest free ID.
    EXPECT_EQ(add(QStringLiteral("Delta")), DBArrAddResult::Added);
    EXPECT_EQ(DBArrID, 4);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Delta"))), 4);
}

// Names compare without regard to case, so Beta finds the entry stored as beta; a listed name
// returns its ID and the file is left as it was.
TEST_F(DBArr, AListedNameInAnyCaseGivesItsIdAndWritesNothing)
{
    const QByteArray image = dbWith(arrDir, {{"ALPHA", 3}, {"beta", 4}, {"Gamma", 5}});
    writeDb(image);
    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::Listed);
    EXPECT_EQ(DBArrID, 4);
    EXPECT_EQ(db(), image);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("alpha"))), 3);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Delta"))), 0);

    // Beta2 goes between beta and Gamma.
    EXPECT_EQ(add(QStringLiteral("Beta2")), DBArrAddResult::Added);
    EXPECT_EQ(bytes::rtrim(DBArrSlotName(db(), 5)), "Beta2");
    EXPECT_EQ(bytes::rtrim(DBArrSlotName(db(), 6)), "Gamma");
}

// A file in a subfolder of the working folder is refused even when its name is listed, without a
// question, and DBArrID stays at -1.
TEST_F(DBArr, AFileOfAnotherFolderIsNeitherAddedNorFound)
{
    const QByteArray image = dbWith(arrDir, {{"Alpha", 3}});
    writeDb(image);
    const QString other = arrDir + QStringLiteral("/sub");

    ArrFileDir = other;
    ArrFileName = QStringLiteral("Beta");
    EXPECT_EQ(DBArrAdd(19), DBArrAddResult::OtherFolder);
    ArrFileName = QStringLiteral("Alpha");
    EXPECT_EQ(DBArrAdd(19), DBArrAddResult::OtherFolder);
    EXPECT_EQ(db(), image);
    EXPECT_EQ(DBArrID, -1);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(DBArrLookup(other + QStringLiteral("/Alpha")), 0);
    // The folder is compared exactly.
    EXPECT_EQ(DBArrLookup(arrDir.toUpper() + QStringLiteral("/Alpha")), arrDir == arrDir.toUpper() ? 3 : 0);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Alpha"))), 3);
}

// Kind 2 with d40ArrA and kind 3 with d40ArrB are refused as factory banks, and the database is
// not rewritten.
TEST_F(DBArr, AFactoryBankAddsNothingToAnExistingDatabase)
{
    const QByteArray image = dbWith(arrDir, {});
    writeDb(image);
    EXPECT_EQ(add(QStringLiteral("d40ArrA"), 2), DBArrAddResult::FactoryBank);
    EXPECT_EQ(add(QStringLiteral("d40ArrB"), 3), DBArrAddResult::FactoryBank);
    EXPECT_EQ(db(), image);
}

// 997 entries fill slots 3..999 and IDs 3..999; a new name is refused silently and DBArrID is set
// to 0, unlike the -1 a declined add leaves.
TEST_F(DBArr, AFullDatabaseTakesNoFurtherFile)
{
    std::vector<Entry> entries;
    for (int i = 0; i < 997; ++i)
        entries.push_back({QByteArray("File") + QByteArray::number(1000 + i), 3 + i});
    const QByteArray image = dbWith(arrDir, entries);
    writeDb(image);

    EXPECT_EQ(add(QStringLiteral("Zzz")), DBArrAddResult::Full);
    EXPECT_EQ(DBArrID, 0);
    EXPECT_EQ(db(), image);
    EXPECT_TRUE(boxes.shown().empty());
    // A full database still answers lookups, and an add of a listed name in another case still
    // reports its ID.
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("File1996"))), 999);
    EXPECT_EQ(add(QStringLiteral("file1000")), DBArrAddResult::Listed);
    EXPECT_EQ(DBArrID, 3);
}

// Every use byte set but only one slot used: the table claims IDs no entry holds, so the add is
// refused with a data error message.
TEST_F(DBArr, ADamagedUseTableIsReportedAndNothingIsWritten)
{
    QByteArray image = dbWith(arrDir, {{"Alpha", 3}});
    image.replace(DBArrIdTableOffset, 997, QByteArray(997, '\1'));
    writeDb(image);

    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::Damaged);
    EXPECT_EQ(DBArrID, 0);
    EXPECT_EQ(db(), image);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Reading d40DBArr");
    EXPECT_EQ(boxes.shown()[0].text, "File d40DBArrdata error");
}

// Trace: the table marks only 5, but Alpha holds 3, so Beta skips 3 and takes 4; Delta then skips
// 3 (held), 4 and 5 (marked) and takes 6.
TEST_F(DBArr, AnIdHeldByAnEntryIsNeverGivenAgainWhenTheUseTableLostIt)
{
    QByteArray image = dbWith(arrDir, {{"Alpha", 3}, {"Gamma", 5}});
    image[DBArrIdTableOffset + 3 - 3] = 0; // Alpha's ID marked free
    writeDb(image);

    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::Added);
    EXPECT_EQ(DBArrID, 4);
    EXPECT_EQ(add(QStringLiteral("Delta")), DBArrAddResult::Added);
    EXPECT_EQ(DBArrID, 6);
    EXPECT_EQ(listed(db()), (std::vector<std::pair<QByteArray, int>>{
                                {"Alpha", 3}, {"Beta", 4}, {"Delta", 6}, {"Gamma", 5}}));

    // Every free ID held by an entry: the use table is damaged, nothing is written.
    QByteArray full = dbWith(arrDir, {{"Alpha", 3}});
    // IDs 4..999 marked in use and ID 3 free in the table but held by Alpha: no ID can be given.
    full.replace(DBArrIdTableOffset + 1, 996, QByteArray(996, '\1'));
    full[DBArrIdTableOffset] = 0;
    writeDb(full);
    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::Damaged);
    EXPECT_EQ(db(), full);
}

// Entries with IDs 0, 1000 and 2 are neither found by lookup nor accepted by an add, which reports
// a damaged file each time.
TEST_F(DBArr, AnIdOutsideThreeToNineHundredNinetyNineIsNoId)
{
    const QByteArray image = dbWith(arrDir, {{"Alpha", 0}, {"Beta", 1000}, {"Gamma", 2}});
    writeDb(image);
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        // Cleared each round so each name must raise exactly one message of its own.
        boxes.clear();
        EXPECT_EQ(DBArrLookup(inArrDir(QLatin1String(name))), 0) << name;
        EXPECT_EQ(add(QLatin1String(name)), DBArrAddResult::Damaged) << name;
        EXPECT_EQ(DBArrID, 0);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "File d40DBArrdata error");
    }
    EXPECT_EQ(db(), image);
}

// A name is refused when its stored form exceeds the 24-byte name field; refusing twice shows that
// nothing was stored by the first attempt.
TEST_F(DBArr, ANameOrFolderThatCannotBeStoredWholeIsNotAdded)
{
    writeDb(dbWith(arrDir, {}));
    const QString name24 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");
    const QString name25 = name24 + QLatin1Char('Y');

    EXPECT_EQ(add(name25), DBArrAddResult::NameRefused);
    EXPECT_EQ(add(name25), DBArrAddResult::NameRefused);
    EXPECT_TRUE(listed(db()).empty());
    EXPECT_EQ(DBArrLookup(inArrDir(name25)), 0);

    EXPECT_EQ(add(name24), DBArrAddResult::Added);
    EXPECT_EQ(add(name24), DBArrAddResult::Listed);
    EXPECT_EQ(listed(db()).size(), 1u);
    EXPECT_EQ(DBArrLookup(inArrDir(name24)), 3);

    // 24 characters, but more than 24 bytes as stored.
    EXPECT_EQ(add(QString(12, QChar(0xE9))), DBArrAddResult::Added);
    EXPECT_EQ(add(QString(13, QChar(0xE9))), DBArrAddResult::NameRefused);
    EXPECT_TRUE(boxes.shown().empty());
}

// Without a database, a name or folder that cannot be stored is refused before the creation
// question. A folder of 251 bytes ('/' plus 250) is refused, one of 250 fits, and the add reaches
// the question, which is answered No.
TEST_F(DBArr, WithoutDatabaseAnUnstorableFileAsksNothingAndMakesNoFile)
{
    ArrFileDir = arrDir;
    ArrFileName = QString(25, QLatin1Char('n'));
    EXPECT_EQ(DBArrAdd(19), DBArrAddResult::NameRefused);
    ArrFileDir = QLatin1Char('/') + QString(250, QLatin1Char('d'));
    ArrFileName = QStringLiteral("Short");
    EXPECT_EQ(DBArrAdd(19), DBArrAddResult::NameRefused);
    ArrFileDir = QLatin1Char('/') + QString(249, QLatin1Char('d'));
    boxes.queueAnswers({AnswerNo});
    EXPECT_EQ(DBArrAdd(19), DBArrAddResult::Declined); // 250 bytes fit
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(dbExists());
}

// A file name must not be empty or all blanks, must not be . or .. (".. " counts as ".."), and
// must hold no slash, backslash, NUL, tab or DEL; "..x", inner and trailing blanks and UTF-8
// letters pass.
TEST_F(DBArr, NamesThatAreNoFileNamesAreNeverJoinedToAPath)
{
    struct Case {
        QByteArray name;
        bool isFile;
    };
    const std::vector<Case> cases = {
        {"Ballads", true}, {"..x", true}, {"a b  ", true}, {"\xc3\xa9t\xc3\xa9", true},
        {"", false}, {"   ", false}, {".", false}, {"..", false}, {".. ", false},
        {"../up", false}, {"a/b", false}, {"a\\b", false}, {QByteArray("a\0b", 3), false},
        {"tab\there", false}, {"del\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DBArrNameIsFile(c.name), c.isFile) << c.name.toHex().constData();

    // Only the entry whose name is a file name gets a path, and it takes the case of the file
    // actually on disk, Ballads.ARR; an empty slot gives an empty path too.
    QByteArray image = dbWith(arrDir, {{"..", 3}, {"Ballads", 4}, {"a\\b", 5}, {"x/..", 6}});
    arr.write(QStringLiteral("Ballads.ARR"), "x");
    EXPECT_EQ(DBArrEntryPath(image, 3), QString());
    EXPECT_EQ(DBArrEntryPath(image, 4), inArrDir(QStringLiteral("Ballads.ARR")));
    EXPECT_EQ(DBArrEntryPath(image, 5), QString());
    EXPECT_EQ(DBArrEntryPath(image, 6), QString());
    EXPECT_EQ(DBArrEntryPath(image, 7), QString()); // empty slot

    // Such a name is neither found nor added.
    writeDb(image);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("a\\b"))), 0);
    EXPECT_EQ(add(QStringLiteral("a\\b")), DBArrAddResult::NameRefused);
    EXPECT_EQ(add(QStringLiteral("..")), DBArrAddResult::NameRefused);
    EXPECT_EQ(add(QStringLiteral("tab\there")), DBArrAddResult::NameRefused);
    EXPECT_EQ(db(), image);
}

// An uppercase magic or a file one byte short is reported as not a database, DBArrID is set to 0,
// and the file is kept unchanged.
TEST_F(DBArr, AFileThatIsNoDatabaseIsReportedAndKept)
{
    QByteArray wrongMagic = dbWith(arrDir, {});
    wrongMagic.replace(0, 8, "D40DBARR");
    const QByteArray shorter = dbWith(arrDir, {}).left(DBArrFileSize - 1);
    for (const QByteArray& image : {wrongMagic, shorter}) {
        writeDb(image);
        boxes.clear();
        EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::BadFile);
        EXPECT_EQ(DBArrID, 0);
        EXPECT_EQ(db(), image);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "Reading d40DBArr");
        EXPECT_EQ(boxes.shown()[0].text, "Error reading ");
        EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Beta"))), 0);
    }
}

// Three failures, each leaving the old file unchanged: a read-only file, a failing write and a
// failing read.
TEST_F(DBArr, FileErrorsStopTheAddAndKeepTheOldFile)
{
    const QByteArray image = dbWith(arrDir, {{"Alpha", 3}});
    writeDb(image);

    // A read-only database: message 17, nothing written.
    QFile::setPermissions(prog.path(QStringLiteral("d40DBArr")), QFile::ReadOwner | QFile::ReadGroup);
    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::FileError);
    EXPECT_EQ(DBArrID, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Read only file");
    EXPECT_EQ(DBArrBuf, image); // the image of the file, not the refused one
    QFile::setPermissions(prog.path(QStringLiteral("d40DBArr")), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(db(), image);

    // The write fails (the first touch of the file is the read): "Reading Error".
    int touches = 0;
    // Counts file touches and fails only the second, so the read of the database succeeds and the
    // write gets EIO.
    FileFaultHook = [&touches](const QString&) { return ++touches == 2 ? EIO : 0; };
    boxes.clear();
    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::FileError);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Reading d40DBArr");
    EXPECT_EQ(boxes.shown()[0].text, "Reading Error");
    EXPECT_EQ(db(), image);

    // The read fails.
    FileFaultHook = [](const QString&) { return EIO; };
    boxes.clear();
    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::FileError);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Reading Error");
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Alpha"))), 0); // silent
    EXPECT_EQ(boxes.shown().size(), 1u);
    FileFaultHook = nullptr;
    EXPECT_EQ(db(), image);

    // A new database that cannot be written leaves no file and no menus.
    QFile::remove(prog.path(QStringLiteral("d40DBArr")));
    touches = 0;
    // Fails the second file touch with ENOSPC; the add must report a file error, leave no database
    // behind and not enable the menus.
    FileFaultHook = [&touches](const QString&) { return ++touches == 2 ? ENOSPC : 0; };
    boxes.clear();
    boxes.queueAnswers({AnswerYes});
    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::FileError);
    EXPECT_EQ(DBArrID, 0);
    EXPECT_FALSE(dbExists());
    EXPECT_EQ(menusEnabled, 0);
}

// Only Added, Listed and Created count as success; CreatedEmpty does not, though it did make a
// file.
TEST_F(DBArr, OnlyTheThreeOutcomesThatEnteredTheFileSucceed)
{
    using R = DBArrAddResult;
    for (const R r : {R::Added, R::Listed, R::Created})
        EXPECT_TRUE(DBArrAddSucceeded(r));
    for (const R r : {R::CreatedEmpty, R::Declined, R::FactoryBank, R::OtherFolder, R::NameRefused, R::Full,
                      R::BadFile, R::Damaged, R::FileError, R::Skipped})
        EXPECT_FALSE(DBArrAddSucceeded(r)) << static_cast<int>(r);
}

// For kind 20 a Yes still creates the database and enables the menus, but no entry is written and
// DBArrID keeps -1.
TEST_F(DBArr, ANewDatabaseForAnotherKindStaysEmpty)
{
    boxes.queueAnswers({AnswerYes});
    EXPECT_EQ(add(QStringLiteral("Ballads"), 20), DBArrAddResult::CreatedEmpty);
    EXPECT_EQ(db(), dbWith(arrDir, {}));
    EXPECT_EQ(DBArrID, -1);
    EXPECT_EQ(menusEnabled, 1);
}

// Adding on open happens only with DBArrAutoAdd on and FindIDActive off; either one missing gives
// Skipped and writes nothing.
TEST_F(DBArr, OpeningAddsOnlyWithTheOptionOnAndNoFindById)
{
    writeDb(dbWith(arrDir, {}));
    ArrFileDir = arrDir;
    ArrFileName = QStringLiteral("Ballads");

    EXPECT_EQ(DBArrAddOnOpen(), DBArrAddResult::Skipped);
    DBArrAutoAdd = true;
    FindIDActive = true;
    EXPECT_EQ(DBArrAddOnOpen(), DBArrAddResult::Skipped);
    EXPECT_TRUE(listed(db()).empty());
    FindIDActive = false;
    EXPECT_EQ(DBArrAddOnOpen(), DBArrAddResult::Added);
    EXPECT_EQ(DBArrID, 3);
}

// With the editor open, lookup reads DBArrBuf rather than the file: Alpha, only in the file, is
// not found, while Beta, only in the buffer, is.
TEST_F(DBArr, WithTheEditorOpenLookupUsesItsImageAndAnAddRefillsItsList)
{
    writeDb(dbWith(arrDir, {{"Alpha", 3}}));
    DBArrWinOpen = true;
    DBArrBuf = dbWith(arrDir, {{"Beta", 7}});
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Alpha"))), 0);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Beta"))), 7);

    // The add works from the file, not the buffer (the result holds Alpha, not Beta), then
    // replaces the buffer and refills the list once; a second add of a listed name does not
    // refill.
    EXPECT_EQ(add(QStringLiteral("Gamma")), DBArrAddResult::Added);
    EXPECT_EQ(listRefills, 1);
    EXPECT_EQ(listed(DBArrBuf), (std::vector<std::pair<QByteArray, int>>{{"Alpha", 3}, {"Gamma", 4}}));
    EXPECT_EQ(DBArrBuf, db());
    EXPECT_EQ(add(QStringLiteral("Gamma")), DBArrAddResult::Listed);
    EXPECT_EQ(listRefills, 1);
}

// ---- Removal, update, Add All, delete, the find's file ----

using Listing = std::vector<std::pair<QByteArray, int>>;

// A real-size arrangement file, or one changed as a case asks.
QByteArray arrFile()
{
    // A valid full-size arrangement image; cases change copies of it to make files that are not
    // arrangements.
    return test::arrImage();
}

// Removing a slot clears its use byte, moves each later entry up one slot and empties the slot
// that was last used, including slots 998 and 999 of a full database.
TEST_F(DBArr, RemovalFreesTheIdAndMovesTheLaterEntriesDown)
{
    struct Case {
        const char* what;
        int count; // entries File0000.. with IDs 3..
        int slot;  // the slot removed
    };
    for (const Case& c : {Case{"the middle one of three", 3, 4}, Case{"the last one", 3, 5},
                          Case{"slot 3 of a full database", 997, 3}, Case{"slot 998 of a full database", 997, 998},
                          Case{"slot 999", 997, 999}}) {
        SCOPED_TRACE(c.what);
        std::vector<Entry> entries;
        for (int i = 0; i < c.count; ++i)
            entries.push_back({QByteArray("File") + QByteArray::number(1000 + i), 3 + i});
        QByteArray image = dbWith(arrDir, entries);
        const int gone = 3 + (c.slot - 3); // IDs follow the slots here
        DBArrRemoveSlot(image, c.slot);

        Listing expected;
        for (const Entry& e : entries)
            if (e.id != gone)
                expected.emplace_back(e.name, e.id);
        EXPECT_EQ(listed(image), expected);
        EXPECT_FALSE(DBArrIdInUse(image, gone));
        // The emptied slot takes the empty form, checked here by a blank second byte and an ID of
        // 0, and the image keeps its fixed size.
        EXPECT_TRUE(DBArrSlotIsEmpty(image, 3 + c.count - 1)) << "the last used slot is emptied";
        const int off = DBArrSlotOffset(3 + c.count - 1);
        EXPECT_EQ(image[off + 1], ' ');
        EXPECT_EQ(DBArrSlotId(image, 3 + c.count - 1), 0);
        EXPECT_EQ(image.size(), DBArrFileSize);
        for (int id = 3; id < 3 + c.count; ++id)
            EXPECT_EQ(DBArrIdInUse(image, id), id != gone) << id;
    }

    // An entry whose ID is outside 3..999 leaves the use table alone; an empty slot or a slot
    // outside 3..999 changes nothing.
    QByteArray image = dbWith(arrDir, {{"Alpha", 1000}, {"Beta", 3}});
    // Alpha's ID 1000 has no use byte, so removing it leaves the table alone; Beta moves to slot 3
    // and keeps ID 3.
    DBArrRemoveSlot(image, 3);
    EXPECT_EQ(listed(image), (Listing{{"Beta", 3}}));
    EXPECT_TRUE(DBArrIdInUse(image, 3));
    const QByteArray before = image;
    // Slots 2 and 1000 lie outside 3..999, and 4 and 5 are empty after the removal, so none of
    // these calls changes a byte.
    for (const int k : {2, 4, 5, 1000})
        DBArrRemoveSlot(image, k);
    EXPECT_EQ(image, before);
}

// Update keeps Alpha, Delta (found as Delta.ARR) and Zulu, and drops six: Bravo (no file), Echo (a
// byte short), Foxtrot (another header byte), Golf (empty), Hotel (a folder) and a\b (no file
// name).
TEST_F(DBArr, UpdateDropsWhatIsNoArrangementFileAndKeepsTheRestInOrder)
{
    QByteArray shortFile = arrFile();
    shortFile.chop(1);
    QByteArray otherHeader = arrFile();
    otherHeader[4] = 0x4C;
    arr.write(QStringLiteral("Alpha.arr"), arrFile());
    arr.write(QStringLiteral("Delta.ARR"), arrFile()); // found in any case
    arr.write(QStringLiteral("Echo.arr"), shortFile);
    arr.write(QStringLiteral("Foxtrot.arr"), otherHeader);
    arr.write(QStringLiteral("Golf.arr"), {});
    QDir(arrDir).mkdir(QStringLiteral("Hotel.arr"));
    arr.write(QStringLiteral("Zulu.arr"), arrFile());
    writeDb(dbWith(arrDir, {{"Alpha", 3}, {"Bravo", 9}, {"Delta", 4}, {"Echo", 5}, {"Foxtrot", 6},
                            {"Golf", 7}, {"Hotel", 8}, {"a\\b", 10}, {"Zulu", 11}}));
    std::vector<QString> touched;
    FileFaultHook = [&touched](const QString& path) {
        touched.push_back(path);
        return 0;
    };
    // With the editor open, the update also refreshes DBArrBuf and refills the list once.
    DBArrWinOpen = true;

    const DBArrUpdateOutcome out = DBArrUpdate();
    EXPECT_EQ(out.result, DBArrOpResult::Done);
    EXPECT_EQ(out.dropped, 6);
    const QByteArray image = db();
    EXPECT_EQ(listed(image), (Listing{{"Alpha", 3}, {"Delta", 4}, {"Zulu", 11}}));
    for (int id = 3; id <= 11; ++id)
        EXPECT_EQ(DBArrIdInUse(image, id), id == 3 || id == 4 || id == 11) << id;
    EXPECT_TRUE(DBArrSlotIsEmpty(image, 6));
    EXPECT_EQ(DBArrBuf, image);
    EXPECT_EQ(listRefills, 1);
    EXPECT_TRUE(boxes.shown().empty());
    // No file on disk goes, and the name that is no file name never reached the disk.
    for (const char* name : {"Echo.arr", "Foxtrot.arr", "Golf.arr", "Hotel.arr"})
        EXPECT_TRUE(arr.exists(QLatin1String(name))) << name;
    for (const QString& path : touched)
        EXPECT_FALSE(path.contains(QLatin1String("a\\b"))) << path.toStdString();

    // Nothing stale: nothing is written (a read-only database shows nothing either).
    QFile::setPermissions(prog.path(QStringLiteral("d40DBArr")), QFile::ReadOwner);
    FileFaultHook = nullptr;
    EXPECT_EQ(DBArrUpdate().dropped, 0);
    EXPECT_TRUE(boxes.shown().empty());
    QFile::setPermissions(prog.path(QStringLiteral("d40DBArr")), QFile::ReadOwner | QFile::WriteOwner);
}

// F1995 in slot 998 has no file; the update moves F1996 from slot 999 into slot 998 with its ID
// 999, empties slot 999 and frees ID 998.
TEST_F(DBArr, UpdateOfAFullDatabaseWithAStaleSlot998MovesSlot999Down)
{
    std::vector<Entry> entries;
    for (int i = 0; i < 997; ++i) {
        entries.push_back({QByteArray("F") + QByteArray::number(1000 + i), 3 + i});
        if (i != 995)
            arr.write(QString::fromLatin1(entries.back().name) + QStringLiteral(".arr"), arrFile());
    }
    writeDb(dbWith(arrDir, entries));
    EXPECT_EQ(DBArrUpdate().dropped, 1);
    const QByteArray image = db();
    EXPECT_EQ(bytes::rtrim(DBArrSlotName(image, 998)), "F1996");
    EXPECT_EQ(DBArrSlotId(image, 998), 999);
    EXPECT_TRUE(DBArrSlotIsEmpty(image, 999));
    EXPECT_FALSE(DBArrIdInUse(image, 998));
}

TEST_F(DBArr, UpdateLeavesTheSlotsAsDroppingEachStaleEntryInTurn)
{
    // Byte for byte: the file the update writes is the one that removing each stale entry in
    // turn gives, the emptied slots' leftover bytes included. Stale entries are at the front,
    // in the middle, at the end, in slot 998 and 999 of a full database; the first empty slot
    // keeps bytes of an earlier removal; files are named in any case of ".arr".
    struct Case {
        const char* what;
        int count;                // entries F1000.. with IDs 3..
        std::vector<int> stale;   // their indexes whose files are gone
    };
    const std::vector<Case> cases = {
        {"some of a few", 12, {0, 3, 4, 11}},
        {"all of a few", 5, {0, 1, 2, 3, 4}},
        {"none", 7, {}},
        {"a full database, its last two among them", 997, {0, 500, 501, 995, 996}},
        {"a full database, slot 999 only", 997, {996}},
        {"a full database, all but one", 997, [] {
             std::vector<int> all;
             for (int i = 1; i < 997; ++i)
                 all.push_back(i);
             return all;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        std::vector<Entry> entries;
        std::vector<QByteArray> staleNames;
        // Entries whose index is listed as stale get no file; the others are written with .ARR,
        // .arr or .Arr by index modulo 3.
        for (int i = 0; i < c.count; ++i) {
            entries.push_back({QByteArray("F") + QByteArray::number(1000 + i), 3 + i});
            if (std::find(c.stale.begin(), c.stale.end(), i) != c.stale.end())
                staleNames.push_back(entries.back().name);
            else
                folder.write(QString::fromLatin1(entries.back().name) + (i % 3 == 0 ? ".ARR" : i % 3 == 1 ? ".arr" : ".Arr"),
                             arrFile());
        }
        QByteArray image = dbWith(folder.folder(), entries);
        if (c.count < 997) // the first empty slot holds what an earlier removal left in it
            image.replace(DBArrSlotOffset(3 + c.count) + 2, 10, "leftover!!");
        writeDb(image);

        QByteArray expected = image;
        // The expected image is made by removing each stale entry in turn; k does not advance
        // after a removal, because the next entry has moved into slot k.
        for (int k = 3; k <= 999 && !DBArrSlotIsEmpty(expected, k);) {
            const QByteArray name = bytes::rtrim(DBArrSlotName(expected, k));
            if (std::find(staleNames.begin(), staleNames.end(), name) != staleNames.end())
                DBArrRemoveSlot(expected, k);
            else
                ++k;
        }
        const DBArrUpdateOutcome out = DBArrUpdate();
        EXPECT_EQ(out.result, DBArrOpResult::Done);
        EXPECT_EQ(out.dropped, static_cast<int>(c.stale.size()));
        EXPECT_TRUE(db() == expected);
        EXPECT_EQ(DBArrListCount(db()), c.count - static_cast<int>(c.stale.size()));
    }
}

// Worked example: from the end, Charlie, Foxtrot, Bravo and Delta all sort after Alpha, so Alpha
// goes first; Echo goes after Charlie; Golf after Echo. Charlie is already listed, so three are
// added, with IDs 7, 8 and 9 in alphabetical order.
TEST_F(DBArr, AddAllIntoADatabaseOutOfOrderPlacesByTheOrderRule)
{
    // A database whose names are out of order (edited by hand): a new name goes after the
    // last one when it sorts after it, else after the last name, from the end, that does not
    // sort after it.
    writeDb(dbWith(arrDir, {{"Delta", 3}, {"Bravo", 4}, {"Foxtrot", 5}, {"Charlie", 6}}));
    for (const char* name : {"Alpha.arr", "Echo.arr", "Golf.arr", "Charlie.arr"})
        arr.write(QLatin1String(name), arrFile());
    const DBArrAddAllOutcome out = DBArrAddAll();
    EXPECT_EQ(out.added, 3);
    EXPECT_EQ(listed(db()), (Listing{{"Alpha", 7}, {"Delta", 3}, {"Bravo", 4}, {"Foxtrot", 5}, {"Charlie", 6},
                                     {"Echo", 8}, {"Golf", 9}}));
}

// Update writes nothing when the database is missing, not a database, or its working folder is
// gone, and each case raises one message.
TEST_F(DBArr, UpdateRefusesAMissingDamagedOrUnreachableDatabaseAndWritesNothing)
{
    // No database.
    EXPECT_EQ(DBArrUpdate().result, DBArrOpResult::NoDatabase);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Reading d40DBArr");
    EXPECT_EQ(boxes.shown()[0].text, "File not found");
    EXPECT_FALSE(dbExists());

    // Not a database: a byte short, or another magic.
    QByteArray wrongMagic = dbWith(arrDir, {{"Gone", 3}});
    wrongMagic[0] = 'D';
    for (const QByteArray& image : {dbWith(arrDir, {{"Gone", 3}}).left(DBArrFileSize - 1), wrongMagic}) {
        writeDb(image);
        boxes.clear();
        EXPECT_EQ(DBArrUpdate().result, DBArrOpResult::BadFile);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "Error reading ");
        EXPECT_EQ(db(), image);
    }

    // The working folder is not there (an unplugged disk): the entries stay.
    const QString unplugged = arrDir + QStringLiteral("/unplugged");
    const QByteArray image = dbWith(unplugged, {{"Gone", 3}});
    writeDb(image);
    boxes.clear();
    EXPECT_EQ(DBArrUpdate().result, DBArrOpResult::FolderMissing);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The message for a missing working folder names the folder in its title.
    EXPECT_EQ(boxes.shown()[0].title, "Reading " + unplugged);
    EXPECT_EQ(boxes.shown()[0].text, "File not found");
    EXPECT_EQ(db(), image);

    // An arrangement file that cannot be read stops the update with nothing written, and the
    // editor's image is read again from the file.
    writeDb(dbWith(arrDir, {{"Gone", 3}, {"Locked", 4}}));
    arr.write(QStringLiteral("Locked.arr"), arrFile());
    FileFaultHook = [](const QString& path) { return path.endsWith(QLatin1String("Locked.arr")) ? EIO : 0; };
    DBArrWinOpen = true;
    // A bogus buffer shows that after the failed update the editor's image is read again from the
    // file.
    DBArrBuf = "stale";
    boxes.clear();
    EXPECT_EQ(DBArrUpdate().result, DBArrOpResult::FileError);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Reading Locked.arr");
    EXPECT_EQ(boxes.shown()[0].text, "Reading Error");
    EXPECT_EQ(listed(db()).size(), 2u);
    EXPECT_EQ(DBArrBuf, db());
    EXPECT_EQ(listRefills, 1);
}

// Add All takes files ending in .arr in any case whose content is an arrangement. Refused: a byte
// longer or shorter, another header, names over 24 characters, a trailing blank, another
// extension, an empty name and a folder; ALPHA is already listed as alpha.
TEST_F(DBArr, AddAllTakesTheArrangementFilesOfTheWorkingFolderOnce)
{
    QByteArray longer = arrFile() + "x";
    QByteArray otherHeader = arrFile();
    otherHeader[4] = 0x4C;
    arr.write(QStringLiteral("b.arr"), arrFile());
    arr.write(QStringLiteral("A.arr"), arrFile());
    arr.write(QStringLiteral("c.arr"), arrFile());
    arr.write(QStringLiteral("D.ARR"), arrFile());                       // any case of ".arr"
    arr.write(QStringLiteral("ALPHA.arr"), arrFile());                   // listed as "alpha"
    arr.write(QStringLiteral("Long.arr"), longer);                       // a byte longer
    arr.write(QStringLiteral("Short.arr"), arrFile().left(ArrFileSize - 1));
    arr.write(QStringLiteral("Header.arr"), otherHeader);
    arr.write(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY.arr"), arrFile()); // 25 characters
    arr.write(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ.arr"), otherHeader); // long, no arrangement
    arr.write(QStringLiteral("Blank .arr"), arrFile());                  // a trailing blank
    arr.write(QStringLiteral("Song.sty"), arrFile());
    arr.write(QStringLiteral(".arr"), arrFile());
    QDir(arrDir).mkdir(QStringLiteral("Folder.arr"));
    writeDb(dbWith(arrDir, {{"alpha", 7}}));
    DBArrWinOpen = true;

    const DBArrAddAllOutcome out = DBArrAddAll();
    EXPECT_EQ(out.result, DBArrOpResult::Done);
    EXPECT_EQ(out.added, 4);
    // The new IDs follow the names in alphabetical order, letter case aside.
    const Listing expected{{"A", 3}, {"alpha", 7}, {"b", 4}, {"c", 5}, {"D", 6}};
    EXPECT_EQ(listed(db()), expected);
    EXPECT_EQ(DBArrBuf, db());
    EXPECT_EQ(DBArrID, 6) << "the ID of the last file met (D.ARR)";
    EXPECT_EQ(listRefills, 1);
    // At the end, one message names the arrangement file whose name is too long.
    EXPECT_EQ(out.tooLong, QStringList{"ABCDEFGHIJKLMNOPQRSTUVWXY"});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Opening d40DBArr");
    EXPECT_EQ(boxes.shown()[0].text,
              "The name ABCDEFGHIJKLMNOPQRSTUVWXY is longer than 24 characters: d40DBArr cannot hold it");

    // A second run adds nothing and changes no ID; with two such files it names both, one
    // a line, in one message.
    arr.write(QStringLiteral("Wedding Ballads Set Two A.arr"), arrFile());
    const QByteArray image = db();
    boxes.clear();
    const DBArrAddAllOutcome again = DBArrAddAll();
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(db(), image);
    // The list is refilled even though the second run adds nothing.
    EXPECT_EQ(listRefills, 2);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "These names are longer than 24 characters: d40DBArr cannot hold them\r\n"
                                     "ABCDEFGHIJKLMNOPQRSTUVWXY\r\nWedding Ballads Set Two A");
}

// 996 entries leave slot 999 and ID 999 free: Y1 takes both, then Y2 finds the database full. The
// result is Full with one file added, that addition is written, DBArrID is 0 and no box is shown.
TEST_F(DBArr, AddAllThatFillsTheDatabaseWritesWhatItAdded)
{
    std::vector<Entry> entries;
    for (int i = 0; i < 996; ++i)
        entries.push_back({QByteArray("F") + QByteArray::number(1000 + i), 3 + i});
    writeDb(dbWith(arrDir, entries));
    arr.write(QStringLiteral("Y1.arr"), arrFile());
    arr.write(QStringLiteral("Y2.arr"), arrFile());

    const DBArrAddAllOutcome out = DBArrAddAll();
    EXPECT_EQ(out.result, DBArrOpResult::Full);
    EXPECT_EQ(out.added, 1);
    EXPECT_EQ(DBArrID, 0);
    const QByteArray image = db();
    EXPECT_EQ(DBArrListCount(image), 997);
    EXPECT_EQ(bytes::rtrim(DBArrSlotName(image, 999)), "Y1");
    EXPECT_EQ(DBArrSlotId(image, 999), 999);
    EXPECT_EQ(DBArrBuf, image);
    EXPECT_TRUE(boxes.shown().empty());
}

// Add All refuses a missing database, one a byte too long or one with another magic, with one
// message titled for opening, and leaves the file as it was or still absent.
TEST_F(DBArr, AddAllRefusesWhatIsNoDatabase)
{
    struct Case {
        const char* what;
        QByteArray image; // empty: no file
        const char* text;
    };
    QByteArray wrongMagic = dbWith(arrDir, {});
    wrongMagic[0] = 'D';
    arr.write(QStringLiteral("New.arr"), arrFile());
    for (const Case& c : {Case{"no database", {}, "File d40DBArrnot found"},
                          Case{"a byte longer", dbWith(arrDir, {}) + "x", "File d40DBArrdata error"},
                          Case{"another magic", wrongMagic, "File d40DBArrdata error"}}) {
        SCOPED_TRACE(c.what);
        if (!c.image.isEmpty())
            writeDb(c.image);
        boxes.clear();
        DBArrAddAll();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "Opening d40DBArr");
        EXPECT_EQ(boxes.shown()[0].text, c.text);
        EXPECT_EQ(dbExists() ? db() : QByteArray(), c.image);
    }
}

// With the editor open, delete writes the editor's image with the chosen slot removed; the editor
// drops the row itself, so the list is not refilled.
TEST_F(DBArr, DeleteWritesTheEditorsImageOnlyOverADatabase)
{
    const QByteArray image = dbWith(arrDir, {{"Alpha", 3}, {"Beta", 4}, {"Gamma", 5}});
    writeDb(image);
    DBArrWinOpen = true;
    DBArrBuf = image;

    EXPECT_EQ(DBArrDelete(4), DBArrOpResult::Done);
    EXPECT_EQ(listed(db()), (Listing{{"Alpha", 3}, {"Gamma", 5}}));
    EXPECT_EQ(DBArrBuf, db());
    EXPECT_EQ(listRefills, 0) << "the editor removes its row itself";
    // Slot 2 is out of range, and slots 5 and 999 are empty after the removal, so these deletes do
    // nothing.
    for (const int k : {2, 5, 999})
        EXPECT_EQ(DBArrDelete(k), DBArrOpResult::Nothing) << k;

    // The file is no database any more: refused, never written over, the list refilled.
    const QByteArray damaged = db().left(100);
    writeDb(damaged);
    EXPECT_EQ(DBArrDelete(3), DBArrOpResult::BadFile);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Edit d40DBArr");
    EXPECT_EQ(boxes.shown()[0].text, "File d40DBArrdata error");
    EXPECT_EQ(db(), damaged);
    EXPECT_TRUE(DBArrBuf.isEmpty());
    EXPECT_EQ(listRefills, 1);
}

// Lookup is by ID: ID 3 is Beta in slot 4, Found with the path of Beta.ARR on disk. ID 5 is Alpha,
// which has no file yet is Found with path Alpha.arr; ID 4 is "..", NotAFile. Delta's ID 6 comes
// after an entry with ID 0 and is expected as NotListed.
TEST_F(DBArr, TheFileOfAnIdIsFoundByItsSlot)
{
    arr.write(QStringLiteral("Beta.ARR"), arrFile());
    writeDb(dbWith(arrDir, {{"Alpha", 5}, {"Beta", 3}, {"..", 4}, {"Gamma", 0}, {"Delta", 6}}));
    struct Case {
        int id;
        DBArrFileOfId::Kind kind;
    };
    for (const Case& c : {Case{3, DBArrFileOfId::Found}, Case{5, DBArrFileOfId::Found}, Case{4, DBArrFileOfId::NotAFile},
                          Case{6, DBArrFileOfId::NotListed}, Case{0, DBArrFileOfId::NotListed},
                          Case{1000, DBArrFileOfId::NotListed}, Case{7, DBArrFileOfId::NotListed}})
        EXPECT_EQ(DBArrFileOf(c.id).kind, c.kind) << c.id;
    const DBArrFileOfId beta = DBArrFileOf(3);
    EXPECT_EQ(beta.folder, arrDir);
    EXPECT_EQ(beta.name, "Beta");
    EXPECT_EQ(beta.path, inArrDir(QStringLiteral("Beta.ARR")));
    EXPECT_EQ(DBArrFileOf(5).path, inArrDir(QStringLiteral("Alpha.arr")));

    // A truncated image gives BadFile and a missing file NoDatabase, neither with a message and
    // neither creating a file.
    writeDb(dbWith(arrDir, {}).left(27220));
    EXPECT_EQ(DBArrFileOf(3).kind, DBArrFileOfId::BadFile);
    QFile::remove(prog.path(QStringLiteral("d40DBArr")));
    EXPECT_EQ(DBArrFileOf(3).kind, DBArrFileOfId::NoDatabase);
    EXPECT_FALSE(dbExists());
    EXPECT_TRUE(boxes.shown().empty());
}

// Names are stored padded with blanks and read back right-trimmed, so "Song " would read back as
// "Song"; a trailing blank is therefore refused.
TEST_F(DBArr, ANameEndingInABlankIsNeverStoredAsAnotherFile)
{
    writeDb(dbWith(arrDir, {}));
    EXPECT_EQ(add(QStringLiteral("Song ")), DBArrAddResult::NameRefused);
    EXPECT_TRUE(listed(db()).empty());
    EXPECT_TRUE(DBArrNameStorable("Song"));
    EXPECT_FALSE(DBArrNameStorable("Song "));
}

} // namespace
