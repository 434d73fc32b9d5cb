// Window > Cascade and Edit > Enlarge (Maximize) on real windows from the real menus.
#include "arrwindow.h"

#include "arrangements/frmstyun.h"
#include "files/windoc.h"

#include <QAction>
#include <QMdiArea>

using namespace v40;

namespace {

class WindowMenu : public test::ArrWindowTest {
protected:
    // Arrangement window number 3: three files opened, the first two closed again.
    ChildWindow* ArrWindow3()
    {
        for (const char* name : {"a", "b", "c"})
            file(QString::fromLatin1(name) + ".arr", test::ArrFile({}));
        frmArrU* a = Open("a");
        frmArrU* b = Open("b");
        frmArrU* c = Open("c");
        a->close();
        b->close();
        return c;
    }
    ChildWindow* NewStyle()
    {
        item("mnuNuovoSty")->trigger();
        return FrmStyNewInst[1];
    }
    ChildWindow* StyleA()
    {
        item("mnuStyA")->trigger();
        return FrmStyABInst[WinStyA];
    }
    static QPoint At(const ChildWindow* w) { return {w->LeftTwips(), w->TopTwips()}; }
};

} // namespace

TEST_F(WindowMenu, CascadeLaysTheFamiliesOutOneStepApartLastInFront)
{
    Start();
    ChildWindow* arr = ArrWindow3();
    ChildWindow* sty = NewStyle();
    ChildWindow* styA = StyleA();
    ASSERT_TRUE(arr && sty && styA);
    ASSERT_EQ(qobject_cast<frmArrU*>(arr)->WinNo(), 3);
    arr->SetGeometryTwips(900, 1200, arr->HeightTwips(), arr->WidthTwips());
    arr->Show(); // the style list is no longer in front
    const QSize size = {arr->WidthTwips(), arr->HeightTwips()};

    item("mnuWCascade")->trigger();
    EXPECT_EQ(At(arr), QPoint(0, 0));
    EXPECT_EQ(At(sty), QPoint(300, 330));
    EXPECT_EQ(At(styA), QPoint(600, 660));
    EXPECT_EQ(QSize(arr->WidthTwips(), arr->HeightTwips()), size) << "Cascade keeps the sizes";
    EXPECT_EQ(main->ActiveChild(), styA);
    EXPECT_EQ(main->MdiArea->subWindowList(QMdiArea::StackingOrder).last(), styA);

    // A minimised window keeps its place and takes no step.
    sty->showMinimized();
    ASSERT_EQ(StyNewUsed[1], 2);
    arr->SetGeometryTwips(45, 90, arr->HeightTwips(), arr->WidthTwips());
    item("mnuWCascade")->trigger();
    EXPECT_EQ(At(arr), QPoint(0, 0));
    EXPECT_EQ(At(styA), QPoint(300, 330));
    EXPECT_TRUE(sty->isMinimized());

    // After a start with the main window minimised its layout row holds 1: one empty step
    // between the documents and the factory lists and tools.
    WinLayout[WinKindMain].State = 1;
    item("mnuWCascade")->trigger();
    EXPECT_EQ(At(arr), QPoint(0, 0));
    EXPECT_EQ(At(styA), QPoint(600, 660));
}

TEST_F(WindowMenu, CascadeWithNothingOpenChangesNothing)
{
    Start();
    item("mnuWCascade")->trigger();
    EXPECT_TRUE(main->Children().isEmpty());
}

TEST_F(WindowMenu, EnlargeGivesTheWindowItsKindsSizeBack)
{
    Start();
    ChildWindow* arr = ArrWindow3();
    const WinSizeRec natural = KindSizeTab[WinArrFile];
    ASSERT_GT(natural.Width, 0);
    EXPECT_FALSE(enabled("mnuIngrandisci")) << "at its natural size Enlarge is not offered";

    arr->SetGeometryTwips(300, 600, natural.Height / 2, natural.Width / 2);
    main->MainMenuAgg();
    EXPECT_TRUE(enabled("mnuIngrandisci"));
    item("mnuIngrandisci")->trigger();
    EXPECT_EQ(arr->HeightTwips(), natural.Height);
    EXPECT_EQ(arr->WidthTwips(), natural.Width);
    EXPECT_EQ(QPoint(arr->LeftTwips(), arr->TopTwips()), QPoint(600, 300)) << "Enlarge keeps the place";
    EXPECT_FALSE(enabled("mnuIngrandisci"));
    // The window recorded its new size in its document row.
    EXPECT_EQ(ArrDocTab[3].Height, natural.Height);
    EXPECT_EQ(ArrDocTab[3].Width, natural.Width);

    // The About box is not enlarged.
    item("mnuInfo")->trigger();
    ChildWindow* about = main->ActiveChild();
    ASSERT_TRUE(about);
    ASSERT_EQ(about->Kind(), WinAbout);
    const QSize before(about->WidthTwips(), about->HeightTwips());
    KindSizeTab[WinAbout] = {static_cast<int16_t>(before.height() + 600), static_cast<int16_t>(before.width() + 600)};
    main->mnuIngrandisci_Click();
    EXPECT_EQ(QSize(about->WidthTwips(), about->HeightTwips()), before);
}
