#pragma once
// The sender thread of one open MIDI output: runs a MidiOutQueue on the steady clock and
// writes its pieces to the device, so the window thread only queues and never waits for the
// wire. The sender owns the output: closing drains the queue (see midioutqueue.h), waits for
// it, closes the output and destroys it, so nothing reaches an output after its close.
#include "platform/midibackend.h"
#include "platform/midioutqueue.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace v40 {

// Microseconds on the steady clock the senders pace with.
int64_t MidiClockMicros();

class MidiSender {
public:
    explicit MidiSender(std::unique_ptr<MidiBackendOutput> output);
    // Closes like close() when still open.
    ~MidiSender();
    MidiSender(const MidiSender&) = delete;
    MidiSender& operator=(const MidiSender&) = delete;

    // Queues a message (see MidiOutQueue::push) and returns its ticket.
    MidiTicket push(MidiMsgKind kind, const QByteArray& bytes, const MidiValueTag& tag = {});
    // Makes the sender look at the device's faults now (any thread).
    void wake();
    // The MidiResult code of a destination that is gone (nothing queued reaches it any more),
    // 0 while it is there.
    int gone();
    MidiSendFailures takeFailures();
    int64_t queuedBytes();
    // MidiOutQueue::pendingMicros at the steady clock's now.
    int64_t pendingMicros();
    // MidiOutQueue::ticketState at the steady clock's now.
    MidiTicketState ticketState(MidiTicket ticket, MidiTicket after = MidiNoTicket);

    // Lets the queue drain within its deadline, stops the thread, waits (within a bound) for
    // the output to settle what was written, then closes the output and destroys it. Returns
    // the output's close result; the failures not taken yet, including those met while
    // draining, are added to `failures` (a kind's first failure is kept). Once closed, the
    // sender answers as an output with nothing queued.
    int close(MidiSendFailures& failures);

    // How long close() waits for the output to settle the pieces written, once the queue has
    // drained: longer than an output takes to find its server stalled.
    static constexpr int64_t SettleWaitMicros = 1500000;
    // While pieces written are not settled, or the output wants it (MidiBackendOutput::wantsLooks),
    // the sender looks at the output's faults at least this often, also with nothing queued: an output finds a stall (its server took nothing
    // for a while) only when it is looked at, and nothing else may look soon (the window that
    // sent may not watch, and no further message may come).
    static constexpr int64_t FaultLookMicros = 50000;

private:
    void run();
    // Takes what the output learnt (its faults, the pieces it settled) into the queue. Called
    // with the mutex held.
    void takeFault();

    std::unique_ptr<MidiBackendOutput> output_; // null once closed
    int gone_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    MidiOutQueue queue_;
    std::thread thread_;
};

} // namespace v40
