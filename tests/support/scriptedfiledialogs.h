#pragma once
// Test double of the file-dialog layer: records every request and answers from a script, as
// a user would: a chosen path with the filter and read-only box left at closing, or Cancel.
#include "platform/filedialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace v40::test {

class ScriptedFileDialogs : public FileDialogs {
public:
    // Installs itself for the lifetime of the object.
    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;

    // The next dialog answers `path`. A filter index of 0 keeps the request's filter; a
    // read-only state left out keeps the box as the request started it (always false for
    // Save).
    void queueChoice(const QString& path, int filterIndex = 0, std::optional<bool> readOnly = {});
    // The next dialog is cancelled, with the filter left at `filterIndex` (0: the request's).
    // Once the script is used up, every dialog is cancelled.
    void queueCancel(int filterIndex = 0);
    // While the next dialog is open, `meanwhile` runs before it answers: what the dialog's
    // own event loop runs while the user chooses (timers falling due, another window's ticks).
    void whileNextOpen(std::function<void()> meanwhile);

    FileDialogResult open(const OpenRequest& request) override;
    FileDialogResult save(const SaveRequest& request) override;

    const std::vector<OpenRequest>& openRequests() const { return opens_; }
    const std::vector<SaveRequest>& saveRequests() const { return saves_; }
    // Dialogs shown so far, Open and Save together.
    int shown() const { return static_cast<int>(opens_.size() + saves_.size()); }

private:
    struct Answer {
        bool accepted;
        QString path;
        int filterIndex;
        std::optional<bool> readOnly;
    };
    FileDialogResult answer(const FileDialogRequest& request, bool readOnlyAtStart);

    std::deque<Answer> answers_;
    std::function<void()> meanwhile_;
    std::vector<OpenRequest> opens_;
    std::vector<SaveRequest> saves_;
};

} // namespace v40::test
