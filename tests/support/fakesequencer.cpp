/*
 * A fake ALSA sequencer: numbered clients with ports, one list of subscriptions, kernel device
 * ports that play bytes out at the wire rate, and programs whose input FIFO is counted in cells.
 * Calls made through a snd_seq_t handle hold a Call for their whole run, while test-side methods
 * lock mutex_ directly. The registering_ flag lets only one open, add or release run at a time.
 * The subscription hook and device drains let go of the lock, so code after them looks clients and
 * ports up again. Removing the last subscription to a device first waits for its buffer to drain
 * or time out.
 */
#include "support/fakesequencer.h"

#include "platform/midisender.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace v40::test {

namespace {

// Both bits are needed: checkEnds requires all of PermRead on the sender and all of PermWrite on
// the destination when a third client subscribes them.
constexpr unsigned int PermRead = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned int PermWrite = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

FakeSequencer::Address addressOf(const snd_seq_addr_t* addr)
{
    return {addr->client, addr->port};
}

// Turns a microsecond count, as MidiClockMicros gives, into a steady_clock time point at that
// offset, for wait_until.
std::chrono::steady_clock::time_point clockPoint(int64_t micros)
{
    return std::chrono::steady_clock::time_point(std::chrono::microseconds(micros));
}

} // namespace

// Shows the address as "client:port", e.g. {20, 0} as "20:0".
QString FakeSequencer::Address::text() const
{
    return QStringLiteral("%1:%2").arg(client).arg(port);
}

// Guards one call on a handle: it holds mutex_ and waits until no other call of the same client is
// running, then marks the client busy. The busy mark matters while a call has let go of the lock,
// during a hook or a drain, because a second call on that client then waits. A client already gone
// is not waited for.
class FakeSequencer::Call {
public:
    // The lock is taken before id is set, following the order of the members.
    Call(FakeSequencer& seq, snd_seq_t* handle) : seq_(seq), lock(seq.mutex_), id(clientOf(handle))
    {
        seq_.changed_.wait(lock, [&] {
            const auto it = seq_.clients_.find(id);
            return it == seq_.clients_.end() || !it->second.busy;
        });
        const auto it = seq_.clients_.find(id);
        if (it != seq_.clients_.end())
            it->second.busy = true;
    }
    // Runs before the lock member is destroyed, so busy is cleared and waiters are woken while the
    // mutex is still held.
    ~Call()
    {
        const auto it = seq_.clients_.find(id);
        if (it != seq_.clients_.end())
            it->second.busy = false;
        seq_.changed_.notify_all();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    FakeSequencer& seq_;

public:
    // Public so the call bodies can hand it to helpers that unlock and relock.
    std::unique_lock<std::mutex> lock;
    const int id;
};

FakeSequencer::FakeSequencer()
{
    // The system client's timer takes timer events (nobody may subscribe to it to send it
    // some: no SUBS_WRITE, as in the kernel), its announce port tells of changes; the Midi
    // Through client passes on what it gets.
    addClient(SystemClient, QStringLiteral("System"), QStringLiteral("Timer"),
              PermRead | SND_SEQ_PORT_CAP_WRITE, true);
    // The announce port is number 1, so nextPort starts at 2 and ports created later come after
    // it.
    Port& announce = clients_[SystemClient].ports[1];
    announce.name = QStringLiteral("Announce");
    announce.caps = PermRead;
    clients_[SystemClient].nextPort = 2;
    addClient(ThroughClient, QStringLiteral("Midi Through"), QStringLiteral("Midi Through Port-0"), PermRead | PermWrite,
              true);
    // A through port logs what it gets and passes it to its own subscribers (see deliver).
    clients_[ThroughClient].ports[0].through = true;
}

// Replaces any client at this number with a fresh one whose port 0 has the given name and caps,
// and whose next created port is 1. Callers other than the constructor hold mutex_.
FakeSequencer::Address FakeSequencer::addClient(int id, const QString& client, const QString& port, unsigned int caps,
                                                bool kernel)
{
    Client& c = clients_[id];
    c = Client{};
    c.name = client;
    c.kernel = kernel;
    c.nextPort = 1;
    c.ports[0].name = port;
    c.ports[0].caps = caps;
    return {id, 0};
}

// Kernel device numbers go 20, 24, 28 and onward, taking the first one unused; with 20 and 24
// taken, the result is 28. This never fails.
int FakeSequencer::freeKernelId() const
{
    int id = 20;
    while (clients_.count(id))
        id += 4;
    return id;
}

// Gives the lowest free number in [FirstUserClient, ClientsEnd), or -1 once all are taken. Both
// open and addProgram then refuse.
int FakeSequencer::freeUserId() const
{
    for (int id = FirstUserClient; id < ClientsEnd; ++id)
        if (!clients_.count(id))
            return id;
    return -1;
}

FakeSequencer::Address FakeSequencer::addOutputDevice(const QString& client, const QString& port)
{
    std::lock_guard lock(mutex_);
    return addClient(freeKernelId(), client, port, PermWrite, true);
}

FakeSequencer::Address FakeSequencer::addInputDevice(const QString& client, const QString& port)
{
    std::lock_guard lock(mutex_);
    return addClient(freeKernelId(), client, port, PermRead, true);
}

// Waits while a registration runs. With no free number it returns a default-constructed Address
// and adds nothing.
FakeSequencer::Address FakeSequencer::addProgram(const QString& client, const QString& port, unsigned int caps)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !registering_; });
    const int id = freeUserId();
    if (id < 0)
        return {};
    return addClient(id, client, port, caps, false);
}

// Puts a device back at its old number and drops the arrivals that were kept for it after it
// departed.
FakeSequencer::Address FakeSequencer::restoreOutputDevice(Address where, const QString& client, const QString& port)
{
    std::lock_guard lock(mutex_);
    departed_.erase(where);
    return addClient(where.client, client, port, PermWrite, true);
}

// Does nothing for an unknown or released client. Otherwise it runs the release under
// registering_, so opens, adds and other removals wait for it.
void FakeSequencer::removeClient(int id)
{
    std::unique_lock lock(mutex_);
    if (!client(id))
        return;
    changed_.wait(lock, [&] { return !registering_; });
    registering_ = true;
    release(lock, id);
    registering_ = false;
    changed_.notify_all();
}

// The caller holds the lock and registering_. Once released is set, client() and port() no longer
// find it, so a drain waiting on one of its own ports returns.
void FakeSequencer::release(std::unique_lock<std::mutex>& lock, int id)
{
    Client* c = client(id);
    if (!c)
        return;
    // Gone from the lists at once; its ports go with their subscriptions, the last one of a
    // device waiting for the device's buffer; only then is its number free.
    c->released = true;
    changed_.notify_all(); // (a drain of its own port ends at once)
    for (auto& [portId, p] : c->ports)
        departed_[{id, portId}] = p.arrivals;
    removeSubscriptionsOf(lock, id, -1);
    // Erasing comes last, after every subscription is gone, and some may wait for a device drain;
    // only then can the number be reused.
    clients_.erase(id);
}

// followWire runs before the flag changes, so bytes due up to now are counted under the old state.
// A device that was not taking restarts its cable from now.
void FakeSequencer::setTaking(Address device, bool taking)
{
    std::lock_guard lock(mutex_);
    if (Port* p = port(device)) {
        followWire(*p, MidiClockMicros());
        p->taking = taking;
    }
    changed_.notify_all();
}

// While held is set, the first subscription to this device fails with -EAGAIN, as if another
// program had its raw MIDI port.
void FakeSequencer::holdDevice(Address device, bool held)
{
    std::lock_guard lock(mutex_);
    if (Port* p = port(device))
        p->held = held;
}

// Takes or gives back registering_ as a release does. While it is held, open, addProgram,
// removeClient and close all wait.
void FakeSequencer::holdRegisterLock(bool held)
{
    std::unique_lock lock(mutex_);
    if (held) {
        changed_.wait(lock, [&] { return !registering_; });
        registering_ = true;
    } else {
        registering_ = false;
    }
    changed_.notify_all();
}

void FakeSequencer::setDrainTimeoutMs(int ms)
{
    std::lock_guard lock(mutex_);
    drainTimeoutMs_ = ms;
}

// Turning reading on moves what the FIFO already holds into the arrivals at once.
void FakeSequencer::setReading(Address program, bool reading)
{
    std::lock_guard lock(mutex_);
    if (Client* c = client(program.client)) {
        c->reading = reading;
        if (reading)
            read(*c);
    }
}

// Fills the free cells with one-cell F8 entries marked foreign, so the next delivery to this
// program overflows. Foreign entries are never counted as lost or logged as arrivals.
void FakeSequencer::fillInput(Address program)
{
    std::lock_guard lock(mutex_);
    if (Client* c = client(program.client)) {
        while (c->fifoCells < c->poolCells) {
            c->fifo.push_back({program.port, QByteArray("\xF8", 1), MidiClockMicros(), 1, true, {}});
            ++c->fifoCells;
        }
        if (c->reading)
            read(*c);
    }
}

// Unlike setClientPoolInput, this takes any size and keeps the FIFO as it is.
void FakeSequencer::setInputPool(Address program, int cells)
{
    std::lock_guard lock(mutex_);
    if (Client* c = client(program.client))
        c->poolCells = cells;
}

bool FakeSequencer::overflowed(Address program)
{
    std::lock_guard lock(mutex_);
    const Client* c = client(program.client);
    return c && c->overflow;
}

int64_t FakeSequencer::lost(Address program)
{
    std::lock_guard lock(mutex_);
    const Client* c = client(program.client);
    return c ? c->lost : 0;
}

// Subscribes as client byClient would. A missing end gives -EINVAL here, but -ENXIO in
// unsubscribe.
int FakeSequencer::subscribe(int byClient, Address sender, Address dest)
{
    std::unique_lock lock(mutex_);
    if (const int err = checkEnds(byClient, sender, dest, -EINVAL))
        return err;
    return addSubscription(lock, sender, dest);
}

int FakeSequencer::unsubscribe(int byClient, Address sender, Address dest)
{
    std::unique_lock lock(mutex_);
    return removeChecked(lock, byClient, sender, dest);
}

bool FakeSequencer::subscribed(Address sender, Address dest)
{
    std::lock_guard lock(mutex_);
    for (const Subscription& s : subscriptions_)
        if (s.sender == sender && s.dest == dest)
            return true;
    return false;
}

// Delivers bytes as if the input device had sent them. Delivery errors are ignored.
void FakeSequencer::play(Address input, const QByteArray& bytes)
{
    std::lock_guard lock(mutex_);
    deliverToSubscribers(input, played(input, bytes));
}

// Keeps one pending input; the next long System Exclusive delivered to a device takes it (see
// deliver).
void FakeSequencer::playBetweenChunks(Address input, const QByteArray& bytes)
{
    std::lock_guard lock(mutex_);
    betweenChunks_ = std::pair{input, bytes};
}

void FakeSequencer::setSubscriptionHook(std::function<void(const SubscriptionChange&)> hook)
{
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

// Calls a copy of the hook with the lock let go, so the hook may call back into the sequencer.
// After this, callers must look up ports and subscriptions again.
void FakeSequencer::tellChange(std::unique_lock<std::mutex>& lock, const SubscriptionChange& change)
{
    if (!hook_)
        return;
    const std::function<void(const SubscriptionChange&)> hook = hook_;
    lock.unlock();
    hook(change);
    lock.lock();
}

// A message starting with F0 becomes a variable event whose bytes travel only in Sent.bytes. Any
// other message is encoded by snd_midi_event, and stays a cleared event if the encoder cannot be
// made.
FakeSequencer::Sent FakeSequencer::played(Address source, const QByteArray& bytes)
{
    Sent sent;
    sent.source = source;
    sent.bytes = bytes;
    sent.variable = bytes.startsWith('\xF0');
    snd_seq_ev_clear(&sent.event);
    if (sent.variable) {
        snd_seq_ev_set_sysex(&sent.event, static_cast<unsigned int>(bytes.size()), nullptr);
    } else {
        snd_midi_event_t* encoder = nullptr;
        if (snd_midi_event_new(16, &encoder) == 0) {
            snd_midi_event_encode(encoder, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                                  &sent.event);
            snd_midi_event_free(encoder);
        }
    }
    sent.event.source.client = static_cast<unsigned char>(source.client);
    sent.event.source.port = static_cast<unsigned char>(source.port);
    return sent;
}

// Advances the cable first, so bytes whose wire time has passed are counted. A departed port
// answers with what was kept at its release, and an unknown one answers empty.
std::vector<FakeSequencer::Arrival> FakeSequencer::arrivals(Address where)
{
    std::lock_guard lock(mutex_);
    if (Port* p = port(where)) {
        followWire(*p, MidiClockMicros());
        return p->arrivals;
    }
    const auto it = departed_.find(where);
    return it == departed_.end() ? std::vector<Arrival>{} : it->second;
}

QByteArray FakeSequencer::received(Address where)
{
    QByteArray all;
    for (const Arrival& a : arrivals(where))
        all += a.bytes;
    return all;
}

// Does nothing for a port that has departed; what was kept for it stays.
void FakeSequencer::clearReceived(Address where)
{
    std::lock_guard lock(mutex_);
    if (Port* p = port(where))
        p->arrivals.clear();
}

int FakeSequencer::buffered(Address device)
{
    std::lock_guard lock(mutex_);
    Port* p = port(device);
    if (!p)
        return 0;
    followWire(*p, MidiClockMicros());
    return static_cast<int>(bufferedBytes(*p));
}

int64_t FakeSequencer::dropped(Address device)
{
    std::lock_guard lock(mutex_);
    const Port* p = port(device);
    return p ? p->dropped : 0;
}

// True when the buffer emptied before the deadline, or when the port no longer exists.
bool FakeSequencer::waitTaken(Address device, int ms)
{
    std::unique_lock lock(mutex_);
    waitBufferTaken(lock, device, MidiClockMicros() + ms * int64_t(1000));
    Port* p = port(device);
    return !p || p->buffer.empty();
}

std::vector<FakeSequencer::Address> FakeSequencer::portsOf(const QString& name)
{
    std::lock_guard lock(mutex_);
    std::vector<Address> found;
    for (const auto& [id, c] : clients_)
        if (c.name == name && !c.released)
            for (const auto& [portId, p] : c.ports)
                found.push_back({id, portId});
    return found;
}

int FakeSequencer::openHandles()
{
    std::lock_guard lock(mutex_);
    return handles_;
}

// Waits until every handle from open() has been closed, and answers false on a timeout.
bool FakeSequencer::waitAllClosed(int ms)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return handles_ == 0; });
}

// Makes a user client that reads itself through eventInput, so deliver never drains its FIFO. With
// no free number it answers -ENOMEM. The handle lives on the heap until close.
int FakeSequencer::open(snd_seq_t** handle, int, int)
{
    std::unique_lock lock(mutex_);
    // The register lock: an open waits while a release runs.
    changed_.wait(lock, [&] { return !registering_; });
    const int id = freeUserId();
    if (id < 0)
        return -ENOMEM;
    Client& c = clients_[id];
    c = Client{};
    c.name = QStringLiteral("Client-%1").arg(id);
    c.readsItself = true;
    auto* h = new Handle;
    h->client = id;
    *handle = reinterpret_cast<snd_seq_t*>(h);
    ++handles_;
    return 0;
}

// The Call first waits for the client's other calls, then the release runs under registering_. The
// handle is deleted only after the Call has ended and the lock is free.
int FakeSequencer::close(snd_seq_t* handle)
{
    {
        Call call(*this, handle);
        // The release runs under the register lock, its drains too.
        changed_.wait(call.lock, [&] { return !registering_; });
        registering_ = true;
        release(call.lock, call.id);
        registering_ = false;
        --handles_;
    }
    delete reinterpret_cast<Handle*>(handle);
    changed_.notify_all();
    return 0;
}

int FakeSequencer::setClientName(snd_seq_t* handle, const char* name)
{
    Call call(*this, handle);
    client(call.id)->name = QString::fromUtf8(name);
    return 0;
}

int FakeSequencer::clientId(snd_seq_t* handle)
{
    return clientOf(handle);
}

// Steps to the next unreleased client after the one in info; a negative start number lists from
// the lowest.
int FakeSequencer::queryNextClient(snd_seq_t* handle, snd_seq_client_info_t* info)
{
    Call call(*this, handle);
    auto it = clients_.upper_bound(snd_seq_client_info_get_client(info));
    while (it != clients_.end() && it->second.released)
        ++it;
    if (it == clients_.end())
        return -ENOENT;
    snd_seq_client_info_set_client(info, it->first);
    snd_seq_client_info_set_name(info, it->second.name.toUtf8().constData());
    return 0;
}

int FakeSequencer::queryNextPort(snd_seq_t* handle, snd_seq_port_info_t* info)
{
    Call call(*this, handle);
    const Client* c = client(snd_seq_port_info_get_client(info));
    if (!c)
        return -ENOENT;
    // The port number is a byte: the kernel looks from the one after it, so 255 (what -1
    // becomes) starts at 0.
    const auto it = c->ports.lower_bound((snd_seq_port_info_get_port(info) + 1) & 0xFF);
    if (it == c->ports.end())
        return -ENOENT;
    snd_seq_port_info_set_port(info, it->first);
    snd_seq_port_info_set_name(info, it->second.name.toUtf8().constData());
    snd_seq_port_info_set_capability(info, it->second.caps);
    return 0;
}

// Answers -ENXIO for an unknown client and -ENOENT for an unknown port on a known client.
int FakeSequencer::getAnyPortInfo(snd_seq_t* handle, int clientNumber, int portNumber, snd_seq_port_info_t* info)
{
    Call call(*this, handle);
    if (!client(clientNumber))
        return -ENXIO;
    const Port* p = port({clientNumber, portNumber});
    if (!p)
        return -ENOENT;
    snd_seq_port_info_set_client(info, clientNumber);
    snd_seq_port_info_set_port(info, portNumber);
    snd_seq_port_info_set_name(info, p->name.toUtf8().constData());
    snd_seq_port_info_set_capability(info, p->caps);
    return 0;
}

// Returns the new port's number, taken from nextPort; the type argument is ignored.
int FakeSequencer::createSimplePort(snd_seq_t* handle, const char* name, unsigned int caps, unsigned int)
{
    Call call(*this, handle);
    Client* c = client(call.id);
    const int id = c->nextPort++;
    c->ports[id].name = QString::fromUtf8(name);
    c->ports[id].caps = caps;
    return id;
}

// The port keeps a stamp queue only if real-time timestamping was asked for. The new address is
// written back into info.
int FakeSequencer::createPort(snd_seq_t* handle, snd_seq_port_info_t* info)
{
    Call call(*this, handle);
    Client* c = client(call.id);
    const int id = c->nextPort++;
    Port& p = c->ports[id];
    p.name = QString::fromUtf8(snd_seq_port_info_get_name(info));
    p.caps = snd_seq_port_info_get_capability(info);
    if (snd_seq_port_info_get_timestamping(info) && snd_seq_port_info_get_timestamp_real(info))
        p.stampQueue = snd_seq_port_info_get_timestamp_queue(info);
    snd_seq_port_info_set_client(info, call.id);
    snd_seq_port_info_set_port(info, id);
    return 0;
}

// Numbers the client's queues 0, 1 and onward. A queue has no start time (nullopt) until a Start
// event reaches the system timer.
int FakeSequencer::allocQueue(snd_seq_t* handle)
{
    Call call(*this, handle);
    // Queue numbers are the sequencer's; one client's are enough here.
    Client* c = client(call.id);
    const int id = static_cast<int>(c->queues.size());
    c->queues[id] = std::nullopt;
    return id;
}

// Answers -EINVAL when the sender is missing, 0 when the pair is subscribed, and -ENOENT
// otherwise; the destination itself is not checked.
int FakeSequencer::getPortSubscription(snd_seq_t* handle, snd_seq_port_subscribe_t* sub)
{
    Call call(*this, handle);
    const Address sender = addressOf(snd_seq_port_subscribe_get_sender(sub));
    const Address dest = addressOf(snd_seq_port_subscribe_get_dest(sub));
    if (!port(sender))
        return -EINVAL;
    for (const Subscription& s : subscriptions_)
        if (s.sender == sender && s.dest == dest)
            return 0;
    return -ENOENT;
}

int FakeSequencer::subscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub)
{
    Call call(*this, handle);
    const Address sender = addressOf(snd_seq_port_subscribe_get_sender(sub));
    const Address dest = addressOf(snd_seq_port_subscribe_get_dest(sub));
    if (const int err = checkEnds(call.id, sender, dest, -EINVAL))
        return err;
    return addSubscription(call.lock, sender, dest);
}

int FakeSequencer::unsubscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub)
{
    Call call(*this, handle);
    return removeChecked(call.lock, call.id, addressOf(snd_seq_port_subscribe_get_sender(sub)),
                         addressOf(snd_seq_port_subscribe_get_dest(sub)));
}

// Waits for a drain on either end to finish, then removes the first matching subscription, or
// answers -ENOENT.
int FakeSequencer::removeChecked(std::unique_lock<std::mutex>& lock, int by, Address sender, Address dest)
{
    if (const int err = checkEnds(by, sender, dest, -ENXIO))
        return err;
    waitListsFree(lock, sender, dest);
    for (size_t i = 0; i < subscriptions_.size(); ++i) {
        if (subscriptions_[i].sender == sender && subscriptions_[i].dest == dest) {
            removeSubscription(lock, i);
            return 0;
        }
    }
    return -ENOENT;
}

int FakeSequencer::eventOutputDirect(snd_seq_t* handle, snd_seq_event_t* ev)
{
    Call call(*this, handle);
    if (ev->queue != SND_SEQ_QUEUE_DIRECT)
        return -EINVAL; // the double delivers at once only
    Sent sent;
    sent.source = {call.id, ev->source.port};
    sent.bytes = eventBytes(ev);
    sent.variable = (ev->flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE;
    sent.event = *ev;
    sent.event.source.client = static_cast<unsigned char>(call.id);
    // A Start of one of the client's queues, for the system timer.
    if (ev->type == SND_SEQ_EVENT_START && ev->dest.client == SystemClient && ev->dest.port == 0) {
        Client* c = client(call.id);
        const auto queue = c->queues.find(ev->data.queue.queue);
        if (queue == c->queues.end())
            return -EINVAL;
        queue->second = MidiClockMicros();
        return static_cast<int>(snd_seq_event_length(ev));
    }
    // Events that are not MIDI (a client's own markers) only to a program, which reads them.
    const bool userEvent = ev->type >= SND_SEQ_EVENT_USR0 && ev->type <= SND_SEQ_EVENT_USR9;
    // An event that decodes to no MIDI bytes is refused, unless it is one of the user event types.
    if (sent.bytes.isEmpty() && !userEvent)
        return -EINVAL;
    const int length = static_cast<int>(snd_seq_event_length(ev));
    int err = 0;
    // Sends to one address, or to the subscribers of the sending port. If that port does not
    // exist, nothing is sent and the length is still returned.
    if (ev->dest.client != SND_SEQ_ADDRESS_SUBSCRIBERS)
        err = deliver({ev->dest.client, ev->dest.port}, sent);
    else if (port({call.id, ev->source.port}))
        err = deliverToSubscribers({call.id, ev->source.port}, sent);
    return err < 0 ? err : length;
}

// Takes one event into the handle and returns how many are left. An empty FIFO gives -EAGAIN. The
// event stays valid until the next eventInput on the same handle.
int FakeSequencer::eventInput(snd_seq_t* handle, snd_seq_event_t** ev)
{
    Call call(*this, handle);
    Client* c = client(call.id);
    if (!c)
        return -ENODEV;
    // A read that finds the FIFO overflowed clears it, and says so.
    if (c->overflow) {
        for (const Queued& q : c->fifo)
            if (!q.foreign)
                c->lost += q.bytes.size();
        c->fifo.clear();
        c->fifoCells = 0;
        c->overflow = false;
        return -ENOSPC;
    }
    if (c->fifo.empty())
        return -EAGAIN;
    const Queued q = c->fifo.front();
    c->fifo.pop_front();
    c->fifoCells -= q.cells;
    auto* h = reinterpret_cast<Handle*>(handle);
    h->event = q.sent.event;
    h->event.source.client = static_cast<unsigned char>(q.sent.source.client);
    h->event.source.port = static_cast<unsigned char>(q.sent.source.port);
    h->event.dest.client = static_cast<unsigned char>(call.id);
    h->event.dest.port = static_cast<unsigned char>(q.port);
    // Stamped with the time of the port's queue when the FIFO took it.
    if (const auto p = c->ports.find(q.port); p != c->ports.end() && p->second.stampQueue >= 0) {
        const auto queue = c->queues.find(p->second.stampQueue);
        if (queue != c->queues.end() && queue->second) {
            // Time since the queue started; e.g. 2,500,000 µs gives tv_sec 2 and tv_nsec
            // 500,000,000.
            const int64_t micros = q.writtenMicros - *queue->second;
            h->event.time.time.tv_sec = static_cast<unsigned int>(micros / 1000000);
            h->event.time.time.tv_nsec = static_cast<unsigned int>(micros % 1000000 * 1000);
            h->event.flags = static_cast<unsigned char>((h->event.flags & ~SND_SEQ_TIME_STAMP_MASK) | SND_SEQ_TIME_STAMP_REAL);
        }
    }
    if (q.sent.variable) {
        // The data pointer refers to the handle's own copy, which lives until the next read.
        h->data = q.sent.bytes;
        h->event.data.ext.ptr = h->data.data();
        h->event.data.ext.len = static_cast<unsigned int>(h->data.size());
    }
    *ev = &h->event;
    return static_cast<int>(c->fifo.size());
}

int FakeSequencer::setClientPoolInput(snd_seq_t* handle, size_t size)
{
    Call call(*this, handle);
    Client* c = client(call.id);
    // The kernel takes 1 to 2000 cells and drops what the FIFO held; other sizes change nothing.
    if (!c || size < 1 || size > 2000)
        return 0;
    c->poolCells = static_cast<int>(size);
    c->fifo.clear();
    c->fifoCells = 0;
    c->overflow = false;
    return 0;
}

// Null for an unknown client and for one already released, so all lookups skip a client while it
// is being removed.
FakeSequencer::Client* FakeSequencer::client(int id)
{
    const auto it = clients_.find(id);
    return it == clients_.end() || it->second.released ? nullptr : &it->second;
}

FakeSequencer::Port* FakeSequencer::port(Address a)
{
    Client* c = client(a.client);
    if (!c)
        return nullptr;
    const auto it = c->ports.find(a.port);
    return it == c->ports.end() ? nullptr : &it->second;
}

int FakeSequencer::clientOf(snd_seq_t* handle)
{
    return reinterpret_cast<Handle*>(handle)->client;
}

// Counts the bytes not yet on the cable: each entry's size minus what it has already sent.
int64_t FakeSequencer::bufferedBytes(const Port& device)
{
    int64_t bytes = 0;
    for (const Buffered& b : device.buffer)
        bytes += b.bytes.size() - b.taken;
    return bytes;
}

// Plays the buffer out at MidiWireMicrosPerByte (W). Suppose a 3-byte message starts at wireMicros
// t and now is t+2W: its end time t+3W is still ahead, so 2 bytes are taken and wireMicros becomes
// t+2W. At t+3W the message is done, is logged as an arrival and leaves the buffer.
void FakeSequencer::followWire(Port& device, int64_t nowMicros)
{
    // A device that takes nothing, or has nothing to take, starts its cable anew from now.
    if (!device.taking) {
        device.wireMicros = nowMicros;
        return;
    }
    while (!device.buffer.empty()) {
        Buffered& front = device.buffer.front();
        const int64_t done = device.wireMicros + (front.bytes.size() - front.taken) * MidiWireMicrosPerByte;
        if (done > nowMicros) {
            const int64_t bytes = (nowMicros - device.wireMicros) / MidiWireMicrosPerByte;
            front.taken += static_cast<int>(bytes);
            device.wireMicros += bytes * MidiWireMicrosPerByte;
            return;
        }
        device.arrivals.push_back({done, front.writtenMicros, front.bytes});
        device.wireMicros = done;
        device.buffer.pop_front();
    }
    // With the buffer empty, the cable clock catches up with now, so the next bytes start at the
    // time they were written.
    device.wireMicros = nowMicros;
}

// Wakes when the buffer should have left at the wire rate, or on any change. A device that is not
// taking sleeps until the deadline unless something wakes it.
void FakeSequencer::waitBufferTaken(std::unique_lock<std::mutex>& lock, Address a, int64_t untilMicros)
{
    for (;;) {
        Port* p = port(a);
        const int64_t now = MidiClockMicros();
        if (!p)
            return;
        followWire(*p, now);
        if (p->buffer.empty() || now >= untilMicros)
            return;
        // Until the buffer has left at the wire rate (or anything changes), at most `until`.
        const int64_t empty = p->taking ? now + bufferedBytes(*p) * MidiWireMicrosPerByte : untilMicros;
        changed_.wait_until(lock, clockPoint(std::min(empty, untilMicros)));
    }
}

// Logs every FIFO entry as an arrival on its port, stamped with the time of the read. Foreign
// entries, entries without bytes (user events) and entries for a missing port are dropped.
void FakeSequencer::read(Client& program)
{
    // A read that finds the FIFO overflowed clears it (and answers -ENOSPC); the program reads
    // on.
    if (program.overflow) {
        for (const Queued& q : program.fifo)
            if (!q.foreign)
                program.lost += q.bytes.size();
        program.fifo.clear();
        program.fifoCells = 0;
        program.overflow = false;
    }
    const int64_t now = MidiClockMicros();
    for (const Queued& q : program.fifo) {
        const auto it = program.ports.find(q.port);
        if (!q.foreign && !q.bytes.isEmpty() && it != program.ports.end())
            it->second.arrivals.push_back({now, q.writtenMicros, q.bytes});
    }
    program.fifo.clear();
    program.fifoCells = 0;
}

// There are three kinds of destination. A through port logs and forwards. A kernel device buffers
// bytes for its cable. A program queues the event in its FIFO.
int FakeSequencer::deliver(Address dest, const Sent& sent)
{
    const QByteArray& bytes = sent.bytes;
    Client* c = client(dest.client);
    Port* p = port(dest);
    if (!c || !p)
        return -ENOENT;
    if (!(p->caps & SND_SEQ_PORT_CAP_WRITE))
        return -EPERM;
    const int64_t now = MidiClockMicros();
    if (p->through) {
        p->arrivals.push_back({now, now, bytes});
        Sent on = sent;
        on.source = dest;
        return deliverToSubscribers(dest, on);
    }
    if (c->kernel) {
        if (bytes.isEmpty())
            return 0; // not MIDI: nothing for a device
        if (dest.client == SystemClient)
            return 0; // the timer's own events
        // A device is open only while some subscription counts as one of its users.
        if (p->users == 0)
            return -ENODEV; // the device is not open
        followWire(*p, now);
        // An event that does not fit whole into DeviceBufferBytes is dropped as a whole, counted,
        // and answered with success.
        if (bufferedBytes(*p) + bytes.size() > DeviceBufferBytes) {
            p->dropped += bytes.size(); // dropped without an error, as the kernel does
            return 0;
        }
        // A pending played event lands between the first DeviceChunkBytes of this message and the
        // rest, and is delivered to its own subscribers in between.
        if (sent.variable && bytes.size() > DeviceChunkBytes && betweenChunks_) {
            // An event delivered between two chunks of this one lands there.
            const auto [input, key] = *std::exchange(betweenChunks_, std::nullopt);
            p->buffer.push_back({bytes.left(DeviceChunkBytes), now, 0});
            deliverToSubscribers(input, played(input, key));
            if (Port* still = port(dest))
                still->buffer.push_back({bytes.mid(DeviceChunkBytes), now, 0});
            return 0;
        }
        p->buffer.push_back({bytes, now, 0});
        return 0;
    }
    // One cell for the event, plus ceil(size / CellBytes) for a variable one; a System Exclusive
    // of CellBytes + 1 bytes takes 3 cells.
    const int cells = 1 + (sent.variable ? static_cast<int>((bytes.size() + CellBytes - 1) / CellBytes) : 0);
    // An event that does not fit is not queued: the overflow flag is set, and the next read clears
    // the whole FIFO.
    if (c->fifoCells + cells > c->poolCells) {
        c->overflow = true;
        return -EAGAIN;
    }
    c->fifo.push_back({dest.port, bytes, now, cells, false, sent});
    c->fifoCells += cells;
    // Reads at once for a program that has reading on, unless it reads itself through eventInput.
    if (c->reading && !c->readsItself)
        read(*c);
    return 0;
}

// Delivers to every subscriber except the source itself, and keeps going past errors, returning
// the first one. It walks a copy of the list.
int FakeSequencer::deliverToSubscribers(Address source, const Sent& sent)
{
    int first = 0;
    const std::vector<Subscription> subs = subscriptions_;
    for (const Subscription& s : subs) {
        if (!(s.sender == source) || s.dest == source)
            continue;
        const int err = deliver(s.dest, sent);
        if (err < 0 && first == 0)
            first = err;
    }
    return first;
}

// Waits while either end is in a device drain (listBusy). If either port is gone, it returns at
// once.
void FakeSequencer::waitListsFree(std::unique_lock<std::mutex>& lock, Address sender, Address dest)
{
    changed_.wait(lock, [&] {
        const Port* sp = port(sender);
        const Port* dp = port(dest);
        return !sp || !dp || (!sp->listBusy && !dp->listBusy);
    });
}

// Fails with -EINVAL for a missing end and -EBUSY for a duplicate. The first subscription to a
// writable device, other than Midi Through or the system, opens it: the buffer is cleared and the
// cable restarts from now, or -EAGAIN comes back when the device is held. The hook is told before
// and after, and both ends are checked again after the first call.
int FakeSequencer::addSubscription(std::unique_lock<std::mutex>& lock, Address sender, Address dest)
{
    // A subscription of a port whose last one is being removed waits for that.
    waitListsFree(lock, sender, dest);
    Port* dp = port(dest);
    if (!port(sender) || !dp)
        return -EINVAL;
    for (const Subscription& s : subscriptions_)
        if (s.sender == sender && s.dest == dest)
            return -EBUSY;
    if (client(dest.client)->kernel && dest.client != ThroughClient && dest.client != SystemClient
        && (dp->caps & SND_SEQ_PORT_CAP_WRITE) && dp->users == 0) {
        // The device is opened: its raw MIDI port, unless another program holds it.
        if (dp->held)
            return -EAGAIN;
        dp->buffer.clear();
        dp->wireMicros = MidiClockMicros();
    }
    tellChange(lock, {sender, dest, true, false});
    dp = port(dest);
    if (!port(sender) || !dp)
        return -EINVAL;
    // Every writable kernel port counts users, through and system ports included, and
    // removeSubscription counts them the same way.
    if (client(dest.client)->kernel && (dp->caps & SND_SEQ_PORT_CAP_WRITE))
        ++dp->users;
    subscriptions_.push_back({sender, dest});
    changed_.notify_all();
    tellChange(lock, {sender, dest, true, true});
    return 0;
}

void FakeSequencer::removeSubscription(std::unique_lock<std::mutex>& lock, size_t index)
{
    const Subscription s = subscriptions_[index];
    const Client* c = client(s.dest.client);
    Port* dp = port(s.dest);
    const bool counted = c && c->kernel && dp && (dp->caps & SND_SEQ_PORT_CAP_WRITE);
    // Only the last user of a writable device, not a through or system port, takes the draining
    // path below.
    const bool closesDevice = counted && dp->users == 1 && !dp->through && s.dest.client != SystemClient;
    if (!closesDevice) {
        // The hook runs with the lock let go, so the subscription is found again by value, and if
        // it has gone meanwhile nothing more is done.
        tellChange(lock, {s.sender, s.dest, false, false});
        // (Found anew: the list may have changed while the lock was let go.)
        const auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(), [&](const Subscription& other) {
            return !other.leaving && other.sender == s.sender && other.dest == s.dest;
        });
        if (it == subscriptions_.end())
            return;
        if (Port* p = port(s.dest); counted && p)
            --p->users;
        subscriptions_.erase(it);
        changed_.notify_all();
        tellChange(lock, {s.sender, s.dest, false, true});
        return;
    }
    // The kernel takes the subscription off the device's side first and closes the device
    // once it has taken its buffer, or the drain timed out; only then does the subscription go
    // from the sender's side. Meanwhile the sender still finds it, and its events for its
    // subscribers still reach the device.
    subscriptions_[index].leaving = true;
    dp->listBusy = true;
    waitBufferTaken(lock, s.dest, MidiClockMicros() + drainTimeoutMs_ * int64_t(1000));
    if (Port* p = port(s.dest)) {
        // What is left is dropped; the part of a message already on the cable stays there.
        if (!p->buffer.empty() && p->buffer.front().taken > 0) {
            const Buffered& front = p->buffer.front();
            p->arrivals.push_back({p->wireMicros, front.writtenMicros, front.bytes.left(front.taken)});
        }
        p->dropped += bufferedBytes(*p);
        p->buffer.clear();
        --p->users;
        p->listBusy = false;
    }
    // (Found anew: the list may have changed while the lock was let go.)
    const auto leaving = std::find_if(subscriptions_.begin(), subscriptions_.end(), [&](const Subscription& other) {
        return other.leaving && other.sender == s.sender && other.dest == s.dest;
    });
    if (leaving != subscriptions_.end())
        subscriptions_.erase(leaving);
    changed_.notify_all();
}

// A negative portId takes every port of the client. The scan starts over after each removal,
// because a removal may let go of the lock and change the list.
void FakeSequencer::removeSubscriptionsOf(std::unique_lock<std::mutex>& lock, int clientId, int portId)
{
    const auto involves = [&](Address a) { return a.client == clientId && (portId < 0 || a.port == portId); };
    for (;;) {
        size_t i = 0;
        while (i < subscriptions_.size() && !involves(subscriptions_[i].sender) && !involves(subscriptions_[i].dest))
            ++i;
        if (i == subscriptions_.size())
            return;
        if (subscriptions_[i].leaving) {
            // Being removed, its device draining: the port's removal waits for that.
            changed_.wait(lock);
            continue;
        }
        removeSubscription(lock, i);
    }
}

// Answers `missing` when an end is gone, and -EPERM when a third client meets a NO_EXPORT port or
// an end without both subscribe bits. A client subscribing its own port needs no permission on
// that end.
int FakeSequencer::checkEnds(int by, Address senderAddr, Address destAddr, int missing)
{
    const Port* sender = port(senderAddr);
    const Port* dest = port(destAddr);
    if (!sender || !dest)
        return missing;
    // The ends themselves need no permission of their own port; a third client needs both
    // ports exported and open to subscriptions.
    if (by != senderAddr.client && by != destAddr.client
        && ((sender->caps & SND_SEQ_PORT_CAP_NO_EXPORT) || (dest->caps & SND_SEQ_PORT_CAP_NO_EXPORT)))
        return -EPERM;
    if (by != senderAddr.client && (sender->caps & PermRead) != PermRead)
        return -EPERM;
    if (by != destAddr.client && (dest->caps & PermWrite) != PermWrite)
        return -EPERM;
    return 0;
}

QByteArray FakeSequencer::eventBytes(const snd_seq_event_t* ev)
{
    if ((ev->flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE)
        return QByteArray(static_cast<const char*>(ev->data.ext.ptr), static_cast<qsizetype>(ev->data.ext.len));
    snd_midi_event_t* decoder = nullptr;
    if (snd_midi_event_new(16, &decoder) < 0)
        return {};
    // Running status is turned off, so every message decodes with its own status byte.
    snd_midi_event_no_status(decoder, 1);
    unsigned char buf[16];
    const long n = snd_midi_event_decode(decoder, buf, sizeof buf, ev);
    snd_midi_event_free(decoder);
    // A failed decode gives empty bytes, which eventOutputDirect refuses unless the event is a
    // user event.
    return n > 0 ? QByteArray(reinterpret_cast<const char*>(buf), n) : QByteArray();
}

} // namespace v40::test
