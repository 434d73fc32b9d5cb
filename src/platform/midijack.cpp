#include "platform/midijack.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace v40 {

namespace {

constexpr int SlotCount = 32;
constexpr size_t RingBytes = 16384;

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

} // namespace

// One output port of our client and the ring its sender fills: the port is published to the
// process thread only while the slot is in use.
struct JackSlot {
    std::atomic<jack_port_t*> port{nullptr};
    jack_ringbuffer_t* ring = nullptr;
    bool used = false;
};

struct JackMidiBackend::State {
    jack_client_t* client = nullptr;
    QString ownPrefix;
    std::array<JackSlot, SlotCount> outSlots;
    std::atomic<uint64_t> cycles{0};
    std::atomic<bool> gone{false};
    int nextPortNumber = 1;

    bool alive() const { return client && !gone.load(); }

    static int process(jack_nframes_t frames, void* arg)
    {
        auto* state = static_cast<State*>(arg);
        for (JackSlot& slot : state->outSlots) {
            jack_port_t* port = slot.port.load(std::memory_order_acquire);
            if (!port)
                continue;
            void* buffer = jack_port_get_buffer(port, frames);
            jack_midi_clear_buffer(buffer);
            for (;;) {
                uint32_t length = 0;
                if (jack_ringbuffer_read_space(slot.ring) < sizeof length)
                    break;
                jack_ringbuffer_peek(slot.ring, reinterpret_cast<char*>(&length), sizeof length);
                if (jack_ringbuffer_read_space(slot.ring) < sizeof length + length
                    || jack_midi_max_event_size(buffer) < length)
                    break;
                jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, length);
                if (!event)
                    break;
                jack_ringbuffer_read_advance(slot.ring, sizeof length);
                jack_ringbuffer_read(slot.ring, reinterpret_cast<char*>(event), length);
            }
        }
        state->cycles.fetch_add(1, std::memory_order_release);
        return 0;
    }

    static void shutdown(void* arg) { static_cast<State*>(arg)->gone.store(true); }
};

namespace {

class JackMidiOutput : public MidiBackendOutput {
public:
    JackMidiOutput(JackMidiBackend::State& state, JackSlot& slot) : state_(state), slot_(slot) {}

    ~JackMidiOutput() override
    {
        // Let the process thread take what is still in the ring and run one whole cycle more
        // with the port in place, which clears the port's buffer: the receiver reads that
        // buffer in every cycle, and a buffer nobody clears would hand it the last events
        // again until the port is gone. Then withdraw the port from the process thread before
        // it goes away.
        if (state_.alive()) {
            waitFor([this] { return jack_ringbuffer_read_space(slot_.ring) == 0 || state_.gone.load(); }, 500);
            waitCycles(2);
        }
        jack_port_t* port = slot_.port.exchange(nullptr, std::memory_order_acq_rel);
        if (state_.alive()) {
            waitCycles(2);
            jack_port_unregister(state_.client, port);
        }
        jack_ringbuffer_free(slot_.ring);
        slot_.ring = nullptr;
        slot_.used = false;
    }

    int write(const MidiPiece& piece) override
    {
        const auto length = static_cast<uint32_t>(piece.bytes.size());
        const bool room = waitFor([&] {
            return state_.gone.load() || jack_ringbuffer_write_space(slot_.ring) >= sizeof length + length;
        }, 1000);
        if (state_.gone.load())
            return MidiErrNoDevice;
        if (!room)
            return MidiErrNotReady;
        jack_ringbuffer_write(slot_.ring, reinterpret_cast<const char*>(&length), sizeof length);
        jack_ringbuffer_write(slot_.ring, piece.bytes.constData(), length);
        return MidiOk;
    }

private:
    // Waits until `count` process cycles have ended since the call (the first may have begun
    // before it); a server that stalls is given up on after a second.
    void waitCycles(uint64_t count)
    {
        const uint64_t seen = state_.cycles.load();
        waitFor([&] { return state_.cycles.load() >= seen + count || state_.gone.load(); }, 1000);
    }

    JackMidiBackend::State& state_;
    JackSlot& slot_;
};

} // namespace

JackMidiBackend::JackMidiBackend() : state_(std::make_unique<State>())
{
    // The library reports a missing server on stderr; no server simply means no JACK devices.
    jack_set_error_function(silent);
    jack_set_info_function(silent);
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Varudor40", JackNoStartServer, &status);
    if (!client)
        return;
    jack_set_process_callback(client, &State::process, state_.get());
    jack_on_shutdown(client, &State::shutdown, state_.get());
    if (jack_activate(client) != 0) {
        jack_client_close(client);
        return;
    }
    state_->client = client;
    state_->ownPrefix = QString::fromUtf8(jack_get_client_name(client)) + QLatin1Char(':');
}

JackMidiBackend::~JackMidiBackend()
{
    if (state_->client)
        jack_client_close(state_->client);
    for (JackSlot& slot : state_->outSlots)
        if (slot.ring)
            jack_ringbuffer_free(slot.ring);
}

bool JackMidiBackend::available() const
{
    return state_->alive();
}

std::vector<MidiPortName> JackMidiBackend::ports(unsigned long flags)
{
    std::vector<MidiPortName> found;
    if (!state_->alive())
        return found;
    const char** names = jack_get_ports(state_->client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (!names)
        return found;
    for (const char** n = names; *n; ++n) {
        const QString full = QString::fromUtf8(*n);
        if (full.startsWith(state_->ownPrefix))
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
    if (!state_->alive())
        return MidiErrNoDevice;
    const QByteArray target = port.address.toUtf8();
    if (!jack_port_by_name(state_->client, target.constData()))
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
    const QByteArray portName = QStringLiteral("out_%1").arg(state_->nextPortNumber++).toUtf8();
    jack_port_t* own = jack_port_register(state_->client, portName.constData(), JACK_DEFAULT_MIDI_TYPE,
                                          JackPortIsOutput, 0);
    if (!own)
        return MidiErrGeneral;
    if (jack_connect(state_->client, jack_port_name(own), target.constData()) != 0) {
        jack_port_unregister(state_->client, own);
        return jack_port_by_name(state_->client, target.constData()) ? MidiErrGeneral : MidiErrNoDevice;
    }
    slot->ring = jack_ringbuffer_create(RingBytes);
    if (!slot->ring) {
        jack_port_unregister(state_->client, own);
        return MidiErrNoMemory;
    }
    slot->used = true;
    slot->port.store(own, std::memory_order_release);
    output = std::make_unique<JackMidiOutput>(*state_, *slot);
    return MidiOk;
}

int JackMidiBackend::checkInput(const MidiPortName& port)
{
    if (!state_->alive())
        return MidiErrNoDevice;
    return jack_port_by_name(state_->client, port.address.toUtf8().constData()) ? MidiOk : MidiErrNoDevice;
}

int JackMidiBackend::connectThru(const MidiPortName& from, const MidiPortName& to, bool& made)
{
    made = false;
    if (!state_->alive())
        return MidiErrNoDevice;
    const QByteArray source = from.address.toUtf8();
    const QByteArray dest = to.address.toUtf8();
    const int err = jack_connect(state_->client, source.constData(), dest.constData());
    if (err == EEXIST)
        return MidiOk; // connected by someone else: used as it is, never removed
    if (err != 0) {
        const bool present = jack_port_by_name(state_->client, source.constData())
                             && jack_port_by_name(state_->client, dest.constData());
        return present ? MidiErrGeneral : MidiErrNoDevice;
    }
    made = true;
    return MidiOk;
}

int JackMidiBackend::disconnectThru(const MidiPortName& from, const MidiPortName& to)
{
    if (!state_->alive())
        return MidiErrNoDevice;
    const int err = jack_disconnect(state_->client, from.address.toUtf8().constData(), to.address.toUtf8().constData());
    return err == 0 ? MidiOk : MidiErrGeneral;
}

} // namespace v40
