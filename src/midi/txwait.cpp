#include "midi/txwait.h"

#include "base/messages.h"
#include "midi/midisend.h"

namespace v40 {

TxDataWait::TxDataWait(std::function<void()> left)
    : left_(std::move(left))
{
    timer_.setInterval(PollMs);
    timer_.setOnTick([this] { Tick(); });
}

bool TxDataWait::Leaving(int status)
{
    if (MidiOutDrained())
        return false;
    status_ = status;
    StatusMsg(status_);
    timer_.setEnabled(true);
    return true;
}

void TxDataWait::Tick()
{
    if (!MidiOutDrained()) {
        StatusMsg(status_);
        return;
    }
    timer_.setEnabled(false);
    if (left_)
        left_();
}

} // namespace v40
