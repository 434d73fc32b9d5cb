#pragma once
// Waits in tests for what another thread (a sender, a server's cycle) brings about.
#include <QElapsedTimer>
#include <chrono>
#include <thread>

namespace v40::test {

// Waits up to `ms` for `done`, looking every millisecond; done() at the end.
template <typename Pred>
bool WaitFor(Pred done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace v40::test
