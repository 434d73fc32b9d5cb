#pragma once
// The printer layer: the arrangement lists and bank tables are printed through the one
// installed Printer, as a classic line printer is driven: a font (name, size, bold), a
// current position in twips (1440 to the inch, from the top left corner of the printable
// area), printing a line at the current position (which moves the position to the start of
// the next line), an empty line, the width of a text in the current font, and the end of the
// document, which releases the job to the printer.
//
// The program installs QtPrinter, which prints on the system's default printer with QPrinter
// and QPainter (every setting the callers do not make stays the printer's own default); tests
// install a recording double (tests/support/recordingprinter.h).
#include <QString>
#include <memory>

class QPainter;
class QPrinter;

namespace v40 {

class Printer {
public:
    virtual ~Printer() = default;
    // True when there is a printer to print on (the system's default printer).
    virtual bool hasDefaultPrinter() const = 0;
    virtual void setFontName(const QString& name) = 0;
    virtual void setFontSize(int points) = 0;
    virtual void setFontBold(bool bold) = 0;
    virtual void setCurrentX(int twips) = 0;
    virtual void setCurrentY(int twips) = 0;
    virtual int currentX() const = 0;
    virtual int currentY() const = 0;
    // Prints `text` at the current position; then X is 0 and Y one line lower. A line that
    // would not fit on the page any more starts a new page.
    virtual void printLine(const QString& text) = 0;
    // Moves one line down.
    virtual void printEmptyLine() = 0;
    // Width of `text` in the current font, in twips.
    virtual int textWidth(const QString& text) = 0;
    // Ends the document and hands it to the printer; the next line starts a new one. False
    // when the job could not be started or was not taken (nothing, or not all, printed).
    virtual bool endDoc() = 0;
};

// Prints with QPrinter and QPainter: on the system's default printer with its own settings,
// or into a PDF file of A4 pages when a file is named. The font name
// falls back to a monospace font with the same metrics when the named one is missing
// ("courier new" is Liberation Mono on most Linux systems).
class QtPrinter : public Printer {
public:
    explicit QtPrinter(QString pdfFile = QString());
    ~QtPrinter() override;

    bool hasDefaultPrinter() const override;
    void setFontName(const QString& name) override;
    void setFontSize(int points) override;
    void setFontBold(bool bold) override;
    void setCurrentX(int twips) override { x_ = twips; }
    void setCurrentY(int twips) override { y_ = twips; }
    int currentX() const override { return x_; }
    int currentY() const override { return y_; }
    void printLine(const QString& text) override;
    void printEmptyLine() override;
    int textWidth(const QString& text) override;
    bool endDoc() override;

    // Pages of the document printed last (or being printed).
    int pages() const { return pages_; }

private:
    // Starts the job and its painter when none runs; false when there is no printer.
    bool begin();
    int lineHeightTwips();
    int toDevice(int twips) const;
    void applyFont();

    QString pdfFile_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QString fontName_ = QStringLiteral("courier new");
    int fontSize_ = 10;
    bool bold_ = false;
    int x_ = 0;
    int y_ = 0;
    int pages_ = 0;
    bool failed_ = false; // the job of the document being printed could not start
};

// The installed printer (a QtPrinter on the default printer unless another was installed).
Printer& printer();
// Installs `p` (not owned); nullptr goes back to the default one.
void setPrinter(Printer* p);

} // namespace v40
