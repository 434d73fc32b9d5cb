// Arrangement and program selection: the bank tables of every list kind, the channel rules
// (list channel, PROGRAM mode, a pick in progress) and what is echoed.
#include "base/arrpick.h"
#include "docs.h"
#include "files/filemagic.h"
#include "midi/midimodes.h"
#include "midi/midiselect.h"
#include "midi/midistate.h"
#include "support/midifixture.h"

#include <vector>

using namespace v40;
using v40::test::Bytes;
using v40::test::Doc;
using v40::test::MidiFixture;
using v40::test::Pattern;

namespace {

constexpr int DocWinChannelPos = 16;
constexpr int KindPrgFile = 21;
constexpr int KindPrgNew = 22;

// The three messages of a select, as the MIDI layer receives them.
std::vector<QByteArray> Select(int channel, int lsb, int program)
{
    return {Bytes({0xB0 | channel, 0x00, 0x00}), Bytes({0xB0 | channel, 0x20, lsb}), Bytes({0xC0 | channel, program})};
}

// A factory bank, drum or percussion list on its own channel.
QByteArray ListDoc(int kind, int channel = 0)
{
    return Doc(kind, QByteArray(1344, ' '), DocWinChannelPos, channel);
}

// A program file whose 64 slots hold named programs, slot 7 a reference to factory program
// LSB 2 / program 5, on the channel kept in its header byte 15.
QByteArray PrgFileDoc(int kind, int channel)
{
    QByteArray image = Pattern(PrgFileSize, 1);
    for (int k = 0; k < 64; ++k)
        image[48 + 172 * k] = 'P';
    image.replace(48 + 172 * 7, 3, Bytes({0x01, 0x02, 0x05}));
    image[15] = static_cast<char>(channel);
    return Doc(kind, image);
}

struct SelectTest : MidiFixture {
    void SetUp() override
    {
        MidiFixture::SetUp();
        openDevices();
    }
};

} // namespace

TEST_F(SelectTest, ArrangementListsByKind)
{
    struct Case {
        int kind;
        int row;
        int lsb;
        int program;
    };
    const std::vector<Case> cases = {
        {2, 0, 0, 0},      {2, 63, 0, 63},  // factory bank A
        {3, 5, 0, 0x45},   {3, 63, 0, 127}, // factory bank B
        {19, 0, 1, 0},     {20, 10, 1, 10}, // arrangement files
        {13, 7, 0, 7},                      // any other kind
    };
    MidiArrangCh = 4;
    MidiLogOn = true;
    for (const Case& c : cases) {
        midi.clearLog();
        EXPECT_TRUE(TxArrSelect(c.row, c.kind));
        EXPECT_EQ(midi.sent(), Select(4, c.lsb, c.program)) << c.kind << " row " << c.row;
        EXPECT_EQ(MidiHdr, Select(4, c.lsb, c.program)[0] + Select(4, c.lsb, c.program)[1]
                               + Select(4, c.lsb, c.program)[2]);
    }
    EXPECT_TRUE(monitor.empty()); // the list window echoes MidiHdr itself
}

TEST_F(SelectTest, ArrangementRowOnChannelZero)
{
    TxArrSelect(5, 3);
    EXPECT_EQ(MidiHdr, Bytes({0xB0, 0x00, 0x00, 0xB0, 0x20, 0x00, 0xC0, 0x45}));
}

TEST_F(SelectTest, ProgramListsByKind)
{
    struct Case {
        const char* list;
        QByteArray doc;
        int row;
        int lsb;
        int program;
    };
    const std::vector<Case> cases = {
        {"bank A", ListDoc(4), 9, 0, 9},
        {"bank B", ListDoc(5), 9, 0, 73},
        {"bank C", ListDoc(6), 63, 1, 63},
        {"bank D", ListDoc(7), 0, 1, 64},
        {"bank E", ListDoc(8), 12, 2, 12},
        {"drum kits", ListDoc(9), 13, 4, 56},
        {"drum kits", ListDoc(9), 10, 4, 64},
        {"percussion kits", ListDoc(10), 15, 4, 73},
        {"program file, program", PrgFileDoc(KindPrgFile, 0), 6, 3, 6},
        {"program file, reference", PrgFileDoc(KindPrgFile, 0), 7, 2, 5},
        {"new program file", PrgFileDoc(KindPrgNew, 0), 63, 3, 63},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrgBankLsbOf(c.doc, c.row), (BankSelect{c.lsb, c.program})) << c.list << " row " << c.row;
        midi.clearLog();
        EXPECT_TRUE(TxPrgSelect(c.doc, c.row)) << c.list;
        EXPECT_EQ(midi.sent(), Select(0, c.lsb, c.program)) << c.list << " row " << c.row;
    }
    // Every kit of both kit lists, against the instrument's numbers.
    const int kitPrograms[16] = {0, 1, 8, 16, 24, 25, 26, 32, 40, 48, 64, 65, 66, 56, 72, 73};
    for (const int kind : {9, 10})
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ(PrgBankLsbOf(ListDoc(kind), r), (BankSelect{4, kitPrograms[r]})) << kind << " row " << r;
}

TEST_F(SelectTest, NoRowOrNoTableSendsNothing)
{
    struct Case {
        const char* what;
        QByteArray doc;
        int row;
    };
    const std::vector<Case> cases = {
        {"bank A row -1", ListDoc(4), -1},
        {"bank E row 64", ListDoc(8), 64},
        {"drum row 16", ListDoc(9), 16},
        {"program file row 64", PrgFileDoc(KindPrgFile, 0), 64},
        {"program file row -1", PrgFileDoc(KindPrgFile, 0), -1},
        {"arrangement list", ListDoc(2), 0},
        {"style file", ListDoc(23), 0},
        {"kind 31", ListDoc(31), 0},
        {"no document", QByteArray(), 0},
    };
    MidiLogOn = true;
    MidiHdr = Bytes({0x66});
    for (const Case& c : cases)
        EXPECT_FALSE(TxPrgSelect(c.doc, c.row)) << c.what;
    EXPECT_FALSE(TxArrSelect(-1, 2));
    EXPECT_FALSE(TxArrSelect(64, 19));
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_TRUE(monitor.empty());
    EXPECT_EQ(MidiHdr, Bytes({0x66}));
}

TEST_F(SelectTest, ProgramSelectIsEchoedWholeAndLeavesTheProgramChange)
{
    MidiLogOn = true;
    EXPECT_TRUE(TxPrgSelect(ListDoc(6, 3), 2));
    EXPECT_EQ(monitor, std::vector<QByteArray>{Bytes({0xB3, 0x00, 0x00, 0xB3, 0x20, 0x01, 0xC3, 0x02})});
    EXPECT_EQ(MidiHdr, Bytes({0xC3, 0x02}));

    // With the output closed nothing is sent, but the bytes are still built and shown.
    MidiOutIsOpen = false;
    midi.clearLog();
    EXPECT_TRUE(TxPrgSelect(ListDoc(9), 0));
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_EQ(monitor.back(), Bytes({0xB0, 0x00, 0x00, 0xB0, 0x20, 0x04, 0xC0, 0x00}));
}

TEST_F(SelectTest, ListChannels)
{
    EXPECT_EQ(PrgSelectChannel(ListDoc(5, 3)), 3);
    EXPECT_EQ(PrgSelectChannel(ListDoc(10, 15)), 15);
    EXPECT_EQ(PrgSelectChannel(ListDoc(9, 16)), 0); // a damaged channel falls back to 1
    EXPECT_EQ(PrgSelectChannel(PrgFileDoc(KindPrgFile, 7)), 7);
    EXPECT_EQ(PrgSelectChannel(PrgFileDoc(KindPrgNew, 0)), 0);
    // A program file keeps its channel in its image, not in the header.
    EXPECT_EQ(PrgSelectChannel(Doc(KindPrgFile, Pattern(PrgFileSize).replace(15, 1, Bytes({9})), DocWinChannelPos, 4)), 9);
    TxPrgSelect(PrgFileDoc(KindPrgFile, 7), 7);
    EXPECT_EQ(midi.sent(), Select(7, 2, 5));
}

TEST_F(SelectTest, ProgramModeUsesTheGlobalChannelUntilAnotherMode)
{
    MidiGlobalCh = 2;
    const QByteArray bankC = ListDoc(6, 5);
    TxModePrg();
    EXPECT_EQ(PrgSelectChannel(bankC), 2);
    midi.clearLog();
    TxPrgSelect(bankC, 1);
    EXPECT_EQ(midi.sent(), Select(2, 1, 1));

    // The program-file window's channel box turns the global channel off.
    UsePrgModeChannel = false;
    EXPECT_EQ(PrgSelectChannel(bankC), 5);
    TxModePrg(); // already in PROGRAM: nothing sent, the global channel is back
    EXPECT_EQ(PrgSelectChannel(bankC), 2);
    TxModeArrPlay();
    EXPECT_EQ(PrgSelectChannel(bankC), 5);

    // The switch alone does not do it: the instrument must be in PROGRAM mode.
    UsePrgModeChannel = true;
    EXPECT_EQ(PrgSelectChannel(bankC), 5);
}

TEST_F(SelectTest, PickInProgressUsesThePartChannel)
{
    for (int row = 0; row < MidiChanCount; ++row)
        MidiChanTab[row] = row + 2; // every setting its own channel
    const QByteArray drums = ListDoc(9, 1);
    struct Case {
        int field;
        int channel;
    };
    const std::vector<Case> parts = {
        {2, MidiDrumCh},   {4, MidiPercCh},    {6, MidiBassCh},     {8, MidiAcc1Ch},  {10, MidiAcc2Ch},
        {12, MidiAcc3Ch},  {14, MidiUpper1Ch}, {16, MidiUpper2Ch},  {18, MidiLowerCh},
    };
    PickPrg = true;
    for (const Case& c : parts) {
        ArrPartSel = {};
        ArrPartSel[c.field] = 1;
        EXPECT_EQ(PrgSelectChannel(drums), c.channel) << "field " << c.field;
    }

    // Also in PROGRAM mode.
    TxModePrg();
    ArrPartSel = {};
    ArrPartSel[6] = 1;
    midi.clearLog();
    TxPrgSelect(drums, 13);
    EXPECT_EQ(midi.sent(), Select(MidiBassCh, 4, 56));

    // The name, style or a bank field highlighted keeps the channel of the other rules.
    for (const int field : {0, 1, 3, 17}) {
        ArrPartSel = {};
        ArrPartSel[field] = 1;
        EXPECT_EQ(PrgSelectChannel(drums), MidiGlobalCh) << "field " << field;
    }
    ArrPartSel = {};
    EXPECT_EQ(PrgSelectChannel(drums), MidiGlobalCh);

    // Only the first highlighted field counts: a bank field before a program field keeps the
    // channel, and of two program fields the lower one gives it.
    ArrPartSel = {};
    ArrPartSel[3] = 1;
    ArrPartSel[6] = 1;
    EXPECT_EQ(PrgSelectChannel(drums), MidiGlobalCh);
    ArrPartSel = {};
    ArrPartSel[6] = 1;
    ArrPartSel[18] = 1;
    EXPECT_EQ(PrgSelectChannel(drums), MidiBassCh);

    // Without an armed pick the highlight does not count.
    PickPrg = false;
    ArrPartSel[6] = 1;
    TxModeArrPlay();
    EXPECT_EQ(PrgSelectChannel(drums), 1);
}
