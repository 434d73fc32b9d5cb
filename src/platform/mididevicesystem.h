#pragma once
// The program's MIDI system: the devices of every backend joined in one list (ALSA sequencer
// ports first, then JACK ports, each ordered by client name and port name), an output queue
// with its sender thread per open output, and MIDI thru as a connection made inside the
// backend between the input port and the output port. The program reads no MIDI input of
// its own; a backend's output holds what thru carries into its device while one of its long
// messages leaves, and passes it on after (see midialsa.h, midijack.h).
//
// - Ids index the lists of the last count; a device already open in this program is in use
//   (MidiErrAllocated). The settings keep a device by its id, so a backend that has not
//   answered a count within its bound (MidiBackend::missedAList) would hand its ids to the
//   ports of the backends after it, and a saved id would open another device: every list is
//   then empty for the rest of the run, and the next start counts again.
// - Thru passes data while the input is started and connected to the output; both must be
//   open and of the same backend. Disconnecting thru (the user switching it off, the exit)
//   removes the connection between the input and the output, whoever made it, and every
//   connection thru was on before a device changed in between (a device changed neither
//   connects nor disconnects thru), as best it can: one that its system refuses to remove
//   is forgotten and does not fail thru off. A pair thru routes again is no longer
//   remembered so. A connection this program made is also removed when the input is
//   stopped, either device closes, or this object is destroyed; one that existed before thru
//   was connected is left to those (the backend's output holds it around its long messages all
//   the same, as the thru it is). A connection between other ports is never touched.
// - Closing an output lets its queue drain (see midioutqueue.h), with the busy pointer while
//   messages are still waiting; a backend that does not take them in time makes the close
//   fail (MidiErrNotReady) instead of hanging.
// - An output whose destination is gone (see MidiOutputFault) drops what is queued; its
//   sender reports that, and every later send on it answers the fault's code.
#include "platform/midibackend.h"
#include "platform/midisender.h"
#include "platform/midisystem.h"

#include <map>
#include <memory>
#include <vector>

namespace v40 {

class DeviceMidiSystem : public MidiSystem {
public:
    // Backends in list order; owned.
    explicit DeviceMidiSystem(std::vector<std::unique_ptr<MidiBackend>> backends);
    // The ALSA sequencer, then the JACK server (JACK_DEFAULT_SERVER or the default one); a
    // system that is not there lists no devices.
    static std::unique_ptr<DeviceMidiSystem> createDefault();
    ~DeviceMidiSystem() override;

    int outCount() override;
    int inCount() override;
    int outDevName(int id, QString& name) override;
    int inDevName(int id, QString& name) override;

    int outOpen(int id, MidiHandle& handle) override;
    int outClose(MidiHandle handle, MidiSendFailures& failures) override;
    int outShortMsg(MidiHandle handle, uint32_t message) override;
    int outLongMsg(MidiHandle handle, const QByteArray& data, const MidiValueTag& tag = {}) override;
    MidiSendFailures outTakeFailures(MidiHandle handle) override;
    int64_t outPendingMicros(MidiHandle handle) override;
    MidiTicket outLastTicket(MidiHandle handle) override;
    MidiTicketState outTicketState(MidiHandle handle, MidiTicket ticket, MidiTicket after = MidiNoTicket) override;

    int inOpen(int id, MidiHandle& handle) override;
    int inClose(MidiHandle handle) override;
    int inStart(MidiHandle handle) override;
    int inStop(MidiHandle handle) override;
    int thruConnect(MidiHandle input, MidiHandle output) override;
    int thruDisconnect(MidiHandle input, MidiHandle output) override;

private:
    struct Device {
        int backend = -1;
        MidiPortName port;
        bool operator==(const Device& other) const
        {
            return backend == other.backend && port == other.port;
        }
    };
    struct OpenOutput {
        Device device;
        std::unique_ptr<MidiSender> sender; // owns the backend's output
        MidiTicket lastTicket = 0; // of the message queued last
    };
    struct OpenInput {
        Device device;
        bool started = false;
    };
    struct Thru {
        MidiHandle input;
        MidiHandle output;
        bool routed = false; // the connection is in place in the backend
        bool made = false;   // ... and this program made it
    };

    std::vector<Device> list(bool outputs);
    // Makes or removes the backend connection of `thru` as its input's state asks.
    int updateRoute(Thru& thru);
    int unroute(Thru& thru);
    // Ends the thrus of a device that closes; the connections left in place are kept in
    // thrusLeft_.
    void dropThrus(MidiHandle handle);

    std::vector<std::unique_ptr<MidiBackend>> backends_;
    bool listsWithheld_ = false; // a backend missed a list (see above)
    std::vector<Device> outputs_;
    std::vector<Device> inputs_;
    std::map<MidiHandle, OpenOutput> openOutputs_;
    std::map<MidiHandle, OpenInput> openInputs_;
    std::vector<Thru> thrus_;
    // Thrus whose input or output closed while the connection between them stayed in place
    // (it was there before thru was connected): switching thru off removes it all the same.
    struct ThruLeft {
        Device input;
        Device output;
        bool operator==(const ThruLeft& other) const = default;
    };
    std::vector<ThruLeft> thrusLeft_;
};

} // namespace v40
