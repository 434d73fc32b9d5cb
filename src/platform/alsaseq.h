#pragma once
// The calls the ALSA backend makes into the sequencer, one member for each libasound function
// it uses that reaches the kernel; the rest of libasound it uses (the event, address and
// info records, the MIDI byte encoder) works in memory only. The program's calls are
// libasound's own (SystemAlsaSeq); tests hand the backend a double that keeps the kernel's
// rules (tests/support/fakesequencer.h).
#include <alsa/asoundlib.h>

#include <memory>

namespace v40 {

class AlsaSeq {
public:
    virtual ~AlsaSeq() = default;
    // snd_seq_open on the "default" sequencer; -ENOENT on a machine without one.
    virtual int open(snd_seq_t** handle, int streams, int mode) = 0;
    virtual int close(snd_seq_t* handle) = 0;
    virtual int setClientName(snd_seq_t* handle, const char* name) = 0;
    virtual int clientId(snd_seq_t* handle) = 0;
    virtual int queryNextClient(snd_seq_t* handle, snd_seq_client_info_t* info) = 0;
    virtual int queryNextPort(snd_seq_t* handle, snd_seq_port_info_t* info) = 0;
    virtual int getAnyPortInfo(snd_seq_t* handle, int client, int port, snd_seq_port_info_t* info) = 0;
    virtual int createSimplePort(snd_seq_t* handle, const char* name, unsigned int caps, unsigned int type) = 0;
    // snd_seq_create_port: a port as `info` describes it (its timestamping too); its number is
    // set in `info`.
    virtual int createPort(snd_seq_t* handle, snd_seq_port_info_t* info) = 0;
    // snd_seq_alloc_queue: a queue of the client's own (started by an event to the system
    // timer, SND_SEQ_EVENT_START), whose time stamps the events of a port that asks for it.
    virtual int allocQueue(snd_seq_t* handle) = 0;
    virtual int getPortSubscription(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) = 0;
    virtual int subscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) = 0;
    virtual int unsubscribePort(snd_seq_t* handle, snd_seq_port_subscribe_t* sub) = 0;
    virtual int eventOutputDirect(snd_seq_t* handle, snd_seq_event_t* ev) = 0;
    // snd_seq_event_input on a client opened for input without blocking: the next event of its
    // input FIFO (valid until the next call), -EAGAIN when there is none, -ENOSPC when the FIFO
    // had overflowed (the kernel cleared it: events were lost).
    virtual int eventInput(snd_seq_t* handle, snd_seq_event_t** ev) = 0;
    // snd_seq_set_client_pool_input: the size of the client's input FIFO, in cells.
    virtual int setClientPoolInput(snd_seq_t* handle, size_t size) = 0;
};

// The calls into the machine's own sequencer.
std::shared_ptr<AlsaSeq> SystemAlsaSeq();

} // namespace v40
