#pragma once
// Test double of the timer engine: a clock that moves only when the test advances it, so
// multi-step commands run their ticks in order without real time passing.
#include "platform/commandtimer.h"

#include <cstdint>
#include <map>

namespace v40::test {

class ManualTimerEngine : public TimerEngine {
public:
    // Installs itself for timers created during its lifetime.
    ManualTimerEngine();
    ~ManualTimerEngine() override;

    void start(CommandTimer* timer, int intervalMs) override;
    void stop(CommandTimer* timer) override;

    // Moves the clock forward by ms, ticking every timer that falls due on the way, in time
    // order (timers due at the same moment in the order they were started).
    void advance(int64_t ms);
    // Ticks every running timer until none is left or `limitMs` has passed; returns the time
    // that passed.
    int64_t runUntilIdle(int64_t limitMs = 600000);

    int64_t now() const { return now_; }
    bool isRunning(const CommandTimer* timer) const;
    int runningCount() const { return static_cast<int>(due_.size()); }

private:
    struct Due {
        int64_t at;
        int interval;
        uint64_t order;
    };
    std::map<CommandTimer*, Due> due_;
    int64_t now_ = 0;
    uint64_t nextOrder_ = 0;
};

} // namespace v40::test
