/*
 * Tests the Find Arrangement (ID) window in the running application. Each test writes a database
 * and arrangement files into the start folder, starts the main window, opens the finder and calls
 * Find, which types an ID, presses OK and advances the timers. The checks cover which window
 * opens, closes or is reused, the row chosen, the messages shown, the MIDI select messages sent
 * once the timers run idle, and FindIDActive being false whenever a find has ended. Select builds
 * the expected controller 0, controller 32 (the LSB) and program change messages for a channel.
 */
#include "dbarr/dbarrwindow.h"

#include "arrangements/arrlist.h"
#include "arrangements/frmarrab.h"
#include "arrangements/frmarrnew.h"
#include "base/messages.h"
#include "files/docslots.h"
#include "files/windoc.h"
#include "midi/midimodes.h"
#include "mainwin/openers.h"

#include <QKeyEvent>
#include <QListWidget>

using namespace v40;
using test::DbEntry;

namespace {

class FindID : public test::DBArrWindowTest {
protected:
    // The database lists Song under ID 3; Song.arr has arrangements at 12 and 21.
    void SongDb()
    {
        WriteDb({{"Song", 3}});
        // Index 1 is bank 1, number 2, so full ID 312; index 8 is bank 2, number 1, so full ID
        // 321.
        file("Song.arr", test::ArrFile({{1, test::Rec("Twelve")}, {8, test::Rec("TwentyOne")}}));
    }
};

} // namespace

TEST_F(FindID, TheWindowOpensFromTheEditMenuAndKeepsItsPlace)
{
    SongDb();
    Start();
    ASSERT_TRUE(enabled("mnuWFindID"));
    // A saved place set before opening, which the window must take.
    WinLayout[WinFindID].Top = 300;
    WinLayout[WinFindID].Left = 600;
    item("mnuWFindID")->trigger();
    auto* f = qobject_cast<frmFindID*>(FrmFindID.data());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "Find Arrangement (ID)");
    EXPECT_EQ(f->Text1->text(), "");
    // Five characters is the longest full ID, as in "99988".
    EXPECT_EQ(f->Text1->maxLength(), 5);
    EXPECT_FALSE(enabled("mnuWFindID"));
    EXPECT_TRUE(enabled("mnuWindow"));
    EXPECT_EQ(OtherWinCount, 1);
    EXPECT_EQ(WinLayout[WinFindID].State, 1);
    EXPECT_EQ(f->TopTwips(), 300);
    EXPECT_EQ(f->LeftTwips(), 600);
    EXPECT_EQ(f->Tag, QByteArray("\x0b\x00", 2));

    // Its size is the design's: a resize goes back to it.
    const int height = f->HeightTwips();
    const int width = f->WidthTwips();
    // A resize larger than the design is undone in both directions.
    f->SetGeometryTwips(300, 600, height + 900, width + 900);
    EXPECT_EQ(f->HeightTwips(), height);
    EXPECT_EQ(f->WidthTwips(), width);

    // Moved before closing, so the close must store the new place in WinLayout.
    f->SetGeometryTwips(450, 750, height, width);
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(enabled("mnuWFindID"));
    EXPECT_EQ(WinLayout[WinFindID].State, 0);
    EXPECT_EQ(WinLayout[WinFindID].Top, 450);
    EXPECT_EQ(WinLayout[WinFindID].Left, 750);
    EXPECT_EQ(OtherWinCount, 0);
}

TEST_F(FindID, TheIdOfAFileOpensItWithTheRowSelectedAndSelectsItOnTheInstrument)
{
    SongDb();
    Start();
    frmFindID* f = Finder();
    // Enter in the box is OK: the status text, then the search one tick later.
    f->Text1->setText(" 312 ");
    // Enter works as OK. The status text shows the trimmed ID at once, while the search waits one
    // tick.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(f->Text1, &enter);
    EXPECT_EQ(main->Label1->text(), "Opening ID =312");
    EXPECT_EQ(ArrWinCount, 0);
    timers.advance(10);
    EXPECT_EQ(f->Text1->text(), "312");
    EXPECT_EQ(main->Label1->text(), "");
    frmArrU* w = ArrWindow("Song");
    ASSERT_TRUE(w);
    // "312" gives index (1-1)*8 + (2-1) = 1, the row of "Twelve".
    EXPECT_EQ(w->List1->currentRow(), 1);
    EXPECT_EQ(w->Text1->text(), "3");
    EXPECT_EQ(FindIDFileID, 3);
    EXPECT_EQ(FindIDArrIndex, 1);
    EXPECT_EQ(DBArrID, 3);
    // The window's selection chain ends the find; once it runs, a user file is selected with LSB 1
    // and its row as the program.
    EXPECT_TRUE(FindIDActive) << "the window's find chain ends it";
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent(), Select(0, 1, 1));
    EXPECT_FALSE(FindIDActive);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FindID, AWindowShowingTheFileClosesFirstMinimisedToo)
{
    SongDb();
    Start();
    // Song is already open and minimised, so the find must close that window and open a fresh one.
    frmArrU* old = Open("Song");
    ASSERT_TRUE(old);
    old->showMinimized();
    QPointer<frmArrU> gone = old;
    frmFindID* f = Finder();
    Find(f, "321");
    // Flushes the deferred deletes so the QPointer shows whether the old window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gone);
    frmArrU* w = ArrWindow("Song");
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isMinimized());
    // "321" gives (2-1)*8 + (1-1) = 8.
    EXPECT_EQ(w->List1->currentRow(), 8);
    EXPECT_EQ(ArrWinCount, 1);
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent(), Select(0, 1, 8));

    // Its close cancelled (a changed file, Cancel to the save question): the find ends and the
    // window stays as it was.
    QByteArray tag = w->Tag;
    // Marks the document changed, so closing it asks the save question.
    tag[HdrDocModified - 1] = 1;
    w->Tag = tag;
    midi.clearLog();
    boxes.queueAnswers({AnswerCancel});
    Find(f, "312");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The file has changed\r\nSave changes ?");
    EXPECT_EQ(ArrWindow("Song"), w);
    EXPECT_EQ(w->List1->currentRow(), 8);
    EXPECT_FALSE(FindIDActive);
    EXPECT_EQ(main->Label1->text(), "");
    timers.runUntilIdle(1000);
    // The cancelled find sends nothing.
    EXPECT_TRUE(sent().empty());
}

TEST_F(FindID, ANewWindowSavedAsTheFileClosesFirstToo)
{
    Start();
    // A new arrangement window with one arrangement, saved as Song.arr, then listed in the
    // database.
    item("mnuNuovoArr")->trigger();
    QPointer<frmArrNew> saved = qobject_cast<frmArrNew*>(FrmArrNewInst[1].data());
    ASSERT_TRUE(saved);
    ArrRecordStore(saved->Tag, 0, test::Rec("Eleven"), DocBodyPos);
    saved->List1->item(0)->setText(QString::fromLatin1(ArrRowText(0, test::Rec("Eleven"))));
    DocSetByte(saved->Tag, HdrDocModified, 1);
    // Save As takes Song.arr from the queued dialog choice, which makes this new window the holder
    // of that file.
    dialogs.queueChoice(stem("Song.arr"));
    item("mnuSalvaAs")->trigger();
    ASSERT_EQ(ArrDocIsOpen(folder.folder() + "/Song"), 1);
    ASSERT_EQ(DocByte(saved->Tag, HdrDocModified), 0);
    // The database is written after the save, so ID 3 names the file this new window holds.
    WriteDb({{"Song", 3}});
    frmFindID* f = Finder();

    // Changed again and its close cancelled: the find ends, nothing opens a second time.
    DocSetByte(saved->Tag, HdrDocModified, 1);
    boxes.queueAnswers({AnswerCancel});
    Find(f, "311");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The file has changed\r\nSave changes ?");
    EXPECT_TRUE(ChildOpen(FrmArrNewInst[1]));
    EXPECT_EQ(ArrWinCount, 1);
    // No file window for Song opened beside the new one.
    EXPECT_FALSE(ArrWindow("Song"));
    EXPECT_FALSE(FindIDActive);
    EXPECT_EQ(main->Label1->text(), "");

    // Closed without saving: the file opens in an arrangement file window with the row chosen.
    boxes.queueAnswers({AnswerNo});
    Find(f, "311");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(saved);
    frmArrU* w = ArrWindow("Song");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->List1->currentRow(), 0);
    EXPECT_EQ(ArrWinCount, 1);
    EXPECT_EQ(ArrDocIsOpen(folder.folder() + "/Song"), 1);
    timers.runUntilIdle(1000);
    EXPECT_EQ(sent(), Select(0, 1, 0));
    EXPECT_FALSE(FindIDActive);
}

// IDs starting with 1 and 2 go to banks A and B rather than to a database entry.
TEST_F(FindID, IdsOneAndTwoSelectInTheFactoryBanks)
{
    SongDb();
    Start();
    frmFindID* f = Finder();
    // Bank A closed: it opens on the find and selects the row itself.
    Find(f, "111");
    auto* a = qobject_cast<frmArrAB*>(FrmArrABInst[WinArrA].data());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->List1->currentRow(), 0);
    EXPECT_FALSE(FindIDActive);
    EXPECT_EQ(DBArrID, 1);
    timers.runUntilIdle(100);
    EXPECT_EQ(sent(), Select(0, 0, 0));

    // Bank B open: its row is chosen and its click selects it.
    item("mnuArrB")->trigger();
    auto* b = qobject_cast<frmArrAB*>(FrmArrABInst[WinArrB].data());
    ASSERT_TRUE(b);
    // A different row chosen first, so the find must move the selection off row 5.
    b->List1->setCurrentRow(5);
    timers.runUntilIdle(100);
    midi.clearLog();
    Find(f, "288");
    EXPECT_EQ(b->List1->currentRow(), 63);
    EXPECT_FALSE(b->List1->item(5)->isSelected());
    EXPECT_FALSE(FindIDActive);
    timers.runUntilIdle(100);
    // Bank B rows go out as program 64 + row with LSB 0; bank A uses the row alone.
    EXPECT_EQ(sent(), Select(0, 0, 64 + 63));
    EXPECT_EQ(DBArrID, 2);
    EXPECT_TRUE(boxes.shown().empty());

    // A bank that cannot be read: its message, and the find is over.
    b->close();
    // Closed first, so the find has to read the bank file again and report it missing.
    QFile::remove(folder.path("d40ArrB"));
    Find(f, "211");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File d40ArrB not found");
    EXPECT_FALSE(FindIDActive);
}

TEST_F(FindID, OnAnOpenBankTheFoundRowIsChosenAndTheBanksClickSelectsIt)
{
    Start();
    item("mnuArrB")->trigger();
    auto* b = qobject_cast<frmArrAB*>(FrmArrABInst[WinArrB].data());
    ASSERT_TRUE(b);
    frmFindID* f = Finder();
    struct Case {
        const char* typed;
        int before; // the bank's current row before the find, -1 for none
        bool minimised;
        int mode;   // the instrument's mode
        int row;
    };
    // "213" is row 2. The cases cover no current row, a minimised bank, the row already current
    // and the instrument in another mode.
    for (const Case& c : {Case{"288", -1, false, ModeArrPlay, 63}, Case{"213", 40, true, ModeArrPlay, 2},
                          Case{"213", 2, false, ModeArrPlay, 2}, Case{"211", 7, false, ModeSongPlay, 0}}) {
        SCOPED_TRACE(c.typed);
        // A row of -1 leaves the bank with no current row.
        b->List1->setCurrentRow(c.before);
        c.minimised ? b->showMinimized() : b->showNormal();
        timers.runUntilIdle(100);
        midi.clearLog();
        InstrMode = c.mode;
        Find(f, QString::fromLatin1(c.typed));
        EXPECT_EQ(b->List1->currentRow(), c.row);
        EXPECT_EQ(b->List1->selectedItems().size(), 1);
        EXPECT_TRUE(b->List1->item(c.row)->isSelected());
        EXPECT_FALSE(FindIDActive);
        EXPECT_EQ(DBArrID, 2);
        timers.runUntilIdle(100);
        // ARR PLAY first when the instrument is elsewhere, then the one select of the row.
        std::vector<QByteArray> expected;
        // A mode change message comes first only when the instrument is not in ModeArrPlay.
        if (c.mode != ModeArrPlay)
            expected.push_back(ModeChangeMsg(0x0A));
        for (const QByteArray& m : Select(0, 0, 64 + c.row))
            expected.push_back(m);
        EXPECT_EQ(sent(), expected);
        // The bank's box shows the typed ID after a leading space.
        EXPECT_EQ(b->Text1->text(), QStringLiteral(" ") + c.typed);
        // The main label shows the row's text with its first four characters dropped after
        // trimming.
        EXPECT_EQ(main->LabelArr->text(), b->ListText(c.row).trimmed().mid(4));
    }
    EXPECT_EQ(ArrWinCount, 1);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FindID, RefusalsSayWhyAndEndTheFind)
{
    // Song has a file, Gone is listed without one, and "a\\b" has a backslash in its name, for
    // which the find reports not found.
    WriteDb({{"Song", 3}, {"Gone", 4}, {"a\\b", 5}});
    file("Song.arr", test::arrImage());
    Start();
    frmFindID* f = Finder();
    struct Case {
        const char* typed;
        const char* text; // "" for no message
    };
    // ID 711 is not listed and file ID 0 is not a database entry, so both give "not found"; 411 is
    // Gone, which opens nothing and says nothing.
    for (const Case& c : {Case{"", "ID error"}, Case{"12", "ID error"}, Case{"3a1", "ID error"},
                          Case{"340", "ID error"}, Case{"349", "ID error"}, Case{"305", "ID error"},
                          Case{"395", "ID error"}, Case{"711", "File ID = 711 not found"},
                          Case{"011", "File ID = 011 not found"}, Case{"511", "File ID = 511 not found"},
                          Case{"411", ""}}) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        // Each case starts from false, so no earlier case's state carries over.
        FindIDActive = false;
        Find(f, QString::fromLatin1(c.typed));
        if (*c.text) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].title, "Find Arrangement (ID)");
            EXPECT_EQ(boxes.shown()[0].text, QString::fromLatin1(c.text));
        } else {
            EXPECT_TRUE(boxes.shown().empty()) << "a listed file no longer there opens nothing, silently";
        }
        EXPECT_FALSE(FindIDActive);
        EXPECT_EQ(main->Label1->text(), "");
        EXPECT_EQ(ArrWinCount, 0);
    }

    // The ID of no window free: nothing opens, no message.
    for (int n = 1; n <= DocSlotCount; ++n)
        ArrSlotUsed[n] = 1;
    boxes.clear();
    Find(f, "311");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(ArrWinCount, 0);
    EXPECT_FALSE(FindIDActive);
}

TEST_F(FindID, WithoutADatabaseTheFindSaysSoAndMakesNoFile)
{
    Start();
    frmFindID* f = Finder(); // the item is disabled; the window is reached all the same
    Find(f, "311");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Find Arrangement (ID)");
    EXPECT_EQ(boxes.shown()[0].text, "File d40DBArrnot found");
    // The failed find does not create the database file.
    EXPECT_FALSE(folder.exists("d40DBArr"));
    EXPECT_FALSE(FindIDActive);

    // A damaged one.
    file(QStringLiteral("d40DBArr"), Db({{"Song", 3}}).left(DBArrFileSize - 1));
    boxes.clear();
    Find(f, "311");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File d40DBArrdata error");
    EXPECT_FALSE(FindIDActive);
}

TEST_F(FindID, TheMainWindowsCloseKeepsTheFindWindowsOpenStateButNotTheEditors)
{
    SongDb();
    Start();
    // Gives the finder a place before the main window closes with both windows open.
    Finder()->SetGeometryTwips(600, 900, FrmFindID->HeightTwips(), FrmFindID->WidthTwips());
    ASSERT_TRUE(Editor());
    ASSERT_TRUE(CloseMain());
    // The finder stays marked open so it returns at the next start, while the editor's state and
    // flags are cleared.
    EXPECT_EQ(WinLayout[WinFindID].State, 1);
    EXPECT_EQ(WinLayout[WinEditDBArr].State, 0);
    EXPECT_FALSE(DBArrWinOpen);
    EXPECT_FALSE(DBArrListRefill);
}

TEST_F(FindID, TheDatabaseWindowsWithoutASavedPlaceOpenCascaded)
{
    SongDb();
    Start();
    frmArrU* song = Open(QStringLiteral("Song"));
    ASSERT_TRUE(song);
    // Song takes the corner, so each database window that has no saved place moves one more equal
    // diagonal step.
    ASSERT_EQ(song->geometry().topLeft(), QPoint(0, 0));
    frmEditDBArr* editor = Editor();
    ASSERT_TRUE(editor);
    const QPoint step = editor->geometry().topLeft();
    EXPECT_GT(step.y(), 0) << "not over the window open at the corner";
    EXPECT_EQ(step.x(), step.y());
    frmFindID* finder = Finder();
    ASSERT_TRUE(finder);
    EXPECT_EQ(finder->geometry().topLeft(), 2 * step);
}
