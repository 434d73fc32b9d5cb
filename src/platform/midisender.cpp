#include "platform/midisender.h"

#include <chrono>

namespace v40 {

int64_t MidiClockMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

MidiSender::MidiSender(WriteFn write)
    : write_(std::move(write))
    , thread_([this] { run(); })
{
}

MidiSender::~MidiSender()
{
    closeAndDrain();
}

void MidiSender::push(MidiMsgKind kind, const QByteArray& bytes)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push(MidiClockMicros(), kind, bytes);
    }
    wake_.notify_one();
}

MidiSendFailures MidiSender::takeFailures()
{
    std::lock_guard lock(mutex_);
    return queue_.takeFailures();
}

int64_t MidiSender::queuedBytes()
{
    std::lock_guard lock(mutex_);
    return queue_.queuedBytes();
}

int64_t MidiSender::pendingMicros()
{
    std::lock_guard lock(mutex_);
    return queue_.pendingMicros(MidiClockMicros());
}

MidiSendFailures MidiSender::closeAndDrain()
{
    {
        std::lock_guard lock(mutex_);
        queue_.close(MidiClockMicros());
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    return takeFailures();
}

void MidiSender::run()
{
    using namespace std::chrono;
    std::unique_lock lock(mutex_);
    for (;;) {
        const MidiQueueStep step = queue_.next(MidiClockMicros());
        switch (step.kind) {
        case MidiQueueStep::Finished:
            return;
        case MidiQueueStep::Idle:
            wake_.wait(lock);
            break;
        case MidiQueueStep::WaitUntil:
            wake_.wait_until(lock, steady_clock::time_point(microseconds(step.untilMicros)));
            break;
        case MidiQueueStep::Write: {
            lock.unlock();
            const int result = write_(step.piece);
            lock.lock();
            queue_.written(step.piece, result);
            break;
        }
        }
    }
}

} // namespace v40
