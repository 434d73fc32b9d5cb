#include "arrangements/frmeditarr.h"

#include "arrangements/arredit.h"
#include "arrangements/arreditmap.h"
#include "arrangements/arrlist.h"
#include "arrangements/frmarru.h"
#include "base/arrpick.h"
#include "base/messages.h"
#include "files/arrrecord.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/windesign.h"
#include "midi/displaystyle.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTabWidget>

namespace v40 {

namespace {

constexpr int ErrReadOnly = 17;
constexpr int SaveChangesArr = 2;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;
constexpr int Effect1OnOff = 7;
constexpr int Effect2OnOff = 9;

// The design, in twips.
constexpr int TabWidth = 9108;
constexpr int TabHeight = 5496;
constexpr int TabStripTop = 288; // frames stand below the tab strip
constexpr int TrackFrameWidth = 2928;
constexpr int TrackFrameHeight = 2472;
constexpr double FontPoints = 8.25;

// Colours of the M and S buttons: face, mute, solo.
const QColor ButtonColours[] = {QColor(0xC0, 0xC0, 0xC0), QColor(0xFF, 0x00, 0x00), QColor(0x00, 0xFF, 0x00)};

struct FramePlace {
    const char* name = nullptr;
    const char* caption = nullptr;
    int page;
    int left;
    int top;
    int width;
    int height;
};

// General, Frame5, Frame1, Frame2, then the nine tracks in track order.
const FramePlace FramePlaces[13] = {
    {"General", "General", 0, 96, 288, 5076, 2544},
    {"Frame5", "Ensemble", 0, 5232, 288, 1980, 1152},
    {"Frame1", "Effects 1,2, On/Off", 0, 5232, 1464, 1980, 1368},
    {"Frame2", "Switches", 0, 7272, 288, 1692, 2556},
    {"Drum", "Drum", 0, 96, 2880, TrackFrameWidth, TrackFrameHeight},
    {"Percussion", "Percussion", 0, 3072, 2880, TrackFrameWidth, TrackFrameHeight},
    {"FrBass", "Bass", 0, 6048, 2880, TrackFrameWidth, TrackFrameHeight},
    {"FrAcc1", "ACC1", 1, 96, 336, TrackFrameWidth, TrackFrameHeight},
    {"FrACC2", "ACC2", 1, 3072, 336, TrackFrameWidth, TrackFrameHeight},
    {"FrACC3", "ACC3", 1, 6048, 336, TrackFrameWidth, TrackFrameHeight},
    {"UPPER1", "UPPER1", 1, 96, 2880, TrackFrameWidth, TrackFrameHeight},
    {"UPPER2", "UPPER2", 1, 3072, 2880, TrackFrameWidth, TrackFrameHeight},
    {"LOWER", "LOWER", 1, 6048, 2880, TrackFrameWidth, TrackFrameHeight},
};
constexpr int FirstTrackFrame = 4;
constexpr int FirstTrackOfSecondPage = 3; // ACC1

void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(ToPixels(QRect(left, top, width, height)));
}

// A caption the code rewrites: a label of its own, its text wrapped in its rectangle.
QLabel* caption(QWidget* parent, const QString& text, int left, int top, int width, int height)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    place(label, left, top, width, height);
    return label;
}

// A caption the code never changes: the frame draws it.
void caption(CaptionFrame* frame, const QString& text, int left, int top)
{
    frame->AddCaption(text, ToPixels(QRect(left, top, 1, 1)).topLeft());
}

QString indexed(const char* name, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

// An editable list box without a completer (typing picks an entry: TypeAhead); it takes the
// font of its frame. A box made editable builds a completer over its entries, most of the
// cost of a box, unless its line edit comes with one: the edit brings an empty stand-in that
// every box borrows and gives back at once. The entries go in before the edit: the edit lays
// out the first entry's text once, where it would lay out an empty text and then the entry.
QComboBox* comboBox(QWidget* parent, const QString& name, const QStringList& entries)
{
    static QPointer<QCompleter> standIn;
    if (!standIn)
        standIn = new QCompleter(QCoreApplication::instance());
    auto* box = new DisplayComboBox(parent);
    box->setObjectName(name);
    box->addItems(entries);
    auto* edit = new QLineEdit(box); // its colours are the box's
    edit->setCompleter(standIn);
    box->setLineEdit(edit);
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(16);
    return box;
}

QScrollBar* scrollBar(QWidget* parent, const QString& name, ArrEditRange range, int page)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(range.first, range.last); // the first value stands at the left
    bar->setSingleStep(1);
    bar->setPageStep(page);
    return bar;
}

// The vertical sliders have their first, largest value at the top: their arrows, trough,
// keys and wheel move the thumb toward where the user points, and up raises the value.
TopMaxScrollBar* topMaxBar(QWidget* parent, const QString& name, ArrEditRange range, int page)
{
    auto* bar = new TopMaxScrollBar(std::min(range.first, range.last), std::max(range.first, range.last), parent);
    bar->setObjectName(name);
    bar->setSingleStep(1);
    bar->setPageStep(page);
    return bar;
}

ValueLabel* valueLabel(QWidget* parent, const QString& name)
{
    auto* label = new ValueLabel(parent);
    label->setObjectName(name);
    ApplyDisplayPalette(label);
    return label;
}

QLineEdit* textBox(QWidget* parent, const QString& name, bool centred)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFont(ArialOf(FontPoints));
    box->setReadOnly(true);
    if (centred)
        box->setAlignment(Qt::AlignCenter);
    ApplyDisplayPalette(box);
    return box;
}

} // namespace

frmEditArr::frmEditArr() : ChildWindow(WinEditArr)
{
    BuildControls();
}

frmEditArr::~frmEditArr()
{
    // A window deleted without its unload (its main window deleted) leaves no operation
    // behind that would reach it.
    if (Loaded() && !Unloaded()) {
        ArrEditOpen = false;
        PickStyle = PickPrg = false;
        ArrPartSel.fill(0);
        ArrEditor = ArrEditorOps{ArrEditor.show, {}, {}, {}, {}, {}, {}};
    }
}

// ---- The design ----

void frmEditArr::BuildControls()
{
    QWidget* body = Body();
    SSTab1 = new QTabWidget(body);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // The design's font, which the controls on the pages take from the tabs (the picked
    // fields, under a style sheet of their own, are given it).
    SSTab1->setFont(ArialOf(FontPoints));
    place(SSTab1, 0, 0, TabWidth, TabHeight);
    // The first page is built with the window, the second when it is first shown or reached.
    auto* first = new QWidget;
    second_ = new LazyPage([this] { BuildSecondPage(); }, [this] { FillSecondPage(); });
    SSTab1->addTab(first, QStringLiteral("General, Drum, Percussion, Bass"));
    SSTab1->addTab(second_, QStringLiteral("ACC1,2,3, UPPER1, UPPER2, LOWER"));
    for (int t = FirstTrackOfSecondPage; t < ArrTrackCount; ++t) {
        Text1.SetPage(second_, 2 + 2 * t, 3 + 2 * t);
        Combo2.SetPage(second_, ArrEditTrackCombos * t, ArrEditTrackCombos * t + ArrEditTrackCombos - 1);
        VScroll1.SetPage(second_, 1 + 2 * t, 2 + 2 * t);
        Label2.SetPage(second_, 1 + 2 * t, 2 + 2 * t);
        CommM.SetPage(second_, t, t);
        CommS.SetPage(second_, t, t);
        Frames.SetPage(second_, FirstTrackFrame + t, FirstTrackFrame + t);
    }

    for (int f = 0; f < FirstTrackFrame + FirstTrackOfSecondPage; ++f)
        MakeFrame(f, first);

    // General: four rows of fields, the tempo slider at the right of the first three.
    CaptionFrame* g = Frames[0];
    caption(g, QStringLiteral("Arrangement"), 90, 240);
    Text1.Slot(0) = textBox(g, indexed("Text1", 0), false);
    Text1[0]->setReadOnly(false);
    Text1[0]->setMaxLength(16);
    // The name is 8-bit text in the file: only characters of Latin-1 can be typed.
    Text1[0]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x{20}-\\x{7E}\\x{A0}-\\x{FF}]*")), Text1[0]));
    place(Text1[0], 90, 450, 1800, 285);
    StyleLabel = caption(g, QStringLiteral("Style"), 1980, 240, 1800, 210);
    StyleLabel->setObjectName(QStringLiteral("Label(1)"));
    Text1.Slot(1) = textBox(g, indexed("Text1", 1), false);
    place(Text1[1], 1980, 450, 1800, 285);
    caption(g, QStringLiteral("Tempo"), 4020, 240);
    Label1[0] = valueLabel(g, indexed("Label1", 0));
    place(Label1[0], 3960, 465, 540, 255);
    VScroll1.Slot(0) = topMaxBar(g, indexed("VScroll1", 0), ArrEditVScrollRange(0), 10);
    place(VScroll1[0], 4650, 240, 255, 1590);

    const auto combo1 = [&](int i, const QString& label, int left, int labelTop, int width) {
        caption(g, label, left, labelTop);
        Combo1[i] = comboBox(g, indexed("Combo1", i), ArrEditCombo1Entries(i));
        place(Combo1[i], left, labelTop + 210, width, 300);
    };
    // Keyboard Assign is wide enough for its widest entry, "M. DRUMS", with room to spare
    // (the three boxes beside it stand further right to make the room).
    combo1(0, QStringLiteral("Keyboard Assign"), 90, 765, 1380);
    combo1(1, QStringLiteral("Fill 1"), 1560, 765, 900);
    combo1(2, QStringLiteral("Fill 2"), 2550, 765, 900);
    combo1(3, QStringLiteral("Init. Var."), 3540, 765, 600);
    caption(g, QStringLiteral("Split Point"), 90, 1320);
    HScroll1[0] = scrollBar(g, indexed("HScroll1", 0), ArrEditHScrollRange(0), 12);
    place(HScroll1[0], 90, 1545, 1980, 255);
    Label1[3] = valueLabel(g, indexed("Label1", 3));
    place(Label1[3], 2130, 1545, 540, 255);
    combo1(4, QStringLiteral("Transpose"), 2850, 1320, 840);
    combo1(5, QStringLiteral("DDrumMap"), 90, 1875, 870);
    HScroll1[1] = scrollBar(g, indexed("HScroll1", 1), ArrEditHScrollRange(1), 1);
    place(HScroll1[1], 1005, 2100, 720, 255);
    Label1[4] = valueLabel(g, indexed("Label1", 4));
    place(Label1[4], 1770, 2100, 360, 255);
    combo1(6, QStringLiteral("Kick Designation"), 2220, 1875, 660);
    combo1(7, QStringLiteral("Snare Designation"), 3540, 1875, 660);

    // Ensemble.
    CaptionFrame* e = Frames[1];
    caption(e, QStringLiteral("Type"), 90, 240);
    Combo1[8] = comboBox(e, indexed("Combo1", 8), ArrEditCombo1Entries(8));
    place(Combo1[8], 90, 450, 1230, 300);
    Check1[9] = new QCheckBox(QStringLiteral("Sw"), e);
    place(Check1[9], 1410, 472, 540, 255);
    caption(e, QStringLiteral("ManDrumKit"), 90, 840);
    Combo1[9] = comboBox(e, indexed("Combo1", 9), ArrEditCombo1Entries(9));
    place(Combo1[9], 1050, 810, 840, 300);

    // Effects. Each box takes the room of its frame beside its "On" button, which is as narrow
    // as its captions "On" and "Off" allow: the longest effect names are wider than the frame
    // holds there, and its open list shows them whole.
    CaptionFrame* fx = Frames[2];
    for (int i = 0; i < 2; ++i) {
        const int top = 240 + 540 * i;
        EffLab1[i] = caption(fx, QStringLiteral("Effect %1").arg(i + 1), 90, top, 1800, 210);
        EffLab1[i]->setObjectName(indexed("EffLab1", i));
        EffLab1[i]->setWordWrap(false);
        EffCombo[i] = comboBox(fx, indexed("EffCombo", i), ArrEditEffectEntries());
        place(EffCombo[i], 90, top + 210, 1410, 300);
        EffComm[i] = new QPushButton(QStringLiteral("On"), fx);
        EffComm[i]->setObjectName(indexed("EffComm", i));
        place(EffComm[i], 1560, top + 210, 330, 300);
    }

    // Switches.
    static const char* const switches[9] = {"Dynamic Velocity", "Tempo Lock", "KBD1 Damp En", "KBD2 Damp En",
                                            "Chord Scan Low", "Chord Scan High", "Bass Inversion", "Chord Hold",
                                            "Chord Latch"};
    for (int k = 0; k < 9; ++k) {
        Check1[k] = new QCheckBox(QLatin1String(switches[k]), Frames[3]);
        place(Check1[k], 90, 270 + 250 * k, 1560, 255);
    }
    for (int k = 0; k < ArrEditCheck1Count; ++k)
        Check1[k]->setObjectName(indexed("Check1", k));

    for (int t = 0; t < FirstTrackOfSecondPage; ++t)
        BuildTrackFrame(Frames.IfBuilt(FirstTrackFrame + t), t);

    // The handlers: each on exactly one signal.
    for (int i = 0; i < 2; ++i)
        Text1.IfBuilt(i)->installEventFilter(this);
    connect(Text1.IfBuilt(0), &QLineEdit::textChanged, this, [this] { Text1_Change(0); });
    for (int i = 0; i < ArrEditCombo1Count; ++i) {
        connect(Combo1[i], &QComboBox::currentIndexChanged, this, [this, i] { Combo1_Click(i); });
        connect(Combo1[i]->lineEdit(), &QLineEdit::textEdited, this, [this, i] { Combo1_Change(i); });
    }
    for (int i = 0; i < ArrEditCheck1Count; ++i)
        connect(Check1[i], &QCheckBox::toggled, this, [this, i] { Check1_Click(i); });
    for (int i = 0; i < 2; ++i) {
        connect(HScroll1[i], &QScrollBar::valueChanged, this, [this, i] { HScroll1_Change(i); });
        connect(EffCombo[i], &QComboBox::currentIndexChanged, this, [this, i] { EffCombo_Click(i); });
        connect(EffCombo[i]->lineEdit(), &QLineEdit::textEdited, this, [this, i] { TypeAhead(EffCombo[i]); });
        connect(EffComm[i], &QPushButton::clicked, this, [this, i] { EffComm_Click(i); });
    }
    connect(VScroll1.IfBuilt(0), &QScrollBar::valueChanged, this, [this] { VScroll1_Change(0); });
    for (int t = 0; t < FirstTrackOfSecondPage; ++t)
        ConnectTrack(t);
}

void frmEditArr::MakeFrame(int f, QWidget* page)
{
    const FramePlace& p = FramePlaces[f];
    auto* frame = new CaptionFrame(QLatin1String(p.caption), page);
    frame->setObjectName(QLatin1String(p.name));
    place(frame, p.left, p.top - TabStripTop, p.width, p.height);
    frame->installEventFilter(this);
    Frames.Slot(f) = frame;
}

void frmEditArr::BuildSecondPage()
{
    for (int t = FirstTrackOfSecondPage; t < ArrTrackCount; ++t) {
        MakeFrame(FirstTrackFrame + t, second_);
        BuildTrackFrame(Frames.IfBuilt(FirstTrackFrame + t), t);
        ConnectTrack(t);
    }
}

void frmEditArr::FillSecondPage()
{
    // A page built before the window's first fill is filled with the other.
    if (!filled_)
        return;
    const bool wasFilling = ArrEditFilling;
    ArrEditFilling = true;
    const ArrEditView v = ArrEditFillView(ArrEditBuf);
    for (int t = FirstTrackOfSecondPage; t < ArrTrackCount; ++t)
        FillTrack(v.tracks[t], t);
    ArrEditFilling = wasFilling;
}

void frmEditArr::ConnectTrack(int t)
{
    for (int i = 2 + 2 * t; i <= 3 + 2 * t; ++i)
        Text1.IfBuilt(i)->installEventFilter(this);
    for (int i = ArrEditTrackCombos * t; i < ArrEditTrackCombos * (t + 1); ++i) {
        connect(Combo2.IfBuilt(i), &QComboBox::currentIndexChanged, this, [this, i] { Combo2_Click(i); });
        connect(Combo2.IfBuilt(i)->lineEdit(), &QLineEdit::textEdited, this, [this, i] { Combo2_Change(i); });
    }
    for (int i = 1 + 2 * t; i <= 2 + 2 * t; ++i)
        connect(VScroll1.IfBuilt(i), &QScrollBar::valueChanged, this, [this, i] { VScroll1_Change(i); });
    connect(CommM.IfBuilt(t), &QPushButton::clicked, this, [this, t] { CommM_Click(t); });
    connect(CommS.IfBuilt(t), &QPushButton::clicked, this, [this, t] { CommS_Click(t); });
}

void frmEditArr::BuildTrackFrame(CaptionFrame* frame, int t)
{
    caption(frame, QStringLiteral("Program"), 90, 240);
    Text1.Slot(2 + 2 * t) = textBox(frame, indexed("Text1", 2 + 2 * t), false);
    place(Text1.IfBuilt(2 + 2 * t), 90, 450, 1440, 285);
    caption(frame, QStringLiteral("Bank"), 1590, 240);
    Text1.Slot(3 + 2 * t) = textBox(frame, indexed("Text1", 3 + 2 * t), true);
    place(Text1.IfBuilt(3 + 2 * t), 1590, 450, 660, 285);
    const auto button = [&](PageArray<FlatButton*, 9>& buttons, bool solo, const char* name, const char* text,
                            int left) {
        auto* b = new FlatButton(QLatin1String(text), frame);
        b->setObjectName(indexed(name, t));
        place(b, left, 435, 285, 315);
        buttons.Slot(t) = b;
        PaintButton(b, buttonColours_[solo ? 1 : 0][t]);
    };
    button(CommM, false, "CommM", "M", 2310);
    button(CommS, true, "CommS", "S", 2610);

    const int vol = 1 + 2 * t;
    const int pan = 2 + 2 * t;
    caption(frame, QStringLiteral("VOL"), 120, 810);
    Label2.Slot(vol) = valueLabel(frame, indexed("Label2", vol));
    place(Label2.IfBuilt(vol), 60, 1035, 420, 255);
    VScroll1.Slot(vol) = topMaxBar(frame, indexed("VScroll1", vol), ArrEditVScrollRange(vol), 10);
    place(VScroll1.IfBuilt(vol), 142, 1320, 255, 1080);
    caption(frame, QStringLiteral("PAN"), 570, 810);
    Label2.Slot(pan) = valueLabel(frame, indexed("Label2", pan));
    place(Label2.IfBuilt(pan), 510, 1035, 420, 255);
    VScroll1.Slot(pan) = topMaxBar(frame, indexed("VScroll1", pan), ArrEditVScrollRange(pan), 4);
    place(VScroll1.IfBuilt(pan), 592, 1320, 255, 1080);

    static const char* const labels[ArrEditTrackCombos] = {"C Send L", "D Send L", "Octave",
                                                           "Out Status1", "Out Status2", "W-Around"};
    for (int k = 0; k < ArrEditTrackCombos; ++k) {
        const int left = k < 3 ? 1020 : 1950;
        const int top = 810 + 540 * (k % 3);
        caption(frame, QLatin1String(labels[k]), left, top);
        const int i = ArrEditTrackCombos * t + k;
        Combo2.Slot(i) = comboBox(frame, indexed("Combo2", i), ArrEditCombo2Entries(k));
        place(Combo2.IfBuilt(i), left, top + 210, k < 3 ? 840 : 900, 300);
    }
}

QSize frmEditArr::NaturalSizeTwips() const
{
    return natural_;
}

// ---- Opening and closing ----

void frmEditArr::Form_Load()
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // The tab control's size and the window's frame.
    const QMargins frame = contentsMargins();
    natural_ = ToTwips(QSize(SSTab1->width() + frame.left() + frame.right(),
                             SSTab1->y() + SSTab1->height() + frame.top() + frame.bottom()));
    LayoutLoad();
    PickStyle = PickPrg = false;
    ArrPartSel.fill(0);
    ArrEditOpen = true;
    ArrEditChanged = false;
    RegisterOps();
    ArrEditFill();
}

void frmEditArr::RegisterOps()
{
    ArrEditor.fill = [this] { ArrEditFill(); };
    ArrEditor.store = [this] { return ArrEditStore(); };
    ArrEditor.close = [this] { return close(); };
    ArrEditor.caption = [this] { return windowTitle(); };
    ArrEditor.fieldText = [this](int i, const QString& text) {
        if (i >= 0 && i < ArrEditText1Count)
            Text1[i]->setText(text);
    };
    ArrEditor.styleLabel = [this](const QString& text) { StyleLabel->setText(text); };
}

void frmEditArr::Form_Resize()
{
    LayoutResize();
    ChildWindow::Form_Resize();
}

bool frmEditArr::Form_QueryUnload()
{
    if (!ArrEditChanged)
        return true;
    const int answer = MsgSaveChanges(SaveChangesArr, windowTitle());
    if (answer != AnswerYes && answer != AnswerNo) {
        Closing = false;
        return false;
    }
    if (answer == AnswerYes)
        ArrEditStore(); // a read-only source says so and the editor closes all the same
    return true;
}

void frmEditArr::Form_Unload()
{
    PickStyle = PickPrg = false;
    ArrPartSel.fill(0);
    ArrEditOpen = false;
    LayoutUnload();
    WinLayout[WinEditArr].State = 0;
    // Only the way in stays: the next Edit creates the window again.
    ArrEditor = ArrEditorOps{ArrEditor.show, {}, {}, {}, {}, {}, {}};
}

// ---- The buffer ----

void frmEditArr::ArrEditFill()
{
    ArrEditFilling = true;
    filled_ = true;
    const ArrEditView v = ArrEditFillView(ArrEditBuf);
    setWindowTitle(v.caption);
    // A name that differs from the one shown rewrites the caption with the whole name.
    Text1[0]->setText(v.name);
    Text1[1]->setText(v.style);
    StyleLabel->setText(v.styleLabel);
    for (int i = 0; i < ArrEditCombo1Count; ++i)
        Combo1[i]->setCurrentIndex(v.combo1[i]);
    for (int i = 0; i < ArrEditCheck1Count; ++i)
        Check1[i]->setChecked(v.check1[i]);
    VScroll1[0]->SetValue(v.tempo);
    Label1[0]->setText(v.tempoLabel);
    HScroll1[0]->setValue(v.split);
    Label1[3]->setText(v.splitLabel);
    HScroll1[1]->setValue(v.drumMap);
    Label1[4]->setText(v.drumMapLabel);
    for (int i = 0; i < 2; ++i) {
        EffCombo[i]->setCurrentIndex(v.effect[i]);
        EffLab1[i]->setText(v.effectLabel[i]);
    }
    // The tracks of the second page while it is not built show the buffer when it is.
    const int tracks = second_->Built() ? ArrTrackCount : FirstTrackOfSecondPage;
    for (int t = 0; t < tracks; ++t)
        FillTrack(v.tracks[t], t);
    ArrEditFilling = false;
    ArrEditChanged = false;
}

void frmEditArr::FillTrack(const ArrEditTrackView& tv, int t)
{
    Text1[2 + 2 * t]->setText(tv.program);
    Text1[3 + 2 * t]->setText(tv.bank);
    VScroll1[1 + 2 * t]->SetValue(tv.volume);
    Label2[1 + 2 * t]->setText(tv.volumeLabel);
    VScroll1[2 + 2 * t]->SetValue(tv.pan);
    Label2[2 + 2 * t]->setText(tv.panLabel);
    for (int k = 0; k < ArrEditTrackCombos; ++k)
        Combo2[ArrEditTrackCombos * t + k]->setCurrentIndex(tv.combo[k]);
}

int frmEditArr::ArrEditStore()
{
    const int w = DocByte(ArrEditBuf, ArrEditBufWinNoPos);
    if (w < 1 || w > DocUserSlot || !ChildOpen(FrmArrUInst[w]))
        return 1;
    auto* source = qobject_cast<frmArrU*>(FrmArrUInst[w].data());
    if (!source)
        return 1;
    QByteArray doc = source->Tag;
    if (DocByte(doc, HdrReadOnly) == 1) {
        ErrMsg(ErrReadOnly, windowTitle());
        return 1;
    }
    if (!ArrEditStoreInto(doc, ArrEditBuf))
        return 1;
    source->Tag = doc;
    ArrEditChanged = false;
    // The row and the style box show the stored record.
    const int n = DocByte(ArrEditBuf, ArrEditBufIndexPos);
    if (QListWidgetItem* row = source->List1->item(n))
        row->setText(QString::fromLatin1(ArrRowText(n, ArrDocRecord(doc, n))));
    source->StyComboFill(doc);
    return 0;
}

void frmEditArr::ArrEditNoteName(int note)
{
    Label1[3]->setText(v40::ArrEditNoteName(note));
}

// ---- Edits ----

QLabel* frmEditArr::ValueLabelOf(ArrEditCtl ctl, int index) const
{
    switch (ctl) {
    case ArrEditCtl::VScroll1:
        return index == 0 ? static_cast<QLabel*>(Label1[0]) : Label2[index];
    case ArrEditCtl::HScroll1:
        return index == 0 ? Label1[3] : Label1[4];
    case ArrEditCtl::EffCombo:
        return EffLab1[index];
    default:
        return nullptr;
    }
}

void frmEditArr::Edit(ArrEditCtl ctl, int index, int value)
{
    if (ArrEditFilling)
        return;
    ArrEditPartDeselect();
    ArrEditChanged = true;
    const ArrEditEdit e = ArrEditMap(ctl, index, value, ArrEditBuf, Combo1[ArrEditVariationCombo]->currentIndex());
    if (e.pos > 0)
        DocSetByte(ArrEditBuf, e.pos, e.byte);
    if (e.param >= 0) {
        TxArrParam(e.param, e.value, e.negFlag);
        WatchSentData();
    }
    if (!e.label.isEmpty())
        if (QLabel* label = ValueLabelOf(ctl, index))
            label->setText(e.label);
}

void frmEditArr::Combo1_Click(int index)
{
    const int entry = Combo1[index]->currentIndex();
    if (ArrEditFilling || entry < 0)
        return;
    if (index != ArrEditVariationCombo) {
        Edit(ArrEditCtl::Combo1, index, entry);
        return;
    }
    // The variation selector shows that variation's drum map and changes no byte.
    ArrEditPartDeselect();
    ArrEditChanged = true;
    const int map = DocByte(ArrEditBuf, 30 + entry);
    ArrEditFilling = true;
    HScroll1[1]->setValue(map);
    ArrEditFilling = false;
    Label1[4]->setText(QString::number(map));
}

void frmEditArr::Combo2_Click(int index)
{
    const int entry = Combo2[index]->currentIndex();
    if (entry >= 0)
        Edit(ArrEditCtl::Combo2, index, entry);
}

void frmEditArr::Check1_Click(int index)
{
    Edit(ArrEditCtl::Check1, index, Check1[index]->isChecked() ? 1 : 0);
}

void frmEditArr::HScroll1_Change(int index)
{
    const int value = HScroll1[index]->value();
    Edit(ArrEditCtl::HScroll1, index, value);
    // The on-screen keyboard's split follows the arrangement's.
    if (index == 0 && !ArrEditFilling && KbdOpen)
        KbdSplitSet(value);
}

void frmEditArr::VScroll1_Change(int index)
{
    Edit(ArrEditCtl::VScroll1, index, VScroll1[index]->Value());
}

void frmEditArr::EffCombo_Click(int index)
{
    const int entry = EffCombo[index]->currentIndex();
    if (entry >= 0)
        Edit(ArrEditCtl::EffCombo, index, entry);
}

void frmEditArr::EffComm_Click(int index)
{
    ArrEditPartDeselect();
    const bool on = EffComm[index]->text() == QLatin1String("On");
    EffComm[index]->setText(on ? QStringLiteral("Off") : QStringLiteral("On"));
    TxArrParam(index == 0 ? Effect1OnOff : Effect2OnOff, on ? 0 : 1, 0);
    WatchSentData();
}

void frmEditArr::PaintButton(FlatButton* button, int colour)
{
    button->SetFace(ButtonColours[colour]);
    button->setProperty("colour", colour);
}

void frmEditArr::CommM_Click(int index)
{
    ArrEditPartDeselect();
    const ArrMuteSoloResult r = ArrMuteClick(index);
    ShowButtonColours(r.paint);
    for (const ArrParamMsg& m : r.send)
        TxArrParam(m.param, m.value, 0);
    WatchSentData();
}

void frmEditArr::CommS_Click(int index)
{
    ArrEditPartDeselect();
    const ArrMuteSoloResult r = ArrSoloClick(index);
    ShowButtonColours(r.paint);
    for (const ArrParamMsg& m : r.send)
        TxArrParam(m.param, m.value, 0);
    WatchSentData();
}

void frmEditArr::ShowButtonColours(const std::vector<ArrButtonPaint>& paint)
{
    // A button of the page not built yet takes its colour when it is built.
    for (const ArrButtonPaint& p : paint) {
        if (p.track < 0 || p.track >= ArrTrackCount)
            continue;
        buttonColours_[p.solo ? 1 : 0][p.track] = static_cast<int>(p.colour);
        if (FlatButton* b = p.solo ? CommS.IfBuilt(p.track) : CommM.IfBuilt(p.track))
            PaintButton(b, static_cast<int>(p.colour));
    }
}

void frmEditArr::Text1_Change(int index)
{
    if (index != 0)
        return;
    const QString name = Text1[0]->text();
    setWindowTitle(ArrEditCaptionOf(ArrEditBuf, name));
    // Showing a record's name never rewrites it; typing does.
    if (ArrEditFilling)
        return;
    ArrEditNameStore(ArrEditBuf, name);
    ArrEditChanged = true;
}

void frmEditArr::TypeAhead(QComboBox* box)
{
    const QString typed = box->lineEdit()->text();
    for (int i = 0; i < box->count(); ++i) {
        if (QString::compare(typed, box->itemText(i), Qt::CaseInsensitive) == 0) {
            if (box->currentIndex() != i)
                box->setCurrentIndex(i);
            // The entry's own text, as a click on it shows it.
            box->lineEdit()->setText(box->itemText(i));
            return;
        }
    }
}

void frmEditArr::Combo1_Change(int index)
{
    TypeAhead(Combo1[index]);
}

void frmEditArr::Combo2_Change(int index)
{
    TypeAhead(Combo2[index]);
}

// ---- Picks ----

void frmEditArr::Text1_Click(int index)
{
    if (index % 2 == 1 && index >= 3) {
        ArrEditPartDeselect(); // a bank field
        return;
    }
    if (index < 0 || index >= ArrPickFieldCount)
        return;
    if (ArrPartSel[index] == 1) {
        ArrEditPartDeselect();
        return;
    }
    ArrEditPartSelect(index);
    if (index == ArrPickFieldStyle)
        PickStyle = true;
    else if (index >= ArrPickFieldFirstProgram)
        PickPrg = true;
}

void frmEditArr::ArrEditPartSelect(int i)
{
    ArrEditPartDeselect();
    if (i < 0 || i >= ArrPickFieldCount)
        return;
    ArrPartSel[i] = 1;
    ApplyPickStyle(Text1[i]);
}

void frmEditArr::ArrEditPartDeselect()
{
    for (int k = 0; k < ArrPickFieldCount; ++k) {
        if (ArrPartSel[k] == 1) {
            ArrPartSel[k] = 0;
            ApplyDisplayPalette(Text1[k]);
            break;
        }
    }
    PickStyle = PickPrg = false;
}

bool frmEditArr::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && !Unloaded()) {
        for (int i = 0; i < ArrEditText1Count; ++i)
            if (watched == Text1.IfBuilt(i) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                Text1_Click(i);
        for (std::size_t f = 0; f < Frames.size(); ++f)
            if (watched == Frames.IfBuilt(f))
                ArrEditPartDeselect();
    }
    return ChildWindow::eventFilter(watched, event);
}

ChildWindow* NewFrmEditArr()
{
    return new frmEditArr;
}

void ArrEditorRegister()
{
    ArrEditor.show = [] {
        const bool open = ChildOpen(FrmEditArrInst);
        ShowChild(FrmEditArrInst, NewFrmEditArr);
        if (open)
            ArrEditFill(); // the open editor shows the buffer built for it
    };
}

} // namespace v40
