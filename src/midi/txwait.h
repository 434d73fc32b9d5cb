#pragma once
// The wait of a window's transfers for their data to leave the output. A send returns as
// soon as its data is queued (the output's sender paces it at the wire rate), so a window
// that shows a status text around a transfer and records the file as loaded at its end
// hands that end over here: the status text stays while the data leaves, whatever cleared
// it meanwhile, and the window's `left` runs on the first tick (every 100 ms) that finds
// everything gone (MidiOutDrained). The window keeps each command's phase in its own timer;
// `left` ends the commands whose phase says they were waiting.
#include "platform/commandtimer.h"

#include <functional>

namespace v40 {

class TxDataWait {
public:
    // How often a waiting window looks, in ms.
    static constexpr int PollMs = 100;

    explicit TxDataWait(std::function<void()> left);

    // After a send: false when everything has left already (the caller ends its command at
    // once); otherwise shows the status text `status` (StatusMsg code) and keeps it shown
    // until `left` runs, and returns true.
    bool Leaving(int status);
    bool Waiting() const { return timer_.isEnabled(); }
    // No more looking (the window unloads).
    void Stop() { timer_.setEnabled(false); }

private:
    void Tick();

    CommandTimer timer_;
    std::function<void()> left_;
    int status_ = 0;
};

} // namespace v40
