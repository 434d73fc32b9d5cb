#pragma once
// Command timers, with the behaviour the windows' two-phase commands rely on:
// - while enabled, a timer ticks every `interval` ms (it repeats; tick handlers that want a
//   single tick disable the timer first);
// - enabling a disabled timer starts a full interval;
// - enabling an enabled timer leaves the running countdown alone;
// - changing the interval of an enabled timer restarts the countdown;
// - an interval of 0 never ticks;
// - a tick never comes before its interval has passed (the toolkit's precise timers).
// The countdown itself is kept by a TimerEngine: the Qt event loop in the program, a manual
// clock in tests (tests/support), so multi-step commands can be driven without real time.
#include <functional>

namespace v40 {

class CommandTimer;

class TimerEngine {
public:
    virtual ~TimerEngine() = default;
    // Starts (or restarts) a repeating countdown of intervalMs > 0 for the timer.
    virtual void start(CommandTimer* timer, int intervalMs) = 0;
    // Stops the timer's countdown; nothing happens when it is not running.
    virtual void stop(CommandTimer* timer) = 0;
};

// The engine new timers use: the Qt engine unless another was installed.
TimerEngine& timerEngine();
// Installs `engine` (not owned) for timers created from now on; nullptr restores Qt's.
void setTimerEngine(TimerEngine* engine);

class CommandTimer {
public:
    explicit CommandTimer(std::function<void()> onTick = {}, int intervalMs = 0);
    ~CommandTimer();
    CommandTimer(const CommandTimer&) = delete;
    CommandTimer& operator=(const CommandTimer&) = delete;

    void setOnTick(std::function<void()> onTick);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    void setInterval(int ms);

    // Called by the engine when the countdown runs out.
    void tick();

private:
    void restartCountdown();

    TimerEngine* engine_ = nullptr;
    std::function<void()> onTick_;
    int interval_ = 0;
    bool enabled_ = false;
};

} // namespace v40
