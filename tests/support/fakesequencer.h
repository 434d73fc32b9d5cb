#pragma once
// A double of the kernel's ALSA sequencer for the ALSA backend (platform/alsaseq.h), keeping
// the rules of the kernel that decide what reaches the instrument and when a call returns:
//
// - Clients and ports: hardware ports are kernel clients (a USB-MIDI interface's output, a
//   keyboard's input); programs are user-space clients, each with its own handle. A client
//   or port can vanish (a cable pulled): its subscriptions go with it, and events to it
//   answer -ENOENT.
// - Subscriptions: made by either end without a look at that end's own permissions, by a
//   third client only between ports that allow it (READ and SUBS_READ on the sender,
//   WRITE and SUBS_WRITE on the receiver, neither NO_EXPORT), else -EPERM; one that exists
//   already answers -EBUSY, one that does not exist -ENOENT when removed.
// - Events (direct only): to one port, or to every subscriber of the sending port, each
//   getting it and the first error returned while the others have taken it. A user-space
//   client whose input FIFO is full answers -EAGAIN. A hardware port takes events only while
//   it is subscribed to (the kernel opens the device for its first subscription; -ENODEV
//   otherwise) and keeps their bytes in a 4096-byte buffer that the device empties onto its
//   cable. A device that stops taking data leaves the bytes there; when the buffer is full,
//   more bytes are dropped without an error, as the kernel does.
// - Removing the last subscription of a hardware port (an unsubscription, a port deleted, its
//   client closed) waits until the device has taken its buffer, at most the drain timeout
//   (10 s in the kernel), then drops the rest and returns 0. Meanwhile the calling client's
//   other calls wait (the kernel serialises each client's calls), and so do subscriptions to
//   and from that port.
#include "platform/alsaseq.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
    // What a port received: its bytes and when (MidiClockMicros). For a hardware output, when
    // the device put them on its cable.
    struct Arrival {
        int64_t micros = 0;
        QByteArray bytes;
    };

    static constexpr int DeviceBufferBytes = 4096;
    static constexpr int KernelDrainMs = 10000;

    // A hardware client with one port the program can write to (an instrument's USB-MIDI
    // port) or read from (a keyboard's).
    Address addOutputDevice(const QString& client, const QString& port);
    Address addInputDevice(const QString& client, const QString& port);
    // A user-space client (another program) with one port of these capabilities.
    Address addProgram(const QString& client, const QString& port, unsigned int caps);
    // Puts a hardware client that vanished back at its old number.
    Address restoreOutputDevice(Address where, const QString& client, const QString& port);
    // The client vanishes with its ports (a cable pulled, a program killed).
    void removeClient(int client);

    // A hardware output device stops taking data (its buffer fills up), or takes it again.
    void setTaking(Address device, bool taking);
    // The next `events` events to a user-space port find its FIFO full; -1: for good, 0:
    // never again.
    void refuse(Address port, int events);
    // How long the last unsubscription of a hardware port waits for its buffer.
    void setDrainTimeoutMs(int ms);

    // A subscription made or removed by another program (a patchbay) on behalf of `byClient`.
    int subscribe(int byClient, Address sender, Address dest);
    int unsubscribe(int byClient, Address sender, Address dest);
    bool subscribed(Address sender, Address dest);
    // Plays `bytes` on a hardware input: every subscriber of its port gets them.
    void play(Address input, const QByteArray& bytes);

    // (A port that vanished keeps what it had received, until a client takes its place.)
    std::vector<Arrival> arrivals(Address port);
    QByteArray received(Address port);
    void clearReceived(Address port);
    // Bytes a device's buffer holds now, and bytes it dropped (buffer full, or the drain
    // timed out).
    int buffered(Address device);
    int64_t dropped(Address device);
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
    int getPortSubscription(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) override;
    int subscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) override;
    int unsubscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) override;
    int eventOutputDirect(snd_seq_t* handle, snd_seq_event_t* ev) override;

private:
    struct Port {
        QString name;
        unsigned int caps = 0;
        // Hardware output: subscriptions that keep the device open, its buffer and state.
        int users = 0;
        QByteArray buffer;
        bool taking = true;
        int64_t dropped = 0;
        bool listBusy = false; // a subscription of this port is being removed (a drain)
        // User-space port: events its full FIFO still refuses (-1 for good).
        int refusals = 0;
        std::vector<Arrival> arrivals;
    };
    struct Client {
        QString name;
        bool kernel = false;
        std::map<int, Port> ports;
        int nextPort = 0;
        bool busy = false; // a call of this client is running (one at a time, as the kernel)
    };
    struct Subscription {
        Address sender;
        Address dest;
    };
    // What a handle of the double points to.
    struct Handle {
        int client = -1;
    };
    // A call of one client: waits for that client's earlier call to end and holds the client
    // until it returns.
    class Call;

    Address addClient(int id, const QString& client, const QString& port, unsigned int caps, bool kernel);
    int freeKernelId() const;
    Client* client(int id);
    Port* port(Address a);
    static int clientOf(snd_seq_t* handle);
    void takeBuffer(Port& device);
    int deliver(Address dest, const QByteArray& bytes);
    // Adds a subscription once neither port's list is busy (-EBUSY when it exists); the first
    // of a hardware output opens the device.
    int addSubscription(std::unique_lock<std::mutex>& lock, Address sender, Address dest);
    // Removes a subscription; the last one of a hardware port waits for its drain (the lock
    // is released meanwhile).
    void removeSubscription(std::unique_lock<std::mutex>& lock, size_t index);
    // Removes a subscription on behalf of client `by`, with the kernel's checks.
    int removeChecked(std::unique_lock<std::mutex>& lock, int by, Address sender, Address dest);
    void removeSubscriptionsOf(std::unique_lock<std::mutex>& lock, int clientId, int portId);
    // The kernel's checks of a subscription made or removed by client `by`: both ports there
    // (else `missing`), and the permissions (else -EPERM); 0 when it may go ahead.
    int checkEnds(int by, Address sender, Address dest, int missing);
    static QByteArray eventBytes(const snd_seq_event_t* ev);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Client> clients_;
    std::vector<Subscription> subscriptions_;
    std::map<Address, std::vector<Arrival>> departed_; // what vanished ports had received
    int nextUserClient_ = 128;
    int handles_ = 0;
    int drainTimeoutMs_ = KernelDrainMs;
};

} // namespace v40::test
