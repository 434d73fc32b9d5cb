// The factory program banks and the drum and percussion lists: their selects, the channel
// kept through closing and restarting, the document, the arrangement editor's pick and the
// size records; and the main window's commands that open the program windows.
#include "base/factorytables.h"
#include "files/filestate.h"
#include "mainwin/settingsfile.h"
#include "midi/midimodes.h"
#include "platform/bytes.h"
#include "prgwindow.h"
#include "programs/prglist.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>

using namespace v40;

namespace {

// Drives the factory program windows as a user would. View triggers a window's menu item and
// fetches the instance, Click picks a row, and each check compares the logged MIDI with what
// Select builds. Select builds the standard bank-select MSB (controller 0, always 0 here),
// bank-select LSB (controller 0x20) and program change, with the channel in the low nibble of each
// status byte, so Select(3, 0, 70) starts with 0xB3. A window sends on its zero-based
// WinLayout[kind].Extra unless the main window's PROGRAM or an armed pick overrides it.
std::vector<QByteArray> Select(int channel, int lsb, int program)
{
    return {test::Bytes({0xB0 | channel, 0x00, 0x00}), test::Bytes({0xB0 | channel, 0x20, lsb}),
            test::Bytes({0xC0 | channel, program})};
}

// Maps a window kind to its View menu item. The array is indexed from WinPrgA, so it covers just
// the seven kinds WinPrgA..WinPerc in the order A to E, Drum, Perc, which the loop over that range
// relies on.
const char* ItemOf(int kind)
{
    static constexpr const char* Items[] = {"mnuWProgA", "mnuWProgB", "mnuWProgC", "mnuWProgD",
                                            "mnuWProgE", "mnuDrum",   "mnuPerc"};
    return Items[kind - WinPrgA];
}

class PrgBank : public test::PrgWindowTest {
protected:
    // The list of kind 4..10, opened from the View menu.
    PrgFactoryWindow* View(int kind)
    {
        item(ItemOf(kind))->trigger();
        // Banks A to E live in FrmPcgAEInst and the kit lists in FrmDrumInst, both indexed by
        // kind; qobject_cast turns an empty slot or another window type into null, which callers
        // assert against.
        ChildWindow* w = kind <= WinPrgE ? FrmPcgAEInst[kind].data() : FrmDrumInst[kind].data();
        return qobject_cast<PrgFactoryWindow*>(w);
    }
};

} // namespace

TEST_F(PrgBank, ARowClickSelectsItsProgramOnTheWindowsChannel)
{
    Start();
    struct Case {
        int kind;
        int row;
        int lsb;
        int program;
    };
    const Case cases[] = {
        {WinPrgB, 0, 0, 64},  // bank B, row 11
        {WinPrgD, 63, 1, 127}, // bank D, row 88
        {WinPrgE, 63, 2, 63},  // bank E, row 88
        {WinDrum, 13, 4, 56},  // kit 13 (row 26) lies between kits 9 and 10
        {WinPerc, 15, 4, 73},
    };
    int channel = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each window gets its own channel, 1 to 5 in case order, before it opens, so a select
        // sent on another window's channel would fail the comparison.
        WinLayout[c.kind].Extra = static_cast<uint8_t>(++channel);
        PrgFactoryWindow* w = View(c.kind);
        ASSERT_NE(w, nullptr);
        // Opening a window disables its menu item.
        EXPECT_FALSE(enabled(ItemOf(c.kind)));
        midi.clearLog();
        // The expected LSB and program come from the factory tables, not from the row index: row 0
        // of bank B selects program 64 with LSB 0.
        Click(w, c.row);
        EXPECT_EQ(sent(), Select(channel, c.lsb, c.program));
    }
    // One window opened per case.
    EXPECT_EQ(PrgWinCount, 5);
    // The list text is the displayed number, two spaces, then the name from the factory table.
    EXPECT_EQ(FrmDrumInst[WinDrum]->ListText(13), "26  " + QString::fromLatin1(DrumKitName(13)));
    EXPECT_EQ(FrmPcgAEInst[WinPrgB]->ListText(0), "11  " + QString::fromLatin1(PrgNameField(WinPrgB, 0)));

    // After the main window's PROGRAM the selects go out on the global channel; after this
    // window's ARR PLAY on its own again.
    MidiGlobalCh = 14;
    PrgFactoryWindow* bankB = qobject_cast<PrgFactoryWindow*>(FrmPcgAEInst[WinPrgB].data());
    // PROGRAM moves bank B onto the global channel 14 set above.
    main->mnuProgram_Click();
    midi.clearLog();
    Click(bankB, 1);
    EXPECT_EQ(sent(), Select(14, 0, 65));
    // ARR PLAY returns it to its Extra channel, 1 from the first case; row 1 selects program 65,
    // one after row 0.
    bankB->CommArrPlay->click();
    midi.clearLog();
    Click(bankB, 1);
    EXPECT_EQ(sent(), Select(1, 0, 65));
    // No message box appeared during any of it.
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PrgBank, ThePickGivesTheProgramToTheHighlightedPart)
{
    Start();
    PickPrg = true;
    ArrPartSel[2] = 1; // the Drum part's program field
    MidiDrumCh = 9;
    // With the pick armed, both a bank and a kit list send on MidiDrumCh 9 rather than their own
    // channel: row 2 of bank C gives LSB 1, program 2, and row 2 of Percussion gives LSB 4,
    // program 8.
    for (int kind : {WinPrgC, WinPerc}) {
        SCOPED_TRACE(kind);
        // Reset for each kind so that each click must set the flag itself.
        ArrEditChanged = false;
        PrgFactoryWindow* w = View(kind);
        ASSERT_NE(w, nullptr);
        midi.clearLog();
        Click(w, 2);
        EXPECT_EQ(sent(), Select(9, kind == WinPrgC ? 1 : 4, kind == WinPrgC ? 2 : 8));
        EXPECT_TRUE(ArrEditChanged);
        EXPECT_TRUE(PickPrg) << "the pick stays armed";
    }
}

TEST_F(PrgBank, TheChannelSurvivesClosingAndRestarting)
{
    OpenMain();
    PrgFactoryWindow* bank = View(WinPrgC);
    PrgFactoryWindow* perc = View(WinPerc);
    ASSERT_TRUE(bank && perc);
    EXPECT_EQ(bank->windowTitle(), "Prg C - MIDI Channel 2 - Read Only") << "channel index 1 of a first run";
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to run
    // the window's handler.
    bank->Combo1->setCurrentIndex(15);
    emit bank->Combo1->activated(15);
    // The combo index is stored zero-based in the document header and the layout record; the title
    // shows the index plus one.
    EXPECT_EQ(DocByte(bank->Tag, HdrWinChannel), 15);
    EXPECT_EQ(WinLayout[WinPrgC].Extra, 15);
    EXPECT_EQ(bank->windowTitle(), "Prg C - MIDI Channel 16 - Read Only");
    perc->Combo1->setCurrentIndex(9);
    emit perc->Combo1->activated(9);
    EXPECT_EQ(perc->windowTitle(), "Percussion - MIDI Channel 10 - Read Only");
    EXPECT_EQ(WinLayout[WinDrum].Extra, 1) << "each kind keeps its own channel";

    // Closed by the user: back from the menu with the channel, but not at the next start.
    bank->close();
    // Closing clears the layout State and re-enables the menu item.
    EXPECT_EQ(WinLayout[WinPrgC].State, 0);
    EXPECT_TRUE(enabled("mnuWProgC"));
    bank = View(WinPrgC);
    ASSERT_NE(bank, nullptr);
    // The reopened window shows the channel still held in the layout record, 15.
    EXPECT_EQ(bank->Combo1->currentIndex(), 15);
    EXPECT_EQ(DocByte(bank->Tag, HdrWinChannel), 15);

    // Open while the main window closes: back at the next start, with its channel.
    ASSERT_TRUE(CloseMain());
    QByteArray image;
    ASSERT_EQ(SettingsFileRead(SettingsPath, image), SettingsIo::Ok);
    test::ResetWindowState();
    ASSERT_TRUE(SettingsDecode(image));
    OpenMain();
    timers.advance(10);
    auto* again = qobject_cast<PrgFactoryWindow*>(FrmPcgAEInst[WinPrgC].data());
    auto* percAgain = qobject_cast<PrgFactoryWindow*>(FrmDrumInst[WinPerc].data());
    ASSERT_TRUE(again && percAgain);
    EXPECT_EQ(again->Combo1->currentIndex(), 15);
    EXPECT_EQ(again->windowTitle(), "Prg C - MIDI Channel 16 - Read Only");
    EXPECT_EQ(percAgain->Combo1->currentIndex(), 9);
    // Both windows are open again, so both menu items stay disabled.
    EXPECT_FALSE(enabled("mnuWProgC") || enabled("mnuPerc"));
}

TEST_F(PrgBank, TheBankDocumentEndsWithTheWholeCellOfRow88)
{
    OpenMain();
    PrgFactoryWindow* bank = View(WinPrgA);
    ASSERT_NE(bank, nullptr);
    // The bank document has a fixed size of 1373 bytes, with the window name at offset 21 and the
    // read-only flag in the header.
    ASSERT_EQ(bank->Tag.size(), 1373);
    EXPECT_EQ(bytes::mid(bank->Tag, 21, 5), "Prg A");
    EXPECT_EQ(DocByte(bank->Tag, HdrReadOnly), 1);
    EXPECT_EQ(ListCellRead(bank->Tag, 63).text, PrgBankRowText(WinPrgA, 63));
    // The last 21 bytes are one zero byte followed by the 20 bytes of row 88's text, so the final
    // cell is stored whole.
    EXPECT_EQ(bank->Tag.right(21), QByteArray(1, '\0') + PrgBankRowText(WinPrgA, 63));
    PrgFactoryWindow* drum = View(WinDrum);
    ASSERT_NE(drum, nullptr);
    // A kit list has its own, smaller document: 300 bytes for 16 rows.
    EXPECT_EQ(drum->Tag.size(), 300);
    EXPECT_EQ(drum->ListCount(), 16);
}

TEST_F(PrgBank, TheKitListsMeasureTheirSizeAtEveryOpening)
{
    OpenMain();
    // Both records start oversized, so a size taken from them instead of measured would show.
    KindSizeTab[WinDrum] = {9000, 9000};
    WinLayout[WinDrum] = {150, 300, 12000, 12000, 0, 0};
    PrgFactoryWindow* drum = View(WinDrum);
    ASSERT_NE(drum, nullptr);
    const WinSizeRec natural = KindSizeTab[WinDrum];
    EXPECT_NE(natural.Width, 9000);
    EXPECT_EQ(drum->WidthTwips(), natural.Width) << "the saved size is larger than the window can be";
    // Only the size is held to the measured one; the saved top of 150 is kept and State becomes 1
    // for the open window.
    EXPECT_EQ(drum->TopTwips(), 150);
    EXPECT_EQ(WinLayout[WinDrum].State, 1);
    EXPECT_EQ(KindSizeTab[WinPerc].Width, 0) << "the Percussion list keeps its own record";
    // Asking for 900 twips more than the measured size: the height is held to the measured one and
    // the layout record stores the held value.
    drum->SetGeometryTwips(0, 0, natural.Height + 900, natural.Width + 900);
    EXPECT_EQ(drum->HeightTwips(), natural.Height);
    EXPECT_EQ(WinLayout[WinDrum].Height, natural.Height);
}

TEST_F(PrgBank, TheMainWindowsCommandsOpenTheRealWindows)
{
    // The factory image and a one-program file back the open and recent-file commands.
    file("d40Prg", test::prgImage());
    file("Set.prg", test::PrgFile({{0, test::Program("Piano")}}));
    OpenMain();
    for (int kind = WinPrgA; kind <= WinPerc; ++kind)
        EXPECT_NE(View(kind), nullptr) << kind;
    // The queued choice answers the file dialog that mnuApriPrg shows.
    dialogs.queueChoice(folder.path("Set.prg"));
    item("mnuApriPrg")->trigger();
    EXPECT_NE(qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data()), nullptr);
    item("mnuNuovoPrg")->trigger();
    EXPECT_NE(qobject_cast<frmPrgUN*>(FrmPrgNewInst[1].data()), nullptr);
    PrgUserShow(FrmPrgUNInst[1]->Tag);
    item("mnuPrgU")->trigger();
    EXPECT_NE(qobject_cast<frmPrgUN*>(FrmPrgUNInst[DocUserSlot].data()), nullptr);
    // Closing slot 1 empties it for the first recent file.
    FrmPrgUNInst[1]->close();
    item("mnuRecentFile", 1)->trigger();
    EXPECT_NE(qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data()), nullptr);
    // Seven factory windows, plus open, new, user and the recent reopen, minus the closed one,
    // make 10.
    EXPECT_EQ(PrgWinCount, 10);
}

TEST_F(PrgBank, TheRightButtonMovesNoRowAndEveryRowChosenIsSelectedOnce)
{
    Start();
    // Channel 3 makes the drag's select below distinct from other channels.
    WinLayout[WinPrgB].Extra = 3;
    PrgFactoryWindow* w = View(WinPrgB);
    ASSERT_NE(w, nullptr);
    QListWidget* list = w->List1;
    QWidget* viewport = list->viewport();
    // Follows Qt's convention: for a move, button is NoButton and held carries the pressed
    // buttons; the global position is mapped from the viewport point.
    const auto mouse = [viewport](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &e);
    };
    const auto centre = [list](int row) { return QPointF(list->visualItemRect(list->item(row)).center()); };
    // Row 2 is made current first, then the log is cleared so that only the right button's effects
    // are checked.
    Click(w, 2);
    midi.clearLog();

    // The right button over another row: the row stays, nothing is sent, the Edit menu pops up.
    mouse(QEvent::MouseButtonPress, centre(5), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, centre(5), Qt::RightButton, Qt::NoButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, centre(5).toPoint(), viewport->mapToGlobal(centre(5).toPoint()));
    QCoreApplication::sendEvent(viewport, &menu);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    // Hidden after the check so the menu does not cover the list during the drag.
    main->mnuModifica->hide();
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_FALSE(list->item(5)->isSelected());
    EXPECT_TRUE(sent().empty());

    // A drag across rows selects the row it ends on, once, also when the button is released
    // off the rows.
    mouse(QEvent::MouseButtonPress, centre(3), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, centre(6), Qt::NoButton, Qt::LeftButton);
    // A point 30 pixels below the viewport, so the release happens off the rows.
    const QPointF below(centre(6).x(), viewport->height() + 30);
    mouse(QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(list->currentRow(), 6);
    // One select only, for row 6 on channel 3: program 64 + 6 = 70; a select for row 3 at the
    // press would add three more messages and fail the comparison.
    EXPECT_EQ(sent(), Select(3, 0, 70));
}
