#pragma once
// The two senders every message to the instrument leaves through, and the pieces every System
// Exclusive builder shares.
//
// SysExFrame, the layout of every System Exclusive message sent:
//   F0 42 (30h | MidiGlobalCh) 4D <function code> <body> F7
#include "platform/midisystem.h"

#include <QByteArray>
#include <cstdint>

namespace v40 {

// Function codes of the System Exclusive messages.
enum SysExFunc : uint8_t {
    SysExArrParamChange = 0x41,
    SysExPrgBankDump = 0x4C,
    SysExModeChange = 0x4E,
    SysExGblDump = 0x51,
    SysExPrgParamChange = 0x60,
    SysExArrBankDump = 0x64,
    SysExStyGrpDump = 0x65,
    SysExBsqDump = 0x66,
};

// Sends MidiShortMsg when MidiShortOk and MidiOutIsOpen; otherwise does nothing. A failure
// clears MidiShortOk and shows the error text with place 4.
void MidiTxShort();
// Sends the bytes of MidiHdr when MidiSysExOk and MidiOutIsOpen; otherwise does nothing. With
// MidiLogOn the monitor is cleared and shows the message once it is queued. A failure clears MidiSysExOk
// and shows the error text with place 2. Returns the layer's result (0 when skipped).
// Both senders first show the failures of earlier messages that came back since (met by the
// output's sender after the call had returned): a refusal of the platform (a failed write, the destination gone,
// the server stalled) clears the kind's permission as a failed send does; a doubt (bytes may
// have been lost on the way, MidiSendFailures) is shown and stops nothing.
int MidiTxSysEx();
// MidiTxSysEx for a transfer that records its file as loaded on the instrument: true only
// when the message went to the output (open, System Exclusive sends not stopped by a failure,
// and taken by the layer). A skipped or failed message gives false; the failure shows as
// MidiTxSysEx shows it, and a closed output shows nothing.
bool MidiTxSysExSent();
// True once everything sent has left for the instrument: the output is closed, or every
// message queued on it has left the wire.
bool MidiOutDrained();

// Where the message the senders queued last stands in its output's order: a transfer keeps
// the mark of its last message and asks for its fate (the windows ask on a timer tick and
// never wait).
struct MidiTxMark {
    MidiHandle output = 0; // 0: nothing was queued
    MidiTicket ticket = 0;
    // The transfer's data is what was queued after this ticket (MidiNoTicket: everything up
    // to `ticket`, as far as failures go).
    MidiTicket after = MidiNoTicket;
};
MidiTxMark MidiTxLastMark();
enum class MidiTxFate {
    Leaving, // some of the data up to the mark is still queued or on the wire
    Left,    // all of it has left the wire
    Failed,  // a System Exclusive message of the data (after `after`, up to the mark) failed,
             // or was dropped after a failure: shown now (once, as the next send would have
             // shown it); a refusal stops the sends of that kind. An output closed since fails
             // the data when a System Exclusive failure came back from it.
};
// A short message at or before the mark that failed is shown by the look that finds it too
// (its sends stop), whatever the fate.
MidiTxFate MidiTxFateOf(const MidiTxMark& mark);
// Whether all the data up to the mark has left the wire (or was dropped), whatever failed of
// it: true as well once its output has closed.
bool MidiTxLeftOf(const MidiTxMark& mark);
// The key of a value the messages of function `func` set, `what` telling which one (a
// parameter, a window): never 0, and never the key of another function's value.
constexpr uint64_t MidiValueKey(SysExFunc func, uint32_t what)
{
    return uint64_t(func) << 32 | what;
}
// A new unit number for MidiValueTag: the messages of one change that go together.
uint64_t MidiValueUnitNew();
// A new transfer number for MidiValueTag: the dumps of one run of a transfer of several
// dumps (the style groups of one Load Styles), between which the output keeps the rests.
uint64_t MidiTransferNew();
// How many messages the senders have handed to the output so far: a sender compares two
// counts to learn whether anything else was queued between its messages.
uint64_t MidiTxCount();

// Note On 9n kk vv and Note Off 8n kk vv through MidiTxShort; nothing at all while the
// output is closed. With MidiLogOn the monitor shows the three bytes, sent or not.
void TxNoteOn(int channel, int note, int velocity);
void TxNoteOff(int channel, int note, int velocity);
// All Notes Off, Bn 7B 00 (controller 123), through MidiTxShort, also while the output is
// closed (the sender then skips it). With MidiLogOn the monitor is cleared and shows the two
// bytes Bn 7B, which MidiHdr holds afterwards. Nothing more is sent: no Note Off per key.
void TxAllNotesOff(int channel);

// F0 42 (30h | MidiGlobalCh) 4D, from MidiGlobalCh as it is now.
QByteArray SysExHdr();
// The 7-bit packing of every dump: each group of up to 7 bytes is preceded by a byte holding
// their top bits (bit k = bit 7 of the group's byte k), and the bytes follow with bit 7
// cleared. N bytes give N + ceil(N / 7). The result also becomes the data of MidiHdr.
QByteArray SysExPack7(const QByteArray& data);
// The same packing without touching MidiHdr, for builders that must leave it alone.
QByteArray SysExPacked(const QByteArray& data);
// A whole System Exclusive message: SysExHdr, the function code, the body, F7.
QByteArray SysExFrame(SysExFunc func, const QByteArray& body);
// The pause sent after every program parameter change: 20 zero bytes, no F0, no F7.
QByteArray SysExPause();

} // namespace v40
