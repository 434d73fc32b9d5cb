/*
 * Checks CommandTimer, which calls its tick handler each time its interval passes while it is
 * enabled. On the manual clock, the tests check how enabling, disabling and changing the interval
 * keep or restart the countdown, including from inside the handler. On the real event loop, they
 * check that a tick comes, and never before the whole interval has passed.
 */
#include "platform/commandtimer.h"
#include "support/manualtimerengine.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

using v40::CommandTimer;
using v40::test::ManualTimerEngine;

namespace {

struct TimerFixture : ::testing::Test {
    ManualTimerEngine clock;
    std::vector<int64_t> ticks;
    // Each tick records the manual clock's time, in the units the tests advance it by, with an
    // interval of 100.
    CommandTimer timer{[this] { ticks.push_back(clock.now()); }, 100};
};

} // namespace

TEST_F(TimerFixture, RepeatsWhileEnabled)
{
    timer.setEnabled(true);
    clock.advance(350);
    // 350 covers three whole intervals; the 50 left over fire nothing.
    EXPECT_EQ(ticks, (std::vector<int64_t>{100, 200, 300}));
    timer.setEnabled(false);
    clock.advance(1000);
    EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(TimerFixture, HandlerThatDisablesFirstTicksOnce)
{
    timer.setOnTick([this] {
        timer.setEnabled(false);
        ticks.push_back(clock.now());
    });
    timer.setEnabled(true);
    clock.advance(1000);
    // The handler disables the timer before anything else, so the tick at 100 is the only one in
    // 1000.
    EXPECT_EQ(ticks, (std::vector<int64_t>{100}));
}

TEST_F(TimerFixture, EnablingAnEnabledTimerKeepsItsCountdown)
{
    timer.setEnabled(true);
    clock.advance(60);
    timer.setEnabled(true);
    clock.advance(40);
    // The second enable at 60 keeps the countdown begun at 0, so the tick still falls at 100.
    EXPECT_EQ(ticks, (std::vector<int64_t>{100}));
}

TEST_F(TimerFixture, ReEnablingStartsAFullInterval)
{
    timer.setEnabled(true);
    clock.advance(60);
    timer.setEnabled(false);
    timer.setEnabled(true);
    clock.advance(99);
    EXPECT_TRUE(ticks.empty());
    clock.advance(1);
    // Disabling and enabling at 60 starts a full 100 from there: nothing at 159, a tick at 160.
    EXPECT_EQ(ticks, (std::vector<int64_t>{160}));
}

TEST_F(TimerFixture, ChangingTheIntervalRestartsAnEnabledTimer)
{
    timer.setEnabled(true);
    clock.advance(60);
    timer.setInterval(1000);
    clock.advance(999);
    EXPECT_TRUE(ticks.empty());
    clock.advance(1);
    // The new interval counts from the change at 60: 60 + 1000 = 1060.
    EXPECT_EQ(ticks, (std::vector<int64_t>{1060}));
}

TEST_F(TimerFixture, SettingTheSameIntervalKeepsTheCountdown)
{
    timer.setEnabled(true);
    clock.advance(60);
    timer.setInterval(100);
    clock.advance(40);
    EXPECT_EQ(ticks, (std::vector<int64_t>{100}));
}

TEST_F(TimerFixture, IntervalZeroNeverTicks)
{
    timer.setInterval(0);
    timer.setEnabled(true);
    clock.advance(100000);
    EXPECT_TRUE(ticks.empty());
    // Interval 0 leaves the timer enabled but idle; setting 10 at time 100000 arms it from there,
    // giving 100010.
    EXPECT_TRUE(timer.isEnabled());
    timer.setInterval(10);
    clock.advance(10);
    EXPECT_EQ(ticks, (std::vector<int64_t>{100010}));
}

TEST_F(TimerFixture, IntervalChangedInsideTheTickRearmsFromThere)
{
    // The pattern of multi-step transfers: each tick re-arms the timer with the next pause.
    timer.setOnTick([this] {
        timer.setEnabled(false);
        ticks.push_back(clock.now());
        if (ticks.size() < 3) {
            timer.setInterval(1000);
            timer.setEnabled(true);
        }
    });
    timer.setInterval(20);
    timer.setEnabled(true);
    clock.advance(5000);
    // A tick at 20, then one 1000 after each re-arm, at 1020 and 2020; the third tick leaves the
    // timer disabled.
    EXPECT_EQ(ticks, (std::vector<int64_t>{20, 1020, 2020}));
}

TEST(CommandTimerQt, TicksOnTheEventLoop)
{
    int ticks = 0;
    CommandTimer timer;
    timer.setOnTick([&] {
        timer.setEnabled(false);
        ++ticks;
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    QElapsedTimer elapsed;
    elapsed.start();
    // Events are processed until the first tick or 5 seconds, so a timer that never fires fails
    // the case rather than hanging it.
    while (ticks == 0 && elapsed.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(ticks, 1);
}

TEST(CommandTimerQt, NeverTicksBeforeItsInterval)
{
    // The windows' steps, re-armed on each tick as a transfer's pauses are: each tick comes
    // once the whole interval has passed since the timer was enabled, never before (the
    // toolkit's default timers may come up to 5 % early).
    constexpr int Interval = 40;
    constexpr int Ticks = 30;
    QElapsedTimer sinceEnabled;
    std::vector<qint64> waited;
    CommandTimer timer;
    timer.setOnTick([&] {
        timer.setEnabled(false);
        waited.push_back(sinceEnabled.nsecsElapsed());
        if (static_cast<int>(waited.size()) < Ticks) {
            // Off the millisecond grid, as a tick comes amid other work.
            QElapsedTimer work;
            work.start();
            // Busy-waits a varying part of 3 ms before re-enabling: 7919 ns after the first tick,
            // 15838 ns after the second.
            while (work.nsecsElapsed() < static_cast<qint64>(waited.size() * 7919 % 3000000)) {
            }
            // The clock restarts just before enabling, so each wait is measured from the enable
            // itself.
            sinceEnabled.start();
            timer.setEnabled(true);
        }
    });
    timer.setInterval(Interval);
    sinceEnabled.start();
    timer.setEnabled(true);
    QElapsedTimer elapsed;
    elapsed.start();
    while (static_cast<int>(waited.size()) < Ticks && elapsed.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(static_cast<int>(waited.size()), Ticks);
    for (const qint64 ns : waited)
        EXPECT_GE(ns, qint64(Interval) * 1000000);
}
