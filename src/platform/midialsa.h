#pragma once
// The ALSA sequencer backend: the default MIDI system of a Linux desktop. Outputs are the
// other clients' ports that can be written to, inputs those that can be read from (not our
// own ports, not the system client's). MIDI thru is a subscription from the input port to
// the output port, made by our client.
//
// An open output is a client of its own with one port subscribed to the device's port (the
// subscription makes the kernel open the device). Its events are addressed to the device
// itself, and nobody else may subscribe to its port: a write that fails has not reached the
// device, so a retry never repeats a piece. An output whose subscription has gone (the
// device's client or port went away) has lost its destination (MidiOutputFault), which the
// sender acts on.
//
// The kernel makes the removal of a device's last subscription wait until the device has
// taken what it holds, up to 10 s, and holds that client's other calls and every
// subscription of that device meanwhile. Opening and closing an output therefore run on a
// thread of their own, waited for KernelCallWaitMs at most: a close that waits longer says
// its data did not leave (MidiErrNotReady), an open that waits longer fails so.
//
// A long message left open at a close is ended with F7 then, or by the next output opened on
// that destination (see midibackend.h).
//
// Without a sequencer (no /dev/snd/seq) it lists no ports and nothing fails.
#include "platform/midibackend.h"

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

    // True when the sequencer could be opened.
    bool available() const { return seq_ != nullptr; }

    // How long opening or closing an output waits for the kernel.
    static constexpr int KernelCallWaitMs = 1000;

    std::vector<MidiPortName> outputPorts() override;
    std::vector<MidiPortName> inputPorts() override;
    int openOutput(const MidiPortName& port, std::unique_ptr<MidiBackendOutput>& output) override;
    int checkInput(const MidiPortName& port) override;
    int connectThru(const MidiPortName& from, const MidiPortName& to, bool& made) override;
    int disconnectThru(const MidiPortName& from, const MidiPortName& to) override;

private:
    friend class AlsaMidiOutput;
    std::vector<MidiPortName> ports(unsigned int caps);

    std::shared_ptr<AlsaSeq> calls_;
    // Our client for the lists and thru; the mutex guards it and the sets below, which the
    // outputs reach too.
    std::mutex mutex_;
    _snd_seq* seq_ = nullptr;
    int clientId_ = -1;
    std::set<int> ownClients_; // the clients of the open outputs
    // Destinations where a closed output left a long message open (its F7 could not be
    // written): the next output opened there writes it first.
    std::set<QString> longOpenAt_;
    int nextPortNumber_ = 1;
};

} // namespace v40
