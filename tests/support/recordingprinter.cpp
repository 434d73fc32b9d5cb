/*
 * Records each printed line with the current font and pen position, then moves the pen to the
 * start of the next line; endDoc counts the documents and returns the pen to the top.
 */
#include "support/recordingprinter.h"

namespace v40::test {

RecordingPrinter::RecordingPrinter()
{
    setPrinter(this);
}

RecordingPrinter::~RecordingPrinter()
{
    setPrinter(nullptr);
}

void RecordingPrinter::printLine(const QString& text)
{
    // The open document is one past those already ended, so before any endDoc the lines belong to
    // document 1.
    lines_.push_back({text, false, x_, y_, font_, size_, bold_, docsEnded_ + 1});
    x_ = 0;
    y_ += lineHeight();
}

void RecordingPrinter::printEmptyLine()
{
    lines_.push_back({QString(), true, x_, y_, font_, size_, bold_, docsEnded_ + 1});
    x_ = 0;
    y_ += lineHeight();
}

bool RecordingPrinter::endDoc()
{
    ++docsEnded_;
    x_ = 0;
    y_ = 0;
    return !failJob;
}

std::vector<QString> RecordingPrinter::texts() const
{
    std::vector<QString> out;
    for (const PrintedLine& l : lines_)
        if (!l.empty)
            out.push_back(l.text);
    return out;
}

} // namespace v40::test
