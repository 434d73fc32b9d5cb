#pragma once
// The ALSA sequencer backend: the default MIDI system of a Linux desktop. Outputs are the
// other clients' ports that can be written to, inputs those that can be read from (not our
// own ports, not the system client's). MIDI thru is a subscription from the input port to
// the output port.
//
// An open output is a client of its own with one port subscribed to the device's port (the
// subscription makes the kernel open the device; a device whose raw MIDI port another
// program holds is in use). Its events are addressed to the device itself, and nobody else
// may subscribe to its port: a write that fails has not reached the device, so a retry never
// repeats a piece. An output whose subscription has gone (the device's client or port went
// away) has lost its destination (MidiOutputFault), which the sender acts on.
//
// A destination that is another program keeps what we send in its input FIFO. When that is
// full the kernel refuses the event, marks the FIFO overflowed and clears it at the
// program's next read, with whatever of ours it still holds. So a piece refused after the
// first of its long message fails that message at once (MidiOutputFault::longDamaged), and
// the output ends it with F7 once the program has read: an F7 the FIFO takes only after
// refusing it comes after that read; one it takes at once may be cleared with the rest, and
// is written again before the next message and at the close. The first piece of a message,
// and a short message, are tried again: nothing of theirs is in the FIFO (an F7 goes first
// when a long message was written, whose end the clear may take). Nothing tells a sender
// which of its events a program had read before the clear: a message the FIFO took whole
// before it overflowed may be lost with it, unseen.
//
// The kernel makes the removal of a device's last subscription wait until the device has
// taken what it holds, up to 10 s, and holds that client's other calls and every
// subscription of that device meanwhile; a client's release runs under a lock of the whole
// sequencer that every open and close of a client takes. So an output's subscription is
// removed before its client is closed, and no drain ever runs under that lock. Every call
// that may wait for a drain or for that lock runs on a thread of its own and is waited for
// KernelCallWaitMs at most, one bound for the whole of an open, a write or a close (the F7 it
// owes included): a close that waits longer says its data did not leave (MidiErrNotReady),
// an open that waits longer fails so. Our own client for the lists and thru is opened on a
// thread as the backend is made and closed within the bound at its end; a thru connection is
// removed through a client of its own, as that removal may drain the device. The lists and
// the making of thru wait for neither.
//
// A long message left open at a close is ended with F7 then, or by the next output opened on
// that destination (see midibackend.h); so is one whose device did not take its data before
// the close gave up on it (the kernel drops the rest).
//
// Without a sequencer (no /dev/snd/seq) it lists no ports and nothing fails.
#include "platform/midibackend.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <set>

struct _snd_seq;

namespace v40 {

class AlsaSeq;

class AlsaMidiBackend : public MidiBackend {
public:
    // On the machine's sequencer, or on the calls given (a test double).
    AlsaMidiBackend();
    explicit AlsaMidiBackend(std::shared_ptr<AlsaSeq> seq);
    ~AlsaMidiBackend() override;
    AlsaMidiBackend(const AlsaMidiBackend&) = delete;
    AlsaMidiBackend& operator=(const AlsaMidiBackend&) = delete;

    // True when the sequencer could be opened (waiting for that within the bound).
    bool available();

    // How long one call of an output (its open, a write, its close) or of the backend waits
    // for the kernel.
    static constexpr int KernelCallWaitMs = 1000;

    std::vector<MidiPortName> outputPorts() override;
    std::vector<MidiPortName> inputPorts() override;
    int openOutput(const MidiPortName& port, std::unique_ptr<MidiBackendOutput>& output) override;
    int checkInput(const MidiPortName& port) override;
    int connectThru(const MidiPortName& from, const MidiPortName& to, bool& made) override;
    int disconnectThru(const MidiPortName& from, const MidiPortName& to) override;

private:
    friend class AlsaMidiOutput;
    struct ClientOpening;
    std::vector<MidiPortName> ports(unsigned int caps);
    // Our client, once its open has ended; null while the sequencer has not answered (waited
    // for until the bound from the backend's making has passed) or could not be opened.
    // Called with mutex_ held.
    _snd_seq* client();

    std::shared_ptr<AlsaSeq> calls_;
    // Our client for the lists and thru; the mutex guards it and the sets below, which the
    // outputs reach too.
    std::mutex mutex_;
    std::shared_ptr<ClientOpening> opening_; // until its open has ended
    std::chrono::steady_clock::time_point openWaitEnd_;
    _snd_seq* seq_ = nullptr;
    int clientId_ = -1;
    std::set<int> ownClients_; // the clients of the open outputs
    // Destinations where a closed output left a long message open (its F7 could not be
    // written, or its device had not taken it): the next output opened there writes F7 first.
    std::set<QString> f7OwedAt_;
    int nextPortNumber_ = 1;
};

} // namespace v40
