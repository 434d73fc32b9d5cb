#include "platform/midialsa.h"

#include "platform/alsaseq.h"

#include <QStringList>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <optional>
#include <thread>

namespace v40 {

namespace {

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

// Subscribes port `ownPort` of client `seq` to `device`.
int subscribe(AlsaSeq& calls, snd_seq_t* seq, int ownPort, snd_seq_addr_t device)
{
    snd_seq_port_subscribe_t* sub = nullptr;
    snd_seq_port_subscribe_alloca(&sub);
    snd_seq_addr_t sender;
    sender.client = static_cast<unsigned char>(calls.clientId(seq));
    sender.port = static_cast<unsigned char>(ownPort);
    snd_seq_port_subscribe_set_sender(sub, &sender);
    snd_seq_port_subscribe_set_dest(sub, &device);
    return calls.subscribePort(seq, sub);
}

constexpr unsigned int WritableCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr unsigned int ReadableCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
// Our output's port sends, but nobody else may subscribe to it (no SUBS_READ): what it
// sends is for the device alone. Its own subscription to the device needs no permission of
// its own port (the kernel checks only the other end's).
constexpr unsigned int OwnPortCaps = SND_SEQ_PORT_CAP_READ;

// Runs `call` on a thread of its own and waits up to KernelCallWaitMs for its result; none
// when time ran out. The kernel holds a call that removes the last subscription of a
// hardware port until the device has taken what waits for it (up to 10 s), and meanwhile
// every other call of that client and every subscription to or from that port: so an
// output's client is opened and closed this way, never on the caller's thread. A call the
// caller gave up on ends on its own; `undo` then takes back what it made. Both own what
// they use.
template <typename Result>
std::optional<Result> callWithin(std::function<Result()> call, std::function<void(Result&)> undo = {})
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<Result> result;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call = std::move(call), undo = std::move(undo)] {
        Result result = call();
        std::unique_lock lock(shared->mutex);
        if (shared->abandoned) {
            lock.unlock();
            if (undo)
                undo(result);
            return;
        }
        shared->result = std::move(result);
        shared->cv.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (shared->cv.wait_for(lock, std::chrono::milliseconds(AlsaMidiBackend::KernelCallWaitMs),
                            [&] { return shared->result.has_value(); }))
        return std::move(shared->result);
    shared->abandoned = true;
    return std::nullopt;
}

// An output's own client, opened, named, with its port subscribed to the device; or the
// error that stopped it (nothing is left open then).
struct OutputClient {
    snd_seq_t* seq = nullptr;
    int port = -1;
    int err = 0;
};

OutputClient openOutputClient(AlsaSeq& calls, const QByteArray& portName, snd_seq_addr_t device)
{
    OutputClient client;
    client.err = calls.open(&client.seq, SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK);
    if (client.err < 0) {
        client.seq = nullptr;
        return client;
    }
    calls.setClientName(client.seq, "Varudor40");
    client.port = client.err = calls.createSimplePort(client.seq, portName.constData(), OwnPortCaps,
                                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // The subscription makes the kernel open the device for us.
    if (client.err >= 0)
        client.err = subscribe(calls, client.seq, client.port, device);
    if (client.err < 0) {
        calls.close(client.seq);
        client.seq = nullptr;
    }
    return client;
}

} // namespace

// An output: a client of its own with one port subscribed to the device's port.
class AlsaMidiOutput : public MidiBackendOutput {
public:
    // `longOpen`: the last output on this destination left a long message open.
    AlsaMidiOutput(AlsaMidiBackend& backend, snd_seq_t* seq, int ownPort, snd_seq_addr_t device, QString address,
                   snd_midi_event_t* encoder, bool longOpen)
        : backend_(backend)
        , calls_(backend.calls_)
        , seq_(seq)
        , longOpen_(longOpen)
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
    }

    int write(const MidiPiece& piece) override
    {
        // A long message stopped part-way (a write of it failed, and the sender dropped the
        // rest) is ended with F7 before anything else goes out.
        const bool continuation = piece.kind == MidiMsgKind::Long && !piece.firstOfMessage;
        if (!continuation) {
            if (const int result = endLongMessage())
                return result;
        }
        const int result = send(reinterpret_cast<const unsigned char*>(piece.bytes.constData()),
                                static_cast<long>(piece.bytes.size()), piece.kind);
        if (result == MidiOk && piece.kind == MidiMsgKind::Long)
            longOpen_ = !piece.lastOfMessage;
        return result;
    }

    MidiOutputFault takeFault() override
    {
        std::lock_guard lock(mutex_);
        MidiOutputFault fault;
        fault.gone = checkDestination();
        return fault;
    }

    // Closes the output's client, which removes its subscription to the device. When that
    // was the device's last one, the kernel first waits until the device has taken what it
    // still holds, up to 10 s, and then drops the rest without a word: a device that takes
    // it within KernelCallWaitMs has it (the sender paced what it wrote at the wire rate, so
    // a working device holds far less than a second of it); otherwise the close says it did
    // not leave, and the kernel's wait goes on by itself.
    int close() override
    {
        if (closed_)
            return MidiOk;
        closed_ = true;
        // A long message left open is ended now when the destination takes it; otherwise
        // the next output on this destination ends it first.
        endLongMessage();
        snd_seq_t* seq = nullptr;
        {
            std::lock_guard lock(mutex_);
            seq = std::exchange(seq_, nullptr);
        }
        {
            std::lock_guard lock(backend_.mutex_);
            if (longOpen_)
                backend_.longOpenAt_.insert(address_);
            backend_.ownClients_.erase(clientId_);
        }
        const std::optional<int> closed = callWithin<int>([calls = calls_, seq] { return calls->close(seq); });
        return closed ? MidiOk : MidiErrNotReady;
    }

    // Writes the F7 that ends a long message left open, if there is one; 0, or the
    // MidiResult code of the write that failed (the message stays open then).
    int endLongMessage()
    {
        if (!longOpen_)
            return MidiOk;
        static const unsigned char end = 0xF7;
        if (const int result = send(&end, 1, MidiMsgKind::Long))
            return result;
        longOpen_ = false;
        return MidiOk;
    }

private:
    // Sends one event: a short message, or bytes of a long one.
    int send(const unsigned char* data, long length, MidiMsgKind kind)
    {
        // The sequencer is non-blocking: a destination whose input is full (another
        // program's FIFO) is retried for up to a second.
        for (int attempt = 0; attempt < 1000; ++attempt) {
            {
                std::lock_guard lock(mutex_);
                if (!seq_)
                    return gone_ != 0 ? gone_ : MidiErrNoDevice; // closed
                // A destination that went away fails the write as gone.
                if (const int gone = checkDestination())
                    return gone;
                snd_seq_event_t ev;
                snd_seq_ev_clear(&ev);
                if (kind == MidiMsgKind::Short) {
                    snd_midi_event_reset_encode(encoder_);
                    if (snd_midi_event_encode(encoder_, data, length, &ev) <= 0 || ev.type == SND_SEQ_EVENT_NONE)
                        return MidiErrInvalidParam;
                } else {
                    snd_seq_ev_set_sysex(&ev, static_cast<unsigned int>(length), const_cast<unsigned char*>(data));
                }
                // Addressed to the device itself: the kernel hands an event for a port's
                // subscribers to each of them and returns the first one's error while the
                // others have taken it, so a retry would repeat the piece at the device.
                // Addressed to the device, an error means the device has not got it.
                snd_seq_ev_set_source(&ev, static_cast<unsigned char>(ownPort_));
                snd_seq_ev_set_dest(&ev, device_.client, device_.port);
                snd_seq_ev_set_direct(&ev);
                const int err = calls_->eventOutputDirect(seq_, &ev);
                if (err >= 0)
                    return MidiOk;
                if (err != -EAGAIN)
                    return resultOf(err);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return MidiErrNotReady;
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
        snd_seq_addr_t sender;
        sender.client = static_cast<unsigned char>(clientId_);
        sender.port = static_cast<unsigned char>(ownPort_);
        snd_seq_port_subscribe_set_sender(sub, &sender);
        snd_seq_port_subscribe_set_dest(sub, &device_);
        if (calls_->getPortSubscription(seq_, sub) < 0)
            gone_ = MidiErrNoDevice;
        return gone_;
    }

    AlsaMidiBackend& backend_;
    std::shared_ptr<AlsaSeq> calls_;
    // The output's client: its writes (the sender thread) and the looks at the destination
    // (any thread) take turns.
    std::mutex mutex_;
    snd_seq_t* seq_ = nullptr;
    int clientId_ = -1;
    int gone_ = 0;
    bool closed_ = false;   // (the window thread's, once the sender has stopped)
    bool longOpen_ = false; // a long message has started and its last piece not gone out
    int ownPort_;
    snd_seq_addr_t device_;
    QString address_;
    snd_midi_event_t* encoder_ = nullptr;
};

AlsaMidiBackend::AlsaMidiBackend() : AlsaMidiBackend(SystemAlsaSeq())
{
}

AlsaMidiBackend::AlsaMidiBackend(std::shared_ptr<AlsaSeq> seq) : calls_(std::move(seq))
{
    // A machine without a sequencer has no ALSA MIDI devices: nothing to open, nothing to
    // report.
    snd_seq_t* handle = nullptr;
    if (calls_->open(&handle, SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
        return;
    seq_ = handle;
    calls_->setClientName(seq_, "Varudor40");
    clientId_ = calls_->clientId(seq_);
}

AlsaMidiBackend::~AlsaMidiBackend()
{
    if (seq_)
        calls_->close(seq_);
}

std::vector<MidiPortName> AlsaMidiBackend::ports(unsigned int caps)
{
    std::vector<MidiPortName> found;
    std::lock_guard lock(mutex_);
    if (!seq_)
        return found;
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
    snd_seq_addr_t device;
    QByteArray portName;
    {
        std::lock_guard lock(mutex_);
        if (!seq_ || !parseAddress(port.address, device))
            return MidiErrNoDevice;
        portName = QStringLiteral("out %1").arg(nextPortNumber_++).toUtf8();
    }
    // Subscribing to a device waits while the kernel still drains it for an output closed
    // before (see AlsaMidiOutput::close).
    const std::optional<OutputClient> opened = callWithin<OutputClient>(
        [calls = calls_, portName, device] { return openOutputClient(*calls, portName, device); },
        [calls = calls_](OutputClient& late) {
            if (late.seq)
                calls->close(late.seq); // opened after the caller gave up: nobody uses it
        });
    if (!opened)
        return MidiErrNotReady;
    if (opened->err < 0)
        return resultOf(opened->err);
    snd_midi_event_t* encoder = nullptr;
    if (snd_midi_event_new(16, &encoder) < 0) {
        callWithin<int>([calls = calls_, seq = opened->seq] { return calls->close(seq); });
        return MidiErrNoMemory;
    }
    snd_midi_event_no_status(encoder, 1);
    bool longOpen = false;
    {
        std::lock_guard lock(mutex_);
        ownClients_.insert(calls_->clientId(opened->seq));
        longOpen = longOpenAt_.erase(port.address) > 0;
    }
    auto opening = std::make_unique<AlsaMidiOutput>(*this, opened->seq, opened->port, device, port.address, encoder, longOpen);
    // A long message an earlier output left open here is ended before anything else; when
    // that fails, the first write or the close tries again.
    opening->endLongMessage();
    output = std::move(opening);
    return MidiOk;
}

int AlsaMidiBackend::checkInput(const MidiPortName& port)
{
    std::lock_guard lock(mutex_);
    snd_seq_addr_t addr;
    if (!seq_ || !parseAddress(port.address, addr))
        return MidiErrNoDevice;
    snd_seq_port_info_t* portInfo = nullptr;
    snd_seq_port_info_alloca(&portInfo);
    if (calls_->getAnyPortInfo(seq_, addr.client, addr.port, portInfo) < 0)
        return MidiErrNoDevice;
    if ((snd_seq_port_info_get_capability(portInfo) & ReadableCaps) != ReadableCaps)
        return MidiErrNoDevice;
    return MidiOk;
}

int AlsaMidiBackend::connectThru(const MidiPortName& from, const MidiPortName& to, bool& made)
{
    std::lock_guard lock(mutex_);
    made = false;
    snd_seq_port_subscribe_t* sub = nullptr;
    snd_seq_port_subscribe_alloca(&sub);
    if (!seq_ || !setSubscription(sub, from, to))
        return MidiErrNoDevice;
    if (calls_->getPortSubscription(seq_, sub) == 0)
        return MidiOk; // already connected by someone else: used as it is
    const int err = calls_->subscribePort(seq_, sub);
    if (err == -EBUSY)
        return MidiOk; // made by someone else between the look and now
    if (err < 0)
        return resultOf(err);
    made = true;
    return MidiOk;
}

int AlsaMidiBackend::disconnectThru(const MidiPortName& from, const MidiPortName& to)
{
    std::lock_guard lock(mutex_);
    snd_seq_port_subscribe_t* sub = nullptr;
    snd_seq_port_subscribe_alloca(&sub);
    if (!seq_ || !setSubscription(sub, from, to))
        return MidiErrNoDevice;
    const int err = calls_->unsubscribePort(seq_, sub);
    // No such subscription (-ENOENT), or a port of it gone (-ENXIO): it is not there.
    if (err == -ENOENT || err == -ENXIO)
        return MidiOk;
    return resultOf(err);
}

} // namespace v40
