// Mode changes and parameter changes.
#include "midi/midimodes.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "support/midifixture.h"

using namespace v40;
using v40::test::Bytes;
using v40::test::MidiCall;
using v40::test::MidiFixture;

namespace {

struct ModeTest : MidiFixture {
    std::vector<int> shown; // InstrMode at each ModeShow
    size_t sentAtShow = 0;  // messages sent when ModeShow last ran

    void SetUp() override
    {
        MidiFixture::SetUp();
        SetModeShowHook([this] {
            shown.push_back(InstrMode);
            sentAtShow = midi.sent().size();
        });
    }
};

} // namespace

TEST_F(ModeTest, ModeChangesOnTwoGlobalChannels)
{
    openDevices();
    TxModeSongPlay();
    TxModeArrPlay();
    MidiGlobalCh = 5;
    TxModeBsq();
    TxModePrg();
    TxModeGbl();
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{
                               Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x06, 0xF7}),
                               Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x0A, 0xF7}),
                               Bytes({0xF0, 0x42, 0x35, 0x4D, 0x4E, 0x0B, 0xF7}),
                               Bytes({0xF0, 0x42, 0x35, 0x4D, 0x4E, 0x02, 0xF7}),
                               Bytes({0xF0, 0x42, 0x35, 0x4D, 0x4E, 0x04, 0xF7}),
                           }));
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 3, 4, 2}));
    EXPECT_EQ(InstrMode, ModeGlobal);
    EXPECT_FALSE(UsePrgModeChannel);
}

TEST_F(ModeTest, ProgramModeIsSentOnceButAlwaysSelectsTheGlobalChannel)
{
    openDevices();
    TxModePrg();
    UsePrgModeChannel = false;
    TxModePrg();
    EXPECT_EQ(midi.sent().size(), 1u);
    EXPECT_TRUE(UsePrgModeChannel);
    EXPECT_EQ(shown, (std::vector<int>{4}));
}

TEST_F(ModeTest, GlobalModeIsShownBeforeItIsSentOthersAfter)
{
    openDevices();
    TxModeGbl();
    EXPECT_EQ(sentAtShow, 0u);
    EXPECT_EQ(midi.sent().size(), 1u);
    TxModeArrPlay();
    EXPECT_EQ(sentAtShow, 2u);
}

TEST_F(ModeTest, ModeIsRecordedWhenNothingCouldBeSent)
{
    TxModeBsq(); // output closed
    EXPECT_EQ(InstrMode, ModeBackSeq);
    openDevices();
    midi.queueResults(MidiCall::OutLongMsg, {6});
    TxModeSongPlay();
    EXPECT_EQ(InstrMode, ModeSongPlay);
    EXPECT_EQ(shown, (std::vector<int>{3, 1}));
}

TEST_F(ModeTest, SavedModeSentAtStart)
{
    // As the main window sends the saved mode when it loads.
    openDevices();
    for (int saved = 0; saved <= 3; ++saved) {
        midi.clearLog();
        InstrMode = saved;
        TxModeOf(saved);
        EXPECT_EQ(midi.sent(), std::vector<QByteArray>{ModeChangeMsg(InstrModeTab[saved].modeByte)}) << saved;
        EXPECT_EQ(InstrMode, saved);
    }

    // A saved PROGRAM mode is already in force: not sent again, only the global channel is
    // taken for program selects.
    midi.clearLog();
    shown.clear();
    InstrMode = ModeProgram;
    UsePrgModeChannel = false;
    TxModeOf(InstrMode);
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_TRUE(UsePrgModeChannel);
    EXPECT_TRUE(shown.empty());

    // Another saved value sends nothing and changes nothing.
    TxModeOf(5);
    TxModeOf(-1);
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_EQ(InstrMode, ModeProgram);
}

TEST(ParamValueBytes, NegativeZeroAndLargeValues)
{
    struct Case {
        int value;
        bool negative;
        uint8_t lo;
        uint8_t hi;
    };
    const Case cases[] = {
        {0, false, 0x00, 0x00},    {60, false, 0x3C, 0x00},  {127, false, 0x7F, 0x00},
        {128, false, 0x00, 0x01},  {200, false, 0x48, 0x01}, {16383, false, 0x7F, 0x7F},
        {-1, true, 0x7F, 0x7F},    {-11, true, 0x75, 0x7F},  {-128, true, 0x00, 0x7F},
        // Beyond what two data bytes carry: limited to -128..16383.
        {16384, false, 0x7F, 0x7F}, {32767, false, 0x7F, 0x7F}, {-300, true, 0x00, 0x7F},
        // A negative value passed without the flag still gets the negative high byte.
        {-1, false, 0x7F, 0x7F},
    };
    for (const Case& c : cases) {
        const auto [lo, hi] = ParamValueBytes(c.value, c.negative);
        EXPECT_EQ(lo, c.lo) << c.value;
        EXPECT_EQ(hi, c.hi) << c.value;
    }
}

TEST_F(ModeTest, ArrangementParameterChange)
{
    openDevices();
    TxArrParam(2, 60, 0);
    TxArrParam(10, -11, 1);
    EXPECT_TRUE(MidiLogOn);
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{Bytes({0xF0, 0x42, 0x30, 0x4D, 0x41, 0x02, 0x3C, 0x00, 0xF7}),
                                                    Bytes({0xF0, 0x42, 0x30, 0x4D, 0x41, 0x0A, 0x75, 0x7F, 0xF7})}));
    EXPECT_EQ(monitor.back(), midi.sent().back());
}

TEST_F(ModeTest, ProgramParameterChangeIsFollowedByThePause)
{
    openDevices();
    MidiGlobalCh = 2;
    TxPrgParam(0x01, 0x22, 200);
    const QByteArray message = Bytes({0xF0, 0x42, 0x32, 0x4D, 0x60, 0x01, 0x22, 0x48, 0x01, 0xF7});
    EXPECT_EQ(midi.sent(), (std::vector<QByteArray>{message, QByteArray(20, '\0')}));
    EXPECT_EQ(monitor, (std::vector<QByteArray>{{}, message})); // the pause is not shown
    EXPECT_FALSE(MidiLogOn);
    EXPECT_EQ(MidiHdr, message);

    midi.clearLog();
    TxPrgParam(0, 5, -1);
    EXPECT_EQ(midi.sent()[0], Bytes({0xF0, 0x42, 0x32, 0x4D, 0x60, 0x00, 0x05, 0x7F, 0x7F, 0xF7}));
}

TEST_F(ModeTest, ParameterChangesTellWhatTheySetAndAnOscillatorSelectGoesWithItsChange)
{
    openDevices();
    const auto tags = [this] {
        std::vector<MidiValueTag> t;
        for (const auto& r : midi.calls(MidiCall::OutLongMsg))
            t.push_back(r.tag);
        return t;
    };
    // Two changes of one arrangement parameter set one value, each its own unit; another
    // parameter is another value.
    TxArrParam(2, 60, 0);
    TxArrParam(2, 61, 0);
    TxArrParam(3, 61, 0);
    std::vector<MidiValueTag> t = tags();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NE(t[0].key, 0u);
    EXPECT_EQ(t[0].key, t[1].key);
    EXPECT_NE(t[0].unit, t[1].unit);
    EXPECT_NE(t[2].key, t[0].key);

    // A program parameter and its pause: one unit of one value, no oscillator.
    midi.clearLog();
    TxPrgParam(4, 1, 77);
    TxPrgParam(4, 1, 78);
    t = tags();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_NE(t[0].key, 0u);
    EXPECT_EQ(t[1].key, t[0].key);
    EXPECT_EQ(t[1].unit, t[0].unit);
    EXPECT_FALSE(t[0].setsMeaning);
    EXPECT_EQ(t[2].key, t[0].key);
    const uint64_t noOscKey = t[0].key;
    EXPECT_NE(t[2].unit, t[0].unit);

    // The select of oscillator 2 (value 1) and the change right after it: one unit that
    // selects oscillator 2; the change is a value of its own, not the one of no oscillator.
    midi.clearLog();
    TxPrgParam(2, 0, 1);
    TxPrgParam(4, 1, 77);
    t = tags();
    ASSERT_EQ(t.size(), 4u);
    for (const MidiValueTag& tag : t)
        EXPECT_EQ(tag.unit, t[0].unit);
    EXPECT_EQ(t[0].key, 0u) << "the select alone sets nothing replaceable";
    EXPECT_NE(t[2].key, 0u);
    const uint64_t osc2Key = t[2].key;
    midi.clearLog();
    TxPrgParam(4, 1, 77);
    EXPECT_NE(tags()[0].key, osc2Key);

    // Anything queued between the select and the change: the change is not the select's.
    midi.clearLog();
    TxPrgParam(2, 0, 0);
    MidiShortMsg = 0x403C90;
    MidiTxShort();
    TxPrgParam(4, 1, 77);
    t = tags();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_NE(t[2].unit, t[0].unit);
    EXPECT_EQ(t[2].key, noOscKey);

    // The changes that set what others mean say so: the oscillator mode, the effect types
    // and the effect placement of the program, the effect types of the arrangement.
    struct Param {
        int aa;
        int bb;
        bool setsMeaning;
    };
    for (const Param p : {Param{1, 0, true}, Param{16, 0, true}, Param{16, 2, true}, Param{18, 0, true},
                          Param{1, 1, false}, Param{16, 1, false}, Param{17, 1, false}, Param{18, 1, false}}) {
        midi.clearLog();
        TxPrgParam(p.aa, p.bb, 3);
        t = tags();
        ASSERT_EQ(t.size(), 2u);
        EXPECT_NE(t[0].key, 0u);
        EXPECT_EQ(t[0].setsMeaning, p.setsMeaning) << p.aa << " " << p.bb;
    }
    for (const Param p : {Param{6, 0, true}, Param{8, 0, true}, Param{7, 0, false}, Param{2, 0, false}}) {
        midi.clearLog();
        TxArrParam(p.aa, 3, 0);
        EXPECT_EQ(tags().at(0).setsMeaning, p.setsMeaning) << p.aa;
    }
}
