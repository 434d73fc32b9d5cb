// The on-screen keyboard end to end over a JACK server (see support/jackfixture.h): the
// instrument's port chosen as MIDI out device, View > Keyboard on channel 1, a click on the
// key of note 60 and its release, the Volume slider set to 100; the instrument's port
// receives the window's opening messages, then the two notes with the Vel On and Vel Off
// values and the controller, byte for byte and in order.
#include "files/fixtures.h"
#include "mainwin/frmmain.h"
#include "mainwin/frmtastiera.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "midi/midistate.h"
#include "support/jackmainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace v40;
using test::Bytes;

namespace {

struct JackKeyboard : test::JackMainWindow {
    static void mouse(QWidget* w, QEvent::Type type)
    {
        const QPointF at(4, 10);
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
};

QByteArray Split(int note)
{
    return Bytes({0xF0, 0x42, 0x30, 0x4D, 0x41, 0x02, note, 0x00, 0xF7});
}

} // namespace

TEST_F(JackKeyboard, NotesAndVolumeReachTheInstrument)
{
    // Saved settings: channel 1, Volume 80, Vel On 100, Vel Off 30, the view from C2.
    KbdSettings[1] = 0;
    KbdSettings[5] = 80;
    KbdSettings[7] = 100;
    KbdSettings[8] = 30;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    instrument->clear();

    main->Item(QStringLiteral("mnuTastiera"))->trigger();
    auto* w = qobject_cast<frmTastiera*>(FrmTastieraInst.data());
    ASSERT_TRUE(w);
    QWidget* c4 = w->Key[24];
    mouse(c4, QEvent::MouseButtonPress);
    mouse(c4, QEvent::MouseButtonRelease);
    w->VScroll[SliderVolume]->SetValue(100);

    const QByteArray opening = Split(36) + Bytes({0xB0, 0x07, 80, 0xB0, 0x07, 80, 0xB0, 0x0A, 64, 0xB0, 0x0A, 64,
                                                  0xB0, 0x49, 0, 0xB0, 0x48, 0, 0xE0, 0x7F, 64, 0xE0, 0x7F, 64,
                                                  0xB0, 0x01, 0, 0xB0, 0x02, 0, 0xB0, 0x5B, 0, 0xB0, 0x5D, 0}) +
                               Split(60);
    const QByteArray played = Bytes({0x90, 0x3C, 100, 0x80, 0x3C, 30, 0xB0, 0x07, 0x64});
    const QByteArray expected = opening + played;
    instrument->waitFor(static_cast<int>(expected.size()), 15000);
    // The window sets its split point twice as it opens: the second, the same value, takes
    // the place of the first while that one waits behind the controllers; should the first
    // have started already, both arrive.
    QByteArray got = instrument->waitFor(static_cast<int>(expected.size() + Split(60).size()), 300);
    got.replace(Split(60) + Split(60), Split(60));
    EXPECT_EQ(got.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    EXPECT_TRUE(boxes.shown().empty());
}
