// Short and System Exclusive output: packing, frames, the echo and the send permissions.
#include "base/messages.h"
#include "midi/mididevices.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "support/midifixture.h"

using namespace v40;
using v40::test::Bytes;
using v40::test::MidiCall;
using v40::test::MidiFixture;

namespace {

struct PackCase {
    QByteArray in;
    QByteArray out;
};

// A group of seven zero bytes with bit 7 set in byte k.
QByteArray highBitAt(int k)
{
    QByteArray group(7, 0);
    group[k] = char(0x80);
    return group;
}

} // namespace

TEST(SysExPack7, Table)
{
    const std::vector<PackCase> cases = {
        {{}, {}},
        {Bytes({0x05}), Bytes({0x00, 0x05})},
        {Bytes({0x81, 0x02}), Bytes({0x01, 0x01, 0x02})},
        {QByteArray(7, char(0xFF)), QByteArray(8, 0x7F)},
        {QByteArray(8, char(0xFF)), QByteArray(8, 0x7F) + Bytes({0x01, 0x7F})},
        {Bytes({0x7F, 0x00, 0x80, 0x01, 0xFE, 0x40, 0xC0}), Bytes({0x54, 0x7F, 0x00, 0x00, 0x01, 0x7E, 0x40, 0x40})},
    };
    for (const PackCase& c : cases) {
        EXPECT_EQ(SysExPack7(c.in), c.out) << c.in.toHex().constData();
        EXPECT_EQ(MidiHdr, c.out);
    }
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(SysExPack7(highBitAt(k)), Bytes({1 << k}) + QByteArray(7, 0)) << "bit " << k;
    for (const auto& [n, packed] : std::vector<std::pair<int, int>>{{10496, 11996}, {13112, 14986}, {415, 475}})
        EXPECT_EQ(SysExPack7(QByteArray(n, char(0xA5))).size(), packed);
}

TEST_F(MidiFixture, SysExHeaderCarriesTheGlobalChannel)
{
    EXPECT_EQ(SysExHdr(), Bytes({0xF0, 0x42, 0x30, 0x4D}));
    MidiGlobalCh = 15;
    EXPECT_EQ(SysExHdr(), Bytes({0xF0, 0x42, 0x3F, 0x4D}));
    MidiGlobalCh = 0x1F; // a damaged setting never leaks into the high nibble
    EXPECT_EQ(SysExHdr(), Bytes({0xF0, 0x42, 0x3F, 0x4D}));
    EXPECT_EQ(SysExPause(), QByteArray(20, '\0'));
}

TEST_F(MidiFixture, NotesNeedTheOpenOutput)
{
    MidiLogOn = true;
    TxNoteOn(0, 60, 100);
    EXPECT_TRUE(midi.log().empty());
    EXPECT_TRUE(monitor.empty());

    openDevices();
    TxNoteOn(3, 60, 100);
    TxNoteOff(3, 60, 0);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x93, 60, 100}), Bytes({0x83, 60, 0})}));
    EXPECT_EQ(monitor, (std::vector<QByteArray>{{}, Bytes({0x93, 60, 100}), {}, Bytes({0x83, 60, 0})}));

    // Short messages withdrawn: the note is shown, not sent.
    midi.clearLog();
    monitor.clear();
    MidiShortOk = false;
    TxNoteOn(0, 64, 90);
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_EQ(monitor, (std::vector<QByteArray>{{}, Bytes({0x90, 64, 90})}));
}

TEST_F(MidiFixture, SysExIsShownBeforeItIsSentEvenWhenTheSendFails)
{
    openDevices();
    MidiLogOn = true;
    midi.queueResults(MidiCall::OutLongMsg, {6});
    MidiHdr = Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x0A, 0xF7});
    EXPECT_EQ(MidiTxSysEx(), 6);
    EXPECT_EQ(monitor, (std::vector<QByteArray>{{}, MidiHdr}));
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 206)"}));
    EXPECT_EQ(boxes.shown()[0].title, AppTitle);
    EXPECT_FALSE(MidiSysExOk);
    EXPECT_EQ(MidiResult, 6);
}

TEST_F(MidiFixture, ShortFailureBlocksOnlyShortMessagesUntilTheOutputIsReopened)
{
    openDevices();
    midi.queueResults(MidiCall::OutShortMsg, {65});
    MidiShortMsg = 0x0005C0;
    MidiTxShort();
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 465)"}));
    EXPECT_FALSE(MidiShortOk);
    MidiTxShort();
    MidiHdr = Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x06, 0xF7});
    MidiTxSysEx();
    EXPECT_EQ(midi.calls(MidiCall::OutShortMsg).size(), 1u);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{MidiHdr}));

    MidiOutClose();
    ASSERT_EQ(MidiOutOpen(), 0);
    EXPECT_TRUE(MidiShortOk);
    EXPECT_TRUE(MidiSysExOk);
    MidiTxShort();
    EXPECT_EQ(midi.calls(MidiCall::OutShortMsg).size(), 2u);
}

TEST_F(MidiFixture, PermissionIsWithdrawnBeforeTheErrorBoxShows)
{
    // A box that records the permissions while it is on screen.
    struct PeekingBoxes : MessageBoxes {
        std::vector<std::pair<bool, bool>> seen;
        int show(int, const QString&, const QString&) override
        {
            seen.emplace_back(MidiShortOk, MidiSysExOk);
            return AnswerOk;
        }
        void setBusyPointer(bool) override {}
    } peeking;
    openDevices();
    setMessageBoxes(&peeking);
    midi.queueResults(MidiCall::OutShortMsg, {1});
    midi.queueResults(MidiCall::OutLongMsg, {1});
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    MidiHdr = Bytes({0xF0, 0xF7});
    MidiTxSysEx();
    setMessageBoxes(&boxes);
    EXPECT_EQ(peeking.seen, (std::vector<std::pair<bool, bool>>{{false, true}, {false, false}}));
}

TEST_F(MidiFixture, FailuresMetAfterTheCallAreShownByTheNextSend)
{
    openDevices();
    midi.pendingFailures.longResult = 68; // a dump piece failed on the sender thread
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 268)"}));
    EXPECT_FALSE(MidiSysExOk);
    EXPECT_TRUE(MidiShortOk);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0x90, 0x3C, 0x40})}));
    MidiTxShort();
    EXPECT_EQ(boxes.shown().size(), 1u); // shown once
}

TEST_F(MidiFixture, ADoubtIsShownOnceAndStopsNothingARefusalStopsItsKind)
{
    // Bytes of a dump may have been lost on the way (a doubt): shown by the next send, which
    // goes, as do the later ones. The platform refusing a short message stops the short ones.
    openDevices();
    MidiHdr = Bytes({0xF0, 0x01, 0xF7});
    ASSERT_EQ(MidiTxSysEx(), 0);
    midi.doubtLeaving(MidiErrGeneral);
    MidiHdr = Bytes({0xF0, 0x02, 0xF7});
    EXPECT_EQ(MidiTxSysEx(), 0);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 201)"}));
    EXPECT_TRUE(MidiSysExOk);
    MidiHdr = Bytes({0xF0, 0x03, 0xF7});
    EXPECT_TRUE(MidiTxSysExSent());
    EXPECT_EQ(midi.calls(MidiCall::OutLongMsg).size(), 3u);
    EXPECT_EQ(boxes.shown().size(), 1u) << "shown once";

    midi.pendingFailures.shortResult = MidiErrNotReady; // the server stalled
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    EXPECT_FALSE(MidiShortOk);
    EXPECT_TRUE(MidiSysExOk);
    EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(MidiFixture, FailuresMetWhileAnOutputClosesAreShownByTheCloseForThatDevice)
{
    // Data still leaving as the output closes (another device chosen, or the program's exit)
    // and cut: shown by the close, each kind once, and not again on the next device.
    struct Case {
        MidiSendFailures met;
        std::vector<QString> shown;
    };
    const Case cases[] = {
        {{67, 0}, {"Error accessing MIDI output device (Cod Err: 467)"}},
        {{0, 67}, {"Error accessing MIDI output device (Cod Err: 267)"}},
        {{67, 68}, {"Error accessing MIDI output device (Cod Err: 467)", "Error accessing MIDI output device (Cod Err: 268)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.met.shortResult * 100 + c.met.longResult);
        MidiOutDev = 0;
        openDevices();
        boxes.clear();
        midi.pendingMicros = 1000000;
        MidiHdr = Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x06, 0xF7});
        MidiTxSysEx();
        const MidiTxMark mark = MidiTxLastMark();
        midi.drainFailures = c.met;
        ASSERT_EQ(MidiOutClose(), 0);
        EXPECT_EQ(boxTexts(), c.shown);
        EXPECT_EQ(MidiShortOk, c.met.shortResult == 0);
        EXPECT_EQ(MidiSysExOk, c.met.longResult == 0);
        // Another device: both permissions back, nothing told again; the data cut by the
        // close stays failed for the transfer that waits for it.
        MidiOutDev = 1;
        ASSERT_EQ(MidiOutOpen(), 0);
        EXPECT_EQ(MidiTxFateOf(mark), c.met.longResult != 0 ? MidiTxFate::Failed : MidiTxFate::Left);
        MidiShortMsg = 0x403C90;
        MidiTxShort();
        MidiTxSysEx();
        EXPECT_EQ(boxTexts(), c.shown);
        EXPECT_TRUE(MidiShortOk);
        EXPECT_TRUE(MidiSysExOk);
        MidiOutClose();
    }
}

TEST_F(MidiFixture, SendsWithTheOutputClosedAreSilent)
{
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    MidiHdr = Bytes({0xF0, 0xF7});
    MidiLogOn = true;
    EXPECT_EQ(MidiTxSysEx(), 0);
    EXPECT_TRUE(midi.log().empty());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(monitor.empty());
}

TEST_F(MidiFixture, TheOutputHasDrainedWhenClosedOrWhenNothingQueuedIsLeft)
{
    EXPECT_TRUE(MidiOutDrained()) << "no output open";
    midi.outputs = {"Arranger"};
    MidiOutCountDevices();
    MidiOutDev = 0;
    ASSERT_EQ(MidiOutOpen(), 0);
    EXPECT_TRUE(MidiOutDrained());
    midi.pendingMicros = 3840000; // a bank dump still leaving
    EXPECT_FALSE(MidiOutDrained());
    midi.pendingMicros = 0;
    EXPECT_TRUE(MidiOutDrained());
}

TEST_F(MidiFixture, TheDataUpToAMarkLeavesOrFailsAndOnlyItsOwnFailureCounts)
{
    MidiHdr = Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x0A, 0xF7});
    EXPECT_FALSE(MidiTxSysExSent()) << "no output open";
    openDevices();
    EXPECT_TRUE(MidiTxSysExSent());
    const MidiTxMark first = MidiTxLastMark();
    midi.pendingMicros = 3840000;
    EXPECT_EQ(MidiTxFateOf(first), MidiTxFate::Leaving);
    midi.pendingMicros = 0;
    EXPECT_EQ(MidiTxFateOf(first), MidiTxFate::Left);

    // A failure of a short message sent after the mark is no failure of the data up to it
    // (the next send, or a watch of that message, shows it).
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    midi.pendingFailures.shortResult = MidiErrNotReady;
    EXPECT_EQ(MidiTxFateOf(first), MidiTxFate::Left);
    EXPECT_TRUE(boxes.shown().empty());
    MidiTxShort();
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 467)"}));

    // A long message failing on its way fails its own mark, shown at once and once, but not
    // the mark of data queued before it.
    boxes.clear();
    midi.pendingMicros = 3840000;
    EXPECT_TRUE(MidiTxSysExSent());
    const MidiTxMark second = MidiTxLastMark();
    EXPECT_GT(second.ticket, first.ticket);
    midi.failLeaving(MidiErrNoDevice);
    EXPECT_EQ(MidiTxFateOf(second), MidiTxFate::Failed);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 268)"}));
    EXPECT_FALSE(MidiSysExOk) << "the sends of that kind stop";
    EXPECT_EQ(MidiTxFateOf(second), MidiTxFate::Failed);
    EXPECT_FALSE(MidiTxSysExSent());
    EXPECT_EQ(boxes.shown().size(), 1u);
    midi.pendingMicros = 0;
    EXPECT_EQ(MidiTxFateOf(first), MidiTxFate::Left);

    // The output closed since: a failure met while it drained fails the data.
    MidiOutClose();
    ASSERT_EQ(MidiOutOpen(), 0);
    boxes.clear();
    EXPECT_TRUE(MidiTxSysExSent());
    const MidiTxMark third = MidiTxLastMark();
    midi.drainFailures.longResult = MidiErrNotReady;
    MidiOutClose();
    EXPECT_EQ(MidiTxFateOf(third), MidiTxFate::Failed);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 267)"}));
    ASSERT_EQ(MidiOutOpen(), 0);
    EXPECT_TRUE(MidiTxSysExSent());
    const MidiTxMark fourth = MidiTxLastMark();
    MidiOutClose();
    EXPECT_EQ(MidiTxFateOf(fourth), MidiTxFate::Left) << "closed after it had all left";

    // The layer refusing the message: shown by the send.
    ASSERT_EQ(MidiOutOpen(), 0);
    boxes.clear();
    midi.queueResults(MidiCall::OutLongMsg, {MidiErrNoMemory});
    EXPECT_FALSE(MidiTxSysExSent());
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 207)"}));
}
