#include "support/fakesequencer.h"

#include "platform/midisender.h"

#include <cerrno>
#include <chrono>

namespace v40::test {

namespace {

constexpr unsigned int PermRead = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned int PermWrite = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

FakeSequencer::Address addressOf(const snd_seq_addr_t* addr)
{
    return {addr->client, addr->port};
}

} // namespace

QString FakeSequencer::Address::text() const
{
    return QStringLiteral("%1:%2").arg(client).arg(port);
}

class FakeSequencer::Call {
public:
    Call(FakeSequencer& seq, snd_seq_t* handle) : seq_(seq), lock(seq.mutex_), id(clientOf(handle))
    {
        seq_.changed_.wait(lock, [&] {
            const Client* c = seq_.client(id);
            return !c || !c->busy;
        });
        if (Client* c = seq_.client(id))
            c->busy = true;
    }
    ~Call()
    {
        if (Client* c = seq_.client(id))
            c->busy = false;
        seq_.changed_.notify_all();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    FakeSequencer& seq_;

public:
    std::unique_lock<std::mutex> lock;
    const int id;
};

FakeSequencer::Address FakeSequencer::addClient(int id, const QString& client, const QString& port, unsigned int caps,
                                                bool kernel)
{
    Client& c = clients_[id];
    c.name = client;
    c.kernel = kernel;
    c.ports.clear();
    c.nextPort = 1;
    c.ports[0].name = port;
    c.ports[0].caps = caps;
    return {id, 0};
}

int FakeSequencer::freeKernelId() const
{
    int id = 20;
    while (clients_.count(id))
        id += 4;
    return id;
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

FakeSequencer::Address FakeSequencer::addProgram(const QString& client, const QString& port, unsigned int caps)
{
    std::lock_guard lock(mutex_);
    return addClient(nextUserClient_++, client, port, caps, false);
}

FakeSequencer::Address FakeSequencer::restoreOutputDevice(Address where, const QString& client, const QString& port)
{
    std::lock_guard lock(mutex_);
    departed_.erase(where);
    return addClient(where.client, client, port, PermWrite, true);
}

void FakeSequencer::removeClient(int id)
{
    std::unique_lock lock(mutex_);
    const auto it = clients_.find(id);
    if (it == clients_.end())
        return;
    for (auto& [portId, p] : it->second.ports)
        departed_[{id, portId}] = std::move(p.arrivals);
    clients_.erase(it);
    removeSubscriptionsOf(lock, id, -1);
    changed_.notify_all();
}

void FakeSequencer::setTaking(Address device, bool taking)
{
    std::lock_guard lock(mutex_);
    if (Port* p = port(device)) {
        p->taking = taking;
        if (taking)
            takeBuffer(*p);
    }
    changed_.notify_all();
}

void FakeSequencer::refuse(Address where, int events)
{
    std::lock_guard lock(mutex_);
    if (Port* p = port(where))
        p->refusals = events;
}

void FakeSequencer::setDrainTimeoutMs(int ms)
{
    std::lock_guard lock(mutex_);
    drainTimeoutMs_ = ms;
}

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

void FakeSequencer::play(Address input, const QByteArray& bytes)
{
    std::lock_guard lock(mutex_);
    const std::vector<Subscription> subs = subscriptions_;
    for (const Subscription& s : subs)
        if (s.sender == input)
            deliver(s.dest, bytes);
}

std::vector<FakeSequencer::Arrival> FakeSequencer::arrivals(Address where)
{
    std::lock_guard lock(mutex_);
    if (const Port* p = port(where))
        return p->arrivals;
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

void FakeSequencer::clearReceived(Address where)
{
    std::lock_guard lock(mutex_);
    if (Port* p = port(where))
        p->arrivals.clear();
}

int FakeSequencer::buffered(Address device)
{
    std::lock_guard lock(mutex_);
    const Port* p = port(device);
    return p ? static_cast<int>(p->buffer.size()) : 0;
}

int64_t FakeSequencer::dropped(Address device)
{
    std::lock_guard lock(mutex_);
    const Port* p = port(device);
    return p ? p->dropped : 0;
}

std::vector<FakeSequencer::Address> FakeSequencer::portsOf(const QString& name)
{
    std::lock_guard lock(mutex_);
    std::vector<Address> found;
    for (const auto& [id, c] : clients_)
        if (c.name == name)
            for (const auto& [portId, p] : c.ports)
                found.push_back({id, portId});
    return found;
}

int FakeSequencer::openHandles()
{
    std::lock_guard lock(mutex_);
    return handles_;
}

bool FakeSequencer::waitAllClosed(int ms)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return handles_ == 0; });
}

int FakeSequencer::open(snd_seq_t** handle, int, int)
{
    std::lock_guard lock(mutex_);
    const int id = nextUserClient_++;
    Client& c = clients_[id];
    c.name = QStringLiteral("Client-%1").arg(id);
    *handle = reinterpret_cast<snd_seq_t*>(new Handle{id});
    ++handles_;
    return 0;
}

int FakeSequencer::close(snd_seq_t* handle)
{
    {
        Call call(*this, handle);
        // Its ports go, and their subscriptions with them: the last one of a device waits
        // for the device's buffer.
        removeSubscriptionsOf(call.lock, call.id, -1);
        clients_.erase(call.id);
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

int FakeSequencer::queryNextClient(snd_seq_t* handle, snd_seq_client_info_t* info)
{
    Call call(*this, handle);
    const auto it = clients_.upper_bound(snd_seq_client_info_get_client(info));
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

int FakeSequencer::createSimplePort(snd_seq_t* handle, const char* name, unsigned int caps, unsigned int)
{
    Call call(*this, handle);
    Client* c = client(call.id);
    const int id = c->nextPort++;
    c->ports[id].name = QString::fromUtf8(name);
    c->ports[id].caps = caps;
    return id;
}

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

int FakeSequencer::removeChecked(std::unique_lock<std::mutex>& lock, int by, Address sender, Address dest)
{
    if (const int err = checkEnds(by, sender, dest, -ENXIO))
        return err;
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
    const QByteArray bytes = eventBytes(ev);
    if (bytes.isEmpty())
        return -EINVAL;
    const int length = static_cast<int>(snd_seq_event_length(ev));
    if (ev->dest.client != SND_SEQ_ADDRESS_SUBSCRIBERS) {
        const int err = deliver({ev->dest.client, ev->dest.port}, bytes);
        return err < 0 ? err : length;
    }
    // Every subscriber gets it; the first error is returned, while the others have it.
    const Address source{call.id, ev->source.port};
    if (!port(source))
        return 0;
    int first = 0;
    const std::vector<Subscription> subs = subscriptions_;
    for (const Subscription& s : subs) {
        if (!(s.sender == source))
            continue;
        const int err = deliver(s.dest, bytes);
        if (err < 0 && first == 0)
            first = err;
    }
    return first < 0 ? first : length;
}

FakeSequencer::Client* FakeSequencer::client(int id)
{
    const auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : &it->second;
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

void FakeSequencer::takeBuffer(Port& device)
{
    if (device.buffer.isEmpty())
        return;
    device.arrivals.push_back({MidiClockMicros(), device.buffer});
    device.buffer.clear();
}

int FakeSequencer::deliver(Address dest, const QByteArray& bytes)
{
    const Client* c = client(dest.client);
    Port* p = port(dest);
    if (!c || !p)
        return -ENOENT;
    if (!(p->caps & SND_SEQ_PORT_CAP_WRITE))
        return -EPERM;
    if (c->kernel) {
        if (p->users == 0)
            return -ENODEV; // the device is not open
        if (p->buffer.size() + bytes.size() > DeviceBufferBytes) {
            p->dropped += bytes.size(); // dropped without an error, as the kernel does
            return 0;
        }
        p->buffer += bytes;
        if (p->taking)
            takeBuffer(*p);
        return 0;
    }
    if (p->refusals != 0) {
        if (p->refusals > 0)
            --p->refusals;
        return -EAGAIN;
    }
    p->arrivals.push_back({MidiClockMicros(), bytes});
    return 0;
}

int FakeSequencer::addSubscription(std::unique_lock<std::mutex>& lock, Address sender, Address dest)
{
    // A subscription of a port whose last one is being removed waits for that.
    changed_.wait(lock, [&] {
        const Port* sp = port(sender);
        const Port* dp = port(dest);
        return !sp || !dp || (!sp->listBusy && !dp->listBusy);
    });
    Port* dp = port(dest);
    if (!port(sender) || !dp)
        return -EINVAL;
    for (const Subscription& s : subscriptions_)
        if (s.sender == sender && s.dest == dest)
            return -EBUSY;
    subscriptions_.push_back({sender, dest});
    if (client(dest.client)->kernel && (dp->caps & SND_SEQ_PORT_CAP_WRITE) && dp->users++ == 0)
        dp->buffer.clear(); // the device is opened
    changed_.notify_all();
    return 0;
}

void FakeSequencer::removeSubscription(std::unique_lock<std::mutex>& lock, size_t index)
{
    const Subscription s = subscriptions_[index];
    subscriptions_.erase(subscriptions_.begin() + static_cast<std::ptrdiff_t>(index));
    changed_.notify_all();
    const Client* c = client(s.dest.client);
    Port* dp = port(s.dest);
    if (!c || !c->kernel || !dp || !(dp->caps & SND_SEQ_PORT_CAP_WRITE) || --dp->users > 0)
        return;
    // The device is closed once it has taken its buffer, or the drain timed out.
    dp->listBusy = true;
    changed_.wait_for(lock, std::chrono::milliseconds(drainTimeoutMs_), [&] {
        const Port* p = port(s.dest);
        return !p || p->buffer.isEmpty();
    });
    if (Port* p = port(s.dest)) {
        p->dropped += p->buffer.size();
        p->buffer.clear();
        p->listBusy = false;
    }
    changed_.notify_all();
}

void FakeSequencer::removeSubscriptionsOf(std::unique_lock<std::mutex>& lock, int clientId, int portId)
{
    const auto involves = [&](Address a) { return a.client == clientId && (portId < 0 || a.port == portId); };
    for (;;) {
        size_t i = 0;
        while (i < subscriptions_.size() && !involves(subscriptions_[i].sender) && !involves(subscriptions_[i].dest))
            ++i;
        if (i == subscriptions_.size())
            return;
        removeSubscription(lock, i);
    }
}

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
    snd_midi_event_no_status(decoder, 1);
    unsigned char buf[16];
    const long n = snd_midi_event_decode(decoder, buf, sizeof buf, ev);
    snd_midi_event_free(decoder);
    return n > 0 ? QByteArray(reinterpret_cast<const char*>(buf), n) : QByteArray();
}

} // namespace v40::test
