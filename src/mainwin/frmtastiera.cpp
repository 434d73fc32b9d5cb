#include "mainwin/frmtastiera.h"

#include "base/messages.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "midi/displaystyle.h"
#include "midi/midimodes.h"
#include "midi/midisend.h"
#include "midi/midistate.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <span>

namespace v40 {

namespace {

constexpr int TextCaption = 106; // "Tastiera" / "Keyboard"
constexpr int TextClose = 8;     // "&Chiudi" / "&Close"

// The design, in twips.
constexpr int SliderWidth = 228;
constexpr int SliderHeight = 1704;
constexpr int SliderTop = 600;
constexpr int SliderLeft0 = 280;
constexpr int SliderStep = 676;
constexpr int ValueLabelTop = 350;
constexpr int ValueLabelWidth = 488;
constexpr int ValueLabelHeight = 225;
constexpr int NameLabelTop = 160;
constexpr int NameLabelWidth = 735;
constexpr int NameLabelHeight = 195;
constexpr int CaptionTop = 800;
constexpr int CaptionMiddle = 1350;
constexpr int CaptionBottom = 1930;
constexpr int PanMarkLeft = -120; // the "R", "C", "L" beside the Pan slider, from its left

constexpr int ControlsLeft = 7752;
constexpr int CheckWidth = 1300;
constexpr int CheckHeight = 255;
constexpr int ButtonWidth = 1215;
constexpr int ButtonHeight = 375;

constexpr int FrameLeft = 70;
constexpr int FrameTop = 2650;
constexpr int FrameWidth = 9084;
constexpr int FrameHeight = 2100;
constexpr int OctaveLabelTop = 1400;
constexpr int OctaveLabelStep = 1760;
constexpr int OctaveLabelLeft = 40;
constexpr int OctaveBarWidth = 9036;
constexpr int OctaveBarHeight = 228;

constexpr int MarkerWidth = 135;
constexpr int MarkerHeight = 240;

constexpr int ComboWidth = 735;
constexpr int ComboHeight = 315;
constexpr int SplitTextWidth = 552;
constexpr int SplitBarWidth = 255;
constexpr int SplitBoxHeight = 300;

// Where a black key stands from the left of the white key before it, by i mod 12.
int BlackKeyOffset(int i)
{
    switch (i % 12) {
    case 1:
    case 6:
        return 160;
    case 3:
    case 10:
        return 190;
    case 8:
        return 177;
    default:
        return 0;
    }
}

QLabel* NewLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(ArialOf(8.25));
    label->adjustSize();
    return label;
}

// A rectangle in twips placed edge to edge with its neighbours: each edge rounded alone.
QRect EdgeRect(int left, int top, int width, int height)
{
    const int x = twipsToPixelsX(left);
    const int y = twipsToPixelsY(top);
    return {x, y, twipsToPixelsX(left + width) - x, twipsToPixelsY(top + height) - y};
}

// One key: its colour at rest, its dot while it sounds; the mouse plays it.
class KbdKey : public QWidget {
public:
    KbdKey(frmTastiera* window, int index, QWidget* parent)
        : QWidget(parent), window_(window), index_(index), black_(KbdKeyIsBlack(index))
    {
        setObjectName(QStringLiteral("Key(%1)").arg(index));
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    bool Dot = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), black_ ? Qt::black : Qt::white);
        // The key's fixed single border.
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (!Dot)
            return;
        // White keys: black dot at (100, 1175), radius 66; black keys: green at (60, 711), 62.
        const QColor colour = black_ ? QColor(0, 255, 0) : QColor(0, 0, 0);
        const QPointF centre = black_ ? QPointF(60, 711) : QPointF(100, 1175);
        const double radius = black_ ? 62 : 66;
        const double sx = screenDpiX() / TwipsPerInch;
        const double sy = screenDpiY() / TwipsPerInch;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(colour);
        p.setBrush(colour);
        p.drawEllipse(QPointF(centre.x() * sx, centre.y() * sy), radius * sx, radius * sy);
    }
    // The key goes down with the first button pressed on it and up with the last one
    // released: a second button meanwhile neither strikes the note again nor ends it.
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if ((event->buttons() & ~event->button()) == Qt::NoButton) {
            down_ = true;
            qApp->installEventFilter(this);
            pressing_ = true;
            window_->Key_MouseDown(index_);
            pressing_ = false;
            // A box the press's own send opened took the release: the note it struck ends
            // now that it has been played.
            if (!down_)
                window_->Key_MouseUp(index_);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->buttons() == Qt::NoButton)
            LetGo();
    }
    // A box or dialog that opens while the key is down (a failure shown by a timer, a
    // shortcut's dialog) takes the mouse: the release would never come here, and the note the
    // press struck would sound on. The key goes up as the box opens, as if the button had come
    // up on it; the release that may still come later finds it up.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            LetGo();
        return QWidget::event(event);
    }
    // While the key is down: a menu opened from the keys takes the mouse, and the release
    // of the last button goes to it. The key goes up with that release wherever it goes.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            LetGo();
        return QWidget::eventFilter(watched, event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        event->accept();
        window_->Key_MouseMove(index_, pixelsToTwipsY(static_cast<int>(event->position().y())));
    }
    // A right click plays the key; it does not open the Edit menu.
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }

private:
    void LetGo()
    {
        if (!down_)
            return;
        down_ = false;
        qApp->removeEventFilter(this);
        if (!pressing_) // else the press ends it once it has been played
            window_->Key_MouseUp(index_);
    }

    frmTastiera* window_ = nullptr;
    int index_;
    bool black_;
    bool down_ = false;     // a button went down on the key and has not come up
    bool pressing_ = false; // the press is being played (its sends may open a box)
};

// The split marker: a small red arrow pointing down at the keys.
class KbdMarker : public QWidget {
public:
    KbdMarker(frmTastiera* window, QWidget* parent) : QWidget(parent), window_(window)
    {
        setObjectName(QStringLiteral("Picture1"));
    }
    QPixmap Image() const
    {
        QPixmap image(size());
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const double h = height();
        QPainterPath arrow;
        arrow.moveTo(w * 0.3, 0);
        arrow.lineTo(w * 0.7, 0);
        arrow.lineTo(w * 0.7, h * 0.55);
        arrow.lineTo(w, h * 0.55);
        arrow.lineTo(w / 2, h);
        arrow.lineTo(0, h * 0.55);
        arrow.lineTo(w * 0.3, h * 0.55);
        arrow.closeSubpath();
        p.fillPath(arrow, QColor(220, 0, 0));
        return image;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, Image());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton)
            window_->Picture1_MouseDown();
    }

private:
    frmTastiera* window_ = nullptr;
};

KbdKey* KeyOf(QWidget* key)
{
    return static_cast<KbdKey*>(key);
}

} // namespace

// ---- Building ----

frmTastiera::frmTastiera()
    : ChildWindow(WinKbd)
{
    setObjectName(QStringLiteral("frmTastiera"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    QPalette grey = Body()->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Body()->setPalette(grey);
    Body()->setAutoFillBackground(true);
    Body()->setMouseTracking(true);
    BuildControls();
}

frmTastiera::~frmTastiera()
{
    // A window destroyed without closing (with the main window) is no longer open either.
    if (Loaded() && !closed_) {
        KbdOpen = false;
        KbdSplitSetter = nullptr;
    }
}

void frmTastiera::BuildControls()
{
    QWidget* body = Body();

    // The sliders, their names, values and captions.
    for (int k = 0; k < KbdSliderCount; ++k) {
        const KbdSliderRow& row = KbdSliderTab[static_cast<size_t>(k)];
        auto* bar = new TopMaxScrollBar(0, 127, body);
        bar->setObjectName(QStringLiteral("VScroll(%1)").arg(k));
        bar->setPageStep(1);
        bar->SetValue(0);
        VScroll[static_cast<size_t>(k)] = bar;
        connect(bar, &QScrollBar::valueChanged, this, [this, k] { VScroll_Change(k); });

        Label2[static_cast<size_t>(k)] = NewLabel(QLatin1String(row.name), QStringLiteral("Label2(%1)").arg(k), body);
        Label2[static_cast<size_t>(k)]->setAlignment(Qt::AlignCenter);
        auto* value = new ValueLabel(body, true);
        value->setObjectName(QStringLiteral("Label3(%1)").arg(k));
        value->setFont(ArialOf(8.25));
        Label3[static_cast<size_t>(k)] = value;
        Label4[static_cast<size_t>(k)] = NewLabel(QLatin1String(row.top), QStringLiteral("Label4(%1)").arg(k), body);
        Label5[static_cast<size_t>(k)] = NewLabel(QLatin1String(row.bottom), QStringLiteral("Label5(%1)").arg(k), body);
    }
    Label2[11] = NewLabel(QStringLiteral("R"), QStringLiteral("Label2(11)"), body);
    Label2[12] = NewLabel(QStringLiteral("L"), QStringLiteral("Label2(12)"), body);
    Label2[13] = NewLabel(QStringLiteral("C"), QStringLiteral("Label2(13)"), body);
    Label5[11] = NewLabel(QStringLiteral("0"), QStringLiteral("Label5(11)"), body);
    Label5[12] = NewLabel(QStringLiteral("0"), QStringLiteral("Label5(12)"), body);

    // The playing controls on the right.
    CheckClickKey = new QCheckBox(QStringLiteral("Click Key"), body);
    CheckClickKey->setObjectName(QStringLiteral("CheckClickKey"));
    CheckHoldNote = new QCheckBox(QStringLiteral("Hold Note"), body);
    CheckHoldNote->setObjectName(QStringLiteral("CheckHoldNote"));
    for (QCheckBox* box : {CheckClickKey, CheckHoldNote})
        box->setFont(ArialOf(8.25));
    connect(CheckClickKey, &QCheckBox::clicked, this, [this] { CheckClickKey_Click(); });
    connect(CheckHoldNote, &QCheckBox::clicked, this, [this] { CheckHoldNote_Click(); });

    const auto button = [&](QPushButton*& b, const char* name, const QString& caption, void (frmTastiera::*click)()) {
        b = new QPushButton(caption, body);
        b->setObjectName(QLatin1String(name));
        b->setFont(ArialOf(8.25));
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    };
    button(CommHoldChord, "CommHoldChord", QStringLiteral("Hold Chord"), &frmTastiera::CommHoldChord_Click);
    button(CommAllNoteOff, "CommAllNoteOff", QStringLiteral("All Notes Off"), &frmTastiera::CommAllNoteOff_Click);
    button(CommArrPlay, "CommArrPlay", QStringLiteral("&ARR PLAY"), &frmTastiera::CommArrPlay_Click);
    button(CommSongPlay, "CommSongPlay", QStringLiteral("&SONG PLAY"), &frmTastiera::CommSongPlay_Click);
    button(CommClose, "CommClose", QString(), &frmTastiera::CommClose_Click);
    CommHoldChord->setEnabled(kbd_.HoldChordEnabled);

    Label1[7] = NewLabel(QStringLiteral("Note (Number)"), QStringLiteral("Label1(7)"), body);
    const auto display = [&](QLineEdit*& t, const char* name, QWidget* parent) {
        t = new QLineEdit(parent);
        t->setObjectName(QLatin1String(name));
        t->setReadOnly(true);
        t->setFrame(false);
        t->setFont(ArialOf(8.25));
        ApplyDisplayStyle(t);
    };
    display(Text1, "Text1", body);
    Text1->setAlignment(Qt::AlignCenter);

    // The keys in their frame, white ones first so the black ones lie above them.
    Frame1 = new QWidget(body);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setMouseTracking(true);
    Frame1->installEventFilter(this);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < KbdKeyCount; ++i)
            if (KbdKeyIsBlack(i) == (pass == 1))
                Key[static_cast<size_t>(i)] = new KbdKey(this, i, Frame1);
    for (int i = 0; i < 6; ++i)
        Label1[static_cast<size_t>(i)] = NewLabel(QString(), QStringLiteral("Label1(%1)").arg(i), Frame1);
    HScroll1 = new QScrollBar(Qt::Horizontal, Frame1);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setRange(0, KbdOctaveMax);
    HScroll1->setPageStep(1);
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });

    // The bottom row.
    Combo1 = new QComboBox(body);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    Combo1->setFont(ArialOf(8.25));
    for (int n = 1; n <= 16; ++n)
        Combo1->addItem(QString::number(n).rightJustified(3, QLatin1Char(' ')));
    ApplyDisplayStyle(Combo1);
    // The channel is read from the list at every send; the notes sounding on the old one
    // end there first.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this](int index) {
        kbd_.ChannelSet(index);
        KbdShow();
    });
    Label1[6] = NewLabel(QStringLiteral("MIDI Channel"), QStringLiteral("Label1(6)"), body);
    Picture2 = new QWidget(body);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    display(Text3, "Text3", Picture2);
    VScroll1 = new TopMaxScrollBar(KbdSplitLow, KbdSplitHigh, Picture2);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setPageStep(1);
    VScroll1->SetValue(KbdSplitLow);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    Label1[8] = NewLabel(QStringLiteral("Split Point"), QStringLiteral("Label1(8)"), body);

    Picture1 = new KbdMarker(this, body);
    Picture1->resize(twipsToPixelsX(MarkerWidth), twipsToPixelsY(MarkerHeight));

    // Disabled texts ("Hold Note", "Split Point" out of ARR PLAY) read on the grey window.
    for (std::span<QLabel* const> labels : {std::span<QLabel* const>(Label1), std::span<QLabel* const>(Label2),
                                            std::span<QLabel* const>(Label4), std::span<QLabel* const>(Label5)})
        for (QLabel* label : labels)
            ClassicDisabledText(label);
    for (QCheckBox* box : {CheckClickKey, CheckHoldNote})
        ClassicDisabledText(box);
}

QSize frmTastiera::DesignSizeTwips()
{
    // From the sliders' size: 228 x 4090 / 100 by 1704 x 329 / 100, that is 9325 by 5606.
    return {SliderWidth * 4090 / 100, SliderHeight * 329 / 100};
}

QSize frmTastiera::NaturalSizeTwips() const
{
    // The design size in whole pixels, so a window at its natural size measures as the
    // kind's full size.
    const QSize design = DesignSizeTwips();
    return ToTwips(QSize(twipsToPixelsX(design.width()), twipsToPixelsY(design.height())));
}

void frmTastiera::PlaceBottomRow()
{
    const QSize calc = DesignSizeTwips();
    const int top = calc.height() * 84 / 100;
    const int labelTop = top + 30;
    const int combo = ComboWidth;
    const int channelLabel = ToTwips(Label1[6]->size()).width();
    const int box = SplitTextWidth + SplitBarWidth;
    const int splitLabel = ToTwips(Label1[8]->size()).width();
    const int gap = (calc.width() - combo - 20 - channelLabel - box - 20 - splitLabel - 3 * ButtonWidth) / 5;

    int x = gap / 2;
    Combo1->setGeometry(ToPixels(QRect(x, top, combo, ComboHeight)));
    x += combo + 20;
    Label1[6]->move(ToPixels(QRect(x, labelTop, 0, 0)).topLeft());
    x += channelLabel + gap;
    Picture2->setGeometry(ToPixels(QRect(x, top, box, SplitBoxHeight)));
    Text3->setGeometry(ToPixels(QRect(0, 0, SplitTextWidth, SplitBoxHeight)));
    VScroll1->setGeometry(EdgeRect(SplitTextWidth, 0, SplitBarWidth, SplitBoxHeight));
    x += box + 20;
    Label1[8]->move(ToPixels(QRect(x, labelTop, 0, 0)).topLeft());
    x += splitLabel + gap;
    for (QPushButton* b : {CommArrPlay, CommSongPlay, CommClose}) {
        b->setGeometry(ToPixels(QRect(x, top, ButtonWidth, ButtonHeight)));
        x += ButtonWidth + gap;
    }
}

void frmTastiera::PlaceSliders()
{
    for (int k = 0; k < KbdSliderCount; ++k) {
        const int left = SliderLeft0 + SliderStep * k;
        const auto i = static_cast<size_t>(k);
        VScroll[i]->setGeometry(ToPixels(QRect(left, SliderTop, SliderWidth, SliderHeight)));
        Label3[i]->setGeometry(ToPixels(QRect(left - 130, ValueLabelTop, ValueLabelWidth, ValueLabelHeight)));
        Label2[i]->setGeometry(ToPixels(QRect(left - 253, NameLabelTop, NameLabelWidth, NameLabelHeight)));
        Label4[i]->move(ToPixels(QRect(left + 250, CaptionTop, 0, 0)).topLeft());
        Label5[i]->move(ToPixels(QRect(left + 250, CaptionBottom, 0, 0)).topLeft());
    }
    const int pan = SliderLeft0 + SliderStep * SliderPan;
    const int bend = SliderLeft0 + SliderStep * SliderBend;
    Label2[11]->move(ToPixels(QRect(pan + PanMarkLeft, CaptionTop, 0, 0)).topLeft());
    Label2[13]->move(ToPixels(QRect(pan + PanMarkLeft, CaptionMiddle, 0, 0)).topLeft());
    Label2[12]->move(ToPixels(QRect(pan + PanMarkLeft, CaptionBottom, 0, 0)).topLeft());
    Label5[12]->move(ToPixels(QRect(pan + 250, CaptionMiddle, 0, 0)).topLeft());
    Label5[11]->move(ToPixels(QRect(bend + 250, CaptionMiddle, 0, 0)).topLeft());
}

void frmTastiera::PlaceKeys()
{
    // White keys edge to edge from 0; a black key from the left of the white key before it.
    int x = 0;
    std::array<int, KbdKeyCount> left{};
    for (int i = 0; i < KbdKeyCount; ++i) {
        const auto k = static_cast<size_t>(i);
        if (KbdKeyIsBlack(i)) {
            left[k] = left[k - 1] + BlackKeyOffset(i);
            Key[k]->setGeometry(EdgeRect(left[k], 0, KbdBlackWidth, KbdBlackHeight));
        } else {
            left[k] = x;
            Key[k]->setGeometry(EdgeRect(x, 0, KbdWhiteWidth, KbdWhiteHeight));
            x += KbdWhiteWidth;
        }
    }
}

void frmTastiera::KbdOctaveLabels()
{
    for (int i = 0; i < 6; ++i) {
        QLabel* label = Label1[static_cast<size_t>(i)];
        label->setText(KbdOctaveLabel(i, kbd_.OctavePos));
        label->adjustSize();
        label->move(ToPixels(QRect(OctaveLabelStep * i + OctaveLabelLeft, OctaveLabelTop, 0, 0)).topLeft());
    }
}

void frmTastiera::KbdModeLayout()
{
    bool on = false;
    switch (InstrMode) {
    case ModeArrPlay:
        on = true;
        break;
    case ModeSongPlay:
    case ModeGlobal:
        on = false;
        break;
    default:
        return;
    }
    Picture1->setEnabled(on);
    Picture1->setVisible(on);
    for (QWidget* w : {Picture2, static_cast<QWidget*>(Text3), static_cast<QWidget*>(VScroll1),
                       static_cast<QWidget*>(Label1[8])})
        w->setEnabled(on);
}

void frmTastiera::KbdShow()
{
    CheckClickKey->setChecked(kbd_.ClickKey);
    CheckHoldNote->setChecked(kbd_.HoldNote);
    CheckHoldNote->setEnabled(kbd_.HoldNoteEnabled);
    CommHoldChord->setEnabled(kbd_.HoldChordEnabled);
    if (Text1->text() != kbd_.Text1)
        Text1->setText(kbd_.Text1);
    for (int i = 0; i < KbdKeyCount; ++i) {
        KbdKey* key = KeyOf(Key[static_cast<size_t>(i)]);
        if (key->Dot != kbd_.Dot[static_cast<size_t>(i)]) {
            key->Dot = kbd_.Dot[static_cast<size_t>(i)];
            key->update();
        }
    }
    for (int k = 0; k < KbdSliderCount; ++k)
        Label3[static_cast<size_t>(k)]->setText(kbd_.SliderText[static_cast<size_t>(k)]);
    Text3->setText(kbd_.SplitText);
    Picture1->move(ToPixels(QRect(kbd_.MarkerLeft, FrameTop - MarkerHeight - 20, 0, 0)).topLeft());
}

void frmTastiera::WatchSends(uint64_t before)
{
    if (MidiTxCount() != before)
        WatchSentData();
}

// ---- Opening and closing ----

void frmTastiera::Form_Load()
{
    LayoutLoad();
    PlaceBottomRow();
    setWindowTitle(LangText(TextCaption));
    CommClose->setText(LangText(TextClose));
    MidiLogOn = true;

    // The saved settings through the controls' own handlers: the octave (which sends the
    // split point the split slider starts at, 36), the channel and the check boxes, every
    // slider (each sent once more), the split point (sent again).
    HScroll1->setValue(KbdSettings[4]);
    Combo1->setCurrentIndex(std::clamp(static_cast<int>(KbdSettings[1]), 0, 15));
    kbd_.SetClickKey(KbdSettings[2] != 0);
    kbd_.SetHoldNote(KbdSettings[3] != 0);
    KbdShow();
    for (int k = 0; k < KbdSliderCount; ++k) {
        VScroll[static_cast<size_t>(k)]->SetValue(KbdSettings[static_cast<size_t>(KbdSliderByte(k))]);
        VScroll_Change(k);
    }
    Frame1->setGeometry(ToPixels(QRect(FrameLeft, FrameTop, FrameWidth, FrameHeight)));
    kbd_.MarkerX0 = FrameLeft - MarkerWidth / 2 + 10;
    VScroll1->SetValue(KbdSettings[16]);
    VScroll1_Change();

    kbd_.HeldNotesClear();
    kbd_.ChordMemClear();
    kbd_.KbdClickGuard = 0;
    kbd_.KbdCurNote = KbdNoNote;

    PlaceSliders();
    KbdOctaveLabels();
    HScroll1->setGeometry(ToPixels(QRect(0, OctaveLabelTop + 230, OctaveBarWidth, OctaveBarHeight)));
    PlaceKeys();
    CheckClickKey->setGeometry(ToPixels(QRect(ControlsLeft, 96, CheckWidth, CheckHeight)));
    CheckHoldNote->setGeometry(ToPixels(QRect(ControlsLeft, 480, CheckWidth, CheckHeight)));
    CommHoldChord->setGeometry(ToPixels(QRect(ControlsLeft, 888, ButtonWidth, ButtonHeight)));
    CommAllNoteOff->setGeometry(ToPixels(QRect(ControlsLeft, 1320, ButtonWidth, ButtonHeight)));
    Label1[7]->move(ToPixels(QRect(ControlsLeft + 3, 1770, 0, 0)).topLeft());
    Text1->setGeometry(ToPixels(QRect(ControlsLeft, 2016, 1160, 300)));

    kbd_.Text1.clear();
    if (!kbd_.ClickKey) {
        kbd_.HoldNoteEnabled = false;
        kbd_.HoldChordEnabled = false;
    }
    KbdShow();
    KbdModeLayout();

    KbdOpen = true;
    KbdSplitSetter = [this](int note) { VScroll1->SetValue(note); };
    frmMain::SetItemEnabled("mnuTastiera", false);
}

void frmTastiera::Form_Resize()
{
    LayoutResize();
    ChildWindow::Form_Resize();
}

bool frmTastiera::Form_QueryUnload()
{
    // The window never refuses. What closing does runs as it unloads, so a close of the
    // main window that another window refuses leaves the keyboard open as it was.
    return true;
}

void frmTastiera::Form_Unload()
{
    if (!closed_) {
        closed_ = true;
        CommAllNoteOff_Click();
        KbdSettings[1] = static_cast<uint8_t>(std::clamp(Combo1->currentIndex(), 0, 15));
        KbdSettings[2] = kbd_.ClickKey ? 1 : 0;
        KbdSettings[3] = kbd_.HoldNote ? 1 : 0;
        KbdSettings[4] = static_cast<uint8_t>(HScroll1->value());
        KbdSettings[16] = static_cast<uint8_t>(VScroll1->Value());
        KbdOpen = false;
        KbdSplitSetter = nullptr;
        frmMain::SetItemEnabled("mnuTastiera", true);
    }
    LayoutUnload();
    WinLayout[WinKbd].State = 0;
}

// ---- Keys and the mouse ----

void frmTastiera::Key_MouseDown(int i)
{
    const uint64_t sent = MidiTxCount();
    kbd_.Key_MouseDown(i);
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::Key_MouseUp(int i)
{
    const uint64_t sent = MidiTxCount();
    kbd_.Key_MouseUp(i);
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::Key_MouseMove(int i, int yTwips)
{
    const uint64_t sent = MidiTxCount();
    kbd_.Key_MouseMove(i, yTwips);
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::Form_MouseMove()
{
    const uint64_t sent = MidiTxCount();
    kbd_.Form_MouseMove();
    KbdShow();
    WatchSends(sent);
}

bool frmTastiera::eventFilter(QObject* watched, QEvent* event)
{
    // The window's background and the key frame (Frame1_MouseMove runs Form_MouseMove).
    if ((watched == Body() || watched == Frame1) && event->type() == QEvent::MouseMove)
        Form_MouseMove();
    return ChildWindow::eventFilter(watched, event);
}

// ---- Check boxes and buttons ----

void frmTastiera::CheckClickKey_Click()
{
    const uint64_t sent = MidiTxCount();
    kbd_.ClickKey = CheckClickKey->isChecked();
    kbd_.CheckClickKey_Click();
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::CheckHoldNote_Click()
{
    const uint64_t sent = MidiTxCount();
    kbd_.HoldNote = CheckHoldNote->isChecked();
    kbd_.CheckHoldNote_Click();
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::CommAllNoteOff_Click()
{
    const uint64_t sent = MidiTxCount();
    kbd_.CommAllNoteOff_Click();
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::CommHoldChord_Click()
{
    const uint64_t sent = MidiTxCount();
    kbd_.CommHoldChord_Click();
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::CommArrPlay_Click()
{
    const uint64_t sent = MidiTxCount();
    kbd_.CommModePlay_Click(ModeArrPlay);
    KbdShow();
    KbdModeLayout();
    WatchSends(sent);
}

void frmTastiera::CommSongPlay_Click()
{
    const uint64_t sent = MidiTxCount();
    kbd_.CommModePlay_Click(ModeSongPlay);
    KbdShow();
    KbdModeLayout();
    WatchSends(sent);
}

void frmTastiera::CommClose_Click()
{
    close();
}

// ---- Sliders ----

void frmTastiera::HScroll1_Change()
{
    const uint64_t sent = MidiTxCount();
    kbd_.HScroll1_Change(HScroll1->value());
    KbdOctaveLabels();
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::VScroll_Change(int k)
{
    const uint64_t sent = MidiTxCount();
    kbd_.VScroll_Change(k, VScroll[static_cast<size_t>(k)]->Value());
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::VScroll1_Change()
{
    const uint64_t sent = MidiTxCount();
    kbd_.VScroll1_Change(VScroll1->Value());
    KbdShow();
    WatchSends(sent);
}

void frmTastiera::Picture1_MouseDown()
{
    // The marker can be picked up, but no place takes it: it stays where it was.
    auto* drag = new QDrag(Picture1);
    drag->setMimeData(new QMimeData);
    drag->setPixmap(static_cast<KbdMarker*>(Picture1)->Image());
    drag->exec(Qt::MoveAction);
}

ChildWindow* NewFrmTastiera()
{
    return new frmTastiera;
}

} // namespace v40
