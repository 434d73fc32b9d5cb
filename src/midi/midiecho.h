#pragma once
// The echo of sent messages to the message monitor. The senders call MsgMonitorAdd; it does
// nothing until the monitor window registers its sink (while it is open) and MidiLogOn is on.
#include <QByteArray>
#include <functional>

namespace v40 {

// Hands `message` to the monitor when MidiLogOn is on and a monitor is registered; an empty
// message clears the monitor.
void MsgMonitorAdd(const QByteArray& message);

// The monitor registers its sink when it opens and passes {} when it closes.
void SetMsgMonitorSink(std::function<void(const QByteArray&)> sink);

} // namespace v40
