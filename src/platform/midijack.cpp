#include "platform/midijack.h"

#include "platform/midisender.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace v40 {

namespace {

constexpr int SlotCount = 32;
constexpr size_t RingBytes = 16384;

// A ring record: a head (the length, what the piece is, its spacing) and the bytes.
constexpr uint32_t RecLengthMask = 0x00FFFFFF;
constexpr uint32_t RecLong = 1u << 29;  // a piece of a long message
constexpr uint32_t RecFirst = 1u << 30; // the first piece of its message (a short message too)
constexpr uint32_t RecLast = 1u << 31;  // the last piece of its message (a short message too)

struct RecordHead {
    uint32_t lengthAndFlags = 0;
    // The least time between the start of the record before this one and this one's
    // (MidiPiece::minGapMicros).
    uint32_t minGapMicros = 0;
};

const jack_midi_data_t EndOfExclusive = 0xF7;

// A server that has run no cycle for this long while our data waits for it has stopped
// answering (a stopped process); a busy machine delays a cycle by far less.
constexpr int64_t StalledServerMicros = 750000;

std::atomic<int> callDeadlineMs{JackMidiBackend::DefaultCallDeadlineMs};
std::atomic<bool> xrunsLoseData{true};
std::atomic<int> lateLongCycleMs{0};

int64_t steadyMicros()
{
    return MidiClockMicros();
}

void silent(const char*) {}

// Waits up to `limitMs` for `done`, in steps of 1 ms; false when time ran out.
template <typename Pred>
bool waitFor(Pred done, int limitMs)
{
    for (int i = 0; i < limitMs; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Every call into the JACK server runs on this thread, and the caller waits for it only
// until a deadline: a server that is stopped (not dead) would block the caller for ever in
// any request. A call that did not end in time keeps the thread; until it ends, every later
// call fails at once. What a call uses must be owned by the call itself (captured by
// value), since it may end after its caller gave up.
class JackCaller {
public:
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };

    JackCaller()
        : shared_(std::make_shared<Shared>())
    {
        thread_ = std::thread([shared = shared_] { run(*shared); });
    }

    ~JackCaller()
    {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stop = true;
        }
        shared_->cv.notify_one();
        // A call still blocked in the server keeps its thread: the program must not wait for
        // it (the thread owns what it uses).
        if (busy())
            thread_.detach();
        else
            thread_.join();
    }

    // Queues fn; its Done is set once it has run.
    std::shared_ptr<Done> post(std::function<void()> fn)
    {
        auto done = std::make_shared<Done>();
        {
            std::lock_guard lock(shared_->mutex);
            shared_->tasks.push_back([fn = std::move(fn), done] {
                fn();
                {
                    std::lock_guard doneLock(done->mutex);
                    done->done = true;
                }
                done->cv.notify_all();
            });
        }
        shared_->cv.notify_one();
        return done;
    }

    static bool wait(const std::shared_ptr<Done>& done, int ms)
    {
        std::unique_lock lock(done->mutex);
        return done->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done->done; });
    }

    // Runs fn within the deadline; false when it did not end in time, or an earlier call
    // that did not is still running.
    bool run(std::function<void()> fn)
    {
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->stuck)
                return false;
        }
        if (wait(post(std::move(fn)), callDeadlineMs.load()))
            return true;
        std::lock_guard lock(shared_->mutex);
        if (shared_->running || !shared_->tasks.empty())
            shared_->stuck = true; // cleared once the thread is free again
        return false;
    }

    // A call is queued or running.
    bool busy() const
    {
        std::lock_guard lock(shared_->mutex);
        return shared_->running || !shared_->tasks.empty();
    }

private:
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::function<void()>> tasks;
        bool running = false;
        bool stuck = false;
        bool stop = false;
    };

    static void run(Shared& shared)
    {
        std::unique_lock lock(shared.mutex);
        for (;;) {
            shared.cv.wait(lock, [&] { return shared.stop || !shared.tasks.empty(); });
            if (shared.tasks.empty())
                return; // stopping
            std::function<void()> task = std::move(shared.tasks.front());
            shared.tasks.pop_front();
            shared.running = true;
            lock.unlock();
            task();
            task = nullptr; // what it owned goes now, while the call still counts as running
            lock.lock();
            shared.running = false;
            if (shared.tasks.empty())
                shared.stuck = false;
        }
    }

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// The MIDI ports of the server that are not our client's own: outputs are other clients'
// input ports (flags JackPortIsInput), inputs their output ports. The list is read from the
// server's shared memory: no request, nothing to wait for (but a walk of its port table).
std::vector<MidiPortName> listPorts(jack_client_t* client, const QString& ownPrefix, unsigned long flags)
{
    std::vector<MidiPortName> found;
    const char** names = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (!names)
        return found;
    for (const char** n = names; *n; ++n) {
        const QString full = QString::fromUtf8(*n);
        if (full.startsWith(ownPrefix))
            continue;
        const qsizetype colon = full.indexOf(QLatin1Char(':'));
        MidiPortName name;
        name.client = colon < 0 ? full : full.left(colon);
        name.port = colon < 0 ? QString() : full.mid(colon + 1);
        name.display = full;
        name.address = full;
        found.push_back(name);
    }
    jack_free(names);
    return found;
}

} // namespace

// One output port of our client and the ring its sender fills: the port is published to the
// process thread only while the slot is in use.
struct JackSlot {
    std::atomic<jack_port_t*> port{nullptr}; // seen by the process thread
    jack_port_t* own = nullptr;               // our port, until it is unregistered
    std::string target;                       // the destination's port name
    jack_ringbuffer_t* ring = nullptr;
    bool used = false; // window thread only

    // Faults: the destination gone (set by the notification thread), a long message damaged
    // (by the process or the notification thread), the server stopped taking our data (by
    // the sender's look at the faults; the process thread then drops what waits).
    std::atomic<int> gone{0};
    std::atomic<int> longDamaged{0};
    std::atomic<int> stalled{0};
    // Our bytes may have been lost by the receiver (set by the notification thread): the
    // process thread ends the long message on the wire.
    std::atomic<bool> lossNoticed{false};
    // Whether a long message is leaving: the sender has started one and not written its last
    // piece, pieces are in the ring, or the process thread handed one over in the last cycles.
    std::atomic<bool> senderLongOpen{false};
    std::atomic<uint64_t> longWritten{0};
    std::atomic<uint64_t> longTaken{0};
    std::atomic<int64_t> lastLongCycle{-1};

    // The wire as the process thread wrote it (that thread only).
    bool wireLongOpen = false;  // a long message has started and its last piece not yet
    bool discarding = false;    // the rest of a long message ended early is dropped
    bool closeNext = false;     // end the long message on the wire in the next cycle
    bool longSinceEnd = false;  // long pieces went out since the last F7 written to end one
    bool longThisCycle = false; // a long piece went out in this cycle
    bool placed = false;        // an event was written since the output opened ...
    int64_t lastFrame = 0;      // ... at this frame

    // Guards `active` and the listener against the notification thread.
    std::mutex mutex;
    bool active = false;
    std::function<void()> listener;

    void notify()
    {
        if (listener)
            listener();
    }
};

struct JackMidiBackend::State {
    JackCaller caller;
    std::shared_ptr<JackCaller::Done> opened; // the client's open, started at construction
    std::mutex openMutex;
    bool abandoned = false;          // the open ran past its deadline, or the backend went
    jack_client_t* client = nullptr; // set by the open; used once `opened` is done
    QString ownPrefix;
    std::string ownPrefixBytes;
    // The devices as listed by the open, for the first count of each kind (the start's);
    // guarded by openMutex. A list the open makes after a count has begun (an open that ran
    // past the deadline) is not kept: it would be older than that count's.
    std::optional<std::vector<MidiPortName>> firstOutputs;
    std::optional<std::vector<MidiPortName>> firstInputs;
    bool counted = false;
    std::array<JackSlot, SlotCount> outSlots;
    std::atomic<jack_client_t*> activeClient{nullptr}; // the client, once its cycles may run
    std::atomic<uint64_t> cycles{0};
    std::atomic<int64_t> lastCycleMicros{0}; // steady clock at the end of the last cycle
    std::atomic<bool> inProcess{false};
    std::atomic<bool> gone{false};
    int nextPortNumber = 1;
    // The frame count of the cycles, without the wrap of JACK's 32 bits (process thread).
    bool framesKnown = false;
    jack_nframes_t lastCycleFrame = 0;
    int64_t cycleFrame64 = 0;

    bool alive() const { return client && !gone.load(); }

    // Where the events of one cycle go. A piece that waits for nothing more than the wire
    // goes at the earliest frame of the first cycle that finds it in the ring (the end of
    // the piece before it, when that one is still on the wire); a piece that waits for the
    // one before it (the rest of a dump, a kept pause, a gap kept between hand-overs) goes
    // that piece's least spacing after it (MidiPiece::minGapMicros), on the receiver's clock.
    // So the receiver hears the spacing that the sender's model kept (its pauses and the wire
    // rate), and a delay of one placement never carries over a wire that fell idle.
    struct CycleFrames {
        int64_t start = 0;          // frame of offset 0
        jack_nframes_t length = 0;
        double rateFramesPerMicro = 0; // the sample rate: what the receiver counts in

        int64_t framesFor(uint32_t micros) const
        {
            return static_cast<int64_t>(std::ceil(micros * rateFramesPerMicro));
        }
    };

    CycleFrames cycleFrames(jack_client_t* client, jack_nframes_t frames, jack_nframes_t frameTime)
    {
        if (!framesKnown)
            cycleFrame64 = frameTime;
        else
            cycleFrame64 += static_cast<jack_nframes_t>(frameTime - lastCycleFrame);
        framesKnown = true;
        lastCycleFrame = frameTime;
        CycleFrames cycle;
        cycle.start = cycleFrame64;
        cycle.length = frames;
        cycle.rateFramesPerMicro = jack_get_sample_rate(client) / 1e6;
        return cycle;
    }

    // Writes a lone F7 at `offset`: the long message open on the wire ends there.
    static bool endOnWire(void* buffer, jack_nframes_t offset)
    {
        return jack_midi_event_write(buffer, offset, &EndOfExclusive, 1) == 0;
    }

    // The head of the next record in the ring, once the whole record has been written there.
    static bool peekWholeRecord(JackSlot& slot, RecordHead& head)
    {
        if (jack_ringbuffer_read_space(slot.ring) < sizeof head)
            return false;
        jack_ringbuffer_peek(slot.ring, reinterpret_cast<char*>(&head), sizeof head);
        const size_t length = head.lengthAndFlags & RecLengthMask;
        return jack_ringbuffer_read_space(slot.ring) >= sizeof head + length;
    }

    // Drops every record waiting in the ring.
    static void dropWaiting(JackSlot& slot)
    {
        RecordHead head;
        while (peekWholeRecord(slot, head)) {
            const size_t length = head.lengthAndFlags & RecLengthMask;
            jack_ringbuffer_read_advance(slot.ring, sizeof head + length);
            if (head.lengthAndFlags & RecLong)
                slot.longTaken.fetch_add(1);
        }
    }

    // One output's events of this cycle.
    static void writeCycle(JackSlot& slot, void* buffer, const CycleFrames& cycle, int64_t cycleNumber)
    {
        slot.longThisCycle = false;
        jack_nframes_t cursor = 0; // events of a buffer go in time order
        if (slot.stalled.load() != 0) {
            // The output failed; what waits is stale now. A message left open is ended.
            if (slot.wireLongOpen && endOnWire(buffer, 0))
                slot.wireLongOpen = false;
            dropWaiting(slot);
            return;
        }
        if (slot.lossNoticed.exchange(false) && slot.longSinceEnd)
            slot.closeNext = true;
        if (slot.closeNext) {
            // Our bytes of the long message may be lost: end it here, before anything else,
            // whether or not its last piece went out, and drop what is left of it.
            if (endOnWire(buffer, 0)) {
                slot.closeNext = false;
                slot.longSinceEnd = false;
                slot.discarding = slot.wireLongOpen;
                slot.wireLongOpen = false;
            }
        }
        RecordHead head;
        while (peekWholeRecord(slot, head)) {
            const uint32_t length = head.lengthAndFlags & RecLengthMask;
            const bool isLong = head.lengthAndFlags & RecLong;
            const bool continuation = isLong && !(head.lengthAndFlags & RecFirst);
            const bool last = head.lengthAndFlags & RecLast;
            if (slot.discarding && continuation) {
                jack_ringbuffer_read_advance(slot.ring, sizeof head + length);
                slot.longTaken.fetch_add(1);
                slot.discarding = !last;
                continue;
            }
            slot.discarding = false;
            int64_t frame = cycle.start;
            if (slot.placed)
                frame = std::max(frame, slot.lastFrame + cycle.framesFor(head.minGapMicros));
            if (frame >= cycle.start + cycle.length)
                break; // its spacing after the piece before ends in a later cycle
            const auto offset = static_cast<jack_nframes_t>(std::max<int64_t>(frame - cycle.start, cursor));
            // A long message the sender stopped part-way is ended before the next one starts.
            if (slot.wireLongOpen && !continuation) {
                if (!endOnWire(buffer, offset))
                    break;
                slot.wireLongOpen = false;
                slot.longSinceEnd = false;
            }
            jack_midi_data_t* event = jack_midi_max_event_size(buffer) >= length
                                          ? jack_midi_event_reserve(buffer, offset, length)
                                          : nullptr;
            if (!event)
                break; // the buffer is full: the rest goes in the next cycle
            jack_ringbuffer_read_advance(slot.ring, sizeof head);
            jack_ringbuffer_read(slot.ring, reinterpret_cast<char*>(event), length);
            slot.placed = true;
            slot.lastFrame = cycle.start + offset;
            cursor = offset;
            if (isLong) {
                slot.wireLongOpen = !last;
                slot.longSinceEnd = true;
                slot.longThisCycle = true;
                slot.lastLongCycle.store(cycleNumber);
                slot.longTaken.fetch_add(1);
            }
        }
    }

    static int process(jack_nframes_t frames, void* arg)
    {
        auto* state = static_cast<State*>(arg);
        state->inProcess.store(true);
        jack_client_t* client = state->activeClient.load();
        const jack_nframes_t frameTime = jack_last_frame_time(client);
        const CycleFrames cycle = state->cycleFrames(client, frames, frameTime);
        const auto cycleNumber = static_cast<int64_t>(state->cycles.load(std::memory_order_relaxed));
        bool wroteLong = false;
        for (JackSlot& slot : state->outSlots) {
            jack_port_t* port = slot.port.load(std::memory_order_acquire);
            if (!port)
                continue;
            void* buffer = jack_port_get_buffer(port, frames);
            jack_midi_clear_buffer(buffer);
            writeCycle(slot, buffer, cycle, cycleNumber);
            wroteLong = wroteLong || slot.longThisCycle;
        }
        if (wroteLong) {
            if (const int ms = lateLongCycleMs.exchange(0))
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        // The server began the next cycle before this one returned: a server in its default,
        // asynchronous mode drops (or hands over a cycle late) what a client wrote in a cycle
        // it ran late. A long message that had bytes in it may not arrive whole: it is ended
        // on the wire in the next cycle and reported. (A synchronous server waits for us.)
        if (wroteLong && jack_last_frame_time(client) != frameTime) {
            for (JackSlot& slot : state->outSlots) {
                if (!slot.longThisCycle || !slot.port.load(std::memory_order_relaxed))
                    continue;
                slot.closeNext = true;
                int none = 0;
                slot.longDamaged.compare_exchange_strong(none, MidiErrGeneral);
            }
        }
        state->lastCycleMicros.store(steadyMicros());
        state->cycles.fetch_add(1, std::memory_order_release);
        state->inProcess.store(false);
        return 0;
    }

    // The outputs that lost their destination: `own` (our port, or null for any) is no longer
    // connected to the port named `other` (the receiving client ended, or someone removed the
    // connection). The notification comes before the client's own view of the connections is
    // updated, so the ports it names are what counts.
    void destinationGone(jack_port_t* own, const char* other)
    {
        if (!other)
            return;
        for (JackSlot& slot : outSlots) {
            std::lock_guard lock(slot.mutex);
            if (!slot.active || slot.gone.load() != 0 || (own && own != slot.own) || slot.target != other)
                continue;
            slot.gone.store(MidiErrNoDevice);
            slot.notify();
        }
    }

    jack_client_t* notifiedClient()
    {
        std::lock_guard lock(openMutex);
        return client;
    }

    static void portConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* arg)
    {
        auto* state = static_cast<State*>(arg);
        jack_client_t* client = state->notifiedClient();
        if (connect || !client)
            return;
        jack_port_t* pa = jack_port_by_id(client, a);
        jack_port_t* pb = jack_port_by_id(client, b);
        if (!pa || !pb)
            return;
        state->destinationGone(pa, jack_port_name(pb));
        state->destinationGone(pb, jack_port_name(pa));
    }

    static void portRegistration(jack_port_id_t id, int registered, void* arg)
    {
        auto* state = static_cast<State*>(arg);
        jack_client_t* client = state->notifiedClient();
        if (registered || !client)
            return;
        if (jack_port_t* port = jack_port_by_id(client, id))
            state->destinationGone(nullptr, jack_port_name(port));
    }

    // The outputs whose destination port is gone (checked right after an open: the receiver
    // may have ended between the connection and the start of the watch). The ports are what
    // is checked, not the connections: a new connection shows in the client's view only
    // after the server's next cycle, so a port just connected can look unconnected for a
    // while (long on a loaded machine), while the list of ports is current at once.
    void checkDestinations()
    {
        for (JackSlot& slot : outSlots) {
            std::lock_guard lock(slot.mutex);
            if (slot.active && slot.gone.load() == 0 && !jack_port_by_name(client, slot.target.c_str())) {
                slot.gone.store(MidiErrNoDevice);
                slot.notify();
            }
        }
    }

    // Whether the client of the port named `target` takes input from a client other than
    // ours: each cycle it waits for all of them, so one that runs late makes it miss what we
    // handed over meanwhile.
    bool receiverFedByOthers(jack_client_t* client, const std::string& target) const
    {
        const size_t colon = target.find(':');
        if (colon == std::string::npos)
            return false;
        const std::string receiver = target.substr(0, colon + 1);
        bool fed = false;
        const char** inputs = jack_get_ports(client, nullptr, nullptr, JackPortIsInput);
        for (const char** in = inputs; in && *in && !fed; ++in) {
            if (std::strncmp(*in, receiver.c_str(), receiver.size()) != 0)
                continue;
            jack_port_t* port = jack_port_by_name(client, *in);
            const char** sources = port ? jack_port_get_all_connections(client, port) : nullptr;
            for (const char** source = sources; source && *source && !fed; ++source)
                fed = std::strncmp(*source, ownPrefixBytes.c_str(), ownPrefixBytes.size()) != 0;
            jack_free(sources);
        }
        jack_free(inputs);
        return fed;
    }

    // A client missed its cycle. Which one is not told, and only some lose our bytes: our own
    // cycle, when it ran late (the process thread marks that itself), and the receiver's,
    // when it runs late or waits for another client that does. The receiver's own lateness
    // cannot be told apart from that of any other client; a receiver that also takes input
    // from other clients is taken as having missed ours whenever a long message was leaving.
    static int xrun(void* arg)
    {
        auto* state = static_cast<State*>(arg);
        jack_client_t* client = state->notifiedClient();
        const auto now = static_cast<int64_t>(state->cycles.load());
        for (JackSlot& slot : state->outSlots) {
            std::lock_guard lock(slot.mutex);
            if (!slot.active)
                continue;
            const int64_t last = slot.lastLongCycle.load();
            const bool leaving = slot.senderLongOpen.load() || slot.longWritten.load() != slot.longTaken.load()
                                 || (last >= 0 && now - last <= 2);
            if (xrunsLoseData.load() && leaving && client && state->receiverFedByOthers(client, slot.target)) {
                slot.lossNoticed.store(true);
                int none = 0;
                slot.longDamaged.compare_exchange_strong(none, MidiErrGeneral);
            }
            if (slot.longDamaged.load() != 0)
                slot.notify();
        }
        return 0;
    }

    static void shutdown(void* arg)
    {
        auto* state = static_cast<State*>(arg);
        state->gone.store(true);
        for (JackSlot& slot : state->outSlots) {
            std::lock_guard lock(slot.mutex);
            if (slot.active)
                slot.notify();
        }
    }

    // Waits for the open started at construction (at most the call deadline from now);
    // false when there is no client. An open that did not end in time is given up for this
    // run: it closes its client itself when it ends.
    bool joinOpen()
    {
        if (!JackCaller::wait(opened, callDeadlineMs.load())) {
            std::lock_guard lock(openMutex);
            if (!client)
                abandoned = true;
        }
        std::lock_guard lock(openMutex);
        return client && !abandoned && !gone.load();
    }
};

namespace {

class JackMidiOutput : public MidiBackendOutput {
public:
    JackMidiOutput(std::shared_ptr<JackMidiBackend::State> state, JackSlot& slot)
        : state_(std::move(state)), slot_(slot)
    {
    }

    ~JackMidiOutput() override { close(); }

    int write(const MidiPiece& piece) override
    {
        if (const int gone = goneCode())
            return gone;
        const auto length = static_cast<uint32_t>(piece.bytes.size());
        const bool isLong = piece.kind == MidiMsgKind::Long;
        const bool first = !isLong || piece.firstOfMessage;
        const bool last = !isLong || piece.lastOfMessage;
        RecordHead head;
        head.lengthAndFlags = length | (isLong ? RecLong : 0) | (first ? RecFirst : 0) | (last ? RecLast : 0);
        head.minGapMicros = static_cast<uint32_t>(std::clamp<int64_t>(piece.minGapMicros, 0, UINT32_MAX));
        const bool room = waitFor([&] {
            return goneCode() != 0 || serverStalled() || jack_ringbuffer_write_space(slot_.ring) >= sizeof head + length;
        }, 1000);
        if (const int gone = goneCode())
            return gone;
        if (!room || jack_ringbuffer_write_space(slot_.ring) < sizeof head + length)
            return MidiErrNotReady; // the server takes nothing (stopped, or far behind)
        if (isLong) {
            slot_.senderLongOpen.store(!piece.lastOfMessage);
            slot_.longWritten.fetch_add(1);
        }
        jack_ringbuffer_write(slot_.ring, reinterpret_cast<const char*>(&head), sizeof head);
        jack_ringbuffer_write(slot_.ring, piece.bytes.constData(), length);
        return MidiOk;
    }

    MidiOutputFault takeFault() override
    {
        MidiOutputFault fault;
        fault.gone = goneCode();
        if (fault.gone == 0 && slot_.stalled.load() == 0 && serverStalled()) {
            // Told once; the process thread drops what waits from now on.
            slot_.stalled.store(MidiErrNotReady);
            fault.stalled = MidiErrNotReady;
            fault.stalledLong = slot_.longWritten.load() != slot_.longTaken.load();
        }
        fault.longDamaged = slot_.longDamaged.exchange(0);
        return fault;
    }

    void setFaultListener(std::function<void()> listener) override
    {
        std::lock_guard lock(slot_.mutex);
        slot_.listener = std::move(listener);
    }

    int close() override
    {
        if (closed_)
            return MidiOk;
        closed_ = true;
        // Let the process thread take what is still in the ring and run two whole cycles more
        // with the port in place, which clears the port's buffer: the receiver reads that
        // buffer in every cycle, and a buffer nobody clears would hand it the last events
        // again until the port is gone. A server that runs no cycle (stopped) is not waited
        // for further, nor is a destination that is gone, nor an output that found its
        // server stopped and has said so already.
        bool running = false;
        int result = MidiOk;
        if (state_->alive() && slot_.gone.load() == 0 && slot_.stalled.load() == 0) {
            // The last piece may wait in the ring for the cycle of its time: the two cycles are
            // counted from when the ring is seen empty (the cycle running then may be the one
            // that writes it).
            std::optional<uint64_t> emptyAt;
            running = waitFor([&] {
                if (goneCode() != 0 || serverStalled())
                    return true;
                if (jack_ringbuffer_read_space(slot_.ring) != 0)
                    return false;
                if (!emptyAt)
                    emptyAt = state_->cycles.load();
                return state_->cycles.load() >= *emptyAt + 2;
            }, 1000);
            running = running && goneCode() == 0 && !serverStalled();
            // Data the server never took did not leave: the close says so.
            if (!running && goneCode() == 0 && jack_ringbuffer_read_space(slot_.ring) > 0)
                result = MidiErrNotReady;
        }
        {
            std::lock_guard lock(slot_.mutex);
            slot_.active = false;
            slot_.listener = nullptr;
        }
        // Withdraw the port from the process thread before the ring goes away.
        slot_.port.store(nullptr);
        waitFor([this] { return !state_->inProcess.load(); }, 100);
        if (running && state_->alive())
            waitCycles(2);
        // The port goes when the server gets to it: a server busy with a client that died, or
        // stopped, is not waited for.
        if (state_->alive()) {
            jack_client_t* client = state_->client;
            jack_port_t* own = slot_.own;
            state_->caller.post([client, own] { jack_port_unregister(client, own); });
        }
        slot_.own = nullptr;
        jack_ringbuffer_free(slot_.ring);
        slot_.ring = nullptr;
        slot_.used = false;
        return result;
    }

private:
    // The server has run no cycle for a while, and our data waits for it.
    bool serverStalled() const
    {
        const int64_t since = std::max(state_->lastCycleMicros.load(), openedMicros_);
        return steadyMicros() - since > StalledServerMicros && jack_ringbuffer_read_space(slot_.ring) > 0;
    }

    int goneCode() const
    {
        if (state_->gone.load())
            return MidiErrNoDevice;
        return slot_.gone.load();
    }

    // Waits until `count` process cycles have ended since the call (the first may have begun
    // before it); a server that stalls is given up on after a second.
    void waitCycles(uint64_t count)
    {
        const uint64_t seen = state_->cycles.load();
        waitFor([&] { return state_->cycles.load() >= seen + count || state_->gone.load(); }, 1000);
    }

    std::shared_ptr<JackMidiBackend::State> state_;
    JackSlot& slot_;
    int64_t openedMicros_ = steadyMicros();
    bool closed_ = false;
};

} // namespace

void JackMidiBackend::setCallDeadlineMs(int ms)
{
    callDeadlineMs.store(ms);
}

void JackMidiBackend::setXrunsLoseData(bool lose)
{
    xrunsLoseData.store(lose);
}

void JackMidiBackend::makeNextLongCycleLate(int ms)
{
    lateLongCycleMs.store(ms);
}

JackMidiBackend::JackMidiBackend() : state_(std::make_shared<State>())
{
    // The library reports a missing server on stderr; no server simply means no JACK devices.
    jack_set_error_function(silent);
    jack_set_info_function(silent);
    // The server is named now: the open runs on the caller's thread, after this returns.
    const QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
    // The open overlaps the rest of the start (mapping the server's shared memory takes a
    // while); the first use of the backend joins it.
    State* state = state_.get();
    state_->opened = state_->caller.post([keep = state_, state, server] {
        jack_status_t status{};
        const int options = JackNoStartServer | (server.isEmpty() ? 0 : JackServerName);
        jack_client_t* client = jack_client_open("Varudor40", static_cast<jack_options_t>(options), &status,
                                                 server.isEmpty() ? nullptr : server.constData());
        if (!client)
            return;
        jack_set_process_callback(client, &State::process, state);
        jack_on_shutdown(client, &State::shutdown, state);
        jack_set_port_connect_callback(client, &State::portConnect, state);
        jack_set_port_registration_callback(client, &State::portRegistration, state);
        jack_set_xrun_callback(client, &State::xrun, state);
        const QString prefix = QString::fromUtf8(jack_get_client_name(client)) + QLatin1Char(':');
        std::unique_lock lock(state->openMutex);
        if (state->abandoned) {
            lock.unlock();
            jack_client_close(client);
            return;
        }
        state->ownPrefix = prefix;
        state->ownPrefixBytes = prefix.toStdString();
        state->client = client;
        lock.unlock();
        // The start counts the devices once the main window is built: listed here, while it
        // is built, the window thread does not walk the server's port table itself.
        std::vector<MidiPortName> outputs = listPorts(client, prefix, JackPortIsInput);
        std::vector<MidiPortName> inputs = listPorts(client, prefix, JackPortIsOutput);
        lock.lock();
        if (!state->counted) {
            state->firstOutputs = std::move(outputs);
            state->firstInputs = std::move(inputs);
        }
    });
    // The ports are listed from the open client already; only an output needs it active, so
    // the activation runs behind the start's counting (every later call queues after it).
    state_->caller.post([keep = state_, state] {
        jack_client_t* client = nullptr;
        {
            std::lock_guard lock(state->openMutex);
            client = state->abandoned ? nullptr : state->client;
        }
        if (!client)
            return;
        state->activeClient.store(client);
        state->lastCycleMicros.store(steadyMicros());
        if (jack_activate(client) != 0)
            state->gone.store(true); // a client that cannot run is no use
    });
}

JackMidiBackend::~JackMidiBackend()
{
    jack_client_t* client = nullptr;
    {
        std::lock_guard lock(state_->openMutex);
        state_->abandoned = true; // an open still running closes its own client
        client = state_->client;
    }
    if (client) {
        // The callbacks stop with the close; a server that does not answer keeps the client,
        // so its callbacks' state must stay.
        if (!state_->caller.run([client] { jack_client_close(client); })) {
            new std::shared_ptr<State>(state_); // left to the end of the process, on purpose
            return;
        }
    }
    for (JackSlot& slot : state_->outSlots)
        if (slot.ring)
            jack_ringbuffer_free(slot.ring);
}

bool JackMidiBackend::available() const
{
    return state_->joinOpen();
}

std::vector<MidiPortName> JackMidiBackend::ports(unsigned long flags)
{
    if (!state_->joinOpen())
        return {};
    // The first count of each kind takes the list the open made; later ones list anew.
    {
        std::lock_guard lock(state_->openMutex);
        state_->counted = true;
        std::optional<std::vector<MidiPortName>>& first = flags == JackPortIsInput ? state_->firstOutputs : state_->firstInputs;
        if (first) {
            std::vector<MidiPortName> listed = std::move(*first);
            first.reset();
            return listed;
        }
    }
    return listPorts(state_->client, state_->ownPrefix, flags);
}

std::vector<MidiPortName> JackMidiBackend::outputPorts()
{
    return ports(JackPortIsInput);
}

std::vector<MidiPortName> JackMidiBackend::inputPorts()
{
    return ports(JackPortIsOutput);
}

int JackMidiBackend::openOutput(const MidiPortName& port, std::unique_ptr<MidiBackendOutput>& output)
{
    if (!state_->joinOpen())
        return MidiErrNoDevice;
    JackSlot* slot = nullptr;
    for (JackSlot& s : state_->outSlots) {
        if (!s.used) {
            slot = &s;
            break;
        }
    }
    if (!slot)
        return MidiErrNoMemory;
    jack_client_t* client = state_->client;
    const QByteArray target = port.address.toUtf8();
    const QByteArray portName = QStringLiteral("out_%1").arg(state_->nextPortNumber++).toUtf8();
    struct Opened {
        std::mutex mutex;
        bool abandoned = false;
        jack_port_t* own = nullptr;
        int result = MidiOk;
    };
    auto opened = std::make_shared<Opened>();
    const bool answered = state_->caller.run([client, target, portName, opened] {
        {
            std::lock_guard lock(opened->mutex);
            if (opened->abandoned)
                return; // the caller gave up before this could start
        }
        if (!jack_port_by_name(client, target.constData())) {
            opened->result = MidiErrNoDevice;
            return;
        }
        jack_port_t* own = jack_port_register(client, portName.constData(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (!own) {
            opened->result = MidiErrGeneral;
            return;
        }
        if (jack_connect(client, jack_port_name(own), target.constData()) != 0) {
            jack_port_unregister(client, own);
            opened->result = jack_port_by_name(client, target.constData()) ? MidiErrGeneral : MidiErrNoDevice;
            return;
        }
        std::unique_lock lock(opened->mutex);
        if (opened->abandoned) {
            lock.unlock();
            jack_port_unregister(client, own); // opened too late: nobody uses it
            return;
        }
        opened->own = own;
    });
    if (!answered) {
        std::lock_guard lock(opened->mutex);
        opened->abandoned = true;
        if (opened->own) // it ended after all, between the deadline and now
            state_->caller.post([client, own = opened->own] { jack_port_unregister(client, own); });
        return MidiErrNotReady;
    }
    if (opened->result != MidiOk)
        return opened->result;
    slot->ring = jack_ringbuffer_create(RingBytes);
    if (!slot->ring) {
        jack_port_t* own = opened->own;
        state_->caller.run([client, own] { jack_port_unregister(client, own); });
        return MidiErrNoMemory;
    }
    slot->used = true;
    slot->own = opened->own;
    slot->target = target.toStdString();
    slot->gone.store(0);
    slot->longDamaged.store(0);
    slot->stalled.store(0);
    slot->lossNoticed.store(false);
    // The process thread's view of the wire starts anew (the port is not published yet).
    slot->wireLongOpen = false;
    slot->discarding = false;
    slot->closeNext = false;
    slot->longSinceEnd = false;
    slot->longThisCycle = false;
    slot->placed = false;
    slot->senderLongOpen.store(false);
    slot->longWritten.store(0);
    slot->longTaken.store(0);
    slot->lastLongCycle.store(-1);
    {
        std::lock_guard lock(slot->mutex);
        slot->active = true;
    }
    slot->port.store(opened->own, std::memory_order_release);
    output = std::make_unique<JackMidiOutput>(state_, *slot);
    // The receiver may have gone between the connection and now.
    state_->checkDestinations();
    return MidiOk;
}

int JackMidiBackend::checkInput(const MidiPortName& port)
{
    if (!state_->joinOpen())
        return MidiErrNoDevice;
    jack_client_t* client = state_->client;
    const QByteArray name = port.address.toUtf8();
    auto found = std::make_shared<bool>(false);
    if (!state_->caller.run([client, name, found] { *found = jack_port_by_name(client, name.constData()) != nullptr; }))
        return MidiErrNotReady;
    return *found ? MidiOk : MidiErrNoDevice;
}

int JackMidiBackend::connectThru(const MidiPortName& from, const MidiPortName& to, bool& made)
{
    made = false;
    if (!state_->joinOpen())
        return MidiErrNoDevice;
    jack_client_t* client = state_->client;
    const QByteArray source = from.address.toUtf8();
    const QByteArray dest = to.address.toUtf8();
    struct Connected {
        int result = MidiOk;
        bool made = false;
    };
    auto connected = std::make_shared<Connected>();
    const bool answered = state_->caller.run([client, source, dest, connected] {
        const int err = jack_connect(client, source.constData(), dest.constData());
        if (err == EEXIST)
            return; // connected by someone else: used as it is
        if (err != 0) {
            const bool present = jack_port_by_name(client, source.constData()) && jack_port_by_name(client, dest.constData());
            connected->result = present ? MidiErrGeneral : MidiErrNoDevice;
            return;
        }
        connected->made = true;
    });
    if (!answered)
        return MidiErrNotReady;
    made = connected->made;
    return connected->result;
}

int JackMidiBackend::disconnectThru(const MidiPortName& from, const MidiPortName& to)
{
    if (!state_->joinOpen())
        return MidiErrNoDevice;
    jack_client_t* client = state_->client;
    const QByteArray source = from.address.toUtf8();
    const QByteArray dest = to.address.toUtf8();
    auto result = std::make_shared<int>(MidiOk);
    const bool answered = state_->caller.run([client, source, dest, result] {
        if (jack_disconnect(client, source.constData(), dest.constData()) == 0)
            return;
        // Refused: a connection that is not there (never made, or a port gone) is removed
        // already.
        jack_port_t* port = jack_port_by_name(client, source.constData());
        if (port && jack_port_by_name(client, dest.constData()) && jack_port_connected_to(port, dest.constData()))
            *result = MidiErrGeneral;
    });
    if (!answered)
        return MidiErrNotReady;
    return *result;
}

} // namespace v40
