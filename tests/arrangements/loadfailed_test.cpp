// Loads that did not reach the instrument: no output open, the MIDI layer refusing the data, or
// a failure coming back while it left. The file is not recorded as loaded (status bar, loaded
// names, the User windows), the command ends as usual, and the next row click with a Load
// option on sends the file again. Data that went and then failed leaves no file loaded: what
// the instrument holds is not known. A failure that the output reports while data is still
// queued behind it is shown at once, and the command ends then; so does a load still leaving
// when the program ends: it is not recorded as loaded.
#include "arrwindow.h"

#include "arrangements/arrlist.h"
#include "arrangements/frmarrnew.h"
#include "arrangements/frmstyun.h"
#include "files/windoc.h"
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "platform/midisystem.h"
#include "support/midifixture.h"

#include <QLabel>
#include <QPushButton>
#include <functional>

using namespace v40;
using test::MidiCall;
using test::Rec;

namespace {

enum class Fault { Closed, Refused, FailedLeaving, CutWhileLeaving };

class LoadFailed : public test::ArrWindowTest {
protected:
    // The output open again with both kinds of message allowed, nothing recorded as loaded.
    void Reset()
    {
        if (MidiOutIsOpen)
            MidiOutClose();
        ASSERT_EQ(MidiOutOpen(), 0);
        midi.setDefaultResult(MidiCall::OutLongMsg, 0);
        midi.pendingMicros = 0;
        midi.clearLog();
        boxes.clear();
        ArrLoadedName = StyLoadedName = PrgLoadedName = "Older";
        ArrUserPath.clear();
        PrgUserPath.clear();
        main->LabelArr->setText("Older.arr");
        main->LabelSty->setText("Older.sty");
        main->LabelPrg->setText("Older.prg");
    }
    // "Gig" (an arrangement file with its programs and four styles), opened.
    frmArrU* OpenGig()
    {
        file("Gig.arr", test::ArrFile({{0, Rec("Pop")}}));
        file("Gig.prg", test::prgImage());
        file("Gig.sty", test::styBlock({test::style("Rock", 60), test::style("Jazz", 60), test::style("Soul", 60),
                                        test::style("Funk", 60)}));
        return Open("Gig");
    }
    // The style file window of "Band.sty", four styles, opened from the menu.
    frmStyUN* OpenBandStyles()
    {
        file("Band.sty", test::styBlock({test::style("Rock", 60), test::style("Jazz", 60), test::style("Soul", 60),
                                         test::style("Funk", 60)}));
        dialogs.queueChoice(stem("Band.sty"));
        item("mnuApriSty")->trigger();
        return qobject_cast<frmStyUN*>(FrmStyUNInst[1].data());
    }
    // The loaded name and label of a kind ("arr", "sty", "prg") after a load that failed.
    void ExpectLoaded(const QString& name, const QString& label, Fault f, const char* ext)
    {
        const bool lost = f == Fault::FailedLeaving || f == Fault::CutWhileLeaving;
        EXPECT_EQ(name, lost ? "" : "Older") << ext;
        EXPECT_EQ(label, (lost ? QString() : QStringLiteral("Older")) + "." + ext) << ext;
    }
    // Runs a command whose data goes `sendAt` ms after its click (the last of it for the
    // styles), the output in fault `f`; returns the boxes it showed.
    std::vector<QString> Run(Fault f, const std::function<void()>& click, int sendAt)
    {
        Reset();
        if (f == Fault::Closed)
            MidiOutClose();
        else if (f == Fault::Refused)
            midi.setDefaultResult(MidiCall::OutLongMsg, MidiErrNotReady);
        else
            midi.pendingMicros = 3900000;
        click();
        timers.advance(sendAt);
        if (f == Fault::FailedLeaving) {
            EXPECT_FALSE(midi.calls(MidiCall::OutLongMsg).empty());
            midi.pendingFailures.longResult = MidiErrNoDevice;
            midi.pendingMicros = 0;
            timers.advance(100);
        } else if (f == Fault::CutWhileLeaving) {
            // The output reports the failure with most of the data still to go: the box and
            // the end of the command come with the next look, not when the queue is empty.
            EXPECT_NE(StatusLineText(), "");
            midi.failLeaving(MidiErrNoDevice);
            timers.advance(100);
            EXPECT_EQ(StatusLineText(), "");
            EXPECT_EQ(boxes.shown().size(), 1u);
            midi.pendingMicros = 0;
        }
        timers.runUntilIdle(3000);
        EXPECT_EQ(StatusLineText(), "");
        return boxTexts();
    }
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> texts;
        for (const auto& b : boxes.shown())
            texts.push_back(b.text);
        return texts;
    }
};

struct FaultCase {
    Fault fault;
    const char* what;
    std::vector<QString> boxes; // what the MIDI layer shows, once
};

const std::vector<FaultCase> Faults = {
    {Fault::Closed, "no output open", {}},
    {Fault::Refused, "refused by the layer", {"Error accessing MIDI output device (Cod Err: 267)"}},
    {Fault::FailedLeaving, "failed while leaving", {"Error accessing MIDI output device (Cod Err: 268)"}},
    {Fault::CutWhileLeaving, "cut while more was queued", {"Error accessing MIDI output device (Cod Err: 268)"}},
};

} // namespace

TEST_F(LoadFailed, TheArrangementWindowsLoadsRecordNothingTheInstrumentDidNotGet)
{
    Start();
    frmArrU* w = OpenGig();
    ASSERT_TRUE(w);
    w->List1->setCurrentRow(0);
    for (const FaultCase& c : Faults) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.fault, [&] { w->CommLoadArr->click(); }, 9), c.boxes);
        ExpectLoaded(ArrLoadedName, main->LabelArr->text(), c.fault, "arr");
        EXPECT_EQ(ArrUserPath, "") << "the User window is not pointed at the file";
        EXPECT_EQ(w->TimerLoadArr->interval(), 10);

        EXPECT_EQ(Run(c.fault, [&] { w->CommLoadPrg->click(); }, 6), c.boxes);
        ExpectLoaded(PrgLoadedName, main->LabelPrg->text(), c.fault, "prg");
        EXPECT_EQ(PrgUserPath, "");
        EXPECT_EQ(w->TimerLoadPrg->interval(), 10);

        // One group, sent 20 ms after the click; the end a second later.
        EXPECT_EQ(Run(c.fault, [&] { w->CommLoadSty->click(); }, 1020), c.boxes);
        ExpectLoaded(StyLoadedName, main->LabelSty->text(), c.fault, "sty");
        EXPECT_EQ(w->TimerTxSty[0].interval(), 10);
    }

    // Working again, the same commands record the file.
    Reset();
    w->CommLoadArr->click();
    w->CommLoadPrg->click();
    w->CommLoadSty->click();
    timers.runUntilIdle(3000);
    EXPECT_EQ(ArrLoadedName, "Gig");
    EXPECT_EQ(PrgLoadedName, "Gig");
    EXPECT_EQ(StyLoadedName, "Gig");
    EXPECT_EQ(ArrUserPath, stem("Gig"));
    EXPECT_EQ(PrgUserPath, stem("Gig"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(LoadFailed, AStyleGroupThatCannotGoEndsTheTransferAndTheFileIsNotLoaded)
{
    Start();
    MidiArrangCh = 2;
    std::vector<QByteArray> styles;
    for (int k = 0; k < 8; ++k)
        styles.push_back(test::style("Rock", 60));
    file("Two.arr", test::ArrFile({{0, Rec("Pop")}}));
    file("Two.sty", test::styBlock(styles));
    frmArrU* w = Open("Two");
    ASSERT_TRUE(w);
    w->List1->setCurrentRow(0);
    Reset();
    // Group 0 goes, group 1 is refused by the layer: the end at once, the row selected again.
    midi.queueResults(MidiCall::OutLongMsg, {0, MidiErrNotReady});
    w->CommLoadSty->click();
    timers.advance(20);
    timers.advance(1000);
    EXPECT_EQ(midi.calls(MidiCall::OutLongMsg).size(), 2u);
    EXPECT_EQ(sent().back(), test::Bytes({0xC2, 0x00}));
    EXPECT_EQ(StyLoadedName, "") << "group 0 went: the file loaded before is not there whole";
    EXPECT_EQ(main->LabelSty->text(), ".sty");
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(w->TimerTxSty[0].interval(), 10);
    EXPECT_EQ(boxes.shown().size(), 1u);
    timers.runUntilIdle(5000);
    EXPECT_EQ(midi.calls(MidiCall::OutLongMsg).size(), 2u) << "no group after it";
}

TEST_F(LoadFailed, ARowClickSendsAgainTheBankThatDidNotGo)
{
    Start();
    Option("mnuCaricaArr", true);
    file("Opt.arr", test::ArrFile({{0, Rec("Pop")}, {1, Rec("Rock")}}));
    frmArrU* w = Open("Opt");
    ASSERT_TRUE(w);
    Reset();
    ArrLoadedName.clear();
    MidiOutClose();
    Click(w, 1);
    timers.runUntilIdle(1000);
    EXPECT_EQ(ArrLoadedName, "");
    EXPECT_EQ(w->List1->currentRow(), 1);

    // The output open: the next click sends the bank first, then selects its row.
    ASSERT_EQ(MidiOutOpen(), 0);
    Click(w, 0);
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent(), (std::vector<QByteArray>{ModeChangeMsg(0x06), ModeChangeMsg(0x0A), *ArrBankDumpMsg(w->Tag),
                                               test::Bytes({0xB0, 0x00, 0x00}), test::Bytes({0xB0, 0x20, 0x01}),
                                               test::Bytes({0xC0, 0x00})}));
    EXPECT_EQ(ArrLoadedName, "Opt");
}

TEST_F(LoadFailed, TheNewArrangementAndStyleWindowsToo)
{
    Start();
    item("mnuNuovoArr")->trigger();
    auto* n = qobject_cast<frmArrNew*>(FrmArrNewInst[1].data());
    ASSERT_TRUE(n);
    ArrRecordStore(n->Tag, 0, Rec("Pop"), DocBodyPos);
    n->List1->item(0)->setText(QString::fromLatin1(ArrRowText(0, Rec("Pop"))));
    n->CommLoadArr->setEnabled(true);
    n->List1->setCurrentRow(0);

    frmStyUN* s = OpenBandStyles();
    ASSERT_TRUE(s);

    for (const FaultCase& c : Faults) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.fault, [&] { n->CommLoadArr->click(); }, 9), c.boxes);
        ExpectLoaded(ArrLoadedName, main->LabelArr->text(), c.fault, "arr");

        // The template's one group, 20 ms after the click, the end 800 ms later.
        EXPECT_EQ(Run(c.fault, [&] { n->CommLoadSty_Click(); }, 820), c.boxes);
        ExpectLoaded(StyLoadedName, main->LabelSty->text(), c.fault, "sty");

        EXPECT_EQ(Run(c.fault, [&] { s->CommLoadSty_Click(); }, 820), c.boxes);
        ExpectLoaded(StyLoadedName, main->LabelSty->text(), c.fault, "sty");
    }
    Reset();
    n->CommLoadArr->click();
    s->CommLoadSty_Click();
    timers.runUntilIdle(3000);
    EXPECT_EQ(ArrLoadedName, "Untitled (1)");
    EXPECT_EQ(StyLoadedName, "Band");
}

TEST_F(LoadFailed, LoadsStillLeavingWhenTheProgramEndsAreNotRecordedAsLoaded)
{
    Start();
    frmArrU* w = OpenGig();
    ASSERT_TRUE(w);
    w->List1->setCurrentRow(0);
    item("mnuNuovoArr")->trigger();
    auto* n = qobject_cast<frmArrNew*>(FrmArrNewInst[1].data());
    ASSERT_TRUE(n);
    frmStyUN* s = OpenBandStyles();
    ASSERT_TRUE(s);
    Reset();

    // The file window's three loads, the new window's bank and the style window's groups,
    // all still leaving.
    midi.pendingMicros = 30000000;
    w->CommLoadArr->click();
    timers.advance(9);
    w->CommLoadPrg->click();
    timers.advance(6);
    w->CommLoadSty->click();
    timers.advance(1020);
    n->CommLoadArr_Click();
    timers.advance(9);
    s->CommLoadSty_Click();
    timers.advance(820);
    ASSERT_EQ(midi.calls(MidiCall::OutLongMsg).size(), 7u)
        << "two modes, the bank, the programs, the group, the bank, the group";
    EXPECT_EQ(ArrLoadedName, "Older");
    EXPECT_EQ(s->TimerTxSty[0].interval(), 100) << "leaving";

    ASSERT_TRUE(CloseMain());
    EXPECT_EQ(ArrLoadedName, "") << "neither bank is known to be in the instrument";
    EXPECT_EQ(PrgLoadedName, "");
    EXPECT_EQ(StyLoadedName, "");
    EXPECT_EQ(ArrUserPath, "");
    EXPECT_EQ(PrgUserPath, "");
    EXPECT_TRUE(boxes.shown().empty());
}
