// The dumps, byte for byte on small synthetic documents, and what their senders send.
#include "base/messages.h"
#include "docs.h"
#include "files/windoc.h"
#include "midi/mididevices.h"
#include "midi/mididumps.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "support/midifixture.h"

#include <vector>

using namespace v40;
using v40::test::Bytes;
using v40::test::Doc;
using v40::test::MidiCall;
using v40::test::MidiFixture;
using v40::test::Pattern;
using v40::test::Unpack7;

namespace {

// Kind codes that Doc writes into the documents for each dump type.
constexpr int KindArrFile = 19;
constexpr int KindPrgFile = 21;
constexpr int KindStyFile = 23;
constexpr int KindStyNew = 24;
constexpr int KindGblFile = 25;
constexpr int KindBsqFile = 26;
// Header character 19: 1 for a .pgg program document.
constexpr int PggFlagPos = 19;
// The 19 list cells in front of a style document's block.
constexpr int StyCellsSize = 19 * 21;
// An arrangement document: arrangement image, list cells, program image, then the block.
constexpr int ArrDocBeforeBlock = 42622 - 270;

// Every dump test starts with the devices open so the senders can reach the MIDI layer.
struct DumpTest : MidiFixture {
    void SetUp() override
    {
        MidiFixture::SetUp();
        openDevices();
    }
    // The function code and body of a framed message, after checking the frame.
    static QByteArray bodyOf(const QByteArray& message, int func, int globalCh = 0)
    {
        // A frame is five head bytes plus the closing 0xF7; the third byte is 0x30 with the global
        // channel in its low bits, so channel 6 gives 0x36.
        EXPECT_GE(message.size(), 6);
        EXPECT_EQ(message.left(5), Bytes({0xF0, 0x42, 0x30 | globalCh, 0x4D, func}));
        EXPECT_EQ(static_cast<uint8_t>(message.back()), 0xF7);
        // The body is everything between the five-byte head and the final byte.
        return message.mid(5, message.size() - 6);
    }
};

// A bare style block: the 224-byte header (carried bytes as a pattern, the lengths of
// StyLenTab at 24 + 4k little-endian) and the styles' data back to back.
QByteArray StyleBlock(const std::vector<int>& lengths)
{
    // Header bytes not overwritten below, including the two upper bytes of each four-byte length
    // slot, keep the pattern.
    QByteArray header = Pattern(224, 5);
    int total = 0;
    for (int k = 0; k < 16; ++k) {
        // Lengths past the vector are written as zero, which the refusal cases use as an absent
        // style.
        const int length = k < static_cast<int>(lengths.size()) ? lengths[k] : 0;
        header[24 + 4 * k] = static_cast<char>(length & 0xFF);
        // Only two bytes are stored, so lengths above 65535 would lose their upper bits; the
        // lengths used here stay at or under 40000.
        header[25 + 4 * k] = static_cast<char>(length >> 8);
        total += length;
    }
    // Style data follows the header in order, so style k starts at 224 plus the sum of the earlier
    // lengths.
    return header + Pattern(total, 9);
}

QByteArray StyDoc(const std::vector<int>& lengths, int kind = KindStyFile)
{
    // The list cells are zeros, and the block begins right after them.
    return Doc(kind, QByteArray(StyCellsSize, '\0') + StyleBlock(lengths));
}

QByteArray ArrDocWithBlock(const std::vector<int>& lengths)
{
    return Doc(KindArrFile, Pattern(ArrDocBeforeBlock, 2) + StyleBlock(lengths));
}

} // namespace

TEST_F(DumpTest, ArrangementBankOfEmptyRecords)
{
    // An arrangement image of zeros with only the magic at its start.
    QByteArray image(ArrFileSize, '\0');
    image.replace(0, 8, ArrMagic);
    EXPECT_TRUE(TxArrBank(Doc(KindArrFile, image)));
    // 10496 record bytes pack seven to eight: 1499 full groups give 11992 bytes and the 3 left
    // over take 4 more, 11996; zeros pack to zeros, and the frame adds 6 for 12002.
    const QByteArray expected = Bytes({0xF0, 0x42, 0x30, 0x4D, 0x64}) + QByteArray(11996, '\0') + Bytes({0xF7});
    // TxArrBank leaves the message it built in MidiHdr as well as sending it.
    EXPECT_EQ(MidiHdr, expected);
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{expected});
}

TEST_F(DumpTest, ArrangementBankTakesTheRecordsOnly)
{
    MidiGlobalCh = 6;
    const QByteArray image = Pattern(ArrFileSize, 1);
    // Whatever follows the image in the document (list cells, companion files) stays out.
    const auto message = ArrBankDumpMsg(Doc(KindArrFile, image + Pattern(1344, 4)));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->size(), 12002);
    // Only the 10496 record bytes starting at offset 32 go out.
    EXPECT_EQ(Unpack7(bodyOf(*message, 0x64, 6)), image.mid(32, 10496));
}

TEST_F(DumpTest, ProgramBankZeroesEveryReference)
{
    QByteArray image = Pattern(PrgFileSize, 3);
    // Program records are 172 bytes each from offset 48; 64 of them make the 11008 bytes sent.
    auto recordStart = [](int k) { return 48 + 172 * k; };
    for (int k = 0; k < 64; ++k)
        image[recordStart(k)] = 'A'; // named programs
    for (const int k : {0, 3, 63})
        image[recordStart(k)] = 1; // program references
    image[recordStart(5)] = 2;     // an ordinary program
    // A record whose first byte is 1 is a reference, and the dump sends its first 20 bytes as
    // zeros; record 5, starting with 2, is sent unchanged.
    QByteArray expected = image.mid(48, 11008);
    for (const int k : {0, 3, 63})
        expected.replace(172 * k, 20, QByteArray(20, '\0'));
    // The 2104 bytes at 23096 follow the records in the body.
    const QByteArray extra = image.mid(23096, 2104);

    // A .pgg document, and a .prg one ("KORG") whose slots hold references all the same.
    for (const int pggFlag : {1, 0}) {
        SCOPED_TRACE(pggFlag);
        const auto message = PrgBankDumpMsg(Doc(KindPrgFile, image, PggFlagPos, pggFlag));
        ASSERT_TRUE(message);
        // 13112 bytes pack to 1873 groups of eight plus 2 for the last byte, 14986, and the frame
        // adds 6.
        EXPECT_EQ(message->size(), 14992);
        EXPECT_EQ(Unpack7(bodyOf(*message, 0x4C)), expected + extra);
    }

    // The pgg flag does not change what TxPrgBank sends.
    EXPECT_TRUE(TxPrgBank(Doc(KindPrgFile, image, PggFlagPos, 0)));
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{*PrgBankDumpMsg(Doc(KindPrgFile, image, PggFlagPos, 1))});
}

TEST_F(DumpTest, DocumentsWithoutTheirDataAreRefused)
{
    // MidiHdr is preset to show that a refused document leaves it untouched.
    MidiHdr = Bytes({0x11, 0x22});
    // Each image is one byte short of what its dump reads, or there is no document at all.
    EXPECT_FALSE(TxArrBank(Doc(KindArrFile, Pattern(ArrFileSize - 1))));
    EXPECT_FALSE(TxPrgBank(Doc(KindPrgFile, Pattern(23096 + 2104 - 1))));
    EXPECT_FALSE(TxGblDump(Doc(KindGblFile, Pattern(446))));
    EXPECT_FALSE(TxArrBank({}));
    EXPECT_FALSE(TxPrgBank({}));
    EXPECT_EQ(MidiHdr, Bytes({0x11, 0x22}));
    EXPECT_TRUE(midi.sent().empty());
}

TEST_F(DumpTest, StyleGroupWithSmallLengths)
{
    const QByteArray doc = StyDoc({3, 5, 2, 4});
    const auto message = StyGrpDumpMsg(doc, 0);
    ASSERT_TRUE(message);
    // Each style gets six bytes: offset low, 0x00, offset high, 0x80, then length low and high;
    // offsets start at 24, past this header, and grow by each length: 24, 27, 32, 34.
    const QByteArray header = Bytes({0x18, 0x00, 0x00, 0x80, 0x03, 0x00, 0x1B, 0x00, 0x00, 0x80, 0x05, 0x00,
                                     0x20, 0x00, 0x00, 0x80, 0x02, 0x00, 0x22, 0x00, 0x00, 0x80, 0x04, 0x00});
    // The data starts after the block's 224-byte header at document offset 669 and covers 3+5+2+4
    // = 14 bytes.
    const QByteArray data = doc.mid(670 - 1 + 224, 14);
    EXPECT_EQ(message->size(), 6 + 38 + 6); // 38 bytes pack to 5 full groups of 8 and 3 + 1
    EXPECT_EQ(Unpack7(bodyOf(*message, 0x65)), header + data);
}

TEST_F(DumpTest, StyleGroupOfFourFullStylesInAnArrangementDocument)
{
    // Group 1 of the companion block: its data follows the four styles of group 0.
    const QByteArray doc = ArrDocWithBlock(std::vector<int>(8, 1176));
    const auto message = StyGrpDumpMsg(doc, 1);
    ASSERT_TRUE(message);
    // The second offset 0x04B0 is 1200, that is 24 plus 1176, and each length is 0x0498, 1176.
    const QByteArray header = Bytes({0x18, 0x00, 0x00, 0x81, 0x98, 0x04, 0xB0, 0x00, 0x04, 0x81, 0x98, 0x04,
                                     0x48, 0x00, 0x09, 0x81, 0x98, 0x04, 0xE0, 0x00, 0x0D, 0x81, 0x98, 0x04});
    const QByteArray body = bodyOf(*message, 0x65);
    // 24 plus 4704 bytes is 4728, which packs to 675 groups of eight plus 4, 5404.
    EXPECT_EQ(body.size(), 5404);
    // Group 1's data skips the four styles of group 0, 4 x 1176 bytes past the block header.
    EXPECT_EQ(Unpack7(body), header + doc.mid(42623 - 1 + 224 + 4 * 1176, 4 * 1176));
}

TEST_F(DumpTest, StyleGroupTwoStartsAfterEightStyles)
{
    // A new style window (kind 24) keeps its block where a style file window does.
    for (const int kind : {KindStyFile, KindStyNew}) {
        const QByteArray doc = StyDoc({10, 20, 30, 40, 50, 60, 70, 80, 5, 6, 7, 8}, kind);
        const auto message = StyGrpDumpMsg(doc, 2);
        ASSERT_TRUE(message) << kind;
        // The first eight styles total 360 bytes, so group 2 starts there and carries 5+6+7+8 = 26
        // bytes; the 24 header bytes are skipped.
        EXPECT_EQ(Unpack7(bodyOf(*message, 0x65)).mid(24), doc.mid(670 - 1 + 224 + 360, 26)) << kind;
    }
}

TEST_F(DumpTest, StyleLengthsAreUnsignedAndOffsetsMayReach65535)
{
    const auto large = StyGrpDumpMsg(StyDoc({40000, 1, 1, 1}), 0);
    ASSERT_TRUE(large);
    // 40000 = 9C40h; the second offset 40024 = 9C58h.
    EXPECT_EQ(Unpack7(bodyOf(*large, 0x65)).left(12),
              Bytes({0x18, 0x00, 0x00, 0x80, 0x40, 0x9C, 0x58, 0x00, 0x9C, 0x80, 0x01, 0x00}));

    // 30000 + 30000 + 5511 puts the fourth offset at 24 + 65511 = 65535, which is still accepted
    // and shows as FF 00 FF.
    const auto highest = StyGrpDumpMsg(StyDoc({30000, 30000, 5511, 1}), 0);
    ASSERT_TRUE(highest);
    EXPECT_EQ(Unpack7(bodyOf(*highest, 0x65)).mid(18, 6), Bytes({0xFF, 0x00, 0xFF, 0x80, 0x01, 0x00}));
}

TEST_F(DumpTest, StyleGroupsThatCannotGoOutAreRefused)
{
    struct Case {
        const char* what;
        QByteArray doc;
        int g;
    };
    // Sixteen styles of 30 bytes make every group from 0 to 3 sendable, the baseline that the
    // cases break.
    const QByteArray good = StyDoc(std::vector<int>(16, 30));
    const std::vector<Case> cases = {
        {"third style absent", StyDoc({30, 30, 0, 30}), 0},
        {"group without styles", StyDoc({30, 30, 30, 30}), 1},
        {"group -1", good, -1},
        {"group 4", good, 4},
        {"last offset 65536", StyDoc({30000, 30000, 5512, 1}), 0},
        {"data one byte short", good.left(good.size() - 1), 3},
        {"block cut inside its length table", good.left(670 - 1 + 30), 0}, // lengths of styles 0, 1 only
        {"no document", QByteArray(), 0},
    };
    // Each refusal leaves MidiHdr unchanged, both senders return 1, and nothing is sent or put on
    // the status line; the 5512 case pushes the fourth offset one past 65535.
    for (const Case& c : cases) {
        MidiHdr = Bytes({0x55});
        EXPECT_FALSE(StyGrpDumpMsg(c.doc, c.g)) << c.what;
        EXPECT_EQ(TxStyBuild(c.doc, c.g), 1) << c.what;
        EXPECT_EQ(TxSty(c.g, c.doc), 1) << c.what;
        EXPECT_EQ(MidiHdr, Bytes({0x55})) << c.what;
    }
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_TRUE(StatusLineText().isEmpty());
    EXPECT_TRUE(StyGrpDumpMsg(good, 3));
}

TEST_F(DumpTest, TxStyShowsItsStatusAndSends)
{
    const QByteArray doc = StyDoc({3, 5, 2, 4});
    // TxStyBuild returns 0 and leaves the message in MidiHdr.
    EXPECT_EQ(TxStyBuild(doc, 0), 0);
    EXPECT_EQ(MidiHdr, *StyGrpDumpMsg(doc, 0));
    EXPECT_TRUE(midi.sent().empty()); // building sends nothing

    // MidiHdr is cleared so that TxSty is seen to build the message itself before sending it.
    MidiHdr.clear();
    EXPECT_EQ(TxSty(0, doc), 0);
    EXPECT_EQ(StatusLineText(), QStringLiteral("Loading Style"));
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{*StyGrpDumpMsg(doc, 0)});
    StatusMsg(0);
}

TEST_F(DumpTest, GlobalDump)
{
    // Channel 15 gives head byte 0x3F; 415 bytes from offset 32 pack to 59 groups of eight plus 3,
    // 475, and the frame makes 481.
    MidiGlobalCh = 15;
    const QByteArray image = Pattern(GblFileSize, 7);
    const auto message = GblDumpMsg(Doc(KindGblFile, image));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->size(), 481);
    EXPECT_EQ(Unpack7(bodyOf(*message, 0x51, 15)), image.mid(32, 415));
    EXPECT_TRUE(TxGblDump(Doc(KindGblFile, image)));
    EXPECT_EQ(midi.sent(), std::vector<QByteArray>{*message});
}

TEST_F(DumpTest, AGlobalDumpIsTheInstrumentsWholeBlockFromAnyWindowOtherDumpsSetNothingReplaceable)
{
    const QByteArray image = Pattern(GblFileSize, 7);
    // The window number in the header differs between sends, yet all three global dumps target the
    // instrument's one global block and share one key.
    ASSERT_TRUE(TxGblDump(Doc(KindGblFile, image, HdrWinNo, 3)));
    ASSERT_TRUE(TxGblDump(Doc(KindGblFile, image, HdrWinNo, 3)));
    ASSERT_TRUE(TxGblDump(Doc(KindGblFile, image, HdrWinNo, 4)));
    ASSERT_TRUE(TxArrBank(Doc(KindArrFile, Pattern(ArrFileSize))));
    const auto calls = midi.calls(MidiCall::OutLongMsg);
    ASSERT_EQ(calls.size(), 4u);
    // The first global dump gets a nonzero key and says it sets meaning; a resend keeps the key
    // but gets a new unit.
    EXPECT_NE(calls[0].tag.key, 0u);
    EXPECT_TRUE(calls[0].tag.setsMeaning) << "the instrument's own settings: nothing is merged across it";
    EXPECT_EQ(calls[1].tag.key, calls[0].tag.key);
    EXPECT_NE(calls[1].tag.unit, calls[0].tag.unit);
    EXPECT_EQ(calls[2].tag.key, calls[0].tag.key) << "another window: the same block on the instrument";
    // An arrangement bank goes out with key 0, so nothing it sets is marked as replaceable.
    EXPECT_EQ(calls[3].tag.key, 0u);
    EXPECT_EQ(MidiHdrTag.key, 0u) << "used up by the send";
}

// The image must be at least 2338 bytes, and the count is the whole 16-byte units past that in two
// 7-bit bytes, low first: 200 units is 0x48 0x01, and 90000 gives (90000 - 2338) / 16 = 5478 = 42
// x 128 + 102, 0x66 0x2A.
TEST_F(DumpTest, BackingSequenceCountBytes)
{
    struct Case {
        int imageSize;
        QByteArray count; // empty: refused
    };
    const std::vector<Case> cases = {
        {2337, {}},
        {2338, Bytes({0x00, 0x00})},
        {2338 + 16 * 3 + 5, Bytes({0x03, 0x00})}, // a partial unit is not counted
        {2338 + 16 * 200, Bytes({0x48, 0x01})},
        {90000, Bytes({0x66, 0x2A})},             // 5478 units
    };
    for (const Case& c : cases) {
        const QByteArray image = Pattern(c.imageSize, 8);
        const auto message = BsqDumpMsg(Doc(KindBsqFile, image));
        if (c.count.isEmpty()) {
            EXPECT_FALSE(message) << c.imageSize;
            EXPECT_FALSE(TxBsqDump(Doc(KindBsqFile, image)));
            continue;
        }
        ASSERT_TRUE(message) << c.imageSize;
        const QByteArray body = bodyOf(*message, 0x66);
        EXPECT_EQ(body.left(2), c.count) << c.imageSize;
        // After the count, the image from offset 16 goes out packed.
        EXPECT_EQ(body.mid(2), SysExPacked(image.mid(16))) << c.imageSize;
        EXPECT_EQ(Unpack7(body.mid(2)), image.mid(16)) << c.imageSize;
    }
    // Building the messages sends nothing; only TxBsqDump does.
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_TRUE(TxBsqDump(Doc(KindBsqFile, Pattern(2338))));
    EXPECT_EQ(midi.sent().size(), 1u);
}

TEST(SysExFrame, FramesAndPackingWithoutMidiHdr)
{
    // MidiHdr is set beforehand to show that neither helper writes to it.
    MidiHdr = Bytes({0x01});
    // The leading byte collects the top bits of the bytes that follow, bit 0 for the first, so
    // 0x81 puts 0x01 there and 0x01 in the data.
    EXPECT_EQ(SysExPacked(Bytes({0x81, 0x02})), Bytes({0x01, 0x01, 0x02}));
    EXPECT_EQ(MidiHdr, Bytes({0x01}));
    MidiGlobalCh = 2;
    EXPECT_EQ(SysExFrame(SysExGblDump, Bytes({0x7F})), Bytes({0xF0, 0x42, 0x32, 0x4D, 0x51, 0x7F, 0xF7}));
    // Both globals are restored because this test has no fixture to reset them.
    MidiGlobalCh = 0;
    MidiHdr.clear();
}

TEST_F(DumpTest, ADumpThatCannotGoIsNotReportedAsSent)
{
    const QByteArray image = Pattern(GblFileSize, 7);
    const QByteArray arr = Doc(KindArrFile, Pattern(ArrFileSize, 1));
    const QByteArray prg = Doc(KindPrgFile, Pattern(PrgFileSize, 3), PggFlagPos, 0);
    const QByteArray gbl = Doc(KindGblFile, image);
    const QByteArray sty = StyDoc({3, 5, 2, 4});
    // Every sender, its message taken, the output in the state `c` leaves it in.
    const auto all = [&](bool expected, const char* what) {
        EXPECT_EQ(TxArrBank(arr), expected) << what;
        EXPECT_EQ(TxPrgBank(prg), expected) << what;
        EXPECT_EQ(TxGblDump(gbl), expected) << what;
        EXPECT_EQ(TxBsqDump(Doc(KindBsqFile, Pattern(2338))), expected) << what;
        EXPECT_EQ(TxSty(0, sty), expected ? 0 : 2) << what;
        StatusMsg(0);
    };
    all(true, "open");
    EXPECT_EQ(midi.sent().size(), 5u);

    // The layer fails the first: the error shows once, and the rest are not even tried.
    midi.clearLog();
    // MidiErrNotReady on the first long message shows the 267 box once; every later sender then
    // fails without calling the layer.
    midi.queueResults(MidiCall::OutLongMsg, {MidiErrNotReady});
    EXPECT_FALSE(TxArrBank(arr));
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 267)"}));
    all(false, "System Exclusive stopped");
    EXPECT_EQ(midi.calls(MidiCall::OutLongMsg).size(), 1u);
    EXPECT_EQ(boxes.shown().size(), 1u);

    // A failure an earlier message met on the sender stops this one before it goes.
    MidiOutClose();
    ASSERT_EQ(MidiOutOpen(), 0);
    midi.clearLog();
    boxes.clear();
    // A failure pending on the output makes TxPrgBank stop before any long message and show the
    // 268 box.
    midi.pendingFailures.longResult = MidiErrNoDevice;
    EXPECT_FALSE(TxPrgBank(prg));
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"Error accessing MIDI output device (Cod Err: 268)"}));
    EXPECT_TRUE(midi.calls(MidiCall::OutLongMsg).empty());

    // No output open: silent, nothing sent.
    MidiOutClose();
    midi.clearLog();
    boxes.clear();
    all(false, "closed");
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_TRUE(boxes.shown().empty());
}
