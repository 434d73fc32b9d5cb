/*
 * Lays out printed arrangement lists and bank tables as fixed-width text rows, then sends them to
 * the printer. Each row starts as a run of blanks, and put writes fields into it at 1-based
 * columns, so a field never widens the row. BankTableMake picks the title, font size, cell grid
 * and a per-cell writer from the document's kind. The two print functions check that a printer
 * exists, set the font and positions, print the rows, and report any job the printer refused.
 */
#include "mainwin/printlists.h"

#include "base/factorytables.h"
#include "base/messages.h"
#include "base/pathnames.h"
#include "files/arrrecord.h"
#include "files/prgrecord.h"
#include "files/styblock.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "platform/bytes.h"
#include "platform/printer.h"

#include <QDate>
#include <algorithm>
#include <functional>
#include <QLocale>

namespace v40 {

namespace {

constexpr int ErrPrintError = 2; // "_ error"
constexpr int TextPrint = 147;   // "Print"

const QString PrintFont = QStringLiteral("courier new");
const QString ProgramTitle = QStringLiteral("Morvek v 4.0");
constexpr int TitleCentreColumns = 64;
constexpr int DateColumn = 64;
constexpr int StyleColumn = 22;
constexpr int Upper2Column = 43;
constexpr int Upper1Column = 64;
constexpr int PrgLinkedYes = 1;
constexpr int StyLinkedFile = 2;

constexpr int TableTop = 1134;   // 2 cm
constexpr int TableCentre = 5953; // the middle of an A4 page's width
constexpr int TableRowGap = 56;   // 567 \ 10

// Writes `text` into `row` from column `col` (1-based), cut at the row's end.
void put(QString& row, int col, const QString& text)
{
    // A column outside the row writes nothing. Writing from column 8 of a 10-wide row keeps only 3
    // characters of the text.
    if (col < 1 || col > row.size())
        return;
    const qsizetype room = row.size() - col + 1;
    const QString part = text.left(room);
    // Replaces exactly as many characters as it writes, so the row keeps its width.
    row.replace(col - 1, part.size(), part);
}

// 8-bit text as printed: Latin-1, a zero byte as a blank.
QString printable(QByteArray b)
{
    // Zero bytes, such as those in the unused part of a name, print as blanks.
    b.replace('\0', ' ');
    return QString::fromLatin1(b);
}

// The file name of a document (no folder, no extension) as a person reads it.
QString docName(const QByteArray& doc)
{
    return PathForDisplay(FileNameOnly(DocPathOf(doc)));
}

// Row number of entry x: (x Mod 8 + 1) + 10 * (x \ 8 + 1); "11".."88" for 0..63.
QString rowNumber(int x)
{
    // For example, x 9 gives 2 + 20 = "22" and x 63 gives 8 + 80 = "88".
    return QString::number(x % 8 + 1 + 10 * (x / 8 + 1));
}

// The text of an Upper track in the list: a bank letter, the row number of the program and
// its name ("A11 Piano"); the drum-kit name for a drum-kit track; "?" for another bank.
QString trackText(const QByteArray& doc, const ArrTrackBlock& t)
{
    const int q = t.program();
    QString letter;
    int x = q;
    QByteArray name;
    switch (t.bank()) {
    case PrgBankAB:
    case PrgBankCD: {
        // Banks AB and CD hold 128 programs over two name pages, and numbers from 64 up are on the
        // second page. Program 70 of bank CD becomes x 6 on the fourth page, which gives letter D
        // and row "17".
        const bool high = q >= 64;
        x = high ? q - 64 : q;
        const int page = (t.bank() == PrgBankAB ? PrgNamePageA : PrgNamePageA + 2) + (high ? 1 : 0);
        letter = QChar(QLatin1Char(static_cast<char>('A' + page - PrgNamePageA)));
        name = PrgNameField(page, x);
        break;
    }
    case PrgBankE:
        letter = QStringLiteral("E");
        name = PrgNameField(PrgNamePageE, q);
        break;
    case PrgBankUser:
        letter = QStringLiteral("F");
        // The user bank's name comes from the program data linked into the document, at the record
        // of program q; when nothing is linked it is "Prg User".
        if (DocByte(doc, HdrPrgLinked) == PrgLinkedYes)
            name = bytes::mid(doc, ArrDocPrgPos + PrgRecordOffset(q), 16);
        else
            name = QByteArrayLiteral("Prg User");
        break;
    case PrgBankDrum:
        return PrgSlotName(q, PrgBankDrum).text;
    default:
        return QStringLiteral("?");
    }
    QString text = letter + QStringLiteral("   ") + printable(bytes::padRight(name, 16, ' '));
    // The row number overwrites the two blanks after the letter, which gives "A11 Piano".
    put(text, 2, rowNumber(x).left(2));
    return text;
}

QString blankRow(int width)
{
    return QString(width, QLatin1Char(' '));
}

} // namespace

QString ArrListTitleRow(const QByteArray& doc, const QString& date)
{
    QString row = blankRow(ArrListRowWidth);
    put(row, 1, ProgramTitle);
    const QString name = docName(doc) + QStringLiteral(".ARR");
    const int l = static_cast<int>(ProgramTitle.size());
    const int n = static_cast<int>(name.size());
    // The name is centred about the middle of the first 64 columns after the title. With the
    // 12-character title and "SONG.ARR" (8), p is 26 + 12 - 4 = 34. A very long name is held at
    // column 1.
    const int p = (TitleCentreColumns - l) / 2 + l - n / 2;
    put(row, std::max(p, 1), name);
    put(row, DateColumn, date);
    return row;
}

QString ArrListHeading()
{
    QString row = blankRow(ArrListRowWidth);
    put(row, 1, QStringLiteral("No"));
    put(row, 5, QStringLiteral("Arrangement"));
    put(row, StyleColumn, QStringLiteral("Style"));
    put(row, Upper2Column, QStringLiteral("Upper2"));
    put(row, Upper1Column, QStringLiteral("Upper1"));
    return row;
}

QString ArrListRow(const QByteArray& doc, int n)
{
    QString row = blankRow(ArrListRowWidth);
    const ArrRecord r = ArrRecordOf(doc, n, DocBodyPos);
    put(row, 1, QStringLiteral("U") + ArrRowLabel(n));
    put(row, 5, printable(r.name()));

    const int s = r.styleNumber();
    QString style;
    // Style bank 1 is the user styles, marked with "+" in column 4. Styles 0..7 are labelled
    // U11..U18 and styles from 8 on U21 onward.
    if (r.styleBank() == 1) {
        put(row, 4, QStringLiteral("+"));
        style = QStringLiteral("U") + QString::number(s < 8 ? s + 11 : s + 13) + QLatin1Char(' ');
        if (DocByte(doc, HdrStyLinked) == StyLinkedFile)
            style += printable(StyBlkEntryName(s, StyDocBlock(doc)));
        else
            style += QStringLiteral("Sty User");
    } else if (s <= 127) {
        style = ArrSlotName(s).text + QLatin1Char(' ') + printable(bytes::rtrim(StyleNames(s)));
    } else {
        style = QStringLiteral("?"); // no factory style has that number
    }
    put(row, StyleColumn, style);
    put(row, Upper2Column, trackText(doc, r.track(ArrTrackUpper2)));
    put(row, Upper1Column, trackText(doc, r.track(ArrTrackUpper1)));
    return row;
}

BankTable BankTableMake(const QByteArray& doc)
{
    BankTable t;
    const int kind = DocKind(doc);
    // These defaults hold for arrangement and factory style tables; the program and style-file
    // kinds change them below.
    int cells = 4;        // columns of cells
    int cellWidth = 19;
    int rows = 16;
    std::function<void(QString&, int col, int e)> cell;

    switch (kind) {
    case WinArrA:
    case WinArrB:
    case WinArrFile:
    case WinArrNew:
        if (kind == WinArrA || kind == WinArrB)
            t.title = kind == WinArrA ? QStringLiteral("d40 Arrangement A") : QStringLiteral("d40 Arrangement B");
        else
            t.title = docName(doc) + QStringLiteral(".ARR");
        t.fontSize = 12;
        t.rowWidth = 76;
        cell = [&doc](QString& row, int col, int e) {
            const ArrRecord r = ArrRecordOf(doc, e, DocBodyPos);
            if (r.styleBank() == 1)
                put(row, col + 2, QStringLiteral("+"));
            put(row, col + 3, printable(r.name()));
        };
        break;
    case WinStyA:
    case WinStyB:
        t.title = kind == WinStyA ? QStringLiteral("d40 Style A") : QStringLiteral("d40 Style B");
        t.fontSize = 12;
        t.rowWidth = 76;
        cell = [kind](QString& row, int col, int e) {
            put(row, col + 3, printable(StyleNames(kind == WinStyA ? e : 64 + e)));
        };
        break;
    case WinPrgFile:
    case WinPrgNew:
        t.title = docName(doc) + QStringLiteral(".PRG");
        t.fontSize = 13;
        t.rowWidth = 61;
        cellWidth = 16;
        cell = [&doc](QString& row, int col, int e) {
            // A program reference shows the name of the factory program it stands for.
            const PrgRecord r = PrgRecordOf(doc, e, DocBodyPos);
            put(row, col + 3, printable((r.isReference() ? r.refName() : r.bytes()).left(10)));
        };
        break;
    case WinStyFile:
    case WinStyNew: {
        t.title = docName(doc) + QStringLiteral(".STY");
        t.fontSize = 13;
        t.rowWidth = 58;
        cells = 2;
        cellWidth = 32;
        rows = 8;
        // The style block is captured by value, so the writer keeps its own copy after the call
        // returns.
        cell = [block = StyDocBlock(doc)](QString& row, int col, int s) {
            // An absent style shows its number only (its name would be the next one's).
            const int len = StyBlkEntryLen(s, block);
            if (len > 0)
                put(row, col + 3, printable(StyBlkEntryName(s, block)));
            // The entry's length is right-aligned in 5 columns from col + 21.
            put(row, col + 21, QString::number(len).rightJustified(5, QLatin1Char(' ')));
        };
        break;
    }
    default:
        if (kind >= WinPrgA && kind <= WinPrgE) {
            t.title = QStringLiteral("d40 Program ") + QChar(QLatin1Char(static_cast<char>('A' + kind - WinPrgA)));
            t.fontSize = 13;
            t.rowWidth = 61;
            cellWidth = 16;
            cell = [&doc](QString& row, int col, int e) {
                // Characters 5..14 of the row text in list cell e: the program's name.
                put(row, col + 3, printable(bytes::mid(doc, PrgBankListPos + 5 + ListCellLen * e, 10)));
            };
            break;
        }
        // An unknown kind returns an empty title, which BankTablePrint takes as nothing to print.
        return t;
    }

    // A 16-row table prints as two halves of 8 rows with an empty line between them.
    t.sixteenRows = rows == 16;
    for (int r = 0; r < rows; ++r) {
        QString row = blankRow(t.rowWidth);
        for (int c = 0; c < cells; ++c) {
            // Entries run down each column first. With 16 rows, column 2 of row 3 is entry 35 and
            // starts at column 39.
            const int e = rows * c + r;
            const int col = 1 + cellWidth * c;
            put(row, col, ArrRowLabel(e));
            cell(row, col, e);
        }
        t.rows << row;
    }
    return t;
}

namespace {

void PrintErrorShow()
{
    ErrMsg(ErrPrintError, LangText(TextPrint), LangText(TextPrint));
}

// False, after the message, when there is no printer to print on.
bool PrinterReady()
{
    if (printer().hasDefaultPrinter())
        return true;
    PrintErrorShow();
    return false;
}

// Ends the document; a job the printer did not take is reported as no printer is.
void PrintEnd(Printer& p)
{
    if (!p.endDoc())
        PrintErrorShow();
}

} // namespace

void ArrListPrint(const QByteArray& doc)
{
    if (!PrinterReady())
        return;
    Printer& p = printer();
    p.setFontName(PrintFont);
    p.setFontSize(ArrListFontSize);
    p.setFontBold(true);
    p.setCurrentX(ArrListX);
    p.setCurrentY(ArrListTitleY);
    // The date uses the system locale's short format.
    p.printLine(ArrListTitleRow(doc, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)));
    p.setCurrentX(ArrListX);
    p.setCurrentY(p.currentY() + ArrListHeadGap);
    p.printLine(ArrListHeading());
    for (int n = 0; n < ArrRecordCount; ++n) {
        p.setCurrentX(ArrListX);
        p.printLine(ArrListRow(doc, n));
        // Each row is moved up a little to tighten the list's line spacing.
        p.setCurrentY(p.currentY() - ArrListRowTighten);
    }
    PrintEnd(p);
}

void BankTablePrint(const QByteArray& doc)
{
    const BankTable t = BankTableMake(doc);
    if (t.title.isEmpty() || !PrinterReady())
        return;
    Printer& p = printer();
    p.setFontName(PrintFont);
    p.setFontSize(12);
    p.setFontBold(true);
    p.setCurrentY(TableTop);
    // The font size has to be set before textWidth is called, because the title's width, and so
    // its centring, depends on it.
    p.setFontSize(t.fontSize);
    p.setCurrentX(TableCentre - p.textWidth(t.title) / 2);
    p.printLine(t.title);
    p.printEmptyLine();
    // Every row starts at the x where a blank row of rowWidth characters would be centred, so the
    // table's columns line up under a centred block.
    const int x0 = TableCentre - p.textWidth(QString(t.rowWidth, QLatin1Char(' '))) / 2;
    for (int i = 0; i < t.rows.size(); ++i) {
        p.setCurrentX(x0);
        p.printLine(t.rows[i]);
        p.setCurrentY(p.currentY() + TableRowGap);
        if (t.sixteenRows && i == 7)
            p.printEmptyLine();
    }
    PrintEnd(p);
}

} // namespace v40
