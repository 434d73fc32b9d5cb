/*
 * Hands each message to the installed monitor sink while MidiLogOn is set; with no sink installed,
 * nothing happens.
 */
#include "midi/midiecho.h"

#include "midi/midistate.h"

namespace v40 {

namespace {
std::function<void(const QByteArray&)> monitorSink;
}

void MsgMonitorAdd(const QByteArray& message)
{
    if (MidiLogOn && monitorSink)
        monitorSink(message);
}

void SetMsgMonitorSink(std::function<void(const QByteArray&)> sink)
{
    monitorSink = std::move(sink);
}

} // namespace v40
