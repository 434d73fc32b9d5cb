/*
 * Builds the program's DeviceMidiSystem on a single AlsaMidiBackend over the shared sequencer
 * double. It also finds a device id by walking the system's port list by name.
 */
#include "support/alsasystem.h"

#include "platform/midialsa.h"

namespace v40::test {

AlsaSystem::AlsaSystem()
{
    std::vector<std::unique_ptr<MidiBackend>> backends;
    backends.push_back(std::make_unique<AlsaMidiBackend>(seq));
    system = std::make_unique<DeviceMidiSystem>(std::move(backends));
    system->outCount();
    system->inCount();
}

AlsaSystem::~AlsaSystem()
{
    system.reset();
    // A stalled instrument takes its data again here, so a drain held up by the kernel can end
    // before the wait runs out.
    seq->setTaking(instrument, true);
    seq->waitAllClosed(FakeSequencer::KernelDrainMs + 1000);
}

int AlsaSystem::outId(const QString& name)
{
    return idOf(true, name);
}

int AlsaSystem::inId(const QString& name)
{
    return idOf(false, name);
}

// Returns the first id whose name lookup succeeds and matches; ids whose lookup fails are skipped,
// and -1 comes back when none match.
int AlsaSystem::idOf(bool output, const QString& name)
{
    const int count = output ? system->outCount() : system->inCount();
    QString listed;
    for (int id = 0; id < count; ++id)
        if ((output ? system->outDevName(id, listed) : system->inDevName(id, listed)) == 0 && listed == name)
            return id;
    return -1;
}

} // namespace v40::test
