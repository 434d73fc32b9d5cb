#include "arrangements/arrlist.h"
#include "base/pathnames.h"
#include "files/arrrecord.h"
#include "files/filemagic.h"
#include "files/fixtures.h"
#include "files/styblock.h"
#include "base/factorytables.h"
#include "platform/bytes.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace v40;

namespace {

ArrRecord record(const QByteArray& name, int styleBank = 0, int style = 0)
{
    ArrRecord r;
    r.setName(name);
    r.setStyleBank(styleBank);
    r.setStyleNumber(style);
    return r;
}

ArrRecord withTrack(ArrRecord r, int t, int bank, int program)
{
    ArrTrackBlock b = r.track(t);
    b.setBank(bank);
    b.setProgram(program);
    r.setTrack(t, b);
    return r;
}

// An arrangement window's document: kind 19, StyLinked `styLinked`, the records from
// position 303, and `block` from position 42623 (none when empty).
QByteArray arrDoc(const std::vector<std::pair<int, ArrRecord>>& records, int styLinked, const QByteArray& block)
{
    QByteArray doc = test::docWithBlock(19, block);
    doc[8] = static_cast<char>(styLinked);
    doc.replace(DocImagePos - 1, ArrMagic.size(), ArrMagic);
    for (const auto& [n, r] : records)
        ArrRecordStore(doc, n, r, DocImagePos);
    return doc;
}

TEST(ArrList, RowLabelsAndIds)
{
    const std::vector<std::pair<int, const char*>> labels = {
        {0, "11"}, {7, "18"}, {8, "21"}, {28, "45"}, {36, "55"}, {63, "88"}, {-1, ""}, {64, ""}};
    for (const auto& [n, label] : labels)
        EXPECT_EQ(ArrRowLabel(n), QLatin1String(label)) << n;

    EXPECT_EQ(ArrIdText(0), "");
    EXPECT_EQ(ArrIdText(7), "7");
    EXPECT_EQ(ArrIdText(999), "999");
    EXPECT_EQ(ArrFullID(123, 28), "12345");
    EXPECT_EQ(ArrFullID(3, 0), "311");
    EXPECT_EQ(ArrFullID(0, 36), "");
}

TEST(ArrList, RowTextsCarryTheUserStyleMarkAndEndAtTheFirstZeroByte)
{
    struct Case {
        int n;
        ArrRecord r;
        QByteArray row;
    };
    ArrRecord emptyWithUserBank = record(QByteArray(16, '\0'), 1, 3);
    ArrRecord zeroInName = record(QByteArray("Ab\0cd", 5), 1, 0);
    const std::vector<Case> cases = {
        {0, record("Piano Pop"), "11  Piano Pop       "},
        {9, record("Latin Groove", 1, 4), "22 +Latin Groove    "},
        {63, record("Last", 2, 4), "88  Last            "},   // bank byte 2 is no user style
        {5, emptyWithUserBank, "16  "},                        // an empty record: label only
        {1, zeroInName, "12 +Ab"},
        {2, record("\xe9t\xe9 16 bytes long"), "13  \xe9t\xe9 16 bytes lon"}, // 8-bit, cut to 16 bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArrRowText(c.n, c.r), c.row) << c.row.constData();
        EXPECT_EQ(ArrRowHoldsArrangement(ArrRowText(c.n, c.r)), !c.r.isEmpty()) << c.row.constData();
    }
    EXPECT_FALSE(ArrRowHoldsArrangement("11    "));
    EXPECT_TRUE(ArrRowHoldsArrangement("11  x"));
}

TEST(ArrList, StyleBoxListsFactoryStylesOnceThenTheCompanionUserStyles)
{
    const QByteArray block = test::styBlock({test::style("Swing One", 40), test::style("Waltz", 30),
                                             test::style("- empty -", 20)});
    const std::vector<std::pair<int, ArrRecord>> records = {
        {0, record("A", 0, 5)},   {1, record("B", 0, 70)}, {2, record("C", 0, 5)},
        {3, record("D", 1, 1)},   {4, record("E", 0, 200)}, // a factory number past the list
        {6, record(QByteArray(16, '\0'), 0, 9)},             // empty: its style is not used
    };
    const QString a16 = QStringLiteral("8 Beat Rock (A16)");
    const QString b17 = QStringLiteral("WaltzMusette (B17)");
    // Records 5, 7.. are empty records of zeros (factory style 0) and add nothing.
    const QByteArray linked = arrDoc(records, 2, block);
    EXPECT_EQ(ArrStyleBoxItems(linked),
              QStringList({a16, b17, "Swing One (U11)", "Waltz (U12)", "- empty - (U13)"}));

    // The template, or no block at all: the factory styles only.
    EXPECT_EQ(ArrStyleBoxItems(arrDoc(records, 1, test::emptyTemplate())), QStringList({a16, b17}));
    EXPECT_EQ(ArrStyleBoxItems(arrDoc(records, 0, {})), QStringList({a16, b17}));

    // The text of one record.
    EXPECT_EQ(ArrStyleText(record("A", 0, 5), linked), a16);
    EXPECT_EQ(ArrStyleText(record("D", 1, 1), linked), "Waltz (U12)");
    EXPECT_EQ(ArrStyleText(record("D", 1, 0), arrDoc(records, 0, {})), "-empty- (U11)");
    EXPECT_EQ(ArrStyleText(record("D", 1, 16), linked), "");
    EXPECT_EQ(ArrStyleText(record("D", 2, 1), linked), "");
    EXPECT_EQ(ArrStyleText(record("E", 0, 128), linked), "");
}

TEST(ArrList, StyComboFillPutsUserStylesFirstThenBareFactoryNames)
{
    const QByteArray block = test::styBlock({test::style("Swing One", 40), test::style("Waltz", 30)});
    const std::vector<std::pair<int, ArrRecord>> records = {
        {0, record("A", 0, 5)},  {1, record("B", 0, 70)},  {2, record("C", 0, 5)},
        {3, record("D", 1, 1)},  {4, record("E", 0, 200)}, // a factory number past the list adds nothing
        {5, record("F", 1, 20)}, // a user number past the block
        {6, record(QByteArray(16, '\0'), 0, 9)},             // empty: its style is not used
    };
    const QByteArray doc = arrDoc(records, 2, block);
    const QString a16 = QString::fromLatin1(bytes::rtrim(StyleNames(5)));
    const QString b17 = QString::fromLatin1(bytes::rtrim(StyleNames(70)));
    const QStringList items{"Swing One (U11)", "Waltz (U12)", a16, b17};

    // The first selected row's style is selected; rows without a showable style select none.
    const std::vector<std::pair<int, int>> cases = {{0, 2}, {1, 3}, {3, 1}, {4, -1}, {5, -1}, {6, -1}, {9, -1}, {-1, -1}};
    for (const auto& [row, index] : cases) {
        const StyComboFillResult fill = StyComboFillItems(doc, row);
        EXPECT_EQ(fill.items, items) << row;
        EXPECT_EQ(fill.index, index) << row;
    }
    // Without a block: the factory names only.
    EXPECT_EQ(StyComboFillItems(arrDoc(records, 0, {}), 0).items, QStringList({a16, b17}));
}

TEST(ArrList, UserStylesAfterTheFirstOfLengthZeroAreNotListed)
{
    QByteArray block = test::styBlock({test::style("One", 20), test::style("Two", 20), test::style("Three", 20)});
    block[24 + 4] = 0; // entry 1 has length 0 now; entry 2 still claims 20 bytes
    EXPECT_EQ(ArrStyleBoxItems(arrDoc({}, 2, block)), QStringList({"One (U11)"}));
    // Entry 8 and on read "21".."28".
    std::vector<QByteArray> styles;
    for (int i = 0; i < 10; ++i)
        styles.push_back(test::style("S" + QByteArray::number(i), 17));
    EXPECT_EQ(ArrStyleBoxItems(arrDoc({}, 2, test::styBlock(styles))).last(), "S9 (U22)");
}

TEST(ArrList, ProgramBoxAndTheFindFlags)
{
    const ArrRecord plain = withTrack(record("P"), ArrTrackUpper1, PrgBankAB, 0);
    EXPECT_EQ(ArrProgramBoxText(plain), "Piano 1 (A11)");
    EXPECT_EQ(ArrProgramBoxText(withTrack(plain, ArrTrackUpper1, PrgBankE, 9)), "70' Organ (E22)");
    EXPECT_FALSE(ArrNeedsUserPrograms(plain));
    EXPECT_FALSE(ArrUsesUserStyle(plain));

    // A user program on Drum .. Upper2 shows "User"; on Lower it needs the program file but
    // the box shows Upper1.
    for (int t = ArrTrackDrum; t <= ArrTrackUpper2; ++t) {
        const ArrRecord r = withTrack(plain, t, PrgBankUser, 63);
        EXPECT_EQ(ArrProgramBoxText(r), "User") << t;
        EXPECT_TRUE(ArrNeedsUserPrograms(r)) << t;
    }
    const ArrRecord lower = withTrack(plain, ArrTrackLower, PrgBankUser, 1);
    EXPECT_EQ(ArrProgramBoxText(lower), "Piano 1 (A11)");
    EXPECT_TRUE(ArrNeedsUserPrograms(lower));

    // Bank 3 with a program number past 63 is no user program.
    const ArrRecord past = withTrack(plain, ArrTrackDrum, PrgBankUser, 64);
    EXPECT_EQ(ArrProgramBoxText(past), "Piano 1 (A11)");
    EXPECT_FALSE(ArrNeedsUserPrograms(past));

    // An empty record needs nothing, whatever its bytes hold.
    ArrRecord empty = withTrack(record(QByteArray(16, '\0'), 1, 0), ArrTrackBass, PrgBankUser, 2);
    EXPECT_FALSE(ArrNeedsUserPrograms(empty));
    EXPECT_FALSE(ArrUsesUserStyle(empty));
    EXPECT_TRUE(ArrUsesUserStyle(record("U", 1, 0)));
}

TEST(ArrList, LoadArrangIsEnabledByAnyNonEmptyRecord)
{
    EXPECT_FALSE(ArrDocHasArrangement(arrDoc({}, 0, {})));
    EXPECT_TRUE(ArrDocHasArrangement(arrDoc({{63, record("Last")}}, 0, {})));
    EXPECT_EQ(ArrDocRecord(arrDoc({{63, record("Last")}}, 0, {}), 63).name(), "Last            ");
}

} // namespace
