#pragma once
// The main window end to end over a JACK server: a JackFixture (the program's MIDI layer on a
// fresh JACK server with the test client as the instrument) plus a start folder with the
// built-in files and the main window built and shown as Main does. Tests of one window
// derive from it; their fixture names start with "Jack" too (see support/jackfixture.h).
#include "support/jackfixture.h"
#include "support/mainwindowstart.h"

#include <QByteArray>

namespace v40::test {

struct JackMainWindow : JackFixture, MainWindowStart {
    void SetUp() override;
    void TearDown() override;

    // Preferences > MIDI out device: the instrument's "sink" port; fails when it is not
    // listed or does not open. Call it as ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput()).
    void chooseInstrumentOutput();

protected:
    // The fixture's own state and files, set up once the window-state tables are reset and
    // the built-in files written, before the main window is built.
    virtual void beforeMain() {}
    // The fixture's own state put back once the main window is closed.
    virtual void afterMain() {}
};

// The 7-bit packing of the dumps, written out here apart from the program's: each group of up
// to seven bytes is led by a byte holding their top bits.
QByteArray Packed(const QByteArray& data);

} // namespace v40::test
