#pragma once
// The wait of a window's transfers for their data to leave the output. A send returns as
// soon as its data is queued (the output's sender paces it at the wire rate), so a window
// that shows a status text around a transfer and records the file as loaded at its end
// hands that end over here. Each transfer keeps the mark of the last message queued when it
// was handed over (MidiTxLastMark) and is looked at every 100 ms: the status text stays while
// its data leaves, whatever cleared it meanwhile, and the window's `ended` runs on the first
// tick that finds the data gone, or a System Exclusive failure at or before it (shown at once
// by that tick, as a failure of the window's own command). The window keeps each command's
// phase in its own timer; `ended` ends the command of the transfer named, which asks
// LeftWhole whether its file is loaded.
#include "midi/midisend.h"
#include "platform/commandtimer.h"

#include <functional>
#include <memory>
#include <vector>

namespace v40 {

class TxDataWait {
public:
    // How often a waiting window looks, in ms.
    static constexpr int PollMs = 100;

    // `ended(id)` runs once for each transfer whose data has left or failed.
    explicit TxDataWait(std::function<void(int id)> ended);
    // A window with one transfer (id 0).
    explicit TxDataWait(std::function<void()> ended);
    // A watch of what a window sent that no command waits for (ChildWindow::WatchSentData):
    // it looks until the data has left, also once a System Exclusive failure up to its mark
    // has been shown (one of an earlier dump, say), so that a short message of it failing
    // later is shown then too, not at the next send.
    static std::unique_ptr<TxDataWait> SentWatch();

    // Before the first send of transfer `id`: what is queued from now on is the transfer's,
    // so a failure of data queued before (another window's dump, say, which stopped nothing)
    // is not the transfer's. A transfer that was not started so counts every failure up to
    // its last message.
    void Starting(int id);
    void Starting() { Starting(0); }
    // After the sends of transfer `id` (a number the window gives each of its commands): the
    // data queued so far is the transfer's. False when its fate is known already (it has all
    // left, or it failed and the failure has been shown): the caller ends its command at
    // once. Otherwise shows the status text `status` (StatusMsg code; 0 shows none) and keeps
    // it shown until `ended` runs, and returns true.
    bool Leaving(int id, int status);
    bool Leaving(int status) { return Leaving(0, status); }
    // Whether the data of transfer `id` has left whole: false while it leaves, after a
    // failure, and for a transfer never handed over.
    bool LeftWhole(int id = 0) const;
    bool Waiting(int id) const;
    bool Waiting() const { return timer_.isEnabled(); }
    // No more looking (the window unloads): no `ended` runs any more.
    void Stop();

private:
    struct Transfer {
        int id = 0;
        MidiTxMark mark;
        MidiTxMark start; // the mark before its first send (Starting), none when not given
        bool started = false;
        int status = 0;
        bool waiting = false;
        MidiTxFate fate = MidiTxFate::Leaving;
    };
    void Tick();
    Transfer& Of(int id);
    // Whether `t` is still looked at after its fate was asked.
    bool StillWaiting(const Transfer& t) const;

    CommandTimer timer_;
    std::function<void(int)> ended_;
    std::vector<Transfer> transfers_;
    int stops_ = 0;
    bool untilLeft_ = false; // a SentWatch
};

} // namespace v40
