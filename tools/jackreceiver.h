#pragma once
// The JACK receiver of the benchmarks that measure what reaches the instrument's port
// (tools/dragbench, tools/keybench): a client that records every event with its time in its
// process callback, into buffers made beforehand, so nothing is lost to a reader that falls
// behind. Its MIDI output is there so that an input device exists.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

namespace benchtools {

// The monotonic clock in nanoseconds: the benchmarks' times and the receiver's.
inline int64_t nowNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The receiver, a JACK client of the given name with the ports "in" and "out".
class Receiver {
public:
    struct Event {
        int64_t ns;      // the callback's time plus the event's frame in the cycle
        uint32_t offset; // into bytes_
        uint32_t size;
    };

    explicit Receiver(const char* name) : bytes_(MaxBytes), events_(MaxEvents)
    {
        jack_status_t status {};
        client_ = jack_client_open(name, JackNoStartServer, &status);
        if (!client_)
            return;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &Receiver::process, this);
        jack_activate(client_);
    }
    bool ok() const { return client_ && in_ && out_; }

    // The events received so far (safe from the main thread while the callback runs).
    std::vector<Event> events() const { return {events_.begin(), events_.begin() + count_.load(std::memory_order_acquire)}; }
    const uint8_t* bytes() const { return bytes_.data(); }

private:
    static constexpr size_t MaxBytes = size_t(16) << 20;
    static constexpr size_t MaxEvents = size_t(1) << 20;

    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<Receiver*>(arg);
        const int64_t start = nowNs();
        const double nsPerFrame = 1e9 / jack_get_sample_rate(self->client_);
        jack_midi_clear_buffer(jack_port_get_buffer(self->out_, frames));
        void* in = jack_port_get_buffer(self->in_, frames);
        size_t count = self->count_.load(std::memory_order_relaxed);
        const uint32_t n = jack_midi_get_event_count(in);
        for (uint32_t i = 0; i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, in, i) != 0)
                continue;
            if (count >= MaxEvents || self->used_ + e.size > MaxBytes)
                break;
            std::copy(e.buffer, e.buffer + e.size, self->bytes_.begin() + static_cast<std::ptrdiff_t>(self->used_));
            self->events_[count] = {start + static_cast<int64_t>(e.time * nsPerFrame), static_cast<uint32_t>(self->used_),
                                    static_cast<uint32_t>(e.size)};
            self->used_ += e.size;
            ++count;
        }
        self->count_.store(count, std::memory_order_release);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::vector<uint8_t> bytes_;
    std::vector<Event> events_;
    size_t used_ = 0;
    std::atomic<size_t> count_ {0};
};


} // namespace benchtools
