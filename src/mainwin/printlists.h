#pragma once
// File > Print: the list of the 64 arrangements of an arrangement file (List) and the table
// of a bank's names (Table). The rows are built without a printer from the window's document
// and the factory name tables; ArrListPrint and BankTablePrint put them on the page through
// the printer layer (platform/printer.h) in bold "courier new". Both only read the document.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace v40 {

// ---- The arrangement list (kinds 19, 20) ----
constexpr int ArrListRowWidth = 84;
constexpr int ArrListFontSize = 11;
constexpr int ArrListX = 453;       // left edge of every row, twips
constexpr int ArrListTitleY = 283;  // the title row
constexpr int ArrListHeadGap = 113; // between the title and the heading
constexpr int ArrListRowTighten = 16; // each row stands this much closer than a line

// The title row: "Morvek v 4.0" from column 1, the file name with ".ARR" centred over the
// first 64 columns (from column 1 when the name is too long for that), `date` from column 64.
QString ArrListTitleRow(const QByteArray& doc, const QString& date);
// "No  Arrangement      Style                Upper2               Upper1".
QString ArrListHeading();
// Row of arrangement n (0..63): "U11".., "+" for a user style, the name, the style and the
// Upper 2 and Upper 1 programs.
QString ArrListRow(const QByteArray& doc, int n);

// ---- The bank table (kinds 2..8, 17..24) ----
struct BankTable {
    QString title;     // empty: the kind has no table
    int fontSize = 12;
    int rowWidth = 0;
    bool sixteenRows = false; // an empty line after the eighth row
    QStringList rows;
};
BankTable BankTableMake(const QByteArray& doc);

// Print through the installed printer. Without a default printer they show "Print error"
// titled "Print" and print nothing.
void ArrListPrint(const QByteArray& doc);
void BankTablePrint(const QByteArray& doc);

} // namespace v40
