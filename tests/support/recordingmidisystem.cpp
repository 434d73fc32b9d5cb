/*
 * Every call goes through record, which takes a queued or default result and logs it. The handle
 * checks then turn a success into MidiErrInvalidHandle, and each accepted send gets the next
 * ticket. placeFailure ties failures in pendingFailures to the ticket of the message queued last,
 * and runs when failures are taken or ticket states are asked. outTicketState then reports such a
 * failure for that ticket and later ones, while a doubt marks one ticket. Opening an output clears
 * what was placed.
 */
#include "support/recordingmidisystem.h"

#include <algorithm>

namespace v40::test {

namespace {
// The result stays 0 here; record fills it in.
MidiCallRecord callOf(MidiCall call, int id = -1, MidiHandle handle = 0, MidiHandle output = 0)
{
    MidiCallRecord rec;
    rec.call = call;
    rec.id = id;
    rec.handle = handle;
    rec.output = output;
    return rec;
}
} // namespace

RecordingMidiSystem::RecordingMidiSystem()
{
    setMidiSystem(this);
}

RecordingMidiSystem::~RecordingMidiSystem()
{
    setMidiSystem(nullptr);
}

void RecordingMidiSystem::queueResults(MidiCall call, std::initializer_list<int> results)
{
    auto& queue = queued_[call];
    queue.insert(queue.end(), results);
}

int RecordingMidiSystem::nextResult(MidiCall call)
{
    auto& queue = queued_[call];
    if (!queue.empty()) {
        const int result = queue.front();
        queue.pop_front();
        return result;
    }
    const auto it = defaults_.find(call);
    return it == defaults_.end() ? 0 : it->second;
}

int RecordingMidiSystem::record(MidiCallRecord rec)
{
    rec.result = nextResult(rec.call);
    log_.push_back(rec);
    return rec.result;
}

int RecordingMidiSystem::recordOnHandle(MidiCallRecord rec, bool handlesOpen)
{
    const int result = record(std::move(rec));
    // A scripted failure wins over the handle check: only a 0 result becomes MidiErrInvalidHandle.
    // The log entry is changed too, so the log and the return agree.
    if (result == 0 && !handlesOpen)
        return log_.back().result = MidiErrInvalidHandle;
    return result;
}

int RecordingMidiSystem::recordSend(MidiCallRecord rec, bool handlesOpen)
{
    const int result = recordOnHandle(std::move(rec), handlesOpen);
    // Only an accepted send gets a ticket, so tickets run 1, 2, 3 with no gap for refused sends.
    if (result == 0)
        log_.back().ticket = ++lastTicket_;
    return result;
}

void RecordingMidiSystem::placeFailure()
{
    // A failure is placed at most once per output, since failTicket_ stays set until the next
    // outOpen. With no message sent yet it goes to ticket 1. A doubt is skipped here because
    // doubtLeaving records its own ticket.
    if (pendingFailures.longResult != 0 && failTicket_ == 0 && !failIsDoubt_) {
        failTicket_ = std::max<MidiTicket>(lastTicket_, 1);
        failResult_ = pendingFailures.longResult;
    }
    if (pendingFailures.shortResult != 0 && shortFailTicket_ == 0) {
        shortFailTicket_ = std::max<MidiTicket>(lastTicket_, 1);
        shortFailResult_ = pendingFailures.shortResult;
    }
}

void RecordingMidiSystem::failLeaving(int longResult)
{
    if (pendingFailures.longResult == 0)
        pendingFailures.longResult = longResult;
    placeFailure();
}

void RecordingMidiSystem::doubtLeaving(int longResult)
{
    if (pendingFailures.longResult == 0) {
        pendingFailures.longResult = longResult;
        failIsDoubt_ = true;
    }
    // Each doubt records its ticket even when pendingFailures already holds a result. emplace
    // keeps the first result of a ticket doubted twice.
    doubtTickets_.emplace(std::max<MidiTicket>(lastTicket_, 1), longResult);
}

std::vector<MidiCallRecord> RecordingMidiSystem::calls(MidiCall call) const
{
    std::vector<MidiCallRecord> found;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(found),
                 [call](const MidiCallRecord& r) { return r.call == call; });
    return found;
}

std::vector<QByteArray> RecordingMidiSystem::sent() const
{
    std::vector<QByteArray> messages;
    for (const MidiCallRecord& r : log_)
        if ((r.call == MidiCall::OutShortMsg || r.call == MidiCall::OutLongMsg) && r.result == 0)
            messages.push_back(r.bytes);
    return messages;
}

int RecordingMidiSystem::outCount()
{
    record(callOf(MidiCall::OutCount));
    // The count comes from the list even when a result was scripted; the scripted value goes only
    // into the log.
    return static_cast<int>(outputs.size());
}

int RecordingMidiSystem::inCount()
{
    record(callOf(MidiCall::InCount));
    return static_cast<int>(inputs.size());
}

int RecordingMidiSystem::outDevName(int id, QString& name)
{
    int result = record(callOf(MidiCall::OutDevName, id));
    // The id is checked after the scripted result, so a script can fail a listed id but cannot
    // make an unlisted one succeed.
    if (result == 0 && (id < 0 || id >= outputs.size()))
        result = log_.back().result = MidiErrBadDeviceId;
    if (result == 0)
        name = outputs[id];
    return result;
}

int RecordingMidiSystem::inDevName(int id, QString& name)
{
    int result = record(callOf(MidiCall::InDevName, id));
    if (result == 0 && (id < 0 || id >= inputs.size()))
        result = log_.back().result = MidiErrBadDeviceId;
    if (result == 0)
        name = inputs[id];
    return result;
}

int RecordingMidiSystem::outOpen(int id, MidiHandle& handle)
{
    int result = record(callOf(MidiCall::OutOpen, id));
    if (result == 0 && (id < 0 || id >= outputs.size()))
        result = log_.back().result = MidiErrBadDeviceId;
    if (result == 0) {
        handle = nextHandle_++;
        openOutputs_.insert(handle);
        log_.back().handle = handle;
        failTicket_ = 0; // a new output: nothing of it failed yet
        shortFailTicket_ = 0;
        doubtTickets_.clear();
    }
    return result;
}

int RecordingMidiSystem::outClose(MidiHandle handle, MidiSendFailures& failures)
{
    // The handle is dropped and the queue counts as drained even when the close was refused.
    const int result = recordOnHandle(callOf(MidiCall::OutClose, -1, handle), openOutputs_.count(handle) != 0);
    openOutputs_.erase(handle);
    pendingMicros = 0;
    // A result the caller already holds is kept, and drainFailures fills only the empty slots. A
    // drain failure still sets its refused flag, and drainFailures is cleared, so only this close
    // reports it.
    if (failures.shortResult == 0)
        failures.shortResult = drainFailures.shortResult;
    if (failures.longResult == 0)
        failures.longResult = drainFailures.longResult;
    failures.shortRefused = failures.shortRefused || drainFailures.shortResult != 0;
    failures.longRefused = failures.longRefused || drainFailures.longResult != 0;
    drainFailures = {};
    return result;
}

int RecordingMidiSystem::outShortMsg(MidiHandle handle, uint32_t message)
{
    MidiCallRecord rec = callOf(MidiCall::OutShortMsg, -1, handle);
    rec.shortMsg = message;
    rec.bytes = ShortMsgBytes(message);
    return recordSend(rec, openOutputs_.count(handle) != 0);
}

int RecordingMidiSystem::outLongMsg(MidiHandle handle, const QByteArray& data, const MidiValueTag& tag)
{
    MidiCallRecord rec = callOf(MidiCall::OutLongMsg, -1, handle);
    rec.bytes = QByteArray(data.constData(), data.size()); // a deep copy
    rec.tag = tag;
    return recordSend(rec, openOutputs_.count(handle) != 0);
}

MidiSendFailures RecordingMidiSystem::outTakeFailures(MidiHandle handle)
{
    record(callOf(MidiCall::OutTakeFailures, -1, handle));
    // Placing first ties a failure set by hand to the message queued last before it is handed out.
    placeFailure();
    MidiSendFailures taken = pendingFailures;
    taken.shortRefused = taken.shortRefused || taken.shortResult != 0;
    // A doubt is reported with its result but not as refused.
    taken.longRefused = taken.longRefused || (taken.longResult != 0 && !failIsDoubt_);
    // Taken once: the placed tickets stay, so outTicketState keeps reporting them.
    pendingFailures = {};
    failIsDoubt_ = false;
    return taken;
}

int64_t RecordingMidiSystem::outPendingMicros(MidiHandle handle)
{
    return openOutputs_.count(handle) != 0 ? pendingMicros : 0;
}

MidiTicket RecordingMidiSystem::outLastTicket(MidiHandle handle)
{
    return openOutputs_.count(handle) != 0 ? lastTicket_ : 0;
}

MidiTicketState RecordingMidiSystem::outTicketState(MidiHandle handle, MidiTicket ticket, MidiTicket after)
{
    if (openOutputs_.count(handle) == 0)
        return {};
    placeFailure();
    MidiTicketState state;
    // With pendingMicros above 0 no ticket has left.
    state.left = pendingMicros <= 0;
    // A failure placed at ticket 5 is reported when ticket 5 or a later one is asked, not ticket
    // 4.
    if (failTicket_ != 0 && failTicket_ <= ticket)
        state.longResult = failResult_;
    if (shortFailTicket_ != 0 && shortFailTicket_ <= ticket)
        state.shortResult = shortFailResult_;
    for (const auto& [doubt, result] : doubtTickets_)
        if (state.longResult == 0 && doubt <= ticket && (doubt > after || doubt == ticket))
            state.longResult = result;
    return state;
}

int RecordingMidiSystem::inOpen(int id, MidiHandle& handle)
{
    int result = record(callOf(MidiCall::InOpen, id));
    if (result == 0 && (id < 0 || id >= inputs.size()))
        result = log_.back().result = MidiErrBadDeviceId;
    if (result == 0) {
        handle = nextHandle_++;
        openInputs_.insert(handle);
        log_.back().handle = handle;
    }
    return result;
}

int RecordingMidiSystem::inClose(MidiHandle handle)
{
    const int result = recordOnHandle(callOf(MidiCall::InClose, -1, handle), openInputs_.count(handle) != 0);
    openInputs_.erase(handle);
    return result;
}

int RecordingMidiSystem::inStart(MidiHandle handle)
{
    return recordOnHandle(callOf(MidiCall::InStart, -1, handle), openInputs_.count(handle) != 0);
}

int RecordingMidiSystem::inStop(MidiHandle handle)
{
    return recordOnHandle(callOf(MidiCall::InStop, -1, handle), openInputs_.count(handle) != 0);
}

int RecordingMidiSystem::thruConnect(MidiHandle input, MidiHandle output)
{
    return recordOnHandle(callOf(MidiCall::ThruConnect, -1, input, output),
                          openInputs_.count(input) != 0 && openOutputs_.count(output) != 0);
}

int RecordingMidiSystem::thruDisconnect(MidiHandle input, MidiHandle output)
{
    return recordOnHandle(callOf(MidiCall::ThruDisconnect, -1, input, output),
                          openInputs_.count(input) != 0 && openOutputs_.count(output) != 0);
}

} // namespace v40::test
