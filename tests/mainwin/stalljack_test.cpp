// The program over a JACK server that stops answering (SIGSTOP) and runs again, or dies, as a
// user meets it (see support/jackmainwindow.h): the program still ends normally and writes
// its settings, a failure shows once in the window that sent the data, and the kind of
// message the stall did not meet goes on. A stall is found alike whatever the server's mode;
// the server here is synchronous, so that an xrun of a loaded machine (which an asynchronous
// server may lose our bytes in, and which fails a dump leaving then) plays no part.
#include "arrangements/frmarru.h"
#include "base/messages.h"
#include "base/progpaths.h"
#include "files/fixtures.h"
#include "mainwin/frmmain.h"
#include "mainwin/frmtastiera.h"
#include "mainwin/settingsfile.h"
#include "midi/midimodes.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "support/jackmainwindow.h"
#include "support/mouseclicks.h"
#include "support/scriptedfiledialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace v40;

namespace {

// Where the settings file keeps the MIDI out device (record 1).
constexpr int SavedOutDevicePos = 48;

struct JackStall : test::JackMainWindow {
    test::ScriptedFileDialogs dialogs;

    // Lets the windows' timers run in step with real time until everything sent so far has
    // left whole (settled at the instrument's port).
    bool allLeft()
    {
        const MidiTxMark mark = MidiTxLastMark();
        return advanceUntil(timers, [&] { return MidiTxFateOf(mark) == MidiTxFate::Left; }, 15000);
    }
    // File > Exit, and the output device the written settings file names.
    int exitAndReadSavedOutDevice()
    {
        QFile::remove(SettingsPath);
        main->Item(QStringLiteral("mnuExit"))->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QByteArray image;
        if (SettingsFileRead(SettingsPath, image) != SettingsIo::Ok)
            return -100;
        return static_cast<uint8_t>(SettingsRecord(image, 1)[SavedOutDevicePos - 1]);
    }
};

} // namespace

TEST_F(JackStall, ExitWithTheServerStoppedEndsNormallyAndWritesTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    const int device = MidiOutDev;
    TxNoteOn(0, 60, 100);
    ASSERT_EQ(instrument->waitFor(3, 5000).size(), 3);
    ASSERT_TRUE(allLeft());

    // Stopped for longer than the output takes to find a stall, nothing sent since.
    stopServer();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(exitAndReadSavedOutDevice(), device);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(JackStall, ChoosingTheCheckedOutputAgainClosesItWithTheServerStoppedOrDead)
{
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    const int device = MidiOutDev;
    QAction* entry = main->Item("mnuDevMIDIOut", device);
    TxNoteOn(0, 60, 100);
    ASSERT_EQ(instrument->waitFor(3, 5000).size(), 3);
    ASSERT_TRUE(allLeft());

    // Stopped: the output closes.
    stopServer();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    entry->trigger();
    EXPECT_FALSE(MidiOutIsOpen);

    // Running again (once the server has taken the closed output's port away): chosen
    // again, it opens and sends.
    resumeServer();
    ASSERT_TRUE(advanceUntil(timers, [&] { return instrument->portsOf("Varudor40").isEmpty(); }, 15000));
    entry->trigger();
    ASSERT_TRUE(MidiOutIsOpen);
    instrument->clear();
    TxNoteOff(0, 60, 0);
    EXPECT_EQ(instrument->waitFor(3, 5000).toHex(' '), QByteArray("80 3c 00"));
    EXPECT_TRUE(allLeft());

    // Dead: it closes, and the program ends normally.
    server.process.kill();
    server.process.waitForFinished(3000);
    entry->trigger();
    EXPECT_FALSE(MidiOutIsOpen);
    EXPECT_NE(exitAndReadSavedOutDevice(), -100) << "the settings are written";
}

TEST_F(JackStall, ADumpCutByAStallFailsInItsWindowAndARowClickSelectsOnceTheServerRunsAgain)
{
    MidiGlobalCh = 0;
    MidiArrangCh = 0;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    QByteArray image = test::arrImage();
    image[32] = 'S'; // two arrangements
    image[32 + 164] = 'T';
    dialogs.queueChoice(folder.write(QStringLiteral("Stage.arr"), image));
    main->Item(QStringLiteral("mnuApriArr"))->trigger();
    auto* window = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
    ASSERT_TRUE(window);
    ASSERT_TRUE(allLeft());

    // Load Arrang; the server stops once the bank has begun to arrive.
    instrument->clear();
    window->CommLoadArr->click();
    ASSERT_TRUE(advanceUntil(timers, [&] { return instrument->received().size() >= 14 + 2 * 256; }, 15000));
    stopServer();
    ASSERT_TRUE(advanceUntil(timers, [&] { return !boxes.shown().empty(); }, 10000));
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 267)"});
    EXPECT_EQ(ArrLoadedName, "") << "nothing recorded as loaded";
    advanceUntil(timers, [] { return StatusLineText().isEmpty(); }, 3000);
    EXPECT_EQ(StatusLineText(), "");

    // Running again: a row click's select arrives, after the bank ended on the wire.
    resumeServer();
    test::ClickListRow(window->List1, 1);
    const QByteArray select("\xB0\x00\x00\xB0\x20\x01\xC0\x01", 8);
    advanceUntil(timers, [&] { return instrument->received().endsWith(select); }, 10000);
    const QByteArray got = instrument->received();
    ASSERT_TRUE(got.endsWith(QByteArray(1, char(0xF7)) + select)) << got.right(16).toHex(' ').toStdString();
    // The two mode changes' F7, the one that ended the bank, and that one again in front of
    // the select (a receiver that ran late may have missed the first).
    EXPECT_EQ(got.count(char(0xF7)), 4) << "the two mode changes', and the bank's end twice";
    EXPECT_TRUE(got.endsWith(QByteArray(2, char(0xF7)) + select)) << got.right(16).toHex(' ').toStdString();
    EXPECT_EQ(boxTexts().size(), 1u) << "shown once";
}

TEST_F(JackStall, ARowSelectAndAModeChangeMadeDuringAStallShowTheirFailureWithinASecond)
{
    MidiArrangCh = 0;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    QByteArray image = test::arrImage();
    image[32] = 'S'; // two arrangements
    image[32 + 164] = 'T';
    dialogs.queueChoice(folder.write(QStringLiteral("Stage.arr"), image));
    main->Item(QStringLiteral("mnuApriArr"))->trigger();
    auto* window = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
    ASSERT_TRUE(window);
    InstrMode = ModeArrPlay; // the row click sends its select alone
    ASSERT_TRUE(allLeft());

    // The server stops; a row click's select cannot leave. The window shows that by itself,
    // without a further send, within a second (the output finds the stall after 0.75 s).
    stopServer();
    QElapsedTimer timer;
    timer.start();
    test::ClickListRow(window->List1, 1);
    ASSERT_TRUE(advanceUntil(timers, [&] { return !boxes.shown().empty(); }, 10000));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 467)"});

    // The mode menu's SONG PLAY (a System Exclusive message, which the short messages'
    // failure does not stop) meets the same stall: shown within a second as well.
    boxes.clear();
    timer.restart();
    main->Item(QStringLiteral("mnuSongPlay"))->trigger();
    ASSERT_TRUE(advanceUntil(timers, [&] { return !boxes.shown().empty(); }, 10000));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 267)"});
    advanceUntil(timers, [] { return false; }, 300);
    EXPECT_EQ(boxes.shown().size(), 1u) << "told once";
    resumeServer();
}

TEST_F(JackStall, ADumpCutWhileTheExitWaitsForItIsShownAtTheExit)
{
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    const int device = MidiOutDev;
    // A bank still leaving (3.8 s on the wire) as the user chooses File > Exit; while the
    // exit waits for it, the server stops for longer than a stall takes to be found.
    QByteArray bank(12002, char(0x22));
    bank[0] = char(0xF0);
    bank[bank.size() - 1] = char(0xF7);
    MidiHdr = bank;
    ASSERT_EQ(MidiTxSysEx(), 0);
    ASSERT_TRUE(instrument->waitFor(2 * 256, 5000).size() >= 2 * 256);
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stopServer();
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        resumeServer();
    });
    const int saved = exitAndReadSavedOutDevice();
    stopper.join();
    EXPECT_EQ(saved, device) << "the settings are written";
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 267)"})
        << "the bank's failure, told as the output closes";
    EXPECT_LT(instrument->waitFor(bank.size(), 2000).size(), bank.size()) << "cut indeed";
}

TEST_F(JackStall, TheKeyboardShowsANoteLostInAStallWithinASecond)
{
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    main->Item(QStringLiteral("mnuTastiera"))->trigger();
    auto* w = qobject_cast<frmTastiera*>(FrmTastieraInst.data());
    ASSERT_TRUE(w);
    QWidget* key = w->Key[24];
    QTest::mousePress(key, Qt::LeftButton, {}, QPoint(4, 10));
    QTest::mouseRelease(key, Qt::LeftButton, {}, QPoint(4, 10));
    ASSERT_TRUE(allLeft());

    // The server stops; the next key's note cannot leave. The window shows that by itself,
    // without another key, within about a second (the output finds the stall after 0.75 s).
    stopServer();
    QElapsedTimer timer;
    timer.start();
    QTest::mousePress(key, Qt::LeftButton, {}, QPoint(4, 10));
    ASSERT_TRUE(advanceUntil(timers, [&] { return !boxes.shown().empty(); }, 10000));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 467)"});
    QTest::mouseRelease(key, Qt::LeftButton, {}, QPoint(4, 10));
    advanceUntil(timers, [] { return false; }, 300);
    EXPECT_EQ(boxTexts().size(), 1u) << "told once";
}
