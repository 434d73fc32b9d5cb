#pragma once
// Test double of the language-dialog layer: answers from a script and counts how often the
// dialog was shown.
#include "startup/frmlingua.h"

#include <deque>

namespace v40::test {

class ScriptedLanguageDialog : public LanguageDialog {
public:
    // Installs itself for the lifetime of the object.
    ScriptedLanguageDialog() { setLanguageDialog(this); }
    ~ScriptedLanguageDialog() override { setLanguageDialog(nullptr); }

    // Answers for the next dialogs (1 Italian, 2 English, 0 closed); once used up, 0.
    void queueAnswers(std::initializer_list<int> answers) { answers_.insert(answers_.end(), answers); }

    int choose() override
    {
        ++shown_;
        if (answers_.empty())
            return 0;
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    }

    int shown() const { return shown_; }

private:
    std::deque<int> answers_;
    int shown_ = 0;
};

} // namespace v40::test
