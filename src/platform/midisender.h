#pragma once
// The sender thread of one open MIDI output: runs a MidiOutQueue on the steady clock and
// writes its pieces to the device, so the window thread only queues and never waits for the
// wire. Closing drains the queue (see midioutqueue.h) and waits for it.
#include "platform/midibackend.h"
#include "platform/midioutqueue.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace v40 {

// Microseconds on the steady clock the senders pace with.
int64_t MidiClockMicros();

class MidiSender {
public:
    // Writes one piece to the device and returns its result code (0 = written). Called on the
    // sender thread only.
    using WriteFn = std::function<int(const MidiPiece&)>;
    // The device's faults met outside of the writes (see MidiOutputFault); called on the
    // sender thread before every step.
    using FaultFn = std::function<MidiOutputFault()>;

    explicit MidiSender(WriteFn write, FaultFn fault = {});
    // Drains like closeAndDrain() when still running.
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
    MidiTicketState ticketState(MidiTicket ticket);

    // Lets the queue drain within its deadline, stops the thread and returns the failures not
    // taken yet, including those met while draining.
    MidiSendFailures closeAndDrain();

private:
    void run();
    void takeFault();

    WriteFn write_;
    FaultFn fault_;
    int gone_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    MidiOutQueue queue_;
    std::thread thread_;
};

} // namespace v40
