// The printed arrangement list and bank tables: their rows from documents, the positions and
// fonts they are printed with (the recording printer), the missing printer, and the real
// printer layer writing the list into a PDF file on one page.
#include "base/factorytables.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "files/arrrecord.h"
#include "files/fixtures.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "mainwin/printlists.h"
#include "platform/printer.h"
#include "support/recordingmessageboxes.h"
#include "support/recordingprinter.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace v40;

namespace {

ArrRecord Record(const QByteArray& name, int styleBank, int style, std::pair<int, int> upper2 = {0, 0},
                 std::pair<int, int> upper1 = {0, 0})
{
    ArrRecord r;
    r.setName(name);
    r.setStyleBank(styleBank);
    r.setStyleNumber(style);
    ArrTrackBlock u2 = r.track(ArrTrackUpper2);
    u2.setBank(upper2.first);
    u2.setProgram(upper2.second);
    r.setTrack(ArrTrackUpper2, u2);
    ArrTrackBlock u1 = r.track(ArrTrackUpper1);
    u1.setBank(upper1.first);
    u1.setProgram(upper1.second);
    r.setTrack(ArrTrackUpper1, u1);
    return r;
}

// Ten user styles named User0..User9.
QByteArray TenStyles()
{
    std::vector<QByteArray> styles;
    for (int k = 0; k < 10; ++k)
        styles.push_back(test::style("User" + QByteArray::number(k), 40));
    return test::styBlock(styles);
}

// An arrangement file document "/songs/Live Set" with a companion program file (program 2
// "MyLead") and style file (StyLinked 2).
QByteArray ArrDoc(const std::vector<std::pair<int, ArrRecord>>& records, bool linked = true)
{
    QByteArray image = test::arrImage();
    for (int n = 0; n < ArrRecordCount; ++n)
        ArrRecordStore(image, n, ArrRecord{});
    for (const auto& [n, r] : records)
        ArrRecordStore(image, n, r);
    QByteArray prg = test::prgImage();
    PrgRecord lead;
    lead.setName("MyLead");
    PrgRecordStore(prg, 2, lead);
    ArrFileDocParts parts;
    parts.arrImage = image;
    parts.path = "/songs/Live Set";
    parts.prgImage = linked ? prg : QByteArray();
    parts.styBlock = TenStyles();
    parts.styLinked = linked ? 2 : 1;
    return WinDocArrFile(parts);
}

QString Cols(std::initializer_list<std::pair<int, QString>> parts, int width = ArrListRowWidth)
{
    QString row(width, QLatin1Char(' '));
    for (const auto& [col, text] : parts)
        row.replace(col - 1, text.size(), text);
    return row;
}

QString Name16(const QByteArray& field)
{
    return QString::fromLatin1(bytes::padRight(field, 16, ' '));
}

} // namespace

TEST(PrintList, RowsOfTheArrangementList)
{
    const QByteArray doc = ArrDoc({
        {0, Record("Piano Ballad", 0, 5, {0, 70}, {1, 3})},
        {1, Record("Rock", 1, 9, {3, 2}, {4, 3})},
        {2, Record("Odd", 0, 200, {2, 5}, {7, 1})},
    });
    const QString styleA16 = QStringLiteral("A16 ") + QString::fromLatin1(bytes::rtrim(StyleNames(5)));
    EXPECT_EQ(ArrListRow(doc, 0),
              Cols({{1, "U11"}, {5, "Piano Ballad"}, {22, styleA16}, {43, "B17 " + Name16(PrgNameField(5, 6))},
                    {64, "C14 " + Name16(PrgNameField(6, 3))}}));
    // A user style of the companion file, a user program of the companion program file and a
    // drum kit.
    EXPECT_EQ(ArrListRow(doc, 1),
              Cols({{1, "U12+Rock"}, {22, "U22 User9"}, {43, "F13 " + Name16("MyLead")},
                    {64, QString::fromLatin1(bytes::rtrim(DrumKitName(3)))}}));
    // A factory style number above 127 and a bank the instrument does not have print "?".
    EXPECT_EQ(ArrListRow(doc, 2),
              Cols({{1, "U13"}, {5, "Odd"}, {22, "?"}, {43, "E16 " + Name16(PrgNameField(8, 5))}, {64, "?"}}));
    // An empty arrangement still prints its row: blank name, style and programs of its bytes.
    EXPECT_EQ(ArrListRow(doc, 63),
              Cols({{1, "U88"}, {22, "A11 " + QString::fromLatin1(bytes::rtrim(StyleNames(0)))},
                    {43, "A11 " + Name16(PrgNameField(4, 0))}, {64, "A11 " + Name16(PrgNameField(4, 0))}}));

    // Without the companion files: "Sty User" and "Prg User".
    const QByteArray unlinked = ArrDoc({{0, Record("Rock", 1, 3, {3, 2}, {3, 0})}}, false);
    EXPECT_EQ(ArrListRow(unlinked, 0),
              Cols({{1, "U11+Rock"}, {22, "U14 Sty User"}, {43, "F13 Prg User        "}, {64, "F11 Prg User"}}));

    EXPECT_EQ(ArrListHeading().trimmed(),
              "No  Arrangement      Style                Upper2               Upper1");
}

TEST(PrintList, TitleRowCentresTheFileName)
{
    const QByteArray doc = ArrDoc({});
    // "Live Set.ARR" (12 characters) from column (64 - 12) \ 2 + 12 - 12 \ 2 = 32.
    EXPECT_EQ(ArrListTitleRow(doc, "14/12/25"), Cols({{1, "Morvek v 4.0"}, {32, "Live Set.ARR"}, {64, "14/12/25"}}));
    // A name too long to be centred starts at column 1; the date still stands at 64.
    QByteArray longDoc = doc;
    DocSetPath(longDoc, "/songs/" + QByteArray(90, 'x'));
    const QString title = ArrListTitleRow(longDoc, "14/12/25");
    EXPECT_TRUE(title.startsWith(QString(63, QLatin1Char('x')))) << title.toStdString();
    EXPECT_EQ(title.mid(63, 8), "14/12/25");
}

TEST(PrintList, PrintsTitleHeadingAnd64RowsOnePositionApart)
{
    test::RecordingMessageBoxes boxes;
    test::RecordingPrinter printer;
    const QByteArray doc = ArrDoc({{0, Record("Piano Ballad", 0, 5)}});
    ArrListPrint(doc);
    const auto& lines = printer.lines();
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(printer.docsEnded(), 1);
    for (const auto& l : lines) {
        EXPECT_EQ(l.font, "courier new");
        EXPECT_EQ(l.size, 11);
        EXPECT_TRUE(l.bold);
        EXPECT_EQ(l.x, 453);
    }
    const int lh = 11 * 23;
    EXPECT_EQ(lines[0].y, 283);
    EXPECT_TRUE(lines[0].text.startsWith("Morvek v 4.0"));
    EXPECT_EQ(lines[1].y, 283 + lh + 113);
    EXPECT_EQ(lines[1].text, ArrListHeading());
    EXPECT_EQ(lines[2].y, lines[1].y + lh);
    for (int n = 0; n < 64; ++n) {
        EXPECT_EQ(lines[2 + n].text, ArrListRow(doc, n));
        if (n > 0) {
            EXPECT_EQ(lines[2 + n].y, lines[1 + n].y + lh - 16) << n;
        }
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(PrintTable, LayoutsOfEveryKind)
{
    struct Case {
        const char* name;
        QByteArray doc;
        QString title;
        int size, width, rows;
        // One cell: row, its expected text from its column (1-based).
        int row, col;
        QString cell;
    };
    QByteArray arrA = WinDocArrBank(WinArrA, [] {
        QByteArray image = test::arrImage();
        ArrRecordStore(image, 48, Record("Dance", 1, 0));
        return image;
    }());
    QList<QByteArray> bankRows;
    for (int i = 0; i < 64; ++i)
        bankRows << ArrRowLabel(i).toLatin1() + "  " + PrgNameField(WinPrgD, i);
    QByteArray prg = test::prgImage(true);
    PrgRecordStore(prg, 5, PrgRecord::reference(1, 70, "Ref Strings Long"));
    PrgRecord own;
    own.setName("My Own Program");
    PrgRecordStore(prg, 21, own);
    PrgFileDocParts prgParts;
    prgParts.prgImage = prg;
    prgParts.path = "/p/Bank";
    prgParts.isPgg = true;
    const QByteArray sty = WinDocStyFile(WinStyFile, TenStyles(), "/s/Grooves", 1, false);

    const Case cases[] = {
        // Cell "71" of the first row is entry 48, with its user-style mark.
        {"factory arrangements", arrA, "d40 Arrangement A", 12, 76, 17, 0, 58, "71+Dance           "},
        {"arrangement file", ArrDoc({{17, Record("Jazz", 0, 1)}}), "Live Set.ARR", 12, 76, 17, 1, 20, "32 Jazz            "},
        {"factory styles B", WinDocStyBank(WinStyB), "d40 Style B", 12, 76, 17, 15, 1,
         "28 " + Name16(StyleNames(64 + 15))},
        {"factory programs D", WinDocPrgBank(WinPrgD, bankRows, 0), "d40 Program D", 13, 61, 17, 0, 49,
         "71 " + Name16(PrgNameField(WinPrgD, 48)).left(10)},
        // A .pgg file is titled ".PRG"; a reference shows the name it refers to.
        {"program file", WinDocPrgFile(prgParts), "Bank.PRG", 13, 61, 17, 5, 1, "16 Ref String   36 My Own Pro"},
        {"style file", sty, "Grooves.STY", 13, 58, 8, 1, 1,
         Cols({{1, "12 User1"}, {22, "   40"}, {33, "22 User9"}, {54, "   40"}}, 58)},
        // An absent entry shows its number and length 0.
        {"style file, absent entries", sty, "Grooves.STY", 13, 58, 8, 7, 33, Cols({{1, "28"}, {22, "    0"}}, 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BankTable t = BankTableMake(c.doc);
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.fontSize, c.size);
        EXPECT_EQ(t.rowWidth, c.width);
        ASSERT_EQ(t.rows.size(), c.rows == 17 ? 16 : c.rows);
        for (const QString& row : t.rows)
            EXPECT_EQ(row.size(), c.width);
        EXPECT_EQ(t.rows[c.row].mid(c.col - 1, c.cell.size()), c.cell);
    }
    // A kind without a table (a drum list) has no title.
    EXPECT_TRUE(BankTableMake(WinDocDrum(WinDrum, DrumKitNames(), 0)).title.isEmpty());
}

TEST(PrintTable, PrintsTheTitleCentredThenTheRows)
{
    test::RecordingPrinter printer;
    const QByteArray doc = WinDocStyBank(WinStyA);
    BankTablePrint(doc);
    const auto& lines = printer.lines();
    // Title, empty line, 8 rows, empty line, 8 rows.
    ASSERT_EQ(lines.size(), 19u);
    const int lh = 12 * 23;
    const int cw = 12 * 12;
    EXPECT_EQ(lines[0].text, "d40 Style A");
    EXPECT_EQ(lines[0].y, 1134);
    EXPECT_EQ(lines[0].x, 5953 - 11 * cw / 2);
    EXPECT_TRUE(lines[1].empty);
    EXPECT_EQ(lines[2].x, 5953 - 76 * cw / 2);
    EXPECT_EQ(lines[2].y, 1134 + 2 * lh);
    EXPECT_EQ(lines[3].y, lines[2].y + lh + 56);
    EXPECT_TRUE(lines[10].empty);
    EXPECT_EQ(lines[11].y, lines[9].y + lh + 56 + lh);
    EXPECT_TRUE(lines[11].text.startsWith("21 "));
    EXPECT_EQ(printer.docsEnded(), 1);
    for (const auto& l : lines) {
        EXPECT_EQ(l.font, "courier new");
        EXPECT_TRUE(l.bold);
    }
}

TEST(PrintList, WithoutADefaultPrinterNothingIsPrinted)
{
    SetLanguage(2);
    test::RecordingMessageBoxes boxes;
    test::RecordingPrinter printer;
    printer.available = false;
    ArrListPrint(ArrDoc({}));
    BankTablePrint(WinDocStyBank(WinStyA));
    EXPECT_TRUE(printer.lines().empty());
    EXPECT_EQ(printer.docsEnded(), 0);
    ASSERT_EQ(boxes.shown().size(), 2u);
    for (const auto& box : boxes.shown()) {
        EXPECT_EQ(box.title, "Print");
        EXPECT_EQ(box.text, "Print error");
    }
    SetLanguage(1);
}

TEST(PrintList, TheRealPrinterPutsTheListOnOnePage)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("list.pdf");
    QtPrinter real(pdf);
    setPrinter(&real);
    const QByteArray doc = ArrDoc({{0, Record("Piano Ballad", 0, 5)}, {63, Record("Last One", 0, 7)}});
    ArrListPrint(doc);
    setPrinter(nullptr);
    EXPECT_EQ(real.pages(), 1);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    // Page objects of the file: exactly one.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b(?!s)"));
    EXPECT_EQ(QString::fromLatin1(bytes).count(page), 1);
}

TEST(PrintList, APrintJobThatFailsIsReported)
{
    SetLanguage(2);
    test::RecordingMessageBoxes boxes;
    // The job cannot start: the output cannot be opened.
    QTemporaryDir dir;
    QtPrinter real(dir.filePath("missing/folder/list.pdf"));
    setPrinter(&real);
    ArrListPrint(ArrDoc({{0, Record("Piano Ballad", 0, 5)}}));
    BankTablePrint(WinDocStyBank(WinStyA));
    setPrinter(nullptr);
    ASSERT_EQ(boxes.shown().size(), 2u);
    for (const auto& box : boxes.shown()) {
        EXPECT_EQ(box.title, "Print");
        EXPECT_EQ(box.text, "Print error");
    }

    // A job the printer did not take is reported once, after the document.
    test::RecordingPrinter recording;
    recording.failJob = true;
    ArrListPrint(ArrDoc({}));
    EXPECT_EQ(recording.docsEnded(), 1);
    EXPECT_EQ(boxes.shown().size(), 3u);
    SetLanguage(1);
}
