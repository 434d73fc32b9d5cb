// Stand-in windows for the child window classes not built yet. Each keeps what the main
// window and the other windows rely on exactly as its class will: the document of its kind,
// its caption, its number and document row, its placement, its open-window count and the
// menu items it disables and enables again. In place of its controls it shows the rows of
// its file in a plain list. The window's own class replaces its stand-in by defining the
// creator (mainwin/windowclasses.h) and removing the stand-in here.
#include "mainwin/windowclasses.h"

#include "base/factorytables.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/arrrecord.h"
#include "files/fileopen.h"
#include "files/filestate.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/frmmain.h"
#include "mainwin/recentfiles.h"
#include "platform/bytes.h"
#include "platform/twips.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace v40 {

namespace {


// The common part: a list filling the window, whose clicks refresh the main menus.
class StandIn : public ChildWindow {
public:
    explicit StandIn(int kind) : ChildWindow(kind)
    {
        auto* layout = new QVBoxLayout(Body());
        layout->setContentsMargins(0, 0, 0, 0);
        List1 = new QListWidget(Body());
        List1->setObjectName(QStringLiteral("List1"));
        List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
        layout->addWidget(List1);
        const auto click = [this] {
            if (!FormLoading && !Unloaded())
                if (frmMain* main = frmMain::instance())
                    main->MainMenuAgg();
        };
        connect(List1, &QListWidget::itemSelectionChanged, this, click);
        connect(List1, &QListWidget::currentRowChanged, this, click);
    }

protected:
    void Fill(const QStringList& rows)
    {
        List1->clear();
        List1->addItems(rows);
    }
    void Caption() { setWindowTitle(WinCaptionMake(Tag)); }
    // A document window opened without a place: 0, 0 in its natural size, which is also the
    // kind's size the first time.
    QSize PlaceNatural()
    {
        const QSize natural = NaturalSizeTwips();
        KindSizeStoreFirst(natural);
        SetGeometryTwips(0, 0, natural.height(), natural.width());
        return natural;
    }
};

// ---- Factory lists: style lists ----

class FactoryListStandIn : public StandIn {
public:
    FactoryListStandIn(int kind, const char* menuItem) : StandIn(kind), menuItem_(menuItem) {}

    void Form_Load() override
    {
        const int kind = Kind();
        QStringList rows;
        Tag = WinDocStyBank(kind);
        const int first = kind == WinStyB ? 64 : 0;
        for (int n = 0; n < 64; ++n)
            rows << QString::fromLatin1(ArrRowLabel(n).toLatin1() + "  " + StyleNames(first + n));
        Fill(rows);
        Caption();
        LayoutLoad();
        frmMain::SetItemEnabled(menuItem_, false);
    }
    void Form_Resize() override
    {
        LayoutResize();
        ChildWindow::Form_Resize();
    }
    void Form_Unload() override
    {
        LayoutUnload();
        frmMain::SetItemEnabled(menuItem_, true);
    }

private:
    const char* menuItem_;
};

const char* FactoryMenuItem(int kind)
{
    static constexpr const char* Items[] = {
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "mnuStyA", "mnuStyB",
    };
    return kind >= 0 && kind < static_cast<int>(std::size(Items)) ? Items[kind] : "";
}

} // namespace

ChildWindow* NewFrmStyAB()
{
    return new FactoryListStandIn(StyABKind, FactoryMenuItem(StyABKind));
}

} // namespace v40
