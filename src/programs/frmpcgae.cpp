#include "programs/frmpcgae.h"

#include "arrangements/arredit.h"
#include "base/arrpick.h"
#include "base/messages.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/windowclasses.h"
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midiselect.h"
#include "programs/prglist.h"

#include <QComboBox>
#include <QPushButton>

namespace v40 {

namespace {

constexpr int LabelDrop = 30;
constexpr int ChannelCount = 16;

// The View-menu item of a factory list kind (4..10).
const char* MenuItemOf(int kind)
{
    static constexpr const char* Items[] = {"mnuWProgA", "mnuWProgB", "mnuWProgC", "mnuWProgD",
                                            "mnuWProgE", "mnuDrum",   "mnuPerc"};
    return kind >= WinPrgA && kind <= WinPerc ? Items[kind - WinPrgA] : "";
}

} // namespace

// ---- What the bank and kit lists share ----

PrgFactoryWindow::PrgFactoryWindow(int kind, QAbstractItemView::SelectionMode selection)
    : PrgListWindow(kind, QStringLiteral("MIDI Channel"), selection)
{
    CommArrPlay = AddButton("CommArrPlay", QStringLiteral("&ARR PLAY"), [this] { CommArrPlay_Click(); });
    CommSongPlay = AddButton("CommSongPlay", QStringLiteral("SO&NG PLAY"), [this] { CommSongPlay_Click(); });
}

int PrgFactoryWindow::LayoutChannel() const
{
    const int channel = WinLayout[Kind()].Extra;
    return channel < ChannelCount ? channel : 0;
}

void PrgFactoryWindow::Form_Resize()
{
    LayoutResize();
    ChildWindow::Form_Resize();
}

void PrgFactoryWindow::Form_Unload()
{
    // The row keeps its place, its channel and, while the main window closes, its state, so
    // the list comes back at the next start.
    LayoutUnload();
    frmMain::SetItemEnabled(MenuItemOf(Kind()), true);
}

void PrgFactoryWindow::Combo1_Click()
{
    const int channel = Combo1->currentIndex();
    if (channel < 0)
        return;
    DocSetByte(Tag, HdrWinChannel, channel);
    WinLayout[Kind()].Extra = static_cast<uint8_t>(channel);
    setWindowTitle(WinCaptionMake(Tag));
}

void PrgFactoryWindow::CommArrPlay_Click()
{
    TxModeArrPlay();
    WatchSentData();
}

void PrgFactoryWindow::CommSongPlay_Click()
{
    TxModeSongPlay();
    WatchSentData();
}

void PrgFactoryWindow::CommClose_Click()
{
    close();
}

void PrgFactoryWindow::Select(int n, bool clearMonitor)
{
    if (!PickPrg) {
        if (clearMonitor)
            MsgMonitorAdd({});
        TxPrgSelect(Tag, n);
        WatchSentData();
        return;
    }
    // The arrangement editor waits for a program: it goes to the picked part, and the select
    // goes out on that part's channel. The pick stays armed for further clicks.
    ArrEditPartPrgSet(n, Tag);
    TxPrgSelect(Tag, n);
    WatchSentData();
    ArrEditChanged = true;
}

// ---- The factory program banks ----

frmPcgAE::frmPcgAE(int kind) : PrgFactoryWindow(kind, QAbstractItemView::ExtendedSelection) {}

void frmPcgAE::Form_Load()
{
    const int kind = Kind();
    PlaceControls(PrgListRows * CharSize().height(), {CommArrPlay, CommSongPlay, CommClose}, true, LabelDrop);
    LayoutLoad();
    const int channel = LayoutChannel();
    QList<QByteArray> rows;
    for (int i = 0; i < ListRowsPerFile; ++i)
        rows << PrgBankRowText(kind, i);
    Tag = WinDocPrgBank(kind, rows, channel);
    FillList(rows);
    setWindowTitle(WinCaptionMake(Tag));
    ShowChannel(channel);
}

void frmPcgAE::List1_Click()
{
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
    const int n = List1->currentRow();
    if (n < 0 || n >= ListRowsPerFile)
        return;
    Select(n, true);
    if (!PickPrg)
        StatusMsg(0);
}

ChildWindow* NewFrmPcgAE()
{
    return new frmPcgAE(PrgWinKind);
}

} // namespace v40
