/*
 * Implements AlsaSeq by passing each call straight to the libasound function of the same purpose,
 * returning its result unchanged. SystemAlsaSeq hands every caller the one shared instance of it.
 */
#include "platform/alsaseq.h"

#include <cerrno>
#include <unistd.h>

namespace v40 {

namespace {

class LibAsoundSeq : public AlsaSeq {
public:
    int open(snd_seq_t** handle, int streams, int mode) override
    {
        // A machine without a sequencer has no ALSA MIDI devices: the library would print its
        // own complaint.
        if (access("/dev/snd/seq", F_OK) != 0)
            return -ENOENT;
        // Opens the sequencer named "default"; `streams` and `mode` are passed through as the
        // caller gives them.
        return snd_seq_open(handle, "default", streams, mode);
    }
    int close(snd_seq_t* handle) override { return snd_seq_close(handle); }
    int setClientName(snd_seq_t* handle, const char* name) override { return snd_seq_set_client_name(handle, name); }
    int clientId(snd_seq_t* handle) override { return snd_seq_client_id(handle); }
    int queryNextClient(snd_seq_t* handle, snd_seq_client_info_t* info) override
    {
        return snd_seq_query_next_client(handle, info);
    }
    int queryNextPort(snd_seq_t* handle, snd_seq_port_info_t* info) override
    {
        return snd_seq_query_next_port(handle, info);
    }
    int getAnyPortInfo(snd_seq_t* handle, int client, int port, snd_seq_port_info_t* info) override
    {
        return snd_seq_get_any_port_info(handle, client, port, info);
    }
    int createSimplePort(snd_seq_t* handle, const char* name, unsigned int caps, unsigned int type) override
    {
        return snd_seq_create_simple_port(handle, name, caps, type);
    }
    int createPort(snd_seq_t* handle, snd_seq_port_info_t* info) override { return snd_seq_create_port(handle, info); }
    int allocQueue(snd_seq_t* handle) override { return snd_seq_alloc_queue(handle); }
    int getPortSubscription(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) override
    {
        return snd_seq_get_port_subscription(handle, sub);
    }
    int subscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) override
    {
        return snd_seq_subscribe_port(handle, sub);
    }
    int unsubscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) override
    {
        return snd_seq_unsubscribe_port(handle, sub);
    }
    int eventOutputDirect(snd_seq_t* handle, snd_seq_event_t* ev) override
    {
        return snd_seq_event_output_direct(handle, ev);
    }
    int eventInput(snd_seq_t* handle, snd_seq_event_t** ev) override { return snd_seq_event_input(handle, ev); }
    int setClientPoolInput(snd_seq_t* handle, size_t size) override
    {
        return snd_seq_set_client_pool_input(handle, size);
    }
};

} // namespace

std::shared_ptr<AlsaSeq> SystemAlsaSeq()
{
    // A function-local static is built once, on the first call, with initialisation that C++ makes
    // thread-safe. Every later call returns the same object, which lives until the program exits.
    static const std::shared_ptr<AlsaSeq> calls = std::make_shared<LibAsoundSeq>();
    return calls;
}

} // namespace v40
