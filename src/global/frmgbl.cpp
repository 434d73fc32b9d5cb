#include "global/frmgbl.h"

#include "base/messages.h"
#include "base/winstate.h"
#include "files/filestate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "mainwin/windowsave.h"
#include "midi/displaystyle.h"
#include "midi/mididumps.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace v40 {

namespace {

constexpr int TextClose = 8;
constexpr int ErrReadOnly = 17;
constexpr int SaveChangesFile = 1;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

constexpr const char* NoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// A caption label of the design.
QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new MeasuredLabel(text, parent);
    return label;
}

// A small scale mark under or beside a slider.
QLabel* Mark(const char* text, Qt::Alignment align, QWidget* parent)
{
    auto* label = new MeasuredLabel(QLatin1String(text), parent);
    label->setAlignment(align);
    return label;
}

// Lays out `w` and everything in it, the innermost first.
void LayOutNow(QWidget* w)
{
    for (QObject* child : w->children())
        if (child->isWidgetType())
            LayOutNow(static_cast<QWidget*>(child));
    if (QLayout* layout = w->layout())
        layout->activate();
}

// A value label beside a slider, in the system's font.
QLabel* NewValueLabel(const QString& name, QWidget* parent, int width)
{
    auto* label = new ValueLabel(parent);
    label->setObjectName(name);
    ApplyDisplayPalette(label);
    label->setFont(QApplication::font(label));
    label->setMinimumWidth(width);
    return label;
}

QGroupBox* NewFrame(const char* name, const char* title, QWidget* parent)
{
    auto* box = new QGroupBox(QLatin1String(title), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

frmGbl::frmGbl(int winNo)
    : ChildWindow(winNo == 0 ? WinGblInstr : WinGblFile), TxWait([this] { DumpLeft(); }), winNo_(winNo)
{
    BuildControls();
}

// ---- Controls ----

// The widgets of the codec's controls, with their handlers. The lists and the value labels
// show the system's font, not the window's.

QComboBox* frmGbl::MakeList(GblControl c, QWidget* parent)
{
    // A long list (the 52 pedal functions) opens as a scrolling list of 16 entries.
    auto* box = new DisplayComboBox(parent, true);
    box->setObjectName(GblControlName(c));
    box->SetOwnFont(QApplication::font(box));
    box->addItems(GblListItems(c));
    box->setMaxVisibleItems(16);
    connect(box, &QComboBox::activated, this, [this, c] {
        if (c.array == GblArray::GblCombo1)
            GblCombo1_Change(c.index);
        else
            Combo3_Change(c.index);
    });
    return box;
}

QCheckBox* frmGbl::MakeCheck(GblControl c, const char* text, QWidget* parent)
{
    auto* box = new QCheckBox(QLatin1String(text), parent);
    box->setObjectName(GblControlName(c));
    connect(box, &QCheckBox::clicked, this, [this, c] {
        if (c.array == GblArray::GblCheck1)
            GblCheck1_Click(c.index);
        else
            Check3_Click();
    });
    return box;
}

QScrollBar* frmGbl::MakeSlider(GblControl c, Qt::Orientation o, QWidget* parent)
{
    // A vertical slider has its top end at +50: its up arrow, the trough above the thumb,
    // the up key and the wheel raise the value.
    QScrollBar* bar = o == Qt::Vertical ? new TopMaxScrollBar(GblSliderMin(c), GblSliderMax(c), parent)
                                        : new QScrollBar(o, parent);
    bar->setObjectName(GblControlName(c));
    bar->setRange(GblSliderMin(c), GblSliderMax(c));
    bar->setSingleStep(1);
    bar->setPageStep(10);
    if (o == Qt::Vertical)
        bar->setMinimumHeight(150);
    else
        bar->setMinimumWidth(150);
    connect(bar, &QScrollBar::valueChanged, this, [this, c] {
        switch (c.array) {
        case GblArray::GblHScroll1:
            GblHScroll1_Change(c.index);
            break;
        case GblArray::VScroll2:
            VScroll2_Change(c.index);
            break;
        default:
            HScroll3_Change(c.index);
            break;
        }
    });
    return bar;
}

QScrollBar* frmGbl::MakeSliderRows(QGridLayout* g, int row, const char* caption, GblControl c, QLabel*& lab,
                                   const char* labName, std::initializer_list<const char*> marks)
{
    // A slider with its value label above and its scale marks under it.
    QWidget* parent = g->parentWidget();
    g->addWidget(Caption(QLatin1String(caption), parent), row, 0);
    lab = NewValueLabel(QLatin1String(labName), parent, 44);
    g->addWidget(lab, row, 1, Qt::AlignLeft);
    QScrollBar* bar = MakeSlider(c, Qt::Horizontal, parent);
    g->addWidget(bar, row + 1, 0, 1, 2);
    auto* scale = new QHBoxLayout;
    const auto* m = marks.begin();
    scale->addWidget(Mark(m[0], Qt::AlignLeft, parent));
    if (marks.size() == 3)
        scale->addWidget(Mark(m[1], Qt::AlignHCenter, parent));
    scale->addWidget(Mark(m[marks.size() - 1], Qt::AlignRight, parent));
    g->addLayout(scale, row + 2, 0, 1, 2);
    return bar;
}

QComboBox* frmGbl::MakeListRow(QGridLayout* g, int row, const char* caption, GblControl c)
{
    QWidget* parent = g->parentWidget();
    g->addWidget(Caption(QLatin1String(caption), parent), row, 0);
    QComboBox* box = MakeList(c, parent);
    g->addWidget(box, row, 1);
    return box;
}

void frmGbl::BuildControls()
{
    QWidget* body = Body();
    body->setFont(ArialOf(8.25));
    SSTab1 = new QTabWidget(body);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    using A = GblArray;

    // ---- Page "General", built with the window ----
    auto* general = new QWidget;
    auto* generalRow = new QHBoxLayout(general);
    Frame[1] = NewFrame("Frame1", "General", general);
    Frame[2] = NewFrame("Frame2", "Midi In", general);
    Frame[3] = NewFrame("Frame3", "Scales", general);
    Frame[4] = NewFrame("Frame4", "Pedals", general);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(Frame[2]);
    rightColumn->addWidget(Frame[3]);
    rightColumn->addWidget(Frame[4]);
    rightColumn->addStretch(1);
    generalRow->addWidget(Frame[1], 0, Qt::AlignTop);
    generalRow->addLayout(rightColumn);

    auto* g1 = new QGridLayout(Frame[1]);
    GblHScroll1[0] =
        MakeSliderRows(g1, 0, "Master Tune", {A::GblHScroll1, 0}, GblLab1[1], "GblLab1(1)", {"-50", "0", "50"});
    g1->addWidget(Caption(QStringLiteral("Damper Polarity"), Frame[1]), 3, 0);
    auto* damper = new QWidget(Frame[1]);
    auto* damperRow = new QHBoxLayout(damper);
    damperRow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        GblOption1[i] = new QRadioButton(QLatin1String(i == 0 ? "+" : "-"), damper);
        GblOption1[i]->setObjectName(GblControlName({A::GblOption1, i}));
        connect(GblOption1[i], &QRadioButton::clicked, this, [this, i] { GblOption1_Click(i); });
        damperRow->addWidget(GblOption1[i]);
    }
    damperRow->addStretch(1);
    g1->addWidget(damper, 3, 1);
    GblCombo1[16] = MakeListRow(g1, 4, "JS x LOW", {A::GblCombo1, 16});
    GblCombo1[17] = MakeListRow(g1, 5, "JS x UP1", {A::GblCombo1, 17});
    GblCombo1[18] = MakeListRow(g1, 6, "JS x UP2", {A::GblCombo1, 18});
    GblCombo1[19] = MakeListRow(g1, 7, "Echo Back", {A::GblCombo1, 19});
    GblCombo1[2] = MakeListRow(g1, 8, "Velocity Curve", {A::GblCombo1, 2});
    GblCombo1[3] = MakeListRow(g1, 9, "After Touch Curve", {A::GblCombo1, 3});
    GblCombo1[5] = MakeListRow(g1, 10, "Chord Recognition", {A::GblCombo1, 5});
    GblCheck1[0] = MakeCheck({A::GblCheck1, 0}, "Auto Chord Scan", Frame[1]);
    GblCheck1[1] = MakeCheck({A::GblCheck1, 1}, "Transpose Lock", Frame[1]);
    GblCheck1[2] = MakeCheck({A::GblCheck1, 2}, "Voc/Gtr Lock", Frame[1]);
    for (int i = 0; i < 3; ++i)
        g1->addWidget(GblCheck1[i], 11 + i, 0, 1, 2);

    auto* g2 = new QGridLayout(Frame[2]);
    GblHScroll1[1] = MakeSliderRows(g2, 0, "Velocity", {A::GblHScroll1, 1}, GblLab1[13], "GblLab1(13)", {"0", "127"});
    GblCombo1[0] = MakeListRow(g2, 3, "Octave Upper", {A::GblCombo1, 0});
    GblCombo1[1] = MakeListRow(g2, 4, "Octave Lower", {A::GblCombo1, 1});

    auto* g3 = new QGridLayout(Frame[3]);
    GblCombo1[6] = MakeListRow(g3, 0, "Main Scale Type", {A::GblCombo1, 6});
    GblCombo1[8] = MakeListRow(g3, 1, "Main Scale Key", {A::GblCombo1, 8});
    GblCombo1[7] = MakeListRow(g3, 2, "Sub Scale Type", {A::GblCombo1, 7});
    GblCombo1[9] = MakeListRow(g3, 3, "Sub Scale Key", {A::GblCombo1, 9});

    auto* g4 = new QGridLayout(Frame[4]);
    GblCombo1[10] = MakeListRow(g4, 0, "Assignable Pedal", {A::GblCombo1, 10});
    const char* controllers[] = {"Ext. Controller A", "Ext. Controller B", "Ext. Controller C", "Ext. Controller D",
                                 "Ext. Controller E"};
    for (int i = 0; i < 5; ++i)
        GblCombo1[11 + i] = MakeListRow(g4, 1 + i, controllers[i], {A::GblCombo1, 11 + i});
    SSTab1->addTab(general, QStringLiteral("General"));

    // ---- The other pages, built when first shown or reached ----
    const auto lazyPage = [this](int page, const QString& title, LazyPage::Step make) {
        // The window is sized to its pages (PlaceControls): each records its size.
        auto* widget = new LazyPage(std::move(make), [this, page] { FillPage(page); },
                                    QStringLiteral("frmGbl page %1").arg(page));
        pages_[page] = widget;
        SSTab1->addTab(widget, title);
    };
    lazyPage(1, QStringLiteral("User Scale 1, 2"), [this] { MakeUserScalePage(0); });
    lazyPage(2, QStringLiteral("User Scale 3, 4"), [this] { MakeUserScalePage(1); });
    lazyPage(3, QStringLiteral("Harmony"), [this] { MakeHarmonyPage(); });
    VScroll2.SetPage(pages_[1], 0, 23);
    VScroll2.SetPage(pages_[2], 24, 47);
    Lab2.SetPage(pages_[1], 0, 23);
    Lab2.SetPage(pages_[2], 24, 47);
    Frame5.SetPage(pages_[1], 0, 1);
    Frame5.SetPage(pages_[2], 2, 3);
    Combo3.SetPage(pages_[3]);
    HScroll3.SetPage(pages_[3]);
    Lab3.SetPage(pages_[3]);

    // ---- The button column ----
    const auto button = [&](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, body);
        b->setObjectName(name);
        return b;
    };
    CommClose = button(QStringLiteral("CommClose"), QString());
    CommLoadGbl = button(QStringLiteral("CommLoadGbl"), QStringLiteral("Load"));
    CommGlobal = button(QStringLiteral("CommGlobal"), QStringLiteral("GLOBAL"));
    connect(CommClose, &QPushButton::clicked, this, [this] { CommClose_Click(); });
    connect(CommLoadGbl, &QPushButton::clicked, this, [this] { CommLoadGbl_Click(); });
    connect(CommGlobal, &QPushButton::clicked, this, [this] { CommGlobal_Click(); });
    for (int s = 0; s < 4; ++s) {
        CommResetUS[s] = button(QStringLiteral("CommResetUS(%1)").arg(s), QStringLiteral("Reset US%1").arg(s + 1));
        connect(CommResetUS[s], &QPushButton::clicked, this, [this, s] { CommResetUS_Click(s); });
    }
}

void frmGbl::MakeUserScalePage(int page)
{
    using A = GblArray;
    QWidget* widget = pages_[1 + page];
    auto* column = new QVBoxLayout(widget);
    for (int f = 2 * page; f < 2 * page + 2; ++f) {
        QGroupBox* frame = new QGroupBox(QStringLiteral("User Scale %1").arg(f + 1), widget);
        Frame5.Slot(f) = frame;
        frame->setObjectName(QStringLiteral("Frame5(%1)").arg(f));
        auto* g = new QGridLayout(frame);
        g->setHorizontalSpacing(4);
        auto* marks = new QVBoxLayout;
        marks->addWidget(Mark("50", Qt::AlignRight | Qt::AlignTop, frame));
        marks->addStretch(1);
        marks->addWidget(Mark("0", Qt::AlignRight | Qt::AlignVCenter, frame));
        marks->addStretch(1);
        marks->addWidget(Mark("-50", Qt::AlignRight | Qt::AlignBottom, frame));
        g->addLayout(marks, 1, 0);
        for (int n = 0; n < 12; ++n) {
            const int k = 12 * f + n;
            Lab2.Slot(k) = NewValueLabel(QStringLiteral("Lab2(%1)").arg(k), frame, 30);
            g->addWidget(Lab2.IfBuilt(k), 0, 1 + n);
            VScroll2.Slot(k) = static_cast<TopMaxScrollBar*>(MakeSlider({A::VScroll2, k}, Qt::Vertical, frame));
            g->addWidget(VScroll2.IfBuilt(k), 1, 1 + n, Qt::AlignHCenter);
            g->addWidget(Mark(NoteNames[n], Qt::AlignHCenter, frame), 2, 1 + n);
        }
        column->addWidget(frame);
    }
    column->addStretch(1);
}

void frmGbl::MakeHarmonyPage()
{
    using A = GblArray;
    QWidget* harmony = pages_[3];
    auto* harmonyColumn = new QVBoxLayout(harmony);
    Frame6 = NewFrame("Frame6", "Harmony", harmony);
    auto* g6 = new QGridLayout(Frame6);
    Combo3.Slot(0) = MakeListRow(g6, 0, "Octave", {A::Combo3, 0});
    HScroll3.Slot(0) =
        MakeSliderRows(g6, 1, "Range L(Arr)", {A::HScroll3, 0}, Lab3.Slot(5), "Lab3(5)", {"C-1", "G#8"});
    HScroll3.Slot(1) =
        MakeSliderRows(g6, 4, "Range H(Arr)", {A::HScroll3, 1}, Lab3.Slot(7), "Lab3(7)", {"B-1", "G9"});
    for (int i = 0; i < 2; ++i)
        HScroll3.IfBuilt(i)->setMinimumWidth(260);
    Combo3.Slot(1) = MakeListRow(g6, 7, "Channel (Arr)", {A::Combo3, 1});
    Combo3.Slot(2) = MakeListRow(g6, 8, "Track", {A::Combo3, 2});
    Combo3.Slot(3) = MakeListRow(g6, 9, "Channel (Song Play)", {A::Combo3, 3});
    Check3 = MakeCheck({A::Check3, 0}, "TG (Song Play)", Frame6);
    g6->addWidget(Check3, 10, 0, 1, 2);
    auto* harmonyRow = new QHBoxLayout;
    harmonyRow->addWidget(Frame6);
    harmonyRow->addStretch(1);
    harmonyColumn->addLayout(harmonyRow);
    harmonyColumn->addStretch(1);
}

int frmGbl::PageIndexOf(GblControl c)
{
    switch (c.array) {
    case GblArray::VScroll2: return c.index < 24 ? 1 : 2;
    case GblArray::Combo3:
    case GblArray::HScroll3:
    case GblArray::Check3: return 3;
    default: return 0;
    }
}

bool frmGbl::PageBuilt(int page) const
{
    return page == 0 || pages_[page]->Built();
}

void frmGbl::PlaceControls()
{
    // The pages at the top left corner, the buttons in a column to their right: 2 % of the
    // pages' width from them, one step (a button's height and 7.5 % of the pages' height)
    // apart, the first half a step from the top.
    const QSize tab = SSTab1->sizeHint();
    SSTab1->setGeometry(0, 0, tab.width(), tab.height());
    const int buttonHeight = CommClose->sizeHint().height();
    const int step = buttonHeight + tab.height() * 75 / 1000;
    const int left = tab.width() + 2 * tab.width() / 100;
    const int column = tab.width() * 19 / 100;
    const int width = std::max(column - 2 * (left - tab.width()), CommLoadGbl->sizeHint().width());
    QPushButton* buttons[] = {CommClose, CommLoadGbl, CommGlobal, CommResetUS[0], CommResetUS[1], CommResetUS[2],
                              CommResetUS[3]};
    int top = step / 2;
    for (QPushButton* b : buttons) {
        b->setGeometry(left, top, width, buttonHeight);
        top += step;
    }
    // The window: the pages and the button column (19 % of their width), with the frame.
    const QMargins frame = contentsMargins();
    natural_ = ToTwips(QSize(tab.width() + column + frame.left() + frame.right(),
                             tab.height() + frame.top() + frame.bottom()));
}

QWidget* frmGbl::ControlOf(GblControl c) const
{
    const auto at = [](const auto& array, int i) -> QWidget* {
        return i >= 0 && i < static_cast<int>(array.size()) ? array[i] : nullptr;
    };
    switch (c.array) {
    case GblArray::GblHScroll1: return at(GblHScroll1, c.index);
    case GblArray::GblOption1: return at(GblOption1, c.index);
    case GblArray::GblCombo1: return at(GblCombo1, c.index);
    case GblArray::GblCheck1: return at(GblCheck1, c.index);
    case GblArray::VScroll2: return at(VScroll2, c.index);
    case GblArray::Combo3: return at(Combo3, c.index);
    case GblArray::HScroll3: return at(HScroll3, c.index);
    case GblArray::Check3:
        pages_[3]->Build();
        return Check3;
    }
    return nullptr;
}

QLabel* frmGbl::ValueLabelOf(GblControl c) const
{
    switch (c.array) {
    case GblArray::GblHScroll1:
        return c.index == 0 ? GblLab1[1] : GblLab1[13];
    case GblArray::VScroll2:
        return c.index >= 0 && c.index < 48 ? Lab2[c.index] : nullptr;
    case GblArray::HScroll3:
        return c.index == 0 ? Lab3[5] : Lab3[7];
    default:
        return nullptr;
    }
}

int frmGbl::ValueOf(GblControl c) const
{
    QWidget* w = ControlOf(c);
    switch (GblTypeOf(c)) {
    case GblControlType::List:
        return static_cast<QComboBox*>(w)->currentIndex();
    case GblControlType::Slider:
        if (c.array == GblArray::VScroll2)
            return static_cast<TopMaxScrollBar*>(w)->Value();
        return static_cast<QScrollBar*>(w)->value();
    default:
        return static_cast<QAbstractButton*>(w)->isChecked() ? 1 : 0;
    }
}

void frmGbl::ShowValueLabel(GblControl c)
{
    if (QLabel* label = ValueLabelOf(c))
        label->setText(GblValueText(c, ValueOf(c)));
}

void frmGbl::SetControl(GblControl c, int value)
{
    QWidget* w = ControlOf(c);
    switch (GblTypeOf(c)) {
    case GblControlType::List:
        static_cast<QComboBox*>(w)->setCurrentIndex(value);
        if (c.array == GblArray::GblCombo1)
            GblCombo1_Change(c.index);
        else
            Combo3_Change(c.index);
        return;
    case GblControlType::Check:
        static_cast<QCheckBox*>(w)->setChecked(value != 0);
        if (c.array == GblArray::GblCheck1)
            GblCheck1_Click(c.index);
        else
            Check3_Click();
        return;
    case GblControlType::Option:
        // Selecting one button of the pair clears the other.
        if (value != 0) {
            static_cast<QRadioButton*>(w)->setChecked(true);
            GblOption1_Click(c.index);
        }
        return;
    case GblControlType::Slider:
        // The value label follows the scroll bar's valueChanged; shown here as well for a
        // value the bar already had.
        if (c.array == GblArray::VScroll2)
            static_cast<TopMaxScrollBar*>(w)->SetValue(value);
        else
            static_cast<QScrollBar*>(w)->setValue(value);
        ShowValueLabel(c);
        return;
    }
}

// ---- Filling and editing ----

void frmGbl::GblAggFrm()
{
    filled_ = true;
    for (int page = 0; page < static_cast<int>(pages_.size()); ++page)
        if (PageBuilt(page))
            FillPage(page);
}

void frmGbl::FillPage(int page)
{
    // A page built before the window's first fill is filled with the others.
    if (!filled_)
        return;
    const bool wasLoading = FormLoading;
    FormLoading = true;
    const GblBlock block = GblBlockOf(Tag, DocBodyPos);
    for (const GblControl c : GblControls())
        if (PageIndexOf(c) == page)
            SetControl(c, GblShow(block, c));
    FormLoading = wasLoading;
}

void frmGbl::Edit(GblControl c)
{
    if (FormLoading)
        return;
    QByteArray WinTag = Tag;
    GblBlock block = GblBlockOf(WinTag, DocBodyPos);
    GblWrite(block, c, ValueOf(c));
    GblBlockStore(WinTag, block, DocBodyPos);
    DocSetByte(WinTag, HdrDocModified, 1);
    Tag = WinTag;
    CommLoadGbl_Click();
}

void frmGbl::GblCombo1_Change(int Index)
{
    Edit({GblArray::GblCombo1, Index});
}

void frmGbl::GblCheck1_Click(int Index)
{
    Edit({GblArray::GblCheck1, Index});
}

void frmGbl::GblOption1_Click(int Index)
{
    Edit({GblArray::GblOption1, Index});
}

void frmGbl::GblHScroll1_Change(int Index)
{
    ShowValueLabel({GblArray::GblHScroll1, Index});
    Edit({GblArray::GblHScroll1, Index});
}

void frmGbl::VScroll2_Change(int Index)
{
    ShowValueLabel({GblArray::VScroll2, Index});
    Edit({GblArray::VScroll2, Index});
}

void frmGbl::Combo3_Change(int Index)
{
    Edit({GblArray::Combo3, Index});
}

void frmGbl::HScroll3_Change(int Index)
{
    ShowValueLabel({GblArray::HScroll3, Index});
    Edit({GblArray::HScroll3, Index});
}

void frmGbl::Check3_Click()
{
    Edit({GblArray::Check3, 0});
}

void frmGbl::CommResetUS_Click(int Index)
{
    if (Index < 0 || Index > 3)
        return;
    // The sliders are set while FormLoading holds their handlers back; the block goes out
    // once. The document's changed mark stays as it was.
    QByteArray WinTag = Tag;
    FormLoading = true;
    GblBlock block = GblBlockOf(WinTag, DocBodyPos);
    // A page not built yet shows the reset scale from the document when it is built.
    for (int k = 12 * Index; k < 12 * Index + 12; ++k)
        if (PageBuilt(PageIndexOf({GblArray::VScroll2, k})))
            SetControl({GblArray::VScroll2, k}, 0);
    GblResetUserScale(block, Index);
    GblBlockStore(WinTag, block, DocBodyPos);
    Tag = WinTag;
    FormLoading = false;
    CommLoadGbl_Click();
}

void frmGbl::CommLoadGbl_Click()
{
    if (FormLoading)
        return;
    MidiLogOn = true;
    TxWait.Starting();
    // An image that did not go (no output open, a failed send) is not the instrument's.
    if (!TxGblDump(Tag))
        return;
    sentImage_ = bytes::mid(Tag, DocBodyPos, GblDocImageLen);
    if (!TxWait.Leaving(0))
        DumpLeft();
}

void frmGbl::DumpLeft()
{
    // The image sent last is the instrument's once its dump has left whole: the instrument
    // window opens with it from then on and the settings file keeps it. A failure (shown by
    // the wait) records nothing.
    if (!TxWait.LeftWhole())
        return;
    GblDataPresent = 1;
    GblText = sentImage_;
    frmMain::SetItemEnabled("mnuGlobalParam", true);
}

void frmGbl::CommGlobal_Click()
{
    TxModeGbl();
    WatchSentData();
}

void frmGbl::CommClose_Click()
{
    close();
}

// ---- Opening and closing ----

void frmGbl::Form_Load()
{
    PlaceControls();
    PlaceNew(natural_.height(), natural_.width());
    for (const int kind : {WinGblInstr, WinGblFile}) {
        KindSizeTab[kind].Height = ClampToInt16(natural_.height());
        KindSizeTab[kind].Width = ClampToInt16(natural_.width());
    }

    // The instrument's window is never read only: it has no file to protect.
    const bool readOnly = winNo_ != 0 && OpenReadOnly != 0;
    GblDocRec& row = GblDocTab[winNo_];
    QString path;
    if (winNo_ != 0) {
        path = GblFileDir + QLatin1Char('/') + GblFileName;
        row.Path = DocRowPathField(path);
    }
    row.State = 1;
    row.ReadOnly = readOnly ? 1 : 0;

    const QByteArray doc = WinDocGbl(Kind(), winNo_ == 0 ? GblText : GblFileBuf, PathToNative(path), winNo_, readOnly);
    Tag = doc;
    GblAggFrm();
    // After the fill the document is the image read, unchanged.
    Tag = doc;
    DocSetByte(Tag, HdrDocModified, 0);

    CommClose->setText(LangText(TextClose));
    setWindowTitle(WinCaptionMake(Tag));
    SSTab1->setCurrentIndex(0);
    // The pages laid out now with their values, deepest first: showing the window then finds
    // every layout done. A layout done while showing has the ones around it done again after
    // the window's first paint, which paints it twice.
    LayOutNow(SSTab1);
}

void frmGbl::Form_Resize()
{
    GblSlot = winNo_;
    // Smaller than the size the load computed, never larger (both kinds by kind 14's size).
    const WinSizeRec size = KindSizeTab[WinGblInstr];
    if (!isMinimized() && !isMaximized() && size.Width > 0) {
        const int height = std::min(HeightTwips(), static_cast<int>(size.Height));
        const int width = std::min(WidthTwips(), static_cast<int>(size.Width));
        if (height != HeightTwips() || width != WidthTwips())
            SetGeometryTwips(TopTwips(), LeftTwips(), height, width);
    }
    if (winNo_ == 0) {
        WinLayout[WinGblInstr].Height = ClampToInt16(HeightTwips());
        WinLayout[WinGblInstr].Width = ClampToInt16(WidthTwips());
    }
    if (const int state = RowState(); state != 0)
        GblDocTab[winNo_].State = static_cast<uint8_t>(state);
    ChildWindow::Form_Resize();
}

bool frmGbl::Form_QueryUnload()
{
    // The instrument's window keeps nothing to save: its image is what was last sent.
    if (winNo_ == 0 || DocByte(Tag, HdrDocModified) == 0)
        return true;
    const int answer = MsgSaveChanges(SaveChangesFile, windowTitle());
    if (answer == AnswerNo)
        return true;
    if (answer == AnswerYes) {
        if (DocByte(Tag, HdrReadOnly) == 1) {
            ErrMsg(ErrReadOnly, WinCaptionMake(Tag));
            return true;
        }
        // A save that did not write the file keeps the window open with its changes.
        if (DocSave(*this) == 0)
            return true;
    }
    Closing = false;
    return false;
}

void frmGbl::Form_Unload()
{
    // A dump still leaving is not known to arrive whole: its image is not recorded.
    TxWait.Stop();
    GblSlot = winNo_;
    GblDocTab[winNo_].State = 0;
    if (winNo_ == 0) {
        frmMain::SetItemEnabled("mnuGlobalParam", true);
        WinLayout[WinGblInstr].Top = ClampToInt16(TopTwips());
        WinLayout[WinGblInstr].Left = ClampToInt16(LeftTwips());
    } else {
        frmMain::SetItemEnabled("mnuApriGbl", true);
    }
}

ChildWindow* NewFrmGbl()
{
    return new frmGbl(std::clamp(GblSlot, 0, DocSlotCount));
}

} // namespace v40
