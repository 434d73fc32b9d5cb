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
    // Failures the next outTakeFailures returns once (an output's sender that failed).
    MidiSendFailures pendingFailures;
    // Failures the next outClose reports as met while draining.
    MidiSendFailures drainFailures;
    // What outPendingMicros answers for an open output (not logged): above 0 the queued
    // messages have not all left yet. Closing the output drains it back to 0.
    int64_t pendingMicros = 0;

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
    int outLongMsg(MidiHandle handle, const QByteArray& data) override;
    MidiSendFailures outTakeFailures(MidiHandle handle) override;
    int64_t outPendingMicros(MidiHandle handle) override;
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

    std::map<MidiCall, std::deque<int>> queued_;
    std::map<MidiCall, int> defaults_;
    std::vector<MidiCallRecord> log_;
    std::set<MidiHandle> openOutputs_;
    std::set<MidiHandle> openInputs_;
    MidiHandle nextHandle_ = 1;
};

} // namespace v40::test
