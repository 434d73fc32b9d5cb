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

#include <utility>
#include <vector>

using namespace v40;

namespace {

struct Entry {
    QByteArray name;
    int id;
};

// A database of `folder` holding the entries in the slots from 3 on, their use bytes set.
QByteArray dbWith(const QString& folder, const std::vector<Entry>& entries)
{
    QByteArray db = DBArrEmptyImage(folder);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int off = DBArrSlotOffset(DBArrSlotFirst + static_cast<int>(i));
        db.replace(off, 24, bytes::padRight(entries[i].name, 24, ' '));
        db[off + 24] = static_cast<char>(entries[i].id & 0xFF);
        db[off + 25] = static_cast<char>(entries[i].id >> 8);
        if (entries[i].id >= 3 && entries[i].id <= 999)
            db[DBArrIdTableOffset + entries[i].id - 3] = 1;
    }
    return db;
}

// The names of slots 3.. up to the first empty one, and their IDs.
std::vector<std::pair<QByteArray, int>> listed(const QByteArray& db)
{
    std::vector<std::pair<QByteArray, int>> out;
    for (int k = 3; k <= 999 && !DBArrSlotIsEmpty(db, k); ++k)
        out.emplace_back(bytes::rtrim(DBArrSlotName(db, k)), DBArrSlotId(db, k));
    return out;
}

class DBArr : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage(2);
        BuildProgPaths(prog.folder());
        arrDir = arr.folder();
        DBArrID = -1; // tells "unchanged" apart from 0
        DBArrBuf.clear();
        DBArrWinOpen = false;
        FindIDActive = false;
        DBArrAutoAdd = false;
        DBArrMenusEnable = [this] { ++menusEnabled; };
        DBArrListRefill = [this] { ++listRefills; };
    }
    void TearDown() override
    {
        DBArrMenusEnable = nullptr;
        DBArrListRefill = nullptr;
        DBArrWinOpen = false;
        FindIDActive = false;
        DBArrAutoAdd = false;
    }

    void writeDb(const QByteArray& image) { prog.write(QStringLiteral("d40DBArr"), image); }
    QByteArray db() const { return prog.read(QStringLiteral("d40DBArr")); }
    bool dbExists() const { return prog.exists(QStringLiteral("d40DBArr")); }

    DBArrAddResult add(const QString& name, int kind = 19)
    {
        ArrFileDir = arrDir;
        ArrFileName = name;
        return DBArrAdd(kind);
    }
    QString inArrDir(const QString& name) const { return arrDir + QLatin1Char('/') + name; }

    test::TempFolder prog;
    test::TempFolder arr;
    QString arrDir;
    test::RecordingMessageBoxes boxes;
    test::FaultGuard faults;
    int menusEnabled = 0;
    int listRefills = 0;
};

TEST_F(DBArr, FirstAddAsksAndMakesTheDatabaseWithTheFileAsIdThree)
{
    boxes.queueAnswers({AnswerYes});
    EXPECT_EQ(add(QStringLiteral("Ballads")), DBArrAddResult::Created);

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNoExclamation);
    EXPECT_EQ(boxes.shown()[0].title, "Edit d40DBArr");
    EXPECT_EQ(boxes.shown()[0].text, "Choose the directory of the opened file as working directory of d40DBArr?");
    EXPECT_EQ(menusEnabled, 1);

    const QByteArray image = db();
    ASSERT_EQ(image.size(), DBArrFileSize);
    EXPECT_EQ(image, dbWith(arrDir, {{"Ballads", 3}}));
    EXPECT_EQ(DBArrBuf, image);
    EXPECT_EQ(DBArrID, 3);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Ballads"))), 3);
}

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
    for (int id = 3; id <= 7; ++id)
        EXPECT_TRUE(DBArrIdInUse(image, id)) << id;
    EXPECT_FALSE(DBArrIdInUse(image, 8));
    EXPECT_TRUE(DBArrSlotIsEmpty(image, 8));
    EXPECT_EQ(DBArrBuf, image);
    EXPECT_EQ(listRefills, 0); // the editor is not open
    EXPECT_TRUE(boxes.shown().empty());

    // IDs 3 and 5 in use, 4 freed by a delete: the next add takes 4.
    writeDb(dbWith(arrDir, {{"Alpha", 3}, {"Gamma", 5}}));
    EXPECT_EQ(add(QStringLiteral("Delta")), DBArrAddResult::Added);
    EXPECT_EQ(DBArrID, 4);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Delta"))), 4);
}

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

TEST_F(DBArr, AFactoryBankAddsNothingToAnExistingDatabase)
{
    const QByteArray image = dbWith(arrDir, {});
    writeDb(image);
    EXPECT_EQ(add(QStringLiteral("d40ArrA"), 2), DBArrAddResult::FactoryBank);
    EXPECT_EQ(add(QStringLiteral("d40ArrB"), 3), DBArrAddResult::FactoryBank);
    EXPECT_EQ(db(), image);
}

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
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("File1996"))), 999);
    EXPECT_EQ(add(QStringLiteral("file1000")), DBArrAddResult::Listed);
    EXPECT_EQ(DBArrID, 3);
}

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
    full.replace(DBArrIdTableOffset + 1, 996, QByteArray(996, '\1'));
    full[DBArrIdTableOffset] = 0;
    writeDb(full);
    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::Damaged);
    EXPECT_EQ(db(), full);
}

TEST_F(DBArr, AnIdOutsideThreeToNineHundredNinetyNineIsNoId)
{
    const QByteArray image = dbWith(arrDir, {{"Alpha", 0}, {"Beta", 1000}, {"Gamma", 2}});
    writeDb(image);
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        boxes.clear();
        EXPECT_EQ(DBArrLookup(inArrDir(QLatin1String(name))), 0) << name;
        EXPECT_EQ(add(QLatin1String(name)), DBArrAddResult::Damaged) << name;
        EXPECT_EQ(DBArrID, 0);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "File d40DBArrdata error");
    }
    EXPECT_EQ(db(), image);
}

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
    FileFaultHook = [&touches](const QString&) { return ++touches == 2 ? ENOSPC : 0; };
    boxes.clear();
    boxes.queueAnswers({AnswerYes});
    EXPECT_EQ(add(QStringLiteral("Beta")), DBArrAddResult::FileError);
    EXPECT_EQ(DBArrID, 0);
    EXPECT_FALSE(dbExists());
    EXPECT_EQ(menusEnabled, 0);
}

TEST_F(DBArr, OnlyTheThreeOutcomesThatEnteredTheFileSucceed)
{
    using R = DBArrAddResult;
    for (const R r : {R::Added, R::Listed, R::Created})
        EXPECT_TRUE(DBArrAddSucceeded(r));
    for (const R r : {R::CreatedEmpty, R::Declined, R::FactoryBank, R::OtherFolder, R::NameRefused, R::Full,
                      R::BadFile, R::Damaged, R::FileError, R::Skipped})
        EXPECT_FALSE(DBArrAddSucceeded(r)) << static_cast<int>(r);
}

TEST_F(DBArr, ANewDatabaseForAnotherKindStaysEmpty)
{
    boxes.queueAnswers({AnswerYes});
    EXPECT_EQ(add(QStringLiteral("Ballads"), 20), DBArrAddResult::CreatedEmpty);
    EXPECT_EQ(db(), dbWith(arrDir, {}));
    EXPECT_EQ(DBArrID, -1);
    EXPECT_EQ(menusEnabled, 1);
}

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

TEST_F(DBArr, WithTheEditorOpenLookupUsesItsImageAndAnAddRefillsItsList)
{
    writeDb(dbWith(arrDir, {{"Alpha", 3}}));
    DBArrWinOpen = true;
    DBArrBuf = dbWith(arrDir, {{"Beta", 7}});
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Alpha"))), 0);
    EXPECT_EQ(DBArrLookup(inArrDir(QStringLiteral("Beta"))), 7);

    EXPECT_EQ(add(QStringLiteral("Gamma")), DBArrAddResult::Added);
    EXPECT_EQ(listRefills, 1);
    EXPECT_EQ(listed(DBArrBuf), (std::vector<std::pair<QByteArray, int>>{{"Alpha", 3}, {"Gamma", 4}}));
    EXPECT_EQ(DBArrBuf, db());
    EXPECT_EQ(add(QStringLiteral("Gamma")), DBArrAddResult::Listed);
    EXPECT_EQ(listRefills, 1);
}

} // namespace
