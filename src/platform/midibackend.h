#pragma once
// One MIDI system under the device layer (the ALSA sequencer, a JACK server): it lists the
// other clients' ports, opens an output on a port and makes or removes thru connections
// between two of its ports. DeviceMidiSystem joins the backends into one list of devices.
#include "platform/midioutqueue.h"
#include "platform/thruheld.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace v40 {

// A port of another client: the names that order the device lists, the name the device
// menus show and the backend's own address of the port.
struct MidiPortName {
    QString client;
    QString port;
    QString display;
    QString address;

    bool operator==(const MidiPortName& other) const { return address == other.address; }
};

// Orders ports by client name, then port name (then address, for two devices of one model),
// so a device gets the same id from run to run.
bool MidiPortLess(const MidiPortName& a, const MidiPortName& b);

// What an output learnt by itself, outside of a write. Pieces are counted from the open, in
// the order write() took them (the first is 1).
struct MidiOutputFault {
    int gone = 0;        // the destination is gone (its client ended, the connection was
                         // removed, the server died): a MidiResult code, kept from then on
    int longDamaged = 0; // the long message that was leaving may not have arrived whole (our
                         // bytes may have been lost on the way): a MidiResult code, reported
                         // once; the output ends the message on the wire before anything else
                         // it writes (it may have done so already)
    int stalled = 0;     // the output took nothing for a while (its server stopped answering
                         // while our data waited): a MidiResult code, told once for each stall.
                         // No piece up to `stalledThrough` that has not settled (see
                         // settledPieces) is known to arrive: those up to `stalledPlayed` were
                         // handed to the destination's port and may have arrived, the others are
                         // dropped unsent. Pieces written later are tried again.
    uint64_t stalledThrough = 0;
    uint64_t stalledPlayed = 0;
};

// An output open on a port: the sender thread writes its pieces here.
//
// A long message that stops part-way (a write failed, its bytes were lost on the way, the
// sender dropped the rest of it, the output closed before its last piece) is ended on the
// wire with F7 before anything else leaves that port, so the receiver sees a closed message,
// which it discards, and never takes what follows (a note through thru, the next output's
// first message) for part of it. This holds across a close and a reopen of the output: the
// close writes the F7 when the destination takes it; when it cannot (the destination is
// full, stalled or gone), the backend keeps that for the destination, and the next output
// opened on that destination writes the F7 first, once the destination takes it. The pieces
// say where each message starts and ends (MidiPiece::firstOfMessage, lastOfMessage).
class MidiBackendOutput {
public:
    virtual ~MidiBackendOutput() = default;
    // Writes one piece (a short message, or up to 256 bytes of a long one); returns 0 or a
    // MidiResult code. Called on the output's sender thread.
    virtual int write(const MidiPiece& piece) = 0;
    // The faults met since the last call (longDamaged is forgotten once taken). Any thread.
    virtual MidiOutputFault takeFault() { return {}; }
    // Called (on a thread of the backend) whenever a fault is met, so the sender acts on it at
    // once; nullptr removes the listener. The listener is never called after this returns.
    virtual void setFaultListener(std::function<void()> listener) { (void)listener; }
    // Whether the output has something to finish that only a look at its faults (takeFault)
    // moves on, with nothing queued and every piece settled: a hold of thru to end once its
    // server is calm. The sender then looks at least every MidiSender::FaultLookMicros. Any
    // thread.
    virtual bool wantsLooks() { return false; }
    // How many of the `taken` pieces write() took so far are known to have reached the
    // destination's port whole: an output that hands its data on in cycles that a server may
    // drop settles each piece once the cycles around it ran in order. One that hands each piece
    // to the system as it is written has nothing in between: all of them. Any thread.
    virtual uint64_t settledPieces(uint64_t taken) { return taken; }
    // Bytes the output wrote to the destination beside the pieces since the last call (thru
    // held during a long message and passed on after it): they leave on the wire right after
    // the piece written last, and what the sender writes next waits for them. Any thread.
    virtual int64_t takeThruBytes() { return 0; }
    // Takes the output off the device after the sender has stopped, ending a long message
    // left open (see above); 0, or a MidiResult code when data written could not leave (the
    // backend did not take it in time). Returns within a bound, whatever the device does.
    // Called once, last: the output is destroyed right after it.
    virtual int close() { return 0; }
};

class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    // Ports that can be written to (outputs) or read from (inputs), other than our own.
    virtual std::vector<MidiPortName> outputPorts() = 0;
    virtual std::vector<MidiPortName> inputPorts() = 0;
    // True once a list came back empty because the backend's system had not answered within
    // its bound: its ports may well be there, unlisted.
    virtual bool missedAList() { return false; }
    // Opens an output on `port`; 0 and `output` set, or a MidiResult code.
    virtual int openOutput(const MidiPortName& port, std::unique_ptr<MidiBackendOutput>& output) = 0;
    // Checks that an input port is still there and may be used (0), or a MidiResult code.
    virtual int checkInput(const MidiPortName& port) = 0;
    // Connects `from` (an input port) to `to` (an output port) inside the MIDI system. `made`
    // tells whether this call made the connection (false when it existed already).
    virtual int connectThru(const MidiPortName& from, const MidiPortName& to, bool& made) = 0;
    // Removes the connection from `from` to `to`, whoever made it; 0 also when there is none
    // (a port gone takes its connections with it).
    virtual int disconnectThru(const MidiPortName& from, const MidiPortName& to) = 0;
};

} // namespace v40
