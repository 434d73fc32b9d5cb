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
// full the kernel refuses the event (-EAGAIN), marks the FIFO overflowed and clears it at the
// program's next read, with whatever of ours it holds then, what it took after the refusal
// too. So after any refusal nothing the output writes counts until it has proof that the
// program has read since: an F7 the FIFO refused and then took (it found room a read freed,
// and that read cleared the FIFO). To get that proof with nothing at stake the output writes
// F7s, harmless alone, until one is refused, then that one until it is taken, within the
// call's bound; being written after the clear, it also ends whatever long message of ours the
// clear cut. A message waits for the proof and fails (MidiErrNotReady) when the bound passes;
// a piece refused after the first of its long message fails that message at once
// (MidiOutputFault::longDamaged: the FIFO may hold its earlier pieces). A proof still awaited
// at a close is awaited by the next output opened on that destination.
//
// What no sender can see: which of its events a program had read before a clear. A message
// the FIFO took whole before some later event overflowed it (ours, or another sender's,
// which we are not told of) is lost unseen and counts as sent; no kernel call tells a
// sender what another program has read (the pool query answers only for one's own client).
//
// The kernel makes the removal of a device's last subscription wait until the device has
// taken what it holds, up to 10 s, and holds that client's other calls and every
// subscription of that device meanwhile; a client's release runs under a lock of the whole
// sequencer that every open and close of a client takes. So an output's subscription is
// removed before its client is closed, and no drain ever runs under that lock. Every call
// that may wait for a drain or for that lock runs on a thread of its own and is waited for
// KernelCallWaitMs at most, one bound for the whole of an open, a write or a close (what it
// owes included). A close is judged on the removal of its subscription alone, the drain: one
// that waits longer says its data did not leave (MidiErrNotReady); its client's close, which
// may wait for that lock, ends on the same thread afterwards. An open that waits longer
// fails so. Our own client for the lists and thru is opened on a thread as the backend is
// made and closed within the bound at its end; a list that finds it not open within the
// bound is empty, and the backend says so (missedAList). A thru connection is removed
// through a client of its own, as that removal may drain the device. The lists and the
// making of thru wait for neither.
//
// A long message left open at a close is ended with F7 then, or by the next output opened on
// that destination (see midibackend.h); so is one whose device did not take its data before
// the close gave up on it (the kernel drops the rest).
//
// Thru into the device of an open output is that output's to hold: while one of its long
// messages that leaves in several pieces, or that the kernel writes to the device in several
// chunks (longer than 28 bytes), is open at the device, the thru subscriptions into it are
// moved onto a capture port of the output's client, and what the keyboard plays meanwhile is
// held under the rule of ThruHeld (thruheld.h); what the rule passes on goes to the device
// right after the message, and counts on the sender's wire (takeThruBytes); then the
// subscriptions are direct again. A subscription found in place between the same ports (a
// killed run's, another program's) is the thru too, and is held alike. The switching moments
// are in midialsa.cpp (AlsaMidiOutput, "Thru held").
//
// Without a sequencer (no /dev/snd/seq) it lists no ports and nothing fails.
#include "platform/midibackend.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

struct _snd_seq;

namespace v40 {

class AlsaSeq;
class AlsaMidiOutput;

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
    bool missedAList() override;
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
    bool missedAList_ = false; // a list found the sequencer not answered at openWaitEnd_
    _snd_seq* seq_ = nullptr;
    int clientId_ = -1;
    std::set<int> ownClients_; // the clients of the open outputs
    // Where the proof stands that a destination program has read since its FIFO overflowed
    // under our events (see above).
    enum class Overflow {
        None,    // no overflow since the last proof
        Filling, // the FIFO refused one of our events: F7s are written until it refuses one
        Refused, // it refused an F7: that F7, taken, proves the read
    };
    // What a closed output left owing its destination: the F7 that ends a long message it
    // left open (the F7 could not be written, or its device had not taken the message), and
    // the proof of a program's read. The next output opened there pays it first.
    struct Owed {
        bool f7 = false;
        Overflow overflow = Overflow::None;
    };
    std::map<QString, Owed> owedAt_;
    int nextPortNumber_ = 1;
    // The open outputs, whose thru they hold during their long messages (see midialsa.cpp).
    std::vector<AlsaMidiOutput*> outputs_;
    // The open output on the device at `address`, or null. Called with mutex_ held.
    AlsaMidiOutput* outputOn(const QString& address);
};

} // namespace v40
