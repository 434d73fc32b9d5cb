/*
 * Records each Open or Save request, then answers it from the front of a queue of scripted choices
 * and cancels. A pending meanwhile callback runs first, for that one dialog only.
 */
#include "support/scriptedfiledialogs.h"

#include <utility>

namespace v40::test {

ScriptedFileDialogs::ScriptedFileDialogs()
{
    setFileDialogs(this);
}

ScriptedFileDialogs::~ScriptedFileDialogs()
{
    setFileDialogs(nullptr);
}

void ScriptedFileDialogs::queueChoice(const QString& path, int filterIndex, std::optional<bool> readOnly)
{
    answers_.push_back({true, path, filterIndex, readOnly});
}

void ScriptedFileDialogs::queueCancel(int filterIndex)
{
    answers_.push_back({false, {}, filterIndex, {}});
}

void ScriptedFileDialogs::whileNextOpen(std::function<void()> meanwhile)
{
    meanwhile_ = std::move(meanwhile);
}

FileDialogResult ScriptedFileDialogs::open(const OpenRequest& request)
{
    opens_.push_back(request);
    return answer(request, request.readOnly);
}

FileDialogResult ScriptedFileDialogs::save(const SaveRequest& request)
{
    saves_.push_back(request);
    return answer(request, false);
}

FileDialogResult ScriptedFileDialogs::answer(const FileDialogRequest& request, bool readOnlyAtStart)
{
    // exchange empties the callback before calling it, so it runs once, and a dialog the callback
    // itself opens finds no callback.
    if (meanwhile_)
        std::exchange(meanwhile_, {})();
    // Once the script is used up the answer is a cancel with filter 0, which falls back to the
    // request's filter.
    Answer next{false, {}, 0, {}};
    if (!answers_.empty()) {
        next = answers_.front();
        answers_.pop_front();
    }
    FileDialogResult result;
    result.accepted = next.accepted;
    result.path = next.accepted ? next.path : QString();
    result.filterIndex = next.filterIndex != 0 ? next.filterIndex : request.filterIndex;
    // Save passes false here, so an answer that leaves the read-only state out reports false for
    // Save.
    result.readOnly = next.readOnly.value_or(readOnlyAtStart);
    return result;
}

} // namespace v40::test
