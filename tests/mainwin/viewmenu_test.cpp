// The View and tool menu items over the real windows: each item opens its window; while the
// window is open its item is disabled (by the handler or by the window's load), and closing
// the window enables it again. The user's guide and the MIDI channels stay offered and bring
// the open window to the front.
#include "files/fixtures.h"
#include "files/windoc.h"
#include "mainwin/mainfixture.h"

#include <QCoreApplication>

using namespace v40;

namespace {

struct ViewItem {
    const char* item;
    int kind;           // the kind of the window it opens (0: the MIDI channel window)
    bool staysEnabled;  // offered again while its window is open
};

const ViewItem ViewItems[] = {
    {"mnuArrA", 2, false},
    {"mnuArrB", 3, false},
    {"mnuArrU", 19, false},
    {"mnuStyA", 17, false},
    {"mnuStyB", 18, false},
    {"mnuWProgA", 4, false},
    {"mnuWProgB", 5, false},
    {"mnuWProgC", 6, false},
    {"mnuWProgD", 7, false},
    {"mnuWProgE", 8, false},
    {"mnuPrgU", 21, false},
    {"mnuDrum", 9, false},
    {"mnuPerc", 10, false},
    {"mnuMultisample", 34, false},
    {"mnuGlobalParam", 14, false},
    {"mnuMsgEx", 16, false},
    {"mnuWEditDBArr", 12, false},
    {"mnuTastiera", 15, false},
    // Edit > Performance Edit opens only on a selected program of a program file window:
    // tests/programs/frmeditperf_test.cpp.
    {"mnuWFindID", 11, false},
    {"mnuBloccoNote", 33, false},
    {"mnuMIDI", 0, true},
    {"mnuGuida", 28, true},
    {"mnuInfo", 29, false},
};

class ViewMenu : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The user windows name files that exist, the instrument's global block was sent,
        // the database and the guide are there.
        file(QStringLiteral("User.arr"), test::arrImage());
        ArrDocTab[DocUserSlot].Path = DocRowPathField(stem(QStringLiteral("User")));
        file(QStringLiteral("UserP.prg"), test::prgImage());
        PrgDocTab[DocUserSlot].Path = DocRowPathField(stem(QStringLiteral("UserP")));
        GblDataPresent = 1;
        file(QStringLiteral("d40DBArr"), test::dbImage());
        file(QStringLiteral("Varudor40-UserGuide.txt"), "The guide.\r\n");
    }
    // The open window of `kind`, the MIDI channel window for 0.
    ChildWindow* WindowOf(int kind) const
    {
        if (kind == 0)
            return ChildOpen(FrmMIDIInst) ? FrmMIDIInst.data() : nullptr;
        for (ChildWindow* w : main->Children())
            if (w->Kind() == kind)
                return w;
        return nullptr;
    }
    int CountOf(int kind) const
    {
        int n = 0;
        for (ChildWindow* w : main->Children())
            n += w->Kind() == kind ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(ViewMenu, EachItemIsOfferedOnceWhileItsWindowIsOpen)
{
    OpenMain();
    for (const ViewItem& v : ViewItems) {
        SCOPED_TRACE(v.item);
        QAction* a = item(QLatin1String(v.item));
        ASSERT_TRUE(a);
        a->trigger();
        ChildWindow* w = WindowOf(v.kind);
        ASSERT_TRUE(w) << "the item opened no window";
        EXPECT_EQ(a->isEnabled(), v.staysEnabled);
        if (v.staysEnabled) {
            // Chosen again: the open window comes to the front, no second one opens.
            a->trigger();
            EXPECT_EQ(WindowOf(v.kind), w);
            if (v.kind != 0) {
                EXPECT_EQ(CountOf(v.kind), 1);
            }
        }
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(WindowOf(v.kind), nullptr);
        EXPECT_TRUE(a->isEnabled()) << "closing the window offers the item again";
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ViewMenu, AFactoryListReopenedAtStartDisablesItsItemToo)
{
    // The reopening at start opens the lists without their items' handlers: the windows'
    // loads disable the items.
    WinLayout[WinArrA].State = 1;
    OpenMain();
    timers.advance(10);
    EXPECT_TRUE(ChildOpen(FrmArrABInst[WinArrA]));
    EXPECT_FALSE(enabled("mnuArrA"));
    FrmArrABInst[WinArrA]->close();
    EXPECT_TRUE(enabled("mnuArrA"));
}
