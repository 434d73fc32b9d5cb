/*
 * Opens and closes the MIDI output and input through the installed midiSystem layer and keeps
 * their handles and open flags in the shared state of midistate.h. Open and close failures are
 * reported at once, either as a numbered ErrMsg when the device is already allocated or as a text
 * built from the failure's place and result code. Thru and input start/stop check the open flags
 * first and hand the layer's result back unreported. Counting fills the name lists and the
 * MidiDevOk table that MidiDevUsable later reads.
 */
#include "midi/mididevices.h"

#include "base/messages.h"
#include "midi/midistate.h"
#include "platform/midisystem.h"

#include <algorithm>

namespace v40 {

namespace {

constexpr int ErrDeviceText = 1;      // ErrMsg code whose text is the substitution alone
constexpr int ErrOutInUse = 20;
constexpr int ErrInInUse = 38;
constexpr int TextOutputAccess = 130; // "Error accessing MIDI output device"
constexpr int TextInputOpen = 19;     // "Error opening MIDI input device"

// Places 5 and 7 get the input text; every other place, including the short and long message
// places, gets the output text.
int placeText(int place)
{
    return place == MidiPlaceInOpen || place == MidiPlaceInClose ? TextInputOpen : TextOutputAccess;
}

void countDevices(bool outputs)
{
    MidiSystem& system = midiSystem();
    const int found = outputs ? system.outCount() : system.inCount();
    // A negative count from the layer becomes 0, and a count above MidiDevListMax is cut to it.
    const int count = std::clamp(found, 0, MidiDevListMax);
    (outputs ? MidiOutCount : MidiInCount) = count;
    auto& caps = outputs ? MidiOutCaps : MidiInCaps;
    const int column = outputs ? MidiDevOut : MidiDevIn;
    // Every slot up to MidiDevIdMax is cleared, not just the counted ones, so a later count with
    // fewer devices leaves no stale names or usable flags.
    for (int id = 0; id <= MidiDevIdMax; ++id) {
        caps[id].clear();
        MidiDevOk[id][column] = 0;
    }
    for (int id = 0; id < count; ++id) {
        QString name;
        MidiResult = outputs ? system.outDevName(id, name) : system.inDevName(id, name);
        caps[id] = name;
        // A device whose name query failed stays in the list but is marked unusable.
        MidiDevOk[id][column] = MidiResult == 0 ? 1 : 0;
    }
}

} // namespace

QString MidiErrTextMake(int place, int result)
{
    // The absolute result is padded to at least two digits after the place digit: place 2 with
    // result 6 gives "(Cod Err: 206)", and result -5 gives "05".
    const QString nn = QStringLiteral("%1").arg(qAbs(static_cast<qint64>(result)), 2, 10, QLatin1Char('0'));
    return LangText(placeText(place)) + QStringLiteral(" (Cod Err:") + QLatin1Char(' ') + QString::number(place) + nn
           + QLatin1Char(')');
}

void MidiErrShow(int place, int result)
{
    MidiErrText = MidiErrTextMake(place, result);
    ErrMsg(ErrDeviceText, AppTitle, MidiErrText);
}

int MidiOutOpen()
{
    MidiHandle handle = 0;
    const int result = midiSystem().outOpen(MidiOutDev, handle);
    if (result == 0) {
        hMidiOut = handle;
        MidiOutIsOpen = true;
        MidiSysExOk = true;
        MidiShortOk = true;
        return result;
    }
    MidiOutIsOpen = false;
    // An allocated device gets the fixed in-use message instead of the coded text.
    if (result == MidiErrAllocated)
        ErrMsg(ErrOutInUse, AppTitle);
    else
        MidiErrShow(MidiPlaceOutOpen, result);
    return result;
}

int MidiInOpen()
{
    MidiHandle handle = 0;
    const int result = midiSystem().inOpen(MidiInDev, handle);
    if (result == 0) {
        hMidiIn = handle;
        MidiInIsOpen = true;
        return result;
    }
    MidiInIsOpen = false;
    if (result == MidiErrAllocated)
        ErrMsg(ErrInInUse, AppTitle);
    else
        MidiErrShow(MidiPlaceInOpen, result);
    return result;
}

int MidiOutClose()
{
    if (!MidiOutIsOpen)
        return 0;
    // The pending failures are taken before the close, while the handle still names the device.
    MidiSendFailures failures = midiSystem().outTakeFailures(hMidiOut);
    // The handle is kept here because hMidiOut is zeroed right after the close.
    const MidiHandle closed = hMidiOut;
    const int result = midiSystem().outClose(hMidiOut, failures);
    MidiOutIsOpen = false;
    hMidiOut = 0;
    // Failures of messages that were still leaving (or that came back since the last send):
    // shown now, for this device, also at exit and before another device opens; the sends of
    // that kind stop until an output opens again (cleared before the box shows).
    if (failures.shortResult != 0)
        MidiShortOk = false;
    if (failures.longResult != 0)
        MidiSysExOk = false;
    // The second field is true whenever System Exclusive sends are stopped, whether by this close
    // or by an earlier failure.
    MidiClosedOutput = {closed, !MidiSysExOk};
    if (failures.shortResult != 0)
        MidiErrShow(MidiPlaceShortMsg, failures.shortResult);
    if (failures.longResult != 0)
        MidiErrShow(MidiPlaceLongMsg, failures.longResult);
    if (result != 0)
        MidiErrShow(MidiPlaceOutClose, result);
    return result;
}

int MidiInClose()
{
    if (!MidiInIsOpen)
        return 0;
    const int result = midiSystem().inClose(hMidiIn);
    MidiInIsOpen = false;
    hMidiIn = 0;
    if (result != 0)
        MidiErrShow(MidiPlaceInClose, result);
    return result;
}

int MidiThruConnect()
{
    if (!MidiInIsOpen || !MidiOutIsOpen)
        return MidiErrInvalidHandle;
    return midiSystem().thruConnect(hMidiIn, hMidiOut);
}

int MidiThruDisconnect()
{
    if (!MidiInIsOpen || !MidiOutIsOpen)
        return MidiErrInvalidHandle;
    return midiSystem().thruDisconnect(hMidiIn, hMidiOut);
}

int MidiInStart()
{
    if (!MidiInIsOpen)
        return MidiErrInvalidHandle;
    return midiSystem().inStart(hMidiIn);
}

int MidiInStop()
{
    if (!MidiInIsOpen)
        return MidiErrInvalidHandle;
    return midiSystem().inStop(hMidiIn);
}

void MidiOutCountDevices()
{
    countDevices(true);
}

void MidiInCountDevices()
{
    countDevices(false);
}

int MidiDevIdFromSettings(int saved)
{
    return saved >= 0 && saved <= MidiDevIdMax ? saved : MidiNoDevice;
}

bool MidiDevUsable(int id, int column)
{
    const int count = column == MidiDevOut ? MidiOutCount : MidiInCount;
    // The id <= MidiDevIdMax test also keeps the MidiDevOk index in range.
    return id >= 0 && id < count && id <= MidiDevIdMax && MidiDevOk[id][column] == 1;
}

} // namespace v40
