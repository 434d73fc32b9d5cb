/*
 * Prints text line by line through Qt, to the default printer or, when a file name was given, to
 * an A4 PDF file. Positions are kept in twips, 1440 to an inch, and turned into device units with
 * the printer's resolution. The first call that prints opens the document. An open that fails is
 * kept as failed, so the later calls of that document do nothing until endDoc clears it. Font
 * settings are stored and applied again whenever a painter exists, and printer() answers with the
 * installed Printer or a default one.
 */
#include "platform/printer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace v40 {

namespace {

constexpr int TwipsPerInch = 1440;

Printer* installedPrinter = nullptr;

} // namespace

QtPrinter::QtPrinter(QString pdfFile) : pdfFile_(std::move(pdfFile)) {}

QtPrinter::~QtPrinter()
{
    endDoc();
}

bool QtPrinter::hasDefaultPrinter() const
{
    return !pdfFile_.isEmpty() || !QPrinterInfo::defaultPrinter().isNull();
}

void QtPrinter::setFontName(const QString& name)
{
    fontName_ = name;
    applyFont();
}

void QtPrinter::setFontSize(int points)
{
    fontSize_ = points;
    applyFont();
}

void QtPrinter::setFontBold(bool bold)
{
    bold_ = bold;
    applyFont();
}

bool QtPrinter::begin()
{
    // Calling this again while the document is open changes nothing, and a document that could not
    // be opened is not tried again for each line.
    if (painter_)
        return true;
    if (failed_)
        return false; // tried for this document already
    if (!pdfFile_.isEmpty()) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(pdfFile_);
        printer_->setPageSize(QPageSize(QPageSize::A4));
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            failed_ = true;
            return false;
        }
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        printer_.reset();
        failed_ = true;
        return false;
    }
    pages_ = 1;
    applyFont();
    return true;
}

void QtPrinter::applyFont()
{
    if (!painter_)
        return;
    QFont font(fontName_);
    // Where the named font is missing, a monospace font takes its place ("courier new" is
    // metric-compatible Liberation Mono through fontconfig's aliases).
    font.setFamilies({fontName_, QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(fontSize_ > 0 ? fontSize_ : 10);
    font.setBold(bold_);
    painter_->setFont(font);
}

int QtPrinter::toDevice(int twips) const
{
    // At 1200 dpi, 1440 twips (one inch) gives 1200 device units; the product is taken in long
    // long, not in int.
    return static_cast<int>(static_cast<long long>(twips) * printer_->resolution() / TwipsPerInch);
}

int QtPrinter::lineHeightTwips()
{
    const QFontMetrics fm(painter_->font(), printer_.get());
    return static_cast<int>(static_cast<long long>(fm.height()) * TwipsPerInch / printer_->resolution());
}

void QtPrinter::printLine(const QString& text)
{
    if (!begin())
        return;
    const int lh = lineHeightTwips();
    const int pageHeight = static_cast<int>(static_cast<long long>(printer_->height()) * TwipsPerInch
                                            / printer_->resolution());
    // A new page starts only when the line would pass the page's bottom and something is already
    // on the page, so a first line taller than the page still prints on page one.
    if (y_ > 0 && y_ + lh > pageHeight) {
        printer_->newPage();
        ++pages_;
        y_ = 0;
    }
    const QFontMetrics fm(painter_->font(), printer_.get());
    // drawText places the text's baseline at the point, so the ascent is added to put the line's
    // top at y_.
    painter_->drawText(QPoint(toDevice(x_), toDevice(y_) + fm.ascent()), text);
    x_ = 0;
    y_ += lh;
}

void QtPrinter::printEmptyLine()
{
    if (!begin())
        return;
    x_ = 0;
    y_ += lineHeightTwips();
}

int QtPrinter::textWidth(const QString& text)
{
    if (!begin())
        return 0;
    const QFontMetrics fm(painter_->font(), printer_.get());
    return static_cast<int>(static_cast<long long>(fm.horizontalAdvance(text)) * TwipsPerInch
                            / printer_->resolution());
}

bool QtPrinter::endDoc()
{
    // The result is false when the open failed for this document or the painter could not finish.
    // The failure is cleared so that the next document tries again.
    bool printed = !failed_;
    if (painter_)
        printed = painter_->end() && printed;
    painter_.reset();
    printer_.reset();
    failed_ = false;
    x_ = 0;
    y_ = 0;
    return printed;
}

Printer& printer()
{
    static QtPrinter defaultPrinter;
    return installedPrinter ? *installedPrinter : defaultPrinter;
}

void setPrinter(Printer* p)
{
    installedPrinter = p;
}

} // namespace v40
