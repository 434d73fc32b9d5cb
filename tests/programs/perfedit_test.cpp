// The performance editor's rows without a window: steps, limits, the DOUBLE rule, the signed
// row, EFFECTS BALANCE, reset and refresh, with the messages they send while the program
// editor is closed; and the multisample list's pages.
#include "base/winstate.h"
#include "files/prgrecord.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "programs/mslist.h"
#include "programs/perfedit.h"
#include "programs/prgedit.h"
#include "support/midifixture.h"

#include <map>
#include <optional>

using namespace v40;

namespace {

using Msgs = std::vector<QByteArray>;

// One value sent: the oscillator selected before it (0 none), the parameter and the value.
struct Sent {
    // Oscillator selected before the value; Messages turns a nonzero osc into a select of osc - 1,
    // so 1 selects 0 and 2 selects 1.
    int osc;
    int a;
    int b;
    int v;
};

// The value is split into two data bytes: the low seven bits, then 0x7F for a negative value or v
// / 128 otherwise. For example, 97 gives 97, 0, and -1 gives 0x7F, 0x7F.
QByteArray Param(int a, int b, int v)
{
    return test::Bytes({0xF0, 0x42, 0x30, 0x4D, 0x60, a, b, v & 0x7F, v < 0 ? 0x7F : v / 128, 0xF7});
}

// The messages of these values, each parameter change followed by its pause.
Msgs Messages(const std::vector<Sent>& values)
{
    // For {1, 4, 1, 2} the list holds four entries: the select Param(2, 0, 0), a pause, Param(4,
    // 1, 2) and another pause. The pause after a select is expected as well as the one after the
    // value.
    Msgs out;
    for (const Sent& s : values) {
        if (s.osc != 0) {
            out.push_back(Param(2, 0, s.osc - 1));
            out.push_back(QByteArray(20, '\0'));
        }
        out.push_back(Param(s.a, s.b, s.v));
        out.push_back(QByteArray(20, '\0'));
    }
    return out;
}

struct PerfRows : test::MidiFixture {
    void SetUp() override
    {
        MidiFixture::SetUp();
        openDevices();
        // Starting in ARR PLAY lets each case check that clicking a row leaves InstrMode
        // unchanged.
        InstrMode = ModeArrPlay;
        PrgEditOpen = PerfEditOpen = false;
        PrgEditChanged = false;
        PerfRowStates = {};
    }
    void TearDown() override
    {
        // Puts back a buffer of spaces and oscillator 1, so a later test never starts from this
        // test's program or selection.
        PrgEditBuf = QByteArray(PrgEditBufLen, ' ');
        PrgEditChanged = false;
        PerfRowStates = {};
        CurOsc = 1;
        MidiFixture::TearDown();
    }

    // A program with these record bytes loaded into the buffer, its values recorded as
    // loaded and the rows refreshed.
    void Load(bool dbl, const std::map<int, int>& bytes)
    {
        PrgRecord r;
        r.setName("Perf Test       ");
        r.setU8(static_cast<int>(PrgField::OscMode), dbl ? 1 : 0);
        // The entries are written after the oscillator mode byte, so an entry at that same offset
        // overrides the dbl flag.
        for (const auto& [offset, value] : bytes)
            r.setU8(offset, value);
        // Only the first PrgRecord::Size bytes hold the record. The rest of the buffer is padded
        // with spaces to PrgEditBufLen.
        PrgEditBuf = r.bytes() + QByteArray(PrgEditBufLen - PrgRecord::Size, ' ');
        // PerfOrigValues gets each slot's loaded byte for both oscillators, read through
        // PerfOrigByte. These are the values that Reset sends again after any number of steps.
        for (int slot = 0; slot < PerfSlotCount; ++slot)
            for (int osc = 0; osc < 2; ++osc)
                PerfOrigValues[slot][osc] = r.u8(PerfOrigByte[slot][osc]);
        PerfRowsShowLoaded();
    }
    // The cast reads the byte as 0..255. Without it, a signed char would turn a stored 250 into
    // -6.
    static int Buf(int offset) { return static_cast<uint8_t>(PrgEditBuf[offset]); }
    static void Clicks(int row, const std::string& clicks)
    {
        // Any character other than '+' or '-' resets the row, so 'r' is only a convention of the
        // cases.
        for (char c : clicks) {
            if (c == '+')
                PerfStepUp(row);
            else if (c == '-')
                PerfStepDown(row);
            else
                PerfParamReset(row);
        }
    }
};

struct Case {
    const char* what;
    int row;
    bool dbl;
    std::map<int, int> bytes;
    std::string clicks; // '+', '-', 'r' (Reset)
    // std::nullopt skips the message check, which the ten-step cases use.
    std::optional<std::vector<Sent>> sent;
    std::map<int, int> after;
    // The net steps since load or reset: +1 for each +, -1 for each -, and 0 after Reset. In the
    // cases, reaching 10 or -10 turns the matching button off.
    int label;
    // The first flag is the + button and the second is the - button. For example, "+ off" is
    // {false, true}.
    PerfButtons buttons;
};

} // namespace

TEST_F(PerfRows, StepsLimitsDoubleAndReset)
{
    // Ten steps of 5 from 30 end at 80, inside the value range, so only the label limit can turn +
    // off.
    std::string tenUp(10, '+');
    // Each case loads a program, clicks one row and checks the messages, the buffer bytes, the
    // row's label and its buttons. On the signed row, a stored byte above 156 is negative: 250 is
    // -6, and one + sends -6+5 = -1 and stores 256-1 = 255. On row 7, one + moves 145 and 146 from
    // 95 to 100 and 147 and 148 from 40 to 45; its messages carry oscillator 0, so no select goes
    // before them.
    const std::vector<Case> cases = {
        {"VDF CUTOFF at 7: - gives 2 and turns - off", 1, false, {{58, 7}}, "-", std::vector<Sent>{{1, 4, 1, 2}},
         {{58, 2}}, -1, {true, false}},
        {"then + gives 7 and turns - on again", 1, false, {{58, 7}}, "-+",
         std::vector<Sent>{{1, 4, 1, 2}, {1, 4, 1, 7}}, {{58, 7}}, 0, {true, true}},
        {"VDF EG INTENSITY steps by 3: from 94 + gives 97 and turns + off", 2, false, {{61, 94}}, "+",
         std::vector<Sent>{{1, 4, 2, 97}}, {{61, 97}}, 1, {false, true}},
        {"EFFECTS BALANCE at 95: + gives 100, both balances, no select in DOUBLE mode", 7, true,
         {{145, 95}, {146, 95}, {147, 40}, {148, 40}}, "+", std::vector<Sent>{{0, 19, 7, 100}, {0, 20, 7, 45}},
         {{145, 100}, {146, 100}, {147, 45}, {148, 45}}, 1, {false, true}},
        {"VELOCITY SENSITIVITY: stored 250 (-6), + sends -1 and stores 255", 6, false, {{64, 250}, {76, 10}}, "+",
         std::vector<Sent>{{1, 7, 1, -1}, {1, 10, 1, 15}}, {{64, 255}, {76, 15}}, 1, {true, true}},
        {"the next + sends 4 and stores 4", 6, false, {{64, 250}, {76, 10}}, "++",
         std::vector<Sent>{{1, 7, 1, -1}, {1, 10, 1, 15}, {1, 7, 1, 4}, {1, 10, 1, 20}}, {{64, 4}, {76, 20}}, 2,
         {true, true}},
        {"the signed row's lower limit is -94", 6, false, {{64, 256 - 90}, {76, 0}}, "-",
         std::vector<Sent>{{1, 7, 1, -95}, {1, 10, 1, -5}}, {{64, 256 - 95}, {76, 256 - 5}}, -1, {true, false}},
        {"a byte 100..156 of the signed row is positive", 6, false, {{64, 156}, {76, 0}}, "", std::vector<Sent>{},
         {{64, 156}}, 0, {false, true}},
        {"VDA LEVEL loaded at 98 opens with + off", 5, false, {{73, 98}}, "", std::vector<Sent>{}, {{73, 98}}, 0,
         {false, true}},
        {"a value loaded below the lower limit opens with - off", 0, false, {{53, 4}}, "", std::vector<Sent>{},
         {{53, 4}}, 0, {true, false}},
        {"single mode moves oscillator 1 alone", 1, false, {{58, 20}, {105, 60}}, "+",
         std::vector<Sent>{{1, 4, 1, 25}}, {{58, 25}, {105, 60}}, 1, {true, true}},
        {"DOUBLE mode moves both, each from its own value", 1, true, {{58, 20}, {105, 60}}, "+",
         std::vector<Sent>{{1, 4, 1, 25}, {2, 4, 1, 65}}, {{58, 25}, {105, 65}}, 1, {true, true}},
        {"oscillator mode And 3 decides DOUBLE", 0, false, {{18, 5}, {53, 20}, {100, 30}}, "+",
         std::vector<Sent>{{1, 11, 2, 25}, {2, 11, 2, 35}}, {{53, 25}, {100, 35}}, 1, {true, true}},
        {"RELEASE TIME in DOUBLE mode: both release times of both oscillators add up", 4, true,
         {{71, 10}, {118, 20}, {85, 30}, {132, 40}}, "++",
         std::vector<Sent>{{1, 5, 6, 15}, {2, 5, 6, 25}, {1, 8, 7, 35}, {2, 8, 7, 45}, {1, 5, 6, 20}, {2, 5, 6, 30},
                           {1, 8, 7, 40}, {2, 8, 7, 50}},
         {{71, 20}, {118, 30}, {85, 40}, {132, 50}}, 2, {true, true}},
        {"ATTACK TIME", 3, false, {{79, 50}}, "-", std::vector<Sent>{{1, 8, 1, 45}}, {{79, 45}}, -1, {true, true}},
        {"VIBRATO INTENSITY", 0, false, {{53, 50}}, "+", std::vector<Sent>{{1, 11, 2, 55}}, {{53, 55}}, 1,
         {true, true}},
        {"in DOUBLE mode the last oscillator's test stands", 1, true, {{58, 92}, {105, 10}}, "+",
         std::vector<Sent>{{1, 4, 1, 97}, {2, 4, 1, 15}}, {{58, 97}, {105, 15}}, 1, {false, true}},
        {"the label reaching 10 turns + off", 0, false, {{53, 30}}, tenUp, std::nullopt, {{53, 80}}, 10,
         {false, true}},
        {"one - turns it on again and shows 9", 0, false, {{53, 30}}, tenUp + "-", std::nullopt, {{53, 75}}, 9,
         {true, true}},
        {"the label reaching -10 turns - off", 0, false, {{53, 90}}, std::string(10, '-'), std::nullopt,
         {{53, 40}}, -10, {true, false}},
        {"Reset of a row at 0 still sends the loaded value", 1, false, {{58, 50}}, "r",
         std::vector<Sent>{{1, 4, 1, 50}}, {{58, 50}}, 0, {true, true}},
        {"Reset puts back the loaded value after steps", 1, false, {{58, 50}}, "+++r",
         std::vector<Sent>{{1, 4, 1, 55}, {1, 4, 1, 60}, {1, 4, 1, 65}, {1, 4, 1, 50}}, {{58, 50}}, 0,
         {true, true}},
        {"Reset of the limit row turns its button back on for a value within", 2, false, {{61, 94}}, "+r",
         std::vector<Sent>{{1, 4, 2, 97}, {1, 4, 2, 94}}, {{61, 94}}, 0, {true, true}},
        {"Reset of EFFECTS BALANCE: FX 1 and FX 2 each to its own loaded balance", 7, false,
         {{145, 30}, {146, 31}, {147, 70}, {148, 71}}, "++r",
         std::vector<Sent>{{0, 19, 7, 35}, {0, 20, 7, 75}, {0, 19, 7, 40}, {0, 20, 7, 80}, {0, 19, 7, 30},
                           {0, 20, 7, 70}},
         {{145, 30}, {146, 30}, {147, 70}, {148, 70}}, 0, {true, true}},
        {"Reset of the signed row sends the loaded negative values", 6, true,
         {{64, 256 - 20}, {111, 10}, {76, 256 - 99}, {123, 0}}, "+r",
         std::vector<Sent>{{1, 7, 1, -15}, {2, 7, 1, 15}, {1, 10, 1, -94}, {2, 10, 1, 5}, {1, 7, 1, -20},
                           {2, 7, 1, 10}, {1, 10, 1, -99}, {2, 10, 1, 0}},
         {{64, 256 - 20}, {111, 10}, {76, 256 - 99}, {123, 0}}, 0, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.dbl, c.bytes);
        // Load clears this flag first, so the check below sees only the clicks. A case with no
        // clicks therefore also shows that loading leaves the flag false.
        PrgEditChanged = false;
        midi.clearLog();
        Clicks(c.row, c.clicks);
        if (c.sent) {
            EXPECT_EQ(midi.sent(), Messages(*c.sent));
        }
        for (const auto& [offset, value] : c.after)
            EXPECT_EQ(Buf(offset), value) << "record byte " << offset;
        EXPECT_EQ(PerfRowStates[c.row].label, c.label);
        EXPECT_EQ(PerfRowStates[c.row].buttons, c.buttons);
        // Every click, Reset included, marks the program as changed.
        EXPECT_EQ(PrgEditChanged, !c.clicks.empty());
        EXPECT_EQ(InstrMode, ModeArrPlay) << "a step sends no mode change";
    }
}

TEST_F(PerfRows, RefreshShowsTheLoadedValuesAndSendsNothing)
{
    // A DOUBLE program, so each step on row 1 moves bytes 58 and 105 together.
    Load(true, {{58, 50}, {105, 50}, {61, 2}, {108, 50}, {73, 98}, {120, 50}});
    // Row 1 goes from 50 to 65 on both oscillators, and row 2 moves byte 61 up one step.
    Clicks(1, "+++");
    Clicks(2, "+");
    PrgEditChanged = false;
    midi.clearLog();
    const QByteArray before = PrgEditBuf;
    // Refreshing clears every label and last value to 0 but keeps the stepped bytes in the buffer.
    PerfRowsShowLoaded();
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_EQ(PrgEditBuf, before) << "the buffer keeps the steps";
    EXPECT_FALSE(PrgEditChanged);
    for (int row = 0; row < PerfRowCount; ++row) {
        EXPECT_EQ(PerfRowStates[row].label, 0);
        EXPECT_EQ(PerfRowStates[row].last, 0);
    }
    EXPECT_EQ(PerfRowStates[1].buttons, (PerfButtons{true, true}));
    // The buttons follow the buffer's values. Row 2 keeps - off, and row 5 (byte 73 at 98) keeps +
    // off.
    EXPECT_EQ(PerfRowStates[2].buttons, (PerfButtons{true, false}));
    EXPECT_EQ(PerfRowStates[5].buttons, (PerfButtons{false, true}));
    // The next step goes on from the buffer, not from the loaded value.
    midi.clearLog();
    Clicks(1, "+");
    // 65 + 5 = 70 on each oscillator. Stepping from the loaded 50 would have given 55.
    EXPECT_EQ(Buf(58), 70);
    EXPECT_EQ(Buf(105), 70);
}

TEST_F(PerfRows, ResetAllResetsRowsZeroToSevenInOrder)
{
    // Each row's bytes hold distinct values, so the order of the messages shows the order of the
    // rows.
    Load(false, {{53, 1}, {58, 2}, {61, 3}, {79, 4}, {71, 5}, {85, 6}, {73, 7}, {64, 8}, {76, 9},
                 {145, 10}, {146, 10}, {147, 11}, {148, 11}});
    midi.clearLog();
    PerfParamResetAll();
    // In a single-oscillator program every row selects oscillator 1. Rows 4, 6 and 7 send two
    // values each, and row 7's values carry no select. That makes eleven messages in all.
    EXPECT_EQ(midi.sent(), Messages({{1, 11, 2, 1}, {1, 4, 1, 2}, {1, 4, 2, 3}, {1, 8, 1, 4}, {1, 5, 6, 5},
                                     {1, 8, 7, 6}, {1, 2, 2, 7}, {1, 7, 1, 8}, {1, 10, 1, 9}, {0, 19, 7, 10},
                                     {0, 20, 7, 11}}));
    EXPECT_TRUE(PrgEditChanged);
    // Oscillator 1 is still selected after the reset.
    EXPECT_EQ(CurOsc, 1);
}

TEST(PerfRowUpdate, OutOfRangeRowsGiveNothing)
{
    // Row -1 and row PerfRowCount lie just outside each end of the row range.
    EXPECT_TRUE(PerfRowUpdate(-1, PerfMode::Step, 1, 0, PrgEditBuf, PerfOrigValues, {}).values.empty());
    EXPECT_TRUE(PerfRowUpdate(PerfRowCount, PerfMode::Step, 1, 0, PrgEditBuf, PerfOrigValues, {}).values.empty());
}

TEST(MsList, PagesOfTheMultisamples)
{
    struct Entry {
        int e;
        int page;
        int row;
    };
    // The pages hold 105 entries each. For example, 212 = 2·105 + 2 is page 2, row 2, and 419 is
    // page 3, row 104. The last page runs from 420 to 518, and -1 and 519 give -1 for both the
    // page and the row.
    for (const Entry& x : std::vector<Entry>{{0, 0, 0}, {104, 0, 104}, {105, 1, 0}, {212, 2, 2}, {419, 3, 104},
                                             {420, 4, 0}, {518, 4, 98}, {-1, -1, -1}, {519, -1, -1}}) {
        SCOPED_TRACE(x.e);
        EXPECT_EQ(MsPageOf(x.e), x.page);
        EXPECT_EQ(MsRowOf(x.e), x.row);
        // The round trip back to the entry is checked only for entries that lie on a page.
        if (x.page >= 0) {
            EXPECT_EQ(MsEntryOf(x.page, x.row), x.e);
        }
    }
    EXPECT_EQ(MsEntryOf(4, 99), -1) << "the last page has 99 rows";
    EXPECT_EQ(MsEntryOf(5, 0), -1);
    EXPECT_EQ(MsEntryOf(0, -1), -1);
    EXPECT_EQ(MsPageSize(0), 105);
    EXPECT_EQ(MsPageSize(4), 99);
    const QStringList captions = {MsPageCaption(0), MsPageCaption(1), MsPageCaption(2), MsPageCaption(3),
                                  MsPageCaption(4)};
    // Each caption is the page's first and last entry as three digits.
    EXPECT_EQ(captions, (QStringList{"000-104", "105-209", "210-314", "315-419", "420-518"}));
}

TEST(MsList, TheDesignFromTheLetterA)
{
    struct Case {
        QSize letter;
        int pageTop;
        QRect list;
        QSize tab;
    };
    // Worked numbers: 75·135 = 10125, and 21.9·225 = 4927.5 is truncated to 4927. The tab adds
    // 10125·0.024 = 243 and 4927·0.03 = 147.81, cut to 147. With a 120-wide letter the list is
    // 9000 by 4270, and the margins are 216 and 128.
    const Case cases[] = {
        // 75 letters by 21.9 lines at Left 60, Top 250; margins of 2.4 % and 3 %.
        {{135, 225}, 0, {60, 250, 10125, 4927}, {10125 + 60 + 243, 4927 + 250 + 147}},
        {{135, 225}, 190, {60, 250, 10125, 4927}, {10428, 5324}},
        // Tabs reaching below Top 250: the list 60 under the page area's top.
        {{135, 225}, 390, {60, 450, 10125, 4927}, {10428, 4927 + 450 + 147}},
        {{120, 195}, 0, {60, 250, 9000, 4270}, {9000 + 60 + 216, 4270 + 250 + 128}},
    };
    for (const Case& c : cases) {
        const MsListDesign d = MsListDesignMake(c.letter, c.pageTop);
        EXPECT_EQ(d.list, c.list) << c.letter.width() << " " << c.pageTop;
        EXPECT_EQ(d.tab, c.tab) << c.letter.width() << " " << c.pageTop;
    }
}
