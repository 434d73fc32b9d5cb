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
#include "files/prgrecord.h"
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


// A list row of a file: its label, a two-character mark and the name up to its first zero
// byte; an empty record shows its label only.
QString FileRow(int n, const QByteArray& mark, const QByteArray& name, bool empty)
{
    if (empty)
        return ArrRowLabel(n);
    return QString::fromLatin1(ArrRowLabel(n).toLatin1() + mark + bytes::untilZero(name));
}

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

// ---- Factory lists: program banks, drum lists ----

class FactoryListStandIn : public StandIn {
public:
    FactoryListStandIn(int kind, const char* menuItem) : StandIn(kind), menuItem_(menuItem) {}

    void Form_Load() override
    {
        const int kind = Kind();
        const int channel = WinLayout[kind].Extra & 0x0F;
        QStringList rows;
        if (kind >= WinPrgA && kind <= WinPrgE) {
            QList<QByteArray> texts;
            for (int n = 0; n < ListRowsPerFile; ++n)
                texts << ArrRowLabel(n).toLatin1() + "  " + PrgNameField(kind, n);
            Tag = WinDocPrgBank(kind, texts, channel);
            for (const QByteArray& t : texts)
                rows << QString::fromLatin1(t);
        } else {
            Tag = WinDocDrum(kind, DrumKitNames(), channel);
            for (int k = 0; k < 16; ++k)
                rows << QString::fromLatin1(DrumKitName(k));
        }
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

// ---- Program windows (kinds 21, 22) ----

class PrgFileStandIn : public StandIn {
public:
    explicit PrgFileStandIn(int kind) : StandIn(kind) {}

    void Form_Load() override
    {
        n_ = PrgSlot;
        const QSize natural = NaturalSizeTwips();
        KindSizeStoreFirst(natural);
        const bool pgg = PrgFileData.startsWith("KPGG");
        PrgFileDocParts parts;
        parts.kind = Kind();
        parts.prgImage = PrgFileData;
        parts.winNo = n_;
        parts.isPgg = pgg;
        if (Kind() == WinPrgFile) {
            QString name = PrgFileName;
            if (name.endsWith(QLatin1String(".prg"), Qt::CaseInsensitive) ||
                name.endsWith(QLatin1String(".pgg"), Qt::CaseInsensitive))
                name.chop(4);
            PrgDocRec& row = PrgDocTab[n_];
            row.Path = DocRowPathField(PrgFileDir + QLatin1Char('/') + name);
            row.Channel = static_cast<uint8_t>(DocByte(PrgFileData, PrgChannelOffset + 1));
            row.ReadOnly = static_cast<uint8_t>(OpenReadOnly != 0 ? 1 : 0);
            row.Pgg = pgg ? 1 : 0;
            if (row.State == 0)
                RowOpenAtNaturalSize(row, natural);
            SetGeometryTwips(row.Top, row.Left, row.Height, row.Width);
            parts.path = DocRowPathBytes(row.Path);
            parts.readOnly = row.ReadOnly != 0;
        } else {
            PrgNewUsed[n_] = 1;
            SetGeometryTwips(0, 0, natural.height(), natural.width());
        }
        Tag = WinDocPrgFile(parts);
        QStringList rows;
        for (int n = 0; n < ListRowsPerFile; ++n) {
            const PrgRecord r(PrgFileData.mid(PrgHeaderSize + 172 * n, 172));
            const QByteArray name = r.isReference() ? r.text(3, 16) : r.name();
            rows << FileRow(n, r.isReference() ? " *" : "  ", name, r.isEmpty());
        }
        Fill(rows);
        Caption();
    }
    void Form_Resize() override
    {
        const int state = RowState();
        if (state != 0) {
            if (Kind() == WinPrgFile)
                PrgDocTab[n_].State = static_cast<uint8_t>(state);
            else
                PrgNewUsed[n_] = static_cast<uint8_t>(state);
        }
        ChildWindow::Form_Resize();
    }
    void Form_Unload() override
    {
        if (Kind() == WinPrgNew) {
            PrgNewUsed[n_] = 0;
            frmMain::SetItemEnabled("mnuNuovoPrg", true);
            return;
        }
        if (n_ == DocUserSlot) {
            frmMain::SetItemEnabled("mnuPrgU", true);
        } else {
            RecentFileGeomSave(Tag, TopTwips(), LeftTwips(), HeightTwips(), WidthTwips());
            PrgSlotUsed[n_] = 0;
            frmMain::SetItemEnabled("mnuApriPrg", true);
        }
        PrgDocRec& row = PrgDocTab[n_];
        if (!Closing)
            row.State = 0;
        else
            row.State = static_cast<uint8_t>(ClosingRowState());
        row.Top = ClampToInt16(TopTwips());
        row.Left = ClampToInt16(LeftTwips());
        row.Height = ClampToInt16(HeightTwips());
        row.Width = ClampToInt16(WidthTwips());
    }

private:
    int n_ = 0;
};

const char* FactoryMenuItem(int kind)
{
    static constexpr const char* Items[] = {
        "", "", "mnuArrA", "mnuArrB", "mnuWProgA", "mnuWProgB", "mnuWProgC", "mnuWProgD",
        "mnuWProgE", "mnuDrum", "mnuPerc",
    };
    return kind >= 0 && kind < static_cast<int>(std::size(Items)) ? Items[kind] : "";
}

} // namespace

ChildWindow* NewFrmPrgUN()
{
    return new PrgFileStandIn(PrgWinKind == WinPrgNew ? WinPrgNew : WinPrgFile);
}

ChildWindow* NewFrmPcgAE()
{
    return new FactoryListStandIn(PrgWinKind, FactoryMenuItem(PrgWinKind));
}

ChildWindow* NewFrmDrum()
{
    return new FactoryListStandIn(PrgWinKind, FactoryMenuItem(PrgWinKind));
}


} // namespace v40
