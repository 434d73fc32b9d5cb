#include "platform/midialsa.h"

#include "platform/alsaseq.h"
#include "platform/midisender.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace v40 {

namespace {

using Clock = std::chrono::steady_clock;

// The end of one call's bound, from now.
Clock::time_point boundFromNow()
{
    return Clock::now() + std::chrono::milliseconds(AlsaMidiBackend::KernelCallWaitMs);
}

int resultOf(int err)
{
    switch (-err) {
    case 0:
        return MidiOk;
    case EBUSY:
    case EPERM:
        return MidiErrAllocated;
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EINVAL:
        return MidiErrNoDevice;
    case ENOMEM:
        return MidiErrNoMemory;
    case EAGAIN:
        return MidiErrNotReady;
    default:
        return MidiErrGeneral;
    }
}

// "client:port" numbers of a listed port.
bool parseAddress(const QString& address, snd_seq_addr_t& addr)
{
    const QStringList parts = address.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool okClient = false;
    bool okPort = false;
    const int client = parts[0].toInt(&okClient);
    const int port = parts[1].toInt(&okPort);
    if (!okClient || !okPort || client < 0 || client > 255 || port < 0 || port > 255)
        return false;
    addr.client = static_cast<unsigned char>(client);
    addr.port = static_cast<unsigned char>(port);
    return true;
}

// Fills `sub` with the subscription from port `from` to port `to`; false when an address is
// not a "client:port" pair.
bool setSubscription(snd_seq_port_subscribe_t* sub, const MidiPortName& from, const MidiPortName& to)
{
    snd_seq_addr_t sender;
    snd_seq_addr_t dest;
    if (!parseAddress(from.address, sender) || !parseAddress(to.address, dest))
        return false;
    snd_seq_port_subscribe_set_sender(sub, &sender);
    snd_seq_port_subscribe_set_dest(sub, &dest);
    return true;
}

// Fills `sub` with the subscription of port `ownPort` of client `seq` to `device`.
void setOwnSubscription(AlsaSeq& calls, snd_seq_t* seq, int ownPort, snd_seq_addr_t device,
                        snd_seq_port_subscribe_t* sub)
{
    snd_seq_addr_t sender;
    sender.client = static_cast<unsigned char>(calls.clientId(seq));
    sender.port = static_cast<unsigned char>(ownPort);
    snd_seq_port_subscribe_set_sender(sub, &sender);
    snd_seq_port_subscribe_set_dest(sub, &device);
}

// The byte that ends a System Exclusive message; alone, every receiver ignores it.
const QByteArray& sysExEnd()
{
    static const QByteArray end(1, char(0xF7));
    return end;
}

constexpr unsigned int WritableCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned int ReadableCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
// Our output's port sends, but nobody else may subscribe to it (no SUBS_READ): what it
// sends is for the device alone. Its own subscription to the device needs no permission of
// its own port (the kernel checks only the other end's).
constexpr unsigned int OwnPortCaps = SND_SEQ_PORT_CAP_READ;

// Runs `call` on a thread of its own and waits for its result until `deadline`; none when
// time ran out. A call the caller gave up on ends on its own; `undo` then takes back what it
// made. `then` runs on that thread after the call, once its result is in, without the caller
// waiting for it. All three own what they use.
template <typename Result>
std::optional<Result> callUntil(Clock::time_point deadline, std::function<Result()> call,
                                std::function<void(Result&)> undo = {}, std::function<void()> then = {})
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<Result> result;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call = std::move(call), undo = std::move(undo), then = std::move(then)] {
        Result result = call();
        {
            std::unique_lock lock(shared->mutex);
            if (shared->abandoned) {
                lock.unlock();
                if (undo)
                    undo(result);
            } else {
                shared->result = std::move(result);
                shared->cv.notify_all();
            }
        }
        if (then)
            then();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (shared->cv.wait_until(lock, deadline, [&] { return shared->result.has_value(); }))
        return std::move(shared->result);
    shared->abandoned = true;
    return std::nullopt;
}

// An output's own client, opened, named, with its port subscribed to the device; or the
// MidiResult code that stopped it (nothing is left open then).
struct OutputClient {
    snd_seq_t* seq = nullptr;
    int port = -1;
    int result = MidiOk;
};

OutputClient openOutputClient(AlsaSeq& calls, const QByteArray& portName, snd_seq_addr_t device)
{
    OutputClient client;
    // Open for input too: thru held during a long message is read from a port of this client.
    int err = calls.open(&client.seq, SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0) {
        client.seq = nullptr;
        client.result = resultOf(err);
        return client;
    }
    calls.setClientName(client.seq, "Varudor40");
    client.port = err = calls.createSimplePort(client.seq, portName.constData(), OwnPortCaps,
                                               SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    client.result = resultOf(err);
    if (err >= 0) {
        // The subscription makes the kernel open the device for us: a device whose raw MIDI
        // port another program holds answers -EAGAIN, the device is in use.
        snd_seq_port_subscribe_t* sub = nullptr;
        snd_seq_port_subscribe_alloca(&sub);
        setOwnSubscription(calls, client.seq, client.port, device, sub);
        err = calls.subscribePort(client.seq, sub);
        client.result = err == -EAGAIN ? MidiErrAllocated : resultOf(err);
    }
    if (client.result != MidiOk) {
        calls.close(client.seq);
        client.seq = nullptr;
    }
    return client;
}

// Takes an output's port off its device. When that is the device's last subscription, the
// kernel first waits until the device has taken what it holds (up to 10 s), then drops the
// rest: once this returns, what we wrote has left or is lost.
void unsubscribeOutput(AlsaSeq& calls, snd_seq_t* seq, int ownPort, snd_seq_addr_t device)
{
    snd_seq_port_subscribe_t* sub = nullptr;
    snd_seq_port_subscribe_alloca(&sub);
    setOwnSubscription(calls, seq, ownPort, device, sub);
    calls.unsubscribePort(seq, sub); // (gone already when the device went away)
}

// Takes an output's client off its device and closes it. The subscription goes first: a
// client's close would do the device's drain under the lock of the whole sequencer, holding
// every other open and close. Once no subscription is left, the close holds that lock only
// for a moment (but waits for it while another client's release holds it).
void closeOutputClient(AlsaSeq& calls, snd_seq_t* seq, int ownPort, snd_seq_addr_t device)
{
    unsubscribeOutput(calls, seq, ownPort, device);
    calls.close(seq);
}

} // namespace

// An output: a client of its own with one port subscribed to the device's port.
class AlsaMidiOutput : public MidiBackendOutput {
public:
    using Overflow = AlsaMidiBackend::Overflow;

    // `owed`: what the last output on this destination left owing it.
    AlsaMidiOutput(AlsaMidiBackend& backend, snd_seq_t* seq, int ownPort, snd_seq_addr_t device, QString address,
                   snd_midi_event_t* encoder, AlsaMidiBackend::Owed owed)
        : backend_(backend)
        , calls_(backend.calls_)
        , seq_(seq)
        , f7Owed_(owed.f7)
        , overflow_(owed.overflow)
        , ownPort_(ownPort)
        , device_(device)
        , address_(std::move(address))
        , encoder_(encoder)
    {
        clientId_ = calls_->clientId(seq_);
    }

    ~AlsaMidiOutput() override
    {
        close();
        snd_midi_event_free(encoder_);
        if (decoder_)
            snd_midi_event_free(decoder_);
    }

    // A long message that leaves in several pieces, or whose one piece the kernel writes to the
    // device in several chunks, holds the program's thru into this device for as long as it is
    // open there (see "Thru held" below).
    int write(const MidiPiece& piece) override
    {
        const Clock::time_point deadline = boundFromNow();
        probesLeft_ = MaxProbesPerCall;
        // The thru lock is held only while thru's state changes, never while bytes wait for the
        // destination, so that switching thru on or off never waits for them.
        std::unique_lock thruLock(thruMutex_);
        const bool continuation = piece.kind == MidiMsgKind::Long && !piece.firstOfMessage;
        if (holding_ && !continuation) {
            // The message thru was held for stopped part-way: once it is ended, what was held
            // goes before this one.
            thruLock.unlock();
            payDebts(deadline);
            thruLock.lock();
            if (!f7Owed_)
                releaseThru(thruLock, deadline);
        }
        if (piece.kind == MidiMsgKind::Long && piece.firstOfMessage
            && (!piece.lastOfMessage || piece.bytes.size() > KernelSysExChunkBytes))
            holdThru();
        thruLock.unlock();
        const int result = writeMessage(piece, deadline);
        const int64_t writtenMicros = MidiClockMicros(); // (the moment a message's last piece left)
        thruLock.lock();
        if (holding_) {
            if (!f7Owed_) // its last piece is out, or an F7 ended it (the release reads the capture)
                releaseThru(thruLock, deadline, true, writtenMicros);
            else
                readCapture();
        }
        return result;
    }

    int64_t takeThruBytes() override { return thruBytes_.exchange(0); }

    MidiOutputFault takeFault() override
    {
        std::lock_guard lock(mutex_);
        MidiOutputFault fault;
        fault.gone = checkDestination();
        fault.longDamaged = std::exchange(longDamaged_, 0);
        return fault;
    }

    // Pays what the destination is owed, then takes the output's subscription off the device
    // and closes its client (see closeOutputClient). When that was the device's last
    // subscription, the kernel first waits until the device has taken what it still holds,
    // up to 10 s, and then drops the rest without a word: a device that takes it within the
    // bound has it (the sender paced what it wrote at the wire rate, so a working device holds
    // far less than a second of it); otherwise the close says it did not leave, and the
    // kernel's wait goes on by itself. The close is judged on that alone: the client's own
    // close, which may wait while another client's release holds the sequencer, ends on the
    // same thread afterwards, with nothing of this output.
    int close() override
    {
        if (closed_)
            return MidiOk;
        closed_ = true;
        const Clock::time_point start = Clock::now();
        const Clock::time_point deadline = start + std::chrono::milliseconds(AlsaMidiBackend::KernelCallWaitMs);
        // Paid now when the destination takes it (a program that reads within half the bound;
        // the other half is the device's); otherwise the next output on this destination pays
        // it first.
        probesLeft_ = MaxProbesPerCall;
        payDebts(start + std::chrono::milliseconds(AlsaMidiBackend::KernelCallWaitMs / 2));
        endThru(start + std::chrono::milliseconds(AlsaMidiBackend::KernelCallWaitMs / 2));
        snd_seq_t* seq = nullptr;
        {
            std::lock_guard lock(mutex_);
            seq = std::exchange(seq_, nullptr);
        }
        {
            std::lock_guard lock(backend_.mutex_);
            if (f7Owed_ || overflow_ != Overflow::None)
                backend_.owedAt_[address_] = {f7Owed_, overflow_};
            backend_.ownClients_.erase(clientId_);
            std::erase(backend_.outputs_, this);
        }
        const std::optional<int> unsubscribed = callUntil<int>(
            deadline,
            [calls = calls_, seq, port = ownPort_, device = device_] {
                unsubscribeOutput(*calls, seq, port, device);
                return 0;
            },
            {}, [calls = calls_, seq] { calls->close(seq); });
        if (unsubscribed)
            return MidiOk;
        // The device still holds data, which the kernel drops should the device not take it
        // in time: perhaps the rest of a long message. The next output there ends it first.
        if (longWritten_) {
            std::lock_guard lock(backend_.mutex_);
            backend_.owedAt_[address_].f7 = true;
        }
        return MidiErrNotReady;
    }

    // Pays what an earlier output left owing this destination, trying once without waiting;
    // what the destination does not take yet is paid first by the next write or the close.
    void payDebtsNow()
    {
        probesLeft_ = MaxProbesPerCall;
        payDebts(std::nullopt);
    }

    const QString& address() const { return address_; }

    // The program's thru into this device. The backend makes and removes it with this lock
    // held, so that no long message starts meanwhile.
    std::unique_lock<std::mutex> lockThru() { return std::unique_lock(thruMutex_); }
    // Thru lock held: a long message holds thru now.
    bool holdsThru() const { return holding_; }
    // Thru lock held: the program's thru from `input` into this device, made directly; or,
    // while a long message holds thru, into the capture port (`direct` false), to go direct
    // once the message has left. 0, or the kernel's error.
    int addThruRoute(snd_seq_addr_t input, bool direct)
    {
        if (!direct) {
            if (!ensureCapturePort())
                return -ENOMEM;
            // What the capture port gets from here on never reached the device directly.
            readCapture();
            phase_ = Captured::Held;
            const int err = ownSubscription(true, input, captureAddress());
            if (err < 0 && err != -EBUSY)
                return err;
            capturing_.push_back(input);
            heldFrom_.push_back(input);
        }
        thruRoutes_.push_back(input);
        return 0;
    }
    // Thru lock held: a subscription from `input` into this device found in place (a run that
    // was killed left it) is the program's thru: held like one it made, at once while a long
    // message holds thru.
    void adoptThruRoute(snd_seq_addr_t input)
    {
        if (among(thruRoutes_, input))
            return;
        thruRoutes_.push_back(input);
        if (holding_ && ensureCapturePort())
            moveOntoCapture({input});
    }
    // Thru lock held: the program's thru from `input` goes. While it is held, its capture
    // ends; what it captured until now still goes out after the message (it was played while
    // thru was on, and may end notes that sound), but for what would start a sound: its end
    // would never pass.
    void removeThruRoute(snd_seq_addr_t input)
    {
        std::erase_if(thruRoutes_, [&](snd_seq_addr_t a) { return sameAddress(a, input); });
        if (held_)
            held_->dropStarts(sourceOf(input));
        if (!among(capturing_, input))
            return;
        ownSubscription(false, input, captureAddress());
        std::erase_if(capturing_, [&](snd_seq_addr_t a) { return sameAddress(a, input); });
    }

private:
    enum class Attempt {
        Taken,  // the destination has the event
        Full,   // the destination program's FIFO is full (and the kernel marked it overflowed)
        Failed, // `result` says why
    };

    // A program's FIFO holds at most 2000 cells (the largest input pool the kernel grants),
    // and an F7 takes two.
    static constexpr int FifoMaxF7s = 2000 / 2;
    // The F7s one call may have taken while it awaits a program's read: twice what proves
    // it, so that a FIFO that keeps refusing our message while it takes F7s (another sender
    // keeps it nearly full, its program reads as fast as we write) never gets a flood of them.
    static constexpr int MaxProbesPerCall = 2 * (FifoMaxF7s + 1);

    // A short message, or the first piece of a long one. It goes once the destination is
    // known to keep it (the debts paid); when a program's full FIFO refuses it, nothing of it
    // is there, and it goes again once the program has read, within the bound.
    int writeStart(const MidiPiece& piece, Clock::time_point deadline)
    {
        for (;;) {
            if (const int result = payDebts(deadline))
                return result;
            int result = MidiOk;
            switch (attempt(piece, result)) {
            case Attempt::Taken:
                noteTaken(piece);
                return MidiOk;
            case Attempt::Failed:
                return result;
            case Attempt::Full:
                overflowed(Overflow::Filling);
                break;
            }
        }
    }

    // A later piece of a long message. When a program's full FIFO refuses it, the FIFO may
    // still hold the message's earlier pieces, which the program's next read throws away:
    // the message fails now (the sender drops the rest of it). The proof of that read is
    // sought at once, while the program is still not reading, and its F7 ends the message;
    // what is not paid within the bound, the next message or the close pays.
    int writeRest(const MidiPiece& piece, Clock::time_point deadline)
    {
        int result = MidiOk;
        switch (attempt(piece, result)) {
        case Attempt::Taken:
            noteTaken(piece);
            return MidiOk;
        case Attempt::Failed:
            return result;
        case Attempt::Full:
            break;
        }
        {
            std::lock_guard lock(mutex_);
            if (longDamaged_ == 0)
                longDamaged_ = MidiErrNotReady;
        }
        overflowed(Overflow::Filling);
        payDebts(deadline);
        return MidiOk;
    }

    void noteTaken(const MidiPiece& piece)
    {
        if (piece.kind == MidiMsgKind::Long) {
            f7Owed_ = !piece.lastOfMessage;
            longWritten_ = true;
        }
    }

    // A program's FIFO refused one of our events: the kernel has marked it overflowed, and
    // clears it at the program's next read. `state`: Refused when the event was an F7.
    void overflowed(Overflow state)
    {
        overflow_ = state;
        f7sTaken_ = 0;
    }

    // What the destination is owed before anything else goes there: the proof that a program
    // has read since its FIFO overflowed, then the F7 that ends a long message left open.
    // Tried again until `deadline` while a program's FIFO is full (once only without one); 0,
    // or the MidiResult code that stopped it.
    int payDebts(std::optional<Clock::time_point> deadline)
    {
        if (const int result = awaitRead(deadline))
            return result;
        return endLongMessage(deadline);
    }

    // After an overflow nothing we write counts until the program has read, which clears the
    // FIFO: what the FIFO takes before that read goes with it, unseen. The proof, with nothing
    // at stake: F7s (harmless alone) until the FIFO refuses one, then that F7 again until it
    // is taken. Taken, it found room that it did not find before: the program has read since
    // the refusal, which marked the FIFO overflowed, so that read cleared it. The F7 is then in
    // the emptied FIFO and ends whatever long message of ours the clear may have cut. More F7s
    // taken than the largest FIFO holds, without a refusal, prove a read as well (a program
    // that reads as fast as we write).
    int awaitRead(std::optional<Clock::time_point> deadline)
    {
        while (overflow_ != Overflow::None) {
            if (deadline && Clock::now() >= *deadline) {
                full_ = true;
                return MidiErrNotReady;
            }
            int result = MidiOk;
            switch (attempt(sysExEnd(), MidiMsgKind::Long, result)) {
            case Attempt::Taken:
                if (overflow_ == Overflow::Refused || ++f7sTaken_ > FifoMaxF7s) {
                    overflow_ = Overflow::None;
                    f7Owed_ = false;
                    full_ = false;
                    return MidiOk;
                }
                // Into the FIFO that may still be cleared: no proof yet.
                if (--probesLeft_ <= 0)
                    return MidiErrNotReady;
                break;
            case Attempt::Full:
                overflow_ = Overflow::Refused;
                if (!deadline || !waitForRoom(*deadline))
                    return MidiErrNotReady;
                break;
            case Attempt::Failed:
                return result;
            }
        }
        return MidiOk;
    }

    // Writes the F7 owed to a long message left open. An F7 the full FIFO refuses is written
    // again by the proof of the program's read, which ends the message. 0, or the MidiResult
    // code that stopped it.
    int endLongMessage(std::optional<Clock::time_point> deadline)
    {
        while (f7Owed_) {
            int result = MidiOk;
            switch (attempt(sysExEnd(), MidiMsgKind::Long, result)) {
            case Attempt::Taken:
                f7Owed_ = false;
                return MidiOk;
            case Attempt::Failed:
                return result;
            case Attempt::Full:
                overflowed(Overflow::Refused);
                if (const int proved = awaitRead(deadline))
                    return proved;
                break;
            }
        }
        return MidiOk;
    }

    // Before another try at a full destination: waits a moment, or false once `deadline` has
    // passed. A destination that let a whole bound pass without taking what counts (the
    // message, or the proof of a program's read) is tried once per call only, until it takes
    // it, so that one call never waits for what the one before already waited for.
    bool waitForRoom(Clock::time_point deadline)
    {
        if (full_ || Clock::now() >= deadline) {
            full_ = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    Attempt attempt(const MidiPiece& piece, int& result) { return attempt(piece.bytes, piece.kind, result); }

    // Sends one event: a short message, or bytes of a long one.
    Attempt attempt(const QByteArray& bytes, MidiMsgKind kind, int& result)
    {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        const auto length = static_cast<long>(bytes.size());
        std::lock_guard lock(mutex_);
        if (!seq_) {
            result = gone_ != 0 ? gone_ : MidiErrNoDevice; // closed
            return Attempt::Failed;
        }
        // A destination that went away fails the write as gone.
        if (const int gone = checkDestination()) {
            result = gone;
            return Attempt::Failed;
        }
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        if (kind == MidiMsgKind::Short) {
            snd_midi_event_reset_encode(encoder_);
            if (snd_midi_event_encode(encoder_, data, length, &ev) <= 0 || ev.type == SND_SEQ_EVENT_NONE) {
                result = MidiErrInvalidParam;
                return Attempt::Failed;
            }
        } else {
            snd_seq_ev_set_sysex(&ev, static_cast<unsigned int>(length), const_cast<unsigned char*>(data));
        }
        // Addressed to the device itself: the kernel hands an event for a port's subscribers
        // to each of them and returns the first one's error while the others have taken it,
        // so a retry would repeat the piece at the device. Addressed to the device, an error
        // means the device has not got it.
        snd_seq_ev_set_source(&ev, static_cast<unsigned char>(ownPort_));
        snd_seq_ev_set_dest(&ev, device_.client, device_.port);
        snd_seq_ev_set_direct(&ev);
        const int err = calls_->eventOutputDirect(seq_, &ev);
        if (err >= 0) {
            if (overflow_ == Overflow::None)
                full_ = false; // (while the proof is awaited, only the proof counts)
            return Attempt::Taken;
        }
        // A device never answers so: the destination is a program whose input FIFO is full.
        if (err == -EAGAIN)
            return Attempt::Full;
        result = resultOf(err);
        return Attempt::Failed;
    }

    // The destination is gone when our port's subscription to it is: the device's client or
    // port went away (an interface unplugged, a program ended) and took it along. Kept from
    // then on. Called with mutex_ held.
    int checkDestination()
    {
        if (gone_ != 0 || !seq_)
            return gone_;
        snd_seq_port_subscribe_t* sub = nullptr;
        snd_seq_port_subscribe_alloca(&sub);
        setOwnSubscription(*calls_, seq_, ownPort_, device_, sub);
        if (calls_->getPortSubscription(seq_, sub) < 0)
            gone_ = MidiErrNoDevice;
        return gone_;
    }

    // A short message, or a piece of a long one.
    int writeMessage(const MidiPiece& piece, Clock::time_point deadline)
    {
        if (piece.kind == MidiMsgKind::Long && !piece.firstOfMessage)
            return writeRest(piece, deadline);
        return writeStart(piece, deadline);
    }

    // ---- Thru held while a long message leaves ----
    //
    // The kernel hands each event of the keyboard to every subscriber of its port at once, so
    // an event of a thru subscription into the device would land between two pieces of a
    // message of ours, or between two chunks of one (KernelSysExChunkBytes). While a message
    // that leaves in several pieces or chunks is open at the device, the program's thru
    // subscriptions into it are moved onto a capture port of this client: first the keyboard
    // is subscribed to the capture port, then its subscription to the device is removed, so
    // nothing played is lost in between. The kernel stamps what the capture port gets with the
    // time of a queue of this client (so the moment it was played is known, however late it
    // is read); it is read at every piece and held under the rule of ThruHeld (thruheld.h),
    // which keeps it small. Once the message has left (or an F7 ended it), what the rule
    // passes on goes to the device, the direct subscription is made again and the capture
    // subscription removed, and what came in the meantime follows. What goes out so counts on
    // the queue's wire (takeThruBytes): the next message of ours waits for it.
    //
    // An event the kernel delivers while a subscription changes may have gone both ways. Our
    // own port sends the capture port a marker right after each change, so the events read
    // before it came before the change returned; those around a change are told apart so:
    // - while thru moves to the capture port: before the marker sent ahead of the removal of
    //   the direct subscription, the event also reached the device (it came before the
    //   message: dropped); between that marker and the next, it may have (it is held as a Note
    //   On preceded by the Note Off of its note, so that a note struck twice still sounds once
    //   and ends with its own Note Off); after the next, it did not;
    // - while thru goes back: what the capture port got until the direct subscription is made
    //   again goes out first; what it got while that call ran may have reached the device too,
    //   and direct events may have overtaken it: it goes out unless it starts a sound (a Note
    //   On, a pedal pressed), which is dropped, so no note is struck again after its own Note
    //   Off; after the marker sent then, it reached the device directly (dropped).
    // A subscription change waits for a delivery in progress to the same port (the kernel
    // takes the subscriber list's write lock, and a delivery holds its read lock): an event is
    // delivered wholly before or wholly after a change, never to a list half changed.
    // Should the capture port's FIFO overflow (the kernel clears it) or the held events not fit,
    // every channel gets its sustain pedal released and All Notes Off after what was held, so
    // that no note is left sounding.
    enum class Captured {
        WentDirect,      // reached the device directly as well: dropped
        UnsureHolding,   // around the removal of the direct subscription
        Held,            // reached only the capture port
        UnsureRestoring, // around the making of the direct subscription again
    };
    // The kernel hands a System Exclusive event to a device's raw MIDI port in chunks, each
    // written on its own with nothing held across them (the sequencer's MIDI client dumps a
    // variable-length event so): 32 bytes at a time for an event a program writes directly, 28
    // (one pool cell) for one that went through a pool. An event of the keyboard delivered
    // meanwhile lands between two chunks, so a message longer than the smaller chunk holds thru
    // even when it leaves in one piece; the program's short ones (a mode or parameter change)
    // fit one chunk and leave thru as it is.
    static constexpr qsizetype KernelSysExChunkBytes = 28;
    // The capture port: written to only by the keyboards subscribed to it (and our markers),
    // seen by nobody else.
    static constexpr unsigned int CapturePortCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT;
    // Its input FIFO: the largest the kernel grants (read at every piece, about every 82 ms).
    static constexpr size_t CapturePoolCells = 2000;
    // Bytes that go to the device at once after the message: its buffer (4 KB) holds them
    // beside the message's last pieces; more are written at the wire rate.
    static constexpr int ForwardBurstBytes = 2048;

    static bool sameAddress(snd_seq_addr_t a, snd_seq_addr_t b) { return a.client == b.client && a.port == b.port; }
    static bool among(const std::vector<snd_seq_addr_t>& list, snd_seq_addr_t a)
    {
        return std::any_of(list.begin(), list.end(), [&](snd_seq_addr_t b) { return sameAddress(a, b); });
    }
    snd_seq_addr_t captureAddress() const
    {
        snd_seq_addr_t a;
        a.client = static_cast<unsigned char>(clientId_);
        a.port = static_cast<unsigned char>(capturePort_);
        return a;
    }
    // The number ThruHeld knows an input by. Thru lock held.
    int sourceOf(snd_seq_addr_t input)
    {
        for (size_t i = 0; i < sources_.size(); ++i)
            if (sameAddress(sources_[i], input))
                return static_cast<int>(i);
        if (sources_.size() < ThruHeld::MaxSources)
            sources_.push_back(input);
        return static_cast<int>(sources_.size()) - 1;
    }

    // Subscribes `sender` to `dest` (or removes that subscription) through this output's
    // client: 0, or the kernel's error. Neither end is a device's last subscription (this
    // output's own keeps the device open), so no drain holds it up.
    int ownSubscription(bool subscribe, snd_seq_addr_t sender, snd_seq_addr_t dest)
    {
        std::lock_guard lock(mutex_);
        if (!seq_)
            return -ENODEV;
        snd_seq_port_subscribe_t* sub = nullptr;
        snd_seq_port_subscribe_alloca(&sub);
        snd_seq_port_subscribe_set_sender(sub, &sender);
        snd_seq_port_subscribe_set_dest(sub, &dest);
        return subscribe ? calls_->subscribePort(seq_, sub) : calls_->unsubscribePort(seq_, sub);
    }

    // The capture port, made the first time thru is held, with the queue whose time stamps
    // what it gets. Without a queue (none granted) an event counts as played when it is read.
    bool ensureCapturePort()
    {
        if (capturePort_ >= 0)
            return true;
        std::lock_guard lock(mutex_);
        if (!seq_)
            return false;
        if (!decoder_) {
            if (snd_midi_event_new(16, &decoder_) < 0) {
                decoder_ = nullptr;
                return false;
            }
            snd_midi_event_no_status(decoder_, 1);
        }
        if (!held_)
            held_ = std::make_unique<ThruHeld>();
        const int queue = calls_->allocQueue(seq_);
        snd_seq_port_info_t* info = nullptr;
        snd_seq_port_info_alloca(&info);
        snd_seq_port_info_set_name(info, "thru hold");
        snd_seq_port_info_set_capability(info, CapturePortCaps);
        snd_seq_port_info_set_type(info, SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (queue >= 0) {
            snd_seq_port_info_set_timestamping(info, 1);
            snd_seq_port_info_set_timestamp_real(info, 1);
            snd_seq_port_info_set_timestamp_queue(info, queue);
        }
        if (calls_->createPort(seq_, info) < 0)
            return false;
        calls_->setClientPoolInput(seq_, CapturePoolCells);
        capturePort_ = snd_seq_port_info_get_port(info);
        if (queue >= 0) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            ev.type = SND_SEQ_EVENT_START;
            ev.data.queue.queue = static_cast<unsigned char>(queue);
            snd_seq_ev_set_source(&ev, static_cast<unsigned char>(ownPort_));
            snd_seq_ev_set_dest(&ev, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_TIMER);
            snd_seq_ev_set_direct(&ev);
            stampOffsetMicros_ = MidiClockMicros();
            stamped_ = calls_->eventOutputDirect(seq_, &ev) >= 0;
        }
        return true;
    }

    // Moves the thru subscriptions of `inputs` into the device onto the capture port (see
    // above): those whose direct subscription is there are held from then on. Thru lock held.
    void moveOntoCapture(const std::vector<snd_seq_addr_t>& inputs)
    {
        readCapture();
        std::vector<snd_seq_addr_t> joined;
        for (const snd_seq_addr_t input : inputs) {
            const int err = ownSubscription(true, input, captureAddress());
            if (err == 0 || err == -EBUSY)
                joined.push_back(input);
        }
        sendMarker(Captured::UnsureHolding);
        for (const snd_seq_addr_t input : joined) {
            if (ownSubscription(false, input, device_) == 0) {
                capturing_.push_back(input);
                heldFrom_.push_back(input);
            } else {
                ownSubscription(false, input, captureAddress()); // no direct one to hold
            }
        }
        sendMarker(Captured::Held);
    }

    // Before the first piece of a long message: the thru subscriptions the program made into
    // the device move onto the capture port. One that is gone (removed by someone else) is
    // left as it is. A thru made while the message leaves goes to the capture port at once.
    // Thru lock held.
    void holdThru()
    {
        if (holding_)
            return;
        holding_ = true;
        if (thruRoutes_.empty() || !ensureCapturePort())
            return;
        phase_ = Captured::WentDirect;
        readCapture();
        held_->clear(); // (nothing is held between two holds)
        moveOntoCapture(thruRoutes_);
    }

    // After the long message: what the rule passes on of what was held goes to the device,
    // thru goes back to its direct subscriptions, and the capture ends (see above). `forward`
    // false (a close that could not end a message of ours, its destination taking nothing):
    // what was held would land inside that message, and is dropped. Thru lock held on `lock`,
    // let go while bytes are written. The hold lasts until the direct subscriptions are back:
    // a thru switched on meanwhile is held too.
    // `endedMicros`: when the message left (the rule counts from then; now when not given).
    void releaseThru(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, bool forward = true,
                     std::optional<int64_t> endedMicros = std::nullopt)
    {
        if (!holding_)
            return;
        if (capturePort_ < 0) {
            holding_ = false; // no thru was held
            return;
        }
        // What was held goes out, and what is played while it does, until a read finds nothing
        // more: only what comes during the call that makes the direct subscription again is of
        // unsure fate (whatever the capture port gets from here on may be overtaken).
        Passed burst;
        readCapture(false);
        held_->settle(endedMicros ? *endedMicros : MidiClockMicros());
        passOn(lock, deadline, forward, burst);
        phase_ = Captured::UnsureRestoring;
        for (const snd_seq_addr_t input : capturing_)
            if (among(thruRoutes_, input))
                ownSubscription(true, input, device_); // (-EBUSY: someone made it meanwhile)
        sendMarker(Captured::WentDirect);
        for (const snd_seq_addr_t input : capturing_)
            ownSubscription(false, input, captureAddress());
        capturing_.clear();
        holding_ = false;
        readCapture(false);
        passOn(lock, deadline, forward, burst);
        heldFrom_.clear();
        if (std::exchange(heldLost_, false) && forward) {
            lock.unlock();
            endEveryNote(deadline);
            lock.lock();
        }
    }

    // At the close: a hold ends as after its message, and the inputs are no longer routed
    // here (what was held that would start a sound is not sent); thru into the device stays
    // direct.
    void endThru(Clock::time_point deadline)
    {
        std::unique_lock thruLock(thruMutex_);
        if (held_)
            held_->dropStarts(-1);
        releaseThru(thruLock, deadline, !f7Owed_);
        thruRoutes_.clear();
    }

    // The moment on the steady clock a captured event came, from the queue's time stamp.
    int64_t playedMicros(const snd_seq_event_t* ev) const
    {
        if (!stamped_ || (ev->flags & SND_SEQ_TIME_STAMP_MASK) != SND_SEQ_TIME_STAMP_REAL)
            return MidiClockMicros();
        return stampOffsetMicros_ + int64_t(ev->time.time.tv_sec) * 1000000 + ev->time.time.tv_nsec / 1000;
    }

    // Reads what the capture port got, until its FIFO is empty, and keeps what is held; what was
    // played a while ago comes under the rule (`settle`, not while what is held is passed on:
    // the rule counts from the moment the message left). Thru lock held.
    void readCapture(bool settle = true)
    {
        if (capturePort_ < 0)
            return;
        for (;;) {
            QByteArray bytes;
            snd_seq_addr_t source{};
            std::optional<std::pair<uint32_t, Captured>> marker;
            int64_t played = 0;
            int err = 0;
            {
                std::lock_guard lock(mutex_);
                if (!seq_)
                    return;
                snd_seq_event_t* ev = nullptr;
                err = calls_->eventInput(seq_, &ev);
                if (err >= 0 && ev) {
                    source = ev->source;
                    played = playedMicros(ev);
                    if (ev->source.client == clientId_ && ev->type == SND_SEQ_EVENT_USR0)
                        marker = std::pair{ev->data.raw32.d[0], static_cast<Captured>(ev->data.raw32.d[1])};
                    else
                        bytes = capturedBytes(ev);
                }
            }
            if (err == -ENOSPC) {
                heldLost_ = true; // the kernel cleared the FIFO
                continue;
            }
            if (err < 0)
                break;
            if (marker) {
                phase_ = marker->second;
                if (pendingMarker_ && pendingMarker_->first <= marker->first)
                    pendingMarker_.reset();
                // Sent at a moment of the steady clock we know: the queue's time is set by it.
                if (marker->first == markerSerial_ && stamped_)
                    stampOffsetMicros_ += markerSentMicros_ - played;
                continue;
            }
            if (phase_ == Captured::WentDirect || bytes.isEmpty() || !among(heldFrom_, source))
                continue;
            hold(played, bytes, sourceOf(source));
        }
        // The marker sent last is not there: the FIFO's clear took it. From here on, its part.
        if (pendingMarker_) {
            phase_ = pendingMarker_->second;
            pendingMarker_.reset();
        }
        if (settle)
            held_->settle(MidiClockMicros());
    }

    // Keeps a captured event as the moment it came in has it (see above).
    void hold(int64_t played, const QByteArray& bytes, int source)
    {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        const auto size = static_cast<size_t>(bytes.size());
        bool kept = true;
        switch (phase_) {
        case Captured::UnsureHolding:
            if (uint8_t off[3]; ThruNoteOffBefore(data, size, off))
                kept = held_->add(played, off, 3, source);
            kept = kept && held_->add(played, data, size, source);
            break;
        case Captured::UnsureRestoring:
            if (!ThruStartsSound(data, size))
                kept = held_->add(played, data, size, source);
            break;
        case Captured::Held:
            kept = held_->add(played, data, size, source);
            break;
        case Captured::WentDirect:
            break;
        }
        if (!kept)
            heldLost_ = true;
    }

    // The MIDI bytes of a captured event (none for what is not MIDI). Called with mutex_ held.
    QByteArray capturedBytes(const snd_seq_event_t* ev)
    {
        if ((ev->flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE)
            return QByteArray(static_cast<const char*>(ev->data.ext.ptr), static_cast<qsizetype>(ev->data.ext.len));
        unsigned char buffer[16];
        snd_midi_event_reset_decode(decoder_);
        const long length = snd_midi_event_decode(decoder_, buffer, sizeof buffer, ev);
        return length > 0 ? QByteArray(reinterpret_cast<const char*>(buffer), length) : QByteArray();
    }

    // Sends the capture port a marker: the events read after it belong to `next`. A marker the
    // FIFO refuses (full) is tried again once it has been read; one that cannot be sent makes
    // what came until now the part before it.
    void sendMarker(Captured next)
    {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        ev.type = SND_SEQ_EVENT_USR0;
        ev.data.raw32.d[0] = ++markerSerial_;
        ev.data.raw32.d[1] = static_cast<unsigned int>(next);
        snd_seq_ev_set_source(&ev, static_cast<unsigned char>(ownPort_));
        snd_seq_ev_set_dest(&ev, static_cast<unsigned char>(clientId_), static_cast<unsigned char>(capturePort_));
        snd_seq_ev_set_direct(&ev);
        for (int tries = 0; tries < 3; ++tries) {
            int err = -ENODEV;
            {
                std::lock_guard lock(mutex_);
                if (seq_) {
                    markerSentMicros_ = MidiClockMicros();
                    err = calls_->eventOutputDirect(seq_, &ev);
                }
            }
            if (err >= 0) {
                pendingMarker_ = std::pair{markerSerial_, next};
                return;
            }
            if (err != -EAGAIN)
                break;
            readCapture();
        }
        readCapture();
        phase_ = next;
    }

    // Passes on what the rule leaves of what was held (put under it before), in order, and what
    // is played while it goes, until nothing is left: at once up to what the device's buffer
    // takes beside the message (the `burst` of bytes written since it left), then at the wire
    // rate. The thru lock (held on `lock`) is let go while bytes are written: a Note On of an
    // input whose thru went meanwhile is not sent. What the bound (the call's, and the wire
    // time of what goes) leaves out is dropped, and every note ended after it; `forward` false
    // drops it all.
    // What was passed on since the message left, and since when.
    struct Passed {
        int64_t bytes = 0;
        Clock::time_point since;
    };
    void passOn(std::unique_lock<std::mutex>& lock, Clock::time_point deadline, bool forward, Passed& burst)
    {
        if (!forward) {
            held_->clear();
            return;
        }
        // The bound of the call, beside the time the wire takes for what goes (a destination
        // that takes it at once needs no more).
        deadline += std::chrono::microseconds(held_->bytes() * MidiWireMicrosPerByte);
        ThruHeld::Message m;
        while (held_->front(m)) {
            const QByteArray bytes(reinterpret_cast<const char*>(m.bytes), static_cast<qsizetype>(m.size));
            held_->pop();
            if (Clock::now() >= deadline) {
                heldLost_ = true;
                held_->clear();
                return;
            }
            lock.unlock();
            // Each byte beyond the burst no sooner than the wire has taken as many since it began
            // (counted from the first: a late wake-up on a busy machine is not added up).
            if (burst.bytes == 0)
                burst.since = Clock::now();
            if (burst.bytes + bytes.size() > ForwardBurstBytes)
                std::this_thread::sleep_until(
                    burst.since + std::chrono::microseconds((burst.bytes + bytes.size() - ForwardBurstBytes) * MidiWireMicrosPerByte));
            MidiPiece piece;
            piece.bytes = bytes;
            const bool exclusive = static_cast<uint8_t>(bytes[0]) == 0xF0 || static_cast<uint8_t>(bytes[0]) < 0x80;
            piece.kind = exclusive ? MidiMsgKind::Long : MidiMsgKind::Short;
            piece.firstOfMessage = !exclusive || static_cast<uint8_t>(bytes[0]) == 0xF0;
            piece.lastOfMessage = !exclusive || static_cast<uint8_t>(bytes.back()) == 0xF7;
            lock.lock();
            // (The input's thru may have gone while the lock was let go.)
            if (m.source < static_cast<int>(sources_.size()) && !among(thruRoutes_, sources_[m.source])
                && ThruStartsSound(reinterpret_cast<const uint8_t*>(bytes.constData()), m.size))
                continue;
            lock.unlock();
            writeMessage(piece, deadline); // (a failure of the device shows in the next send)
            thruBytes_ += bytes.size();
            burst.bytes += bytes.size();
            lock.lock();
            readCapture(false);
        }
    }

    // Releases the sustain pedal and ends every note on every channel.
    void endEveryNote(Clock::time_point deadline)
    {
        ThruEndEveryNote([&](const uint8_t (&message)[3]) {
            MidiPiece piece;
            piece.kind = MidiMsgKind::Short;
            piece.bytes = QByteArray(reinterpret_cast<const char*>(message), 3);
            writeMessage(piece, deadline);
            thruBytes_ += 3;
        });
    }

    AlsaMidiBackend& backend_;
    std::shared_ptr<AlsaSeq> calls_;
    // The output's client: its writes (the sender thread) and the looks at the destination
    // (any thread) take turns.
    std::mutex mutex_;
    snd_seq_t* seq_ = nullptr;
    int clientId_ = -1;
    int gone_ = 0;
    int longDamaged_ = 0; // a long message's pieces may have been lost: told once
    // (The sender thread's, then the window thread's once the sender has stopped.)
    bool closed_ = false;
    // A long message of ours is open at the destination (started and not ended, or its end
    // perhaps lost): an F7 ends it before anything else goes there.
    bool f7Owed_ = false;
    // Where the proof stands that the destination program has read since its FIFO overflowed
    // under our events (see awaitRead), and the F7s it took since it refused ours.
    Overflow overflow_ = Overflow::None;
    int f7sTaken_ = 0;
    int probesLeft_ = 0; // of this call (see MaxProbesPerCall)
    // A long message has been written (its device may still hold it). Never reset: it only
    // makes a close that gave up on its device owe an F7, and an F7 too many does no harm.
    bool longWritten_ = false;
    bool full_ = false; // the destination let a whole bound pass without taking what counts
    int ownPort_;
    snd_seq_addr_t device_;
    QString address_;
    snd_midi_event_t* encoder_ = nullptr;

    // Thru held (see above): the lock, taken by the sender while thru's state changes and by
    // the backend around thru's making and removal, guards what follows.
    std::mutex thruMutex_;
    std::vector<snd_seq_addr_t> thruRoutes_; // the inputs of the program's thru into the device
    std::vector<snd_seq_addr_t> capturing_;  // ... subscribed to the capture port now
    std::vector<snd_seq_addr_t> heldFrom_;   // whose captured events go out after the message
    std::vector<snd_seq_addr_t> sources_;    // the inputs by their number in held_
    bool holding_ = false;
    int capturePort_ = -1;
    snd_midi_event_t* decoder_ = nullptr;
    Captured phase_ = Captured::WentDirect;
    uint32_t markerSerial_ = 0;
    int64_t markerSentMicros_ = 0; // when the marker sent last went (steady clock)
    std::optional<std::pair<uint32_t, Captured>> pendingMarker_; // sent, not read yet
    // The queue's time stamps on the steady clock: its time plus this (set as the queue
    // started, and by every marker read).
    bool stamped_ = false;
    int64_t stampOffsetMicros_ = 0;
    std::unique_ptr<ThruHeld> held_;
    bool heldLost_ = false; // held events were lost: every note is ended after the others
    // Bytes of thru written to the device since the sender last took them (any thread).
    std::atomic<int64_t> thruBytes_{0};
};

// Our client's open, on a thread of its own: the kernel's open waits while another client's
// release holds the sequencer (a drain of that client's device, up to 10 s).
struct AlsaMidiBackend::ClientOpening {
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    bool abandoned = false; // the backend ended first: the thread closes the client itself
    snd_seq_t* seq = nullptr;
    int id = -1;
};

AlsaMidiBackend::AlsaMidiBackend() : AlsaMidiBackend(SystemAlsaSeq())
{
}

AlsaMidiBackend::AlsaMidiBackend(std::shared_ptr<AlsaSeq> seq)
    : calls_(std::move(seq))
    , opening_(std::make_shared<ClientOpening>())
    , openWaitEnd_(boundFromNow())
{
    std::thread([calls = calls_, opening = opening_] {
        // A machine without a sequencer has no ALSA MIDI devices: nothing to open, nothing
        // to report.
        snd_seq_t* handle = nullptr;
        int id = -1;
        if (calls->open(&handle, SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) >= 0) {
            calls->setClientName(handle, "Varudor40");
            id = calls->clientId(handle);
        } else {
            handle = nullptr;
        }
        std::unique_lock lock(opening->mutex);
        if (opening->abandoned) {
            lock.unlock();
            if (handle)
                calls->close(handle);
            return;
        }
        opening->seq = handle;
        opening->id = id;
        opening->ended = true;
        opening->done.notify_all();
    }).detach();
}

AlsaMidiBackend::~AlsaMidiBackend()
{
    std::lock_guard lock(mutex_);
    if (opening_) {
        std::lock_guard openingLock(opening_->mutex);
        if (!opening_->ended) {
            opening_->abandoned = true;
            return;
        }
        seq_ = opening_->seq;
    }
    if (seq_)
        callUntil<int>(boundFromNow(), [calls = calls_, seq = seq_] { return calls->close(seq); });
}

snd_seq_t* AlsaMidiBackend::client()
{
    if (opening_) {
        std::unique_lock lock(opening_->mutex);
        if (!opening_->done.wait_until(lock, openWaitEnd_, [&] { return opening_->ended; }))
            return nullptr;
        seq_ = opening_->seq;
        clientId_ = opening_->id;
        lock.unlock();
        opening_.reset();
    }
    return seq_;
}

bool AlsaMidiBackend::available()
{
    std::lock_guard lock(mutex_);
    return client() != nullptr;
}

std::vector<MidiPortName> AlsaMidiBackend::ports(unsigned int caps)
{
    std::vector<MidiPortName> found;
    std::lock_guard lock(mutex_);
    if (!client()) {
        if (opening_)
            missedAList_ = true; // not answered yet, rather than no sequencer
        return found;
    }
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_alloca(&portInfo);
    snd_seq_client_info_set_client(clientInfo, -1);
    while (calls_->queryNextClient(seq_, clientInfo) >= 0) {
        const int client = snd_seq_client_info_get_client(clientInfo);
        if (client == SND_SEQ_CLIENT_SYSTEM || client == clientId_ || ownClients_.count(client))
            continue;
        const QString clientName = QString::fromUtf8(snd_seq_client_info_get_name(clientInfo));
        snd_seq_port_info_set_client(portInfo, client);
        snd_seq_port_info_set_port(portInfo, -1);
        while (calls_->queryNextPort(seq_, portInfo) >= 0) {
            const unsigned int portCaps = snd_seq_port_info_get_capability(portInfo);
            if ((portCaps & caps) != caps || (portCaps & SND_SEQ_PORT_CAP_NO_EXPORT))
                continue;
            MidiPortName name;
            name.client = clientName;
            name.port = QString::fromUtf8(snd_seq_port_info_get_name(portInfo));
            name.display = name.port.startsWith(name.client) ? name.port : name.client + QStringLiteral(": ") + name.port;
            name.address = QStringLiteral("%1:%2").arg(client).arg(snd_seq_port_info_get_port(portInfo));
            found.push_back(name);
        }
    }
    return found;
}

bool AlsaMidiBackend::missedAList()
{
    std::lock_guard lock(mutex_);
    return missedAList_;
}

std::vector<MidiPortName> AlsaMidiBackend::outputPorts()
{
    return ports(WritableCaps);
}

std::vector<MidiPortName> AlsaMidiBackend::inputPorts()
{
    return ports(ReadableCaps);
}

int AlsaMidiBackend::openOutput(const MidiPortName& port, std::unique_ptr<MidiBackendOutput>& output)
{
    const Clock::time_point deadline = boundFromNow();
    snd_seq_addr_t device;
    QByteArray portName;
    {
        std::lock_guard lock(mutex_);
        if (!client() || !parseAddress(port.address, device))
            return MidiErrNoDevice;
        portName = QStringLiteral("out %1").arg(nextPortNumber_++).toUtf8();
    }
    // Subscribing to a device waits while the kernel still drains it for an output closed
    // before (see AlsaMidiOutput::close), and opening a client while another client's release
    // holds the sequencer.
    const std::optional<OutputClient> opened = callUntil<OutputClient>(
        deadline, [calls = calls_, portName, device] { return openOutputClient(*calls, portName, device); },
        [calls = calls_, device](OutputClient& late) {
            if (late.seq)
                closeOutputClient(*calls, late.seq, late.port, device); // opened after the caller gave up
        });
    if (!opened)
        return MidiErrNotReady;
    if (opened->result != MidiOk)
        return opened->result;
    snd_midi_event_t* encoder = nullptr;
    if (snd_midi_event_new(16, &encoder) < 0) {
        callUntil<int>(deadline, [calls = calls_, seq = opened->seq, port = opened->port, device] {
            closeOutputClient(*calls, seq, port, device);
            return 0;
        });
        return MidiErrNoMemory;
    }
    snd_midi_event_no_status(encoder, 1);
    Owed owed;
    {
        std::lock_guard lock(mutex_);
        ownClients_.insert(calls_->clientId(opened->seq));
        if (const auto it = owedAt_.find(port.address); it != owedAt_.end()) {
            owed = it->second;
            owedAt_.erase(it);
        }
    }
    auto opening = std::make_unique<AlsaMidiOutput>(*this, opened->seq, opened->port, device, port.address, encoder, owed);
    {
        std::lock_guard lock(mutex_);
        outputs_.push_back(opening.get());
    }
    // What an earlier output left owing here is paid before anything else; when the
    // destination does not take it at once, the first write or the close pays it first.
    opening->payDebtsNow();
    output = std::move(opening);
    return MidiOk;
}

int AlsaMidiBackend::checkInput(const MidiPortName& port)
{
    std::lock_guard lock(mutex_);
    snd_seq_addr_t addr;
    if (!client() || !parseAddress(port.address, addr))
        return MidiErrNoDevice;
    snd_seq_port_info_t* portInfo = nullptr;
    snd_seq_port_info_alloca(&portInfo);
    if (calls_->getAnyPortInfo(seq_, addr.client, addr.port, portInfo) < 0)
        return MidiErrNoDevice;
    if ((snd_seq_port_info_get_capability(portInfo) & ReadableCaps) != ReadableCaps)
        return MidiErrNoDevice;
    return MidiOk;
}

AlsaMidiOutput* AlsaMidiBackend::outputOn(const QString& address)
{
    for (AlsaMidiOutput* output : outputs_)
        if (output->address() == address)
            return output;
    return nullptr;
}

int AlsaMidiBackend::connectThru(const MidiPortName& from, const MidiPortName& to, bool& made)
{
    // Thru goes to the device of an open output, whose subscription keeps the device open:
    // no drain of it holds this subscription up.
    std::lock_guard lock(mutex_);
    made = false;
    snd_seq_port_subscribe_t* sub = nullptr;
    snd_seq_port_subscribe_alloca(&sub);
    if (!client() || !setSubscription(sub, from, to))
        return MidiErrNoDevice;
    // The output on the device starts no long message meanwhile: while one leaves, the thru
    // goes to its capture port, and directly once the message has left.
    AlsaMidiOutput* output = outputOn(to.address);
    std::unique_lock<std::mutex> thruLock;
    if (output)
        thruLock = output->lockThru();
    if (calls_->getPortSubscription(seq_, sub) == 0) {
        // In place already (left by a run that was killed, or made by another program): with
        // thru on, it is this thru, held around the output's long messages like one made here.
        // The program did not make it: a device closed or the input stopped leaves it.
        if (output)
            output->adoptThruRoute(*snd_seq_port_subscribe_get_sender(sub));
        return MidiOk;
    }
    if (output && output->holdsThru()) {
        const int err = output->addThruRoute(*snd_seq_port_subscribe_get_sender(sub), false);
        if (err < 0)
            return resultOf(err);
        made = true;
        return MidiOk;
    }
    const int err = calls_->subscribePort(seq_, sub);
    if (err == -EBUSY) {
        // Made by someone else between the look and now: held as above.
        if (output)
            output->adoptThruRoute(*snd_seq_port_subscribe_get_sender(sub));
        return MidiOk;
    }
    if (err < 0)
        return resultOf(err);
    made = true;
    if (output)
        output->addThruRoute(*snd_seq_port_subscribe_get_sender(sub), true);
    return MidiOk;
}

int AlsaMidiBackend::disconnectThru(const MidiPortName& from, const MidiPortName& to)
{
    // The output on the device starts no long message until the connection is gone; a thru
    // it holds stops being captured (what it captured still goes out after the message).
    std::unique_lock<std::mutex> thruLock;
    {
        std::lock_guard lock(mutex_);
        snd_seq_port_subscribe_t* sub = nullptr;
        snd_seq_port_subscribe_alloca(&sub);
        if (!client() || !setSubscription(sub, from, to))
            return MidiErrNoDevice;
        if (AlsaMidiOutput* output = outputOn(to.address)) {
            thruLock = output->lockThru();
            output->removeThruRoute(*snd_seq_port_subscribe_get_sender(sub));
        }
    }
    // When the output has moved to another device, this may be that device's last
    // subscription, whose removal drains the device (see above): a client of its own removes
    // it, so that our client never waits for that.
    const std::optional<int> removed = callUntil<int>(boundFromNow(), [calls = calls_, from, to] {
        snd_seq_port_subscribe_t* sub = nullptr;
        snd_seq_port_subscribe_alloca(&sub);
        if (!setSubscription(sub, from, to))
            return -EINVAL;
        snd_seq_t* seq = nullptr;
        int err = calls->open(&seq, SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
        if (err < 0)
            return err;
        calls->setClientName(seq, "Varudor40");
        err = calls->unsubscribePort(seq, sub);
        calls->close(seq);
        return err;
    });
    // Still running: the kernel took the connection off and is draining the device (its
    // checks come first), or waits to open the client; the removal ends on its own.
    if (!removed)
        return MidiOk;
    // No such subscription (-ENOENT), or a port of it gone (-ENXIO): it is not there.
    if (*removed == -ENOENT || *removed == -ENXIO)
        return MidiOk;
    return resultOf(*removed);
}

} // namespace v40
