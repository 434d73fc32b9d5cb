#include "platform/commandtimer.h"

#include <QPointer>
#include <QTimer>
#include <memory>
#include <unordered_map>

namespace v40 {

namespace {

// One QTimer per running command timer, on the window thread's event loop. The timers are
// precise: the toolkit's default coarse timers may fire up to 5 % early, and the windows' steps
// (the pauses between style groups among them) are never to come before their interval.
class QtTimerEngine : public TimerEngine {
public:
    void start(CommandTimer* timer, int intervalMs) override
    {
        QTimer*& qt = timers_[timer];
        if (!qt) {
            qt = new QTimer;
            qt->setTimerType(Qt::PreciseTimer);
            QObject::connect(qt, &QTimer::timeout, [timer] { timer->tick(); });
        }
        qt->start(intervalMs);
    }

    void stop(CommandTimer* timer) override
    {
        auto it = timers_.find(timer);
        if (it == timers_.end())
            return;
        // The tick handler may be running on this very QTimer: delete it later.
        it->second->stop();
        it->second->deleteLater();
        timers_.erase(it);
    }

private:
    std::unordered_map<CommandTimer*, QTimer*> timers_;
};

TimerEngine* installedEngine = nullptr;

} // namespace

TimerEngine& timerEngine()
{
    static QtTimerEngine qtEngine;
    return installedEngine ? *installedEngine : qtEngine;
}

void setTimerEngine(TimerEngine* engine)
{
    installedEngine = engine;
}

CommandTimer::CommandTimer(std::function<void()> onTick, int intervalMs)
    : engine_(&timerEngine()), onTick_(std::move(onTick)), interval_(intervalMs)
{
}

CommandTimer::~CommandTimer()
{
    engine_->stop(this);
}

void CommandTimer::setOnTick(std::function<void()> onTick)
{
    onTick_ = std::move(onTick);
}

void CommandTimer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    restartCountdown();
}

void CommandTimer::setInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    if (enabled_)
        restartCountdown();
}

void CommandTimer::tick()
{
    if (enabled_ && interval_ > 0 && onTick_)
        onTick_();
}

void CommandTimer::restartCountdown()
{
    if (enabled_ && interval_ > 0)
        engine_->start(this, interval_);
    else
        engine_->stop(this);
}

} // namespace v40
