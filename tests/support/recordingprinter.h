#pragma once
// Test double of the printer layer: records every line with the font and the position it was
// printed at, as a monospace printer would place it. A line is `points * 23` twips high and
// every character `points * 12` twips wide (Courier-like metrics), so the tests can follow
// the positions the print commands compute.
#include "platform/printer.h"

#include <QString>
#include <vector>

namespace v40::test {

struct PrintedLine {
    QString text; // empty for an empty line
    bool empty = false;
    int x = 0;
    int y = 0;
    QString font;
    int size = 0;
    bool bold = false;
    int doc = 0; // the document it belongs to, from 1
};

class RecordingPrinter : public Printer {
public:
    // Installs itself for the lifetime of the object.
    RecordingPrinter();
    ~RecordingPrinter() override;

    bool available = true; // whether there is a default printer
    bool failJob = false;  // endDoc reports the job as not printed

    bool hasDefaultPrinter() const override { return available; }
    void setFontName(const QString& name) override { font_ = name; }
    void setFontSize(int points) override { size_ = points; }
    void setFontBold(bool bold) override { bold_ = bold; }
    void setCurrentX(int twips) override { x_ = twips; }
    void setCurrentY(int twips) override { y_ = twips; }
    int currentX() const override { return x_; }
    int currentY() const override { return y_; }
    void printLine(const QString& text) override;
    void printEmptyLine() override;
    int textWidth(const QString& text) override { return static_cast<int>(text.size()) * size_ * 12; }
    bool endDoc() override;

    int lineHeight() const { return size_ * 23; }
    const std::vector<PrintedLine>& lines() const { return lines_; }
    // The printed (not empty) lines' texts.
    std::vector<QString> texts() const;
    int docsEnded() const { return docsEnded_; }

private:
    std::vector<PrintedLine> lines_;
    QString font_;
    int size_ = 10;
    bool bold_ = false;
    int x_ = 0;
    int y_ = 0;
    int docsEnded_ = 0;
};

} // namespace v40::test
