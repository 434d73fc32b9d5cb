#include "mainwin/frmmidi.h"

#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "midi/displaystyle.h"
#include "platform/twips.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>

namespace v40 {

namespace {

// The design, in twips.
constexpr int ClientWidth = 3180;
constexpr int ClientHeight = 4785;
constexpr int ListLeft = 330;
constexpr int ListWidth = 732;
constexpr int ListHeight = 315;
constexpr int LabelLeft = 1140;
// The labels' font: the design's, 8.25 points with Arial's metrics.
constexpr double LabelPoints = 8.25;
// The least room the design leaves right of its widest label.
constexpr int LabelRoomMin = 120;

struct ChannelRow {
    int listTop;
    int labelIndex; // the label's index in the design (Lab3(19) .. Lab3(21) for AC1 .. AC3)
    int labelTop;
    const char* caption = nullptr;
};

constexpr std::array<ChannelRow, MidiChanCount> Rows = {{
    {300, 0, 345, "GLB (Global)"},
    {690, 1, 735, "ARRANG (Arrangement)"},
    {1065, 2, 1110, "LOW (Lower)"},
    {1470, 3, 1515, "UP2 (Upper 2)"},
    {1845, 4, 1890, "UP1 (Upper 1)"},
    {2235, 5, 2280, "DRM (Drum)"},
    {2610, 6, 2670, "PER (Percussion)"},
    {3000, 7, 3045, "BAS (Bass)"},
    {3390, 19, 3435, "AC1 (Accomp. 1)"},
    {3780, 20, 3825, "AC2 (Accomp. 2)"},
    {4185, 21, 4230, "AC3 (Accomp. 3)"},
}};

constexpr int ChannelEntries = 16;

} // namespace

frmMIDI::frmMIDI()
    : ChildWindow(0)
{
    setObjectName(QStringLiteral("frmMIDI"));
    Tag.clear(); // no document
    EditPopup = false;
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("MIDI Channels"));

    QStringList entries;
    for (int i = 1; i <= ChannelEntries; ++i)
        entries << QLatin1Char(' ') + QString::number(i);
    // Created top to bottom, so keyboard focus moves down the lists from row 0.
    for (int row = 0; row < MidiChanCount; ++row) {
        const ChannelRow& r = Rows[row];
        auto* list = new QComboBox(Body());
        list->setObjectName(QStringLiteral("Combo3(%1)").arg(row));
        list->setEditable(false);
        list->addItems(entries);
        list->setGeometry(TwipsRect(ListLeft, r.listTop, ListWidth, ListHeight));
        ApplyDisplayStyle(list);
        Combo3[row] = list;

        auto* label = new QLabel(QString::fromLatin1(r.caption), Body());
        label->setObjectName(QStringLiteral("Lab3(%1)").arg(r.labelIndex));
        label->setFont(ArialOf(LabelPoints));
        label->move(twipsToPixelsX(LabelLeft), twipsToPixelsY(r.labelTop));
        label->adjustSize();
        Lab3[row] = label;

        connect(list, &QComboBox::currentIndexChanged, this, [this, row] { Combo3_Click(row); });
    }

    // Fixed single border: the client area of the design plus the frame. Where the design's
    // font is missing a wider one stands in: when a label would come closer to the right
    // edge than the design lets it, the area widens so every label shows whole, with a
    // margin on the right as wide as the lists' on the left.
    int labelsRight = 0;
    for (const QLabel* label : Lab3)
        labelsRight = std::max(labelsRight, label->geometry().right() + 1);
    const int designWidth = twipsToPixelsX(ClientWidth);
    const int width = labelsRight + twipsToPixelsX(LabelRoomMin) <= designWidth
                          ? designWidth
                          : labelsRight + twipsToPixelsX(ListLeft);
    const QSize client(width, twipsToPixelsY(ClientHeight));
    Body()->setFixedSize(client);
    const QMargins frame = contentsMargins();
    setFixedSize(client + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
}

void frmMIDI::Form_Load()
{
    // No saved place: where the main window's area puts a new window.
    PlaceNew(pixelsToTwipsY(height()), pixelsToTwipsX(width()));
    for (int row = 0; row < MidiChanCount; ++row)
        Combo3[row]->setCurrentIndex(MidiChanTab[row]);
    Combo3[0]->setFocus();
}

void frmMIDI::Combo3_Change(int row)
{
    if (row < 0 || row >= MidiChanCount)
        return;
    const int index = Combo3[row]->currentIndex();
    if (index >= 0 && index < ChannelEntries)
        MidiChanTab[row] = index;
}

void frmMIDI::Combo3_Click(int row)
{
    Combo3_Change(row);
}

ChildWindow* NewFrmMIDI()
{
    return new frmMIDI;
}

} // namespace v40
