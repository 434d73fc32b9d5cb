#pragma once
// A double of the kernel's ALSA sequencer for the ALSA backend (platform/alsaseq.h), keeping
// the rules of the kernel that decide what reaches the instrument and when a call returns:
//
// - Clients and ports: hardware ports are kernel clients (a USB-MIDI interface's output, a
//   keyboard's input); programs are user-space clients, each with its own handle, numbered
//   from 128 up, the lowest number free (a number is free again once its client's release
//   has ended), 64 of them at most (then an open answers -ENOMEM). The system client 0 (its
//   Timer port, which takes events but no subscription to send it some, and its Announce
//   port) and the Midi Through client 14 (a port that passes on what it gets to its
//   subscribers) are always there. A client or port can vanish (a cable pulled):
//   its subscriptions go with it, and events to it answer -ENOENT.
// - The register lock: opening a client and releasing one (its close, or a client that
//   vanishes) take one lock of the whole sequencer, and a release removes the client's ports
//   with their subscriptions inside it. So a drain (below) that a release runs holds every
//   open and every other release meanwhile. A client being released is no longer listed.
// - Subscriptions: made by either end without a look at that end's own permissions, by a
//   third client only between ports that allow it (READ and SUBS_READ on the sender,
//   WRITE and SUBS_WRITE on the receiver, neither NO_EXPORT), else -EPERM; one that exists
//   already answers -EBUSY, one that does not exist -ENOENT when removed. The first
//   subscription of a hardware output opens its device: -EAGAIN when another program holds
//   the device's raw MIDI port.
// - Events (direct only): to one port, or to every subscriber of the sending port, each
//   getting it and the first error returned while the others have taken it, all under one
//   lock: a subscription made or removed meanwhile takes effect before or after the event,
//   for all of its subscribers alike.
// - A user-space client keeps what it is sent in an input FIFO (a pool of 200 cells: an
//   event takes one, a System Exclusive one more for every 28 bytes), which its program
//   reads. An event that finds the FIFO full answers -EAGAIN and marks the FIFO overflowed;
//   the program's next read then clears the FIFO: everything still in it is lost. Another
//   program (addProgram) that reads takes each event as it comes; a client opened through the
//   calls (the program under test's) reads its FIFO itself (eventInput), with the event's
//   source, and may be sent events that are not MIDI (markers of its own).
// - A client's queue (allocQueue) runs once the client sends the system timer a Start for it;
//   a port made to stamp its events with that queue's real time (createPort) has every event
//   its FIFO takes stamped with the queue's time at that moment.
// - A hardware output takes events only while it is subscribed to (-ENODEV otherwise) and
//   keeps their bytes in a 4096-byte buffer that the device puts on its cable at the wire
//   rate (3125 bytes a second). A System Exclusive event a program writes reaches that buffer
//   in chunks of 32 bytes, each written on its own with no lock across them, so an event
//   another sender delivers meanwhile lands between two chunks (playBetweenChunks). A device that stops taking data leaves the bytes there; when
//   the buffer is full, more bytes are dropped without an error, as the kernel does.
// - Removing the last subscription of a hardware output (an unsubscription, a port deleted,
//   its client released) takes it off the device's side, waits until the device has taken
//   its buffer, at most the drain timeout (10 s in the kernel), drops the rest, and only then
//   takes it off the sender's side and returns 0: meanwhile the sender still finds the
//   subscription, and its events for its subscribers still reach the device. The calling
//   client's other calls wait (the kernel serialises each client's calls), and so do the
//   subscriptions to and from that port and their removals.
#include "platform/alsaseq.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace v40::test {

class FakeSequencer : public AlsaSeq {
public:
    struct Address {
        int client = -1;
        int port = -1;
        bool operator==(const Address& other) const = default;
        bool operator<(const Address& other) const
        {
            return client != other.client ? client < other.client : port < other.port;
        }
        // "client:port", as the backend names its ports.
        QString text() const;
    };
    // What a port received: its bytes, when the sequencer took them from their sender and
    // when they reached the receiver (MidiClockMicros): for a hardware output, when the device
    // had put them on its cable; for a program, when it read them.
    struct Arrival {
        int64_t micros = 0;
        int64_t writtenMicros = 0;
        QByteArray bytes;
    };

    static constexpr int DeviceBufferBytes = 4096;
    static constexpr int KernelDrainMs = 10000;
    static constexpr int FirstUserClient = 128;
    static constexpr int ClientsEnd = 192; // user-space clients are numbered below this
    static constexpr int InputPoolCells = 200;
    static constexpr int CellBytes = 28; // the bytes of a System Exclusive a cell holds
    static constexpr int DeviceChunkBytes = 32; // what the kernel writes to a device at a time
    static constexpr int SystemClient = 0;
    static constexpr int ThroughClient = 14;

    FakeSequencer();

    // A hardware client with one port the program can write to (an instrument's USB-MIDI
    // port) or read from (a keyboard's).
    Address addOutputDevice(const QString& client, const QString& port);
    Address addInputDevice(const QString& client, const QString& port);
    // A user-space client (another program) with one port of these capabilities; its
    // program reads what it is sent. {-1, -1} when no client number is free.
    Address addProgram(const QString& client, const QString& port, unsigned int caps);
    // Puts a hardware client that vanished back at its old number.
    Address restoreOutputDevice(Address where, const QString& client, const QString& port);
    // The client vanishes with its ports (a cable pulled, a program killed): the kernel
    // releases it (see the register lock).
    void removeClient(int client);
    // The Midi Through port.
    static Address through() { return {ThroughClient, 0}; }

    // A hardware output device stops taking data (its buffer fills up), or takes it again.
    void setTaking(Address device, bool taking);
    // Another program holds the device's raw MIDI port (or lets it go).
    void holdDevice(Address device, bool held);
    // Another program's release holds the lock of the whole sequencer (see above) until let
    // go: every open and close of a client waits meanwhile.
    void holdRegisterLock(bool held);
    // How long the last unsubscription of a hardware port waits for its buffer.
    void setDrainTimeoutMs(int ms);
    // The program stops reading its input FIFO, or reads it again (at once: a FIFO that
    // overflowed is cleared).
    void setReading(Address program, bool reading);
    // Other clients' events fill the program's FIFO up (they are not counted as received).
    void fillInput(Address program);
    // The size of the program's input pool, in cells.
    void setInputPool(Address program, int cells);
    // The program's FIFO has overflowed and not been read since.
    bool overflowed(Address program);
    // Our bytes the program's FIFO lost when it was cleared.
    int64_t lost(Address program);

    // A subscription made or removed by another program (a patchbay) on behalf of `byClient`.
    int subscribe(int byClient, Address sender, Address dest);
    int unsubscribe(int byClient, Address sender, Address dest);
    bool subscribed(Address sender, Address dest);
    // Plays `bytes` on a hardware input: every subscriber of its port gets them.
    void play(Address input, const QByteArray& bytes);
    // Plays `bytes` on `input` right after the first chunk of the next System Exclusive event
    // that reaches a hardware output in more than one chunk, as a key struck at that moment.
    void playBetweenChunks(Address input, const QByteArray& bytes);
    // A subscription that changes, as a hook sees it: called just before the change takes
    // effect and just after (`done`), inside the call that makes it, with the sequencer free
    // (the hook may play), as an event that comes at that moment.
    struct SubscriptionChange {
        Address sender;
        Address dest;
        bool added = false;
        bool done = false;
    };
    void setSubscriptionHook(std::function<void(const SubscriptionChange&)> hook);

    // (A port that vanished keeps what it had received, until a client takes its place.)
    std::vector<Arrival> arrivals(Address port);
    QByteArray received(Address port);
    void clearReceived(Address port);
    // Bytes a device's buffer holds now, and bytes it dropped (buffer full, or the drain
    // timed out).
    int buffered(Address device);
    int64_t dropped(Address device);
    // Waits up to `ms` until the device has put its buffer on the cable.
    bool waitTaken(Address device, int ms);
    // The ports of the clients of this name, and how many handles are open.
    std::vector<Address> portsOf(const QString& client);
    int openHandles();
    // Waits up to `ms` for every handle to be closed (a close that waits for a drain).
    bool waitAllClosed(int ms);

    // AlsaSeq
    int open(snd_seq_t** handle, int streams, int mode) override;
    int close(snd_seq_t* handle) override;
    int setClientName(snd_seq_t* handle, const char* name) override;
    int clientId(snd_seq_t* handle) override;
    int queryNextClient(snd_seq_t* handle, snd_seq_client_info_t* info) override;
    int queryNextPort(snd_seq_t* handle, snd_seq_port_info_t* info) override;
    int getAnyPortInfo(snd_seq_t* handle, int client, int port, snd_seq_port_info_t* info) override;
    int createSimplePort(snd_seq_t* handle, const char* name, unsigned int caps, unsigned int type) override;
    int createPort(snd_seq_t* handle, snd_seq_port_info_t* info) override;
    int allocQueue(snd_seq_t* handle) override;
    int getPortSubscription(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) override;
    int subscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) override;
    int unsubscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) override;
    int eventOutputDirect(snd_seq_t* handle, snd_seq_event_t* ev) override;
    int eventInput(snd_seq_t* handle, snd_seq_event_t** ev) override;
    int setClientPoolInput(snd_seq_t* handle, size_t size) override;

private:
    // Bytes in a device's buffer, as they were written.
    struct Buffered {
        QByteArray bytes;
        int64_t writtenMicros = 0;
        int taken = 0; // already on the cable
    };
    struct Port {
        QString name;
        unsigned int caps = 0;
        bool through = false; // passes what it gets on to its subscribers
        // Hardware output: subscriptions that keep the device open, its buffer and state.
        int users = 0;
        std::deque<Buffered> buffer;
        int64_t wireMicros = 0; // how far the device's cable has been followed
        bool taking = true;
        bool held = false; // another program holds the raw MIDI port
        int64_t dropped = 0;
        bool listBusy = false; // a subscription of this port is being removed (a drain)
        int stampQueue = -1;   // the queue whose real time stamps what it takes (-1: none)
        std::vector<Arrival> arrivals;
    };
    // An event on its way: who sent it, its MIDI bytes (none for an event that is not MIDI),
    // and the event as written (its data pointer not kept).
    struct Sent {
        Address source;
        QByteArray bytes;
        bool variable = false; // a System Exclusive event, of variable length
        snd_seq_event_t event{};
    };
    // An event in a program's input FIFO.
    struct Queued {
        int port = 0;
        QByteArray bytes;
        int64_t writtenMicros = 0;
        int cells = 1;
        bool foreign = false; // another client's
        Sent sent;
    };
    struct Client {
        QString name;
        bool kernel = false;
        std::map<int, Port> ports;
        int nextPort = 0;
        bool busy = false;     // a call of this client is running (one at a time, as the kernel)
        bool released = false; // being released: no longer listed, its number not yet free
        // User-space: the input FIFO and its program.
        std::deque<Queued> fifo;
        int fifoCells = 0;
        int poolCells = InputPoolCells;
        bool overflow = false;
        bool reading = true;
        bool readsItself = false; // opened through the calls: reads with eventInput
        // Its queues, by number: when each was started (none while stopped).
        std::map<int, std::optional<int64_t>> queues;
        int64_t lost = 0;
    };
    struct Subscription {
        Address sender;
        Address dest;
        bool leaving = false; // off the device's side, which drains: on the sender's side still
    };
    // What a handle of the double points to.
    struct Handle {
        int client = -1;
        // The event eventInput returned last, and its data.
        snd_seq_event_t event{};
        QByteArray data;
    };
    // A call of one client: waits for that client's earlier call to end and holds the client
    // until it returns.
    class Call;

    Address addClient(int id, const QString& client, const QString& port, unsigned int caps, bool kernel);
    int freeKernelId() const;
    int freeUserId() const;
    // A client or port that is there (not being released), or null.
    Client* client(int id);
    Port* port(Address a);
    static int clientOf(snd_seq_t* handle);
    // Moves what the device has put on its cable by `nowMicros` out of its buffer.
    void followWire(Port& device, int64_t nowMicros);
    static int64_t bufferedBytes(const Port& device);
    // Waits (releasing the lock) until the device at `a` has taken its buffer or the steady
    // clock reaches `untilMicros`.
    void waitBufferTaken(std::unique_lock<std::mutex>& lock, Address a, int64_t untilMicros);
    // The program reads its FIFO.
    void read(Client& program);
    int deliver(Address dest, const Sent& sent);
    // Delivers to every subscriber of `source`; the first error.
    int deliverToSubscribers(Address source, const Sent& sent);
    // The event of MIDI bytes played on a port.
    static Sent played(Address source, const QByteArray& bytes);
    // Calls the hook (if any) with the lock let go.
    void tellChange(std::unique_lock<std::mutex>& lock, const SubscriptionChange& change);
    // Waits until neither port's subscription list is busy with a removal.
    void waitListsFree(std::unique_lock<std::mutex>& lock, Address sender, Address dest);
    // Adds a subscription (-EBUSY when it exists); the first of a hardware output opens the
    // device.
    int addSubscription(std::unique_lock<std::mutex>& lock, Address sender, Address dest);
    // Removes a subscription; the last one of a hardware port waits for its drain (the lock
    // is released meanwhile).
    void removeSubscription(std::unique_lock<std::mutex>& lock, size_t index);
    // Removes a subscription on behalf of client `by`, with the kernel's checks.
    int removeChecked(std::unique_lock<std::mutex>& lock, int by, Address sender, Address dest);
    void removeSubscriptionsOf(std::unique_lock<std::mutex>& lock, int clientId, int portId);
    // Releases a client under the register lock: its ports and subscriptions go (a drain
    // inside), then its number is free.
    void release(std::unique_lock<std::mutex>& lock, int clientId);
    // The kernel's checks of a subscription made or removed by client `by`: both ports there
    // (else `missing`), and the permissions (else -EPERM); 0 when it may go ahead.
    int checkEnds(int by, Address sender, Address dest, int missing);
    static QByteArray eventBytes(const snd_seq_event_t* ev);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Client> clients_;
    std::vector<Subscription> subscriptions_;
    std::map<Address, std::vector<Arrival>> departed_; // what vanished ports had received
    bool registering_ = false; // the register lock is held
    int handles_ = 0;
    int drainTimeoutMs_ = KernelDrainMs;
    std::function<void(const SubscriptionChange&)> hook_;
    std::optional<std::pair<Address, QByteArray>> betweenChunks_; // played there (see above)
};

} // namespace v40::test
