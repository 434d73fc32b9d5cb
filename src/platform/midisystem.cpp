/*
 * Routes MIDI calls to a system installed with setMidiSystem when there is one, and otherwise to a
 * device system made once on first use. It also turns a packed short message into the bytes it
 * puts on the wire, and tells a long message that is only a pause.
 */
#include "platform/midisystem.h"

#include "platform/mididevicesystem.h"

#include <memory>

namespace v40 {

namespace {
MidiSystem* installedSystem = nullptr;
}

MidiSystem& midiSystem()
{
    if (installedSystem)
        return *installedSystem;
    // Created on first use and destroyed at exit, which removes the thru connections the
    // program made and lets the outputs drain.
    static const std::unique_ptr<DeviceMidiSystem> deviceSystem = DeviceMidiSystem::createDefault();
    return *deviceSystem;
}

void MidiSystemStart()
{
    midiSystem();
}

void setMidiSystem(MidiSystem* system)
{
    installedSystem = system;
}

QByteArray ShortMsgBytes(uint32_t message)
{
    const auto status = static_cast<uint8_t>(message & 0xFF);
    int length = 0;
    // F0h and F7h frame System Exclusive data, so they are not short messages, and bytes below 80h
    // are not status bytes; both give an empty result.
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return {};
    if (status < 0xF0)
        length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    else if (status == 0xF2)
        length = 3;
    else if (status == 0xF1 || status == 0xF3)
        length = 2;
    else
        length = 1;
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(static_cast<char>(((message >> (8 * i)) & 0xFF) & (i == 0 ? 0xFF : 0x7F)));
    return bytes;
}

bool IsWirePause(const QByteArray& data)
{
    if (data.isEmpty())
        return false;
    for (const char c : data)
        if (c != 0)
            return false;
    return true;
}

} // namespace v40
