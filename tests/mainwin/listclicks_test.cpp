// The user's clicks and keys on the list windows, made with real toolkit events: after a
// single click, a Ctrl-click and a Shift-click the Edit menu offers Cut, Copy and Paste as the
// menu refresh's rules say for the rows that click chose (and their shortcuts follow), a copy
// pasted into a second window gives it the rows, and the arrow keys still run the row click.
#include "arrangements/arrwindow.h"
#include "arrangements/frmarrnew.h"
#include "arrangements/frmstyun.h"
#include "programs/prgwindow.h"
#include "support/mouseclicks.h"

#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <functional>

using namespace v40;

namespace {

class ListClicks : public test::ArrWindowTest {
public:
    using ArrWindowTest::Open;

protected:
    void SetUp() override
    {
        ArrWindowTest::SetUp();
        test::ResetProgramState();
        file("d40Prg", test::prgImage());
        file("Song.arr", test::ArrFile({{0, test::Rec("Ballad")}, {1, test::Rec("Swing")}, {2, test::Rec("Polka")},
                                        {3, test::Rec("Waltz")}}));
        file("Song.prg", test::PrgFile({{0, test::Program("Piano")}, {1, test::Program("Organ")},
                                        {2, test::Program("Strings")}, {3, test::Program("Brass")}}));
        file("Song.sty", test::templateImage());
    }
    void TearDown() override
    {
        ArrWindowTest::TearDown();
        test::ResetProgramState();
    }
    // The main window as the user has it: shown and active, the recording output open.
    void StartActive()
    {
        Start();
        main->activateWindow();
        Settle();
        ASSERT_TRUE(main->isActiveWindow());
    }
    void Settle()
    {
        QApplication::processEvents();
        timers.runUntilIdle(2000);
        QApplication::processEvents();
    }
    // The window as the user brings it forward: activated, its list holding the focus.
    void Activate(ChildWindow* w)
    {
        main->MdiArea->setActiveSubWindow(w);
        w->List1->setFocus();
        Settle();
    }
    void Click(ChildWindow* w, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        test::ClickListRow(w->List1, row, modifiers);
        Settle();
    }
    void Key(ChildWindow* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(w->List1, key, modifiers);
        Settle();
    }
public:
    // Cut, Copy, Paste as the Edit menu offers them.
    std::array<bool, 3> Offered() const { return {enabled("mnuTaglia"), enabled("mnuCopia"), enabled("mnuIncolla")}; }
    ChildWindow* OpenSty(const QString& name)
    {
        dialogs.queueChoice(stem(name));
        item("mnuApriSty")->trigger();
        return FrmStyUNInst[1];
    }
    ChildWindow* OpenPrg(const QString& name)
    {
        dialogs.queueChoice(stem(name));
        item("mnuApriPrg")->trigger();
        return FrmPrgUNInst[1];
    }
    ChildWindow* View(const char* itemName, QPointer<ChildWindow>& slot)
    {
        item(QLatin1String(itemName))->trigger();
        return slot;
    }
};

struct ListWindowKind {
    const char* name;
    std::function<ChildWindow*(ListClicks&)> open;
    bool cut;     // Cut is offered with Copy (a file's window; a factory list is read only)
    int emptyRow; // a row without data, where a copy of the window's family is pasted; -1 none
};

} // namespace

TEST_F(ListClicks, EveryClickLeavesTheEditMenuAsTheRowsItChoseWant)
{
    const ListWindowKind kinds[] = {
        {"arrangement file", [](ListClicks& t) { return static_cast<ChildWindow*>(t.Open("Song")); }, true, 10},
        {"style file", [](ListClicks& t) { return t.OpenSty("Song.sty"); }, true, 5},
        {"program file", [](ListClicks& t) { return t.OpenPrg("Song.prg"); }, true, 10},
        {"factory program bank", [](ListClicks& t) { return t.View("mnuWProgA", FrmPcgAEInst[WinPrgA]); }, false, -1},
    };
    StartActive();
    for (const ListWindowKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ChildWindow* w = kind.open(*this);
        ASSERT_TRUE(w);
        Activate(w);
        const std::array<bool, 3> chosen{kind.cut, true, false};
        const std::array<bool, 3> nothing{false, false, false};

        Click(w, 1);
        EXPECT_EQ(Offered(), chosen) << "one click on a row";
        EXPECT_TRUE(w->ListSelected(1));
        Click(w, 3, Qt::ControlModifier);
        EXPECT_EQ(Offered(), chosen) << "a Ctrl-click adds a row";
        EXPECT_TRUE(w->ListSelected(1) && w->ListSelected(3));
        Click(w, 3, Qt::ControlModifier);
        EXPECT_EQ(Offered(), nothing) << "a Ctrl-click takes the current row away";
        EXPECT_FALSE(w->ListSelected(3));
        Click(w, 0);
        Click(w, 2, Qt::ShiftModifier);
        EXPECT_EQ(Offered(), chosen) << "a Shift-click chooses the rows up to it";
        EXPECT_TRUE(w->ListSelected(0) && w->ListSelected(1) && w->ListSelected(2));

        // Copy through its shortcut takes the rows chosen.
        ClipData.clear();
        Key(w, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(DocKind(ClipData), w->Kind()) << "Ctrl+C copied the window";
        EXPECT_EQ(Offered(), chosen);
        // Paste is offered on an empty row of a file's window once a copy of its family is
        // held; nothing else is.
        if (kind.emptyRow >= 0) {
            Click(w, kind.emptyRow);
            EXPECT_EQ(Offered(), (std::array<bool, 3>{false, false, true})) << "one click on an empty row";
        }
        w->close();
        Settle();
    }
}

TEST_F(ListClicks, RowsCopiedWithTheKeysArePastedIntoANewWindowOfTheirFamily)
{
    StartActive();
    struct Family {
        const char* name;
        std::function<ChildWindow*(ListClicks&)> open;
        const char* newItem;
        std::function<ChildWindow*()> created;
        int emptyRow; // the new window's row the paste starts on
    };
    const Family families[] = {
        {"arrangements", [](ListClicks& t) { return static_cast<ChildWindow*>(t.Open("Song")); }, "mnuNuovoArr",
         [] { return static_cast<ChildWindow*>(FrmArrNewInst[1].data()); }, 0},
        {"styles", [](ListClicks& t) { return t.OpenSty("Song.sty"); }, "mnuNuovoSty",
         [] { return static_cast<ChildWindow*>(FrmStyNewInst[1].data()); }, 0},
        {"programs", [](ListClicks& t) { return t.OpenPrg("Song.prg"); }, "mnuNuovoPrg",
         [] { return static_cast<ChildWindow*>(FrmPrgNewInst[1].data()); }, 0},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        ChildWindow* source = f.open(*this);
        ASSERT_TRUE(source);
        Activate(source);
        Click(source, 1);
        Click(source, 2, Qt::ShiftModifier);
        Key(source, Qt::Key_C, Qt::ControlModifier);
        ASSERT_FALSE(ClipData.isEmpty());

        item(QLatin1String(f.newItem))->trigger();
        ChildWindow* target = f.created();
        ASSERT_TRUE(target);
        Activate(target);
        EXPECT_FALSE(enabled("mnuIncolla")) << "no row chosen yet";
        Click(target, f.emptyRow);
        EXPECT_TRUE(enabled("mnuIncolla")) << "one click on an empty row offers the copy";
        Key(target, Qt::Key_V, Qt::ControlModifier);
        // The two rows copied, in order, from the row clicked on.
        EXPECT_EQ(target->ListText(f.emptyRow).mid(2).trimmed(), source->ListText(1).mid(2).trimmed());
        EXPECT_EQ(target->ListText(f.emptyRow + 1).mid(2).trimmed(), source->ListText(2).mid(2).trimmed());

        // Cut through its shortcut empties the rows chosen in the source.
        Activate(source);
        Click(source, 3);
        EXPECT_TRUE(enabled("mnuTaglia"));
        const QString before = source->ListText(3);
        Key(source, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_NE(source->ListText(3), before) << "Ctrl+Z cut the row";
        boxes.queueAnswers({7, 7});
        target->close();
        source->close();
        Settle();
    }
}

TEST_F(ListClicks, TheArrowKeysRunTheRowClick)
{
    const ListWindowKind kinds[] = {
        {"arrangement file", [](ListClicks& t) { return static_cast<ChildWindow*>(t.Open("Song")); }, true, -1},
        {"program file", [](ListClicks& t) { return t.OpenPrg("Song.prg"); }, true, -1},
        {"factory arrangement bank", [](ListClicks& t) { return t.View("mnuArrA", FrmArrABInst[WinArrA]); }, false, -1},
        {"factory program bank", [](ListClicks& t) { return t.View("mnuWProgA", FrmPcgAEInst[WinPrgA]); }, false, -1},
    };
    StartActive();
    for (const ListWindowKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ChildWindow* w = kind.open(*this);
        ASSERT_TRUE(w);
        Activate(w);
        Click(w, 1);
        midi.clearLog();
        Key(w, Qt::Key_Down);
        ASSERT_EQ(w->List1->currentRow(), 2);
        ASSERT_FALSE(sent().empty()) << "the key selects the row it moved to";
        const QByteArray last = sent().back();
        EXPECT_EQ(static_cast<uint8_t>(last[0]) & 0xF0, 0xC0) << "a program change ends the select";
        EXPECT_EQ(last[1], 2);
        // The factory arrangement banks' click takes Cut, Copy and Paste away in its second
        // phase; the other lists offer Copy for the row the key chose.
        EXPECT_EQ(Offered()[1], w->Kind() != WinArrA) << "the menus follow the row the key chose";
        w->close();
        Settle();
    }
}
