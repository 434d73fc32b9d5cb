#pragma once
// Test double of the MIDI layer: scripted device lists and results, and a log of every call
// with copies of the bytes. Sends are logged as the caller made them (a pause is a long
// message of zero bytes), so tests compare whole message sequences. Like the real layer it
// refuses an id that is not listed (MidiErrBadDeviceId) and a handle that is not open
// (MidiErrInvalidHandle), so a test sees the fault of code that sends on, or closes, a device
// it no longer has; a scripted failure comes first.
#include "platform/midisystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace v40::test {

enum class MidiCall {
    OutCount, InCount, OutDevName, InDevName, OutOpen, OutClose, OutShortMsg, OutLongMsg,
    OutTakeFailures, InOpen, InClose, InStart, InStop, ThruConnect, ThruDisconnect,
};

struct MidiCallRecord {
    MidiCall call;
    int id = -1;            // device id of OutDevName, InDevName, OutOpen and InOpen
    MidiHandle handle = 0;  // the handle used (for the thru calls: the input)
    MidiHandle output = 0;  // the output handle of the thru calls
    uint32_t shortMsg = 0;  // OutShortMsg
    QByteArray bytes;       // OutLongMsg (a copy) and the bytes of OutShortMsg
    MidiValueTag tag;       // OutLongMsg: what the sender said it sets
    MidiTicket ticket = 0;  // a message taken: its ticket (one more than the one before)
    int result = 0;
};

class RecordingMidiSystem : public MidiSystem {
public:
    // Installs itself for the lifetime of the object.
    RecordingMidiSystem();
    ~RecordingMidiSystem() override;

    // Device lists; ids are the positions.
    QStringList outputs;
    QStringList inputs;

    // The result of the next calls of `call`, in order; once used up, `defaultResult(call)`
    // (0 unless set).
    void queueResults(MidiCall call, std::initializer_list<int> results);
    void setDefaultResult(MidiCall call, int result) { defaults_[call] = result; }
    // Failures the next outTakeFailures returns once (an output's sender that failed): the
    // platform refused the data (MidiSendFailures::longRefused, shortRefused are set), unless
    // doubtLeaving placed them.
    MidiSendFailures pendingFailures;
    // Failures the next outClose reports as met while draining (refusals).
    MidiSendFailures drainFailures;
    // What outPendingMicros answers for an open output (not logged): above 0 the queued
    // messages have not all left yet. Closing the output drains it back to 0. While it is
    // above 0 no ticket has left.
    int64_t pendingMicros = 0;
    // A System Exclusive failure the output's sender reports while data leaves: the message
    // queued last failed (its ticket and every later one report it), and the next
    // outTakeFailures returns it once. A failure put into pendingFailures by hand (a short one
    // too) counts as one of the message queued last when it is first seen.
    void failLeaving(int longResult);
    // The same for a doubt: bytes of the message queued last may have been lost on the way
    // (its ticket fails, later ones do not); the sends go on.
    void doubtLeaving(int longResult);

    const std::vector<MidiCallRecord>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    // The calls of one kind, in order.
    std::vector<MidiCallRecord> calls(MidiCall call) const;
    // The bytes of every sent message (short and long) in order.
    std::vector<QByteArray> sent() const;
    bool outputOpen() const { return !openOutputs_.empty(); }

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
    int nextResult(MidiCall call);
    int record(MidiCallRecord rec);
    // record() for a call on handles: 0 becomes MidiErrInvalidHandle unless they are open.
    int recordOnHandle(MidiCallRecord rec, bool handlesOpen);
    // A message logged: its ticket when it was taken.
    int recordSend(MidiCallRecord rec, bool handlesOpen);
    // A failure in pendingFailures not placed yet belongs to the message queued last.
    void placeFailure();

    std::map<MidiCall, std::deque<int>> queued_;
    std::map<MidiCall, int> defaults_;
    std::vector<MidiCallRecord> log_;
    std::set<MidiHandle> openOutputs_;
    std::set<MidiHandle> openInputs_;
    MidiHandle nextHandle_ = 1;
    MidiTicket lastTicket_ = 0;
    MidiTicket failTicket_ = 0; // 0: no System Exclusive failure placed
    int failResult_ = 0;
    MidiTicket shortFailTicket_ = 0; // 0: no short message's failure placed
    int shortFailResult_ = 0;
    bool failIsDoubt_ = false;  // that failure stops nothing, and only its ticket failed
    std::map<MidiTicket, int> doubtTickets_; // the doubts placed on the output
};

} // namespace v40::test
