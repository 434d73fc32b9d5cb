// The new arrangement window: its document and rows, the close question with Save As, the
// commands and the Load options of a row click as message sequences, and a saved window's
// file counting as open.
#include "arrwindow.h"

#include "arrangements/arrlist.h"
#include "arrangements/frmarrnew.h"
#include "files/fileerrors.h"
#include "files/filestate.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "mainwin/recentfiles.h"
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "support/midifixture.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <cerrno>

using namespace v40;
using test::Bytes;
using test::Rec;

namespace {

// Fixture for the new arrangement window. Its helpers change the window's document directly, the
// way a paste would, so that each test can drive the menus, the buttons and the manual clock and
// then compare the logged MIDI messages.
class NewArrWindow : public test::ArrWindowTest {
protected:
    // Triggers File > New Arr and then returns the open window in the highest-numbered slot, or
    // nullptr when no slot holds an open window.
    frmArrNew* NewArr()
    {
        item("mnuNuovoArr")->trigger();
        // Slots are searched from DocSlotCount down to 1, so when several new windows are open,
        // the one in the highest slot is returned.
        for (int n = DocSlotCount; n >= 1; --n)
            if (ChildOpen(FrmArrNewInst[n]))
                return qobject_cast<frmArrNew*>(FrmArrNewInst[n].data());
        return nullptr;
    }
    // What a paste leaves: the record, its row, the changed mark and Load Arr enabled.
    static void Put(frmArrNew* w, int n, const ArrRecord& r)
    {
        // Stores the record in the document body, rewrites its row label, marks the document
        // changed and enables Load Arr. A later close or load therefore sees a real edit without
        // any clipboard being involved.
        ArrRecordStore(w->Tag, n, r, DocBodyPos);
        w->List1->item(n)->setText(QString::fromLatin1(ArrRowText(n, r)));
        DocSetByte(w->Tag, HdrDocModified, 1);
        w->CommLoadArr->setEnabled(true);
    }
    // A pasted style block (StyLinked 2, Load Styles enabled).
    static void PutStyles(frmArrNew* w, const QByteArray& block)
    {
        // HdrStyLinked 2 marks the block as the window's own, not the template (which is 1).
        // HdrStyModified marks it changed.
        StyDocSetBlock(w->Tag, block);
        DocSetByte(w->Tag, HdrStyLinked, 2);
        DocSetByte(w->Tag, HdrStyModified, 1);
        w->CommLoadSty->setEnabled(true);
    }
    static void Click(frmArrNew* w, int row) { ClickRow(w->List1, row); }
    // Bank select MSB 0, LSB 1 and the row's program on channel ch.
    static std::vector<QByteArray> Select(int ch, int row)
    {
        // Bank select LSB is 1 here, while the factory banks select with LSB 0.
        return {Bytes({0xB0 | ch, 0x00, 0x00}), Bytes({0xB0 | ch, 0x20, 0x01}), Bytes({0xC0 | ch, row})};
    }
    // Concatenates the sequences in the order given, so that an expected log reads as its steps.
    static std::vector<QByteArray> Join(std::initializer_list<std::vector<QByteArray>> parts)
    {
        std::vector<QByteArray> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    // Four named styles of equal length, so only group 0 has something to send.
    static QByteArray FourStyles()
    {
        return test::styBlock({test::style("Rock", 60), test::style("Jazz", 60), test::style("Soul", 60),
                               test::style("Funk", 60)});
    }
};

} // namespace

TEST_F(NewArrWindow, OpensEmptyAndAnEmptyRowSendsNothing)
{
    Start();
    frmArrNew* w = NewArr();
    ASSERT_TRUE(w);
    // The number in brackets is the window's number, also kept in ArrNewTab[1].
    EXPECT_EQ(w->windowTitle(), "New File Arr - Untitled.arr (1)");
    EXPECT_EQ(w->Tag, WinDocArrNew(ArrFileBuf, StyBuiltinBuf, 1));
    EXPECT_EQ(DocByte(w->Tag, HdrStyLinked), 1);
    ASSERT_EQ(w->List1->count(), 64);
    EXPECT_EQ(w->List1->item(0)->text(), "11");
    EXPECT_EQ(w->List1->item(63)->text(), "88");
    EXPECT_FALSE(w->CommLoadArr->isEnabled() || w->CommLoadSty->isEnabled());
    EXPECT_EQ(ArrNewTab[1], 1);
    EXPECT_EQ(KindSizeTab[WinArrNew].Width, w->WidthTwips());
    // An empty row clears the style box and sends nothing, even after the whole clock has run.
    w->Combo1->setEditText("old");
    Click(w, 12);
    timers.runUntilIdle(1000);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(w->Combo1->currentText(), "");

    // Closing with only empty rows asks nothing, even when marked changed.
    DocSetByte(w->Tag, HdrDocModified, 1);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(ArrNewTab[1], 0);
    EXPECT_EQ(ArrNewUsed[1], 0);
    EXPECT_EQ(ArrWinCount, 0);
}

TEST_F(NewArrWindow, YesWhileUntitledGoesThroughSaveAsAndOnlyAWrittenFileCloses)
{
    Start();
    frmArrNew* w = NewArr();
    ASSERT_TRUE(w);
    Put(w, 0, Rec("Pop"));

    // Cancel stops the main window's close too.
    boxes.queueAnswers({2});
    EXPECT_FALSE(CloseMain());
    EXPECT_FALSE(Closing);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, w->windowTitle());

    // Yes: Save As cancelled, then failing; the window stays with its changes.
    boxes.queueAnswers({6});
    dialogs.queueCancel();
    // Closing is set first to show that a close refused after Yes resets it.
    Closing = true;
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(Closing);
    {
        test::FaultGuard guard;
        // Every write to an .arr path fails with EIO while the guard lives, so Save As fails and
        // both the changed and untitled marks stay 1.
        FileFaultHook = [](const QString& path) { return path.endsWith(".arr") ? EIO : 0; };
        boxes.queueAnswers({6});
        dialogs.queueChoice(stem("Gig.arr"));
        EXPECT_FALSE(w->close());
        EXPECT_EQ(DocByte(w->Tag, HdrDocModified), 1);
        EXPECT_EQ(DocByte(w->Tag, HdrDocUntitled), 1);
    }
    // Written: the window closes.
    boxes.queueAnswers({6});
    dialogs.queueChoice(stem("Gig.arr"));
    EXPECT_TRUE(w->close());
    // The 16 name bytes of row 0, padded with spaces, are read at offset 32 of the written file.
    EXPECT_EQ(folder.read("Gig.arr").mid(32, 16), QByteArray("Pop").leftJustified(16, ' '));

    // No closes without writing.
    frmArrNew* n = NewArr();
    ASSERT_TRUE(n);
    Put(n, 3, Rec("Rock"));
    // Answer 7 is No: the window closes and nothing is written.
    boxes.queueAnswers({7});
    EXPECT_TRUE(n->close());
}

TEST_F(NewArrWindow, ASavedNewWindowsFileCannotBeOpenedASecondTime)
{
    Start();
    frmArrNew* w = NewArr();
    ASSERT_TRUE(w);
    Put(w, 0, Rec("Pop"));
    dialogs.queueChoice(stem("Mine.arr"));
    // Save As through the menu clears the untitled mark and puts the file name into the caption.
    item("mnuSalvaAs")->trigger();
    ASSERT_EQ(DocByte(w->Tag, HdrDocUntitled), 0);
    EXPECT_EQ(w->windowTitle(), "New File Arr - Mine.arr (1)");

    // File > Open Arr and the recent files refuse the file while the window is open.
    dialogs.queueChoice(stem("Mine.arr"));
    item("mnuApriArr")->trigger();
    EXPECT_FALSE(ChildOpen(FrmArrUInst[1]));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File already open");
    // The recent-files entry added here is menu item 1, and it is refused in the same way as File
    // > Open Arr.
    RecentFileAdd(stem("Mine.arr"), 0);
    item("mnuRecentFile", 1)->trigger();
    EXPECT_FALSE(ChildOpen(FrmArrUInst[1]));
    EXPECT_EQ(boxes.shown().size(), 2u);

    // Closed, the file opens again; the number's next window starts untitled.
    EXPECT_TRUE(w->close());
    // Closing frees the path kept for number 1, so Open Arr accepts the file again.
    EXPECT_TRUE(ArrNewPath[1].isEmpty());
    dialogs.queueChoice(stem("Mine.arr"));
    item("mnuApriArr")->trigger();
    EXPECT_TRUE(ChildOpen(FrmArrUInst[1]));
    EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(NewArrWindow, LoadArrAndLoadStylesSendTheWindowsOwnDocument)
{
    Start();
    MidiArrangCh = 1;
    frmArrNew* w = NewArr();
    ASSERT_TRUE(w);
    Put(w, 0, Rec("Pop"));
    // The status text is set at once. The dump goes out on the 9th millisecond and, unlike the
    // file window, with no mode change before it.
    w->CommLoadArr->click();
    EXPECT_EQ(StatusLineText(), "Loading Arrangement");
    timers.advance(8);
    EXPECT_TRUE(sent().empty());
    timers.advance(1);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*ArrBankDumpMsg(w->Tag)}) << "no mode changes before the dump";
    EXPECT_EQ(ArrLoadedName, "Untitled (1)");
    EXPECT_EQ(StatusLineText(), "");

    // The template's group goes too (the window's own block); group 1 is refused.
    w->List1->setCurrentRow(0);
    // Choosing the row by code already selected it, so the log is cleared before the style load.
    midi.clearLog(); // the row chosen by code selected it
    main->mnuLoadSty_Click();
    // After 10 ms the status shows; group 0 leaves at 30 ms, and the row select follows 800 ms
    // later.
    timers.advance(10);
    EXPECT_EQ(StatusLineText(), "Loading Style");
    timers.advance(20);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*StyGrpDumpMsg(w->Tag, 0)});
    timers.advance(800);
    EXPECT_EQ(sent(), Join({{*StyGrpDumpMsg(w->Tag, 0)}, Select(1, 0)}));
    EXPECT_EQ(StyLoadedName, "Untitled (1)");
    const std::vector<uint64_t> first = groupTransfers();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0], 0u);

    // Two pasted groups: 800 ms apart.
    midi.clearLog();
    // A different loaded name keeps the window's styles from counting as already in the
    // instrument.
    StyLoadedName = "Other";
    std::vector<QByteArray> styles;
    for (int k = 0; k < 8; ++k)
        styles.push_back(test::style("S" + QByteArray::number(k), 50));
    PutStyles(w, test::styBlock(styles));
    w->CommLoadSty->click();
    timers.advance(20);
    timers.advance(800);
    EXPECT_EQ(sent(), (std::vector<QByteArray>{*StyGrpDumpMsg(w->Tag, 0), *StyGrpDumpMsg(w->Tag, 1)}));
    timers.runUntilIdle(5000);
    // Groups 0 and 1 go out, group 2 is refused and ends the transfer, and then the three select
    // messages follow.
    EXPECT_EQ(sent().size(), 3u + 2u) << "group 2 refused, then the select";
    const std::vector<uint64_t> second = groupTransfers();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1], second[0]) << "the rest kept between the groups of one transfer";
    EXPECT_EQ(groupRests(), (std::vector<int64_t>{800, 800})) << "of 800 ms at least";
    EXPECT_NE(second[0], first[0]) << "another transfer, which waits for no rest after the first";

    // A refused first group leaves the loaded style file as it was.
    midi.clearLog();
    StyLoadedName = "Other";
    QByteArray cut = test::styBlock({test::style("Rock", 60)});
    // As in the file window's test, entry 0's length becomes zero while a later entry keeps one,
    // so group 0 is counted and refused, nothing is sent and StyLoadedName stays as it was.
    cut[24] = cut[25] = 0;
    cut[28] = 60;
    PutStyles(w, cut);
    w->CommLoadSty->click();
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent(), Select(1, 0));
    EXPECT_EQ(StyLoadedName, "Other");
}

TEST_F(NewArrWindow, LoadArrangementOptionSendsTheBankBeforeTheFirstSelect)
{
    Start();
    Option("mnuCaricaArr", true);
    // Another loaded name makes the first click send the bank first.
    ArrLoadedName = "Other";
    frmArrNew* w = NewArr();
    ASSERT_TRUE(w);
    Put(w, 0, Rec("Pop", 0, 5));
    Put(w, 1, Rec("Rock", 0, 66));
    Click(w, 1);
    EXPECT_TRUE(sent().empty());
    // The bank goes out at 9 ms. The click runs again 11 ms later and selects row 1 on channel 0.
    timers.advance(9);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*ArrBankDumpMsg(w->Tag)});
    timers.advance(11);
    EXPECT_EQ(sent(), Join({{*ArrBankDumpMsg(w->Tag)}, Select(0, 1)})) << "the click runs again";
    EXPECT_TRUE(w->Combo1->currentText().endsWith(" (B13)"));
    midi.clearLog();
    Click(w, 0);
    // The bank now counts as loaded, so the next click selects at once, with no timer.
    EXPECT_EQ(sent(), Select(0, 0)) << "the file is in the instrument now";
    EXPECT_TRUE(w->Combo1->currentText().endsWith(" (A16)"));
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent().size(), 3u);
}

TEST_F(NewArrWindow, LoadStyleOptionSendsTheStylesThenSelectsTwice)
{
    Start();
    Option("mnuCaricaSty", true);
    frmArrNew* w = NewArr();
    ASSERT_TRUE(w);
    Put(w, 0, Rec("Own", 1, 1));
    Put(w, 1, Rec("Pop", 0, 5));
    PutStyles(w, FourStyles());
    // Style 1 of the user block is Jazz, shown with its U12 label at once, before anything is
    // sent.
    Click(w, 0);
    EXPECT_EQ(w->Combo1->currentText(), "Jazz (U12)");
    timers.advance(20);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*StyGrpDumpMsg(w->Tag, 0)});
    timers.advance(800);
    // The end of the style transfer selects the row once. The waiting click then resumes 12 ms
    // later and selects it a second time, after which its timer is back to 10 ms.
    EXPECT_EQ(sent(), Join({{*StyGrpDumpMsg(w->Tag, 0)}, Select(0, 0)})) << "the end of the transfer";
    timers.advance(12);
    EXPECT_EQ(sent(), Join({{*StyGrpDumpMsg(w->Tag, 0)}, Select(0, 0), Select(0, 0)})) << "the click resumes";
    EXPECT_EQ(w->TimerList1.interval(), 10);
    midi.clearLog();
    Click(w, 1);
    EXPECT_EQ(sent(), Select(0, 1)) << "the next click is a normal one";
}

TEST_F(NewArrWindow, AStyleLoadWithNothingToSendLetsTheWaitingClickSelectItsRow)
{
    Start();
    Option("mnuCaricaSty", true);
    StyLoadedName = "Other";
    frmArrNew* w = NewArr();
    ASSERT_TRUE(w);
    Put(w, 0, Rec("Own", 1, 0));
    Put(w, 1, Rec("Pop", 0, 5));
    std::vector<QByteArray> empty(16, test::style("- empty -", 40));
    PutStyles(w, test::styBlock(empty));
    // Sixteen empty styles give a group count of 0, so the load has nothing to send.
    ASSERT_EQ(StyDocGrpCount(w->Tag), 0);
    Click(w, 0);
    EXPECT_TRUE(sent().empty());
    // The waiting click resumes after 12 ms and selects. StyLoadedName keeps its old value, since
    // no styles left.
    timers.advance(12);
    EXPECT_EQ(sent(), Select(0, 0)) << "the waiting click goes on to its select";
    EXPECT_EQ(w->TimerList1.interval(), 10);
    EXPECT_EQ(StyLoadedName, "Other");

    // The next click is a whole one: the mode change and the style box come with it.
    midi.clearLog();
    // In SONG PLAY a whole click sends the ARR PLAY mode change before the select.
    InstrMode = ModeSongPlay;
    Click(w, 1);
    EXPECT_EQ(sent(), Join({{ModeChangeMsg(0x0A)}, Select(0, 1)}));
    EXPECT_TRUE(w->Combo1->currentText().endsWith(" (A16)"));
}

TEST_F(NewArrWindow, AFileWithALongNameIsLoadedOnceByTheLoadOptions)
{
    // The loaded names are whole names: a window saved under a long name counts as the file
    // in the instrument once it was sent.
    Start();
    Option("mnuCaricaArr", true);
    Option("mnuCaricaSty", true);
    ArrLoadedName = StyLoadedName = "Other";
    frmArrNew* w = NewArr();
    ASSERT_TRUE(w);
    Put(w, 0, Rec("Own", 1, 1));
    Put(w, 1, Rec("Pop", 0, 5));
    PutStyles(w, FourStyles());
    // The saved name is longer than 24 characters. The loaded names must still match it whole, so
    // the second clicks send only their selects.
    dialogs.queueChoice(stem("Wedding Ballads Set Two A.arr"));
    item("mnuSalvaAs")->trigger();
    ASSERT_EQ(DocByte(w->Tag, HdrDocUntitled), 0);

    Click(w, 0);
    timers.runUntilIdle(5000);
    EXPECT_EQ(ArrLoadedName, "Wedding Ballads Set Two A");
    EXPECT_EQ(StyLoadedName, "Wedding Ballads Set Two A");
    ASSERT_FALSE(sent().empty());
    EXPECT_EQ(sent().front(), *ArrBankDumpMsg(w->Tag));

    midi.clearLog();
    Click(w, 1);
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent(), Select(0, 1)) << "the bank is in the instrument already";
    midi.clearLog();
    Click(w, 0);
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent(), Select(0, 0)) << "so are its styles";
}

TEST_F(NewArrWindow, TheRightButtonKeepsTheRowsChosenForCut)
{
    Start();
    frmArrNew* w = NewArr();
    ASSERT_TRUE(w);
    Put(w, 0, Rec("Pop"));
    Put(w, 1, Rec("Rock"));
    Click(w, 0);
    midi.clearLog();
    QListWidget* list = w->List1;
    // A right click on row 1 leaves the current row and the selection on row 0 and sends nothing.
    ClickRow(list, 1, Qt::RightButton);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
    EXPECT_TRUE(sent().empty());
    w->Show(); // the active window
    // Cut acts on the active window's selection, emptying row 0 down to its label while row 1
    // keeps its record.
    main->mnuTaglia_Click();
    EXPECT_EQ(list->item(0)->text().trimmed(), "11");
    EXPECT_EQ(list->item(1)->text().trimmed(), "12  Rock");
}
