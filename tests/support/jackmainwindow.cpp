/*
 * Sets up the JACK fixture and then the main window in a fixed order, and tears both down in
 * reverse. It also chooses the instrument's port as MIDI output through the menu, and packs bytes
 * seven to a group.
 */
#include "support/jackmainwindow.h"

#include "mainwin/mainfixture.h"
#include "midi/midistate.h"

#include <QAction>

namespace v40::test {

void JackMainWindow::SetUp()
{
    JackFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    prepareStart();
    beforeMain();
    showMain();
}

void JackMainWindow::TearDown()
{
    closeMain();
    afterMain();
    ResetWindowState();
    JackFixture::TearDown();
}

void JackMainWindow::chooseInstrumentOutput()
{
    const int id = idOf(MidiOutCaps, MidiOutCount, instrument->sinkName());
    ASSERT_GE(id, 0) << listed(MidiOutCaps, MidiOutCount);
    main->Item("mnuDevMIDIOut", id)->trigger();
    ASSERT_TRUE(MidiOutIsOpen);
}

QByteArray Packed(const QByteArray& data)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); i += 7) {
        const QByteArray group = data.mid(i, 7);
        char top = 0;
        for (qsizetype k = 0; k < group.size(); ++k)
            if (static_cast<uint8_t>(group[k]) & 0x80)
                top = static_cast<char>(top | (1 << k));
        out += top;
        for (const char c : group)
            out += static_cast<char>(c & 0x7F);
    }
    return out;
}

} // namespace v40::test
