#pragma once
// The message boxes of a benchmark, which runs without anyone to answer them: a box would
// wait for a click, so its text goes to the error output instead and it counts as answered OK.
#include "platform/messageboxes.h"

#include <cstdio>

namespace v40 {

class PrintedBoxes : public MessageBoxes {
public:
    int show(int, const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(title), qPrintable(text));
        return AnswerOk;
    }
    void setBusyPointer(bool) override {}
};

} // namespace v40
