#include "dbarr/dbarrwindow.h"

#include "arrangements/frmarrab.h"
#include "base/pathnames.h"
#include "files/windoc.h"

#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>

using namespace v40;
using test::DbEntry;

namespace {

class EditDBArr : public test::DBArrWindowTest {};

const QStringList Factory{" 1\tArrA", " 2\tArrB"};

} // namespace

TEST_F(EditDBArr, ListsTheDatabaseWithItsIdsFolderAndCount)
{
    WriteDb({{"Alpha", 3}, {"Song two", 12}});
    Start();
    ASSERT_TRUE(enabled("mnuWEditDBArr"));
    item("mnuWEditDBArr")->trigger();
    auto* e = qobject_cast<frmEditDBArr*>(FrmEditDBArr.data());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), "Edit d40DBArr");
    EXPECT_EQ(Rows(e), (Factory + QStringList{" 3\tAlpha.arr", " 12\tSong two.arr"}));
    EXPECT_EQ(e->Label3->text(), " 4/999");
    // The working folder, whole when the label has room for it, else its first three
    // characters, "..." and its end; either way within the label.
    const QString whole = PathForDisplay(folder.folder());
    const QString shown = e->Label4->text();
    if (shown != whole) {
        EXPECT_TRUE(shown.startsWith(whole.left(3) + QStringLiteral("..."))) << shown.toStdString();
        EXPECT_TRUE(whole.endsWith(shown.mid(6))) << shown.toStdString();
        EXPECT_GT(shown.size(), 6);
    }
    EXPECT_LE(QFontMetrics(e->Label4->font()).horizontalAdvance(shown), e->Label4->contentsRect().width());
    EXPECT_EQ(e->Label1->text(), "File Name");
    EXPECT_EQ(e->Label2->text(), "ID");
    EXPECT_EQ(e->CommDelete->text(), "&Delete");
    EXPECT_EQ(e->CommApri->text(), "&Open");
    EXPECT_EQ(e->CommAddAll->text(), "Add All");
    EXPECT_EQ(e->CommClose->text(), "&Close");
    EXPECT_EQ(e->ListIndex(), -1);
    EXPECT_FALSE(e->CommDelete->isEnabled() || e->CommApri->isEnabled());
    EXPECT_TRUE(e->CommAddAll->isEnabled());
    EXPECT_FALSE(enabled("mnuWEditDBArr"));
    EXPECT_FALSE(enabled("mnuCancella") || enabled("mnuDBArrApri"));
    EXPECT_TRUE(enabled("mnuAddAll"));
    EXPECT_TRUE(DBArrWinOpen);
    EXPECT_EQ(OtherWinCount, 1);
    EXPECT_EQ(WinLayout[WinEditDBArr].State, 1);
    EXPECT_EQ(e->Tag, QByteArray("\x0c\x00", 2));

    // Its natural size is the kind's size: the window cannot grow beyond it, nor become
    // narrower than 55 % of the list.
    const WinSizeRec natural = KindSizeTab[WinEditDBArr];
    ASSERT_GT(natural.Width, 0);
    EXPECT_EQ(e->WidthTwips(), natural.Width);
    EXPECT_EQ(e->HeightTwips(), natural.Height);
    EXPECT_FALSE(enabled("mnuIngrandisci")) << "in its natural size";
    e->SetGeometryTwips(0, 0, natural.Height + 600, natural.Width + 600);
    EXPECT_EQ(e->HeightTwips(), natural.Height);
    EXPECT_EQ(e->WidthTwips(), natural.Width);
    e->SetGeometryTwips(0, 0, natural.Height - 1500, 300);
    EXPECT_GE(e->WidthTwips(), 24 + pixelsToTwipsX(e->List1->width()) * 55 / 100 - 15);
    EXPECT_LT(e->WidthTwips(), natural.Width);
    EXPECT_EQ(WinLayout[WinEditDBArr].Height, e->HeightTwips());
    EXPECT_LT(e->CommClose->geometry().bottom(), e->Body()->height() + 5) << "the buttons follow the list";

    // Closing: the item again, the flags cleared, the row closed (never reopened at start).
    e->CommClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ChildOpen(FrmEditDBArr));
    EXPECT_TRUE(enabled("mnuWEditDBArr"));
    EXPECT_FALSE(DBArrWinOpen);
    EXPECT_FALSE(DBArrListRefill);
    EXPECT_EQ(WinLayout[WinEditDBArr].State, 0);
    EXPECT_EQ(OtherWinCount, 0);
}

TEST_F(EditDBArr, AnEmptyOrDamagedDatabaseShowsTheFactoryRowsOnly)
{
    WriteDb({});
    Start();
    frmEditDBArr* e = Editor();
    ASSERT_TRUE(e);
    EXPECT_EQ(Rows(e), Factory);
    EXPECT_EQ(e->Label3->text(), " 2/999");
    e->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A byte short: message 7 titled as the window, only the factory rows; Add All refuses
    // it and writes nothing over it.
    const QByteArray damaged = Db({{"Alpha", 3}}).left(DBArrFileSize - 1);
    file(QStringLiteral("d40DBArr"), damaged);
    file(QStringLiteral("New.arr"), test::arrImage());
    e = Editor();
    ASSERT_TRUE(e);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Edit d40DBArr");
    EXPECT_EQ(boxes.shown()[0].text, "File d40DBArrdata error");
    EXPECT_EQ(Rows(e), Factory);
    EXPECT_EQ(e->Label4->text(), "");
    boxes.clear();
    item("mnuAddAll")->trigger();
    timers.runUntilIdle(100);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File d40DBArrdata error");
    EXPECT_EQ(DbFile(), damaged);
    EXPECT_EQ(Rows(e), Factory);
    EXPECT_EQ(main->Label1->text(), "");
}

TEST_F(EditDBArr, TheFactoryRowsOpenButNeverGo)
{
    WriteDb({{"Alpha", 3}});
    Start();
    frmEditDBArr* e = Editor();
    ClickRow(e, 0);
    EXPECT_TRUE(e->CommApri->isEnabled());
    EXPECT_FALSE(e->CommDelete->isEnabled());
    EXPECT_TRUE(enabled("mnuDBArrApri"));
    EXPECT_FALSE(enabled("mnuCancella") || enabled("mnuTaglia"));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(e->List1, &del);
    e->CommDelete_Click();
    EXPECT_EQ(Rows(e).size(), 3);

    ClickRow(e, 2);
    EXPECT_TRUE(e->CommDelete->isEnabled());
    EXPECT_TRUE(enabled("mnuCancella"));
    EXPECT_TRUE(enabled("mnuTaglia")) << "Cut deletes a database row as Delete does";
}

TEST_F(EditDBArr, DeleteMapsTheRowToItsSlotAndChoosesTheNextRow)
{
    WriteDb({{"Alpha", 3}, {"Beta", 4}, {"Gamma", 5}});
    Start();
    frmEditDBArr* e = Editor();

    // Edit > Delete on the row of Beta: its ID is free, Gamma takes its place and its row.
    ClickRow(e, 3);
    item("mnuCancella")->trigger();
    timers.advance(10);
    EXPECT_EQ(Rows(e), (Factory + QStringList{" 3\tAlpha.arr", " 5\tGamma.arr"}));
    EXPECT_EQ(e->Label3->text(), " 4/999");
    EXPECT_EQ(e->ListIndex(), 3);
    EXPECT_TRUE(e->ListSelected(3));
    EXPECT_FALSE(e->CommDelete->isEnabled()) << "Delete waits for the next click";
    EXPECT_FALSE(enabled("mnuCancella"));
    EXPECT_TRUE(e->CommApri->isEnabled());
    QByteArray db = DbFile();
    EXPECT_EQ(bytes::rtrim(DBArrSlotName(db, 4)), "Gamma");
    EXPECT_TRUE(DBArrSlotIsEmpty(db, 5));
    EXPECT_FALSE(DBArrIdInUse(db, 4));
    EXPECT_EQ(DBArrBuf, db);

    // The Delete key on the last row: the row above it is chosen.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(e->List1, &del);
    EXPECT_EQ(Rows(e), (Factory + QStringList{" 3\tAlpha.arr"}));
    EXPECT_EQ(e->ListIndex(), 2);
    // Edit > Cut removes the last entry.
    ASSERT_TRUE(enabled("mnuTaglia"));
    item("mnuTaglia")->trigger();
    EXPECT_EQ(Rows(e), Factory);
    EXPECT_EQ(e->ListIndex(), 1);
    EXPECT_EQ(DBArrEntryCount(DbFile()), 0);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditDBArr, AddAllTakesTheFolderInTwoPhases)
{
    WriteDb({{"Alpha", 3}});
    file("Alpha.arr", test::arrImage());
    file("beta.arr", test::arrImage());
    file("Cut.arr", test::arrImage().left(100));
    Start();
    frmEditDBArr* e = Editor();
    item("mnuAddAll")->trigger();
    timers.advance(10); // TimerAddAll: the first phase
    EXPECT_EQ(main->Label1->text(), "Update d40DBArr");
    EXPECT_EQ(Rows(e).size(), 3);
    timers.advance(10); // Timer(0): the work
    EXPECT_EQ(Rows(e), (Factory + QStringList{" 3\tAlpha.arr", " 4\tbeta.arr"}));
    EXPECT_EQ(e->Label3->text(), " 4/999");
    EXPECT_EQ(main->Label1->text(), "");
    EXPECT_EQ(e->Timer0.interval(), 10);
    EXPECT_FALSE(e->Timer0.isEnabled());
    EXPECT_EQ(DBArrEntryCount(DbFile()), 2);

    // The update from the Edit menu refills the open editor too.
    QFile::remove(folder.path("Alpha.arr"));
    item("mnuAggArr")->trigger();
    timers.advance(10);
    EXPECT_EQ(Rows(e), (Factory + QStringList{" 4\tbeta.arr"}));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditDBArr, OpenShowsTheRowsFileOrBank)
{
    WriteDb({{"Gone", 4}, {"Song", 3}});
    file("Song.arr", test::ArrFile({{0, test::Rec("Pop")}}));
    Start();
    frmEditDBArr* e = Editor();

    // Nothing chosen: nothing at all.
    e->CommApri_Click();
    timers.runUntilIdle(100);
    EXPECT_EQ(main->Label1->text(), "");
    EXPECT_EQ(ArrWinCount, 0);

    // Edit > Open on Song: the status text, then the window with the file's ID.
    ClickRow(e, 3);
    item("mnuDBArrApri")->trigger();
    timers.advance(10);
    EXPECT_EQ(main->Label1->text(), "Opening Song.arr");
    EXPECT_EQ(ArrWinCount, 0);
    timers.advance(10);
    frmArrU* song = ArrWindow("Song");
    ASSERT_TRUE(song);
    EXPECT_EQ(song->Text1->text(), "3");
    EXPECT_EQ(ArrDocTab[1].DbId, 3);
    EXPECT_EQ(DBArrID, 3);
    EXPECT_EQ(song->Files.file, folder.path("Song.arr"));
    EXPECT_EQ(main->Label1->text(), "");
    EXPECT_EQ(ArrSlot, 2) << "left on the next free number";

    // Again: the file is open already; nothing opens and nothing is said.
    ClickRow(e, 3);
    e->List1_DblClick();
    timers.advance(10);
    EXPECT_EQ(ArrWinCount, 1);
    // A listed file that is no longer there: the status text for one tick, then nothing.
    ClickRow(e, 2);
    e->List1_DblClick();
    EXPECT_EQ(main->Label1->text(), "Opening Gone.arr");
    timers.advance(10);
    EXPECT_EQ(main->Label1->text(), "");
    EXPECT_EQ(ArrWinCount, 1);

    // Bank A open and minimised: brought to the front; bank B closed: opened.
    item("mnuArrA")->trigger();
    ChildWindow* bankA = FrmArrABInst[WinArrA];
    bankA->showMinimized();
    ClickRow(e, 0);
    e->List1_DblClick();
    EXPECT_EQ(main->Label1->text(), "Opening ArrA.arr");
    timers.advance(10);
    EXPECT_FALSE(bankA->isMinimized());
    EXPECT_EQ(DBArrID, 1);
    ClickRow(e, 1);
    e->CommApri->click();
    timers.advance(10);
    EXPECT_TRUE(ChildOpen(FrmArrABInst[WinArrB]));
    EXPECT_EQ(DBArrID, 2);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditDBArr, OpenTakesTheLastFreeWindowAndDisablesOpenArr)
{
    WriteDb({{"Song", 3}});
    file("Song.arr", test::ArrFile({{0, test::Rec("Pop")}}));
    for (int n = 1; n <= 7; ++n)
        ArrSlotUsed[n] = 1;
    Start();
    frmEditDBArr* e = Editor();
    ClickRow(e, 2);
    e->List1_DblClick();
    timers.advance(10);
    EXPECT_TRUE(ChildOpen(FrmArrUInst[8]));
    EXPECT_FALSE(enabled("mnuApriArr"));
    EXPECT_EQ(ArrSlot, DocUserSlot);
}

TEST_F(EditDBArr, TheAutomaticAddShowsTheIdInTheNewWindow)
{
    WriteDb({{"Alpha", 3}});
    file("New.arr", test::ArrFile({{0, test::Rec("Pop")}}));
    Start();
    frmEditDBArr* e = Editor();
    Option("mnuAddi40DBArr", true);
    frmArrU* w = Open("New");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Text1->text(), "4");
    EXPECT_EQ(ArrDocTab[1].DbId, 4);
    EXPECT_FALSE(w->CommAdd->isEnabled());
    EXPECT_EQ(Rows(e), (Factory + QStringList{" 3\tAlpha.arr", " 4\tNew.arr"})) << "the editor follows";
    Click(w, 0);
    EXPECT_EQ(w->Text1->text(), "411");

    // Without the option the file is not added and the box stays empty.
    Option("mnuAddi40DBArr", false);
    file("Other.arr", test::ArrFile({{0, test::Rec("Pop")}}));
    frmArrU* other = Open("Other");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Text1->text(), "");
    EXPECT_EQ(ArrDocTab[2].DbId, 0);
}
