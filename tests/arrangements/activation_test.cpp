// Which window comes back when one closes: the window the user worked in before it, as the
// platform's own multiple-document windows do, whichever way the window goes (File > Close,
// its title bar's close button, closed by code while another is active, an editor closed with
// its file window, minimised first). The menus follow the window that came back, and nothing is
// sent to the instrument by any of it.
#include "arrwindow.h"

#include "arrangements/arrlist.h"
#include "arrangements/frmstyun.h"
#include "files/windoc.h"
#include "support/mouseclicks.h"

#include <QApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <functional>

using namespace v40;
using test::Rec;

namespace {

class Activation : public test::ArrWindowTest {
protected:
    void SetUp() override
    {
        ArrWindowTest::SetUp();
        file("Live Set.arr", test::ArrFile({{0, Rec("Intro")}, {1, Rec("Verse")}, {2, Rec("Chorus")}}));
        file("Live Set.sty", test::templateImage());
        file("Cut.arr", test::ArrFile({{0, Rec("Ballad", 1, 0)}, {1, Rec("Swing")}, {2, Rec("Polka")}}));
        file("Cut.sty", test::templateImage());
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Live Set.arr, then Cut.arr, opened with File > Open Arr; Cut.arr is active.
    void OpenBoth()
    {
        live = Open("Live Set");
        cut = Open("Cut");
        ASSERT_TRUE(live && cut);
        Settle();
        ASSERT_EQ(main->MdiArea->activeSubWindow(), cut.data());
    }
    // Show Styles pressed with the mouse in Cut.arr: the style window that opens, active.
    frmStyUN* ShowStyles()
    {
        test::ClickAt(cut->CommShowSty, cut->CommShowSty->rect().center());
        Settle();
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmStyUNInst[n]) && StyDocTab[n].ArrLinked == 1)
                return qobject_cast<frmStyUN*>(FrmStyUNInst[n].data());
        return nullptr;
    }
    // The active window as the user sees it, and as the menus and the Edit commands see it.
    void ExpectActive(ChildWindow* w)
    {
        EXPECT_EQ(main->MdiArea->activeSubWindow(), w);
        EXPECT_EQ(main->ActiveChild(), w);
    }

    QPointer<frmArrU> live;
    QPointer<frmArrU> cut;
};

// A left click on the close button of the window's title bar.
void ClickCloseButton(ChildWindow* w)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(w);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = w->windowFlags();
    opt.titleBarState = w->windowState();
    opt.text = w->windowTitle();
    const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
    const int height = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, w);
    opt.rect = QRect(border, border, w->width() - 2 * border, height);
    const QRect button = w->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, w);
    ASSERT_TRUE(button.isValid());
    // The pointer comes over the button first: the window closes on a release over the button
    // the press was made on.
    const QPointF at = button.center();
    QHoverEvent hover(QEvent::HoverMove, at, w->mapToGlobal(at), at);
    QCoreApplication::sendEvent(w, &hover);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    test::ClickAt(w, button.center());
}

} // namespace

TEST_F(Activation, ClosingTheStyleWindowGivesTheArrangementWindowItCameFromBack)
{
    struct Way {
        const char* name;
        std::function<void(ChildWindow*)> close;
    };
    const Way ways[] = {
        {"File > Close", [this](ChildWindow*) { item("mnuChiudi")->trigger(); }},
        {"the title bar's close button", [](ChildWindow* w) { ClickCloseButton(w); }},
        // A minimised window stays the active one, as on the platform, until it closes.
        {"File > Close of the window minimised",
         [this](ChildWindow* w) {
             w->showMinimized();
             Settle();
             EXPECT_EQ(main->ActiveChild(), w);
             item("mnuChiudi")->trigger();
         }},
    };
    StartActive();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        OpenBoth();
        test::ClickListRow(cut->List1, 1);
        Settle();
        QPointer<frmStyUN> styles = ShowStyles();
        ASSERT_TRUE(styles);
        ExpectActive(styles);
        midi.clearLog();

        way.close(styles);
        Settle();
        EXPECT_FALSE(styles);
        ExpectActive(cut);
        EXPECT_TRUE(sent().empty()) << "a window that comes back sends nothing";
        // The menus follow the window that came back: its chosen row can be cut, and Cut by
        // the keyboard takes it from that window.
        EXPECT_TRUE(enabled("mnuTaglia"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.data(), Qt::Key_Z,
                        Qt::ControlModifier);
        Settle();
        EXPECT_TRUE(ArrDocRecord(cut->Tag, 1).isEmpty()) << "Ctrl+Z cut Swing from Cut.arr";
        EXPECT_TRUE(ArrDocRecord(live->Tag, 1).name().startsWith("Verse")) << "Live Set.arr is untouched";
        EXPECT_TRUE(sent().empty());

        boxes.queueAnswers({7, 7});
        cut->close();
        live->close();
        Settle();
    }
}

TEST_F(Activation, AWindowThatWasNotActiveClosesWithoutTakingTheActivationAway)
{
    StartActive();
    OpenBoth();
    QPointer<frmStyUN> styles = ShowStyles();
    ASSERT_TRUE(styles);
    midi.clearLog();

    // Closed by code while the style window is active: the style window stays active.
    live->close();
    Settle();
    EXPECT_FALSE(live);
    ExpectActive(styles);

    // Closed with the mouse on its title bar: the press activates it first, so the window
    // active before the press comes back.
    live = Open("Live Set");
    Settle();
    styles->Show();
    Settle();
    ExpectActive(styles);
    ClickCloseButton(live);
    Settle();
    EXPECT_FALSE(live);
    ExpectActive(styles);
    EXPECT_TRUE(sent().empty());
}

TEST_F(Activation, AnEditorClosedWithItsFileWindowGivesTheActivationToTheWindowBeforeBoth)
{
    StartActive();
    OpenBoth();
    file("Third.arr", test::ArrFile({{0, Rec("Waltz")}}));
    QPointer<frmArrU> third = Open("Third");
    ASSERT_TRUE(third);
    // The user works in Third.arr (the last opened), then opens the editor from Cut.arr.
    cut->Show();
    test::ClickListRow(cut->List1, 0);
    Settle();
    test::ClickAt(cut->CommEdit, cut->CommEdit->rect().center());
    Settle();
    QPointer<ChildWindow> editor = main->ActiveChild();
    ASSERT_TRUE(editor && editor->Kind() == WinEditArr);
    midi.clearLog();

    // Cut.arr closes its editor before itself: the window worked in before both comes back.
    ClickCloseButton(cut);
    Settle();
    EXPECT_FALSE(cut);
    EXPECT_FALSE(editor);
    ExpectActive(third);
    EXPECT_TRUE(sent().empty());
}

TEST_F(Activation, TheStyleWindowShownAgainOnANewBlockStaysBehindTheWindowTheUserIsIn)
{
    // Show Styles is open on Song.arr's styles, and the user works in Song.arr. A paste that
    // brings a style into the block, a cut that takes the last arrangement playing one, and a
    // save that takes styles another program wrote into Song.sty each close the style window
    // and show it again on the new block a tick later: in the place the old one stood, behind
    // Song.arr, which keeps the activation, the front and the keyboard, so the next key acts
    // on Song.arr. Nothing is sent.
    file("Song.arr", test::ArrFile({{0, Rec("Pop", 1, 0)}, {1, Rec("Rock")}, {2, Rec("Waltz")}}));
    const QByteArray empty = test::style("- empty -", 60);
    file("Song.sty", test::styBlock({test::style("Solo", 60), empty, empty, empty}));
    file("Other.arr", test::ArrFile({{0, Rec("Uno", 1, 0)}}));
    file("Other.sty", test::styBlock({test::style("Disco", 60), empty, empty, empty}));
    // The user's clicks, as the window system hands them over: a press that moves the focus
    // into another window activates it.
    const auto clickRow = [](QListWidget* list, int row) {
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    StartActive();
    QPointer<frmArrU> song = Open("Song");
    QPointer<frmArrU> other = Open("Other");
    ASSERT_TRUE(song && other);
    Settle();
    // Uno, which plays Disco, copied from Other.arr; then Show Styles pressed in Song.arr.
    clickRow(other->List1, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    Settle();
    QTest::mouseClick(song->CommShowSty, Qt::LeftButton);
    Settle();
    const auto styleWindow = []() -> frmStyUN* {
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmStyUNInst[n]) && StyDocTab[n].ArrLinked == 1)
                return qobject_cast<frmStyUN*>(FrmStyUNInst[n].data());
        return nullptr;
    };
    ASSERT_TRUE(styleWindow());
    ExpectActive(styleWindow());

    struct Way {
        const char* name;
        int row; // the row of Song.arr the user clicks first
        std::function<void()> change;
        int styleRow; // the style window's row the change shows
        const char* shown;
    };
    const Way ways[] = {
        {"Ctrl+V on an empty row: Disco comes into the block", 17,
         [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier); }, 1, "12  Disco"},
        {"Delete on Pop: Solo goes with its last arrangement", 0,
         [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete); }, 0, "11  - empty -"},
        {"File > Save while Song.sty holds Funk, copied in", 1,
         [this, empty] {
             file("Song.sty", test::styBlock({test::style("Solo", 60), empty, test::style("Funk", 60), empty}));
             item("mnuSalva")->trigger();
         },
         2, "13  Funk"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        clickRow(song->List1, way.row);
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), song->List1);
        QPointer<frmStyUN> before = styleWindow();
        ASSERT_TRUE(before);
        QList<QMdiSubWindow*> stacking = main->MdiArea->subWindowList(QMdiArea::StackingOrder);
        const qsizetype place = stacking.indexOf(before.data());
        midi.clearLog();

        way.change();
        Settle();
        EXPECT_FALSE(before) << "the style window closed and opened again";
        frmStyUN* after = styleWindow();
        ASSERT_TRUE(after);
        EXPECT_EQ(after->List1->item(way.styleRow)->text(), way.shown);
        // The user is where they were: Song.arr active, in front, its list with the keyboard;
        // the style window stands where the old one stood among the windows.
        ExpectActive(song);
        stacking.replace(place, after);
        EXPECT_EQ(main->MdiArea->subWindowList(QMdiArea::StackingOrder), stacking);
        EXPECT_EQ(QApplication::focusWidget(), song->List1);
        EXPECT_TRUE(sent().empty()) << "showing the style window again sends nothing";

        // The next key acts on Song.arr: Down moves its current row.
        const int styleCurrent = after->List1->currentRow();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        Settle();
        EXPECT_EQ(song->List1->currentRow(), way.row + 1);
        EXPECT_EQ(after->List1->currentRow(), styleCurrent);
    }

    // The style window keeps its place in the order the windows were active in: once Song.arr
    // (saved) closes, the activation goes back to it, the window active before Song.arr.
    midi.clearLog();
    item("mnuChiudi")->trigger();
    Settle();
    EXPECT_FALSE(song);
    ExpectActive(styleWindow());
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(boxes.shown().empty()) << "no box came in between";
}
