// The program file window: its document and rows, the channel, Load Prog, Edit, the row
// click with the program edit buffer and the arrangement editor's pick, the keys of the
// Program F/User window, and the closing question.
#include "arrangements/frmarru.h"
#include "base/pathnames.h"
#include "files/fileerrors.h"
#include "files/filestate.h"
#include "files/stylefile.h"
#include "files/importimages.h"
#include "mainwin/windowsave.h"
#include "midi/mididevices.h"
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "platform/bytes.h"
#include "platform/midisystem.h"
#include "prgwindow.h"
#include "midi/docs.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <cerrno>

using namespace v40;

namespace {

QByteArray Mode(int modeByte)
{
    return ModeChangeMsg(static_cast<uint8_t>(modeByte));
}

std::vector<QByteArray> Select(int channel, int lsb, int program)
{
    return {test::Bytes({0xB0 | channel, 0x00, 0x00}), test::Bytes({0xB0 | channel, 0x20, lsb}),
            test::Bytes({0xC0 | channel, program})};
}

std::vector<QByteArray> operator+(std::vector<QByteArray> a, const std::vector<QByteArray>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PrgWindow : public test::PrgWindowTest {
protected:
    // "Set.prg": programs in rows 11, 12 (a reference to bank C/D program 10) and 14.
    QByteArray SetFile(bool pgg = false, int channel = 0)
    {
        return test::PrgFile({{0, test::Program("Grand Piano")},
                              {1, PrgRecord::reference(1, 10, "Strings")},
                              {3, test::Program("Jazz Organ")}},
                             pgg, channel);
    }
};

} // namespace

TEST_F(PrgWindow, TheDocumentRowsAndCaptionOfAFile)
{
    file("Set.pgg", SetFile(true, 3));
    OpenMain();
    frmPrgUN* w = Open("Set.pgg");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PrgWinCount, 1);
    const QByteArray& doc = w->Tag;
    ASSERT_EQ(doc.size(), PrgDocLen);
    EXPECT_EQ(DocKind(doc), WinPrgFile);
    EXPECT_EQ(DocByte(doc, 6), 2);
    EXPECT_EQ(DocByte(doc, HdrPrgModified), 0);
    EXPECT_EQ(DocByte(doc, HdrWinNo), 1);
    EXPECT_EQ(DocByte(doc, 17), 1) << "the row's state at load";
    EXPECT_EQ(DocByte(doc, HdrDocUntitled), 0);
    EXPECT_EQ(DocByte(doc, HdrPrgIsPgg), 1);
    EXPECT_EQ(DocPathOf(doc), stem("Set"));
    EXPECT_EQ(bytes::mid(doc, DocBodyPos, PrgDocImageLen), SetFile(true, 3));
    EXPECT_EQ(w->ListText(0), "11  Grand Piano     ");
    EXPECT_EQ(w->ListText(1), "12 *Strings         ");
    EXPECT_EQ(w->ListText(2), "13  ");
    EXPECT_EQ(w->ListCount(), 64);
    EXPECT_EQ(w->windowTitle(), "File Prg - Set.pgg (1) - MIDI Channel 4");
    EXPECT_EQ(w->Combo1->currentIndex(), 3);
    EXPECT_EQ(w->Combo1->currentText(), "  4");
    EXPECT_EQ(w->Label1->text(), "MIDI Chn");
    EXPECT_EQ(w->CommClose->text(), "&Close");
    EXPECT_FALSE(w->CommEdit->isEnabled());
    EXPECT_TRUE(w->CommLoad->isEnabled());
    const PrgDocRec& row = PrgDocTab[1];
    EXPECT_EQ(DocRowPathText(row.Path), stem("Set"));
    EXPECT_EQ(row.Channel, 3);
    EXPECT_EQ(row.Pgg, 1);
    EXPECT_EQ(row.State, 1);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The first window of the kind fixes its natural size; it never grows beyond it.
    EXPECT_EQ(w->WidthTwips(), KindSizeTab[WinPrgFile].Width);
    EXPECT_EQ(w->HeightTwips(), KindSizeTab[WinPrgFile].Height);
    w->SetGeometryTwips(0, 0, w->HeightTwips() + 600, w->WidthTwips() + 600);
    EXPECT_EQ(w->WidthTwips(), KindSizeTab[WinPrgFile].Width);
    EXPECT_EQ(PrgDocTab[1].Width, KindSizeTab[WinPrgFile].Width);

    // A .pgg keeps its extension even without a reference left in it; the i30 import's
    // windows count as changed and converted; a channel byte above 15 shows as channel 1.
    file("Plain.pgg", test::PrgFile({}, true, 16));
    ImportI30Prg = true;
    frmPrgUN* plain = Open("Plain.pgg");
    ImportI30Prg = false;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(DocByte(plain->Tag, HdrPrgIsPgg), 1);
    EXPECT_EQ(DocByte(plain->Tag, HdrPrgModified), 1);
    EXPECT_EQ(DocByte(plain->Tag, HdrDocConverted), 3);
    EXPECT_EQ(plain->windowTitle(), "File Prg - Plain.pgg (2) - MIDI Channel 1");
    EXPECT_EQ(plain->Combo1->currentIndex(), 0);
    EXPECT_EQ(DocByte(plain->Tag, PrgDocChannelPos), 16) << "the stored byte stays until a channel is picked";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PrgWindow, ANewWindowListsLabelsOnly)
{
    file("d40Prg", test::PrgFile({{0, test::Program("Template")}}, false, 5));
    Start();
    item("mnuNuovoPrg")->trigger();
    auto* w = qobject_cast<frmPrgUN*>(FrmPrgNewInst[1].data());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "New File Program - Untitled.prg (1) - MIDI Channel 1");
    EXPECT_EQ(DocByte(w->Tag, HdrDocUntitled), 1);
    EXPECT_EQ(DocByte(w->Tag, PrgDocChannelPos), 0);
    EXPECT_EQ(PrgNewUsed[1], 1);
    for (int k : {0, 63}) {
        EXPECT_EQ(w->ListText(k), ArrRowLabel(k) + "  ");
        EXPECT_EQ(bytes::mid(w->Tag, 319 + 172 * k, 12), QByteArray(10, ' ') + QByteArray(2, '\0'));
    }
    EXPECT_FALSE(w->CommLoad->isEnabled());
    Click(w, 0);
    EXPECT_TRUE(sent().empty()) << "an empty row selects nothing";
    EXPECT_FALSE(w->CommEdit->isEnabled());

    w->close();
    EXPECT_EQ(PrgNewUsed[1], 0);
    EXPECT_TRUE(enabled("mnuNuovoPrg"));
    EXPECT_TRUE(boxes.shown().empty()) << "an unchanged window closes without a question";
}

TEST_F(PrgWindow, APickedChannelChangesTheDocumentAndSendsNothing)
{
    file("Set.prg", SetFile());
    Start();
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    UsePrgModeChannel = true;
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(w->Combo1, &focus);
    EXPECT_FALSE(UsePrgModeChannel);

    UsePrgModeChannel = true;
    w->Combo1->setCurrentIndex(9);
    EXPECT_EQ(DocByte(w->Tag, PrgDocChannelPos), 0) << "a change by code is no pick";
    emit w->Combo1->activated(9);
    EXPECT_EQ(DocByte(w->Tag, PrgDocChannelPos), 9);
    EXPECT_EQ(DocByte(w->Tag, HdrPrgModified), 1);
    EXPECT_EQ(PrgDocTab[1].Channel, 9);
    EXPECT_FALSE(UsePrgModeChannel);
    EXPECT_EQ(w->windowTitle(), "File Prg - Set.prg (1) - MIDI Channel 10");
    EXPECT_TRUE(sent().empty());

    // The next select goes out on it; the change alone makes the close ask.
    Click(w, 0);
    EXPECT_EQ(sent(), Select(9, 3, 0));
    boxes.queueAnswers({2});
    w->close();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "File Program - Set.prg (1)");
    EXPECT_TRUE(ChildOpen(FrmPrgUNInst[1]));
}

TEST_F(PrgWindow, LoadProgSendsTheBankBetweenTheModeChanges)
{
    file("Set.prg", SetFile());
    Start();
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    const QByteArray dump = *PrgBankDumpMsg(w->Tag);
    // Row 12 of this "KORG" file holds a reference to a factory program: the bank takes it
    // as a program with the reference bytes zeroed; the other slots go as they are stored.
    ASSERT_EQ(dump.left(5), test::Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4C}));
    const QByteArray records = test::Unpack7(dump.mid(5, dump.size() - 6)).left(64 * PrgRecord::Size);
    const QByteArray reference = PrgRecordOf(w->Tag, 1, DocBodyPos).bytes();
    ASSERT_TRUE(PrgRecordOf(w->Tag, 1, DocBodyPos).isReference());
    EXPECT_EQ(records.mid(PrgRecord::Size, 20), QByteArray(20, '\0'));
    EXPECT_EQ(records.mid(PrgRecord::Size + 20, PrgRecord::Size - 20), reference.mid(20));
    EXPECT_EQ(records.left(PrgRecord::Size), PrgRecordOf(w->Tag, 0, DocBodyPos).bytes());
    EXPECT_EQ(records.mid(3 * PrgRecord::Size, PrgRecord::Size), PrgRecordOf(w->Tag, 3, DocBodyPos).bytes());
    struct Case {
        int mode;
        std::vector<QByteArray> before;
        std::vector<QByteArray> after;
    };
    const Case cases[] = {
        {ModeArrPlay, {}, {dump}},
        {ModeProgram, {Mode(0x0A)}, {dump, Mode(0x02)}},
        {ModeSongPlay, {Mode(0x0A)}, {dump, Mode(0x06)}},
        {ModeBackSeq, {Mode(0x0A)}, {dump, Mode(0x0B)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        InstrMode = c.mode;
        midi.clearLog();
        w->CommLoad->click();
        EXPECT_EQ(StatusLineText(), "Loading Program");
        EXPECT_EQ(sent(), c.before);
        timers.advance(9);
        EXPECT_EQ(sent(), c.before + c.after);
        EXPECT_EQ(InstrMode, c.mode);
        EXPECT_EQ(StatusLineText(), "");
    }
    EXPECT_EQ(PrgLoadedName, "Set");
    EXPECT_EQ(main->LabelPrg->text(), "Set.prg");
    EXPECT_EQ(DocRowPathText(PrgDocTab[DocUserSlot].Path), stem("Set"));
    EXPECT_TRUE(enabled("mnuPrgU"));

    // Edit > Load Prog starts it from the active window.
    InstrMode = ModeArrPlay;
    midi.clearLog();
    main->mnuLoadPrg_Click();
    timers.advance(10);
    timers.advance(9);
    EXPECT_EQ(sent(), std::vector<QByteArray>{dump});

    // Load Prog in the Program F/User window leaves that window as it is.
    item("mnuPrgU")->trigger();
    QPointer<frmPrgUN> user = UserWindow();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->windowTitle(), "Prg F/User - Set.prg - MIDI Channel 1");
    user->CommLoad->click();
    timers.advance(9);
    EXPECT_TRUE(ChildOpen(FrmPrgUNInst[DocUserSlot]));
    EXPECT_EQ(UserWindow(), user.data());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PrgWindow, LoadProgOfAnUntitledWindowRecordsNoFile)
{
    file("d40Prg", test::prgImage());
    Start();
    PrgLoadedName = "Older";
    item("mnuNuovoPrg")->trigger();
    auto* w = qobject_cast<frmPrgUN*>(FrmPrgNewInst[1].data());
    ASSERT_NE(w, nullptr);
    // As after a Paste: a program in row 11 and Load Prog enabled.
    PrgRecordStore(w->Tag, 0, test::Program("Pasted"), DocBodyPos);
    w->CommLoad->setEnabled(true);
    w->CommLoad->click();
    timers.advance(9);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*PrgBankDumpMsg(w->Tag)});
    // The file loaded before is no longer in the instrument.
    EXPECT_TRUE(PrgLoadedName.isEmpty());
    EXPECT_EQ(PrgDocTab[DocUserSlot].State, 0);
    EXPECT_TRUE(DocRowPathText(PrgDocTab[DocUserSlot].Path).isEmpty());
    EXPECT_FALSE(enabled("mnuPrgU"));
}

TEST_F(PrgWindow, TheUserWindowShowsTheSentFileReadOnlyAsItsWindowDoes)
{
    file("Set.prg", SetFile());
    file("Other.prg", SetFile());
    Start();
    dialogs.queueChoice(folder.path("Set.prg"), 0, true);
    item("mnuApriPrg")->trigger();
    auto* set = qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(DocByte(set->Tag, HdrReadOnly), 1);
    set->CommLoad->click();
    timers.advance(9);
    item("mnuPrgU")->trigger();
    frmPrgUN* other = Open("Other.prg");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(DocByte(other->Tag, HdrReadOnly), 0);

    // Set again: the Program F/User window opens anew on it, read only as Set's window is,
    // whatever the last Open chose.
    set->CommLoad->click();
    timers.advance(9);
    ASSERT_NE(UserWindow(), nullptr);
    EXPECT_EQ(DocPathOf(UserWindow()->Tag), stem("Set"));
    EXPECT_EQ(DocByte(UserWindow()->Tag, HdrReadOnly), 1);
    EXPECT_EQ(OpenReadOnly, 0);
    // And a writable file sent makes it writable.
    other->CommLoad->click();
    timers.advance(9);
    ASSERT_NE(UserWindow(), nullptr);
    EXPECT_EQ(DocPathOf(UserWindow()->Tag), stem("Other"));
    EXPECT_EQ(DocByte(UserWindow()->Tag, HdrReadOnly), 0);
}

TEST_F(PrgWindow, AnImportSentNamesNoFileLoadedAndLeavesTheUserWindow)
{
    file("Set.prg", SetFile());
    Start();
    Option("mnuCaricaPrg", true);
    frmPrgUN* set = Open("Set.prg");
    ASSERT_NE(set, nullptr);
    set->CommLoad->click();
    timers.advance(9);
    item("mnuPrgU")->trigger();
    QPointer<frmPrgUN> user = UserWindow();
    ASSERT_NE(user, nullptr);

    // The i30 import: two windows of one path, "Bank", the i30 file's.
    const QByteArray i30 = test::prgI30Image();
    dialogs.queueChoice(file("Bank.prg", i30));
    item("mnuImportaPrgi30")->trigger();
    auto* bank1 = qobject_cast<frmPrgUN*>(FrmPrgUNInst[2].data());
    auto* bank2 = qobject_cast<frmPrgUN*>(FrmPrgUNInst[3].data());
    ASSERT_NE(bank1, nullptr);
    ASSERT_NE(bank2, nullptr);
    midi.clearLog();
    bank1->CommLoad->click();
    timers.advance(9);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*PrgBankDumpMsg(bank1->Tag)});
    EXPECT_TRUE(PrgLoadedName.isEmpty());
    EXPECT_EQ(main->LabelPrg->text(), "Bank.prg");
    // The Program F/User window keeps its file: made of the import, its Save would write
    // over the i30 file.
    EXPECT_EQ(UserWindow(), user.data());
    EXPECT_EQ(DocRowPathText(PrgDocTab[DocUserSlot].Path), stem("Set"));
    ASSERT_NE(UserWindow(), nullptr);
    EXPECT_EQ(DocPathOf(UserWindow()->Tag), stem("Set"));
    EXPECT_EQ(DocSave(*UserWindow()), 0);
    EXPECT_EQ(folder.read("Bank.prg"), i30);

    // Bank 2 is not what the instrument holds: its click sends it first. So does Set's.
    for (frmPrgUN* w : {bank2, set}) {
        midi.clearLog();
        Click(w, 0);
        timers.advance(9);
        timers.advance(10);
        ASSERT_FALSE(sent().empty());
        EXPECT_EQ(sent().front(), *PrgBankDumpMsg(w->Tag));
    }
}

TEST_F(PrgWindow, WithLoadProgramTheFirstClickSendsTheFileFirst)
{
    file("Set.prg", SetFile());
    Start();
    Option("mnuCaricaPrg", true);
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    const QByteArray dump = *PrgBankDumpMsg(w->Tag);

    Click(w, 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(w->TimerList1.interval(), 9);
    timers.advance(9);
    EXPECT_EQ(sent(), std::vector<QByteArray>{dump});
    timers.advance(10);
    EXPECT_EQ(sent(), std::vector<QByteArray>{dump} + Select(0, 3, 0));
    EXPECT_EQ(w->TimerList1.interval(), 10);

    midi.clearLog();
    Click(w, 3);
    EXPECT_EQ(sent(), Select(0, 3, 3)) << "the file is in the instrument now";
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent(), Select(0, 3, 3));
}

TEST_F(PrgWindow, WithLoadProgramFilesAreToldApartByTheirWholeNames)
{
    // A long name counts as loaded once its file was sent; a file whose name begins with the
    // same 24 characters is another file, and its first click sends it.
    file("Wedding Ballads Set Two A.prg", SetFile());
    file("Wedding Ballads Set Two B.prg",
         test::PrgFile({{0, test::Program("Bright Piano")}, {3, test::Program("Rock Organ")}}));
    Start();
    Option("mnuCaricaPrg", true);
    frmPrgUN* a = Open("Wedding Ballads Set Two A.prg");
    frmPrgUN* b = Open("Wedding Ballads Set Two B.prg");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Click(a, 0);
    timers.runUntilIdle(1000);
    EXPECT_EQ(PrgLoadedName, "Wedding Ballads Set Two A");
    EXPECT_EQ(main->LabelPrg->text(), "Wedding Ballads Set Two .prg") << "the status line shows 24 characters";
    midi.clearLog();
    Click(a, 3);
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent(), Select(0, 3, 3)) << "A is in the instrument";

    midi.clearLog();
    Click(b, 3);
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*PrgBankDumpMsg(b->Tag)} + Select(0, 3, 3)) << "B goes first";
    EXPECT_EQ(PrgLoadedName, "Wedding Ballads Set Two B");
}

TEST_F(PrgWindow, AFileThatDidNotReachTheInstrumentIsNotLoadedAndLoadProgramSendsItAgain)
{
    file("Set.prg", SetFile());
    Start();
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    const QByteArray dump = *PrgBankDumpMsg(w->Tag);
    const auto texts = [this] {
        std::vector<QString> t;
        for (const auto& b : boxes.shown())
            t.push_back(b.text);
        return t;
    };
    // No output open, the layer refusing the dump, a failure coming back while it left, and
    // one coming back with most of it still queued (told at once).
    enum Fault { Closed, Refused, FailedLeaving, CutWhileLeaving };
    const std::vector<std::pair<Fault, std::vector<QString>>> faults = {
        {Closed, {}},
        {Refused, {"Error accessing MIDI output device (Cod Err: 267)"}},
        {FailedLeaving, {"Error accessing MIDI output device (Cod Err: 268)"}},
        {CutWhileLeaving, {"Error accessing MIDI output device (Cod Err: 268)"}},
    };
    for (const auto& [fault, shown] : faults) {
        SCOPED_TRACE(fault);
        if (MidiOutIsOpen)
            MidiOutClose();
        ASSERT_EQ(MidiOutOpen(), 0);
        boxes.clear();
        midi.clearLog();
        midi.setDefaultResult(test::MidiCall::OutLongMsg, fault == Refused ? MidiErrNotReady : 0);
        if (fault == Closed)
            MidiOutClose();
        const bool lost = fault == FailedLeaving || fault == CutWhileLeaving;
        midi.pendingMicros = lost ? 4800000 : 0;
        PrgLoadedName = "Older";
        main->LabelPrg->setText("Older.prg");
        w->CommLoad->click();
        timers.advance(9);
        if (lost) {
            EXPECT_EQ(StatusLineText(), "Loading Program");
            if (fault == FailedLeaving) {
                midi.pendingFailures.longResult = MidiErrNoDevice;
                midi.pendingMicros = 0;
            } else {
                midi.failLeaving(MidiErrNoDevice);
            }
            timers.advance(100);
        }
        EXPECT_EQ(texts(), shown);
        EXPECT_EQ(StatusLineText(), "");
        // Data that went and then failed: no file is known to be in the instrument.
        EXPECT_EQ(PrgLoadedName, lost ? "" : "Older");
        EXPECT_EQ(main->LabelPrg->text(), lost ? ".prg" : "Older.prg");
        midi.pendingMicros = 0;
        EXPECT_TRUE(DocRowPathText(PrgDocTab[DocUserSlot].Path).isEmpty()) << "the User window not repointed";
        EXPECT_FALSE(enabled("mnuPrgU"));
        EXPECT_EQ(w->TimerLoadPrg->interval(), 10);
    }
    midi.setDefaultResult(test::MidiCall::OutLongMsg, 0);

    // With Load Program on, a click with no output open sends nothing and records nothing;
    // the output open, the next click sends the file first.
    Option("mnuCaricaPrg", true);
    PrgLoadedName.clear();
    MidiOutClose();
    Click(w, 0);
    timers.runUntilIdle(1000);
    EXPECT_EQ(PrgLoadedName, "");
    ASSERT_EQ(MidiOutOpen(), 0);
    midi.clearLog();
    Click(w, 3);
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent(), std::vector<QByteArray>{dump} + Select(0, 3, 3));
    EXPECT_EQ(PrgLoadedName, "Set");
    EXPECT_EQ(DocRowPathText(PrgDocTab[DocUserSlot].Path), stem("Set"));
}

TEST_F(PrgWindow, SelectBytesByRowAndChannelRule)
{
    file("Set.prg", SetFile(false, 4));
    Start();
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    MidiGlobalCh = 7;
    MidiChanTab[ChanPerc] = 12;
    struct Rule {
        const char* name;
        std::function<void()> set;
        int channel;
    };
    const Rule rules[] = {
        {"the window's channel", [] {}, 4},
        {"PROGRAM mode set by the program", [] { TxModePrg(); }, 7},
        {"the arrangement editor's pick of the Percussion part",
         [] {
             PickPrg = true;
             ArrPartSel[4] = 1;
         },
         12},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.name);
        InstrMode = ModeArrPlay;
        UsePrgModeChannel = false;
        PickPrg = false;
        ArrPartSel.fill(0);
        ArrEditChanged = false;
        r.set();
        midi.clearLog();
        Click(w, 0);
        Click(w, 1);
        EXPECT_EQ(sent(), Select(r.channel, 3, 0) + Select(r.channel, 1, 10));
        EXPECT_EQ(ArrEditChanged, PickPrg) << "a pick marks the edited arrangement changed";
    }
}

TEST_F(PrgWindow, EditOpensTheEditorOnProgramsOfTheFileOnly)
{
    file("Set.prg", SetFile());
    Start();
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    int shown = 0;
    PrgEditor.show = [&shown] { ++shown; };

    Click(w, 0);
    for (int row : {2, 1}) { // an empty row, a reference
        Click(w, row);
        DoubleClick(w, row);
        w->CommEdit_Click();
        EXPECT_EQ(shown, 0) << row;
    }
    EXPECT_FALSE(w->CommEdit->isEnabled()) << "a reference cannot be edited";
    EXPECT_EQ(PrgEditBuf.left(16), "Grand Piano     ") << "neither row loaded the buffer";

    Click(w, 3);
    EXPECT_TRUE(w->CommEdit->isEnabled());
    EXPECT_TRUE(enabled("mnuEdit"));
    midi.clearLog();
    main->mnuEdit_Click();
    timers.advance(10);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(PrgEditBuf.left(16), "Jazz Organ      ");
    EXPECT_TRUE(PrgEditBufIsFrom(WinPrgFile, 1));
    EXPECT_EQ(DocByte(PrgEditBuf, 174), 3);
    EXPECT_EQ(sent(), std::vector<QByteArray>{Mode(0x02)});
    EXPECT_FALSE(w->CommEdit->isEnabled());

    // With the performance editor open the buffer already holds its program.
    PerfEditOpen = true;
    PrgEditBufLoad(w->Tag, 0);
    midi.clearLog();
    DoubleClick(w, 3);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(PrgEditBuf.left(16), "Jazz Organ      ") << "the row click reloaded it";
    PerfEditOpen = false;
}

TEST_F(PrgWindow, EditWaitsForAChosenRowAndActivationOffersItForOne)
{
    file("Set.prg", SetFile());
    Start();
    main->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(main->isActiveWindow());
    int shown = 0;
    PrgEditor.show = [&shown] { ++shown; };

    // Opened in the active main window, its list holding the focus: no row is chosen, so
    // neither the button nor the menu offers Edit, and the Edit command opens nothing.
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(w->List1->hasFocus());
    EXPECT_EQ(w->List1->currentRow(), -1);
    EXPECT_FALSE(w->CommEdit->isEnabled());
    EXPECT_FALSE(enabled("mnuEdit"));
    main->mnuEdit_Click();
    timers.advance(10);
    EXPECT_EQ(shown, 0);

    // Activated again after another window: still nothing chosen, nothing offered.
    item("mnuNuovoPrg")->trigger();
    QApplication::processEvents();
    main->MdiArea->setActiveSubWindow(w);
    QApplication::processEvents();
    EXPECT_FALSE(w->CommEdit->isEnabled());
    EXPECT_FALSE(enabled("mnuEdit"));

    // A chosen program: activation offers Edit for it again.
    Click(w, 3);
    EXPECT_TRUE(enabled("mnuEdit"));
    main->MdiArea->setActiveSubWindow(FrmPrgNewInst[1]);
    QApplication::processEvents();
    main->MdiArea->setActiveSubWindow(w);
    QApplication::processEvents();
    EXPECT_TRUE(w->CommEdit->isEnabled());
    EXPECT_TRUE(enabled("mnuEdit"));
    EXPECT_TRUE(sent() == Select(0, 3, 3)) << "only the click sent";
}

TEST_F(PrgWindow, RowClicksReloadTheBufferAndAskOnlyWithAnEditorOpen)
{
    file("Set.prg", SetFile());
    Start();
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);

    // No editor: every click reloads the buffer, nothing is asked.
    PrgEditChanged = true;
    Click(w, 0);
    Click(w, 3);
    EXPECT_EQ(PrgEditBuf.left(16), "Jazz Organ      ");
    EXPECT_TRUE(boxes.shown().empty());

    // The program editor open with a changed program: Yes keeps it in the document.
    int fills = 0;
    int pickEnds = 0;
    PrgEditor.fill = [&fills] { ++fills; };
    PrgEditor.pickEnd = [&pickEnds] { ++pickEnds; };
    PrgEditor.caption = [] { return QStringLiteral("Edit Program"); };
    PrgEditOpen = true;
    PrgEditBuf.replace(0, 16, "Jazz Organ 2    ");
    PrgEditChanged = true;
    boxes.queueAnswers({6});
    Click(w, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Edit Program");
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("The Program has changed."));
    EXPECT_TRUE(boxes.shown()[0].text.endsWith("Keep changes ?"));
    EXPECT_EQ(w->ListText(3), "14  Jazz Organ 2    ");
    EXPECT_EQ(PrgRecordOf(w->Tag, 3, DocBodyPos).name(), "Jazz Organ 2    ");
    EXPECT_EQ(DocByte(w->Tag, HdrPrgModified), 1);
    EXPECT_FALSE(PrgEditChanged);
    EXPECT_EQ(PrgEditBuf.left(16), "Grand Piano     ");
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(pickEnds, 1);

    // No discards the edits; the performance editor open too takes the new caption.
    QString perfCaption;
    PerfEditOpen = true;
    PerfEditor.setCaption = [&perfCaption](const QString& c) { perfCaption = c; };
    PrgEditBuf.replace(0, 16, "Discarded       ");
    PrgEditChanged = true;
    boxes.queueAnswers({7});
    Click(w, 3);
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(PrgRecordOf(w->Tag, 0, DocBodyPos).name(), "Grand Piano     ");
    EXPECT_EQ(perfCaption, "Edit Performance  Set.prg / Jazz Organ 2    ");
    EXPECT_EQ(fills, 2);

    // The performance editor alone asks under its own caption.
    PrgEditOpen = false;
    PerfEditor.caption = [] { return QStringLiteral("Edit Performance"); };
    PrgEditChanged = true;
    boxes.queueAnswers({7});
    Click(w, 0);
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[2].title, "Edit Performance");
    EXPECT_EQ(perfCaption, "Edit Performance  Set.prg / Grand Piano     ");
    EXPECT_EQ(fills, 2);
    PerfEditOpen = false;
}

TEST_F(PrgWindow, StoreReplacesExactlyItsRecordAndRefusesAReadOnlyFile)
{
    QByteArray image = SetFile();
    for (int i = 48; i < image.size(); ++i)
        image[i] = static_cast<char>(i % 251);
    image[48 + 172 * 63] = 'L';
    file("Set.prg", image);
    Start();
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    const QByteArray before = w->Tag;
    PrgEditBufLoad(w->Tag, 63);
    PrgEditBuf.replace(0, 172, QByteArray(16, 'N') + QByteArray(156, '\x7F'));
    PrgEditChanged = true;
    EXPECT_EQ(PrgEditStore(), 0);
    const int at = 319 + 172 * 63;
    EXPECT_EQ(w->Tag.left(at - 1).mid(7), before.left(at - 1).mid(7));
    EXPECT_EQ(bytes::mid(w->Tag, at, 172), PrgEditBuf.left(172));
    EXPECT_EQ(w->Tag.mid(at - 1 + 172), before.mid(at - 1 + 172));
    EXPECT_EQ(DocByte(w->Tag, HdrPrgModified), 1);
    EXPECT_EQ(w->ListText(63), "88  NNNNNNNNNNNNNNNN");
    EXPECT_FALSE(PrgEditChanged);

    // A read-only file: "Read only file" under the open editor's caption, nothing stored.
    dialogs.queueChoice(folder.path("Set.prg"), 0, true);
    boxes.queueAnswers({7});
    w->close();
    item("mnuApriPrg")->trigger();
    w = qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(DocByte(w->Tag, HdrReadOnly), 1);
    PrgEditBufLoad(w->Tag, 0);
    PrgEditBuf.replace(0, 16, "Changed         ");
    PrgEditChanged = true;
    PrgEditOpen = true;
    PrgEditor.caption = [] { return QStringLiteral("Edit Program"); };
    boxes.clear();
    const QByteArray readOnly = w->Tag;
    EXPECT_EQ(PrgEditStore(), 1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Read only file");
    EXPECT_EQ(boxes.shown()[0].title, "Edit Program");
    EXPECT_EQ(w->Tag, readOnly);
    EXPECT_TRUE(PrgEditChanged);

    // Its window closed: nothing to store into, nothing shown.
    PrgEditOpen = false;
    FrmPrgUNInst[1]->UnloadNow();
    EXPECT_EQ(PrgEditStore(), 1);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(PrgWindow, TheClosingQuestion)
{
    file("d40Prg", test::prgImage());
    file("Set.prg", SetFile());
    OpenMain();
    struct Case {
        const char* name;
        bool untitled;
        bool changed;
        int answer; // 0: no question
        bool failWrite;
        bool closes;
        int boxes;
    };
    const Case cases[] = {
        {"unchanged", false, false, 0, false, true, 0},
        {"No", false, true, 7, false, true, 1},
        {"Cancel", false, true, 2, false, false, 1},
        {"Yes, the save fails", false, true, 6, true, false, 2},
        {"Yes, untitled, Save As cancelled", true, true, 6, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        QPointer<frmPrgUN> w;
        if (c.untitled) {
            item("mnuNuovoPrg")->trigger();
            w = qobject_cast<frmPrgUN*>(FrmPrgNewInst[1].data());
            dialogs.queueCancel();
        } else {
            w = Open("Set.prg");
        }
        ASSERT_NE(w, nullptr);
        if (c.changed)
            DocSetByte(w->Tag, HdrPrgModified, 1);
        if (c.answer != 0)
            boxes.queueAnswers({c.answer});
        if (c.failWrite)
            FileFaultHook = [](const QString& path) { return path.contains("Set") ? EIO : 0; };
        Closing = true; // as while the main window closes
        w->close();
        FileFaultHook = nullptr;
        EXPECT_EQ(w.isNull() || w->Unloaded(), c.closes);
        EXPECT_EQ(static_cast<int>(boxes.shown().size()), c.boxes);
        EXPECT_EQ(Closing, c.closes) << "a window that stays open stops the main window's close";
        Closing = false;
        if (!c.closes)
            w->UnloadNow();
        PrgDocTab[1] = {}; // the close kept the row for the next start
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(folder.read("Set.prg"), SetFile()) << "no answer wrote the file";
}

TEST_F(PrgWindow, AnEditorHoldingOneOfItsProgramsClosesFirst)
{
    file("Set.prg", SetFile());
    file("Other.prg", SetFile());
    OpenMain();
    frmPrgUN* w = Open("Set.prg");
    frmPrgUN* other = Open("Other.prg");
    ASSERT_TRUE(w && other);
    int closes = 0;
    bool agree = false;
    PrgEditor.close = [&] {
        ++closes;
        return agree;
    };
    PrgEditOpen = true;
    PrgEditBufLoad(w->Tag, 0);

    other->close();
    EXPECT_EQ(closes, 0) << "the editor holds a program of another window";
    EXPECT_TRUE(PrgEditOpen);

    Closing = true;
    w->close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(ChildOpen(FrmPrgUNInst[1])) << "the editor's question was cancelled";
    EXPECT_FALSE(Closing);
    EXPECT_TRUE(PrgEditOpen);

    agree = true;
    w->close();
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(ChildOpen(FrmPrgUNInst[1]));
    EXPECT_FALSE(PrgEditOpen);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PrgWindow, ClosingFreesTheNumberOrKeepsTheRowForTheNextStart)
{
    file("A.prg", SetFile());
    file("B.prg", SetFile());
    OpenMain();
    frmPrgUN* a = Open("A.prg");
    frmPrgUN* b = Open("B.prg");
    ASSERT_TRUE(a && b);
    a->close();
    EXPECT_EQ(PrgSlotUsed[1], 0);
    EXPECT_EQ(PrgDocTab[1].State, 0);
    EXPECT_TRUE(enabled("mnuApriPrg"));
    EXPECT_TRUE(enabled("mnuImportaPrgi30"));
    EXPECT_TRUE(enabled("mnuImportaPcgi5"));
    EXPECT_EQ(PrgWinCount, 1);

    // The Program F/User window frees no number and gives its menu item back.
    PrgUserShow(b->Tag);
    item("mnuPrgU")->trigger();
    ASSERT_NE(UserWindow(), nullptr);
    EXPECT_FALSE(enabled("mnuPrgU"));
    UserWindow()->close();
    EXPECT_TRUE(enabled("mnuPrgU"));
    EXPECT_EQ(PrgSlotUsed[2], 1);

    // The main window's close keeps the rows of the open windows, a minimised one with 2.
    Open("A.prg");
    FrmPrgUNInst[2]->showMinimized();
    ASSERT_TRUE(CloseMain());
    EXPECT_EQ(PrgDocTab[1].State, 1);
    EXPECT_EQ(PrgDocTab[2].State, 2);
}

TEST_F(PrgWindow, TheKeysOfTheProgramUserWindow)
{
    file("Song.prg", SetFile());
    QByteArray arr = test::arrImage();
    arr[32] = 'S';
    file("Song.arr", arr);
    Start();
    AutoPrgSel = true;
    dialogs.queueChoice(folder.path("Song.arr"));
    item("mnuApriArr")->trigger();
    auto* song = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
    ASSERT_NE(song, nullptr);
    frmPrgUN* file = Open("Song.prg");
    ASSERT_NE(file, nullptr);
    PrgUserShow(file->Tag);
    item("mnuPrgU")->trigger();
    frmPrgUN* user = UserWindow();
    ASSERT_NE(user, nullptr);

    // "P" remembers the row, Enter comes back to it and selects it.
    Click(user, 3);
    Key(user, Qt::Key_P, "p");
    EXPECT_EQ(AutoPrgNum, 3);
    Click(user, 0);
    midi.clearLog();
    Key(user, Qt::Key_Return);
    EXPECT_EQ(user->List1->currentRow(), 3);
    EXPECT_TRUE(user->ListSelected(3));
    EXPECT_FALSE(user->ListSelected(0));
    EXPECT_EQ(sent(), Select(0, 3, 3));
    // Not in another window.
    Click(file, 1);
    Key(file, Qt::Key_P, "P");
    EXPECT_EQ(AutoPrgNum, 3);

    // Space brings the arrangement window of the same file to the front.
    Key(user, Qt::Key_Space);
    EXPECT_EQ(main->ActiveChild(), song);
    EXPECT_EQ(FilePath, stem("Song"));

    // The arrangement window's Space moves this list by code: one select, of row AutoPrgNum.
    AutoPrgNum = 0;
    midi.clearLog();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(song->List1, &space);
    EXPECT_EQ(sent(), Select(0, 3, 0));
    EXPECT_EQ(user->List1->currentRow(), 0);
    // Again on the row it is on: one select still.
    midi.clearLog();
    QCoreApplication::sendEvent(song->List1, &space);
    EXPECT_EQ(sent(), Select(0, 3, 0));
    // Any code that moves the list to a row clicks it once.
    midi.clearLog();
    user->List1->setCurrentRow(1);
    EXPECT_EQ(sent(), Select(0, 1, 10));
}

TEST_F(PrgWindow, LoadProgEndsOnceTheFileHasLeft)
{
    file("Set.prg", SetFile());
    Start();
    Option("mnuCaricaPrg", true);
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    const QByteArray dump = *PrgBankDumpMsg(w->Tag);

    // A click loads the file first; the file takes about 5 s to leave.
    midi.pendingMicros = 4800000;
    Click(w, 0);
    timers.advance(9);
    EXPECT_EQ(sent(), std::vector<QByteArray>{dump});
    timers.advance(3000);
    EXPECT_EQ(StatusLineText(), "Loading Program");
    EXPECT_EQ(PrgLoadedName, "");
    EXPECT_EQ(main->LabelPrg->text(), ".prg");
    // Meanwhile a second Load Prog sends nothing, and a close waits for the end.
    w->CommLoad->click();
    timers.advance(100);
    w->close();
    EXPECT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    EXPECT_EQ(sent(), std::vector<QByteArray>{dump});

    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(PrgLoadedName, "Set");
    EXPECT_EQ(main->LabelPrg->text(), "Set.prg");
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(DocRowPathText(PrgDocTab[DocUserSlot].Path), stem("Set"));
    EXPECT_EQ(sent(), std::vector<QByteArray>{dump} + Select(0, 3, 0)) << "the waiting click selects its row";
    EXPECT_FALSE(ChildOpen(FrmPrgUNInst[1])) << "then the window closes as asked";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PrgWindow, ALoadStillLeavingWhenTheProgramEndsIsNotRecordedAsLoaded)
{
    file("Set.prg", SetFile());
    Start();
    frmPrgUN* w = Open("Set.prg");
    ASSERT_NE(w, nullptr);
    PrgLoadedName = "Older";
    midi.pendingMicros = 4800000;
    w->CommLoad->click();
    timers.advance(9);
    ASSERT_EQ(StatusLineText(), "Loading Program");
    ASSERT_TRUE(CloseMain());
    EXPECT_EQ(PrgLoadedName, "") << "what the instrument holds is not known";
    EXPECT_TRUE(DocRowPathText(PrgDocTab[DocUserSlot].Path).isEmpty());
    EXPECT_TRUE(boxes.shown().empty());
}
