// The style file window and the new style window: rows and sizes, the sends of one group and
// of every group on the manual clock, the editor's pick, Delete, and the close question.
#include "arrwindow.h"

#include "arrangements/frmstyun.h"
#include "base/arrpick.h"
#include "files/fileerrors.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "mainwin/menuagg.h"
#include "midi/mididumps.h"
#include "support/midifixture.h"
#include "support/mouseclicks.h"

#include <QFile>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <cerrno>

using namespace v40;
using test::Bytes;
using test::Rec;

namespace {

using StyWindow = test::ArrWindowTest;

// Bank select MSB 0, LSB 1 and program 0 on channel ch: user arrangement "11".
std::vector<QByteArray> UserArr11(int ch)
{
    return {Bytes({0xB0 | ch, 0x00, 0x00}), Bytes({0xB0 | ch, 0x20, 0x01}), Bytes({0xC0 | ch, 0x00})};
}

std::vector<QByteArray> Tail(const std::vector<QByteArray>& all, size_t from)
{
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

// Sixteen styles: `used` groups of named styles, the others "- empty -" (all of length > 0).
QByteArray GroupsFile(int used, const QByteArray& prefix = "Rock")
{
    std::vector<QByteArray> styles;
    for (int k = 0; k < 16; ++k)
        styles.push_back(test::style(k < 4 * used ? prefix + QByteArray::number(k) : QByteArray("- empty -"), 40 + k));
    return test::styBlock(styles);
}

// A block whose first entry has length 0 while the second one holds a style.
QByteArray FirstEntryEmpty()
{
    QByteArray b = test::styBlock({test::style("Rock", 60)});
    b[24] = 0;
    b[25] = 0;
    b[28] = 60;
    b[29] = 0;
    return b;
}

class StyFixture : public StyWindow {
protected:
    // File > Open Sty choosing name.sty; the window it opened.
    frmStyUN* OpenSty(const QString& name, bool readOnly = false)
    {
        dialogs.queueChoice(stem(name + ".sty"), 0, readOnly);
        item("mnuApriSty")->trigger();
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmStyUNInst[n]) && FrmStyUNInst[n]->windowTitle().contains(name + ".sty"))
                return qobject_cast<frmStyUN*>(FrmStyUNInst[n].data());
        return nullptr;
    }
    frmStyUN* NewSty()
    {
        item("mnuNuovoSty")->trigger();
        for (int n = DocSlotCount; n >= 1; --n)
            if (ChildOpen(FrmStyNewInst[n]))
                return qobject_cast<frmStyUN*>(FrmStyNewInst[n].data());
        return nullptr;
    }
    static void Click(frmStyUN* w, int row) { ClickRow(w->List1, row); }
    static QStringList Rows(frmStyUN* w)
    {
        QStringList rows;
        for (int i = 0; i < w->List1->count(); ++i)
            rows << w->List1->item(i)->text();
        return rows;
    }
    static QStringList Sizes(frmStyUN* w)
    {
        QStringList sizes;
        for (QLineEdit* t : w->Text1)
            sizes << t->text();
        return sizes;
    }
    static QStringList GroupSizes(frmStyUN* w)
    {
        QStringList sizes;
        for (QLineEdit* t : w->Text2)
            sizes << t->text();
        return sizes;
    }
    static bool Listed(const QString& path)
    {
        for (int n = 1; n <= RecentFileCount; ++n)
            if (DocRowPathText(RecentFiles[n].Path) == path)
                return true;
        return false;
    }
    static std::vector<bool> GroupButtons(frmStyUN* w)
    {
        std::vector<bool> on;
        for (QPushButton* b : w->CommLoadStyGrp)
            on.push_back(b->isEnabled());
        return on;
    }
};

} // namespace

TEST_F(StyFixture, RowsSizesAndButtonsOfASmallFileAndOfTheTemplate)
{
    Start();
    const QByteArray small = test::styBlock({test::style("Rock", 100), test::style("Jazz", 120), test::style("Pop", 80),
                                             test::style("Folk", 90), test::style("Soul", 70)});
    file("Small.sty", small);
    frmStyUN* w = OpenSty("Small");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Kind(), WinStyFile);
    EXPECT_EQ(w->windowTitle(), "File Sty - Small.sty (1)");
    EXPECT_EQ(w->Tag.mid(StyDocBlockPos - 1), small);
    EXPECT_EQ(w->Tag.mid(StyDocListPos - 1, 19 * 21), QByteArray(19 * 21, '\0'));
    EXPECT_EQ(DocRowPathText(StyDocTab[1].Path), stem("Small"));
    EXPECT_EQ(StyDocTab[1].State, 1);
    QStringList rows = {"11  Rock", "12  Jazz", "13  Pop", "14  Folk", " ", "15  Soul"};
    for (const char* n : {"16", "17", "18", "", "21", "22", "23", "24", "", "25", "26", "27", "28"})
        rows << (*n ? QString::fromLatin1(n) + "  " : QStringLiteral(" "));
    EXPECT_EQ(Rows(w), rows) << "a style of length 0 shows its number only";
    EXPECT_EQ(Sizes(w).mid(0, 6), (QStringList{" 100 ", " 120 ", " 80 ", " 90 ", " 70 ", " 0 "}));
    EXPECT_EQ(GroupSizes(w), (QStringList{" 390 ", " 70 ", " 0 ", " 0 "}));
    EXPECT_EQ(GroupButtons(w), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(w->Text3->text(), QString::number(small.size()));

    // File > New Sty: the template d40Sty.
    frmStyUN* n = NewSty();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->Kind(), WinStyNew);
    EXPECT_EQ(n->windowTitle(), "New Style - Untitled.sty (1)");
    EXPECT_EQ(DocPathBytes(n->Tag), "Untitled (1)");
    EXPECT_EQ(DocByte(n->Tag, HdrDocUntitled), 1);
    QStringList newRows = Rows(n);
    EXPECT_EQ(newRows.mid(0, 5), (QStringList{"11  - empty -", "12  - empty -", "13  - empty -", "14  - empty -", " "}));
    EXPECT_EQ(newRows[5], "15  ");
    EXPECT_EQ(newRows[18], "28  ");
    QStringList sizes(4, " 1176 ");
    for (int s = 4; s < 16; ++s)
        sizes << " 0 ";
    EXPECT_EQ(Sizes(n), sizes);
    EXPECT_EQ(GroupSizes(n), (QStringList{" 4704 ", " 0 ", " 0 ", " 0 "}));
    EXPECT_EQ(GroupButtons(n), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(n->Text3->text(), "4928");
    EXPECT_EQ(StyWinCount, 2);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(StyFixture, TheRecentFilesAndShowStylesOpenTheStyleWindow)
{
    Start();
    file("Again.sty", GroupsFile(1));
    frmStyUN* w = OpenSty("Again");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->close());
    item("mnuRecentFile", 1)->trigger();
    auto* reopened = qobject_cast<frmStyUN*>(FrmStyUNInst[1].data());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->windowTitle(), "File Sty - Again.sty (1)");
    EXPECT_EQ(reopened->Tag.mid(StyDocBlockPos - 1), GroupsFile(1));

    file("Band.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}}));
    file("Band.sty", GroupsFile(2));
    frmArrU* arr = Open("Band");
    ASSERT_TRUE(arr);
    arr->CommShowSty->click();
    auto* shown = qobject_cast<frmStyUN*>(FrmStyUNInst[2].data());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->windowTitle(), "File Sty - Band.sty (2)");
    EXPECT_EQ(shown->List1->item(0)->text(), "11  Rock0");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(StyFixture, OneGroupGoesOneTickAfterItsStatusText)
{
    Start();
    file("Two.sty", GroupsFile(2));
    frmStyUN* w = OpenSty("Two");
    ASSERT_TRUE(w);
    w->CommLoadStyGrp[1]->click();
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(StatusLineText(), "Loading Style");
    timers.advance(10);
    EXPECT_TRUE(sent().empty());
    timers.advance(1);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*StyGrpDumpMsg(w->Tag, 1)});
    EXPECT_EQ(groupTransfers(), std::vector<uint64_t>{0}) << "a transfer of one group waits for no rest";
    EXPECT_EQ(groupRests(), std::vector<int64_t>{0});
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(StyLoadedName, "") << "one group does not make the file the loaded one";

    // Edit > Load Style sends the group of the current row.
    midi.clearLog();
    Click(w, 2);
    item("mnuLoadSty")->trigger();
    timers.runUntilIdle(100);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*StyGrpDumpMsg(w->Tag, 0)});

    // A group holding a style of length 0 is not sent, and nothing is shown.
    midi.clearLog();
    file("Cut.sty", FirstEntryEmpty());
    frmStyUN* cut = OpenSty("Cut");
    ASSERT_TRUE(cut);
    cut->CommLoadStyGrp_Click(0);
    timers.runUntilIdle(100);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(StyFixture, LoadStylesSendsTheUsedGroups800MsApartThenSelectsUserArrangement11)
{
    Start();
    MidiArrangCh = 4;
    file("Two.sty", GroupsFile(2));
    frmStyUN* w = OpenSty("Two");
    ASSERT_TRUE(w);
    w->CommLoadSty->click();
    EXPECT_EQ(StatusLineText(), "Loading Style");
    timers.advance(19);
    EXPECT_TRUE(sent().empty());
    timers.advance(1);
    ASSERT_EQ(sent().size(), 1u) << "group 0, 20 ms after the click";
    EXPECT_EQ(sent()[0], *StyGrpDumpMsg(w->Tag, 0));
    timers.advance(799);
    EXPECT_EQ(sent().size(), 1u);
    timers.advance(1);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[1], *StyGrpDumpMsg(w->Tag, 1));
    EXPECT_EQ(StyLoadedName, "");
    timers.advance(800);
    EXPECT_EQ(Tail(sent(), 2), UserArr11(4)) << "groups 2 and 3 hold only empty styles";
    EXPECT_EQ(StyLoadedName, "Two");
    EXPECT_EQ(StatusLineText(), "");
    EXPECT_EQ(w->TimerTxSty[0].interval(), 10);
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent().size(), 5u);

    // A new style file: group 0, then group 1 is refused and the send ends there.
    midi.clearLog();
    frmStyUN* n = NewSty();
    ASSERT_TRUE(n);
    n->CommLoadSty->click();
    timers.advance(20);
    EXPECT_EQ(sent(), std::vector<QByteArray>{*StyGrpDumpMsg(n->Tag, 0)});
    timers.advance(800);
    EXPECT_EQ(Tail(sent(), 1), UserArr11(4));
    EXPECT_EQ(StyLoadedName, "Untitled (1)");

    // A first group refused: the select still goes, but the file is not the loaded one.
    midi.clearLog();
    file("Cut.sty", FirstEntryEmpty());
    frmStyUN* cut = OpenSty("Cut");
    ASSERT_TRUE(cut);
    cut->CommLoadSty_Click();
    timers.runUntilIdle(5000);
    EXPECT_EQ(sent(), UserArr11(4));
    EXPECT_EQ(StyLoadedName, "Untitled (1)");
    EXPECT_EQ(StatusLineText(), "");
}

TEST_F(StyFixture, TwoWindowsSendingAtOnceEachSendTheirOwnGroups)
{
    Start();
    file("One.sty", GroupsFile(1, "Solo"));
    file("Three.sty", GroupsFile(3, "Trio"));
    frmStyUN* one = OpenSty("One");
    frmStyUN* three = OpenSty("Three");
    ASSERT_TRUE(one && three);
    three->CommLoadSty->click();
    timers.advance(400);
    one->CommLoadSty->click();
    timers.runUntilIdle(10000);
    std::vector<QByteArray> dumps;
    for (const QByteArray& m : sent())
        if (m.size() > 8)
            dumps.push_back(m);
    EXPECT_EQ(dumps, (std::vector<QByteArray>{*StyGrpDumpMsg(three->Tag, 0), *StyGrpDumpMsg(one->Tag, 0),
                                              *StyGrpDumpMsg(three->Tag, 1), *StyGrpDumpMsg(three->Tag, 2)}));
    // Each send is a transfer of its own: the output keeps the rests between its groups only.
    const std::vector<uint64_t> transfers = groupTransfers();
    ASSERT_EQ(transfers.size(), 4u);
    EXPECT_NE(transfers[0], 0u);
    EXPECT_NE(transfers[1], 0u);
    EXPECT_NE(transfers[1], transfers[0]);
    EXPECT_EQ(transfers, (std::vector<uint64_t>{transfers[0], transfers[1], transfers[0], transfers[0]}));
    EXPECT_EQ(groupRests(), std::vector<int64_t>(4, 800)) << "of 800 ms at least";
    EXPECT_EQ(StyLoadedName, "Three") << "the last send to end";
}

TEST_F(StyFixture, RowClicksSetLoadStyleAndGiveTheEditorItsPick)
{
    Start();
    file("Two.sty", GroupsFile(2));
    frmStyUN* w = OpenSty("Two");
    ASSERT_TRUE(w);
    Click(w, 4);
    EXPECT_FALSE(enabled("mnuLoadSty")) << "a separator row";
    Click(w, 5);
    EXPECT_TRUE(enabled("mnuLoadSty"));
    EXPECT_FALSE(ArrEditChanged) << "no pick while the editor waits for none";

    // The editor waits for a style: row "15" gives user style 4, the pick stays armed.
    ArrEditBuf = QByteArray(ArrEditBufLen, ' ');
    PickStyle = true;
    Click(w, 5);
    EXPECT_TRUE(ArrEditChanged);
    EXPECT_TRUE(PickStyle);
    EXPECT_EQ(DocByte(ArrEditBuf, 18), 4) << "record byte 17: the style number";
    EXPECT_EQ(DocByte(ArrEditBuf, 19), 1) << "record byte 18: a user style";
    ArrEditChanged = false;
    Click(w, 9);
    EXPECT_FALSE(ArrEditChanged) << "a separator gives nothing";

    // A new window never hands a style to the editor; a style without a name disables Load
    // Style.
    frmStyUN* n = NewSty();
    ASSERT_TRUE(n);
    const QByteArray picked = ArrEditBuf;
    Click(n, 0);
    EXPECT_TRUE(enabled("mnuLoadSty"));
    EXPECT_FALSE(ArrEditChanged);
    EXPECT_EQ(ArrEditBuf, picked);
    Click(n, 5);
    EXPECT_FALSE(enabled("mnuLoadSty"));

    // No current row: nothing happens.
    n->List1->setCurrentRow(-1);
    n->List1_Click();
    w->List1->setCurrentRow(-1);
    w->List1_Click();
    EXPECT_FALSE(ArrEditChanged);
    PickStyle = false;
}

TEST_F(StyFixture, DeleteOnAReadOnlyFileShowsMessage17)
{
    Start();
    file("Locked.sty", GroupsFile(1));
    frmStyUN* w = OpenSty("Locked", true);
    ASSERT_TRUE(w);
    EXPECT_EQ(DocByte(w->Tag, HdrReadOnly), 1);
    EXPECT_TRUE(w->windowTitle().endsWith(" - Read Only"));
    Click(w, 0);
    const QByteArray before = w->Tag;
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(w->List1, &del);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Read only file");
    EXPECT_EQ(boxes.shown()[0].title, "");
    EXPECT_EQ(w->Tag, before);
}

TEST_F(StyFixture, ClosingAsksOnlyWhatCanBeLostAndKeepsTheWindowOnAFailedSave)
{
    Start();
    file("Plain.sty", GroupsFile(1));
    frmStyUN* w = OpenSty("Plain");
    ASSERT_TRUE(w);
    RecentFiles.fill(RecentFileRec{});
    EXPECT_TRUE(w->close()) << "an unchanged file window closes without asking";
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(Listed(stem("Plain")));
    EXPECT_EQ(StyDocTab[1].State, 0);
    EXPECT_EQ(StySlotUsed[1], 0);
    EXPECT_TRUE(enabled("mnuApriSty"));

    // An untitled window always asks, even without changes. Cancel stays, also while the
    // main window closes; a cancelled Save As stays; No closes.
    frmStyUN* n = NewSty();
    ASSERT_TRUE(n);
    boxes.queueAnswers({2});
    EXPECT_FALSE(CloseMain());
    EXPECT_FALSE(Closing);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, n->windowTitle());
    boxes.queueAnswers({6});
    dialogs.queueCancel();
    EXPECT_FALSE(n->close());
    EXPECT_TRUE(ChildOpen(FrmStyNewInst[1]));
    // Yes and a name: the file is written, listed, and the window closes.
    boxes.queueAnswers({6});
    dialogs.queueChoice(stem("Fresh.sty"));
    EXPECT_TRUE(n->close());
    EXPECT_TRUE(QFile::exists(stem("Fresh.sty")));
    EXPECT_TRUE(Listed(stem("Fresh")));
    EXPECT_EQ(StyNewUsed[1], 0);
    EXPECT_TRUE(enabled("mnuNuovoSty"));

    // A changed file whose save fails keeps its window and its changes.
    frmStyUN* again = OpenSty("Plain");
    ASSERT_TRUE(again);
    DocSetByte(again->Tag, HdrStyModified, 1);
    test::FaultGuard guard;
    FileFaultHook = [](const QString& path) { return path.endsWith(".sty") ? EIO : 0; };
    boxes.queueAnswers({6});
    EXPECT_FALSE(again->close());
    EXPECT_EQ(DocByte(again->Tag, HdrStyModified), 1);
    FileFaultHook = nullptr;
    boxes.queueAnswers({7});
    EXPECT_TRUE(again->close()) << "No closes without saving";
    EXPECT_EQ(folder.read("Plain.sty"), GroupsFile(1));
}

TEST_F(StyFixture, TheRightButtonKeepsTheStylesChosenForCut)
{
    Start();
    file("Two.sty", GroupsFile(2));
    frmStyUN* w = OpenSty("Two");
    ASSERT_TRUE(w);
    QListWidget* list = w->List1;
    ClickRow(list, 0);

    // The right button over another style opens the Edit menu; Cut then takes the style
    // chosen before, not the one under the pointer.
    ClickRow(list, 2, Qt::RightButton);
    const QPoint at = list->visualItemRect(list->item(2)).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menu);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_FALSE(list->item(2)->isSelected());
    w->Show(); // the active window
    main->mnuTaglia_Click();
    EXPECT_EQ(list->item(2)->text(), "13  Rock2");
    EXPECT_EQ(list->item(0)->text(), "11  - empty -");

    // A drag that ends on a separator row chooses it as a click does.
    const QPointF from = list->visualItemRect(list->item(5)).center();
    const QPointF to = list->visualItemRect(list->item(9)).center();
    MouseOn(list, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(enabled("mnuLoadSty"));
    MouseOn(list, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    MouseOn(list, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(list->currentRow(), 9);
    EXPECT_FALSE(enabled("mnuLoadSty"));
}

TEST_F(StyFixture, AfterItsSaveTheWindowShowsWhatItsFileHolds)
{
    // A file as the instrument writes it: sixteen styles, named ones in groups 0 and 1. The
    // user cuts the styles of group 1 (Delete) and saves: the writer keeps only group 0, and
    // the window shows that, as it would once opened again: rows 15..28 with their numbers
    // only, sizes 0, their Load Styles off, the file's size.
    Start();
    file("Set.sty", GroupsFile(2));
    frmStyUN* w = OpenSty("Set");
    ASSERT_TRUE(w);
    w->Show();
    Click(w, 5);
    test::ClickListRow(w->List1, 8, Qt::ShiftModifier);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(w->List1, &del);
    ASSERT_EQ(w->List1->item(5)->text(), "15  - empty -");
    item("mnuSalva")->trigger();
    EXPECT_TRUE(boxes.shown().empty());
    const QByteArray saved = folder.read("Set.sty");
    ASSERT_EQ(StyBlkEntryLen(4, saved), 0) << "the writer dropped groups 1 to 3";

    frmStyUN* reopened = nullptr;
    {
        // What the same file shows in a window opened on it now.
        file("Copy.sty", saved);
        reopened = OpenSty("Copy");
        ASSERT_TRUE(reopened);
    }
    EXPECT_EQ(Rows(w), Rows(reopened));
    EXPECT_EQ(Sizes(w), Sizes(reopened));
    EXPECT_EQ(GroupSizes(w), GroupSizes(reopened));
    EXPECT_EQ(GroupButtons(w), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(w->Text3->text(), QString::number(saved.size()));
    EXPECT_EQ(w->List1->item(5)->text().trimmed(), "15");
    EXPECT_EQ(DocByte(w->Tag, HdrStyModified), 0);
}

