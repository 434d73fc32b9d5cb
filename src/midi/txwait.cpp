/*
 * Keeps a list of a window's transfers by id and checks their fate on a timer. Leaving records the
 * transfer's last queued mark, and when the fate is still open it turns on the timer. Each Tick
 * asks the fate of every waiting transfer again. It ends those that are settled through `ended`,
 * and keeps the status text of the first transfer still waiting. Stop and the stops_ counter keep
 * callbacks from running once the window unloads.
 */
#include "midi/txwait.h"

#include "base/messages.h"

#include <algorithm>

namespace v40 {

TxDataWait::TxDataWait(std::function<void(int id)> ended)
    : ended_(std::move(ended))
{
    timer_.setInterval(PollMs);
    timer_.setOnTick([this] { Tick(); });
}

// Every id ends the one transfer, and a null callback is skipped on each end.
TxDataWait::TxDataWait(std::function<void()> ended)
    : TxDataWait([ended = std::move(ended)](int) {
          if (ended)
              ended();
      })
{
}

std::unique_ptr<TxDataWait> TxDataWait::SentWatch()
{
    // A null `ended`, so the watch only looks, and untilLeft_ keeps a shown failure waiting until
    // its data has left.
    auto watch = std::make_unique<TxDataWait>(std::function<void()>{});
    watch->untilLeft_ = true;
    return watch;
}

bool TxDataWait::StillWaiting(const Transfer& t) const
{
    if (t.fate == MidiTxFate::Leaving)
        return true;
    return untilLeft_ && t.fate == MidiTxFate::Failed && !MidiTxLeftOf(t.mark);
}

TxDataWait::Transfer& TxDataWait::Of(int id)
{
    // Finds the transfer or appends a new one. The reference stays valid only until the next
    // append to transfers_.
    const auto it = std::find_if(transfers_.begin(), transfers_.end(), [id](const Transfer& t) { return t.id == id; });
    if (it != transfers_.end())
        return *it;
    Transfer t;
    t.id = id;
    transfers_.push_back(t);
    return transfers_.back();
}

void TxDataWait::Starting(int id)
{
    Transfer& t = Of(id);
    t.start = MidiTxLastMark();
    t.started = true;
}

bool TxDataWait::Leaving(int id, int status)
{
    Transfer& t = Of(id);
    t.mark = MidiTxLastMark();
    // Only on the same output can the start ticket bound the failures counted; on another output
    // every failure up to the mark counts.
    if (t.started && t.start.output == t.mark.output)
        t.mark.after = t.start.ticket;
    t.started = false;
    t.status = status;
    t.fate = MidiTxFateOf(t.mark);
    t.waiting = StillWaiting(t);
    if (!t.waiting)
        return false;
    // The transfer that started last shows its text.
    std::rotate(transfers_.begin(), transfers_.begin() + (&t - transfers_.data()), transfers_.end());
    if (status != 0)
        StatusMsg(status);
    timer_.setEnabled(true);
    return true;
}

bool TxDataWait::LeftWhole(int id) const
{
    const auto it = std::find_if(transfers_.begin(), transfers_.end(), [id](const Transfer& t) { return t.id == id; });
    return it != transfers_.end() && !it->waiting && it->fate == MidiTxFate::Left;
}

bool TxDataWait::Waiting(int id) const
{
    const auto it = std::find_if(transfers_.begin(), transfers_.end(), [id](const Transfer& t) { return t.id == id; });
    return it != transfers_.end() && it->waiting;
}

void TxDataWait::Stop()
{
    ++stops_;
    timer_.setEnabled(false);
    for (Transfer& t : transfers_)
        t.waiting = false;
}

void TxDataWait::Tick()
{
    std::vector<int> ended;
    const Transfer* shown = nullptr;
    for (Transfer& t : transfers_) {
        if (!t.waiting)
            continue;
        t.fate = MidiTxFateOf(t.mark);
        if (StillWaiting(t)) {
            // Keeps the first waiting transfer in list order, the one Leaving last moved to the
            // front.
            shown = shown ? shown : &t;
            continue;
        }
        t.waiting = false;
        ended.push_back(t.id);
    }
    if (!shown)
        timer_.setEnabled(false);
    else if (shown->status != 0)
        StatusMsg(shown->status);
    // If an `ended` call runs Stop, stops_ changes and the remaining ids are dropped.
    const int stops = stops_;
    for (const int id : ended) {
        if (!ended_ || stops_ != stops)
            break; // the window unloaded at the end of another transfer
        ended_(id);
    }
}

} // namespace v40
