#pragma once
// Test double of the message-box layer: records every box and answers from a script.
#include "platform/messageboxes.h"

#include <QString>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace v40::test {

struct ShownBox {
    int style;
    QString title;
    QString text;
};

class RecordingMessageBoxes : public MessageBoxes {
public:
    // Installs itself for the lifetime of the object.
    RecordingMessageBoxes();
    ~RecordingMessageBoxes() override;

    int show(int style, const QString& title, const QString& text) override;
    void setBusyPointer(bool busy) override { busy_ = busy; }

    // Answers for the next boxes, in order; once used up a box answers OK for style 48,
    // otherwise `defaultAnswer`.
    void queueAnswers(std::initializer_list<int> answers) { answers_.insert(answers_.end(), answers); }
    int defaultAnswer = AnswerYes;
    // While the next box is up, `meanwhile` runs before it answers: what the box's own event
    // loop runs while the user reads it (timers falling due, another window's ticks).
    void whileNextShown(std::function<void()> meanwhile) { meanwhile_ = std::move(meanwhile); }

    const std::vector<ShownBox>& shown() const { return shown_; }
    void clear() { shown_.clear(); }
    bool busy() const { return busy_; }

private:
    std::vector<ShownBox> shown_;
    std::deque<int> answers_;
    std::function<void()> meanwhile_;
    bool busy_ = false;
};

} // namespace v40::test
