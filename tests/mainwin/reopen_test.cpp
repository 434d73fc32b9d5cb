/*
 * Checks how the start reopens the windows recorded in the settings rows, and how the user windows
 * follow the files sent to them. Each test fills rows of the document tables (ArrDocTab,
 * PrgDocTab, BsqDocTab) and WinLayout, then calls OpenMain and checks which windows open, which
 * numbers they get, how rows are moved or cleared, and what CloseMain saves. Program and
 * backing-sequence windows come up during the load. Factory lists come on a timer tick after it,
 * and arrangement windows on the tick after the last factory list, so the tests step the fake
 * timers by 10 ms per tick. A missing document file is dropped without a message box.
 */
#include "files/docslots.h"
#include "files/filestate.h"
#include "files/windoc.h"
#include "mainfixture.h"
#include "mainwin/openers.h"
#include "platform/bytes.h"
#include "platform/twips.h"

#include <QCoreApplication>
#include <QFile>

using namespace v40;

namespace {

// Fixture over the main-window test, adding helpers that write settings rows and marked document
// images.
class Reopen : public test::MainWindowTest {
protected:
    // An open document row of `table` for the file stem `name` in the start folder.
    template <typename Row>
    void OpenRow(Row& row, const QString& name, uint8_t state = 1)
    {
        // The path field is padded to DocPathLen, and PathOf trims it back so it compares equal to
        // stem(). The tests pass state 2 for a row saved minimised.
        row.Path = bytes::padRight(stem(name).toUtf8(), DocPathLen);
        row.State = state;
    }
    // Trims the padding that OpenRow and the start add, so a field reads back as the bare stem.
    static QString PathOf(const QByteArray& field) { return QString::fromUtf8(bytes::rtrim(field)); }
    // A program image whose name area tells the files apart.
    static QByteArray Program(char mark, bool pgg = false)
    {
        QByteArray image = test::prgImage(pgg);
        // Byte 48 is later read from a window's Tag at DocBodyPos + 48, which shows which file the
        // window was loaded from.
        image[48] = mark;
        return image;
    }
    static QByteArray Arrangement(char mark)
    {
        QByteArray image = test::arrImage();
        // Same marking for arrangements, read back at DocBodyPos + 32.
        image[32] = mark;
        return image;
    }
};

} // namespace

TEST_F(Reopen, ProgramWindowsAreNumberedFromOneInTheirOldOrder)
{
    file("B.prg", Program('B'));
    file("E.pgg", Program('E', true));
    OpenRow(PrgDocTab[2], "B");
    // Row 5 carries a saved place and size, the .pgg flag and read-only, so the reopened window
    // can be checked against each of them.
    OpenRow(PrgDocTab[5], "E", 2);
    PrgDocTab[5].Pgg = 1;
    PrgDocTab[5].Top = 300;
    PrgDocTab[5].Left = 450;
    PrgDocTab[5].Height = 1500;
    PrgDocTab[5].Width = 2100;
    PrgDocTab[5].ReadOnly = 1;
    OpenMain();

    // Rows 2 and 5 are compacted into windows 1 and 2 in their old order. Row 5 is cleared, so
    // slot 5 stays free.
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]) && ChildOpen(FrmPrgUNInst[2]));
    EXPECT_FALSE(ChildOpen(FrmPrgUNInst[5]));
    EXPECT_EQ(PrgWinCount, 2);
    EXPECT_EQ(PrgSlotUsed[1] + PrgSlotUsed[2], 2);
    EXPECT_EQ(PathOf(PrgDocTab[1].Path), stem("B"));
    EXPECT_EQ(PathOf(PrgDocTab[2].Path), stem("E"));
    EXPECT_EQ(PrgDocTab[5].State, 0);
    EXPECT_EQ(DocByte(FrmPrgUNInst[1]->Tag, DocBodyPos + 48), 'B');
    EXPECT_EQ(DocByte(FrmPrgUNInst[2]->Tag, DocBodyPos + 48), 'E');
    // The read-only flag of row 5 goes into the window's title, not into the global OpenReadOnly.
    EXPECT_EQ(OpenReadOnly, 0) << "the rows' read-only choice stays with their windows";
    // The image's channel byte (108) is above 15: the window shows and sends channel 1.
    ASSERT_GT(static_cast<uint8_t>(test::prgImage()[15]), 15);
    // "Read Only" comes from PrgDocTab[5].ReadOnly, ".pgg" from its Pgg flag, and "(2)" from the
    // new window number.
    EXPECT_EQ(FrmPrgUNInst[2]->windowTitle(), "File Prg - E.pgg (2) - MIDI Channel 1 - Read Only");
    // The minimised window comes back in its saved place, not minimised.
    ChildWindow* e = FrmPrgUNInst[2];
    EXPECT_FALSE(e->isMinimized());
    // Top 300, Left 450 and Width 2100 are row 5's saved twips, carried over even though the row
    // was saved with state 2.
    EXPECT_EQ(e->TopTwips(), 300);
    EXPECT_EQ(e->LeftTwips(), 450);
    EXPECT_EQ(e->WidthTwips(), 2100);
    EXPECT_TRUE(boxes.shown().empty());
}

// Row 1 names a file that does not exist, so row 3's file C takes window and row 1.
TEST_F(Reopen, AMissingProgramFileIsClosedWhereItMoved)
{
    file("C.prg", Program('C'));
    OpenRow(PrgDocTab[1], "Gone");
    OpenRow(PrgDocTab[3], "C");
    OpenMain();
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    EXPECT_EQ(PathOf(PrgDocTab[1].Path), stem("C"));
    EXPECT_EQ(PrgDocTab[3].State, 0);
    EXPECT_EQ(PrgWinCount, 1);

    ASSERT_TRUE(CloseMain());
    QByteArray image;
    ASSERT_EQ(SettingsFileRead(SettingsPath, image), SettingsIo::Ok);
    // Program rows are saved as settings records 5 + row, so row 1 is record 6 and row 3 is record
    // 8. Byte 240 of a 250-byte record holds the state.
    EXPECT_EQ(SettingsRecord(image, 6).left(stem("C").size()), stem("C").toUtf8());
    EXPECT_EQ(static_cast<uint8_t>(SettingsRecord(image, 6)[240]), 1);
    EXPECT_EQ(SettingsRecord(image, 8), QByteArray(250, '\0')) << "the gone file's row is saved closed";
}

// Unlike program windows, backing-sequence windows are not renumbered: row 2 stays window 2 and
// window 1 stays closed.
TEST_F(Reopen, BackingSequencesKeepTheirNumbers)
{
    file("Songs.bsq", test::bsqImage());
    OpenRow(BsqDocTab[2], "Songs", 2);
    OpenRow(BsqDocTab[4], "Missing");
    OpenMain();
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_TRUE(ChildOpen(FrmBsqInst[2]));
    EXPECT_FALSE(ChildOpen(FrmBsqInst[1]));
    EXPECT_EQ(BsqDocTab[4].State, 0);
    EXPECT_EQ(FrmBsqInst[2]->windowTitle(), "File Bsq - Songs.bsq (2)");
    // Only the reopened file joins the recent files.
    EXPECT_EQ(PathOf(RecentFiles[1].Path), stem("Songs"));
    // Only the reopened file is added to the recent list, so the second entry stays empty with
    // kind 0.
    EXPECT_EQ(RecentFiles[1].Kind, 6);
    EXPECT_EQ(RecentFiles[2].Kind, 0);
    EXPECT_EQ(item("mnuRecentFile", 1)->text(), RecentItemText(1, stem("Songs") + ".bsq"));
}

// Arrangement row 3 is saved minimised with a place and size. Factory layouts for arrangement bank
// A and program bank B are set, and StyA's layout row is set too.
TEST_F(Reopen, FactoryListsOpenOnTheTicksThenTheArrangements)
{
    file("Pop.arr", Arrangement('P'));
    OpenRow(ArrDocTab[3], "Pop", 2);
    ArrDocTab[3].Top = 150;
    ArrDocTab[3].Left = 300;
    ArrDocTab[3].Height = 1500;
    ArrDocTab[3].Width = 2250;
    WinLayout[WinArrA].State = 1;
    WinLayout[WinPrgB].State = 2;
    WinLayout[WinStyA].State = 1; // never reopened
    OpenMain();
    EXPECT_EQ(ReopenCount, 2);
    EXPECT_FALSE(ChildOpen(FrmArrABInst[WinArrA])) << "nothing before the load has returned";

    // The first 10 ms tick opens the factory lists. The arrangement windows are still waiting for
    // the tick after them.
    timers.advance(10);
    EXPECT_TRUE(ChildOpen(FrmArrABInst[WinArrA]));
    EXPECT_TRUE(ChildOpen(FrmPcgAEInst[WinPrgB]));
    EXPECT_FALSE(ChildOpen(FrmArrUInst[1])) << "the arrangements follow the last factory list";

    timers.advance(10);
    // The second tick opens Pop, moving it from row 3 to window and row 1 and no longer minimised.
    ASSERT_TRUE(ChildOpen(FrmArrUInst[1]));
    ChildWindow* pop = FrmArrUInst[1];
    EXPECT_EQ(ArrSlotUsed[1], 1);
    EXPECT_EQ(PathOf(ArrDocTab[1].Path), stem("Pop"));
    EXPECT_EQ(ArrDocTab[3].State, 0);
    EXPECT_FALSE(pop->isMinimized());
    EXPECT_EQ(pop->TopTwips(), 150);
    EXPECT_EQ(pop->LeftTwips(), 300);
    EXPECT_EQ(pop->HeightTwips(), 1500);
    EXPECT_EQ(DocByte(pop->Tag, DocBodyPos + 32), 'P');
    EXPECT_EQ(pop->windowTitle(), "File Arr - Pop.arr (1)");

    timers.runUntilIdle(1000);
    EXPECT_FALSE(ChildOpen(FrmStyABInst[WinStyA]));
    // ArrWinCount counts factory arrangement list A as well as Pop. PrgWinCount counts only the
    // program bank B list.
    EXPECT_EQ(ArrWinCount, 2);
    EXPECT_EQ(PrgWinCount, 1);
}

TEST_F(Reopen, AQuitDuringTheReopeningKeepsWhatItHadStillToReopen)
{
    file("Pop.arr", Arrangement('P'));
    file("Rock.arr", Arrangement('R'));
    // The user quits this many milliseconds after the load: before the first tick, after the
    // factory lists' tick (the arrangement windows come on the next one), after both.
    for (const int quitAfter : {0, 10, 20}) {
        SCOPED_TRACE(quitAfter);
        test::ResetWindowState();
        OpenRow(ArrDocTab[2], "Pop");
        OpenRow(ArrDocTab[5], "Rock", 2);
        WinLayout[WinArrA].State = 1;
        WinLayout[WinPrgB].State = 2;
        OpenMain();
        timers.advance(quitAfter);
        ASSERT_TRUE(CloseMain());
        QByteArray image;
        ASSERT_EQ(SettingsFileRead(SettingsPath, image), SettingsIo::Ok);
        // The rows as they stand: 2 and 5 until the reopening has moved them to 1 and 2.
        const QByteArray pop = SettingsRecord(image, 13 + (quitAfter < 20 ? 2 : 1));
        const QByteArray rock = SettingsRecord(image, 13 + (quitAfter < 20 ? 5 : 2));
        EXPECT_TRUE(pop.startsWith(stem("Pop").toUtf8()));
        EXPECT_EQ(static_cast<uint8_t>(pop[240]), 1) << "Pop's state";
        EXPECT_TRUE(rock.startsWith(stem("Rock").toUtf8()));
        // Rock's state is only checked for being nonzero, because it was saved minimised before
        // reopening and as reopened after.
        EXPECT_NE(static_cast<uint8_t>(rock[240]), 0) << "Rock's state";

        // The next start reads that file and reopens every one of them.
        test::ResetWindowState();
        // SettingsDecode loads the saved image as the next start would. Advancing 100 ms runs both
        // reopening ticks.
        ASSERT_TRUE(SettingsDecode(image));
        OpenMain();
        timers.advance(100);
        EXPECT_TRUE(ChildOpen(FrmArrABInst[WinArrA]));
        EXPECT_TRUE(ChildOpen(FrmPcgAEInst[WinPrgB]));
        ASSERT_TRUE(ChildOpen(FrmArrUInst[1]) && ChildOpen(FrmArrUInst[2]));
        EXPECT_EQ(DocByte(FrmArrUInst[1]->Tag, DocBodyPos + 32), 'P');
        EXPECT_EQ(DocByte(FrmArrUInst[2]->Tag, DocBodyPos + 32), 'R');
        EXPECT_EQ(ArrWinCount, 3) << "bank A and the two files";
        ASSERT_TRUE(CloseMain());
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Reopen, WithoutFactoryListsTheArrangementsComeOnTheFirstTick)
{
    file("Pop.arr", Arrangement('P'));
    file("Pop.prg", Program('p'));
    file("Rock.arr", Arrangement('R'));
    file("Rock.prg", Program('r'));
    OpenRow(ArrDocTab[1], "Pop");
    OpenRow(ArrDocTab[2], "Gone");
    OpenRow(ArrDocTab[4], "Rock");
    OpenRow(PrgDocTab[1], "Rock"); // Rock's program file is open already
    // AutoPrgOpen makes each reopened arrangement open its companion program file.
    AutoPrgOpen = true;
    OpenMain();
    EXPECT_EQ(PrgWinCount, 1);
    timers.advance(10);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(ChildOpen(FrmArrUInst[1]));
    EXPECT_TRUE(ChildOpen(FrmArrUInst[2]));
    EXPECT_FALSE(ChildOpen(FrmArrUInst[3]));
    // The missing Gone in row 2 is replaced by Rock from row 4, so only windows 1 and 2 exist and
    // slot 3 is unused.
    EXPECT_EQ(PathOf(ArrDocTab[2].Path), stem("Rock"));
    EXPECT_EQ(ArrSlotUsed[3], 0);
    // Pop's program file opened with it; Rock's was open and is not opened twice.
    EXPECT_EQ(PrgWinCount, 2);
    // Pop.prg takes program row 2 because Rock.prg already holds row 1.
    EXPECT_EQ(PathOf(PrgDocTab[2].Path), stem("Pop"));
}

TEST_F(Reopen, TheUserWindowsFollowTheFilesSent)
{
    file("Pop.arr", Arrangement('P'));
    OpenMain();
    // ArrUserShow records the sent file in row 9, the user slot, and names it in the View menu
    // item without opening a window.
    const QByteArray pop = WinDocArrFile({Arrangement('P'), stem("Pop").toUtf8(), 1, false, false, {}, false, {}, 0});
    ArrUserShow(pop);
    EXPECT_EQ(ArrUserPath, stem("Pop"));
    EXPECT_EQ(PathOf(ArrDocTab[9].Path), stem("Pop"));
    EXPECT_TRUE(enabled("mnuArrU"));
    EXPECT_EQ(item("mnuArrU")->text(), "Arrangement User (Pop.arr)");

    item("mnuArrU")->trigger();
    ASSERT_TRUE(ChildOpen(FrmArrUInst[9]));
    // While the user window is open its menu item is disabled.
    EXPECT_FALSE(enabled("mnuArrU"));
    EXPECT_EQ(FrmArrUInst[9]->windowTitle(), "Arr User - Pop.arr");

    // A file sent while the window is open: it shows the new file and image at once.
    const QByteArray rock = WinDocArrFile({Arrangement('R'), "/m/Rock", 2, false, false, {}, false, {}, 0});
    // The open user window takes the new path and image in place: ArrWinCount stays 1 and no
    // second window appears.
    ArrUserShow(rock);
    // Flushes deferred deletes, so a window replaced during ArrUserShow would already be gone
    // before ChildOpen is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(ChildOpen(FrmArrUInst[9]));
    EXPECT_EQ(DocPathBytes(FrmArrUInst[9]->Tag), QByteArray("/m/Rock"));
    EXPECT_EQ(DocByte(FrmArrUInst[9]->Tag, DocBodyPos + 32), 'R');
    EXPECT_EQ(PathOf(ArrDocTab[9].Path), "/m/Rock");
    EXPECT_FALSE(enabled("mnuArrU"));
    EXPECT_EQ(item("mnuArrU")->text(), "Arrangement User (Rock.arr)");
    EXPECT_EQ(ArrWinCount, 1);

    // Programs: a .pgg document names its extension.
    const QByteArray set = WinDocPrgFile({WinPrgFile, Program('S', true), "/m/Set", 3, false, true, false});
    QByteArray withRef = set;
    DocSetByte(withRef, 319, 1); // a program reference
    PrgUserShow(withRef);
    EXPECT_EQ(PrgDocTab[9].Pgg, 1);
    EXPECT_EQ(item("mnuPrgU")->text(), "Program F/User (Set.pgg)");
    EXPECT_TRUE(enabled("mnuPrgU"));

    PrgDocTab[9].State = 1; // as if the window were open: it is shown again on the sent image
    PrgUserShow(withRef);
    ASSERT_TRUE(ChildOpen(FrmPrgUNInst[9]));
    EXPECT_EQ(DocByte(FrmPrgUNInst[9]->Tag, DocBodyPos + 48), 1);
    EXPECT_EQ(PathOf(PrgDocTab[9].Path), "/m/Set");
    EXPECT_FALSE(enabled("mnuPrgU"));
}

TEST_F(Reopen, AUserWindowThatKeepsItsDocumentStillNamesTheFileSent)
{
    // The user window's close question was cancelled: it stays on its old document, but the
    // row and the menu both name the file just sent.
    class Refusing : public ChildWindow {
    public:
        // A user-arrangement window whose close question always refuses, standing in for a
        // cancelled close.
        Refusing() : ChildWindow(WinArrFile) {}
        void Form_Load() override { Tag = WinDocArrFile({Arrangement('O'), "/m/Old", 9, false, false, {}, false, {}, 0}); }
        bool Form_QueryUnload() override { return false; }
    };
    OpenMain();
    FrmArrUInst[9] = new Refusing;
    FrmArrUInst[9]->Show();
    ArrDocTab[9].State = 1;
    ArrDocTab[9].Path = DocRowPathField("/m/Old");
    // The refusing window stays open on /m/Old, yet row 9 and the menu text still take /m/New.
    ArrUserShow(WinDocArrFile({Arrangement('N'), "/m/New", 2, false, false, {}, false, {}, 0}));
    EXPECT_TRUE(ChildOpen(FrmArrUInst[9]));
    EXPECT_EQ(PathOf(ArrDocTab[9].Path), "/m/New");
    EXPECT_EQ(item("mnuArrU")->text(), "Arrangement User (New.arr)");
    // close() would be refused by Form_QueryUnload, so the window is ended with UnloadNow instead.
    FrmArrUInst[9]->UnloadNow();
}

TEST_F(Reopen, ProgramWindowsOpenWhileNumbersLast)
{
    OpenMain();
    // PrgWinOpen returns 1 both for a missing file and when no number is left, and 0 when a window
    // opened.
    EXPECT_EQ(PrgWinOpen(stem("Missing")), 1);
    EXPECT_TRUE(boxes.shown().empty()) << "a missing file opens nothing, silently";
    for (int n = 1; n <= 8; ++n) {
        const QString name = QStringLiteral("P%1").arg(n);
        file(name + ".prg", Program(static_cast<char>('0' + n)));
        EXPECT_EQ(PrgWinOpen(stem(name)), 0);
        // There are eight program numbers. Open File Program turns off once the eighth is used and
        // turns back on when any window closes.
        EXPECT_EQ(enabled("mnuApriPrg"), n < 8) << n;
    }
    EXPECT_EQ(PrgDocIsOpen(stem("P8")), 1);
    EXPECT_EQ(PrgWinOpen(stem("P1")), 1) << "no number left";
    FrmPrgUNInst[3]->close();
    EXPECT_TRUE(enabled("mnuApriPrg"));
    EXPECT_EQ(PrgSlotUsed[3], 0);
    EXPECT_EQ(PrgDocTab[3].State, 0);
}

TEST_F(Reopen, ViewCommandsOfMissingFilesOpenNothing)
{
    QFile::remove(ArrAFile);
    OpenMain();
    item("mnuArrA")->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "File d40ArrA not found");
    EXPECT_EQ(boxes.shown()[0].title, "");
    EXPECT_FALSE(ChildOpen(FrmArrABInst[WinArrA]));

    // The user arrangement row names a deleted file: the command opens nothing and leaves its item
    // enabled.
    ArrDocTab[9].Path = bytes::padRight(stem("Deleted").toUtf8(), DocPathLen);
    item("mnuArrU")->setEnabled(true);
    item("mnuArrU")->trigger();
    EXPECT_FALSE(ChildOpen(FrmArrUInst[9]));
    EXPECT_TRUE(enabled("mnuArrU"));

    // The global parameters are a single window in slot 0. Its menu item is off while it is open
    // and back on after it closes.
    GblDataPresent = 1;
    item("mnuGlobalParam")->setEnabled(true);
    item("mnuGlobalParam")->trigger();
    ASSERT_TRUE(ChildOpen(FrmGblInst[0]));
    EXPECT_EQ(GblWinCount, 1);
    EXPECT_EQ(GblDocTab[0].State, 1);
    EXPECT_FALSE(enabled("mnuGlobalParam"));
    EXPECT_EQ(FrmGblInst[0]->windowTitle(), "Global Parameters");
    FrmGblInst[0]->close();
    EXPECT_TRUE(enabled("mnuGlobalParam"));
    EXPECT_EQ(GblWinCount, 0);
}

TEST_F(Reopen, ARowWithoutASizeReopensAtTheNaturalSize)
{
    // A damaged settings file: every kind reopened at start holds a place but no size.
    file("Pop.arr", Arrangement('P'));
    file("Pop.prg", Program('p'));
    file("Songs.bsq", test::bsqImage());
    OpenRow(ArrDocTab[1], "Pop");
    OpenRow(PrgDocTab[1], "Pop");
    OpenRow(BsqDocTab[1], "Songs");
    for (auto* row : {&ArrDocTab[1].Top, &PrgDocTab[1].Top, &BsqDocTab[1].Top})
        *row = 300;
    for (int kind : {WinArrA, WinPrgC, WinDrum})
        WinLayout[kind] = {300, 450, 0, 0, 1, 1};
    OpenMain();
    timers.runUntilIdle(1000);
    const std::vector<ChildWindow*> windows = {FrmArrUInst[1], FrmPrgUNInst[1], FrmBsqInst[1],
                                               FrmArrABInst[WinArrA], FrmPcgAEInst[WinPrgC], FrmDrumInst[WinDrum]};
    for (ChildWindow* w : windows) {
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_EQ(w->HeightTwips(), w->NaturalSizeTwips().height());
        EXPECT_EQ(w->WidthTwips(), w->NaturalSizeTwips().width());
        EXPECT_GT(w->WidthTwips(), 0);
    }
    EXPECT_EQ(FrmArrUInst[1]->TopTwips(), 300) << "the row's place stays";
    // The natural width is written back into the arrangement row.
    EXPECT_EQ(ArrDocTab[1].Width, FrmArrUInst[1]->WidthTwips());
}
