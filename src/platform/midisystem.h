#pragma once
// The MIDI layer: every MIDI device call of the program goes through the one installed
// MidiSystem. Its calls are shaped like the ones the device and sender code makes: count the
// devices, read a device's name, open and close an output or an input by id, send a short or a
// long message, start and stop an input, connect and disconnect MIDI thru.
//
// Every call returns a result code: 0 for success, 4 for a device in use, another number for
// any other failure. The numbers follow the classic multimedia MIDI codes (MidiResult below),
// so the "(Cod Err: nn)" of an error text keeps its usual meaning.
//
// The program installs DeviceMidiSystem (ALSA sequencer and JACK ports, mididevicesystem.h);
// tests install test::RecordingMidiSystem (tests/support), which logs every call.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace v40 {

// Result codes of the MIDI layer.
enum MidiResult : int {
    MidiOk = 0,
    MidiErrGeneral = 1,       // unspecified failure of the MIDI system
    MidiErrBadDeviceId = 2,   // no device of that id is listed
    MidiErrAllocated = 4,     // the device is already in use
    MidiErrInvalidHandle = 5, // the handle is not open
    MidiErrNoMemory = 7,
    MidiErrNotSupported = 8,  // e.g. thru between an ALSA and a JACK device
    MidiErrInvalidParam = 11, // e.g. a short message without a status byte
    MidiErrNotReady = 67,     // the MIDI system is not taking data (its buffer stays full)
    MidiErrNoDevice = 68,     // the device went away since it was listed
};

// Handle of an open output or input; 0 is never a valid handle.
using MidiHandle = int;

// What a message sets on the instrument, given by the senders so that an output may drop a
// waiting change that a newer one makes useless, and the transfer it belongs to, so that an
// output keeps the rests between that transfer's dumps (see MidiOutQueue):
// - `key` names the value (a parameter of the program being edited, of an oscillator, of the
//   arrangement, the global block, ...); 0: the message sets nothing that a newer message
//   may replace, and it changes what the messages after it mean (a mode change, a select, a
//   dump, a note): nothing is ever merged across it.
// - `unit` groups the messages sent one after the other for one change (a parameter change
//   and the pause after it, an oscillator select and the change that needs it): they are
//   kept or dropped together. 0 with a key: the message is a unit of its own.
// - `setsMeaning`: the value itself changes what other values mean (an effect's placement
//   or type, the oscillator mode, the whole global block): nothing is merged across it, and
//   a newer change of it replaces it only when nothing stands between the two.
// - `transfer` names the transfer of several dumps that the message is one of (the style
//   groups of one Load Styles, spaced by the program's timer): the time between the
//   hand-overs of two of its dumps is kept as a rest once the first has left. 0: none (a
//   transfer of one dump needs no number): its dump waits for no rest. The sender of such a
//   transfer gives each run of it a new number.
// - `restMicros`, for a dump of such a transfer: the rest its sender asks for after the
//   transfer's dump before it (the interval of the timer that spaces them). The rest is never
//   shorter, even when the two hand-overs came closer (a timer that fired early, or one that
//   keeps its schedule after a late tick).
// A change that needs an oscillator selected is sent in one unit with that select, and its
// key names the oscillator: it does not depend on what was selected before it.
struct MidiValueTag {
    uint64_t key = 0;
    uint64_t unit = 0;
    bool setsMeaning = false;
    uint64_t transfer = 0;
    int64_t restMicros = 0;
};

// The place of a queued message in its output's order: a message gets the next ticket when
// it is queued; one that made a waiting message of the same value useless (which was then
// dropped) takes that one's ticket instead, since it now brings that data. So tickets may
// decrease along the order.
using MidiTicket = int64_t;
// Before every ticket: a range of tickets after it holds them all.
constexpr MidiTicket MidiNoTicket = 0;

// Where the messages up to a ticket stand.
struct MidiTicketState {
    bool left = true;   // every one of them has left the wire, or was dropped
    int longResult = 0; // the result of a System Exclusive failure at or before the ticket
                        // (that message failed, or it and every long message after it were
                        // dropped), 0 for none
    int shortResult = 0; // likewise for the short messages
};

// Failures met by the output's own sender after the call that queued the message had
// returned: the result of the first failed short and of the first failed long message, 0 for
// none. A kind's failure is a refusal (`shortRefused`, `longRefused`) when the platform refused
// the data (a failed write, the destination gone, the server stalled): the kind's sends stop.
// Otherwise it is a doubt (bytes of the message may have been lost on the way): that message
// failed, and the sends go on.
struct MidiSendFailures {
    int shortResult = 0;
    int longResult = 0;
    bool shortRefused = false;
    bool longRefused = false;
    bool any() const { return shortResult != 0 || longResult != 0; }
};

class MidiSystem {
public:
    virtual ~MidiSystem() = default;

    // Number of output (input) devices found; they get the ids 0 .. count-1, in a stable
    // order. Counting lists the devices again.
    virtual int outCount() = 0;
    virtual int inCount() = 0;
    // The name of a listed device (0), or MidiErrBadDeviceId.
    virtual int outDevName(int id, QString& name) = 0;
    virtual int inDevName(int id, QString& name) = 0;

    // Opens device `id`; on 0 `handle` names the open device.
    virtual int outOpen(int id, MidiHandle& handle) = 0;
    // Closes the output once its queued messages have left (see mididevicesystem.h); failures
    // met while they were leaving are added to `failures`.
    virtual int outClose(MidiHandle handle, MidiSendFailures& failures) = 0;
    // Queues a short message: status in bits 0-7, data 1 in bits 8-15, data 2 in bits 16-23.
    virtual int outShortMsg(MidiHandle handle, uint32_t message) = 0;
    // Queues a long message; the bytes are copied before the call returns. A message made only
    // of zero bytes (no status byte) is a pause on the wire of the same length. `tag` tells
    // what it sets (see MidiValueTag).
    virtual int outLongMsg(MidiHandle handle, const QByteArray& data, const MidiValueTag& tag = {}) = 0;
    // Returns and forgets the failures the output's sender met since the last call.
    virtual MidiSendFailures outTakeFailures(MidiHandle handle) = 0;
    // Microseconds until every message queued on the output has left the wire: 0 once they
    // all have (or were dropped), and for a handle that is not open; otherwise an estimate
    // (see MidiOutQueue::pendingMicros). A system without a queue of its own has nothing
    // waiting.
    virtual int64_t outPendingMicros(MidiHandle handle)
    {
        (void)handle;
        return 0;
    }
    // The ticket of the message queued last on the output (0 before any). A system without a
    // queue of its own has every message gone at once: all its tickets have left whole.
    virtual MidiTicket outLastTicket(MidiHandle handle)
    {
        (void)handle;
        return 0;
    }
    // Where the messages of the output up to `ticket` stand; the failures told are those of
    // the messages queued after ticket `after` (a transfer's own, when `after` is the ticket
    // queued last before it began). A failure found here is also among those outTakeFailures
    // returns (once).
    virtual MidiTicketState outTicketState(MidiHandle handle, MidiTicket ticket, MidiTicket after = MidiNoTicket)
    {
        (void)handle;
        (void)ticket;
        (void)after;
        return {};
    }

    virtual int inOpen(int id, MidiHandle& handle) = 0;
    virtual int inClose(MidiHandle handle) = 0;
    // Thru passes data only while the input is started and connected to the output.
    virtual int inStart(MidiHandle handle) = 0;
    virtual int inStop(MidiHandle handle) = 0;
    virtual int thruConnect(MidiHandle input, MidiHandle output) = 0;
    virtual int thruDisconnect(MidiHandle input, MidiHandle output) = 0;
};

// The installed MIDI system: the device system over ALSA and JACK unless another was
// installed. The device system is created on first use.
MidiSystem& midiSystem();
// Installs `system` (not owned); nullptr goes back to the device system.
void setMidiSystem(MidiSystem* system);
// Makes the device system now (main does, first of all), so that the JACK client's open runs
// on its own thread while the rest of the start goes on. Nothing when another is installed.
void MidiSystemStart();

// The bytes of a packed short message: 1, 2 or 3 bytes as its status byte asks; empty when
// the low byte is not a status byte (80h..FFh).
QByteArray ShortMsgBytes(uint32_t message);

// Wire rate of MIDI (31250 baud, 10 bits a byte): 3125 bytes a second, 320 microseconds a byte.
constexpr int MidiWireBytesPerSecond = 3125;
constexpr int64_t MidiWireMicrosPerByte = 320;

// True for a long message that is only a pause: one or more zero bytes and nothing else.
bool IsWirePause(const QByteArray& data);

} // namespace v40
