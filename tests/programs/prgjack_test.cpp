// A program file end to end over a JACK server (see support/jackfixture.h): the main window
// built here, the instrument's JACK port chosen in Preferences > MIDI out device, a
// real-size program file opened with File > Open Prg and "Load Prog" pressed with the
// instrument in ARR PLAY; the instrument's port receives the file's program bank dump byte
// for byte, then the select of a clicked row.
#include "base/messages.h"
#include "files/fixtures.h"
#include "mainwin/frmmain.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "midi/midistate.h"
#include "programs/frmprgun.h"
#include "support/jackmainwindow.h"
#include "support/mouseclicks.h"
#include "support/scriptedfiledialogs.h"

#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace v40;

namespace {

struct JackPrgWindow : test::JackMainWindow {
    test::ScriptedFileDialogs dialogs;
};

} // namespace

TEST_F(JackPrgWindow, OpenPrgLoadProgAndARowClickReachTheInstrument)
{
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    InstrMode = 0; // ARR PLAY

    // A real-size file with bytes of every value in its records (none a reference) and in
    // its extra block.
    QByteArray image = test::prgImage();
    for (int i = 48; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    for (int k = 0; k < 64; ++k)
        image[48 + 172 * k] = static_cast<char>('A' + k % 26);
    image[15] = 0; // MIDI channel 1
    const QString path = folder.write(QStringLiteral("Stage.prg"), image);
    dialogs.queueChoice(path);
    main->Item(QStringLiteral("mnuApriPrg"))->trigger();
    auto* window = qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data());
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->CommLoad->isEnabled());

    instrument->clear();
    window->CommLoad->click();
    timers.advance(9);
    // The bank takes about 5 s on the wire: the status text stays and the file is not named
    // loaded before its last byte has left.
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "Loading Program");
    EXPECT_EQ(PrgLoadedName, "");
    const QByteArray body = image.mid(48, 64 * 172) + image.mid(23096, 2104);
    const QByteArray dump = test::Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4C}) + test::Packed(body) + test::Bytes({0xF7});
    ASSERT_EQ(dump.size(), 14992);
    const QByteArray got = instrument->waitFor(static_cast<int>(dump.size()), 15000);
    EXPECT_EQ(got.size(), dump.size());
    EXPECT_TRUE(got == dump) << "the bytes received differ from the file's dump";
    advanceUntil(timers, [] { return !PrgLoadedName.isEmpty(); });
    EXPECT_EQ(PrgLoadedName, "Stage");
    EXPECT_EQ(StatusLineText(), "");

    // A click on row 12 selects user program 1.
    instrument->clear();
    test::ClickListRow(window->List1, 1);
    const QByteArray select = test::Bytes({0xB0, 0x00, 0x00, 0xB0, 0x20, 0x03, 0xC0, 0x01});
    EXPECT_EQ(instrument->waitFor(static_cast<int>(select.size()), 5000), select);
    EXPECT_TRUE(boxes.shown().empty());
}
