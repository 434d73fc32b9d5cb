// The factory arrangement banks: rows and style box, the two-phase row click on the manual
// clock, the find by ID, the Space key and the read-only document.
#include "arrwindow.h"

#include "arrangements/frmarrab.h"
#include "base/factorytables.h"
#include "files/windoc.h"
#include "midi/midimodes.h"
#include "support/midifixture.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

using namespace v40;
using test::Bytes;
using test::Rec;

namespace {

class BankWindow : public test::ArrWindowTest {
protected:
    // View > Arrangement A or B; the window it opened.
    frmArrAB* Bank(int kind)
    {
        item(kind == WinArrB ? "mnuArrB" : "mnuArrA")->trigger();
        return qobject_cast<frmArrAB*>(FrmArrABInst[kind].data());
    }
    static void Click(frmArrAB* w, int row)
    {
        w->List1->setCurrentRow(row);
        emit w->List1->clicked(w->List1->model()->index(row, 0));
    }
    // Bank select MSB 0, LSB 0, then the program, on channel ch.
    static std::vector<QByteArray> Select(int ch, int program)
    {
        return {Bytes({0xB0 | ch, 0x00, 0x00}), Bytes({0xB0 | ch, 0x20, 0x00}), Bytes({0xC0 | ch, program})};
    }
};

} // namespace

TEST_F(BankWindow, RowsStyleBoxAndTheReadOnlyDocument)
{
    ArrRecord named = Rec("Ballad", 0, 7);
    QByteArray withZero("Go\0Go", 5);
    ArrRecord cut = Rec(withZero, 0, 9);
    std::vector<std::pair<int, ArrRecord>> records = {{0, named}, {1, cut}};
    for (int n = 2; n < 64; ++n)
        records.push_back({n, Rec("Pad" + QByteArray::number(n), 0, n % 4 == 0 ? 7 : 20 + n % 3)});
    const QByteArray image = test::ArrFile(records);
    file("d40ArrA", image);
    Start();
    frmArrAB* w = Bank(WinArrA);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Arr A - Read Only");
    EXPECT_EQ(w->Tag, WinDocArrBank(WinArrA, image));
    ASSERT_EQ(w->List1->count(), 64);
    EXPECT_EQ(w->List1->item(0)->text(), "11  Ballad          ") << "the 16 name bytes as stored";
    EXPECT_EQ(w->List1->item(1)->text(), "12  Go") << "cut at the first zero byte";
    EXPECT_EQ(w->List1->item(63)->text().left(8), "88  Pad6");
    // Each style once, in the order of first use: 7, 9, 22, 20, 21 (row 4 uses 7 again).
    QStringList styles;
    for (int i = 0; i < w->Combo1->count(); ++i)
        styles << w->Combo1->itemText(i);
    EXPECT_EQ(styles, (QStringList{QString::fromLatin1(StyleNames(7)), QString::fromLatin1(StyleNames(9)),
                                   QString::fromLatin1(StyleNames(22)), QString::fromLatin1(StyleNames(20)),
                                   QString::fromLatin1(StyleNames(21))}));
    EXPECT_EQ(w->Text1->text(), " 1");
    EXPECT_FALSE(enabled("mnuArrA"));
    EXPECT_EQ(ArrWinCount, 1);

    // The right button: Copy follows the selection, then the Edit menu shows.
    w->List1->clearSelection();
    w->List1_MouseUp(QPoint(10, 10));
    EXPECT_FALSE(enabled("mnuCopia"));
    main->mnuModifica->hide();
    w->List1->item(5)->setSelected(true);
    w->List1_MouseUp(QPoint(10, 10));
    EXPECT_TRUE(enabled("mnuCopia"));
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();

    // Paste changes nothing; clicks change nothing; closing asks nothing and frees the item.
    item("mnuIncolla")->trigger();
    Click(w, 3);
    timers.runUntilIdle(100);
    EXPECT_EQ(w->Tag, WinDocArrBank(WinArrA, image));
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(enabled("mnuArrA"));
    EXPECT_EQ(WinLayout[WinArrA].State, 0);
}

TEST_F(BankWindow, ARowClickShowsTheNameThenSelectsOnTheTick)
{
    Start();
    MidiArrangCh = 6;
    frmArrAB* a = Bank(WinArrA);
    ASSERT_TRUE(a);
    Click(a, 0);
    EXPECT_TRUE(sent().empty()) << "in ARR PLAY no mode change";
    EXPECT_EQ(main->LabelArr->text(), a->List1->item(0)->text().trimmed().mid(4));
    timers.advance(10);
    EXPECT_EQ(sent(), Select(6, 0));
    EXPECT_EQ(a->Text1->text(), " 111");
    EXPECT_EQ(a->Combo1->currentText(), QString::fromLatin1(StyleNames(DocByte(a->Tag, 320))));
    EXPECT_EQ(a->Timer0.interval(), 10);

    // Two clicks within one tick send one select, for the row current when it fires.
    midi.clearLog();
    Click(a, 3);
    timers.advance(5);
    Click(a, 9);
    timers.advance(5);
    EXPECT_EQ(sent(), Select(6, 9));
    timers.runUntilIdle(100);
    EXPECT_EQ(sent().size(), 3u);

    // Row 88 of bank B in SONG PLAY: ARR PLAY first, then program 127.
    midi.clearLog();
    InstrMode = ModeSongPlay;
    frmArrAB* b = Bank(WinArrB);
    ASSERT_TRUE(b);
    Click(b, 63);
    EXPECT_EQ(sent(), std::vector<QByteArray>{ModeChangeMsg(0x0A)});
    timers.advance(10);
    std::vector<QByteArray> expected = {ModeChangeMsg(0x0A)};
    for (const QByteArray& m : Select(6, 127))
        expected.push_back(m);
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(b->Text1->text(), " 288");
    EXPECT_EQ(ArrABBank, WinArrB);

    // No current row: nothing at all, the first phase included.
    midi.clearLog();
    main->LabelArr->setText("kept");
    b->List1->setCurrentRow(-1);
    b->List1_Click();
    timers.runUntilIdle(100);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(main->LabelArr->text(), "kept");
}

TEST_F(BankWindow, TheFindSelectsItsRowAndSendsItsSelectWithoutAClick)
{
    Start();
    FindIDActive = true;
    FindIDArrIndex = 21; // ID 2 + "36"
    frmArrAB* b = Bank(WinArrB);
    ASSERT_TRUE(b);
    EXPECT_FALSE(FindIDActive) << "the find ends with the click";
    EXPECT_EQ(b->List1->currentRow(), 21);
    EXPECT_TRUE(b->List1->item(21)->isSelected());
    timers.advance(10);
    EXPECT_EQ(sent(), Select(0, 64 + 21));
    EXPECT_EQ(b->Text1->text(), " 236");

    // On an open bank the find calls its click.
    midi.clearLog();
    FindIDActive = true;
    FindIDArrIndex = 2;
    b->List1_Click();
    timers.advance(10);
    EXPECT_EQ(sent(), Select(0, 66));
    EXPECT_FALSE(FindIDActive);
}

TEST_F(BankWindow, SpaceMovesTheProgramUserWindowAndTheListSkipsItsClick)
{
    Start();
    file("User.prg", test::prgImage());
    PrgDocTab[DocUserSlot].Path = DocRowPathField(stem("User"));
    main->SetItemEnabled("mnuPrgU", true);
    Option("mnuAutoPrgSel", true);
    AutoPrgNum = 5;
    frmArrAB* a = Bank(WinArrA);
    ASSERT_TRUE(a);
    a->List1->setCurrentRow(2);
    timers.runUntilIdle(100);
    midi.clearLog(); // the row chosen by code selected it
    a->List1->setFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(a->List1, &space);
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[DocUserSlot])) << "opened for the key";
    EXPECT_EQ(FrmPrgUNInst[DocUserSlot]->List1->currentRow(), 5);
    EXPECT_FALSE(SkipListClick) << "the click the key raised was skipped";
    timers.runUntilIdle(100);
    // The program window answers once, for row AutoPrgNum (the file's channel byte is above
    // 15: channel 1); nothing is selected for the arrangement.
    EXPECT_EQ(sent(), (std::vector<QByteArray>{test::Bytes({0xB0, 0x00, 0x00}), test::Bytes({0xB0, 0x20, 0x03}),
                                               test::Bytes({0xC0, 0x05})}));
}

TEST_F(BankWindow, TheRightButtonKeepsTheRowsChosenAndADragSelectsItsLastRow)
{
    Start();
    frmArrAB* a = Bank(WinArrA);
    ASSERT_TRUE(a);
    QListWidget* list = a->List1;
    ClickRow(list, 1);
    timers.runUntilIdle(100);
    list->item(2)->setSelected(true);
    midi.clearLog();

    // The right button over another row: the rows chosen for Copy stay, nothing is sent.
    ClickRow(list, 9, Qt::RightButton);
    const QPoint at = list->visualItemRect(list->item(9)).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menu);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->item(1)->isSelected() && list->item(2)->isSelected());
    EXPECT_FALSE(list->item(9)->isSelected());
    timers.runUntilIdle(100);
    EXPECT_TRUE(sent().empty());

    // A drag from row 3 to row 5 selects the row it ends on.
    const QPointF from = list->visualItemRect(list->item(3)).center();
    const QPointF to = list->visualItemRect(list->item(5)).center();
    MouseOn(list, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    MouseOn(list, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    MouseOn(list, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(list->currentRow(), 5);
    timers.runUntilIdle(100);
    EXPECT_EQ(sent(), Select(0, 5));
    EXPECT_EQ(a->Text1->text(), " 116");
}
