#include "platform/midijack.h"

#include "platform/midisender.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <jack/statistics.h>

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
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// How many cycles after a disconnection told before the output's own connection the output
// looks at its connection: the client's view of the connections has caught up by then.
constexpr uint64_t RecheckCycles = 3;
// How many cycles of ours an output just opened waits at most for its connection to show in
// the server's graph, writing nothing meanwhile: the server takes a connection into its graph
// at the start of its next cycle. A connection removed sooner is told as a disconnection.
constexpr uint64_t ConnectionWaitCycles = 8;
// A record settles once this many cycles of ours have begun after the one that took it, all
// in order, and this long has passed since: an xrun is told on the server's notification
// thread, a moment after the server met it, and must still find the records it may have hit.
constexpr int64_t SettleCycles = 2;
constexpr int64_t SettleMicros = 200000;
// The server tells of a client's xrun only in the first cycles after its graph last moved on,
// and moves on without a client that stays late only once its client timeout has passed: this
// long on a server that does not run realtime, two periods on one that does (the server's
// own defaults; a timeout set by hand, jackd -t, is not told to clients). Until then that
// client may miss every cycle of ours without another word.
constexpr int64_t NonRealtimeClientTimeoutMicros = 500000;
// How much later than two periods after the last one a cycle of ours may begin before it
// counts as held up.
constexpr int64_t LateCycleSlackMicros = 10000;
// How far the start of a cycle on the server's clock may lie from where the cycle before
// said the next would start before the server counts as having reset its clock (it does
// after an xrun of its driver).
constexpr int64_t ClockResetMicros = 1000;
// How long after a cut the messages that start have an F7 in front of them (see
// JackSlot::oweEndBeforeNext): longer than a receiver that still runs runs late.
constexpr int64_t EndBeforeNextMicros = 1000000;

std::atomic<int> callDeadlineMs{JackMidiBackend::DefaultCallDeadlineMs};
std::atomic<int> lateLongCycleMs{0};
std::atomic<int> lateNotificationMs{0};
std::atomic<bool> connectionNoticeLost{false};
// What every backend of the process judged (JackMidiBackend::xrunJudgements).
std::atomic<uint64_t> clientXrunsJudged{0};
std::atomic<uint64_t> cyclesJudgedOutOfOrder{0};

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

// ---- Thru held while a long message leaves ----
//
// The server mixes the events of every connection into the destination's port in each cycle,
// so an event of a thru connection would land between two pieces of a long message of ours.
// While a message of an output that leaves in several pieces is open on the wire, the thru
// connections the program made into its destination are moved onto capture ports of our
// client (one for each thru, an input port made with the thru): first the keyboard is
// connected to the capture port, then its connection to the destination removed. The server
// takes connection changes into its graph only at the start of a cycle, and the process thread
// sees in each cycle which of them the cycle's graph has (captureThru tells what that means
// for the events a capture port gets): what went to the destination directly is dropped, the
// rest is held under the rule of ThruHeld (thruheld.h), which keeps it small, and what the
// rule passes on is written to the destination once no long message is open on the wire
// (right after the last piece, or after the F7 that ended a message cut part-way), in the
// order played; the pieces after it wait for it on the wire. While a client told late may
// still be missing our cycles (a doubt, State::doubtUntil), nothing held is written and the
// hold does not end: the receiver might miss it, or get the keyboard directly inside a dump
// whose F7 it missed. The first piece of a long message waits while a thru's direct connection is
// still in the graph (at most HoldWaitMicros after the hold was asked for: a server whose
// late clients hold up its graph's change, or someone else who connected the same ports
// again, whose connection is used as it is). A while after the last long message
// (ThruRestoreMicros, so that messages that follow one another keep the hold), thru goes back
// to the direct connection, and the capture connection is removed once a cycle has run with
// both; in the cycles between, what the capture port gets is written at once, or dropped
// where it went directly. Should the held events not fit (ThruHeld's room), every channel gets
// its sustain pedal released and All Notes Off after those that did, so that no note is left
// sounding.

// How long the first piece of a long message waits at most for a held thru's direct
// connection to leave the graph (the server takes a change at the start of a cycle, later
// while a client of the cycle before has not ended it).
constexpr int64_t HoldWaitMicros = 1000000;
// How long at most what thru holds waits for a doubt to be over (see flushThru), from the
// doubt's start: longer than a doubt after a receiver held up half a second lasts. A busy
// machine whose clients' xruns follow one another keeps the doubt going; thru is not held
// for all that time.
constexpr int64_t ThruDoubtWaitMicros = 1500000;
// How long after the last long message left thru stays held: longer than the last piece of a
// message takes on the wire (the next message starts then). The sender looks at the output
// while it holds thru (JackMidiOutput::wantsLooks), which ends the hold.
constexpr int64_t ThruRestoreMicros = 100000;
constexpr int ThruRoutesMax = 4;

// A thru the program made into an output's destination.
struct JackThruRoute {
    // Our capture port for it; published to the process thread (null while unused).
    std::atomic<jack_port_t*> capture{nullptr};
    std::atomic<jack_port_t*> input{nullptr}; // the keyboard's port, set before `capture` is published
    // The thru lock's:
    bool used = false;
    std::string inputName;
    std::string captureName;
    bool restoreDirect = true; // the hold removed its direct connection: made again after
    // The process thread's: the capture port it looked at in the cycle before, and whether that
    // cycle's graph had the direct connection.
    jack_port_t* looked = nullptr;
    bool directBefore = false;
};

// The thru of one output (see above).
struct JackThruHold {
    // The thru lock: taken by the window thread around thru's making and removal, by the
    // sender around the start of a long message, and by the look that ends a hold.
    std::mutex mutex;
    std::array<JackThruRoute, ThruRoutesMax> routes;
    std::atomic<bool> holding{false};
    // Until then (steady clock) the first piece of a long message waits for the direct
    // connections to leave the graph.
    std::atomic<int64_t> waitUntilMicros{0};
    // Published by the process thread at the end of each cycle: since when (steady clock) no
    // long message has been open on the wire, nothing held and no long record waiting (0: not
    // so); the long records taken.
    std::atomic<int64_t> calmSinceMicros{0};
    std::atomic<uint64_t> longTaken{0};

    // Routes whose thru went (a bit for each, set by the window thread): what they played that
    // would start a sound is not sent (ThruHeld::dropStarts), from the next cycle on.
    std::atomic<uint32_t> dropStartsOf{0};

    // The process thread's:
    bool directLive = false; // a thru's direct connection is in this cycle's graph
    bool lost = false;       // held events did not fit: every note is ended after the others
    bool passing = false;    // what the rule passes on is being written (the rule was applied)
    // What is held, in frames of the server's clock (made with the slot's first output).
    std::unique_ptr<ThruHeld> held;

    // Keeps an event a capture port of route `source` got in a cycle whose graph or the one
    // before did not have the thru's direct connection (see captureThru): as it moved away, or
    // came back, its fate is unsure (see ThruNoteOffBefore); false when it does not fit.
    bool take(int64_t frame, const jack_midi_data_t* data, size_t length, bool directBefore, bool directNow, int source)
    {
        const bool movedAway = directBefore && !directNow;
        const bool cameBack = !directBefore && directNow;
        if (uint8_t off[3]; movedAway && ThruNoteOffBefore(data, length, off) && !held->add(frame, off, 3, source))
            return false;
        if (cameBack && ThruStartsSound(data, length))
            return true; // dropped
        return held->add(frame, data, length, source);
    }
    // The routes in use, as the window or sender thread knows them (thru lock held).
    bool anyRoute() const
    {
        return std::any_of(routes.begin(), routes.end(), [](const JackThruRoute& r) { return r.used; });
    }
};

// The cycles of one output whose records are not settled yet (see JackSlot::settle).
constexpr size_t FlightMax = 256;

// One output port of our client and the ring its sender fills: the port is published to the
// process thread only while the slot is in use.
//
// Records are counted from the open, in the order the sender wrote them; the process thread
// takes each in turn (hands it to the port, or drops it) and settles it once the cycles
// around the one that took it ran in order: until then the sender does not count it as
// arrived (MidiBackendOutput::settledPieces).
struct JackSlot {
    std::atomic<jack_port_t*> port{nullptr}; // seen by the process thread
    jack_port_t* own = nullptr;               // our port, until it is unregistered
    std::string target;                       // the destination's port name
    std::atomic<jack_ringbuffer_t*> ring{nullptr};
    bool used = false; // window thread only

    // Faults: the destination gone (set by the notification thread), a long message damaged
    // (by the process or the notification thread).
    std::atomic<int> gone{0};
    std::atomic<int> longDamaged{0};
    // The sender has started a long message and not written its last piece.
    std::atomic<bool> senderLongOpen{false};
    // Records written (sender thread), taken and settled (process thread); long ones alike.
    std::atomic<uint64_t> recordsWritten{0};
    std::atomic<uint64_t> recordsTaken{0};
    std::atomic<uint64_t> recordsSettled{0};
    std::atomic<uint64_t> longWritten{0};
    std::atomic<uint64_t> longSettled{0};
    // Stalls told to the sender (by its look at the faults): the records written before the
    // last one (up to staleThrough) are stale, and the process thread drops those it has not
    // taken yet.
    std::atomic<uint64_t> stallCount{0};
    std::atomic<uint64_t> staleThrough{0};
    std::atomic<int64_t> stallToldMicros{0};
    // The output is closing: nothing more comes, so a long message left open is ended.
    std::atomic<bool> closing{false};

    // The wire as the process thread wrote it (that thread only).
    bool wireLongOpen = false;  // a long message has started and its last piece not yet
    bool discarding = false;    // the rest of a long message ended early is dropped
    bool closeNext = false;     // end the long message on the wire in the next cycle
    bool longStopped = false;   // a stall stopped the long messages: their records are dropped
    bool longSinceEnd = false;  // long records went to the port since we last ended one
    bool longInDoubt = false;   // a long record went to the port while a client told late
                                // may still have been missing our cycles (see State::doubtUntil)
    bool placed = false;        // an event was written since the output opened ...
    int64_t lastFrame = 0;      // ... at this frame, of this many bytes
    uint32_t lastLength = 0;
    int64_t thruFreeFrame = 0;  // what thru passed on after a message leaves the wire here
    uint64_t taken = 0;         // records taken, and long ones
    uint64_t longTaken = 0;
    uint64_t seenStalls = 0;    // stalls the process thread has acted on
    // The cycles that took records not settled yet, oldest first (a ring of FlightMax).
    struct Flight {
        int64_t cycle = 0;
        int64_t startMicros = 0;
        uint64_t takenAfter = 0;
        uint64_t longTakenAfter = 0;
        bool playedLong = false; // a long record went to the port in it
    };
    std::array<Flight, FlightMax> flights{};
    size_t flightFirst = 0;
    size_t flightCount = 0;

    // Guards `active` and the listener against the notification thread.
    std::mutex mutex;
    bool active = false;
    std::function<void()> listener;
    // Which connection of our port to the destination this output's is, counted from the
    // first (State::connectionsMade).
    uint64_t connectionNumber = 0;
    // A disconnection of our port from the destination was told before this output's own
    // connection was: the output looks at its connection when the cycle count reaches
    // recheckAtCycle (0: no look due).
    std::atomic<uint64_t> recheckAtCycle{0};

    void notify()
    {
        if (listener)
            listener();
    }

    // Process thread: cycles of ours left in which the output waits for its own connection
    // to show in the server's graph (set at the open; see ConnectionWaitCycles).
    uint64_t connectionWaitLeft = 0;
    // Whether this cycle is still one before the output's connection took effect.
    bool awaitingConnection(jack_port_t* port)
    {
        if (connectionWaitLeft == 0)
            return false;
        if (jack_port_connected(port) > 0) {
            connectionWaitLeft = 0;
            return false;
        }
        --connectionWaitLeft;
        return true;
    }

    // Process thread: one record taken from the ring in cycle `cycle`.
    void take(bool isLong, bool played, int64_t cycle, int64_t startMicros)
    {
        ++taken;
        longTaken += isLong ? 1 : 0;
        recordsTaken.store(taken);
        Flight* last = flightCount > 0 ? &flights[(flightFirst + flightCount - 1) % FlightMax] : nullptr;
        if (!last || (last->cycle != cycle && flightCount < FlightMax)) {
            last = &flights[(flightFirst + flightCount) % FlightMax];
            *last = Flight{cycle, startMicros, 0, 0, false};
            ++flightCount;
        } else if (last->cycle != cycle) {
            // Full: the newest entry takes this cycle too and settles with it, later.
            last->cycle = cycle;
            last->startMicros = startMicros;
        }
        last->takenAfter = taken;
        last->longTakenAfter = longTaken;
        last->playedLong = last->playedLong || (isLong && played);
    }
    // A long record that went to the port is not settled yet.
    bool longInFlight() const
    {
        for (size_t i = 0; i < flightCount; ++i)
            if (flights[(flightFirst + i) % FlightMax].playedLong)
                return true;
        return false;
    }
    // Settles the oldest cycles for which `done` holds.
    template <typename Pred>
    void settle(Pred done)
    {
        while (flightCount > 0 && done(flights[flightFirst])) {
            recordsSettled.store(flights[flightFirst].takenAfter);
            longSettled.store(flights[flightFirst].longTakenAfter);
            flightFirst = (flightFirst + 1) % FlightMax;
            --flightCount;
        }
    }
    // Long records in flight may have been lost: the message open on the wire is ended in
    // this cycle, before anything else (so is one whose last piece, with its own F7, may be
    // what was lost, and an F7 of ours not settled yet), and the rest of it is dropped. The
    // output goes on with the next message.
    void endDamaged(int64_t nowMicros)
    {
        if (wireLongOpen || endCycle >= 0 || (longSinceEnd && longInFlight()))
            closeNext = true;
        oweEndBeforeNext(nowMicros);
    }
    // The F7 written at once may be lost itself: a receiver that ran late misses every cycle
    // until it catches up, and the server tells of its xrun only once. So the next message
    // after a cut has an F7 in front of it too, in the same cycle; so does the next one again
    // each time the cycle that carried such an F7 settles within a second after the cut, or
    // meets a doubt or a break before it settles.
    void oweEndBeforeNext(int64_t nowMicros)
    {
        endBeforeNext = true;
        endBeforeNextCycle = -1;
        cutMicros = nowMicros;
    }
    // The same for a stall, after which the sender sends no more long messages: those still
    // in the ring are dropped too.
    void stopLong(int64_t nowMicros)
    {
        endDamaged(nowMicros);
        longStopped = true;
    }
    // Process thread: a lone F7 went out at the end of a long message of ours.
    void ended(int64_t cycle, int64_t startMicros)
    {
        wireLongOpen = false;
        longSinceEnd = false;
        endCycle = cycle;
        endStartMicros = startMicros;
    }
    // That F7 went out in a cycle not settled yet: should the cycle prove broken, or the
    // output close before it settles, it is written again (a second F7 is harmless).
    int64_t endCycle = -1; // -1 once settled
    int64_t endStartMicros = 0;
    // An F7 is owed in front of the next message (oweEndBeforeNext); once written, the cycle
    // that carried it (-1 while none did).
    bool endBeforeNext = false;
    int64_t endBeforeNextCycle = -1;
    int64_t endBeforeNextMicros = 0;
    int64_t cutMicros = 0; // when the last message was cut
    int64_t thruEndCycle = -1; // the last cycle whose thru had an F7 in front (flushThru)
    // The last cycle thru wrote events in (-1: none, or it settled): a doubt met before it
    // settles may have lost them.
    int64_t thruWroteCycle = -1;
    int64_t thruWroteMicros = 0;
    bool thruWroteInDoubt = false; // ... or wrote some while a doubt lasted (past its wait)

    // The program's thru into the destination, held while a long message leaves.
    JackThruHold thru;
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
    int nextThruPortNumber = 1; // of the capture ports (window thread)
    // The connections our ports made to each destination, and those the server has told of
    // (guarded by connectionMutex). The server gives a new port the lowest free number, so
    // our port can have the number of one just closed, whose disconnection may be told only
    // after the new connection was made. The server tells of connections in the order it
    // makes them: a disconnection is that of the output's own connection only once that
    // connection has been told.
    using Connection = std::pair<jack_port_t*, std::string>;
    std::mutex connectionMutex;
    std::map<Connection, uint64_t> connectionsMade;
    std::map<Connection, uint64_t> connectionsTold;
    // Destinations that a long message of ours was left open on by an output closed while
    // its server took nothing: the next output opened on one ends it first (window thread).
    std::set<std::string> endsOwed;
    // Ports of ours withdrawn from their outputs while the server ran no cycle: until the
    // server unregisters them, the process thread clears their buffers, which the receiver
    // would otherwise read again in every cycle.
    std::array<std::atomic<jack_port_t*>, SlotCount> retiring{};
    // Slots of outputs closed while a cycle that may still read them had not ended (the
    // process thread held up): the slot and its ring are kept until that cycle has ended
    // (the cycle count moved past `cycleAtWithdraw`), then taken back by the next open, or
    // freed with the backend (guarded by openMutex).
    struct Parked {
        JackSlot* slot = nullptr;
        jack_ringbuffer_t* ring = nullptr;
        uint64_t cycleAtWithdraw = 0;
    };
    std::vector<Parked> parked;
    // Xruns of a client (not of the server's driver) told by the server: each may have lost
    // bytes of ours (set by the notification thread; the process thread acts on each once).
    std::atomic<uint64_t> clientXruns{0};
    uint64_t clientXrunsSeen = 0; // process thread
    // Whether the server runs realtime (read before the activation): it tells how long it may
    // stay silent about a client that is still late (NonRealtimeClientTimeoutMicros).
    bool realtimeServer = false;
    // A doubt (process thread): after a client's xrun was told, that client may go on missing
    // our cycles, unseen, until the server's client timeout has passed; a long message handed
    // to the port until then may be lost. It lasts until `doubtUntil` (steady clock), from
    // the cycle `doubtSince` began; each xrun told meanwhile makes it longer.
    int64_t doubtSince = 0;
    int64_t doubtUntil = 0;
    bool inDoubt = false;
    // The delay the server reported for its driver's last xrun that we heard of (the
    // notification thread's, and the activation's).
    std::atomic<float> driverDelayUsecs{0};
    // The order of our cycles as the process thread saw them (that thread only): a cycle that
    // does not follow the one before in frame time, or comes far too late, or one that ended
    // after the server had begun the next, breaks it.
    bool orderKnown = false;
    jack_nframes_t prevFrameTime = 0;
    jack_nframes_t prevFrames = 0;
    int64_t prevStartMicros = 0;
    jack_time_t prevNextUsecs = 0; // where the last cycle said the next starts, server clock
    bool prevLate = false;
    // The frame count of the cycles, without the wrap of JACK's 32 bits (process thread).
    bool framesKnown = false;
    jack_nframes_t lastCycleFrame = 0;
    int64_t cycleFrame64 = 0;

    bool alive() const { return client && !gone.load(); }

    // Where the events of one cycle go. A piece that waits for nothing more than the wire
    // goes at the earliest frame of the first cycle that finds it in the ring (the end of
    // the piece before it, when that one is still on the wire); a piece that waits for the
    // one before it (the rest of a dump, a kept pause, the rest between a transfer's dumps) goes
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
    static bool peekWholeRecord(jack_ringbuffer_t* ring, RecordHead& head)
    {
        if (jack_ringbuffer_read_space(ring) < sizeof head)
            return false;
        jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&head), sizeof head);
        const size_t length = head.lengthAndFlags & RecLengthMask;
        return jack_ringbuffer_read_space(ring) >= sizeof head + length;
    }

    // Whether this cycle follows our last one in order: its frame time is the last one's
    // plus its length, and the last one ended before the server began this one. A server
    // that skipped our client or ran a cycle twice breaks the order; so does our own late
    // cycle. A cycle that comes far later than a server keeping time would run it breaks it
    // only when the server also reset its clock meanwhile (the start of this cycle is not
    // where the last one said): a cycle of ours that the server had begun as it was held up
    // (stopped), and that we ran only once it went on, is dropped with what we wrote in it.
    // A late cycle on an unchanged clock is one the server ran late as a whole, every
    // client alike, and loses nothing (measured in ARCHITECTURE.md). Records taken around a
    // break may not have reached the receiver.
    bool followsInOrder(jack_nframes_t frameTime, jack_nframes_t frames, int64_t startMicros, double rate,
                        jack_time_t currentUsecs, jack_time_t nextUsecs)
    {
        const bool known = orderKnown;
        const bool heldUp = startMicros - prevStartMicros > LateCycleSlackMicros + 2 * prevFrames * 1e6 / rate;
        const auto clockMoved = static_cast<int64_t>(currentUsecs - prevNextUsecs);
        const bool clockReset = clockMoved > ClockResetMicros || clockMoved < -ClockResetMicros;
        const bool inOrder = known && !prevLate && frameTime == static_cast<jack_nframes_t>(prevFrameTime + prevFrames)
                             && !(heldUp && clockReset);
        orderKnown = true;
        prevFrameTime = frameTime;
        prevFrames = frames;
        prevStartMicros = startMicros;
        prevNextUsecs = nextUsecs;
        return inOrder || !known;
    }

    // ---- Thru held (process thread; see JackThruHold) ----

    // Reads what the capture ports got in this cycle. A keyboard whose client runs before ours
    // hands a capture port the events of this cycle, which reached the destination directly
    // when this cycle's graph has the direct connection. One whose client runs after ours (a
    // bridge of hardware ports, whose ports are the keyboard and the instrument: it depends on
    // our output) hands it those of the cycle before, which reached the destination by that
    // cycle's graph, or by this one's when the bridge passes them on a cycle late. So what a
    // cycle with the direct connection in both graphs got went directly (dropped), what one with
    // it in neither got went only here (held); in the cycle where the connection went or came,
    // an event may have gone either way, and is kept as thru moving away or coming back has it
    // (JackThruHold::take). The direct connection is looked at in every cycle, hold or not, so
    // that a cycle that finds the first piece of a message knows it, however late the hold was
    // asked for. After a break in the order of our cycles (`broken`: the server skipped ours,
    // or ran it late) what the keyboard played in the cycles between reached only a capture
    // port nobody read: held events are lost, and every sound is ended after the rest.
    static void captureThru(JackSlot& slot, jack_nframes_t frames, const CycleFrames& cycle, bool broken)
    {
        JackThruHold& thru = slot.thru;
        thru.directLive = false;
        if (const uint32_t gone = thru.dropStartsOf.exchange(0)) {
            for (int r = 0; r < ThruRoutesMax; ++r)
                if (gone & (1u << r))
                    thru.held->dropStarts(r);
        }
        for (size_t r = 0; r < thru.routes.size(); ++r) {
            JackThruRoute& route = thru.routes[r];
            jack_port_t* capture = route.capture.load();
            if (!capture) {
                route.looked = nullptr;
                continue;
            }
            const bool direct = jack_port_connected_to(route.input.load(), slot.target.c_str()) > 0;
            const bool before = route.looked == capture ? route.directBefore : direct;
            if (broken && !(before && direct) && jack_port_connected(capture) > 0)
                thru.lost = true;
            route.looked = capture;
            route.directBefore = direct;
            thru.directLive = thru.directLive || direct;
            if (before && direct)
                continue;
            void* buffer = jack_port_get_buffer(capture, frames);
            const uint32_t count = jack_midi_get_event_count(buffer);
            for (uint32_t i = 0; i < count; ++i) {
                jack_midi_event_t event;
                if (jack_midi_event_get(&event, buffer, i) != 0)
                    continue;
                if (!thru.take(cycle.start + event.time, event.buffer, event.size, before, direct, static_cast<int>(r)))
                    thru.lost = true;
            }
        }
        // What was played a while ago comes under the rule: the hold stays small.
        if (!thru.passing)
            thru.held->settle(cycle.start);
    }

    // Whether the first piece of a message of several waits: a thru's direct connection is
    // still in the graph of this cycle, shortly after the hold was asked for (which the sender
    // does before it writes that piece).
    static bool thruBlocksLongStart(const JackSlot& slot, int64_t startMicros)
    {
        return slot.thru.directLive && startMicros < slot.thru.waitUntilMicros.load();
    }

    // Whether an F7 of ours (the end of a message cut, or the one in front of the next) has not
    // settled yet and none has been written in this cycle so far.
    static bool endUnsettledWithoutF7(const JackSlot& slot, int64_t cycleNumber)
    {
        const bool unsettled = slot.endCycle >= 0 || slot.endBeforeNextCycle >= 0;
        return unsettled && slot.endCycle != cycleNumber && slot.endBeforeNextCycle != cycleNumber
               && slot.thruEndCycle != cycleNumber;
    }

    // Writes what the rule passes on of what thru holds at `cursor` (or later, at its own frame
    // when it came in this cycle), while no long message of ours is open on the wire; after a
    // cut, with an F7 in front as the next message has (JackSlot::oweEndBeforeNext). While a
    // client told late may still miss this cycle (a doubt), it waits (`thruWaits`), at most
    // ThruDoubtWaitMicros: a receiver held up would miss it. While an F7 of ours has not settled
    // (in a doubt, not before it is over), each cycle's thru has an F7 in front. The rule
    // counts from the frame it is first written at: what was played in the 100 ms before it
    // passes whole. The next piece waits for what was written on the wire
    // (JackSlot::thruFreeFrame).
    static void flushThru(JackSlot& slot, void* buffer, const CycleFrames& cycle, int64_t cycleNumber,
                          int64_t startMicros, jack_nframes_t& cursor, bool inDoubt, bool thruWaits)
    {
        JackThruHold& thru = slot.thru;
        if (slot.wireLongOpen || slot.closeNext || thruWaits || (thru.held->empty() && !thru.lost))
            return;
        int64_t written = 0;
        if (slot.endBeforeNext && slot.endBeforeNextCycle < 0) {
            if (!endOnWire(buffer, cursor))
                return;
            slot.endBeforeNextCycle = cycleNumber;
            slot.endBeforeNextMicros = startMicros;
        } else if (endUnsettledWithoutF7(slot, cycleNumber)) {
            // An F7 of ours not known to have arrived: the receiver may have missed its cycle
            // and still be inside the message it ended. Whatever thru writes in a cycle has an
            // F7 in front of it in that cycle, until that F7 settles.
            if (!endOnWire(buffer, cursor))
                return;
            slot.thruEndCycle = cycleNumber;
            ++written;
        }
        if (!thru.passing) {
            thru.held->settle(cycle.start + cursor);
            thru.passing = true;
        }
        ThruHeld::Message m;
        while (thru.held->front(m)) {
            const auto offset = static_cast<jack_nframes_t>(
                std::clamp<int64_t>(m.time - cycle.start, cursor, static_cast<int64_t>(cycle.length) - 1));
            jack_midi_data_t* event = jack_midi_max_event_size(buffer) >= m.size
                                          ? jack_midi_event_reserve(buffer, offset, m.size)
                                          : nullptr;
            if (!event)
                break; // the buffer is full: the rest goes in the next cycle
            std::memcpy(event, m.bytes, m.size);
            thru.held->pop();
            cursor = offset;
            written += static_cast<int64_t>(m.size);
        }
        if (thru.held->empty())
            thru.passing = false;
        if (thru.lost && thru.held->empty() && jack_midi_max_event_size(buffer) >= 1024) {
            // (Room for all 32 messages, or they wait for the next cycle.)
            ThruEndEveryNote([&](const uint8_t (&message)[3]) { jack_midi_event_write(buffer, cursor, message, 3); });
            thru.lost = false;
            written += 32 * 3;
        }
        if (written > 0) {
            slot.thruWroteCycle = cycleNumber;
            slot.thruWroteMicros = startMicros;
            slot.thruWroteInDoubt = slot.thruWroteInDoubt || inDoubt;
            const int64_t lastEnd = slot.placed ? slot.lastFrame + cycle.framesFor(slot.lastLength * MidiWireMicrosPerByte) : 0;
            slot.thruFreeFrame = std::max(lastEnd, cycle.start + cursor)
                                 + cycle.framesFor(static_cast<uint32_t>(written * MidiWireMicrosPerByte));
        }
    }

    // At the end of the output's cycle: whether thru may go back to its direct connections: no
    // long message open on the wire or waiting, nothing held, no doubt (`thruWaits`, see
    // flushThru), and no F7 of ours unsettled: one written during a doubt settles only once the
    // doubt is over, so after a message cut the direct connection waits for that however long
    // the doubt lasts (a receiver that missed the F7 would get the keyboard inside the message),
    // while what is captured goes out at once with an F7 in front. A cycle that is not calm says so before
    // it publishes the long records taken (and the look that ends a hold reads them in the other
    // order), so that no look finds the records of a new message taken beside a calm from
    // before it.
    static void publishThru(JackSlot& slot, int64_t startMicros, bool thruWaits)
    {
        JackThruHold& thru = slot.thru;
        RecordHead head;
        jack_ringbuffer_t* ring = slot.ring.load();
        const bool longWaits = ring && peekWholeRecord(ring, head) && (head.lengthAndFlags & RecLong);
        const bool endsSettled = slot.endCycle < 0 && slot.endBeforeNextCycle < 0;
        const bool calm = !slot.wireLongOpen && !slot.closeNext && thru.held->empty() && !thru.lost && !longWaits
                          && !thruWaits && endsSettled;
        if (!calm) {
            thru.calmSinceMicros.store(0);
            thru.longTaken.store(slot.longTaken);
            return;
        }
        thru.longTaken.store(slot.longTaken);
        if (thru.calmSinceMicros.load() == 0)
            thru.calmSinceMicros.store(startMicros);
    }

    // One output's events of this cycle.
    // `holdBack`: nothing may go to the port in this cycle (see process). `inDoubt`: a client
    // told late may still miss this cycle (see doubtUntil); `thruWaits`: what thru holds waits
    // for that (see flushThru).
    static void writeCycle(JackSlot& slot, void* buffer, const CycleFrames& cycle, int64_t cycleNumber, int64_t startMicros,
                           bool holdBack, bool inDoubt, bool thruWaits)
    {
        jack_ringbuffer_t* ring = slot.ring.load();
        jack_nframes_t cursor = 0; // events of a buffer go in time order
        // A stall was told to the sender: the long records in flight failed with it.
        if (const uint64_t stalls = slot.stallCount.load(); stalls != slot.seenStalls) {
            slot.seenStalls = stalls;
            if (slot.longInFlight())
                slot.stopLong(startMicros);
            slot.settle([](const JackSlot::Flight&) { return true; });
        }
        // What this cycle would write, an F7 owed first, goes in a later one.
        if (holdBack)
            return;
        if (slot.closeNext) {
            // Our bytes of the long message may be lost: end it here, before anything else,
            // whether or not its last piece went out, and drop what is left of it.
            if (endOnWire(buffer, 0)) {
                slot.closeNext = false;
                slot.discarding = slot.wireLongOpen;
                slot.ended(cycleNumber, startMicros);
            }
        }
        flushThru(slot, buffer, cycle, cycleNumber, startMicros, cursor, inDoubt, thruWaits);
        // Ends the long message open on the wire at the cursor (or in the next cycle).
        const auto endOpenLong = [&] {
            if (!slot.wireLongOpen)
                return;
            if (endOnWire(buffer, cursor))
                slot.ended(cycleNumber, startMicros);
            else
                slot.closeNext = true;
        };
        const uint64_t staleThrough = slot.staleThrough.load();
        RecordHead head;
        while (peekWholeRecord(ring, head)) {
            const uint32_t length = head.lengthAndFlags & RecLengthMask;
            const bool isLong = head.lengthAndFlags & RecLong;
            const bool continuation = isLong && !(head.lengthAndFlags & RecFirst);
            const bool last = head.lengthAndFlags & RecLast;
            // Written before a stall (the sender failed it), a long record after the long
            // messages failed, or the rest of a long message ended early: dropped.
            const bool stale = slot.taken < staleThrough;
            if (stale && isLong) {
                if (!slot.longStopped)
                    slot.oweEndBeforeNext(startMicros);
                slot.longStopped = true;
                endOpenLong();
            }
            if (stale || (isLong && slot.longStopped) || (slot.discarding && continuation)) {
                jack_ringbuffer_read_advance(ring, sizeof head + length);
                slot.take(isLong, false, cycleNumber, startMicros);
                if (slot.discarding && continuation)
                    slot.discarding = !last;
                continue;
            }
            if (isLong && !continuation && !last && thruBlocksLongStart(slot, startMicros))
                break; // thru is not held yet
            slot.discarding = false;
            int64_t frame = std::max(cycle.start, slot.thruFreeFrame);
            if (slot.placed)
                frame = std::max(frame, slot.lastFrame + cycle.framesFor(head.minGapMicros));
            if (frame >= cycle.start + cycle.length)
                break; // its spacing after the piece before ends in a later cycle
            const auto offset = static_cast<jack_nframes_t>(std::max<int64_t>(frame - cycle.start, cursor));
            // A long message the sender stopped part-way is ended before the next one starts;
            // after a cut, the next message has an F7 in front of it (oweEndBeforeNext).
            if (!continuation && (slot.wireLongOpen || (slot.endBeforeNext && slot.endBeforeNextCycle < 0))) {
                if (!endOnWire(buffer, offset))
                    break;
                if (slot.wireLongOpen)
                    slot.ended(cycleNumber, startMicros);
                if (slot.endBeforeNext) {
                    slot.endBeforeNextCycle = cycleNumber;
                    slot.endBeforeNextMicros = startMicros;
                }
            }
            jack_midi_data_t* event = jack_midi_max_event_size(buffer) >= length
                                          ? jack_midi_event_reserve(buffer, offset, length)
                                          : nullptr;
            if (!event)
                break; // the buffer is full: the rest goes in the next cycle
            jack_ringbuffer_read_advance(ring, sizeof head);
            jack_ringbuffer_read(ring, reinterpret_cast<char*>(event), length);
            slot.placed = true;
            slot.lastFrame = cycle.start + offset;
            slot.lastLength = length;
            cursor = offset;
            if (isLong) {
                slot.wireLongOpen = !last;
                slot.longSinceEnd = true;
                slot.longInDoubt = slot.longInDoubt || inDoubt;
            }
            slot.take(isLong, true, cycleNumber, startMicros);
            flushThru(slot, buffer, cycle, cycleNumber, startMicros, cursor, inDoubt, thruWaits);
            // The test seam: a cycle held up on a loaded machine, in the middle of its work. It
            // then goes on with the ring; its size is read here, in code the sanitizer watches
            // (the library's own reads of the ring are not).
            if (isLong) {
                if (const int ms = lateLongCycleMs.exchange(0)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    static_cast<void>(*static_cast<volatile size_t*>(&ring->size));
                }
            }
        }
        // Closing, with everything written taken: nothing more of an open message comes.
        if (slot.closing.load() && slot.taken == slot.recordsWritten.load())
            endOpenLong();
        flushThru(slot, buffer, cycle, cycleNumber, startMicros, cursor, inDoubt, thruWaits);
    }

    static int process(jack_nframes_t frames, void* arg)
    {
        auto* state = static_cast<State*>(arg);
        // Sequentially consistent, as the close's withdrawal of a port and its look at this
        // flag: either the close sees this cycle running, or this cycle sees the port gone.
        state->inProcess.store(true);
        jack_client_t* client = state->activeClient.load();
        jack_nframes_t frameTime = jack_last_frame_time(client);
        jack_time_t currentUsecs = 0;
        jack_time_t nextUsecs = 0;
        float periodUsecs = 0;
        jack_get_cycle_times(client, &frameTime, &currentUsecs, &nextUsecs, &periodUsecs);
        const int64_t startMicros = steadyMicros();
        const CycleFrames cycle = state->cycleFrames(client, frames, frameTime);
        const auto cycleNumber = static_cast<int64_t>(state->cycles.load(std::memory_order_relaxed));
        // A server in its default, asynchronous mode drops what a client wrote in a cycle it
        // missed: a break in the order of our cycles, or an xrun of a client (ours, the
        // receiver's or one it waits for: whose is not told), may have lost records in
        // flight. A long message among them fails, ended on the wire at once. Records settle
        // once later cycles ran in order and an xrun told meanwhile had time to come. (A
        // synchronous server waits for its clients: it breaks no order and tells only xruns
        // of its driver, so nothing fails there.)
        const bool inOrder = state->followsInOrder(frameTime, frames, startMicros, jack_get_sample_rate(client), currentUsecs,
                                                   nextUsecs);
        if (!inOrder)
            cyclesJudgedOutOfOrder.fetch_add(1, std::memory_order_relaxed);
        const uint64_t clientXruns = state->clientXruns.load(std::memory_order_acquire);
        const bool xrunTold = clientXruns != state->clientXrunsSeen;
        state->clientXrunsSeen = clientXruns;
        // The client told late may stay late, and the server silent about it, until its client
        // timeout has passed (it tells again only then, and our records in flight meet that
        // word): until that, and a period more for the cycles' jitter, have passed, every long
        // message we hand to the port may be lost and fails. The F7s written meanwhile are
        // written again once the doubt is over.
        if (xrunTold) {
            const auto periodMicros = static_cast<int64_t>(frames * 1e6 / jack_get_sample_rate(client));
            const int64_t timeout = state->realtimeServer ? 2 * periodMicros
                                                          : std::max(NonRealtimeClientTimeoutMicros, 2 * periodMicros);
            if (!state->inDoubt)
                state->doubtSince = startMicros;
            state->doubtUntil = startMicros + timeout + periodMicros;
        }
        const bool inDoubt = startMicros < state->doubtUntil;
        const bool thruWaits = inDoubt && startMicros - state->doubtSince < ThruDoubtWaitMicros;
        const bool doubtEnded = state->inDoubt && !inDoubt;
        state->inDoubt = inDoubt;
        const auto settled = [&](const JackSlot::Flight& f) {
            return cycleNumber - f.cycle >= SettleCycles && startMicros - f.startMicros >= SettleMicros;
        };
        // An F7 written during the doubt is not known to have arrived before the doubt is over.
        const auto endSettled = [&](int64_t cycle, int64_t cycleStartMicros) {
            return settled(JackSlot::Flight{cycle, cycleStartMicros}) && !(inDoubt && cycleStartMicros >= state->doubtSince);
        };
        for (JackSlot& slot : state->outSlots) {
            jack_port_t* port = slot.port.load();
            if (!port)
                continue;
            const bool doubtMet = !inOrder || xrunTold;
            if ((doubtMet && slot.longInFlight()) || slot.longInDoubt) {
                int none = 0;
                slot.longDamaged.compare_exchange_strong(none, MidiErrGeneral);
                slot.endDamaged(startMicros);
                slot.longInDoubt = false;
            } else if (doubtMet || doubtEnded) {
                // The F7 that ended a message, or the one in front of the next, may be what
                // was lost.
                if (slot.endCycle >= 0)
                    slot.closeNext = true;
                if (slot.endBeforeNextCycle >= 0)
                    slot.oweEndBeforeNext(startMicros);
            }
            // What thru wrote in a cycle that a doubt meets before it settled, or during a
            // doubt, may be lost as well (the server tells only afterwards, if at all): every
            // sound is ended after what is held, once the receiver can take it.
            if (slot.thruWroteCycle >= 0 && (doubtMet || (doubtEnded && slot.thruWroteInDoubt))) {
                slot.thru.lost = true;
                slot.thruWroteCycle = -1;
                slot.thruWroteInDoubt = false;
            } else if (slot.thruWroteCycle >= 0 && !inDoubt && settled(JackSlot::Flight{slot.thruWroteCycle, slot.thruWroteMicros})) {
                slot.thruWroteCycle = -1;
                slot.thruWroteInDoubt = false;
            }
            if (slot.endCycle >= 0 && endSettled(slot.endCycle, slot.endStartMicros))
                slot.endCycle = -1;
            if (slot.endBeforeNextCycle >= 0 && endSettled(slot.endBeforeNextCycle, slot.endBeforeNextMicros)) {
                slot.endBeforeNext = slot.endBeforeNextMicros - slot.cutMicros < EndBeforeNextMicros;
                slot.endBeforeNextCycle = -1;
            }
            slot.settle(settled);
            captureThru(slot, frames, cycle, !inOrder);
            void* buffer = jack_port_get_buffer(port, frames);
            jack_midi_clear_buffer(buffer);
            // Nothing goes to the port in a cycle that began after a break: it may be the one
            // the server lost (a cycle it had begun when it was held up, run by us only once it
            // went on), while the next ones reach the receiver. Nor before the output's own
            // connection shows in the graph of the cycle: the server takes a connection just
            // made into its graph only at the start of a later cycle, and what a cycle before
            // that writes reaches nobody (the first note after choosing the output was lost so
            // on a loaded machine). That wait is bounded: a connection removed before it took
            // effect is told as a disconnection, and the messages are not held for it.
            writeCycle(slot, buffer, cycle, cycleNumber, startMicros, !inOrder || slot.awaitingConnection(port), inDoubt,
                       thruWaits);
            publishThru(slot, startMicros, thruWaits);
        }
        for (std::atomic<jack_port_t*>& retired : state->retiring) {
            if (jack_port_t* port = retired.load())
                jack_midi_clear_buffer(jack_port_get_buffer(port, frames));
        }
        // The server began the next cycle before this one returned: what we wrote in it may
        // be dropped (or handed over a cycle late). The next cycle counts it as a break.
        state->prevLate = jack_last_frame_time(client) != frameTime;
        state->lastCycleMicros.store(steadyMicros());
        state->cycles.fetch_add(1, std::memory_order_release);
        state->inProcess.store(false);
        return 0;
    }

    // The outputs that lost their destination: `own` (our port, or null for any) is no longer
    // connected to the port named `other` (the receiving client ended, or someone removed the
    // connection). The notification comes before the client's own view of the connections is
    // updated, so the ports it names are what counts; a disconnection of `own` told before its
    // own connection was is as a rule that of an earlier port with the same number. Should it
    // have been the output's own (its connection's notice lost, say), the output looks at its
    // connection a few cycles on, once the client's view has caught up
    // (JackSlot::recheckAtCycle).
    void destinationGone(jack_port_t* own, const char* other)
    {
        if (!other)
            return;
        for (JackSlot& slot : outSlots) {
            std::lock_guard lock(slot.mutex);
            if (!slot.active || slot.gone.load() != 0 || slot.target != other)
                continue;
            if (own && own != slot.own)
                continue;
            if (own && connectionsToldOf(own, other) < slot.connectionNumber) {
                slot.recheckAtCycle.store(cycles.load() + RecheckCycles);
                continue;
            }
            slot.gone.store(MidiErrNoDevice);
            slot.notify();
        }
    }
    uint64_t connectionsToldOf(jack_port_t* own, const char* other)
    {
        std::lock_guard lock(connectionMutex);
        const auto told = connectionsTold.find({own, other});
        return told == connectionsTold.end() ? 0 : told->second;
    }
    void connectionTold(jack_port_t* own, const char* other)
    {
        std::lock_guard lock(connectionMutex);
        ++connectionsTold[{own, other}];
    }
    // The caller thread, about to connect `own` to `target`: the number of that connection.
    uint64_t connectionAboutToBeMade(jack_port_t* own, const std::string& target)
    {
        std::lock_guard lock(connectionMutex);
        return ++connectionsMade[{own, target}];
    }
    // ... and the connection failed.
    void connectionNotMade(jack_port_t* own, const std::string& target)
    {
        std::lock_guard lock(connectionMutex);
        --connectionsMade[{own, target}];
    }

    jack_client_t* notifiedClient()
    {
        std::lock_guard lock(openMutex);
        return client;
    }

    static void portConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* arg)
    {
        auto* state = static_cast<State*>(arg);
        if (const int ms = lateNotificationMs.exchange(0))
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        jack_client_t* client = state->notifiedClient();
        if (!client)
            return;
        jack_port_t* pa = jack_port_by_id(client, a);
        jack_port_t* pb = jack_port_by_id(client, b);
        if (!pa || !pb)
            return;
        if (connect) {
            if (connectionNoticeLost.exchange(false))
                return; // the test seam: as if the server's notice never came
            jack_port_t* own = jack_port_is_mine(client, pa) ? pa : jack_port_is_mine(client, pb) ? pb : nullptr;
            const char* other = jack_port_name(own == pa ? pb : pa);
            if (own && other)
                state->connectionTold(own, other);
            return;
        }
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

    // An xrun. The server tells every client of every xrun without saying whose; only for
    // an xrun of its own driver does it first report the driver's delay anew (the time its
    // late cycle took). So a delay that differs from the last one read here is the driver's:
    // it fails nothing by itself (our own cycle that it may have dropped breaks the order of
    // our cycles, which the process thread checks; the clients that late cycle woke, told
    // late by the next one, count as clients). Any other xrun is a client's, ours, the
    // receiver's, one the receiver waits for or one nobody waits for: the next cycle fails
    // the long messages in flight, and those handed over while that client may still be late
    // (State::doubtUntil). The delay is read when this runs, not when the xrun happened, and
    // a late cycle may take as long as the one before: an xrun of the driver then counts as
    // a client's, the lesser harm.
    static int xrun(void* arg)
    {
        auto* state = static_cast<State*>(arg);
        jack_client_t* client = state->notifiedClient();
        if (!client)
            return 0;
        const float delay = jack_get_xrun_delayed_usecs(client);
        if (delay != state->driverDelayUsecs.exchange(delay)) {
            return 0;
        }
        state->clientXruns.fetch_add(1, std::memory_order_release);
        clientXrunsJudged.fetch_add(1, std::memory_order_relaxed);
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

    // Takes `port` among the retiring ports (window thread); null when all are taken.
    std::atomic<jack_port_t*>* retire(jack_port_t* port)
    {
        for (std::atomic<jack_port_t*>& entry : retiring) {
            jack_port_t* none = nullptr;
            if (entry.compare_exchange_strong(none, port))
                return &entry;
        }
        return nullptr;
    }

    // Whether the cycle that ran when the cycle count was `count` (if one ran) has ended: the
    // process thread is out of its callback, or the count moved. (Sequentially consistent,
    // as the process thread marks itself in its callback and then reads the ports.)
    bool cycleEndedSince(uint64_t count) const { return !inProcess.load() || cycles.load() != count; }

    // Waits until cycleEndedSince(count). Runs on the caller thread; a server that is gone
    // runs no cycle any more.
    void waitForCycleAfter(uint64_t count)
    {
        while (!cycleEndedSince(count) && !gone.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Waits until a cycle of ours has ended whose graph had the connection of each of `inputs`
    // to `target` (a port gone is not waited for), 1 s at most for each step. Runs on the
    // caller thread.
    void waitForCycleWith(const std::vector<std::string>& inputs, const std::string& target)
    {
        const bool inGraph = waitFor([&] {
            if (gone.load() || !jack_port_by_name(client, target.c_str()))
                return true;
            for (const std::string& input : inputs) {
                jack_port_t* port = jack_port_by_name(client, input.c_str());
                if (port && !jack_port_connected_to(port, target.c_str()))
                    return false;
            }
            return true;
        }, 1000);
        // The graph of the cycle running now has them: once it has ended, our cycle in it has.
        const uint64_t seen = cycles.load();
        if (inGraph)
            waitFor([&] { return cycles.load() > seen || gone.load(); }, 1000);
    }

    // The open output on the port named `target`, or null (window thread).
    JackSlot* slotOn(const std::string& target)
    {
        for (JackSlot& slot : outSlots)
            if (slot.used && slot.own && slot.target == target)
                return &slot;
        return nullptr;
    }

    // Takes back the slots of closed outputs whose held-up cycle has ended since (window
    // thread, with openMutex held).
    void reclaimParked()
    {
        std::erase_if(parked, [this](const Parked& p) {
            if (!cycleEndedSince(p.cycleAtWithdraw))
                return false;
            jack_ringbuffer_free(p.ring);
            p.slot->used = false;
            return true;
        });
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
        : state_(std::move(state)), slot_(slot), ring_(slot.ring.load())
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
            return goneCode() != 0 || serverStalled() || jack_ringbuffer_write_space(ring_) >= sizeof head + length;
        }, 1000);
        if (const int gone = goneCode())
            return gone;
        if (!room || jack_ringbuffer_write_space(ring_) < sizeof head + length)
            return MidiErrNotReady; // the server takes nothing (stopped, or far behind)
        // A message that leaves in several pieces holds thru before its first piece is handed
        // over (until then, no hold ends). One of a single piece does not: the server hands
        // each event to the destination whole, never with another's bytes inside it. (The
        // room was waited for first: thru switched on or off never waits for the ring.)
        std::unique_lock<std::mutex> thruLock;
        if (isLong && first && !last) {
            thruLock = std::unique_lock(slot_.thru.mutex);
            holdThru();
        }
        if (isLong) {
            slot_.senderLongOpen.store(!piece.lastOfMessage);
            slot_.longWritten.fetch_add(1);
        }
        jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&head), sizeof head);
        jack_ringbuffer_write(ring_, piece.bytes.constData(), length);
        slot_.recordsWritten.fetch_add(1);
        return MidiOk;
    }

    MidiOutputFault takeFault() override
    {
        // The sender looks here at least every FaultLookMicros while records are not settled,
        // which a held thru's last long message is for a while after it left.
        endThruHoldWhenDone();
        MidiOutputFault fault;
        fault.gone = goneCode();
        if (fault.gone == 0 && serverStalled()) {
            // Told once for each stall: what was written until now and has not settled is
            // failed by the sender, and the process thread drops what it has not taken of it.
            fault.stalled = MidiErrNotReady;
            fault.stalledPlayed = slot_.recordsTaken.load();
            fault.stalledThrough = slot_.recordsWritten.load();
            slot_.staleThrough.store(fault.stalledThrough);
            slot_.stallToldMicros.store(steadyMicros());
            slot_.stallCount.fetch_add(1);
        }
        fault.longDamaged = slot_.longDamaged.exchange(0);
        return fault;
    }

    uint64_t settledPieces(uint64_t) override { return slot_.recordsSettled.load(); }

    // A hold of thru ends only once a look finds the output calm (endThruHoldWhenDone), which
    // may come after the last record settled (a doubt holds it longer).
    bool wantsLooks() override { return slot_.thru.holding.load(); }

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
        // Let the process thread take what is still in the ring (ending a long message left
        // open: nothing more of it comes) and run two whole cycles more with the port in
        // place, which clears the port's buffer: the receiver reads that buffer in every
        // cycle, and a buffer nobody clears would hand it the last events again until the
        // port is gone. A server that runs no cycle (stopped, or not since a stall was told)
        // is not waited for further, nor is a destination that is gone.
        slot_.closing.store(true);
        bool running = false;
        int result = MidiOk;
        // The output goes: thru into its destination stays direct, its capture ends.
        const auto endThru = [&] {
            std::lock_guard thruLock(slot_.thru.mutex);
            // Nothing is routed here any more: what was held that would start a sound is not
            // sent (its end would never pass).
            slot_.thru.dropStartsOf.store((1u << ThruRoutesMax) - 1);
            endThruHold(running);
            if (slot_.thru.holding.exchange(false) && running)
                waitCycles(2); // what the capture got goes out
            removeThruRoutes();
        };
        if (state_->alive() && slot_.gone.load() == 0) {
            // The last piece may wait in the ring for the cycle of its time: the two cycles are
            // counted from when everything is taken (the cycle running then may be the one
            // that writes it).
            std::optional<uint64_t> takenAt;
            running = waitFor([&] {
                if (goneCode() != 0 || serverStalled() || stallUnanswered())
                    return true;
                if (slot_.recordsTaken.load() < slot_.recordsWritten.load())
                    return false;
                if (!takenAt)
                    takenAt = state_->cycles.load();
                return state_->cycles.load() >= *takenAt + 2;
            }, 1000);
            running = running && goneCode() == 0 && !serverStalled() && !stallUnanswered();
            // Data the server never took did not leave: the close says so.
            if (!running && goneCode() == 0 && untakenSinceStall() > 0)
                result = MidiErrNotReady;
        }
        endThru();
        {
            std::lock_guard lock(slot_.mutex);
            slot_.active = false;
            slot_.listener = nullptr;
        }
        // Withdraw the port from the process thread before the ring goes away: a cycle that
        // began later does not see it, and the one running now has ended once the process
        // thread is out of its callback or the cycle count moved. (Sequentially consistent on
        // both sides: the process thread marks itself in its callback, then reads the port.)
        slot_.port.store(nullptr);
        const uint64_t cycleAtWithdraw = state_->cycles.load();
        const bool cycleEnded = waitFor([&] { return state_->cycleEndedSince(cycleAtWithdraw); }, 100);
        if (running && state_->alive())
            waitCycles(2);
        // A long message left open on the wire (the server ran no cycle to end it), or ended
        // in a cycle that may yet prove lost, is ended first by the next output opened on the
        // same destination, while it is there. What the process thread knows of the wire is
        // read only once its cycle has ended (the acquire loads above pair with its release at
        // the end of each cycle); while a held-up cycle may still write to the port, the end is
        // owed in any case (a second F7 is harmless).
        const bool endOwed = !cycleEnded || slot_.wireLongOpen || slot_.closeNext || slot_.endCycle >= 0 || slot_.endBeforeNext;
        if (state_->alive() && goneCode() == 0 && endOwed) {
            std::lock_guard lock(state_->openMutex);
            state_->endsOwed.insert(slot_.target);
        }
        // The port goes when the server gets to it: a server busy with a client that died, or
        // stopped, is not waited for. Until then the process thread clears its buffer, when
        // the cycles above did not; the port is unregistered only once no cycle that may
        // still clear it runs.
        if (state_->alive()) {
            jack_client_t* client = state_->client;
            jack_port_t* own = slot_.own;
            std::atomic<jack_port_t*>* retired = running ? nullptr : state_->retire(own);
            state_->caller.post([state = state_, client, own, retired, cycleEnded, cycleAtWithdraw] {
                if (!cycleEnded)
                    state->waitForCycleAfter(cycleAtWithdraw);
                if (retired) {
                    retired->store(nullptr);
                    state->waitForCycleAfter(state->cycles.load());
                }
                jack_port_unregister(client, own);
            });
        }
        slot_.own = nullptr;
        slot_.ring.store(nullptr);
        if (cycleEnded) {
            jack_ringbuffer_free(ring_);
            slot_.used = false;
        } else {
            // The process thread, held up in the middle of a cycle, may still read the ring
            // and the slot: both are kept until that cycle has ended, then the next open takes
            // them back.
            std::lock_guard lock(state_->openMutex);
            state_->parked.push_back({&slot_, ring_, cycleAtWithdraw});
        }
        ring_ = nullptr;
        return result;
    }

private:
    // ---- Thru held (see JackThruHold) ----

    // Before the first piece of a long message (thru lock held): the thru connections into
    // the destination move onto their capture ports. One whose direct connection is gone
    // (removed by someone else) is left as it is. A thru made while the hold lasts goes to its
    // capture port at once.
    void holdThru()
    {
        JackThruHold& thru = slot_.thru;
        if (thru.holding.load())
            return;
        thru.calmSinceMicros.store(0);
        if (!thru.anyRoute() || !state_->alive()) {
            thru.holding.store(true);
            return;
        }
        struct Move {
            std::string input;
            std::string capture;
            bool direct = false;
        };
        auto moves = std::make_shared<std::vector<Move>>();
        for (const JackThruRoute& route : thru.routes)
            if (route.used)
                moves->push_back({route.inputName, route.captureName});
        jack_client_t* client = state_->client;
        const std::string target = slot_.target;
        const bool answered = state_->caller.run([client, target, moves] {
            for (Move& move : *moves) {
                jack_connect(client, move.input.c_str(), move.capture.c_str());
                move.direct = jack_disconnect(client, move.input.c_str(), target.c_str()) == 0;
                if (!move.direct)
                    jack_disconnect(client, move.input.c_str(), move.capture.c_str());
            }
        });
        size_t m = 0;
        for (JackThruRoute& route : thru.routes)
            if (route.used)
                route.restoreDirect = !answered || (*moves)[m++].direct;
        thru.calmSinceMicros.store(0);
        thru.waitUntilMicros.store(steadyMicros() + HoldWaitMicros);
        thru.holding.store(true);
    }

    // Ends the hold once no long message has been open on the wire for a while, nothing is held
    // and no long record waits: thru goes back to its direct connections (asked of the server
    // without waiting for it). Not while another thread holds the thru lock.
    void endThruHoldWhenDone()
    {
        JackThruHold& thru = slot_.thru;
        if (!thru.holding.load())
            return;
        std::unique_lock thruLock(thru.mutex, std::try_to_lock);
        if (!thruLock.owns_lock() || !thru.holding.load())
            return;
        // The records taken first, then the calm (see publishThru).
        const uint64_t longTaken = thru.longTaken.load();
        const int64_t calmSince = thru.calmSinceMicros.load();
        if (calmSince == 0 || steadyMicros() - calmSince < ThruRestoreMicros || slot_.longWritten.load() != longTaken)
            return;
        endThruHold(false);
        thru.holding.store(false);
    }

    // Asks the server for thru's direct connections again and removes the capture connections
    // (`wait`: within the call's deadline; otherwise queued). Thru lock held.
    void endThruHold(bool wait)
    {
        JackThruHold& thru = slot_.thru;
        if (!thru.holding.load() || !state_->alive())
            return;
        std::vector<std::pair<std::string, std::string>> moves; // (input, capture)
        std::vector<std::string> restored;
        for (const JackThruRoute& route : thru.routes) {
            if (!route.used)
                continue;
            moves.push_back({route.inputName, route.captureName});
            if (route.restoreDirect)
                restored.push_back(route.inputName);
        }
        auto back = [state = state_, target = slot_.target, moves, restored] {
            for (const std::string& input : restored)
                jack_connect(state->client, input.c_str(), target.c_str()); // (EEXIST: someone made it meanwhile)
            // A keyboard whose client runs after ours hands the capture port the events of the
            // cycle before (see captureThru): those of the last cycle without the direct
            // connection come in the first cycle with it, and only the capture has them.
            state->waitForCycleWith(restored, target);
            for (const auto& [input, capture] : moves)
                jack_disconnect(state->client, input.c_str(), capture.c_str());
        };
        if (wait)
            state_->caller.run(back);
        else
            state_->caller.post(back);
    }

    // The output closes with thru routes left (thru not switched off first): their capture
    // ports go, once no cycle reads them any more. Thru lock held.
    void removeThruRoutes()
    {
        for (JackThruRoute& route : slot_.thru.routes) {
            if (!route.used)
                continue;
            jack_port_t* capture = route.capture.exchange(nullptr);
            route.used = false;
            if (capture && state_->alive()) {
                const uint64_t count = state_->cycles.load();
                state_->caller.post([state = state_, capture, count] {
                    state->waitForCycleAfter(count);
                    jack_port_unregister(state->client, capture);
                });
            }
        }
    }

    // Records written since the last stall was told that have not settled.
    uint64_t unsettledSinceStall() const
    {
        const uint64_t done = std::max(slot_.recordsSettled.load(), slot_.staleThrough.load());
        const uint64_t written = slot_.recordsWritten.load();
        return written > done ? written - done : 0;
    }
    uint64_t untakenSinceStall() const
    {
        const uint64_t done = std::max(slot_.recordsTaken.load(), slot_.staleThrough.load());
        const uint64_t written = slot_.recordsWritten.load();
        return written > done ? written - done : 0;
    }

    // The server has run no cycle for a while, and our data waits for it: written since the
    // last stall was told, and not settled.
    bool serverStalled() const
    {
        const int64_t since = std::max({state_->lastCycleMicros.load(), openedMicros_, slot_.stallToldMicros.load()});
        return steadyMicros() - since > StalledServerMicros && unsettledSinceStall() > 0;
    }

    // A stall was told, and no cycle has run since.
    bool stallUnanswered() const
    {
        return slot_.stallCount.load() != 0 && state_->lastCycleMicros.load() < slot_.stallToldMicros.load();
    }

    int goneCode()
    {
        if (state_->gone.load())
            return MidiErrNoDevice;
        lookAtConnection();
        return slot_.gone.load();
    }

    // A disconnection told before this output's own connection was (see destinationGone):
    // once the view of the connections has caught up, a connection no longer there is gone.
    void lookAtConnection()
    {
        uint64_t at = slot_.recheckAtCycle.load();
        if (at == 0 || state_->cycles.load() < at || !slot_.recheckAtCycle.compare_exchange_strong(at, 0))
            return;
        if (!jack_port_connected_to(slot_.own, slot_.target.c_str())) {
            int none = 0;
            slot_.gone.compare_exchange_strong(none, MidiErrNoDevice);
        }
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
    jack_ringbuffer_t* ring_ = nullptr;
    int64_t openedMicros_ = steadyMicros();
    bool closed_ = false;
};

} // namespace

void JackMidiBackend::setCallDeadlineMs(int ms)
{
    callDeadlineMs.store(ms);
}

void JackMidiBackend::makeNextLongCycleLate(int ms)
{
    lateLongCycleMs.store(ms);
}

void JackMidiBackend::makeNextConnectionNoticeLate(int ms)
{
    lateNotificationMs.store(ms);
}

void JackMidiBackend::loseNextConnectionNotice()
{
    connectionNoticeLost.store(true);
}

JackMidiBackend::XrunJudgements JackMidiBackend::xrunJudgements()
{
    return {clientXrunsJudged.load(), cyclesJudgedOutOfOrder.load()};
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
        state->realtimeServer = jack_is_realtime(client) != 0;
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
        // Only an active client is told of xruns: the delay of a driver's xrun met before
        // (the activations of clients bring some) is taken now, or the next xrun of a client
        // would look like the driver's.
        state->driverDelayUsecs.store(jack_get_xrun_delayed_usecs(client));
    });
}

// The state of a client whose close the server did not answer in time: the client's
// callbacks may still run (until the close ends, or the process does), so what they use is
// kept, reachable, for the rest of the process. The list is never destroyed, not even when
// the process exits, since a callback may run until then.
void JackMidiBackend::keepToTheEnd(std::shared_ptr<State> state)
{
    static std::mutex keptMutex;
    static auto* const kept = new std::vector<std::shared_ptr<State>>;
    std::lock_guard lock(keptMutex);
    kept->push_back(std::move(state));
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
            keepToTheEnd(state_);
            return;
        }
    }
    // An output still open finds the backend gone; it frees its own ring.
    state_->gone.store(true);
    // No callback runs any more: the rings that a held-up cycle might have read go now.
    std::lock_guard lock(state_->openMutex);
    for (const State::Parked& p : state_->parked)
        jack_ringbuffer_free(p.ring);
    state_->parked.clear();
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
    {
        std::lock_guard lock(state_->openMutex);
        state_->reclaimParked();
    }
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
        uint64_t connectionNumber = 0;
        int result = MidiOk;
    };
    auto opened = std::make_shared<Opened>();
    const bool answered = state_->caller.run([state = state_, client, target, portName, opened] {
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
        const uint64_t number = state->connectionAboutToBeMade(own, target.toStdString());
        if (jack_connect(client, jack_port_name(own), target.constData()) != 0) {
            state->connectionNotMade(own, target.toStdString());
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
        opened->connectionNumber = number;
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
    jack_ringbuffer_t* ring = jack_ringbuffer_create(RingBytes);
    if (!ring) {
        jack_port_t* own = opened->own;
        state_->caller.run([client, own] { jack_port_unregister(client, own); });
        return MidiErrNoMemory;
    }
    slot->used = true;
    slot->own = opened->own;
    slot->connectionNumber = opened->connectionNumber;
    slot->target = target.toStdString();
    slot->ring.store(ring);
    slot->gone.store(0);
    slot->longDamaged.store(0);
    slot->recheckAtCycle.store(0);
    slot->connectionWaitLeft = ConnectionWaitCycles;
    slot->senderLongOpen.store(false);
    slot->recordsWritten.store(0);
    slot->recordsTaken.store(0);
    slot->recordsSettled.store(0);
    slot->longWritten.store(0);
    slot->longSettled.store(0);
    slot->stallCount.store(0);
    slot->staleThrough.store(0);
    slot->stallToldMicros.store(0);
    slot->closing.store(false);
    // The process thread's view of the wire starts anew (the port is not published yet). A
    // long message an earlier output left open on this destination is ended first.
    slot->wireLongOpen = false;
    slot->discarding = false;
    {
        std::lock_guard lock(state_->openMutex);
        slot->closeNext = state_->endsOwed.erase(slot->target) > 0;
    }
    slot->longStopped = false;
    slot->longSinceEnd = false;
    slot->longInDoubt = false;
    slot->endCycle = -1;
    slot->endBeforeNext = false;
    slot->endBeforeNextCycle = -1;
    slot->thruEndCycle = -1;
    slot->thruWroteCycle = -1;
    slot->thruWroteInDoubt = false;
    slot->placed = false;
    slot->lastLength = 0;
    slot->thruFreeFrame = 0;
    // The hold's room is made once for the slot (the process thread never allocates).
    if (!slot->thru.held)
        slot->thru.held = std::make_unique<ThruHeld>();
    slot->thru.held->clear();
    slot->thru.held->setRecentSpan(static_cast<int64_t>(jack_get_sample_rate(client)) * ThruHeld::RecentMicros / 1000000);
    slot->thru.passing = false;
    slot->thru.dropStartsOf.store(0);
    slot->thru.lost = false;
    slot->thru.directLive = false;
    slot->thru.holding.store(false);
    slot->thru.calmSinceMicros.store(0);
    slot->taken = 0;
    slot->longTaken = 0;
    slot->seenStalls = 0;
    slot->flightFirst = 0;
    slot->flightCount = 0;
    {
        std::lock_guard lock(slot->mutex);
        slot->active = true;
    }
    slot->port.store(opened->own);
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
    // The output on the destination holds the thru during its long messages (JackThruHold):
    // the thru gets a capture port, and while a message leaves it goes there, and directly
    // once the message has left. No message starts meanwhile.
    JackSlot* slot = state_->slotOn(dest.toStdString());
    std::unique_lock<std::mutex> thruLock;
    JackThruRoute* route = nullptr;
    if (slot) {
        thruLock = std::unique_lock(slot->thru.mutex);
        for (JackThruRoute& r : slot->thru.routes) {
            if (!route && !r.used)
                route = &r;
            if (r.used && r.inputName == source.toStdString()) {
                route = nullptr; // held already (a connection found in place, routed again)
                break;
            }
        }
    }
    const bool holding = slot && slot->thru.holding.load();
    const QByteArray captureName = route ? QStringLiteral("thru_hold_%1").arg(state_->nextThruPortNumber++).toUtf8() : QByteArray();
    struct Connected {
        std::mutex mutex;
        bool abandoned = false;
        int result = MidiOk;
        bool made = false;
        bool found = false;         // the connection was in place already
        bool restoreDirect = true;  // (found during a hold: its direct connection was removed)
        jack_port_t* input = nullptr;
        jack_port_t* capture = nullptr;
    };
    auto connected = std::make_shared<Connected>();
    const bool answered = state_->caller.run([client, source, dest, captureName, holding, connected] {
        jack_port_t* input = jack_port_by_name(client, source.constData());
        const bool present = input && jack_port_by_name(client, dest.constData());
        // A connection in place already (left by a run that was killed, or made by another
        // program) is this thru all the same, held around the output's long messages like one
        // made here; the program did not make it, so a device closed or the input stopped
        // leaves it.
        const bool found = present && jack_port_connected_to(input, dest.constData());
        jack_port_t* capture = present && !captureName.isEmpty()
                                   ? jack_port_register(client, captureName.constData(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0)
                                   : nullptr;
        bool restoreDirect = true;
        if (found) {
            if (holding && capture) {
                jack_connect(client, source.constData(), jack_port_name(capture));
                restoreDirect = jack_disconnect(client, source.constData(), dest.constData()) == 0;
                if (!restoreDirect)
                    jack_disconnect(client, source.constData(), jack_port_name(capture)); // no direct one to hold
            }
        } else {
            const int err = holding && capture ? jack_connect(client, source.constData(), jack_port_name(capture))
                                               : jack_connect(client, source.constData(), dest.constData());
            if (err != 0) {
                if (capture)
                    jack_port_unregister(client, capture);
                if (err == EEXIST)
                    return; // made by someone else between the look and now
                const bool there = jack_port_by_name(client, source.constData()) && jack_port_by_name(client, dest.constData());
                connected->result = there ? MidiErrGeneral : MidiErrNoDevice;
                return;
            }
        }
        std::unique_lock lock(connected->mutex);
        if (connected->abandoned) {
            lock.unlock();
            if (capture)
                jack_port_unregister(client, capture); // (the thru itself stays, as a late connection does)
            return;
        }
        connected->made = !found;
        connected->found = found;
        connected->restoreDirect = restoreDirect;
        connected->input = input;
        connected->capture = capture;
    });
    if (!answered) {
        std::lock_guard lock(connected->mutex);
        connected->abandoned = true;
        return MidiErrNotReady;
    }
    made = connected->made;
    if ((made || connected->found) && route && connected->capture) {
        route->used = true;
        route->inputName = source.toStdString();
        route->captureName = jack_port_name(connected->capture);
        route->restoreDirect = connected->restoreDirect;
        route->input.store(connected->input);
        route->capture.store(connected->capture);
    }
    return connected->result;
}

int JackMidiBackend::disconnectThru(const MidiPortName& from, const MidiPortName& to)
{
    if (!state_->joinOpen())
        return MidiErrNoDevice;
    jack_client_t* client = state_->client;
    const QByteArray source = from.address.toUtf8();
    const QByteArray dest = to.address.toUtf8();
    // A thru the output on the destination holds stops being captured (what it captured still
    // goes out after the message, but for what would start a sound); its capture port goes
    // once no cycle reads it.
    std::unique_lock<std::mutex> thruLock;
    jack_port_t* capture = nullptr;
    std::string captureName;
    if (JackSlot* slot = state_->slotOn(dest.toStdString())) {
        thruLock = std::unique_lock(slot->thru.mutex);
        for (size_t r = 0; r < slot->thru.routes.size(); ++r) {
            JackThruRoute& route = slot->thru.routes[r];
            if (route.used && route.inputName == source.toStdString()) {
                capture = route.capture.exchange(nullptr);
                captureName = route.captureName;
                route.used = false;
                slot->thru.dropStartsOf.fetch_or(1u << r); // its end would never pass
            }
        }
    }
    if (capture) {
        state_->caller.post([state = state_, client, source, captureName, capture, count = state_->cycles.load()] {
            jack_disconnect(client, source.constData(), captureName.c_str());
            state->waitForCycleAfter(count);
            jack_port_unregister(client, capture);
        });
    }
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
