/*
 * Joins the ports of each backend into numbered device lists and opens outputs behind a
 * MidiSender. Inputs are opened as bookkeeping only, and thru is routed as a connection made
 * inside the backend. outCount and inCount rebuild outputs_ and inputs_, and the name and open
 * calls index those lists, so a count must come before them. Open devices live in openOutputs_ and
 * openInputs_, keyed by handles unique to the process. Each Thru pairs two handles, and its routed
 * and made flags decide whether unroute asks the backend to remove anything; thrusLeft_ keeps
 * pairs whose connection outlived a closed device, so a later thruDisconnect still removes it.
 */
#include "platform/mididevicesystem.h"

#include "platform/messageboxes.h"
#include "platform/midialsa.h"
#include "platform/midijack.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace v40 {

namespace {

// A handle is never given twice in the process, whichever backend gives it: the senders keep
// marks and failures by the handle of their output (midisend.h), which must never name
// another output opened later.
MidiHandle NewHandle()
{
    // The increment is atomic, so backends or threads asking at the same time still receive
    // different values; the first handle given is 1.
    static std::atomic<MidiHandle> next{1};
    return next++;
}

} // namespace

// Orders by client, then port, then address; for example client "a" port "2" comes before client
// "b" port "1", whatever the addresses.
bool MidiPortLess(const MidiPortName& a, const MidiPortName& b)
{
    if (a.client != b.client)
        return a.client < b.client;
    if (a.port != b.port)
        return a.port < b.port;
    return a.address < b.address;
}

DeviceMidiSystem::DeviceMidiSystem(std::vector<std::unique_ptr<MidiBackend>> backends)
    : backends_(std::move(backends))
{
}

std::unique_ptr<DeviceMidiSystem> DeviceMidiSystem::createDefault()
{
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(std::make_unique<AlsaMidiBackend>());
    backends.push_back(std::make_unique<JackMidiBackend>());
    return std::make_unique<DeviceMidiSystem>(std::move(backends));
}

DeviceMidiSystem::~DeviceMidiSystem()
{
    // Thrus are unrouted before the open maps are cleared, because unroute looks both devices up
    // with at(); close failures on the way out are dropped.
    for (Thru& thru : thrus_)
        unroute(thru);
    thrus_.clear();
    for (auto& [handle, open] : openOutputs_) {
        MidiSendFailures ignored;
        open.sender->close(ignored);
    }
    openOutputs_.clear();
    openInputs_.clear();
}

std::vector<DeviceMidiSystem::Device> DeviceMidiSystem::list(bool outputs)
{
    std::vector<Device> devices;
    if (listsWithheld_)
        return devices;
    // Ids run across backends in order: with 3 ALSA ports and 2 JACK ports, ids 0 to 2 are ALSA
    // and 3 to 4 are JACK, and each Device keeps its backend index for the later open.
    for (int b = 0; b < static_cast<int>(backends_.size()); ++b) {
        std::vector<MidiPortName> ports = outputs ? backends_[b]->outputPorts() : backends_[b]->inputPorts();
        // A miss discards the ports already gathered from earlier backends too, and sets
        // listsWithheld_, so every later list of either kind is empty for the rest of the run.
        if (backends_[b]->missedAList()) {
            listsWithheld_ = true;
            return {};
        }
        std::stable_sort(ports.begin(), ports.end(), MidiPortLess);
        for (MidiPortName& port : ports)
            devices.push_back({b, std::move(port)});
    }
    return devices;
}

int DeviceMidiSystem::outCount()
{
    // Replaces the list the ids refer to; devices already open keep their own copy of the Device,
    // so their handles stay valid across counts.
    outputs_ = list(true);
    return static_cast<int>(outputs_.size());
}

int DeviceMidiSystem::inCount()
{
    inputs_ = list(false);
    return static_cast<int>(inputs_.size());
}

int DeviceMidiSystem::outDevName(int id, QString& name)
{
    if (id < 0 || id >= static_cast<int>(outputs_.size()))
        return MidiErrBadDeviceId;
    name = outputs_[id].port.display;
    return MidiOk;
}

int DeviceMidiSystem::inDevName(int id, QString& name)
{
    if (id < 0 || id >= static_cast<int>(inputs_.size()))
        return MidiErrBadDeviceId;
    name = inputs_[id].port.display;
    return MidiOk;
}

int DeviceMidiSystem::outOpen(int id, MidiHandle& handle)
{
    if (id < 0 || id >= static_cast<int>(outputs_.size()))
        return MidiErrBadDeviceId;
    const Device& device = outputs_[id];
    // Compares Devices rather than ids, so the same port reached through another id after a
    // recount is still reported as in use.
    for (const auto& [h, open] : openOutputs_)
        if (open.device == device)
            return MidiErrAllocated;
    std::unique_ptr<MidiBackendOutput> output;
    const int result = backends_[device.backend]->openOutput(device.port, output);
    if (result != MidiOk)
        return result;
    // A backend that answers MidiOk without giving an output is treated as a general failure, so
    // no entry ever holds a null sender.
    if (!output)
        return MidiErrGeneral;
    OpenOutput open{device, std::make_unique<MidiSender>(std::move(output))};
    handle = NewHandle();
    openOutputs_.emplace(handle, std::move(open));
    return MidiOk;
}

int DeviceMidiSystem::outClose(MidiHandle handle, MidiSendFailures& failures)
{
    const auto it = openOutputs_.find(handle);
    if (it == openOutputs_.end())
        return MidiErrInvalidHandle;
    // Thrus go first, while the output is still in openOutputs_: dropThrus and unroute look its
    // device up there.
    dropThrus(handle);
    const bool waiting = it->second.sender->queuedBytes() > 0;
    // The busy pointer is shown only when bytes are still queued, so the close of an idle output
    // does not flicker it.
    if (waiting)
        messageBoxes().setBusyPointer(true);
    const int closed = it->second.sender->close(failures);
    if (waiting)
        messageBoxes().setBusyPointer(false);
    openOutputs_.erase(it);
    return closed;
}

int DeviceMidiSystem::outShortMsg(MidiHandle handle, uint32_t message)
{
    const auto it = openOutputs_.find(handle);
    if (it == openOutputs_.end())
        return MidiErrInvalidHandle;
    const QByteArray bytes = ShortMsgBytes(message);
    if (bytes.isEmpty())
        return MidiErrInvalidParam;
    // A sender whose destination is gone answers its fault's code, and the message is not queued.
    if (const int gone = it->second.sender->gone())
        return gone;
    it->second.lastTicket = it->second.sender->push(MidiMsgKind::Short, bytes);
    return MidiOk;
}

int DeviceMidiSystem::outLongMsg(MidiHandle handle, const QByteArray& data, const MidiValueTag& tag)
{
    const auto it = openOutputs_.find(handle);
    if (it == openOutputs_.end())
        return MidiErrInvalidHandle;
    if (data.isEmpty())
        return MidiErrInvalidParam;
    if (const int gone = it->second.sender->gone())
        return gone;
    it->second.lastTicket = it->second.sender->push(MidiMsgKind::Long, data, tag);
    return MidiOk;
}

MidiSendFailures DeviceMidiSystem::outTakeFailures(MidiHandle handle)
{
    const auto it = openOutputs_.find(handle);
    return it == openOutputs_.end() ? MidiSendFailures{} : it->second.sender->takeFailures();
}

int64_t DeviceMidiSystem::outPendingMicros(MidiHandle handle)
{
    const auto it = openOutputs_.find(handle);
    return it == openOutputs_.end() ? 0 : it->second.sender->pendingMicros();
}

MidiTicket DeviceMidiSystem::outLastTicket(MidiHandle handle)
{
    const auto it = openOutputs_.find(handle);
    return it == openOutputs_.end() ? 0 : it->second.lastTicket;
}

MidiTicketState DeviceMidiSystem::outTicketState(MidiHandle handle, MidiTicket ticket, MidiTicket after)
{
    const auto it = openOutputs_.find(handle);
    return it == openOutputs_.end() ? MidiTicketState{} : it->second.sender->ticketState(ticket, after);
}

int DeviceMidiSystem::inOpen(int id, MidiHandle& handle)
{
    if (id < 0 || id >= static_cast<int>(inputs_.size()))
        return MidiErrBadDeviceId;
    const Device& device = inputs_[id];
    for (const auto& [h, open] : openInputs_)
        if (open.device == device)
            return MidiErrAllocated;
    const int result = backends_[device.backend]->checkInput(device.port);
    if (result != MidiOk)
        return result;
    handle = NewHandle();
    openInputs_.emplace(handle, OpenInput{device});
    return MidiOk;
}

int DeviceMidiSystem::inClose(MidiHandle handle)
{
    if (!openInputs_.count(handle))
        return MidiErrInvalidHandle;
    dropThrus(handle);
    openInputs_.erase(handle);
    return MidiOk;
}

int DeviceMidiSystem::inStart(MidiHandle handle)
{
    const auto it = openInputs_.find(handle);
    if (it == openInputs_.end())
        return MidiErrInvalidHandle;
    // The flag is set before the routes are updated, because updateRoute routes only a started
    // input; on the first failure it is cleared again, and routes made earlier in the loop are
    // left as made.
    it->second.started = true;
    for (Thru& thru : thrus_) {
        if (thru.input != handle)
            continue;
        const int result = updateRoute(thru);
        if (result != MidiOk) {
            it->second.started = false;
            return result;
        }
    }
    return MidiOk;
}

int DeviceMidiSystem::inStop(MidiHandle handle)
{
    const auto it = openInputs_.find(handle);
    if (it == openInputs_.end())
        return MidiErrInvalidHandle;
    it->second.started = false;
    // Every thru of the input is unrouted even after one fails; the first error found is the one
    // returned.
    int first = MidiOk;
    for (Thru& thru : thrus_) {
        if (thru.input != handle)
            continue;
        const int result = updateRoute(thru);
        if (first == MidiOk)
            first = result;
    }
    return first;
}

int DeviceMidiSystem::thruConnect(MidiHandle input, MidiHandle output)
{
    const auto in = openInputs_.find(input);
    const auto out = openOutputs_.find(output);
    if (in == openInputs_.end() || out == openOutputs_.end())
        return MidiErrInvalidHandle;
    if (in->second.device.backend != out->second.device.backend)
        return MidiErrNotSupported;
    // Connecting a pair that is already there changes nothing and succeeds.
    for (const Thru& thru : thrus_)
        if (thru.input == input && thru.output == output)
            return MidiOk;
    thrus_.push_back({input, output});
    // For an input not started, updateRoute only unroutes and answers MidiOk, so the thru is kept
    // and made at inStart; a failed route is taken out again.
    const int result = updateRoute(thrus_.back());
    if (result != MidiOk)
        thrus_.pop_back();
    return result;
}

int DeviceMidiSystem::thruDisconnect(MidiHandle input, MidiHandle output)
{
    const auto in = openInputs_.find(input);
    const auto out = openOutputs_.find(output);
    if (in == openInputs_.end() || out == openOutputs_.end())
        return MidiErrInvalidHandle;
    std::erase_if(thrus_, [&](const Thru& thru) { return thru.input == input && thru.output == output; });
    // Thru switched off: the connection between the two goes, whoever made it. One that a
    // run ended without removing (killed, a crash) is found in place by the next run, and
    // would otherwise pass the keyboard on for good while thru shows off; so do those thru
    // was on before the user changed a device.
    // Those are removed as best one can: one that its system refuses to remove (a JACK
    // server that died) is forgotten, and is no failure of this thru, which goes off.
    std::erase(thrusLeft_, ThruLeft{in->second.device, out->second.device}); // (removed below)
    // The list is emptied before the walk, and each backend's answer is ignored, so a connection
    // that cannot be removed is forgotten.
    for (const ThruLeft& left : std::exchange(thrusLeft_, {}))
        backends_[left.input.backend]->disconnectThru(left.input.port, left.output.port);
    if (in->second.device.backend != out->second.device.backend)
        return MidiOk;
    // Only here does a refusal by the backend reach the caller.
    return backends_[in->second.device.backend]->disconnectThru(in->second.device.port, out->second.device.port);
}

int DeviceMidiSystem::updateRoute(Thru& thru)
{
    // at() relies on both handles staying open while their Thru is in thrus_; inClose and outClose
    // drop the thrus before erasing.
    const OpenInput& in = openInputs_.at(thru.input);
    if (!in.started)
        return unroute(thru);
    if (thru.routed)
        return MidiOk;
    const OpenOutput& out = openOutputs_.at(thru.output);
    bool made = false;
    const int result = backends_[in.device.backend]->connectThru(in.device.port, out.device.port, made);
    if (result == MidiOk) {
        thru.routed = true;
        thru.made = made;
        // The pair is this thru's again: were it still remembered from before, a later thru
        // off might remove a connection the user made after this one went.
        std::erase(thrusLeft_, ThruLeft{in.device, out.device});
    }
    return result;
}

int DeviceMidiSystem::unroute(Thru& thru)
{
    // routed is cleared before the backend is asked, so a failed removal still leaves the thru
    // counted as unrouted.
    if (!thru.routed)
        return MidiOk;
    thru.routed = false;
    // A connection that was already in place when thru was routed is left for thruDisconnect to
    // remove.
    if (!thru.made)
        return MidiOk;
    thru.made = false;
    const OpenInput& in = openInputs_.at(thru.input);
    const OpenOutput& out = openOutputs_.at(thru.output);
    return backends_[in.device.backend]->disconnectThru(in.device.port, out.device.port);
}

void DeviceMidiSystem::dropThrus(MidiHandle handle)
{
    for (auto it = thrus_.begin(); it != thrus_.end();) {
        if (it->input == handle || it->output == handle) {
            // made is read before unroute clears the flags. A pair is remembered once when removal
            // failed or the program did not make the connection, which includes a thru never
            // routed because its input was stopped.
            const bool made = it->routed && it->made;
            if (unroute(*it) != MidiOk || !made) {
                const ThruLeft left{openInputs_.at(it->input).device, openOutputs_.at(it->output).device};
                if (std::find(thrusLeft_.begin(), thrusLeft_.end(), left) == thrusLeft_.end())
                    thrusLeft_.push_back(left);
            }
            it = thrus_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace v40
