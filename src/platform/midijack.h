#pragma once
// The JACK backend: the MIDI ports of a running JACK server (the one JACK_DEFAULT_SERVER
// names, or the default one). Outputs are other clients' MIDI input ports, inputs their MIDI
// output ports. An open output is a MIDI port of our client connected to the device's port;
// JACK's process thread takes the pieces from a lock-free ring and writes them as events.
// MIDI thru is a JACK connection from the input port to the output port. The client never
// starts a server: without one it lists no ports at once.
#include "platform/midibackend.h"

#include <memory>

namespace v40 {

class JackMidiBackend : public MidiBackend {
public:
    JackMidiBackend();
    ~JackMidiBackend() override;
    JackMidiBackend(const JackMidiBackend&) = delete;
    JackMidiBackend& operator=(const JackMidiBackend&) = delete;

    // True while connected to a JACK server.
    bool available() const;

    std::vector<MidiPortName> outputPorts() override;
    std::vector<MidiPortName> inputPorts() override;
    int openOutput(const MidiPortName& port, std::unique_ptr<MidiBackendOutput>& output) override;
    int checkInput(const MidiPortName& port) override;
    int connectThru(const MidiPortName& from, const MidiPortName& to, bool& made) override;
    int disconnectThru(const MidiPortName& from, const MidiPortName& to) override;

    struct State;

private:
    std::vector<MidiPortName> ports(unsigned long flags);
    std::unique_ptr<State> state_;
};

} // namespace v40
