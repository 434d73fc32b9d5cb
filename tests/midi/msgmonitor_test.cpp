// The message monitor's text: what the senders echo to it, what clears it, what it never
// shows, and its size limit.
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midiselect.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "midi/msgmonitor.h"
#include "support/midifixture.h"

using namespace v40;
using v40::test::Bytes;
using v40::test::MidiFixture;

namespace {

const QString ArrPlayLine = QStringLiteral("F0 42 30 4D 4E 0A F7 \n\n");

struct MonitorTest : MidiFixture {
    MsgMonitorText log;
    int changes = 0;
    QString shown;

    void SetUp() override
    {
        MidiFixture::SetUp();
        openDevices();
    }
    void openMonitor()
    {
        log.open([this](const MsgMonitorChange& change) {
            ++changes;
            // What the window does with each change gives the text again.
            shown = change.cleared ? QString() : shown.mid(change.cut);
            shown += change.appended;
        });
    }
};

} // namespace

TEST(MsgMonitorText, HexText)
{
    EXPECT_EQ(MsgMonitorText::HexText(Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x0A, 0xF7})),
              QStringLiteral("F0 42 30 4D 4E 0A F7 "));
    EXPECT_EQ(MsgMonitorText::HexText(Bytes({0x00, 0x7F, 0xAB})), QStringLiteral("00 7F AB "));
    EXPECT_EQ(MsgMonitorText::HexText({}), QString());
}

TEST_F(MonitorTest, TextAfterASequenceOfSends)
{
    openMonitor();
    EXPECT_TRUE(MidiLogOn);

    TxModeArrPlay(); // System Exclusive: clears, then shows
    EXPECT_EQ(log.text(), ArrPlayLine);

    TxArrSelect(0, 19); // shows nothing itself; the list window echoes MidiHdr
    EXPECT_EQ(log.text(), ArrPlayLine);
    MsgMonitorAdd(MidiHdr);
    const QString arrSelect = QStringLiteral("B0 00 00 B0 20 01 C0 00 \n\n");
    EXPECT_EQ(log.text(), ArrPlayLine + arrSelect);

    const QByteArray drums = QByteArray(1, char(9)) + QByteArray(300, '\0');
    TxPrgSelect(drums, 13); // appended without clearing
    EXPECT_EQ(log.text(), ArrPlayLine + arrSelect + QStringLiteral("B0 00 00 B0 20 04 C0 38 \n\n"));

    TxPrgParam(0x01, 0x02, -1); // the parameter change is shown, its pause is not
    EXPECT_EQ(log.text(), QStringLiteral("F0 42 30 4D 60 01 02 7F 7F F7 \n\n"));
    EXPECT_FALSE(MidiLogOn);

    TxModeSongPlay(); // the echo is off after a program parameter change
    EXPECT_EQ(log.text(), QStringLiteral("F0 42 30 4D 60 01 02 7F 7F F7 \n\n"));

    MidiLogOn = true;
    TxNoteOn(0, 60, 100); // a note clears and shows its three bytes
    EXPECT_EQ(log.text(), QStringLiteral("90 3C 64 \n\n"));

    MsgMonitorAdd({}); // an empty message clears even a text just filled
    EXPECT_EQ(log.text(), QString());
    EXPECT_GT(changes, 0);
}

TEST_F(MonitorTest, ClosedMonitorShowsNothing)
{
    openMonitor();
    TxModeArrPlay();
    log.close();
    EXPECT_FALSE(MidiLogOn);
    EXPECT_FALSE(log.isOpen());

    MidiLogOn = true;
    TxModeSongPlay();
    MsgMonitorAdd({});
    EXPECT_EQ(log.text(), ArrPlayLine);
    EXPECT_EQ(midi.sent().size(), 2u); // sent all the same

    openMonitor(); // opening starts empty
    EXPECT_EQ(log.text(), QString());
}

TEST_F(MonitorTest, KeepsTheLastCharactersFromTheStartOfAByte)
{
    openMonitor();
    // A dump far beyond the limit: its end stays, cut at the start of a byte.
    QByteArray dump = SysExHdr() + QByteArray(30000, char(0x12)) + Bytes({0xF7});
    MidiHdr = dump;
    MidiTxSysEx();
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{dump}); // the message itself goes out whole
    const QString& text = log.text();
    EXPECT_LE(text.size(), MsgMonitorText::MaxChars);
    EXPECT_GE(text.size(), MsgMonitorText::MaxChars - MsgMonitorText::CutSlack - 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("12 12 ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("12 F7 \n\n")));
    EXPECT_EQ(shown, text) << "the changes, applied in place, give the text";

    // Many short messages: the oldest go first, never half a byte or a line end at the top.
    log.clear();
    MidiLogOn = true;
    for (int i = 0; i < 4000; ++i)
        MsgMonitorAdd(Bytes({0xB0, 0x20, i & 0x7F, 0xC0, 0x05}));
    EXPECT_LE(log.text().size(), MsgMonitorText::MaxChars);
    EXPECT_GE(log.text().size(), MsgMonitorText::MaxChars - MsgMonitorText::CutSlack);
    EXPECT_TRUE(log.text().startsWith(QStringLiteral("B0 20 "))) << "whole messages go first";
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("B0 20 1F C0 05 \n\n")));
    EXPECT_EQ(shown, log.text());
    // A long message behind a full text, and short ones behind it again.
    MsgMonitorAdd(QByteArray(25000, char(0x33)));
    MsgMonitorAdd(Bytes({0x90, 0x3C, 0x40}));
    EXPECT_EQ(shown, log.text());
    EXPECT_TRUE(log.text().endsWith(QStringLiteral("33 33 \n\n90 3C 40 \n\n")));
}

TEST_F(MonitorTest, TheMessageIsQueuedBeforeItIsEchoed)
{
    openMonitor();
    std::vector<size_t> callsAtEcho;
    SetMsgMonitorSink([&](const QByteArray& message) {
        if (!message.isEmpty())
            callsAtEcho.push_back(midi.sent().size());
    });
    MidiHdr = SysExHdr() + QByteArray(90000, char(0x12)) + Bytes({0xF7});
    MidiTxSysEx();
    EXPECT_EQ(callsAtEcho, std::vector<size_t>{1}) << "the dump was on its way when the monitor showed it";
}
