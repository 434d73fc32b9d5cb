#include "platform/midisender.h"

#include <chrono>

namespace v40 {

int64_t MidiClockMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

MidiSender::MidiSender(WriteFn write, FaultFn fault)
    : write_(std::move(write))
    , fault_(std::move(fault))
    , thread_([this] { run(); })
{
}

MidiSender::~MidiSender()
{
    closeAndDrain();
}

MidiTicket MidiSender::push(MidiMsgKind kind, const QByteArray& bytes, const MidiValueTag& tag)
{
    MidiTicket ticket = 0;
    {
        std::lock_guard lock(mutex_);
        ticket = queue_.push(MidiClockMicros(), kind, bytes, tag);
    }
    wake_.notify_one();
    return ticket;
}

void MidiSender::wake()
{
    {
        std::lock_guard lock(mutex_); // no wake-up lost between a look and the wait
    }
    wake_.notify_one();
}

void MidiSender::takeFault()
{
    if (!fault_)
        return;
    const MidiOutputFault fault = fault_();
    // An output that stopped taking data has failed as a whole and said so once: what comes
    // after it (its destination going too) is not reported again.
    if (fault.gone != 0 && !queue_.stopped()) {
        queue_.abort(fault.gone);
        gone_ = fault.gone;
    }
    if (fault.stalled != 0)
        queue_.stop(fault.stalled, fault.stalledLong ? MidiMsgKind::Long : MidiMsgKind::Short);
    if (fault.longDamaged != 0)
        queue_.failLeaving(MidiMsgKind::Long, fault.longDamaged);
}

int MidiSender::gone()
{
    std::lock_guard lock(mutex_);
    takeFault();
    return gone_;
}

MidiSendFailures MidiSender::takeFailures()
{
    std::lock_guard lock(mutex_);
    takeFault();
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
    takeFault();
    return queue_.pendingMicros(MidiClockMicros());
}

MidiTicketState MidiSender::ticketState(MidiTicket ticket)
{
    std::lock_guard lock(mutex_);
    takeFault();
    return queue_.ticketState(ticket, MidiClockMicros());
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
        takeFault();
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
            // A fault met during a failed write (the output stopped taking data) is the
            // failure to report, not the write's own result.
            if (result != 0)
                takeFault();
            queue_.written(step.piece, result);
            break;
        }
        }
    }
}

} // namespace v40
