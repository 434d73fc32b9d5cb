/*
 * Keeps each started timer's next due time in a map and runs their ticks only when advance or
 * runUntilIdle moves the clock. Starting a timer again replaces its entry. Each entry carries a
 * sequence number that breaks ties between timers due at the same moment.
 */
#include "support/manualtimerengine.h"

namespace v40::test {

ManualTimerEngine::ManualTimerEngine()
{
    setTimerEngine(this);
}

ManualTimerEngine::~ManualTimerEngine()
{
    setTimerEngine(nullptr);
}

void ManualTimerEngine::start(CommandTimer* timer, int intervalMs)
{
    due_[timer] = {now_ + intervalMs, intervalMs, nextOrder_++};
}

void ManualTimerEngine::stop(CommandTimer* timer)
{
    due_.erase(timer);
}

bool ManualTimerEngine::isRunning(const CommandTimer* timer) const
{
    return due_.count(const_cast<CommandTimer*>(timer)) != 0;
}

void ManualTimerEngine::advance(int64_t ms)
{
    const int64_t until = now_ + ms;
    for (;;) {
        auto next = due_.end();
        // The map is ordered by pointer, not by time, so the earliest entry is found by a linear
        // scan, with ties going to the lower sequence number.
        for (auto it = due_.begin(); it != due_.end(); ++it)
            if (next == due_.end() || it->second.at < next->second.at
                || (it->second.at == next->second.at && it->second.order < next->second.order))
                next = it;
        if (next == due_.end() || next->second.at > until)
            break;
        CommandTimer* timer = next->first;
        now_ = next->second.at;
        // The countdown repeats; the tick may stop or restart it.
        next->second.at += next->second.interval;
        // Renumbering puts the timer that just ticked behind any timer already due at its next
        // moment.
        next->second.order = nextOrder_++;
        timer->tick();
    }
    now_ = until;
}

int64_t ManualTimerEngine::runUntilIdle(int64_t limitMs)
{
    const int64_t start = now_;
    while (!due_.empty() && now_ - start < limitMs) {
        int64_t nextAt = INT64_MAX;
        for (const auto& [timer, due] : due_)
            nextAt = std::min(nextAt, due.at);
        advance(nextAt - now_);
    }
    return now_ - start;
}

} // namespace v40::test
