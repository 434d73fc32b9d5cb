#pragma once
// The program's MIDI layer (DeviceMidiSystem) on its ALSA backend over the sequencer double
// (support/fakesequencer.h), with an instrument on a USB-MIDI interface and a keyboard as
// hardware clients.
#include "platform/mididevicesystem.h"
#include "support/fakesequencer.h"

#include <QString>
#include <memory>

namespace v40::test {

struct AlsaSystem {
    std::shared_ptr<FakeSequencer> seq = std::make_shared<FakeSequencer>();
    FakeSequencer::Address instrument = seq->addOutputDevice(QStringLiteral("UM-ONE"), QStringLiteral("UM-ONE MIDI 1"));
    FakeSequencer::Address keyboard = seq->addInputDevice(QStringLiteral("Keystation"), QStringLiteral("Keystation MIDI 1"));
    std::unique_ptr<DeviceMidiSystem> system;

    AlsaSystem();
    // Ends the MIDI layer; a device left stalled takes its data again, so that every close the
    // kernel holds up ends.
    ~AlsaSystem();

    // The device id of the port of this name in a new count, -1 when not listed.
    int outId(const QString& name);
    int inId(const QString& name);

private:
    int idOf(bool output, const QString& name);
};

} // namespace v40::test
