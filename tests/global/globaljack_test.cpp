// The global and backing-sequence windows end to end over a JACK server (see
// support/jackfixture.h): the main window built here, the instrument's JACK port chosen in
// Preferences > MIDI out device, a file opened through the File menu; the instrument's port
// receives the dump byte for byte.
#include "bsqimage.h"
#include "files/fixtures.h"
#include "files/windoc.h"
#include "global/frmbsq.h"
#include "global/frmgbl.h"
#include "globalwindow.h"
#include "mainwin/frmmain.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "midi/midistate.h"
#include "support/jackmainwindow.h"
#include "support/scriptedfiledialogs.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace v40;

namespace {

// Each test starts the main window against a JACK server, then picks the instrument's port as the
// MIDI out device. If the base setup skipped or failed, no port is chosen.
struct JackGlobalWindows : test::JackMainWindow {
    test::ScriptedFileDialogs dialogs;

    void SetUp() override
    {
        JackMainWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        chooseInstrumentOutput();
    }
};

} // namespace

TEST_F(JackGlobalWindows, OneListChangedInAGblFilePutsOneGlobalDumpOnTheWire)
{
    // The channel appears in the third header byte: 5 gives 0x35 here, and 1 gives 0x31 in the bsq
    // test.
    MidiGlobalCh = 5;
    const QByteArray image = test::GblPattern();
    dialogs.queueChoice(folder.write(QStringLiteral("Stage.gbl"), image));
    main->Item(QStringLiteral("mnuApriGbl"))->trigger();
    // Slot 1 holds the first opened .gbl file, while slot 0 holds the instrument's own window.
    auto* window = qobject_cast<frmGbl*>(FrmGblInst[1].data());
    ASSERT_TRUE(window);

    instrument->clear();
    QComboBox* scale = window->GblCombo1[6]; // Main Scale Type, byte 5
    scale->setCurrentIndex(11);
    // setCurrentIndex does not emit activated, because Qt sends that signal only for user choices.
    // The signal is therefore emitted by hand.
    emit scale->activated(11);

    // The 481 bytes are 5 header bytes, 475 packed bytes and a closing 0xF7. The 475 packed bytes
    // unpack to 59*7 + 2 = 415 bytes.
    const QByteArray got = instrument->waitFor(481, 15000);
    ASSERT_EQ(got.size(), 481);
    EXPECT_EQ(got.left(5), test::Bytes({0xF0, 0x42, 0x35, 0x4D, 0x51}));
    EXPECT_EQ(static_cast<uint8_t>(got.back()), 0xF7);
    QByteArray block = image.mid(GblBlockOffset, GblBlock::Size);
    block[5] = 11;
    EXPECT_EQ(test::Unpacked(got.mid(5, 475)), block);
    EXPECT_EQ(GblBlockOf(window->Tag, DocBodyPos).bytes(), block);
    // Nothing follows the one dump.
    EXPECT_EQ(instrument->waitFor(482, 300).size(), 481);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(JackGlobalWindows, OpenBsqAndLoadPutTheFilesDumpOnTheWire)
{
    MidiGlobalCh = 1;
    QByteArray image = test::BsqImageOf({{{0, 1}, test::BsqUnits(40)}, {{3, 9}, test::BsqUnits(20)}});
    for (int i = BsqEventOffset; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 29 + 5) & 0xFF);
    dialogs.queueChoice(folder.write(QStringLiteral("Gig.bsq"), image));
    main->Item(QStringLiteral("mnuApriBSQ"))->trigger();
    auto* window = qobject_cast<frmBsq*>(FrmBsqInst[1].data());
    ASSERT_TRUE(window);

    instrument->clear();
    window->CommLoadBSQ->click();
    // Advancing the timers past the command timer's tick runs the load.
    timers.advance(11);

    const QByteArray packed = test::Packed(image.mid(BsqSongRecOffset));
    // This is the length of the event area in 16-byte units. It is sent as the low 7 bits, then
    // the rest; for example, 300 units gives 0x2C then 0x02.
    const int units = (image.size() - BsqEventOffset) / 16;
    const QByteArray expected =
        test::Bytes({0xF0, 0x42, 0x31, 0x4D, 0x66, units & 0x7F, units >> 7}) + packed + test::Bytes({0xF7});
    const QByteArray got = instrument->waitFor(static_cast<int>(expected.size()), 15000);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes received differ from the file's dump";
    EXPECT_TRUE(boxes.shown().empty());
}
