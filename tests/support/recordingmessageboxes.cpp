/*
 * Records each box and runs a waiting meanwhile hook once. It then answers from the queue, or with
 * OK for MsgOkExclamation and defaultAnswer otherwise.
 */
#include "support/recordingmessageboxes.h"

namespace v40::test {

RecordingMessageBoxes::RecordingMessageBoxes()
{
    setMessageBoxes(this);
}

RecordingMessageBoxes::~RecordingMessageBoxes()
{
    setMessageBoxes(nullptr);
}

int RecordingMessageBoxes::show(int style, const QString& title, const QString& text)
{
    shown_.push_back({style, title, text});
    if (meanwhile_)
        std::exchange(meanwhile_, {})();
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return style == MsgOkExclamation ? AnswerOk : defaultAnswer;
}

} // namespace v40::test
