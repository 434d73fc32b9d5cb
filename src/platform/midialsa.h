#pragma once
// The ALSA sequencer backend: the default MIDI system of a Linux desktop. Outputs are the
// other clients' ports that can be written to, inputs those that can be read from (not our
// own ports, not the system client's). An open output is a port of our client subscribed to
// the device's port; MIDI thru is a subscription from the input port to the output port. An
// output whose subscription has gone (the device's client ended, or the subscription was
// removed) has lost its destination (MidiOutputFault), which the sender acts on.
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
    // Our client for the lists and thru, shared by the window thread and the output senders.
    std::mutex mutex_;
    _snd_seq* seq_ = nullptr;
    int clientId_ = -1;
    std::set<int> ownClients_; // the clients of the open outputs
    int nextPortNumber_ = 1;
};

} // namespace v40
