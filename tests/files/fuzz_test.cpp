// Random and damaged images of every kind are read and every record accessed. The point is
// that nothing crashes and nothing is read or written outside its string; the sanitizer
// build of this test program (scripts/test.sh) turns any stray access into a failure.
#include "base/progpaths.h"
#include "files/arrrecord.h"
#include "files/bsqfile.h"
#include "files/dbarrfile.h"
#include "files/filestate.h"
#include "files/gblblock.h"
#include "files/prgrecord.h"
#include "files/readers.h"
#include "files/styblock.h"
#include "files/stylefile.h"
#include "fixtures.h"
#include "support/recordingmessageboxes.h"

#include <random>

using namespace v40;

namespace {

// Holds one seeded Mersenne Twister that every helper draws from, so a fixed seed gives the same
// images on every run, and the order of calls decides which image each test gets.
class Fuzzer {
public:
    explicit Fuzzer(unsigned seed) : rng_(seed) {}

    // Returns 0 to n-1; for n of zero or less it returns 0 without drawing, so an empty image
    // never reaches a modulo by zero.
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    // True when a draw from 0..99 falls under `percent`: chance(30) holds for draws 0 to 29.
    bool chance(int percent) { return below(100) < percent; }

    QByteArray randomBytes(int n)
    {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = static_cast<char>(below(256));
        return b;
    }

    // A good image damaged: some bytes changed, then maybe cut or lengthened.
    QByteArray damage(QByteArray b)
    {
        // Up to 19 single-byte changes at random places; the isEmpty test stops the loop on an
        // empty image, where below(0) would give index 0 and step past the end.
        const int flips = below(20);
        for (int i = 0; i < flips && !b.isEmpty(); ++i)
            b[below(static_cast<int>(b.size()))] = static_cast<char>(below(256));
        // Half the images are cut to any length from 0 to the full size (size + 1 lets the whole
        // image survive); of the rest, one in five gets up to 63 random bytes added, about 10%
        // overall.
        if (chance(50))
            b.truncate(below(static_cast<int>(b.size()) + 1));
        else if (chance(20))
            b += randomBytes(below(64));
        return b;
    }

    // An image of a kind: random bytes of a random length, or a damaged good one.
    QByteArray image(const QByteArray& good)
    {
        // 30% are pure noise of 0 to size + 63 bytes, so lengths both short of and past the good
        // size turn up.
        if (chance(30))
            return randomBytes(below(static_cast<int>(good.size()) + 64));
        return damage(good);
    }

    // A style block whose table is random: small, zero, large and huge lengths.
    QByteArray styleBlock()
    {
        std::vector<QByteArray> styles;
        // Up to 16 styles, each "- empty -" or one of S0..S5 (so duplicate names occur), 16 to 315
        // bytes long, which gives 0 to 299 data bytes after the name.
        const int n = below(17);
        for (int i = 0; i < n; ++i)
            styles.push_back(test::style(chance(30) ? "- empty -" : "S" + QByteArray::number(below(6)), 16 + below(300)));
        QByteArray b = test::styBlock(styles);
        // The loop runs on only while chance(25) keeps holding, so most blocks keep an honest
        // table. Each pass rewrites one row's little-endian length with 0, 65535 or under 1000,
        // making the table claim more or fewer bytes than follow it.
        for (int i = 0; i < 16 && chance(25); ++i) {
            const int k = below(16);
            const int len = chance(50) ? 0 : (chance(50) ? 65535 : below(1000));
            b[24 + 4 * k] = static_cast<char>(len & 0xFF);
            b[25 + 4 * k] = static_cast<char>(len >> 8);
        }
        // Three blocks in ten are then damaged as well, which can cut through the header or the
        // table.
        return chance(30) ? damage(b) : b;
    }

private:
    std::mt19937 rng_;
};

// Reads every field of every record; the sum only keeps the compiler from dropping reads.
long touchArr(const QByteArray& image, int start)
{
    long sum = 0;
    // Runs from -1 to ArrRecordCount inclusive, one past each end, so out-of-range record numbers
    // are read and stored too.
    for (int n = -1; n <= ArrRecordCount; ++n) {
        const ArrRecord r = ArrRecordOf(image, n, start);
        sum += r.isEmpty() + r.name().size() + r.factoryStyle() + r.userStyle() + r.tempo() + r.transpose();
        sum += ArrStyleLabel(r).size() + ArrKbdAssignText(r.keyboardAssign()).size()
            + ArrEnsembleText(r.ensembleType()).size() + ArrDrumKitText(r.manualDrumKit()).size()
            + ArrFillText(r.fill1()).size() + ArrFillText(r.fill2()).size() + ArrSplitText(r.splitPoint()).size()
            + ArrVariationText(r.variation()).size();
        for (int fx = 0; fx <= 3; ++fx)
            sum += EffectTypeText(r.effectType(fx)).size() + ArrEffectLabel(fx, r.effectType(fx)).size();
        for (int v = 0; v <= 5; ++v)
            sum += r.drumMap(v);
        for (int s = 0; s < 9; ++s)
            sum += r.switchOn(static_cast<ArrSwitch>(s));
        // Tracks from -1 to ArrTrackCount, again one beyond each end of the valid range.
        for (int t = -1; t <= ArrTrackCount; ++t) {
            const ArrTrackBlock tb = r.track(t);
            sum += tb.factoryProgram().page + tb.userProgram() + tb.drumKit() + tb.octave();
            sum += ArrPanText(tb.pan()).size() + ArrSendText(tb.sendC()).size() + ArrSendText(tb.sendD()).size()
                + ArrOutputText(tb.outputStatus()).size() + ArrTrackStatusText(tb.trackStatus()).size()
                + ArrWrapText(tb.wrapAround()).size() + ArrTrackBankLetter(tb).size()
                + ArrTrackProgramName(tb, image, start).size();
        }
        // Storing a record back into a copy must keep the image's length, even for an invalid n or
        // an image cut short.
        QByteArray copy = image;
        ArrRecordStore(copy, n, r, start);
        EXPECT_EQ(copy.size(), image.size());
    }
    return sum;
}

long touchPrg(const QByteArray& image, int start)
{
    // The channel byte is read first, before any record.
    long sum = PrgImageChannel(image, start);
    static const PrgField fields[] = {PrgField::OscMode, PrgField::Interval, PrgField::Fx1Type, PrgField::Fx2Type,
                                      PrgField::Fx1OutPan, PrgField::Fx2DynModAmount, PrgField::Fx1Balance};
    // Program numbers from -1 to PrgRecordCount, past both ends.
    for (int k = -1; k <= PrgRecordCount; ++k) {
        const PrgRecord r = PrgRecordOf(image, k, start);
        sum += r.isReference() + r.refBank() + r.refProgram() + r.refName().size();
        for (const PrgField f : fields)
            sum += r.value(f);
        sum += EffectTypeText(r.value(PrgField::Fx1Type)).size() + PrgOutPanText(r.value(PrgField::Fx1OutPan)).size()
            + PrgBalanceText(r.value(PrgField::Fx1Balance)).size() + PrgPlacementText(r.fxPlacement()).size()
            + PrgDynModSourceText(r.value(PrgField::Fx1DynModSource)).size() + PrgWaveformText(r.vdfMgWaveform()).size()
            + PrgMgOscText(r.vdfMgOscillators()).size();
        for (int o = 0; o <= 3; ++o) {
            sum += r.multisample(o) + OscOctaveText(r.octave(o)).size() + r.fxReturnL(o) + r.fxReturnR(o);
            const OscBlock ob = r.osc(o);
            sum += OscPanText(ob.abPan()).size() + OscKbdTrackModeText(ob.vdaKbdTrackMode()).size()
                + ob.value(OscField::ColorVelSense) + ob.sendC();
            // Every EgTime value 0 to 3 for one polarity kind.
            for (int t = 0; t < 4; ++t)
                sum += PolarityText(ob.polarity(OscPolarity::VdaVelocity, static_cast<EgTime>(t))).size();
        }
        // As with arrangements, a store into a copy must not change the image length.
        QByteArray copy = image;
        PrgRecordStore(copy, k, r, start);
        EXPECT_EQ(copy.size(), image.size());
    }
    sum += PrgOrPgg(image).size();
    return sum;
}

long touchGbl(const QByteArray& image, int start)
{
    const GblBlock g = GblBlockOf(image, start);
    long sum = GblScaleTypeText(g.mainScaleType()).size() + GblScaleKeyText(g.subScaleKey()).size()
        + GblCurveText(g.velocityCurve()).size() + GblChordRecText(g.chordRecognition()).size()
        + GblMidiInVelocityText(g.midiInVelocity()).size() + GblOctaveUpperText(g.octaveUpper()).size()
        + GblOctaveLowerText(g.octaveLower()).size() + GblHarmonyOctaveText(g.harmonyOctave()).size()
        + GblHarmonyChannelText(g.harmonyChannelArr()).size() + GblHarmonyTrackText(g.harmonyTrack()).size()
        + GblHarmonySongChannelText(g.harmonyChannelSong()).size() + GblEchoBackText(g.echoBack()).size();
    // Scales -1 to 4 and notes -1 to 12, past each end of both indexes.
    for (int u = -1; u <= 4; ++u)
        for (int n = -1; n <= 12; ++n)
            sum += g.userScale(u, n);
    for (int c = -1; c <= 5; ++c)
        sum += g.extController(c);
    // Storing the block back must keep the image's length.
    QByteArray copy = image;
    GblBlockStore(copy, g, start);
    EXPECT_EQ(copy.size(), image.size());
    return sum;
}

long touchBsq(const QByteArray& image)
{
    long sum = BsqUnitCount(image) + BsqEndIndex(image);
    for (const int size : BsqSongSizes(image))
        sum += size;
    // Songs -1 to BsqSongCount and tracks up to BsqTrackCount + 1, so index math on a damaged unit
    // table is run out of range.
    for (int s = -1; s <= BsqSongCount; ++s) {
        sum += BsqSongName(image, s).size() + BsqSongOffset(image, s);
        for (const int size : BsqTrackSizes(image, s))
            sum += size;
        for (int j = 0; j <= BsqTrackCount + 1; ++j)
            sum += BsqTrackSpan(image, s, j) + BsqNextIndex(image, s, j);
    }
    return sum;
}

long touchDb(const QByteArray& image)
{
    long sum = DBArrEntryCount(image) + DBArrFirstFreeId(image) + DBArrWorkFolder(image).size();
    // Only every seventh slot is read, from 0 up to at most one past DBArrSlotLast.
    for (int k = 0; k <= DBArrSlotLast + 1; k += 7)
        sum += DBArrSlotName(image, k).size() + DBArrSlotId(image, k) + DBArrSlotIsEmpty(image, k);
    // Name insertion, name lookup and id lookup are each run once with fixed inputs on the damaged
    // image.
    sum += DBArrInsertSlot(image, "Middle") + DBArrFindName(image, "Middle") + DBArrIdInUse(image, 3);
    return sum;
}

long touchStyle(const QByteArray& block)
{
    long sum = StyBlkUsedLen(block);
    // Entries -1 to 16: one before and one after the 16 table rows.
    for (int k = -1; k <= 16; ++k)
        sum += StyBlkEntryLen(k, block) + StyBlkEntryPos(k, block) + StyBlkEntryName(k, block).size()
            + StyBlkGrpSize(k, block);
    // The same block is placed both in a style window document and in an arrangement window
    // document of kind 19.
    for (const int kind : {WinKindStyFile, 19}) {
        QByteArray doc = test::docWithBlock(kind, block);
        // For blocks whose size divides by 3, the arrangement document's StyLinked byte is
        // cleared; the choice rests on the block, not on the generator, so both linked and
        // unlinked paths run without shifting the random sequence.
        if (kind == 19 && block.size() % 3 == 0)
            doc[8] = '\0';
        for (int k = -1; k <= 16; ++k)
            sum += StyDocEntryName(k, doc).size() + ArrDocStyEntryLen(k, doc) + ArrDocStyEntryPos(k, doc);
        sum += StyDocGrpCount(doc) + StyDocUsedLen(doc) + StyDocAnyUsed(doc);
        // Trimming works on a copy and may only shrink the document.
        QByteArray trimmed = doc;
        sum += StyDocGrpTrim(trimmed);
        EXPECT_LE(trimmed.size(), doc.size());
        sum += StyDocBlock(doc).size();
    }
    return sum;
}

} // namespace

TEST(Fuzz, RandomAndDamagedImagesAreAccessedSafely)
{
    // A fixed seed makes any failure repeat exactly.
    Fuzzer f(20240611);
    long sum = 0;
    for (int round = 0; round < 60; ++round) {
        // Each image is read at byte 1 and at DocImagePos; `lead` holds start - 1 blanks, so the
        // image begins at the 1-based position the readers are given.
        for (const int start : {1, DocImagePos}) {
            const QByteArray lead(start - 1, ' ');
            sum += touchArr(lead + f.image(test::arrImage()), start);
            sum += touchPrg(lead + f.image(test::prgImage(f.chance(50))), start);
            sum += touchGbl(lead + f.image(test::gblImage()), start);
        }
        // Sequence images of BsqEventOffset plus 0 to 199 events of 16 bytes, before damage.
        sum += touchBsq(f.image(test::bsqImage(BsqEventOffset + 16 * f.below(200))));
        sum += touchDb(f.image(test::dbImage()));
    }
    // Fails if every read came back zero, which would mean nothing was read at all.
    EXPECT_NE(sum, 0);
}

TEST(Fuzz, StyleBlockOperationsOnRandomBlocks)
{
    Fuzzer f(77);
    // StyBuiltinBuf is shared state that StyBlkPut draws on; it is saved here and restored after
    // the loop.
    const QByteArray saved = StyBuiltinBuf;
    long sum = 0;
    for (int round = 0; round < 1500; ++round) {
        // 80% of rounds use the template as StyFileRead leaves it, the rest a random block as the
        // built-in buffer.
        StyBuiltinBuf = f.chance(80) ? test::emptyTemplate() : f.styleBlock();
        const QByteArray src = f.styleBlock();
        const QByteArray dst = f.styleBlock();
        sum += touchStyle(dst);
        const int mode = f.chance(70) ? 0 : 1;
        // Source entries -1 to 16, one past each end of the table.
        const int srcEntry = f.below(18) - 1;
        // 30% of destinations are 100 to 104, far beyond the table; the rest run -1 to 16.
        const int dstEntry = f.chance(30) ? 100 + f.below(5) : f.below(18) - 1;
        QByteArray out = dst;
        // The put works on `out`, a copy, so `dst` stays for comparison.
        const StyPutOutcome r = StyBlkPut(mode, srcEntry, src, dstEntry, out);
        if (r.result == StyPutDone) {
            // The destination entry now holds exactly the source's length (an absent source
            // is put as the built-in empty style), and no entry before it is absent.
            const bool fromSource = mode == 0 && StyBlkEntryLen(srcEntry, src) > 0;
            // The entry the put reports in r.mode is checked. With mode 1, or an empty source
            // entry, it must match the built-in buffer's entry 0.
            EXPECT_EQ(StyBlkEntryLen(r.mode, out), StyBlkEntryLen(fromSource ? srcEntry : 0, fromSource ? src : StyBuiltinBuf));
            EXPECT_GT(StyBlkEntryLen(r.mode, out), 0);
            // Only mode 0 promises that every entry before the destination holds data.
            if (mode == 0) {
                for (int i = 0; i < r.mode; ++i)
                    EXPECT_GT(StyBlkEntryLen(i, out), 0);
            }
            // The block grows or shrinks by the change in that one entry: replacing 100 bytes with
            // 300 makes `out` 200 bytes longer.
            EXPECT_EQ(out.size(), dst.size() + StyBlkEntryLen(r.mode, out) - StyBlkEntryLen(r.mode, dst));
            // A group grows only while it stays below the limit.
            EXPECT_LE(StyBlkGrpSize(r.mode, out), std::max(StyGroupLimit - 1, StyBlkGrpSize(r.mode, dst)));
        } else {
            EXPECT_EQ(out, dst) << "a refused put changes nothing";
        }
        // Putting a block into itself.
        QByteArray self = dst;
        // Source and destination are the same array; the outcome is not checked, so only the
        // sanitizer build can catch stray access here.
        StyBlkPut(0, f.below(16), self, f.below(16), self);
    }
    // Restored so later tests see the original built-in buffer.
    StyBuiltinBuf = saved;
    EXPECT_NE(sum, 0);
}

TEST(Fuzz, ReadersOnRandomFiles)
{
    // Records messages instead of showing them, so the readers never wait on a dialog.
    test::RecordingMessageBoxes boxes;
    test::TempFolder dir;
    Fuzzer f(4242);
    // The arrangement database path is global state, pointed into the temporary folder for this
    // test.
    DBArrPath = dir.path("d40DBArr");
    StartupBusy = false;
    for (int round = 0; round < 40; ++round) {
        // Any result of zero or more passes, error codes included; damaged input only has to be
        // refused in an orderly way.
        EXPECT_GE(ArrFileRead(dir.write("a.arr", f.image(test::arrImage()))), 0);
        EXPECT_GE(PrgFileRead(dir.write("p.prg", f.image(test::prgImage()))), 0);
        // Opens the program again by its path without extension.
        EXPECT_GE(PrgFileOpenByName(dir.path("p")), 0);
        EXPECT_GE(GblFileRead(dir.write("g.gbl", f.image(test::gblImage()))), 0);
        EXPECT_GE(BsqFileRead(dir.write("b.bsq", f.image(test::bsqImage(BsqEventOffset + 16 * f.below(300))))), 0);
        EXPECT_GE(StyFileRead(dir.write("s.sty", f.styleBlock())), 0);
        // The template's own name "d40Sty" is read from a damaged template half the time.
        EXPECT_GE(StyFileRead(dir.write("d40Sty", f.chance(50) ? f.damage(test::templateImage()) : f.styleBlock())), 0);
        // DBArrFileRead takes no path; it reads the file at DBArrPath written here.
        dir.write("d40DBArr", f.image(test::dbImage()));
        EXPECT_GE(DBArrFileRead(), 0);
        // Whatever was read is safe to use.
        touchArr(ArrFileBuf, 1);
        touchPrg(PrgFileData, 1);
        touchGbl(GblFileBuf, 1);
        touchBsq(BsqData);
        touchStyle(StyData);
        touchDb(DBArrBuf);
        // Saving a damaged style document writes a file without reading past the document.
        const QByteArray doc = test::docWithBlock(WinKindStyFile, f.styleBlock(), dir.path("out").toUtf8());
        // Saving must succeed with result 0 whatever the block claims.
        EXPECT_EQ(StyFileSave(doc).result, 0);
    }
}
