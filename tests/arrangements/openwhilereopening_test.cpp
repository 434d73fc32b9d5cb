// A file opened while the start is still reopening the windows of the last run: the start's
// timers fall due while the open dialog, or a box the command shows, waits for the user (its
// event loop runs them), or the file is opened before they fall due. The file opens in a
// window of its own with every step of its command, every reopened file comes back in its
// window, and no row of a file still waiting to reopen is touched.
#include "arrwindow.h"

#include "dbarr/frmeditdbarr.h"

#include "files/dbarrfile.h"
#include "files/docslots.h"
#include "files/filestate.h"
#include "files/importimages.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/recentfiles.h"
#include "platform/bytes.h"
#include "support/mouseclicks.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>

using namespace v40;
using test::Rec;

namespace {

// The files the last run had open, in their rows 1..4.
const QStringList Reopened = {"Live Set", "Ballads", "Dance", "Encores"};

class OpenWhileReopening : public test::ArrWindowTest {
protected:
    void TearDown() override
    {
        AutoPrgOpen = false;
        DBArrAutoAdd = false;
        ArrWindowTest::TearDown();
    }
    // An arrangement file whose first arrangement is named `name`, with its program file.
    void ArrWithPrograms(const QString& name)
    {
        file(name + ".arr", test::ArrFile({{0, Rec(name.left(16).toLatin1())}}));
        file(name + ".prg", test::prgImage());
    }
    void OpenRow(ArrDocRec& row, const QString& name)
    {
        row.Path = DocRowPathField(stem(name));
        row.State = 1;
    }
    // The settings of the last run: the arrangement files of `Reopened` in rows 1..4 and
    // three factory windows, which the start reopens on its first ticks.
    void LastRun()
    {
        for (int n = 1; n <= Reopened.size(); ++n) {
            ArrWithPrograms(Reopened[n - 1]);
            OpenRow(ArrDocTab[n], Reopened[n - 1]);
        }
        for (int kind : {WinArrA, WinPrgA, WinDrum})
            WinLayout[kind].State = 1;
    }
    // The main window started and active, nothing reopened yet, the output open.
    void StartActive()
    {
        Start();
        main->activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(main->isActiveWindow());
        ASSERT_FALSE(ChildOpen(FrmArrUInst[1])) << "the start's timers have not run yet";
    }
    // The start's timers fall due while the next dialog waits for the user: the reopening
    // waits for the command to end.
    void TimersFallDueWhileTheDialogIsOpen()
    {
        dialogs.whileNextOpen([this] {
            timers.advance(100);
            EXPECT_FALSE(ChildOpen(FrmArrUInst[1])) << "nothing reopened under the command";
            EXPECT_FALSE(ChildOpen(FrmArrABInst[WinArrA]));
        });
    }
    // The arrangement window n and its row still show the file the last run had there.
    void ExpectReopenedInPlace()
    {
        for (int n = 1; n <= Reopened.size(); ++n) {
            SCOPED_TRACE(Reopened[n - 1].toStdString());
            EXPECT_TRUE(DocRowOpen(ArrDocTab[n].State));
            EXPECT_EQ(DocRowPathText(ArrDocTab[n].Path), stem(Reopened[n - 1]));
            ASSERT_TRUE(ChildOpen(FrmArrUInst[n]));
            EXPECT_EQ(DocPathOf(FrmArrUInst[n]->Tag), stem(Reopened[n - 1]));
            EXPECT_EQ(FrmArrUInst[n]->windowTitle(), QStringLiteral("File Arr - %1.arr (%2)").arg(Reopened[n - 1]).arg(n));
            ExpectNotImported(FrmArrUInst[n]);
            EXPECT_TRUE(FrmArrUInst[n]->findChild<QLineEdit*>(QStringLiteral("Text1"))->text().isEmpty())
                << "no other file's database ID in its box";
            EXPECT_EQ(ArrDocTab[n].DbId, 0);
        }
    }
    // A reopened window is the file's own, never taken for the one an import opens.
    static void ExpectNotImported(const ChildWindow* w)
    {
        EXPECT_EQ(DocByte(w->Tag, w->Kind() == WinPrgFile ? HdrPrgModified : HdrDocModified), 0);
        EXPECT_EQ(DocByte(w->Tag, HdrDocConverted), 0);
    }
    // The database lists Song.arr, which the folder holds with its program file.
    void WithDatabaseOfSong()
    {
        ArrWithPrograms("Song");
        QByteArray db = DBArrEmptyImage(folder.folder());
        const int at = DBArrSlotOffset(DBArrSlotFirst);
        db.replace(at, DBArrNameSize, bytes::padRight("Song", DBArrNameSize, ' '));
        db[at + 24] = 3;
        db[DBArrIdTableOffset] = 1;
        file("d40DBArr", db);
    }
    // The number of the open window of `family` whose document is the file `name`, else 0.
    int WindowOf(const std::array<QPointer<ChildWindow>, 10>& family, const QString& name) const
    {
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(family[n]) && DocPathOf(family[n]->Tag) == stem(name))
                return n;
        return 0;
    }
    int ArrWindowOf(const QString& name) const { return WindowOf(FrmArrUInst, name); }
    int PrgWindowOf(const QString& name) const { return WindowOf(FrmPrgUNInst, name); }
};

} // namespace

TEST_F(OpenWhileReopening, AnArrangementFileChosenMeanwhileOpensInAWindowOfItsOwn)
{
    LastRun();
    ArrWithPrograms("Fourth");
    file("Old.arr", test::arrOldImage());
    struct Command {
        const char* name;
        std::function<void()> run; // the user's command, its dialog answering `chosen`
        QString chosen;
    };
    const Command commands[] = {
        {"File > Open Arr by its shortcut",
         [this] { QTest::keyClick(main.data(), Qt::Key_O, Qt::ControlModifier); }, "Fourth"},
        {"File > Import > old arrangement file", [this] { item("mnuImportaArri5")->trigger(); }, "Old"},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        test::ResetWindowState();
        boxes.clear();
        boxes.defaultAnswer = AnswerYes;
        LastRun();
        AutoPrgOpen = true;
        // With the database's automatic add on, the file opened gets its ID in its window.
        DBArrAutoAdd = true;
        file("d40DBArr", DBArrEmptyImage(folder.folder()));
        StartActive();

        TimersFallDueWhileTheDialogIsOpen();
        dialogs.queueChoice(stem(command.chosen) + ".arr");
        command.run();
        QApplication::processEvents();
        timers.advance(100); // the reopening, once the command has ended

        ExpectReopenedInPlace();
        const int n = ArrWindowOf(command.chosen);
        ASSERT_EQ(n, 5) << "the file chosen opens in the next window of its own";
        EXPECT_EQ(DocRowPathText(ArrDocTab[n].Path), stem(command.chosen));
        EXPECT_EQ(ArrDocTab[n].DbId, 3);
        EXPECT_EQ(FrmArrUInst[n]->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), "3");
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_TRUE(sent().empty()) << "reopening and opening send nothing";

        // The program files of every one of them opened too, each in its own window.
        for (const QString& name : Reopened)
            EXPECT_NE(PrgWindowOf(name), 0) << name.toStdString();
        if (command.chosen == "Fourth") {
            EXPECT_NE(PrgWindowOf("Fourth"), 0);
            EXPECT_EQ(DocRowPathText(RecentFiles[1].Path), stem("Fourth"));
        }

        // The next start reopens the four files, and the one chosen unless it was imported
        // (its save question answered No).
        boxes.defaultAnswer = AnswerNo;
        ASSERT_TRUE(CloseMain());
        EXPECT_EQ(DocRowOpen(ArrDocTab[5].State), command.chosen == "Fourth");
        for (int k = 1; k <= Reopened.size(); ++k)
            EXPECT_TRUE(DocRowOpen(ArrDocTab[k].State)) << k;
    }
}

TEST_F(OpenWhileReopening, AProgramFileChosenMeanwhileOpensInAWindowOfItsOwn)
{
    // The reopened arrangement files bring their program files along and take program
    // windows while the user chooses.
    file("Solo.prg", test::prgImage());
    file("d40Prg", test::prgImage());
    file("Old.pcg", test::pcgImage());
    struct Command {
        const char* name;
        const char* itemName;
        QString chosen;
        QString path; // the document the window shows
    };
    const Command commands[] = {
        {"File > Open Prg", "mnuApriPrg", stem("Solo") + ".prg", "Solo"},
        {"File > Import > PCG file", "mnuImportaPcgi5", stem("Old") + ".pcg", "Old"},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        test::ResetWindowState();
        boxes.clear();
        boxes.defaultAnswer = AnswerYes;
        LastRun();
        AutoPrgOpen = true;
        StartActive();

        TimersFallDueWhileTheDialogIsOpen();
        dialogs.queueChoice(command.chosen);
        item(QLatin1String(command.itemName))->trigger();
        QApplication::processEvents();
        timers.advance(100);

        ExpectReopenedInPlace();
        const int n = PrgWindowOf(command.path);
        ASSERT_NE(n, 0) << "the file chosen opens in a window of its own";
        EXPECT_EQ(PrgSlotUsed[n], 1);
        for (const QString& name : Reopened) {
            const int k = PrgWindowOf(name);
            EXPECT_NE(k, 0) << name.toStdString();
            EXPECT_NE(k, n);
            EXPECT_EQ(DocRowPathText(PrgDocTab[k].Path), stem(name));
            if (k != 0)
                ExpectNotImported(FrmPrgUNInst[k]);
        }
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_TRUE(sent().empty());
        boxes.defaultAnswer = AnswerNo;
        ASSERT_TRUE(CloseMain());
    }
}

TEST_F(OpenWhileReopening, AFileOpenedBeforeTheReopeningTakesNoRowStillWaiting)
{
    // Rows 1 and 3 wait to reopen; row 2 is closed and still names a file of an older run.
    ArrWithPrograms("Live Set");
    ArrWithPrograms("Dance");
    ArrWithPrograms("Stale");
    ArrWithPrograms("Fourth");
    OpenRow(ArrDocTab[1], "Live Set");
    ArrDocTab[2].Path = DocRowPathField(stem("Stale"));
    OpenRow(ArrDocTab[3], "Dance");
    WinLayout[WinArrA].State = 1;
    RecentFiles[1].Path = DocRowPathField(stem("Fourth"));
    RecentFiles[1].Kind = FileKindArr;
    StartActive();

    // File > 1 (the recent file) before the start's timers have run.
    item("mnuRecentFile", 1)->trigger();
    EXPECT_EQ(ArrWindowOf("Fourth"), 2) << "the first number no row waits for";
    timers.advance(100);

    EXPECT_EQ(ArrWindowOf("Live Set"), 1);
    EXPECT_EQ(ArrWindowOf("Fourth"), 2);
    EXPECT_EQ(ArrWindowOf("Dance"), 3);
    EXPECT_EQ(ArrWindowOf("Stale"), 0) << "a closed row is not reopened";
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(DocRowOpen(ArrDocTab[n].State));
        EXPECT_EQ(DocRowPathText(ArrDocTab[n].Path), DocPathOf(FrmArrUInst[n]->Tag));
    }
    EXPECT_FALSE(ChildOpen(FrmArrUInst[4]));
    EXPECT_EQ(ArrWinCount, 4) << "bank A and three files";
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(sent().empty());
}

TEST_F(OpenWhileReopening, TheNumbersOfRowsThatCouldNotReopenAreFreeAgain)
{
    // Seven rows wait; the user's file takes the eighth number, the last one no row waits for.
    for (int n = 1; n <= 7; ++n) {
        const QString name = QStringLiteral("Set%1").arg(n);
        if (n != 4)
            ArrWithPrograms(name); // Set4 was deleted since the last run
        OpenRow(ArrDocTab[n], name);
    }
    ArrWithPrograms("Fourth");
    StartActive();
    dialogs.queueChoice(stem("Fourth") + ".arr");
    item("mnuApriArr")->trigger();
    EXPECT_EQ(ArrWindowOf("Fourth"), 8);
    EXPECT_FALSE(enabled("mnuApriArr")) << "every other number waits for its row";

    timers.advance(100);
    EXPECT_EQ(ArrWindowOf("Set7"), 6) << "the rows after the missing file move down";
    EXPECT_FALSE(ChildOpen(FrmArrUInst[7]));
    EXPECT_TRUE(enabled("mnuApriArr")) << "the missing file's number is free";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(OpenWhileReopening, AFileChosenBeforeTheReopeningKeepsItsStepsWhileABoxWaits)
{
    // The user chose the file before the start's timers fell due; they fall due while a box
    // the command shows after the window waits for the user. The steps after it (the
    // database's ID, the recent files) are the chosen file's, never a reopened one's.
    file("Old.arr", test::arrOldImage());
    struct Command {
        const char* name;
        const char* itemName;
        QString chosen;
        QByteArray database; // d40DBArr: empty, or damaged (its add shows a box)
        bool programDamaged; // the chosen file's program file: its reader shows a box
    };
    const QByteArray empty = DBArrEmptyImage(folder.folder());
    const QByteArray damaged("damaged");
    const Command commands[] = {
        {"File > Open Arr, its program file damaged", "mnuApriArr", "Fourth.arr", empty, true},
        {"File > Open Arr, the database damaged", "mnuApriArr", "Fourth.arr", damaged, false},
        {"File > Import > old arrangement file, the database damaged", "mnuImportaArri5", "Old.arr", damaged, false},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        test::ResetWindowState();
        boxes.clear();
        boxes.defaultAnswer = AnswerYes;
        LastRun();
        ArrWithPrograms("Fourth");
        if (command.programDamaged)
            file("Fourth.prg", damaged);
        AutoPrgOpen = true;
        DBArrAutoAdd = true;
        file("d40DBArr", command.database);
        StartActive();
        boxes.whileNextShown([this] { timers.advance(100); });
        dialogs.queueChoice(stem(command.chosen));
        item(QLatin1String(command.itemName))->trigger();
        QApplication::processEvents();
        ASSERT_FALSE(boxes.shown().empty()) << "the timers fell due while a box waited";
        const QString chosen = command.chosen.chopped(4);
        const int n = ArrWindowOf(chosen);
        ASSERT_EQ(n, 5) << "the next window of its own";
        EXPECT_EQ(DocRowPathText(ArrDocTab[n].Path), stem(chosen));
        if (command.database == empty) {
            EXPECT_EQ(bytes::rtrim(DBArrSlotName(DBArrBuf, 3)), chosen.toLatin1()) << "the database adds the file chosen";
            EXPECT_EQ(ArrDocTab[n].DbId, 3);
            EXPECT_EQ(FrmArrUInst[n]->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), "3");
        }
        if (chosen == "Fourth")
            EXPECT_EQ(DocRowPathText(RecentFiles[1].Path), stem("Fourth"));
        else
            EXPECT_EQ(DocByte(FrmArrUInst[n]->Tag, HdrDocConverted), 1) << "the imported file is marked so";

        // The reopening runs once the command has ended.
        timers.advance(100);
        ExpectReopenedInPlace();
        EXPECT_EQ(ArrWindowOf(chosen), 5);
        EXPECT_TRUE(sent().empty());
        boxes.defaultAnswer = AnswerNo;
        ASSERT_TRUE(CloseMain());
    }
}

TEST_F(OpenWhileReopening, ACancelledDialogLeavesItsOpenCommandAvailableWhileANumberIsFree)
{
    // While the dialog waits, windows of the family open and may take the last number the
    // command does not hold; the user then cancels. The number held is free again, and so is
    // the command.
    struct Case {
        const char* name;
        int rows;                     // rows 1..rows wait to reopen, each with its program file
        bool reopenedBefore;          // the start's reopening ran before the command
        std::function<void()> arm;    // what the user did just before, falling due meanwhile
        const char* itemName;         // the command, its dialog cancelled
        std::function<void()> expect; // the windows after it, and the number free
    };
    const Case cases[] = {
        {"File > Open Arr while the start's reopening falls due", 7, false, [] {}, "mnuApriArr",
         [this] {
             EXPECT_EQ(ArrWindowOf("Set7"), 7);
             EXPECT_EQ(ArrUSlotFree(), 8);
         }},
        {"File > Open Prg while the start's reopening falls due", 7, false, [] {}, "mnuApriPrg",
         [this] {
             EXPECT_EQ(PrgWindowOf("Set7"), 7);
             EXPECT_EQ(PrgUNSlotFree(), 8);
         }},
        {"File > Open Arr while the database editor's Open falls due", 6, true,
         [this] {
             item("mnuWEditDBArr")->trigger();
             auto* editor = qobject_cast<frmEditDBArr*>(FrmEditDBArr.data());
             ASSERT_TRUE(editor);
             timers.advance(100);
             test::ClickListRow(editor->List1, 2);
             editor->CommApri->click();
         },
         "mnuApriArr",
         [this] {
             EXPECT_EQ(ArrWindowOf("Song"), 8) << "the editor's Open took the last number";
             EXPECT_EQ(ArrUSlotFree(), 7);
         }},
        {"File > Open Prg while Edit > Show Prog falls due", 6, true,
         [this] {
             AutoPrgOpen = false;
             ASSERT_TRUE(Open("Song"));
             item("mnuShowPrg")->trigger();
         },
         "mnuApriPrg",
         [this] {
             EXPECT_EQ(PrgWindowOf("Song"), 8) << "Show Prog took the last number";
             EXPECT_EQ(PrgUNSlotFree(), 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ResetWindowState();
        boxes.clear();
        WithDatabaseOfSong();
        for (int n = 1; n <= c.rows; ++n) {
            const QString name = QStringLiteral("Set%1").arg(n);
            ArrWithPrograms(name);
            OpenRow(ArrDocTab[n], name);
        }
        AutoPrgOpen = true;
        StartActive();
        if (c.reopenedBefore)
            timers.advance(100);
        c.arm();

        dialogs.whileNextOpen([this] { timers.advance(100); });
        dialogs.queueCancel();
        item(QLatin1String(c.itemName))->trigger();
        QApplication::processEvents();
        timers.advance(100);

        c.expect();
        EXPECT_TRUE(enabled(c.itemName)) << "a number is free";
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_TRUE(sent().empty());
        boxes.defaultAnswer = AnswerNo;
        ASSERT_TRUE(CloseMain());
        boxes.defaultAnswer = AnswerYes;
    }
}
