#include "platform/midisender.h"

#include <algorithm>
#include <chrono>

namespace v40 {

int64_t MidiClockMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

MidiSender::MidiSender(std::unique_ptr<MidiBackendOutput> output)
    : output_(std::move(output))
{
    output_->setFaultListener([this] { wake(); });
    thread_ = std::thread([this] { run(); });
}

MidiSender::~MidiSender()
{
    MidiSendFailures ignored;
    close(ignored);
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
    if (!output_)
        return;
    // What settled is taken before the faults: a stall fails only what had not.
    queue_.settled(output_->settledPieces(queue_.writtenPieces()));
    const MidiOutputFault fault = output_->takeFault();
    if (fault.gone != 0 && gone_ == 0) {
        queue_.abort(fault.gone);
        gone_ = fault.gone;
    }
    if (fault.stalled != 0)
        queue_.stall(fault.stalled, fault.stalledThrough, fault.stalledPlayed);
    if (fault.longDamaged != 0)
        queue_.failLeaving(MidiMsgKind::Long, fault.longDamaged);
    if (fault.gone != 0 || fault.stalled != 0 || fault.longDamaged != 0)
        wake_.notify_one(); // the sender thread drops what failed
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

MidiTicketState MidiSender::ticketState(MidiTicket ticket, MidiTicket after)
{
    std::lock_guard lock(mutex_);
    takeFault();
    return queue_.ticketState(ticket, MidiClockMicros(), after);
}

int MidiSender::close(MidiSendFailures& failures)
{
    {
        std::lock_guard lock(mutex_);
        queue_.close(MidiClockMicros());
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    std::unique_ptr<MidiBackendOutput> output;
    {
        std::unique_lock lock(mutex_);
        // What was written is known to have arrived once the output settles it; a server
        // that stops meanwhile is found by the output itself (a stall), well within the wait.
        const int64_t until = MidiClockMicros() + SettleWaitMicros;
        for (;;) {
            takeFault();
            if (!output_ || queue_.unsettledPieces() == 0)
                break;
            if (MidiClockMicros() >= until) {
                // Not known to have arrived: the long data fails; short messages were taken.
                queue_.stall(MidiErrNotReady, queue_.writtenPieces(), queue_.writtenPieces());
                break;
            }
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lock.lock();
        }
        output = std::move(output_);
    }
    int result = MidiOk;
    if (output) {
        output->setFaultListener(nullptr);
        result = output->close();
        output.reset();
    }
    std::lock_guard lock(mutex_);
    const MidiSendFailures met = queue_.takeFailures();
    if (failures.shortResult == 0)
        failures.shortResult = met.shortResult;
    if (failures.longResult == 0)
        failures.longResult = met.longResult;
    failures.shortRefused = failures.shortRefused || met.shortRefused;
    failures.longRefused = failures.longRefused || met.longRefused;
    return result;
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
            if (queue_.unsettledPieces() > 0 || output_->wantsLooks())
                wake_.wait_for(lock, microseconds(FaultLookMicros));
            else
                wake_.wait(lock);
            break;
        case MidiQueueStep::WaitUntil: {
            int64_t until = step.untilMicros;
            if (queue_.unsettledPieces() > 0 || output_->wantsLooks())
                until = std::min(until, MidiClockMicros() + FaultLookMicros);
            wake_.wait_until(lock, steady_clock::time_point(microseconds(until)));
            break;
        }
        case MidiQueueStep::Write: {
            MidiBackendOutput* output = output_.get(); // kept until this thread has ended
            lock.unlock();
            const int result = output->write(step.piece);
            lock.lock();
            // A fault met during a failed write (the output stopped taking data) is the
            // failure to report, not the write's own result.
            if (result != 0)
                takeFault();
            queue_.written(step.piece, result);
            // Thru the output passed on beside the piece (after a long message) takes the wire.
            if (const int64_t thru = output->takeThruBytes())
                queue_.occupyWire(MidiClockMicros(), thru);
            break;
        }
        }
    }
}

} // namespace v40
