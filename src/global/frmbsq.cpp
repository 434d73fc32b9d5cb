#include "global/frmbsq.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/bsqfile.h"
#include "files/filestate.h"
#include "files/windoc.h"
#include "global/bsqview.h"
#include "mainwin/frmmain.h"
#include "mainwin/listclicks.h"
#include "mainwin/recentfiles.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "platform/bytes.h"
#include "platform/twips.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace v40 {

namespace {

constexpr int AtRest = 10;
constexpr int LoadPending = 11;
// The dump has been sent and is still leaving the output.
constexpr int DataLeaving = 100;
constexpr int StatusLoadingBsq = 5;

} // namespace

frmBsq::frmBsq() : ChildWindow(WinBsqFile), TxWait([this] { LoadBSQEnd(); })
{
    BuildControls();
    TimerList1.setInterval(AtRest);
    TimerList1.setOnTick([this] {
        TimerList1.setEnabled(false);
        List1->setCurrentRow(0);
    });
    TimerLoadBSQ.setInterval(AtRest);
    TimerLoadBSQ.setOnTick([this] {
        TimerLoadBSQ.setEnabled(false);
        CommLoadBSQ_Click();
    });
}

frmBsq::~frmBsq()
{
    // The list outlives this part of the window: its last row changes reach no handler.
    List1->blockSignals(true);
}

void frmBsq::BuildControls()
{
    QWidget* body = Body();
    // Every song chosen (mouse, key, code) shows its tracks; the right button chooses none.
    List1 = new RowClickList(body, [this] { List1_Click(); });
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(ListFont());
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const auto label = [body](const QString& name, const QString& text) {
        auto* l = new QLabel(text, body);
        l->setObjectName(name);
        l->setFont(ArialOf(9));
        return l;
    };
    for (int s = 0; s < BsqSongCount; ++s)
        Label3[s] = label(QStringLiteral("Label3(%1)").arg(s), QString());
    const int firstTracks[] = {1, 2, 3, 17};
    for (int i = 0; i < 4; ++i) {
        Label1[i] = label(QStringLiteral("Label1(%1)").arg(i), BsqTrackLabel(firstTracks[i]));
        Label2[i] = label(QStringLiteral("Label2(%1)").arg(i), QString());
    }
    for (int i = 0; i < 8; ++i) {
        Label5[i] = label(QStringLiteral("Label5(%1)").arg(i), BsqTrackLabel(9 + i));
        Label4[i] = label(QStringLiteral("Label4(%1)").arg(i), QString());
    }

    const auto button = [&](QPushButton*& b, const char* name, const char* caption, void (frmBsq::*click)()) {
        b = new QPushButton(QLatin1String(caption), body);
        b->setObjectName(QLatin1String(name));
        b->setFont(ArialOf(9));
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    };
    button(CommClose, "CommClose", "Close", &frmBsq::CommClose_Click);
    button(CommLoadBSQ, "CommLoadBSQ", "Load", &frmBsq::CommLoadBSQ_Click);
    button(CommBSQ, "CommBSQ", "&B. SEQ.", &frmBsq::CommBSQ_Click);
    button(CommArrPlay, "CommArrPlay", "&ARR PLAY", &frmBsq::CommArrPlay_Click);
    button(CommSongPlay, "CommSongPlay", "&SONG PLAY", &frmBsq::CommSongPlay_Click);
}

void frmBsq::PlaceControls()
{
    // Everything is measured from the list: 12 widths and 11 heights of the letter "A" of
    // its font, 8 % of its width from the left and 5 % of its height from the top.
    const QFontMetrics fm(ListFont());
    const int a = pixelsToTwipsX(fm.horizontalAdvance(QLatin1Char('A')));
    const int h = pixelsToTwipsY(fm.height());
    const int listW = 12 * a;
    const int listH = 11 * h;
    const int listLeft = listW * 8 / 100;
    const int listTop = listH * 5 / 100;
    List1->setGeometry(ToPixels(QRect(listLeft, listTop, listW, listH)));

    // The labels stand in lines 10 % of the list's height apart; the list's rows are made as
    // high, so each song's size stands beside its row.
    const int line = listH / 10;
    const int lineTop = listTop;
    const auto place = [&](QLabel* l, int row, int percent, int widthPercent) {
        l->setGeometry(ToPixels(QRect(listW * percent / 100, lineTop + row * line, listW * widthPercent / 100, line)));
    };
    for (int s = 0; s < BsqSongCount; ++s)
        place(Label3[s], s, 120, 55);
    for (int i = 0; i < 4; ++i) {
        place(Label1[i], i, 180, 40);
        place(Label2[i], i, 220, 55);
    }
    for (int i = 0; i < 8; ++i) {
        place(Label5[i], i, 280, 30);
        place(Label4[i], i, 310, 60);
    }
    const int rowPx = std::max(1, twipsToPixelsY(line));
    for (int s = 0; s < List1->count(); ++s)
        List1->item(s)->setSizeHint(QSize(0, rowPx));

    // The buttons: one column at 376 % of the list's width, from the list's top down, 7 % of
    // the list's height apart.
    const int buttonH = pixelsToTwipsY(CommClose->sizeHint().height());
    const int gap = listH * 7 / 100;
    QPushButton* column[] = {CommClose, CommLoadBSQ, CommBSQ, CommArrPlay, CommSongPlay};
    int top = listTop;
    for (QPushButton* b : column) {
        b->setGeometry(ToPixels(QRect(listW * 376 / 100, top, listW * 82 / 100, buttonH)));
        top += buttonH + gap;
    }

    // The window: 470 % of the list's width; the list's height and 10 % of it, with the
    // frame.
    const int innerH = std::max(listH + listH / 10, top - gap + listTop);
    const QMargins frame = contentsMargins();
    natural_ = ToTwips(QSize(twipsToPixelsX(listW * 470 / 100) + frame.left() + frame.right(),
                             twipsToPixelsY(innerH) + frame.top() + frame.bottom()));
}

QLabel* frmBsq::TrackValueLabel(int j) const
{
    switch (j) {
    case 1:
    case 2:
    case 3:
        return Label2[j - 1];
    case 17:
        return Label2[3];
    default:
        return j >= 9 && j <= 16 ? Label4[j - 9] : nullptr;
    }
}

// ---- Opening and closing ----

void frmBsq::Form_Load()
{
    winNo_ = std::clamp(BsqSlot, 1, DocSlotCount);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    // The songs and their sizes.
    for (int s = 0; s < BsqSongCount; ++s) {
        List1->addItem(BsqSongRowText(BsqData, s));
        Label3[s]->setText(BsqSongSizeText(BsqData, s));
    }
    PlaceControls();

    // A row being reopened gives the place and names the file; a free row takes this file at
    // the new window's place in the natural size, which is also the kind's size. So does a reopened row that
    // holds no size (a damaged settings file), rather than a window of no size.
    BsqDocRec& row = BsqDocTab[winNo_];
    const bool reopened = DocRowOpen(row.State);
    if (reopened && KindSizeTab[WinBsqFile].Width > 0 && row.Height > 0 && row.Width > 0) {
        SetGeometryTwips(row.Top, row.Left, row.Height, row.Width);
    } else {
        const QPoint at = NewPlaceTwips();
        SetGeometryTwips(at.y(), at.x(), natural_.height(), natural_.width());
        KindSizeTab[WinBsqFile].Height = ClampToInt16(natural_.height());
        KindSizeTab[WinBsqFile].Width = ClampToInt16(natural_.width());
        row.Top = ClampToInt16(at.y());
        row.Left = ClampToInt16(at.x());
        row.Height = ClampToInt16(natural_.height());
        row.Width = ClampToInt16(natural_.width());
    }
    if (reopened) {
        BsqFileDir = PathOnly(DocRowPathText(row.Path));
        BsqFileName = FileNameOnly(DocRowPathText(row.Path));
    } else {
        row.Path = DocRowPathField(BsqFileDir + QLatin1Char('/') + BsqFileName);
    }
    row.State = 1;

    Tag = WinDocBsq(BsqData, DocRowPathBytes(row.Path), winNo_);
    setWindowTitle(WinCaptionMake(Tag));
    TimerList1.setEnabled(true);
}

void frmBsq::Form_Resize()
{
    // Smaller than the natural size, never larger.
    ClampToKindSize();
    BsqDocRec& row = BsqDocTab[winNo_];
    row.Height = ClampToInt16(HeightTwips());
    row.Width = ClampToInt16(WidthTwips());
    if (const int state = RowState(); state != 0)
        row.State = static_cast<uint8_t>(state);
    ChildWindow::Form_Resize();
}

void frmBsq::Form_Unload()
{
    BsqSlot = winNo_;
    frmMain::SetItemEnabled("mnuApriBSQ", true);
    TxWait.Stop();
    if (TimerLoadBSQ.interval() != AtRest)
        StatusMsg(0); // a Load cut short leaves no status text behind
    BsqDocRec& row = BsqDocTab[winNo_];
    // While the main window closes the row stays open, so the window comes back at the next
    // start; otherwise the number is free again.
    row.State = Closing ? static_cast<uint8_t>(ClosingRowState()) : 0;
    row.Top = ClampToInt16(TopTwips());
    row.Left = ClampToInt16(LeftTwips());
    if (!Closing)
        RecentFileGeomSave(Tag, TopTwips(), LeftTwips(), HeightTwips(), WidthTwips());
}

// ---- Commands ----

void frmBsq::List1_Click()
{
    const int s = List1->currentRow();
    if (FormLoading || s < 0 || s >= BsqSongCount)
        return;
    // Several windows may be open: the values come from this window's own image.
    BsqData = Tag.mid(DocBodyPos - 1);
    for (int j = 1; j <= BsqTrackCount; ++j)
        if (QLabel* label = TrackValueLabel(j))
            label->setText(BsqTrackValueText(BsqData, s, j));
}

bool frmBsq::Form_QueryUnload()
{
    // A dump still leaving: the window closes once it has left.
    if (!Closing && TimerLoadBSQ.interval() == DataLeaving) {
        closeAfterTx_ = true;
        return false;
    }
    return true;
}

void frmBsq::CommLoadBSQ_Click()
{
    // The dump is still leaving: nothing to send again.
    if (TimerLoadBSQ.interval() == DataLeaving)
        return;
    if (TimerLoadBSQ.interval() == AtRest) {
        StatusMsg(StatusLoadingBsq, QString());
        TimerLoadBSQ.setInterval(LoadPending);
        TimerLoadBSQ.setEnabled(true);
        return;
    }
    // The status text stays until the dump has left the output, or a failure of it came
    // back.
    TxWait.Starting();
    if (TxBsqDump(Tag) && TxWait.Leaving(StatusLoadingBsq)) {
        TimerLoadBSQ.setInterval(DataLeaving);
        return;
    }
    LoadBSQEnd();
}

void frmBsq::LoadBSQEnd()
{
    TimerLoadBSQ.setInterval(AtRest);
    StatusMsg(0);
    if (closeAfterTx_) {
        closeAfterTx_ = false;
        close();
    }
}

void frmBsq::CommBSQ_Click()
{
    TxModeBsq();
    WatchSentData();
}

void frmBsq::CommArrPlay_Click()
{
    TxModeArrPlay();
    WatchSentData();
}

void frmBsq::CommSongPlay_Click()
{
    TxModeSongPlay();
    WatchSentData();
}

void frmBsq::CommClose_Click()
{
    frmMain::SetItemEnabled("mnuApriBSQ", true);
    close();
}

ChildWindow* NewFrmBsq()
{
    return new frmBsq;
}

} // namespace v40
