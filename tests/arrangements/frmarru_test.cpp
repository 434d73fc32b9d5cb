// The arrangement file window: its document and list, and the message sequences of its
// commands on the recording MIDI output, driven by the manual clock.
#include "arrwindow.h"

#include "arrangements/arrlist.h"
#include "arrangements/arrulayout.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "files/dbarrfile.h"
#include "base/messages.h"
#include "files/fileerrors.h"
#include "files/fileopen.h"
#include "files/filestate.h"
#include "files/readers.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "files/importimages.h"
#include "midi/docs.h"
#include "mainwin/windowsave.h"
#include "mainwin/windowclasses.h"
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "platform/twips.h"
#include "support/midifixture.h"
#include "support/mouseclicks.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QLabel>
#include <cerrno>
#include <functional>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

using namespace v40;
using test::Bytes;
using test::Rec;
using test::WithTrack;

namespace {

using ArrWindow = test::ArrWindowTest;

// Bank select MSB 0, LSB 1 and the program change of a row on channel ch.
std::vector<QByteArray> Select(int ch, int row)
{
    return {Bytes({0xB0 | ch, 0x00, 0x00}), Bytes({0xB0 | ch, 0x20, 0x01}), Bytes({0xC0 | ch, row})};
}

std::vector<QByteArray> Tail(const std::vector<QByteArray>& all, size_t from)
{
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

} // namespace

TEST_F(ArrWindow, DocumentHoldsTheImageAndTheCompanionsAtTheirPlaces)
{
    Start();
    const QByteArray image = test::ArrFile({{0, Rec("Pop")}});
    file("Bare.arr", image);
    file("Full.arr", image);
    const QByteArray block = test::styBlock({test::style("Rock", 100), test::style("Jazz", 120)});
    file("Full.sty", block);
    file("Full.prg", test::prgImage(false));
    file("Full.pgg", test::prgImage(true));
    file("Pgg.arr", image);
    file("Pgg.pgg", test::prgImage(true));

    // Without companions: the template stands in for the style file, no program part.
    frmArrU* bare = Open("Bare");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->Tag.size(), ArrDocBaseLen + StyBuiltinSize);
    EXPECT_EQ(bare->Tag.mid(DocBodyPos - 1, ArrFileSize), image);
    EXPECT_EQ(bare->Tag.mid(ArrDocPrgPos - 1, ArrDocPrgLen), QByteArray(ArrDocPrgLen, ' '));
    EXPECT_EQ(bare->Tag.mid(ArrDocStyPos - 1), StyBuiltinBuf);
    EXPECT_EQ(DocByte(bare->Tag, HdrStyLinked), 1);
    EXPECT_EQ(DocByte(bare->Tag, HdrPrgLinked), 0);
    EXPECT_EQ(DocByte(bare->Tag, HdrWinNo), 1);
    for (QPushButton* b : {bare->CommLoadSty, bare->CommShowSty, bare->CommLoadPrg, bare->CommShowPrg})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(bare->CommLoadArr->isEnabled());
    EXPECT_FALSE(bare->CommEdit->isEnabled());

    // Both program files: the .prg is taken; the style file follows the program part.
    frmArrU* full = Open("Full");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->Tag.size(), ArrDocBaseLen + block.size());
    EXPECT_EQ(full->Tag.mid(ArrDocPrgPos - 1, ArrDocPrgLen), test::prgImage(false));
    EXPECT_EQ(full->Tag.mid(ArrDocStyPos - 1), block);
    EXPECT_EQ(DocByte(full->Tag, HdrStyLinked), 2);
    EXPECT_EQ(DocByte(full->Tag, HdrPrgLinked), 1);
    EXPECT_EQ(DocByte(full->Tag, HdrPrgIsPgg), 0);
    for (QPushButton* b : {full->CommLoadSty, full->CommShowSty, full->CommLoadPrg, full->CommShowPrg})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    // Only a .pgg: it is taken and marked.
    frmArrU* pgg = Open("Pgg");
    ASSERT_TRUE(pgg);
    EXPECT_EQ(pgg->Tag.mid(ArrDocPrgPos - 1, ArrDocPrgLen), test::prgImage(true));
    EXPECT_EQ(DocByte(pgg->Tag, HdrPrgIsPgg), 1);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ArrWindow, RowsStyleBoxAndTheEmptyFile)
{
    Start();
    file("Set.arr", test::ArrFile({{0, Rec("Pop", 0, 5)}, {1, Rec("Own", 1, 1)}, {9, Rec("Pop2", 0, 5)},
                                   {10, Rec("Beat", 0, 70)}}));
    file("Set.sty", test::styBlock({test::style("Rock", 100), test::style("Jazz", 120)}));
    file("Empty.arr", test::ArrFile({}));
    frmArrU* w = Open("Set");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->List1->count(), 64);
    // Label, mark and the 16 name bytes as stored.
    EXPECT_EQ(w->List1->item(0)->text(), QStringLiteral("11  Pop").leftJustified(20));
    EXPECT_EQ(w->List1->item(1)->text(), QStringLiteral("12 +Own").leftJustified(20));
    EXPECT_EQ(w->List1->item(2)->text(), "13  ");
    EXPECT_EQ(w->List1->item(63)->text(), "88  ");
    QStringList items;
    for (int i = 0; i < w->Combo1->count(); ++i)
        items << w->Combo1->itemText(i);
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[0].endsWith(" (A16)"));
    EXPECT_TRUE(items[1].endsWith(" (B17)"));
    EXPECT_EQ(items[2], "Rock (U11)");
    EXPECT_EQ(items[3], "Jazz (U12)");
    EXPECT_EQ(w->Text1->text(), "") << "no database";

    frmArrU* empty = Open("Empty");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->CommLoadArr->isEnabled());
    EXPECT_EQ(empty->List1->item(0)->text(), "11  ");
}

TEST_F(ArrWindow, LoadArrangSendsSongPlayArrPlayThenTheBank)
{
    Start();
    file("Pop.arr", test::ArrFile({{0, Rec("Pop")}, {63, Rec("Last")}}));
    frmArrU* w = Open("Pop");
    ASSERT_TRUE(w);
    w->CommLoadArr->click();
    EXPECT_TRUE(sent().empty()) << "the status text paints first";
    EXPECT_EQ(StatusLineText(), "Loading Arrangement");
    timers.advance(9);
    const auto dump = ArrBankDumpMsg(w->Tag);
    ASSERT_TRUE(dump);
    ASSERT_EQ(dump->size(), 12002);
    EXPECT_EQ(sent(), (std::vector<QByteArray>{ModeChangeMsg(0x06), ModeChangeMsg(0x0A), *dump}));
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(ArrLoadedName, "Pop");
    EXPECT_EQ(InstrMode, 0);
    EXPECT_EQ(ArrUserPath, stem("Pop")) << "the file now in the instrument";
    EXPECT_EQ(w->TimerLoadArr->interval(), 10);
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent().size(), 3u) << "nothing more";

    // Edit > Load Arrang: the relay's tick, then the transfer's.
    midi.clearLog();
    item("mnuLoadArr")->trigger();
    timers.advance(10);
    EXPECT_TRUE(sent().empty());
    timers.advance(9);
    EXPECT_EQ(sent().size(), 3u);
}

TEST_F(ArrWindow, LoadStylesSendsEveryGroupUpToTheLastNamedOneASecondApart)
{
    Start();
    MidiArrangCh = 5;
    std::vector<QByteArray> styles;
    for (int k = 0; k < 16; ++k) // group 1 and group 3 hold only empty styles
        styles.push_back(test::style(k < 4 ? QByteArray("Rock") + QByteArray::number(k)
                                     : k >= 8 && k < 12 ? QByteArray("Jazz") + QByteArray::number(k)
                                                        : QByteArray("- empty -"),
                                     60 + k));
    file("Sty.arr", test::ArrFile({{2, Rec("Pop")}}));
    file("Sty.sty", test::styBlock(styles));
    frmArrU* w = Open("Sty");
    ASSERT_TRUE(w);
    w->List1->setCurrentRow(2);
    midi.clearLog(); // the row chosen by code selected it
    w->CommLoadSty->click();
    timers.advance(19);
    EXPECT_TRUE(sent().empty());
    timers.advance(1);
    ASSERT_EQ(sent().size(), 1u) << "group 0, 20 ms after the click";
    EXPECT_EQ(sent()[0], *StyGrpDumpMsg(w->Tag, 0));
    timers.advance(999);
    EXPECT_EQ(sent().size(), 1u);
    timers.advance(1);
    ASSERT_EQ(sent().size(), 2u) << "the group of empty styles before the last named one";
    EXPECT_EQ(sent()[1], *StyGrpDumpMsg(w->Tag, 1));
    timers.advance(1000);
    ASSERT_EQ(sent().size(), 3u);
    EXPECT_EQ(sent()[2], *StyGrpDumpMsg(w->Tag, 2));
    EXPECT_EQ(StyLoadedName, "") << "not before the end";
    timers.advance(1000);
    EXPECT_EQ(Tail(sent(), 3), Select(5, 2)) << "the end selects the row again";
    const std::vector<uint64_t> transfers = groupTransfers();
    ASSERT_EQ(transfers.size(), 3u);
    EXPECT_NE(transfers[0], 0u);
    EXPECT_EQ(transfers, std::vector<uint64_t>(3, transfers[0])) << "one transfer: the output keeps its rests";
    EXPECT_EQ(groupRests(), std::vector<int64_t>(3, 1000)) << "of a second at least";
    EXPECT_EQ(StyLoadedName, "Sty");
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(w->TimerTxSty[0].interval(), 10);
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent().size(), 6u);
}

TEST_F(ArrWindow, LoadStylesEndsAtTheFirstGroupTheSenderRefuses)
{
    Start();
    MidiArrangCh = 2;
    // Group 1 has a style of length 0 before the named style of group 2.
    std::vector<QByteArray> styles;
    for (int k = 0; k < 5; ++k)
        styles.push_back(test::style("Rock", 60));
    // Entries 5..15 have length 0: their names read as empty, so every group counts, and
    // group 1 is refused.
    const QByteArray block = test::styBlock(styles);
    file("Cut.arr", test::ArrFile({{0, Rec("Pop")}}));
    file("Cut.sty", block);
    frmArrU* w = Open("Cut");
    ASSERT_TRUE(w);
    ASSERT_GE(StyDocGrpCount(w->Tag), 2);
    w->List1->setCurrentRow(0);
    midi.clearLog(); // the row chosen by code selected it
    w->CommLoadSty_Click();
    timers.advance(20);
    ASSERT_EQ(sent().size(), 1u);
    timers.advance(1000);
    EXPECT_EQ(Tail(sent(), 1), Select(2, 0)) << "group 1 refused: the end at once";
    EXPECT_EQ(StyLoadedName, "Cut");
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent().size(), 4u);
}

TEST_F(ArrWindow, LoadStylesWhoseFirstGroupIsRefusedLeavesTheLoadedStyleFile)
{
    Start();
    StyLoadedName = "Before";
    // Entry 0 has length 0 while entry 1 holds a style: group 0 counts and is refused.
    QByteArray block = test::styBlock({test::style("Rock", 60)});
    block[24] = block[25] = 0;
    block[28] = 60;
    file("Hole.arr", test::ArrFile({{0, Rec("Pop")}}));
    file("Hole.sty", block);
    frmArrU* w = Open("Hole");
    ASSERT_TRUE(w);
    ASSERT_EQ(DocByte(w->Tag, HdrStyLinked), 2);
    w->List1->setCurrentRow(0);
    midi.clearLog(); // the row chosen by code selected it
    w->CommLoadSty_Click();
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent(), Select(0, 0)) << "no group, the row selected again";
    EXPECT_EQ(StyLoadedName, "Before");
    EXPECT_EQ(StatusLineText(), "");
}

TEST_F(ArrWindow, ARowClickSelectsTheArrangementAndFillsTheBoxes)
{
    Start();
    MidiArrangCh = 3;
    InstrMode = 1;
    ArrRecord user = WithTrack(Rec("Own", 0, 0), 2, 3, 12);
    file("Click.arr", test::ArrFile({{0, Rec("Pop", 0, 5)}, {28, user}}));
    frmArrU* w = Open("Click");
    ASSERT_TRUE(w);
    ArrDocTab[1].DbId = 123;
    Click(w, 28);
    std::vector<QByteArray> expected = {ModeChangeMsg(0x0A)}; // back to ARR PLAY first
    for (const QByteArray& m : Select(3, 28))
        expected.push_back(m);
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(w->Text1->text(), "12345");
    EXPECT_EQ(w->Text2->text(), "User");
    EXPECT_TRUE(w->Combo1->currentText().endsWith("(A11)"));
    EXPECT_TRUE(w->CommEdit->isEnabled());

    // An empty row clears the boxes, disables Edit and sends nothing.
    midi.clearLog();
    Click(w, 5);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(w->Text1->text(), "");
    EXPECT_EQ(w->Text2->text(), "");
    EXPECT_EQ(w->Combo1->currentText(), "");
    EXPECT_FALSE(w->CommEdit->isEnabled());

    // A moving key chooses the row as a click does.
    midi.clearLog();
    w->List1->setCurrentRow(1);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(w->List1, &up);
    EXPECT_EQ(w->List1->currentRow(), 0);
    EXPECT_EQ(sent(), Select(3, 0));
}

TEST_F(ArrWindow, EveryChangeOfTheHighlightedRowRunsTheRowClickAndTheRightButtonNeverMovesIt)
{
    Start();
    MidiArrangCh = 4;
    std::vector<std::pair<int, ArrRecord>> rows;
    for (int n = 0; n < 6; ++n)
        rows.push_back({n, Rec("Row" + QByteArray::number(n), 0, n)});
    file("Rows.arr", test::ArrFile(rows));
    frmArrU* w = Open("Rows");
    ASSERT_TRUE(w);
    QListWidget* list = w->List1;

    // A click on another row runs the click once; a click on the current row runs it again.
    Click(w, 2);
    EXPECT_EQ(sent(), Select(4, 2));
    Click(w, 2);
    EXPECT_EQ(Tail(sent(), 3), Select(4, 2));
    EXPECT_EQ(sent().size(), 6u);

    // A drag from row 2 to row 4: the boxes and the instrument follow the highlighted row.
    midi.clearLog();
    const QPointF from = list->visualItemRect(list->item(2)).center();
    const QPointF to = list->visualItemRect(list->item(4)).center();
    MouseOn(list, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    MouseOn(list, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    MouseOn(list, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(list->currentRow(), 4);
    EXPECT_EQ(sent(), Select(4, 4));
    EXPECT_TRUE(w->Combo1->currentText().endsWith("(A15)")) << w->Combo1->currentText().toStdString();

    // The right button on another row: the row stays, nothing is sent, the Edit menu pops up.
    midi.clearLog();
    ClickRow(list, 1, Qt::RightButton);
    EXPECT_EQ(list->currentRow(), 4);
    const QPoint at = list->visualItemRect(list->item(1)).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menu);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_TRUE(sent().empty());

    // A row chosen by code runs the click as well.
    list->setCurrentRow(0);
    EXPECT_EQ(sent(), Select(4, 0));
    EXPECT_TRUE(w->Combo1->currentText().endsWith("(A11)"));
}

TEST_F(ArrWindow, TheStyleBoxShowsALongNameFromItsFirstCharacter)
{
    Start();
    file("Wide.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    file("Wide.sty", test::styBlock({test::style("WWWWWWWWWWWWWWWW", 60), test::style("Jazz", 60),
                                     test::style("Soul", 60), test::style("Funk", 60)}));
    frmArrU* w = Open("Wide");
    ASSERT_TRUE(w);
    Click(w, 0);
    QLineEdit* edit = w->Combo1->lineEdit();
    ASSERT_EQ(edit->text(), "WWWWWWWWWWWWWWWW (U11)");
    ASSERT_GT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width()) << "wider than the box";
    EXPECT_EQ(edit->cursorPosition(), 0) << "shown from its first character";
}

TEST_F(ArrWindow, NewWindowsWithoutASavedPlaceOpenCascaded)
{
    Start();
    std::vector<QPoint> at;
    for (const QString& name : {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}) {
        file(name + ".arr", test::ArrFile({{0, Rec("Pop")}}));
        frmArrU* w = Open(name);
        ASSERT_TRUE(w);
        at.push_back(w->geometry().topLeft());
    }
    // Each one title bar further right and down than the one before.
    EXPECT_EQ(at[0], QPoint(0, 0));
    const QPoint step = at[1] - at[0];
    EXPECT_EQ(step.x(), step.y());
    EXPECT_GE(step.y(), 15);
    EXPECT_EQ(at[2] - at[1], step);
    EXPECT_EQ(ArrDocTab[3].Top, pixelsToTwipsY(at[2].y())) << "the row takes the place";
    // The MIDI channel window too.
    item("mnuMIDI")->trigger();
    ASSERT_TRUE(FrmMIDIInst);
    EXPECT_EQ(FrmMIDIInst->geometry().topLeft(), at[2] + step);

    // After "Two" closed, three windows are open again, and the fourth place is the MIDI
    // window's: the next one goes to the next free place, over no other window.
    FrmArrUInst[2]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    file("Five.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* five = Open("Five");
    ASSERT_TRUE(five);
    EXPECT_EQ(five->geometry().topLeft(), at[2] + 2 * step);
    for (QMdiSubWindow* other : main->MdiArea->subWindowList()) {
        if (other != five) {
            EXPECT_NE(other->geometry().topLeft(), five->geometry().topLeft()) << other->windowTitle().toStdString();
        }
    }

    // With every window closed the next one starts at the corner again.
    FrmMIDIInst->close();
    for (int n = 1; n <= 3; ++n)
        if (FrmArrUInst[n])
            FrmArrUInst[n]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    file("Four.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* fresh = Open("Four");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->geometry().topLeft(), QPoint(0, 0));
}

TEST_F(ArrWindow, WithLoadArrangementTheBankGoesFirstThenTheRowOneTickLater)
{
    Start();
    Option("mnuCaricaArr", true);
    file("Opt.arr", test::ArrFile({{0, Rec("Pop")}, {1, Rec("Rock")}}));
    frmArrU* w = Open("Opt");
    ASSERT_TRUE(w);
    Click(w, 1);
    EXPECT_TRUE(sent().empty());
    timers.advance(9);
    ASSERT_EQ(sent().size(), 3u) << "SONG PLAY, ARR PLAY, bank";
    timers.advance(10);
    EXPECT_EQ(sent().size(), 3u);
    timers.advance(1);
    EXPECT_EQ(Tail(sent(), 3), Select(0, 1));
    // The file is loaded now: the next row is selected at once.
    midi.clearLog();
    Click(w, 0);
    EXPECT_EQ(sent(), Select(0, 0));
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent().size(), 3u);
}

TEST_F(ArrWindow, WithLoadStyleAUserStyleRowSendsTheStylesThenSelectsTwice)
{
    Start();
    Option("mnuCaricaSty", true);
    file("Us.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    file("Us.sty", test::styBlock({test::style("Rock", 60), test::style("Jazz", 60), test::style("Soul", 60),
                                   test::style("Funk", 60)}));
    frmArrU* w = Open("Us");
    ASSERT_TRUE(w);
    Click(w, 0);
    EXPECT_EQ(w->Combo1->currentText(), "Rock (U11)");
    timers.advance(20);
    ASSERT_EQ(sent().size(), 1u);
    timers.advance(1000);
    EXPECT_EQ(Tail(sent(), 1), Select(0, 0)) << "the end of the style transfer";
    timers.advance(12);
    EXPECT_EQ(Tail(sent(), 4), Select(0, 0)) << "and the click's own end";
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent().size(), 7u);

    // Without a style file of its own nothing is sent for the styles: the row is selected.
    file("NoSty.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    frmArrU* bare = Open("NoSty");
    ASSERT_TRUE(bare);
    midi.clearLog();
    Click(bare, 0);
    EXPECT_EQ(sent(), Select(0, 0));
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent().size(), 3u);
}

TEST_F(ArrWindow, AClickOnAnEmptyRowDuringARowsStyleLoadLeavesNothingPending)
{
    Start();
    Option("mnuCaricaSty", true);
    file("Gap.arr", test::ArrFile({{0, Rec("Own", 1, 0)}, {1, Rec("Pop", 0, 5)}}));
    file("Gap.sty", test::styBlock({test::style("Rock", 60), test::style("Jazz", 60), test::style("Soul", 60),
                                    test::style("Funk", 60)}));
    frmArrU* w = Open("Gap");
    ASSERT_TRUE(w);
    Click(w, 0);
    timers.advance(500); // the styles are being sent
    Click(w, 5);
    timers.runUntilIdle(5000);
    EXPECT_EQ(w->TimerList1.interval(), 10);

    // The next click is a click of its own: its boxes are filled and its row selected.
    midi.clearLog();
    Click(w, 1);
    EXPECT_TRUE(w->Combo1->currentText().endsWith("(A16)"));
    EXPECT_EQ(w->Text2->text(), "Piano 1 (A11)");
    EXPECT_EQ(sent(), Select(0, 1));
}

TEST_F(ArrWindow, AClickWhileARowsStylesAreSentIsAClickOfItsOwn)
{
    Start();
    Option("mnuCaricaSty", true);
    file("Two.arr", test::ArrFile({{0, Rec("Own", 1, 0)}, {1, Rec("Pop", 0, 5)}, {2, Rec("Own2", 1, 1)}}));
    file("Two.sty", test::styBlock({test::style("Rock", 60), test::style("Jazz", 60), test::style("Soul", 60),
                                    test::style("Funk", 60)}));
    frmArrU* w = Open("Two");
    ASSERT_TRUE(w);
    Click(w, 0);
    timers.advance(20);
    ASSERT_EQ(sent().size(), 1u) << "group 0";

    // Another row while group 1 is due: its own boxes, selected at once.
    midi.clearLog();
    Click(w, 1);
    EXPECT_TRUE(w->Combo1->currentText().endsWith("(A16)"));
    EXPECT_EQ(sent(), Select(0, 1));
    // A user-style row: its boxes too, and no second transfer of the styles under way.
    midi.clearLog();
    Click(w, 2);
    EXPECT_EQ(w->Combo1->currentText(), "Jazz (U12)");
    EXPECT_EQ(sent(), Select(0, 2));
    timers.runUntilIdle(5000);
    EXPECT_EQ(Tail(sent(), 3), Select(0, 2)) << "the end of the transfer selects the row again";
    EXPECT_EQ(sent().size(), 6u);
    EXPECT_EQ(StyLoadedName, "Two");
}

TEST_F(ArrWindow, LoadProgSendsTheOpenWindowsCopyOrTheFile)
{
    Start();
    file("Prg.arr", test::ArrFile({{0, Rec("Pop")}}));
    QByteArray pgg = test::prgImage(true);
    pgg[48] = 1; // program 0 is a reference
    file("Prg.pgg", pgg);
    frmArrU* w = Open("Prg");
    ASSERT_TRUE(w);

    // From the file: a .pgg document, whose references go out zeroed.
    w->CommLoadPrg->click();
    EXPECT_EQ(StatusLineText(), "Loading Program");
    timers.advance(6);
    ASSERT_EQ(sent().size(), 1u);
    PrgFileDocParts parts;
    parts.prgImage = pgg;
    parts.path = stem("Prg").toUtf8();
    parts.isPgg = true;
    EXPECT_EQ(sent()[0], *PrgBankDumpMsg(WinDocPrgFile(parts)));
    EXPECT_EQ(test::Unpack7(sent()[0].mid(5, 20 * 8 / 7 + 2)).left(20), QByteArray(20, '\0'))
        << "the reference is zeroed";
    EXPECT_EQ(PrgLoadedName, "Prg");
    EXPECT_EQ(PrgUserPath, stem("Prg"));
    EXPECT_EQ(StatusLineText(), "");

    // From an open program window, even minimised, with its edits.
    dialogs.queueChoice(stem("Prg.pgg"));
    item("mnuApriPrg")->trigger();
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    FrmPrgUNInst[1]->Tag[DocBodyPos + 48 + 172 * 5] = 'E';
    FrmPrgUNInst[1]->showMinimized();
    const QByteArray edited = FrmPrgUNInst[1]->Tag;
    midi.clearLog();
    w->CommLoadPrg_Click();
    timers.advance(8);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0], *PrgBankDumpMsg(edited));

    // The window closed before the tick: the command ends quietly.
    midi.clearLog();
    w->CommLoadPrg_Click();
    FrmPrgUNInst[1]->close();
    timers.advance(8);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(w->TimerLoadPrg->interval(), 10);
    EXPECT_TRUE(boxes.shown().empty());

    // No program file at all: nothing, at once.
    QFile::remove(stem("Prg.pgg"));
    w->CommLoadPrg_Click();
    EXPECT_EQ(StatusLineText(), "");
    timers.runUntilIdle(1000);
    EXPECT_TRUE(sent().empty());
}

TEST_F(ArrWindow, LoadProgAndShowProgOfADoubledNameTakeItsOwnProgramFile)
{
    Start();
    // "Gig.prg.arr" has the program file "Gig.prg.prg"; "Gig.prg" is another file.
    file("Gig.prg.arr", test::ArrFile({{0, Rec("Pop")}}));
    QByteArray own = test::prgImage(), other = test::prgImage();
    own[48] = 'c';
    other[48] = 'd';
    file("Gig.prg.prg", own);
    file("Gig.prg", other);
    frmArrU* w = Open("Gig.prg");
    ASSERT_TRUE(w);

    w->CommLoadPrg->click();
    timers.advance(6);
    ASSERT_EQ(sent().size(), 1u);
    PrgFileDocParts parts;
    parts.prgImage = own;
    parts.path = stem("Gig.prg").toUtf8();
    EXPECT_EQ(sent()[0], *PrgBankDumpMsg(WinDocPrgFile(parts)));
    EXPECT_EQ(PrgLoadedName, "Gig.prg");
    EXPECT_EQ(PrgUserPath, stem("Gig.prg"));

    w->CommShowPrg->click();
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    EXPECT_EQ(DocPathOf(FrmPrgUNInst[1]->Tag), stem("Gig.prg"));
    EXPECT_EQ(DocByte(FrmPrgUNInst[1]->Tag, DocBodyPos + 48), 'c');
    EXPECT_EQ(folder.read("Gig.prg"), other);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ArrWindow, TransfersKeepTheirStatusTextAndNameTheFileOnlyOnceTheDataHasLeft)
{
    Start();
    MidiArrangCh = 3;
    file("Gig.arr", test::ArrFile({{0, Rec("Pop")}, {1, Rec("Rock")}}));
    file("Gig.prg", test::prgImage());
    file("Gig.sty", test::styBlock({test::style("Rock", 60), test::style("Jazz", 60), test::style("Soul", 60),
                                    test::style("Funk", 60)}));
    frmArrU* w = Open("Gig");
    ASSERT_TRUE(w);
    w->List1->setCurrentRow(0);
    midi.clearLog();

    // Load Arrang: the bank is handed over on the tick, and leaves in about 4 s.
    midi.pendingMicros = 3900000;
    w->CommLoadArr->click();
    timers.advance(9);
    ASSERT_EQ(sent().size(), 3u);
    EXPECT_EQ(StatusLineText(), "Loading Arrangement");
    EXPECT_EQ(ArrLoadedName, "");
    EXPECT_EQ(main->LabelArr->text(), ".arr");
    EXPECT_EQ(ArrUserPath, "");
    timers.advance(2000);
    EXPECT_EQ(StatusLineText(), "Loading Arrangement") << "kept, not one tick only";
    // The window answers meanwhile; a row click's own status clear does not end the text,
    // and a second Load Arrang sends the bank no second time.
    Click(w, 1);
    EXPECT_EQ(Tail(sent(), 3), Select(3, 1));
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "Loading Arrangement");
    w->CommLoadArr->click();
    item("mnuLoadArr")->trigger();
    timers.advance(1000);
    EXPECT_EQ(sent().size(), 6u);
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(ArrLoadedName, "Gig");
    EXPECT_EQ(main->LabelArr->text(), "Gig.arr");
    EXPECT_EQ(ArrUserPath, stem("Gig"));
    EXPECT_EQ(w->TimerLoadArr->interval(), 10);
    timers.runUntilIdle(2000);
    EXPECT_EQ(sent().size(), 6u);

    // Load Prog: the same.
    midi.clearLog();
    w->CommLoadPrg->click();
    midi.pendingMicros = 4800000;
    timers.advance(6);
    ASSERT_EQ(sent().size(), 1u);
    timers.advance(3000);
    EXPECT_EQ(StatusLineText(), "Loading Program");
    EXPECT_EQ(PrgLoadedName, "");
    EXPECT_EQ(main->LabelPrg->text(), ".prg");
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(PrgLoadedName, "Gig");
    EXPECT_EQ(main->LabelPrg->text(), "Gig.prg");
    EXPECT_EQ(PrgUserPath, stem("Gig"));

    // Load Styles: the last group is still leaving a second after it was handed over; the
    // row is selected again only once it has left.
    midi.clearLog();
    w->CommLoadSty->click();
    timers.advance(20);
    ASSERT_EQ(sent().size(), 1u);
    midi.pendingMicros = 1500000;
    timers.advance(1000);
    timers.advance(1000);
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(StatusLineText(), "Loading Style");
    EXPECT_EQ(StyLoadedName, "");
    w->CommLoadSty->click();
    EXPECT_EQ(StyLoadedName, "") << "a click meanwhile does not end the transfer";
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(Tail(sent(), 1), Select(3, 1));
    EXPECT_EQ(StyLoadedName, "Gig");
    EXPECT_EQ(main->LabelSty->text(), "Gig.sty");
    EXPECT_EQ(StatusLineText(), "");
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent().size(), 4u);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ArrWindow, WhatWaitsOnALeavingBankGoesOnOnceItHasLeft)
{
    Start();
    Option("mnuCaricaArr", true);
    file("Opt.arr", test::ArrFile({{0, Rec("Pop")}, {1, Rec("Rock")}}));
    frmArrU* w = Open("Opt");
    ASSERT_TRUE(w);

    // The row click that sent the bank selects its row once the bank has left.
    midi.pendingMicros = 3900000;
    Click(w, 1);
    timers.advance(9);
    ASSERT_EQ(sent().size(), 3u);
    timers.advance(2000);
    EXPECT_EQ(sent().size(), 3u);
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(ArrLoadedName, "Opt");
    timers.advance(11);
    EXPECT_EQ(Tail(sent(), 3), Select(0, 1));

    // Another row while the bank leaves: the file does not count as loaded yet, but the bank
    // is not sent again; the row is selected, behind the bank on the wire.
    ArrLoadedName.clear();
    midi.clearLog();
    midi.pendingMicros = 3900000;
    Click(w, 1);
    timers.advance(9);
    ASSERT_EQ(sent().size(), 3u);
    Click(w, 0);
    EXPECT_EQ(Tail(sent(), 3), Select(0, 0));
    timers.advance(1000);
    EXPECT_EQ(sent().size(), 6u);

    // A close asked for meanwhile waits for the end.
    w->close();
    EXPECT_TRUE(ChildOpen(FrmArrUInst[1]));
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(ArrLoadedName, "Opt");
    EXPECT_FALSE(ChildOpen(FrmArrUInst[1])) << "closed at the end";
    EXPECT_EQ(StatusLineText(), "");
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent().size(), 6u);
}

TEST_F(ArrWindow, ShowStylesAndShowProgNeverOpenASecondWindowOnOneFile)
{
    Start();
    file("Show.arr", test::ArrFile({{0, Rec("Pop")}}));
    file("Show.sty", test::styBlock({test::style("Rock", 60)}));
    file("Show.prg", test::prgImage(false));
    frmArrU* w = Open("Show");
    ASSERT_TRUE(w);

    w->CommShowSty_Click();
    ASSERT_TRUE(ChildOpen(FrmStyUNInst[1]));
    EXPECT_EQ(StyDocTab[1].ArrLinked, 1);
    EXPECT_EQ(FrmStyUNInst[1]->Tag.mid(StyDocBlockPos - 1), w->Tag.mid(ArrDocStyPos - 1));
    FrmStyUNInst[1]->showMinimized();
    w->CommShowSty_Click();
    EXPECT_FALSE(ChildOpen(FrmStyUNInst[2]));
    EXPECT_FALSE(FrmStyUNInst[1]->isMinimized()) << "brought to the front";

    w->CommShowPrg_Click();
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    FrmPrgUNInst[1]->showMinimized();
    w->CommShowPrg_Click();
    EXPECT_FALSE(ChildOpen(FrmPrgUNInst[2]));
    EXPECT_EQ(PrgWinCount, 1);

    // The same .sty opened on its own gives way to the arrangement's style block.
    FrmStyUNInst[1]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogs.queueChoice(stem("Show.sty"));
    item("mnuApriSty")->trigger();
    ASSERT_TRUE(ChildOpen(FrmStyUNInst[1]));
    EXPECT_EQ(StyDocTab[1].ArrLinked, 0);
    w->CommShowSty_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(StyWinCount, 1);
    ASSERT_TRUE(ChildOpen(FrmStyUNInst[1]));
    EXPECT_EQ(StyDocTab[1].ArrLinked, 1);
}

TEST_F(ArrWindow, FindByIdWithTheOptionsOffOnlySelectsTheTargetRow)
{
    Start();
    MidiArrangCh = 4;
    file("Find.arr", test::ArrFile({{0, Rec("Pop")}, {20, Rec("Target")}}));
    FindIDActive = true;
    FindIDArrIndex = 20;
    frmArrU* w = Open("Find");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->List1->currentRow(), 20);
    EXPECT_TRUE(sent().empty());
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent(), Select(4, 20));
    EXPECT_FALSE(FindIDActive);
    // A window opened later starts no find of its own.
    file("Later.arr", test::ArrFile({{0, Rec("Pop")}}));
    ASSERT_TRUE(Open("Later"));
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent().size(), 3u);
}

TEST_F(ArrWindow, FindByIdLoadsBankAndProgramsAsTheOptionsSay)
{
    Start();
    Option("mnuCaricaArr", true);
    Option("mnuCaricaPrg", true);
    file("Chain.arr", test::ArrFile({{3, WithTrack(Rec("Target"), 8, 3, 1)}}));
    file("Chain.prg", test::prgImage(false));
    FindIDActive = true;
    FindIDArrIndex = 3;
    frmArrU* w = Open("Chain");
    ASSERT_TRUE(w);
    timers.runUntilIdle(10000);
    const auto all = sent();
    ASSERT_EQ(all.size(), 3u + 1u + 3u);
    EXPECT_EQ(all[2], *ArrBankDumpMsg(w->Tag));
    EXPECT_EQ(all[3].size(), 14992) << "the program bank";
    EXPECT_EQ(Tail(all, 4), Select(0, 3));
    EXPECT_FALSE(FindIDActive);

    // A program file that cannot be read stops the chain before the selection, and the find
    // is over.
    file("Broken.arr", test::ArrFile({{3, WithTrack(Rec("Target"), 8, 3, 1)}}));
    midi.clearLog();
    FindIDActive = true;
    frmArrU* broken = Open("Broken");
    ASSERT_TRUE(broken);
    timers.runUntilIdle(10000);
    EXPECT_EQ(sent().size(), 3u) << "the bank only";
    EXPECT_FALSE(FindIDActive);
}

TEST_F(ArrWindow, AFindStoppedWhileItsNextStepWaitsStaysStopped)
{
    Start();
    Option("mnuCaricaArr", true);
    Option("mnuCaricaSty", true);
    std::vector<QByteArray> empty(16, test::style("- empty -", 60)); // no group to send
    file("Stop.arr", test::ArrFile({{3, Rec("Target", 1, 0)}}));
    file("Stop.sty", test::styBlock(empty));
    FindIDActive = true;
    FindIDArrIndex = 3;
    frmArrU* w = Open("Stop");
    ASSERT_TRUE(w);
    timers.advance(19);
    ASSERT_EQ(sent().size(), 3u) << "the bank; the style step waits";
    // A click on the row asks for its styles: there are none to send, so the find is over.
    Click(w, 3);
    timers.runUntilIdle(10000);
    EXPECT_FALSE(FindIDActive);

    // A file opened later is only shown.
    file("Later.arr", test::ArrFile({{3, Rec("Other")}}));
    midi.clearLog();
    ASSERT_TRUE(Open("Later"));
    timers.runUntilIdle(10000);
    EXPECT_TRUE(sent().empty());
}

TEST_F(ArrWindow, AddPutsTheFileInTheDatabaseAndShowsItsId)
{
    Start();
    file("Db.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* w = Open("Db");
    ASSERT_TRUE(w);
    const char* databaseMenus[] = {"mnuWEditDBArr", "mnuAggArr", "mnuWFindID"};
    for (const char* name : databaseMenus)
        EXPECT_FALSE(enabled(name)) << name << ": no database yet";
    boxes.queueAnswers({6}); // the working folder: Yes
    w->CommAdd->click();
    EXPECT_EQ(StatusLineText(), "Update d40DBArr");
    timers.advance(10);
    EXPECT_EQ(w->Text1->text(), "3");
    EXPECT_EQ(ArrDocTab[1].DbId, 3);
    EXPECT_EQ(StatusLineText(), "");
    // The database made by the add is offered at once, without a restart.
    for (const char* name : databaseMenus)
        EXPECT_TRUE(enabled(name)) << name;
    item("mnuWEditDBArr")->trigger();
    ASSERT_TRUE(ChildOpen(FrmEditDBArr));
    EXPECT_FALSE(enabled("mnuWEditDBArr")) << "off while its window is open";
    FrmEditDBArr->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Click(w, 0);
    EXPECT_EQ(w->Text1->text(), "311");

    // Opened again, the window finds its ID; with the option on the button is off.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Option("mnuAddi40DBArr", true);
    frmArrU* again = Open("Db");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Text1->text(), "3");
    EXPECT_FALSE(again->CommAdd->isEnabled());
}

TEST_F(ArrWindow, AddRefusesANameLongerThan24CharactersAndSaysWhyInBothLanguages)
{
    Start();
    file("Twenty-five chars is long.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* w = Open("Twenty-five chars is long");
    ASSERT_TRUE(w);

    // No database yet: nothing is asked and nothing is made.
    w->CommAdd->click();
    timers.advance(10);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "The name Twenty-five chars is long is longer than 24 characters: d40DBArr cannot hold it");
    EXPECT_EQ(boxes.shown()[0].title, "Reading d40DBArr");
    EXPECT_FALSE(QFile::exists(DBArrPath));
    EXPECT_EQ(w->Text1->text(), "");
    EXPECT_EQ(StatusLineText(), "");

    // A database of this folder stays as it is; in Italian.
    const QByteArray db = DBArrEmptyImage(PathOnly(stem("x")));
    file("d40DBArr", db);
    SetLanguage(1);
    w->CommAdd->click();
    timers.advance(10);
    SetLanguage(2);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text,
              "Il nome Twenty-five chars is long supera i 24 caratteri: d40DBArr non può contenerlo");
    QFile f(DBArrPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), db);
    EXPECT_EQ(ArrDocTab[1].DbId, 0);

    // 24 characters fit.
    file("Exactly twenty-four char.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* fits = Open("Exactly twenty-four char");
    ASSERT_TRUE(fits);
    fits->CommAdd->click();
    timers.advance(10);
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(fits->Text1->text(), "3");
}

TEST_F(ArrWindow, AChangedDocumentStaysOpenUnlessItWasWritten)
{
    Start();
    file("Keep.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* w = Open("Keep");
    ASSERT_TRUE(w);
    DocSetByte(w->Tag, HdrDocModified, 1);
    w->Tag[DocBodyPos + 40] = 'X';
    test::FaultGuard guard;
    FileFaultHook = [](const QString& path) { return path.endsWith(".arr") ? EIO : 0; };
    boxes.queueAnswers({6});
    EXPECT_FALSE(w->close()) << "the write failed";
    EXPECT_TRUE(ChildOpen(FrmArrUInst[1]));
    EXPECT_EQ(DocByte(w->Tag, HdrDocModified), 1) << "the changes stay";
    EXPECT_EQ(folder.read("Keep.arr"), test::ArrFile({{0, Rec("Pop")}}));
    FileFaultHook = nullptr;

    // Cancel keeps it too, and stops the main window's close.
    boxes.queueAnswers({2});
    EXPECT_FALSE(main->close());
    EXPECT_FALSE(Closing);
    EXPECT_TRUE(ChildOpen(FrmArrUInst[1]));
}

TEST_F(ArrWindow, AnImportedDocumentClosesOnlyWhenSaveAsWrote)
{
    Start();
    file("Old.arr", test::ArrFile({{0, Rec("Pop")}}));
    ASSERT_EQ(ArrFileRead(stem("Old.arr")), 0);
    ArrFileDir = folder.folder();
    ArrFileName = "Old";
    ArrSlot = 1;
    ArrSlotUsed[1] = 1;
    ImportOldArr = true;
    ShowChild(FrmArrUInst[1], NewFrmArrU);
    ImportOldArr = false;
    auto* w = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
    ASSERT_TRUE(w);
    EXPECT_EQ(DocByte(w->Tag, HdrDocConverted), 1);
    EXPECT_FALSE(w->CommLoadSty->isEnabled());
    EXPECT_FALSE(w->CommShowPrg->isEnabled());

    boxes.queueAnswers({6});
    dialogs.queueCancel();
    EXPECT_FALSE(w->close()) << "Save As cancelled";
    boxes.queueAnswers({6});
    dialogs.queueChoice(stem("New.arr"));
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(QFile::exists(stem("New.arr")));
}

// The editor holds a change of the arrangement it shows; the user starts a load of the bank
// and answers the editor's question: asked once, whichever way the load starts, and the bank
// that leaves is the one the answer makes (Yes: with the change, No: without it).
TEST_F(ArrWindow, ALoadAsksOnceAboutTheEditorsChangesAndTheAnswerHoldsForTheBankSent)
{
    struct Way {
        const char* name;
        std::function<void(frmArrU*)> start;
        bool rowClick; // the editor takes the clicked row afterwards
    };
    const Way ways[] = {
        {"Load Arrang", [](frmArrU* w) { test::ClickAt(w->CommLoadArr, w->CommLoadArr->rect().center()); }, false},
        {"Edit > Load Arrang", [this](frmArrU* w) {
             w->Show(); // back to the arrangement window from the editor, as the Window menu does
             item("mnuLoadArr")->trigger();
         }, false},
        {"a row click with Load Arrangement on", [this](frmArrU* w) {
             Option("mnuCaricaArr", true);
             Click(w, 2);
         }, true},
    };
    Start();
    boxes.defaultAnswer = AnswerNo; // every other question: the editor's and the file's on closing
    const QByteArray image = test::ArrFile({{0, Rec("Pop")}, {1, Rec("Ballad")}, {2, Rec("Jazz")}});
    for (const Way& way : ways) {
        for (const int answer : {AnswerNo, AnswerYes}) {
            SCOPED_TRACE(std::string(way.name) + (answer == AnswerYes ? ", Yes" : ", No"));
            file("Ed.arr", image);
            QPointer<frmArrU> w = Open("Ed");
            ASSERT_TRUE(w);
            Click(w, 1);
            w->CommEdit->click();
            auto* editor = qobject_cast<frmEditArr*>(FrmEditArrInst.data());
            ASSERT_TRUE(editor);
            editor->Text1[0]->setText(QStringLiteral("Night"));
            ASSERT_TRUE(ArrEditChanged);
            const QByteArray before = w->Tag;
            const QString caption = editor->windowTitle();
            ArrLoadedName = QStringLiteral("Other"); // another file is in the instrument
            midi.clearLog();
            boxes.clear();
            boxes.queueAnswers({answer});

            way.start(w);
            timers.runUntilIdle(5000);
            ASSERT_EQ(boxes.shown().size(), 1u) << "one question";
            EXPECT_EQ(boxes.shown()[0].title, caption);
            std::vector<QByteArray> banks;
            for (const QByteArray& m : sent())
                if (m.size() == 12002)
                    banks.push_back(m);
            ASSERT_EQ(banks.size(), 1u);
            if (answer == AnswerYes) {
                EXPECT_EQ(ArrDocRecord(w->Tag, 1).name(), QByteArray("Night           "));
                EXPECT_EQ(banks[0], *ArrBankDumpMsg(w->Tag)) << "the change went with the bank";
            } else {
                EXPECT_EQ(w->Tag, before);
                EXPECT_EQ(banks[0], *ArrBankDumpMsg(before)) << "the bank went without the change";
            }
            if (way.rowClick) {
                EXPECT_EQ(editor->Text1[0]->text(), "Jazz") << "the editor took the clicked row";
                EXPECT_EQ(sent().back(), Select(0, 2).back());
            } else {
                EXPECT_EQ(editor->Text1[0]->text(), "Night");
                EXPECT_EQ(ArrEditChanged, answer == AnswerNo) << "a change not kept stays in the editor";
            }

            Option("mnuCaricaArr", false);
            ASSERT_TRUE(w->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A change made in the editor while the bank of a row click leaves is a change of its own:
// the click that comes back after the bank asks about it before the editor takes the row.
TEST_F(ArrWindow, AChangeMadeWhileTheBankLeavesIsAskedAboutWhenTheClickComesBack)
{
    Start();
    Option("mnuCaricaArr", true);
    file("Ed.arr", test::ArrFile({{0, Rec("Pop")}, {1, Rec("Ballad")}, {2, Rec("Jazz")}}));
    frmArrU* w = Open("Ed");
    ASSERT_TRUE(w);
    Click(w, 1);
    timers.runUntilIdle(5000);
    w->CommEdit->click();
    auto* editor = qobject_cast<frmEditArr*>(FrmEditArrInst.data());
    ASSERT_TRUE(editor);
    editor->Text1[0]->setText(QStringLiteral("Night"));
    ArrLoadedName = QStringLiteral("Other");
    boxes.queueAnswers({AnswerNo, AnswerNo});

    midi.pendingMicros = 3900000; // the bank takes its time to leave
    Click(w, 2);
    timers.advance(500);
    ASSERT_EQ(boxes.shown().size(), 1u);
    editor->Text1[0]->setText(QStringLiteral("Midnight"));
    midi.pendingMicros = 0;
    timers.runUntilIdle(5000);
    ASSERT_EQ(boxes.shown().size(), 2u) << "the change made meanwhile";
    EXPECT_EQ(editor->Text1[0]->text(), "Jazz");
    EXPECT_TRUE(ArrDocRecord(w->Tag, 1).name().startsWith("Ballad")) << "neither change was kept";
}

TEST_F(ArrWindow, TheWindowNeverGrowsBeyondItsNaturalSize)
{
    Start();
    file("Size.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* w = Open("Size");
    ASSERT_TRUE(w);
    const QSize natural = w->NaturalSizeTwips();
    EXPECT_EQ(KindSizeTab[WinArrFile].Width, natural.width());
    EXPECT_EQ(w->WidthTwips(), natural.width());
    w->SetGeometryTwips(0, 0, natural.height() + 1500, natural.width() + 1500);
    EXPECT_LE(w->WidthTwips(), natural.width() + 15);
    EXPECT_LE(w->HeightTwips(), natural.height() + 15);
    w->SetGeometryTwips(0, 0, 3000, 4500);
    EXPECT_EQ(w->WidthTwips(), 4500);
    EXPECT_EQ(ArrDocTab[1].Width, 4500);
}

TEST_F(ArrWindow, TheArrangementUserWindowHasNoIdAndNoAdd)
{
    Start();
    file("User.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* w = Open("User");
    ASSERT_TRUE(w);
    w->CommLoadArr_Click();
    timers.advance(9);
    item("mnuArrU")->trigger();
    auto* user = qobject_cast<frmArrU*>(FrmArrUInst[9].data());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->WinNo(), 9);
    EXPECT_TRUE(user->Text1->isHidden());
    EXPECT_TRUE(user->Label1[0]->isHidden());
    EXPECT_TRUE(user->CommAdd->isHidden());
    EXPECT_FALSE(user->CommAdd->isEnabled());
    EXPECT_EQ(user->windowTitle(), "Arr User - User.arr");
}

TEST_F(ArrWindow, TheUserWindowShowsTheSentFileReadOnlyAsItsWindowDoes)
{
    Start();
    file("Pop.arr", test::ArrFile({{0, Rec("Pop")}}));
    file("Rock.arr", test::ArrFile({{0, Rec("Rock")}}));
    dialogs.queueChoice(stem("Pop.arr"), 0, true);
    item("mnuApriArr")->trigger();
    auto* pop = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
    ASSERT_TRUE(pop);
    ASSERT_EQ(DocByte(pop->Tag, HdrReadOnly), 1);
    pop->CommLoadArr_Click();
    timers.advance(9);
    item("mnuArrU")->trigger();
    frmArrU* rock = Open("Rock");
    ASSERT_TRUE(rock);
    ASSERT_EQ(DocByte(rock->Tag, HdrReadOnly), 0);

    // Pop again: the Arrangement User window opens anew on it, read only as Pop's window is.
    pop->CommLoadArr_Click();
    timers.advance(9);
    ASSERT_TRUE(ChildOpen(FrmArrUInst[9]));
    EXPECT_EQ(DocPathOf(FrmArrUInst[9]->Tag), stem("Pop"));
    EXPECT_EQ(DocByte(FrmArrUInst[9]->Tag, HdrReadOnly), 1);
    EXPECT_EQ(OpenReadOnly, 0);
}

TEST_F(ArrWindow, AnImportSentNamesNoFileLoadedAndLeavesTheUserWindow)
{
    Start();
    file("Pop.arr", test::ArrFile({{0, Rec("Pop")}}));
    frmArrU* pop = Open("Pop");
    ASSERT_TRUE(pop);
    pop->CommLoadArr_Click();
    timers.advance(9);
    item("mnuArrU")->trigger();
    QPointer<frmArrU> user = qobject_cast<frmArrU*>(FrmArrUInst[9].data());
    ASSERT_TRUE(user);

    // The i30 import: two windows of one path, "Bank", the i30 file's.
    const QByteArray i30 = test::arrI30Image();
    dialogs.queueChoice(file("Bank.arr", i30));
    item("mnuImportaArri30")->trigger();
    auto* bank1 = qobject_cast<frmArrU*>(FrmArrUInst[2].data());
    auto* bank2 = qobject_cast<frmArrU*>(FrmArrUInst[3].data());
    ASSERT_TRUE(bank1);
    ASSERT_TRUE(bank2);
    midi.clearLog();
    bank1->CommLoadArr_Click();
    timers.advance(9);
    EXPECT_EQ(sent().back(), *ArrBankDumpMsg(bank1->Tag));
    EXPECT_TRUE(ArrLoadedName.isEmpty());
    // The Arrangement User window keeps its file: made of the import, its Save would write
    // over the i30 file.
    EXPECT_EQ(FrmArrUInst[9].data(), user.data());
    EXPECT_EQ(ArrUserPath, stem("Pop"));
    ASSERT_TRUE(ChildOpen(FrmArrUInst[9]));
    EXPECT_EQ(DocPathOf(FrmArrUInst[9]->Tag), stem("Pop"));
    EXPECT_EQ(DocSave(*FrmArrUInst[9]), 0);
    EXPECT_EQ(folder.read("Bank.arr"), i30);

    // Bank 2 is not what the instrument holds: with Load Arrangement on its click sends it
    // first.
    Option("mnuCaricaArr", true);
    midi.clearLog();
    Click(bank2, 0);
    timers.runUntilIdle(1000);
    const std::vector<QByteArray> log = sent();
    EXPECT_NE(std::find(log.begin(), log.end(), *ArrBankDumpMsg(bank2->Tag)), log.end());
}

TEST(ArrULayout, ColumnAndBottomRowFollowTheListFont)
{
    const ArrULayout l = ArrULayoutMake(135, 240, {150, 200}, {450, 200}, {1100, 200});
    EXPECT_EQ(l.list, QRect(0, 0, 8640, 4080));
    EXPECT_EQ(l.inner, QSize(8640 + 1440, 4080 + 523));
    const int gap = 4080 * 122 / 1000;
    EXPECT_EQ(l.column[ColClose], QRect(8640 + 172, gap / 4, 1200, 327));
    EXPECT_EQ(l.column[ColEdit].top(), gap / 4 + 7 * gap);
    EXPECT_EQ(l.idBox.top(), 4080 + 109);
    EXPECT_EQ(l.idBox.left(), 0);
    EXPECT_EQ(l.idLabel.topLeft(), QPoint(546 + 12, 4080 + 109 + 40));
    EXPECT_EQ(l.arrPlay.right() + 1, 8640 - (8640 - 546 - 2112 - 1788 - 36 - 1700 - 1200) % 3)
        << "ARR PLAY ends at the list's edge";
    EXPECT_EQ(l.songPlay.left(), l.column[ColClose].left());
    EXPECT_LT(l.column[ColEdit].bottom(), l.list.bottom());
}

TEST_F(ArrWindow, AFileWithALongNameIsLoadedOnceByTheLoadOptionsAndTheFind)
{
    // The loaded names are whole names: a file with a long name counts as the one in the
    // instrument once it was sent, by the row clicks and by the find, and another file whose
    // name begins with the same 24 characters does not.
    Start();
    Option("mnuCaricaArr", true);
    Option("mnuCaricaSty", true);
    const QString name = "Wedding Ballads Set Two A";
    const QString twin = "Wedding Ballads Set Two B";
    const QByteArray styles = test::styBlock({test::style("Rock", 60), test::style("Jazz", 60),
                                              test::style("Soul", 60), test::style("Funk", 60)});
    file(name + ".arr", test::ArrFile({{0, Rec("Own", 1, 0)}, {1, Rec("Pop")}, {3, WithTrack(Rec("Target", 1, 0), 8, 3, 1)}}));
    file(name + ".prg", test::prgImage(false));
    file(name + ".sty", styles);
    file(twin + ".arr", test::ArrFile({{0, Rec("Twin", 1, 0)}, {1, Rec("Rock")}}));
    file(twin + ".sty", styles);
    frmArrU* w = Open(name);
    ASSERT_TRUE(w);
    Click(w, 0);
    timers.runUntilIdle(10000);
    EXPECT_EQ(ArrLoadedName, name);
    EXPECT_EQ(StyLoadedName, name);
    EXPECT_EQ(main->LabelArr->text(), "Wedding Ballads Set Two .arr") << "the status line shows 24 characters";
    ASSERT_FALSE(sent().empty());

    midi.clearLog();
    Click(w, 1);
    timers.runUntilIdle(10000);
    EXPECT_EQ(sent(), Select(0, 1)) << "the bank is in the instrument already";
    midi.clearLog();
    Click(w, 0);
    timers.runUntilIdle(10000);
    EXPECT_EQ(sent(), Select(0, 0)) << "so are its styles";

    // The twin's bank and styles are not in the instrument: its clicks send them.
    frmArrU* other = Open(twin);
    ASSERT_TRUE(other);
    midi.clearLog();
    Click(other, 1);
    timers.runUntilIdle(10000);
    const std::vector<QByteArray> twinClick = sent();
    EXPECT_EQ(std::count(twinClick.begin(), twinClick.end(), *ArrBankDumpMsg(other->Tag)), 1) << "its bank goes";
    EXPECT_EQ(ArrLoadedName, twin);
    midi.clearLog();
    Click(other, 0);
    timers.runUntilIdle(10000);
    EXPECT_GT(sent().size(), Select(0, 0).size()) << "its styles go first";
    EXPECT_EQ(StyLoadedName, twin);
    other->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Back in the long-named file, then a find on it in a window opened anew: neither its
    // bank nor its styles go again, nor the programs once they are in the instrument.
    Click(w, 1);
    timers.runUntilIdle(10000);
    Click(w, 0);
    timers.runUntilIdle(10000);
    ASSERT_EQ(ArrLoadedName, name);
    ASSERT_EQ(StyLoadedName, name);
    w->close();
    Option("mnuCaricaPrg", true);
    PrgLoadedName = name;
    midi.clearLog();
    FindIDArrIndex = 3;
    FindIDActive = true;
    ASSERT_TRUE(Open(name));
    timers.runUntilIdle(10000);
    EXPECT_EQ(sent(), Select(0, 3));
    EXPECT_FALSE(FindIDActive);
}
