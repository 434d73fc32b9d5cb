#pragma once
// The JACK backend: the MIDI ports of a running JACK server (the one JACK_DEFAULT_SERVER
// names, or the default one). Outputs are other clients' MIDI input ports, inputs their MIDI
// output ports. An open output is a MIDI port of our client connected to the device's port;
// JACK's process thread takes the pieces from a lock-free ring and writes them as events.
// MIDI thru is a JACK connection from the input port to the output port. The client never
// starts a server: without one it lists no ports at once.
//
// A server can stop answering without dying (a stopped process): every call into it runs on
// a thread of the backend and is given up after a deadline (MidiErrNotReady), so no call of
// the program hangs. The client is opened on that thread as the backend is made, so the
// open overlaps the rest of the start; the first use of the backend joins it (within the
// deadline too). The open also lists the devices of both kinds: the first count of each kind
// (the start's) takes that list, so the start does not walk the server's port table on the
// window thread; later counts list the ports anew. An open output watches its connection:
// when the receiving client ends or the connection is removed, the output's destination is
// gone (MidiOutputFault).
//
// A piece that waits for nothing more than the wire goes at the earliest frame of the first
// cycle that finds it; one that waits for the piece before it goes that piece's least spacing
// after it, so the receiver hears the sender's spacing. A long message whose bytes may have
// been lost on the way (a cycle of ours out of order, or an xrun of a client, told by the
// server without saying whose) is ended on the wire with F7 at once and reported as damaged:
// a doubt, which fails that message and not the output. An xrun of the server's own driver,
// in which every client ran, fails nothing. What JACK loses, and which of it this client can
// tell apart, is in ARCHITECTURE.md ("What an xrun does to our bytes").
// A server that runs no cycle for 0.75 s while our data waits has stopped answering: the
// output fails once (MidiOutputFault::stalled) and drops what waits.
//
// Thru into the destination of an open output is that output's to hold: while one of its long
// messages that leaves in several pieces is open on the wire, the thru connections into it are
// moved onto capture ports of our client, and what the keyboard plays meanwhile is held under
// the rule of ThruHeld (thruheld.h); what the rule passes on goes to the destination right
// after the message (not while a client told late may still miss our cycles), and the next
// piece waits for it on the wire; a moment later the connections are direct again. A
// connection found in place between the same ports (a killed run's, another program's) is the
// thru too, and is held alike. The switching is in midijack.cpp (JackThruHold).
#include "platform/midibackend.h"

#include <cstdint>
#include <memory>

namespace v40 {

class JackMidiBackend : public MidiBackend {
public:
    JackMidiBackend();
    // A server that does not answer keeps our client: it is then left to the process's end.
    ~JackMidiBackend() override;

    // How long a call into the server may take before it is given up on (tests shorten it).
    static constexpr int DefaultCallDeadlineMs = 3000;
    static void setCallDeadlineMs(int ms);
    // For tests: the next cycle of our client that writes a piece of a long message is held
    // up for `ms` right after handing that piece over, in the middle of its work, as a
    // process callback on a loaded machine.
    static void makeNextLongCycleLate(int ms);
    // For tests: the next notification of a connection made or removed is heard `ms` late,
    // as by a client whose notification thread is held up on a loaded machine.
    static void makeNextConnectionNoticeLate(int ms);
    // For tests: the next notification of a connection made is never heard, as one the
    // server could not deliver to a client whose notification thread was held up.
    static void loseNextConnectionNotice();
    // What the JACK outputs of this process have judged since it started: the xruns they
    // counted as a client's (each one a doubt, see midijack.cpp) and the cycles of theirs they
    // found out of their order. A test of xruns judges each try only on what the program knew.
    struct XrunJudgements {
        uint64_t clientXruns = 0;
        uint64_t cyclesOutOfOrder = 0;
    };
    static XrunJudgements xrunJudgements();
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
    static void keepToTheEnd(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

} // namespace v40
