/*
 * The program editor: a tabbed window whose controls show the edit buffer PrgEditBuf and turn each
 * user change into an edit of it. BASIC is built with the window, while the two pages of each
 * oscillator and EFFECTS are LazyPages built on first use, each wiring its own controls.
 * PrgEditFill and FillPage push a PrgEditView into the built controls under PrgFilling, which
 * Guarded checks so that programmatic changes do not become edits. Each real change goes through
 * PrgEditApply, which maps the field, rewrites the buffer, sends the parameter and may close the
 * performance editor. At load the window registers its callbacks in PrgEditor, and unload or
 * destruction removes all but the show entry.
 */
#include "programs/frmeditprg.h"

#include "base/messages.h"
#include "base/multisample.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/openers.h"
#include "mainwin/windesign.h"
#include "midi/displaystyle.h"
#include "midi/midimodes.h"
#include "programs/prgedit.h"
#include "programs/prgeditmap.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>

namespace v40 {

namespace {

constexpr int SaveChangesPrg = 3;
// MsgSaveChanges answers that let a close go on; Form_QueryUnload treats any other answer as a
// cancel.
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;
// The longest program name the name box accepts.
constexpr int NameLen = 16;
constexpr int EffTypeNoEffect = 47; // the list's index of "No Effect"

// The design, in twips.
constexpr double FontPoints = 8.25;
constexpr int TabLeft = 20;
constexpr int TabWidth = 9276;
constexpr int TabHeight = 5364;
// The left edges of the three frame columns on every page. Each step is 2925 twips, which is a
// frame's 2880 width plus a 45-twip gap.
constexpr int ColA = 45;
constexpr int ColB = 2970;
constexpr int ColC = 5895;
constexpr int FrameWidth = 2880;
// A frame's title takes the top of the frame: its first row starts below it.
constexpr int FirstRow = 300;
// The distance between slider rows. SliderHeight 240 leaves 30 twips between neighbouring rows.
constexpr int RowPitch = 270;
// One row across a frame: the caption covers 90..1240, the slider 1270..2250 and the value label
// 2300..2780. All of it fits inside FrameWidth 2880.
constexpr int CaptionLeft = 90;
constexpr int CaptionWidth = 1150;
constexpr int SliderLeft = 1270;
constexpr int SliderWidth = 980;
constexpr int SliderHeight = 240;
constexpr int LabelLeft = 2300;
constexpr int LabelWidth = 480;
constexpr int ComboHeight = 300;
constexpr int WaveformWidth = 1500; // room for "SAW DOWN" beside the list's arrow
// The margin kept below a frame's last row.
constexpr int FrameBottom = 60;

// The height of a frame whose rows start at first. For example FrameHeight(3) = 300 + 3*270 + 60 =
// 1170, and FrameHeight(3, 690) = 690 + 810 + 60 = 1560.
constexpr int FrameHeight(int rows, int first = FirstRow)
{
    return first + rows * RowPitch + FrameBottom;
}

// Every position in the design is in twips; ToPixels converts the rectangle before it is applied.
void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(ToPixels(QRect(left, top, width, height)));
}

// Builds control-array object names, e.g. indexed("BasLab", 2) gives "BasLab(2)".
QString indexed(const char* name, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

// Captions have a fixed height of 210 twips. The lists and text boxes placed under them start 210
// lower.
QLabel* caption(QWidget* parent, const QString& text, int left, int top, int width = CaptionWidth)
{
    auto* label = new QLabel(text, parent);
    place(label, left, top, width, 210);
    return label;
}

// A named group box; its caption text becomes the frame's title.
QGroupBox* frame(QWidget* page, const QString& name, const QString& text, int left, int top, int height,
                 int width = FrameWidth)
{
    auto* box = new QGroupBox(text, page);
    box->setObjectName(name);
    place(box, left, top, width, height);
    return box;
}

// A list box; it takes the font of its frame.
QComboBox* comboBox(QWidget* parent, const QString& name, PrgList list, int left, int top, int width)
{
    // The handlers send a list's currentIndex as the parameter value. The entries must therefore
    // be in PrgEditEntries order.
    auto* box = new DisplayComboBox(parent);
    box->setObjectName(name);
    box->setMaxVisibleItems(16);
    box->addItems(PrgEditEntries(list));
    place(box, left, top, width, ComboHeight);
    return box;
}

// A horizontal bar whose arrows step by 1 and whose page step the caller chooses. The caller gives
// its geometry afterwards.
QScrollBar* slider(QWidget* parent, const QString& name, int lo, int hi, int page)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(lo, hi);
    bar->setSingleStep(1);
    bar->setPageStep(page);
    // The bar has no menu of its own: a right click is the window's.
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    return bar;
}

// The caller places the label; it only gets a name and the display palette here.
ValueLabel* valueLabel(QWidget* parent, const QString& name)
{
    auto* label = new ValueLabel(parent);
    label->setObjectName(name);
    ApplyDisplayPalette(label);
    return label;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, int left, int top, int width)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    place(box, left, top, width, 255);
    return box;
}

// The option pairs always sit on the first row of their frame, each 1100 twips wide.
QRadioButton* optionButton(QWidget* parent, const QString& name, const QString& text, int left)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    place(button, left, FirstRow, 1100, 255);
    return button;
}

// One slider row of a frame: its caption, the slider and its value label.
QLabel* sliderRow(QWidget* f, int row, const QString& text, QScrollBar*& bar, ValueLabel*& label,
                  const QString& barName, const QString& labelName, PrgCtl ctl, int index, int first = FirstRow)
{
    // The row's top. For example row 2 of a frame with first = FirstRow gives 300 + 2*270 = 840;
    // the caption is set 15 twips lower to line up with the bar.
    const int top = first + row * RowPitch;
    QLabel* cap = caption(f, text, CaptionLeft, top + 15);
    // The range comes from the field map without the parallel-3 placement first, then with it. A
    // slider that exists only under that placement still gets a range; with neither, the range is
    // 0..0.
    const PrgEditField* field = PrgEditFieldOf(ctl, index, false);
    if (!field)
        field = PrgEditFieldOf(ctl, index, true);
    const int lo = field ? field->lo : 0;
    const int hi = field ? field->hi : 0;
    // The page step is a tenth of the range, at least 1. For example 0..99 gives 9, and 0..5 gives
    // 0, which is raised to 1.
    bar = slider(f, barName, lo, hi, std::max(1, (hi - lo) / 10));
    place(bar, SliderLeft, top, SliderWidth, SliderHeight);
    label = valueLabel(f, labelName);
    place(label, LabelLeft, top, LabelWidth, SliderHeight);
    return cap;
}

// The name box and the multisample boxes.
QLineEdit* textBox(QWidget* parent, const QString& name)
{
    // The font is set here because these boxes do not rely on inheriting it.
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFont(ArialOf(FontPoints));
    ApplyDisplayPalette(box);
    return box;
}

} // namespace

frmEditPrg::frmEditPrg() : ChildWindow(WinEditPrg)
{
    QWidget* body = Body();
    // The tab control holds every page; all controls live on its pages.
    SSTab1 = new QTabWidget(body);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // The design's font, which every control on the pages takes from the tabs.
    SSTab1->setFont(ArialOf(FontPoints));
    place(SSTab1, TabLeft, 0, TabWidth, TabHeight);
    // BASIC is built with the window; the other pages when they are first shown or reached.
    static const char* const pages[6] = {"BASIC", "OSC 1a", "OSC 1b", "OSC 2a", "OSC 2b", "EFFECTS"};
    auto* basic = new QWidget;
    SSTab1->addTab(basic, QLatin1String(pages[0]));
    // One builder per page index. Index 0 is empty because BASIC is built directly by BuildBasic.
    const std::array<LazyPage::Step, 6> make = {
        nullptr,
        [this] { BuildOscA(pages_[1], 1); },
        [this] { BuildOscB(pages_[2], 1); },
        [this] { BuildOscA(pages_[3], 2); },
        [this] { BuildOscB(pages_[4], 2); },
        [this] { BuildEffects(pages_[5]); },
    };
    // Each lazy page runs its builder on first use and FillPage(p) after it, so a late-built page
    // still shows the buffer.
    for (int p = 1; p < 6; ++p) {
        pages_[p] = new LazyPage(make[p], [this, p] { FillPage(p); });
        SSTab1->addTab(pages_[p], QLatin1String(pages[p]));
    }
    // The controls of each page (oscillator n: sliders 0..29, the waveform list, the key sync
    // box and the option pair on OSC na, the rest on OSC nb).
    for (int osc = 1; osc <= 2; ++osc) {
        // Page a is OSC na (tab 1 or 3) and page b is OSC nb (tab 2 or 4).
        LazyPage* a = pages_[2 * osc - 1];
        LazyPage* b = pages_[2 * osc];
        // The first slider and list index of this oscillator in the shared arrays. Oscillator 2's
        // controls follow all of oscillator 1's.
        const int s = OscSliders * (osc - 1);
        const int c = OscCombos * (osc - 1);
        // Sliders s..s+29 belong to page a, matching BuildOscA's rows 0..29, and the rest of the
        // oscillator's sliders belong to page b.
        OscHScroll.SetPage(a, s, s + 29);
        OscHScroll.SetPage(b, s + 30, s + OscSliders - 1);
        OscLab.SetPage(a, s, s + 29);
        OscLab.SetPage(b, s + 30, s + OscSliders - 1);
        // List c (the waveform) is on page a; lists c+1 onwards (send, track mode and polarity)
        // are on page b.
        OscCombo.SetPage(a, c, c);
        OscCombo.SetPage(b, c + 1, c + OscCombos - 1);
        OscCheck.SetPage(a, osc - 1, osc - 1);
        OscOption.SetPage(a, 2 * (osc - 1), 2 * (osc - 1) + 1);
    }
    // OscFrame holds only oscillator 2's frames: 12..17 on OSC 2a and 18..23 on OSC 2b.
    OscFrame.SetPage(pages_[3], 12, 17);
    OscFrame.SetPage(pages_[4], 18, 23);
    EffFrame.SetPage(pages_[5]);
    EffCombo.SetPage(pages_[5]);
    EffCheck.SetPage(pages_[5]);
    EffHScroll.SetPage(pages_[5]);
    EffLab.SetPage(pages_[5]);
    EffLab1.SetPage(pages_[5]);
    // BASIC is built before Connect, which wires BASIC's controls and needs them to exist.
    BuildBasic(basic);
    Connect();
}

frmEditPrg::~frmEditPrg()
{
    // The controls deleted after this destructor move the focus: the application's focus
    // signal must no longer reach a window that is no program editor any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // A window deleted without its unload (its main window deleted) leaves no operation
    // behind that would reach it.
    if (Loaded() && !Unloaded()) {
        PrgEditOpen = false;
        PrgFilling = false;
        MsPickTarget = 0;
        // Leaves only the show entry, as Form_Unload does, so a later Edit can still open a new
        // editor.
        PrgEditor = PrgEditorOps{PrgEditor.show, {}, {}, {}, {}, {}, {}, {}, {}};
    }
}

// ---- The design ----

void frmEditPrg::BuildBasic(QWidget* page)
{
    // Column A: the name, the option pair, aftertouch and joystick.
    QGroupBox* name = frame(page, indexed("Frame1", 0), QStringLiteral("PROGRAM NAME"), ColA, 60, 660);
    // Box 0 is the editable program name; boxes 1 and 2 are the read-only multisample boxes.
    BasText[0] = textBox(name, indexed("BasText", 0));
    BasText[0]->setMaxLength(NameLen);
    // The name is 8-bit text in the file: only characters of Latin-1 can be typed.
    BasText[0]->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{20}-\\x{7E}\\x{A0}-\\x{FF}]*")), BasText[0]));
    place(BasText[0], CaptionLeft, 270, 2600, 285);

    QGroupBox* osc = frame(page, indexed("Frame1", 1), QStringLiteral("OSC 1/2"), ColA, 780, 600);
    // OSC 1 at 150 and OSC 2 at 1450 split the frame's width.
    BasOption[0] = optionButton(osc, indexed("BasOption", 0), QStringLiteral("OSC 1"), 150);
    BasOption[1] = optionButton(osc, indexed("BasOption", 1), QStringLiteral("OSC 2"), 1450);

    // Puts the bend caption and list on the frame's first row, above the slider rows that start at
    // AfterBend.
    const auto bendRow = [&](QGroupBox* f, int k) {
        caption(f, QStringLiteral("Pitch Bend Range"), CaptionLeft, FirstRow + 45, 1400);
        BasCombo[k] = comboBox(f, indexed("BasCombo", k), PrgList::Interval, 1500, FirstRow, 900);
    };
    // FirstRow + 390 = 690, leaving room for the 300-twip bend list before the sliders.
    constexpr int AfterBend = FirstRow + 390;
    // The AFTERTOUCH frame starts at 1440 and is FrameHeight(3, 690) = 1560 high.
    QGroupBox* at = frame(page, indexed("Frame1", 2), QStringLiteral("AFTERTOUCH"), ColA, 1440, FrameHeight(3, AfterBend));
    bendRow(at, 6);
    sliderRow(at, 0, QStringLiteral("VDF Cutoff"), BasHScroll[2], BasLab[2], indexed("BasHScroll", 2),
              indexed("BasLab", 2), PrgCtl::BasHScroll, 2, AfterBend);
    sliderRow(at, 1, QStringLiteral("VDF MG Int."), BasHScroll[3], BasLab[3], indexed("BasHScroll", 3),
              indexed("BasLab", 3), PrgCtl::BasHScroll, 3, AfterBend);
    sliderRow(at, 2, QStringLiteral("VDA Level"), BasHScroll[4], BasLab[4], indexed("BasHScroll", 4),
              indexed("BasLab", 4), PrgCtl::BasHScroll, 4, AfterBend);
    // 1440 + 1560 + 60 = 3060: the joystick frame starts 60 twips below the aftertouch frame.
    const int jsTop = 1440 + FrameHeight(3, AfterBend) + 60;
    QGroupBox* js = frame(page, indexed("Frame1", 3), QStringLiteral("JOYSTICK"), ColA, jsTop, FrameHeight(2, AfterBend));
    bendRow(js, 7);
    sliderRow(js, 0, QStringLiteral("VDF Cutoff"), BasHScroll[5], BasLab[5], indexed("BasHScroll", 5),
              indexed("BasLab", 5), PrgCtl::BasHScroll, 5, AfterBend);
    sliderRow(js, 1, QStringLiteral("VDF MG Int."), BasHScroll[6], BasLab[6], indexed("BasHScroll", 6),
              indexed("BasLab", 6), PrgCtl::BasHScroll, 6, AfterBend);

    // Column B: the oscillators.
    constexpr int OscRows = FirstRow + 2790;
    // The sliders start at OscRows = 3090 below the sound boxes and lists, so the frame is 3090 +
    // 2*270 + 60 = 3690 high.
    QGroupBox* o = frame(page, indexed("Frame1", 4), QStringLiteral("OSCILLATOR"), ColB, 60, FrameHeight(2, OscRows));
    for (int k = 1; k <= 2; ++k) {
        // The two sound rows start at 300 and 840. Each has a caption with its box and bar 210
        // below.
        const int top = FirstRow + 540 * (k - 1);
        caption(o, k == 1 ? QStringLiteral("OSC-1 M/D SOUND") : QStringLiteral("OSC-2 M/D SOUND"), CaptionLeft, top,
                2000);
        BasText[k] = textBox(o, indexed("BasText", k));
        BasText[k]->setReadOnly(true);
        BasText[k]->setMaxLength(15);
        BasText[k]->setContextMenuPolicy(Qt::NoContextMenu);
        place(BasText[k], CaptionLeft, top + 210, 2250, 285);
        // 518 at the top, 0 at the bottom: the up arrow, the up key and the wheel step to the
        // next higher number.
        auto* bar = new TopMaxScrollBar(0, MultisampleCount - 1, o);
        bar->setObjectName(indexed("BasVScroll", k));
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setContextMenuPolicy(Qt::NoContextMenu);
        place(bar, 2370, top + 210, 255, 285);
        BasVScroll[k] = bar;
    }
    // Each list gets a caption 100 twips wider than the list, with the list 210 below it.
    const auto listAt = [&](int k, const char* text, PrgList list, int left, int top, int width) {
        caption(o, QLatin1String(text), left, top, width + 100);
        BasCombo[k] = comboBox(o, indexed("BasCombo", k), list, left, top + 210, width);
    };
    // The list pairs sit at 1380, 1920 and 2460, each 540 apart so a caption and a list fit.
    listAt(0, "OSC-1 Octave", PrgList::Octave, CaptionLeft, FirstRow + 1080, 1200);
    listAt(1, "OSC-2 Octave", PrgList::Octave, 1500, FirstRow + 1080, 1200);
    listAt(2, "Mode", PrgList::Mode, CaptionLeft, FirstRow + 1620, 1200);
    listAt(5, "Interval", PrgList::Interval, 1500, FirstRow + 1620, 1200);
    listAt(3, "Assign", PrgList::Assign, CaptionLeft, FirstRow + 2160, 1200);
    listAt(4, "Hold", PrgList::Hold, 1500, FirstRow + 2160, 1200);
    sliderRow(o, 0, QStringLiteral("Detune"), BasHScroll[0], BasLab[0], indexed("BasHScroll", 0), indexed("BasLab", 0),
              PrgCtl::BasHScroll, 0, OscRows);
    sliderRow(o, 1, QStringLiteral("Delay Start"), BasHScroll[1], BasLab[1], indexed("BasHScroll", 1),
              indexed("BasLab", 1), PrgCtl::BasHScroll, 1, OscRows);

    // Column C: the VDF modulation generator and the pitch EG.
    constexpr int MgRows = FirstRow + 1140;
    // The MG sliders start at FirstRow + 1140 = 1440 below the two lists, giving a frame height of
    // 1440 + 810 + 60 = 2310.
    QGroupBox* mg = frame(page, indexed("Frame1", 5), QStringLiteral("VDF MG"), ColC, 60, FrameHeight(3, MgRows));
    caption(mg, QStringLiteral("Waveform"), CaptionLeft, FirstRow, 1300);
    BasCombo[8] = comboBox(mg, indexed("BasCombo", 8), PrgList::MgWaveform, CaptionLeft, FirstRow + 210, WaveformWidth);
    caption(mg, QStringLiteral("Off, Osc1/2 MG Enable"), CaptionLeft, FirstRow + 540, 2600);
    BasCombo[9] = comboBox(mg, indexed("BasCombo", 9), PrgList::MgEnable, CaptionLeft, FirstRow + 750, 1300);
    // Its top, 20 twips below the list at FirstRow + 750, lines the box up with the list's text.
    BasCheck = checkBox(mg, QStringLiteral("BasCheck"), QStringLiteral("ON Key Sync"), 1500, FirstRow + 770, 1300);
    static const char* const mgRows[3] = {"Frequency", "Delay", "Intensity"};
    // The MG rows use BasHScroll 7..9 and the pitch EG rows 10..17.
    for (int r = 0; r < 3; ++r)
        sliderRow(mg, r, QLatin1String(mgRows[r]), BasHScroll[7 + r], BasLab[7 + r], indexed("BasHScroll", 7 + r),
                  indexed("BasLab", 7 + r), PrgCtl::BasHScroll, 7 + r, MgRows);
    // 60 + 2310 + 60 = 2430: the pitch EG frame starts below the MG frame with a 60-twip gap.
    const int egTop = 60 + FrameHeight(3, MgRows) + 60;
    QGroupBox* eg = frame(page, indexed("Frame1", 6), QStringLiteral("PITCH EG"), ColC, egTop, FrameHeight(8));
    static const char* const egRows[8] = {"Start Level",  "Attack Time",   "Attack Level",  "Decay Time",
                                          "Release Time", "Release Level", "Lev Vel Sense", "Time Vel Sens"};
    for (int r = 0; r < 8; ++r)
        sliderRow(eg, r, QLatin1String(egRows[r]), BasHScroll[10 + r], BasLab[10 + r], indexed("BasHScroll", 10 + r),
                  indexed("BasLab", 10 + r), PrgCtl::BasHScroll, 10 + r);
}

void frmEditPrg::BuildOscA(QWidget* page, int osc)
{
    // The oscillator's first slider index in the shared arrays: 0 for oscillator 1 and OscSliders
    // for oscillator 2.
    const int s = OscSliders * (osc - 1);
    const QString n = QString::number(osc);
    // The oscillator-2 frames are OscFrame(12..23); those of oscillator 1 Frame2(0..11).
    const auto frameName = [osc](int k) { return osc == 1 ? indexed("Frame2", k) : indexed("OscFrame", 12 + k); };
    // Slider index k is s + first + r. For example, in the pitch MG frame (first 1) the row
    // "Intensity" (r 3) is slider s+4.
    const auto rows = [&](QGroupBox* f, int first, const std::initializer_list<const char*>& texts, int top = FirstRow) {
        int r = 0;
        for (const char* text : texts) {
            const int k = s + first + r;
            sliderRow(f, r, QLatin1String(text), OscHScroll.Slot(k), OscLab.Slot(k), indexed("OscHScroll", k),
                      indexed("OscLab", k), PrgCtl::OscHScroll, k, top);
            ++r;
        }
    };
    // The frames are kept so that oscillator 2's can be stored in OscFrame below.
    std::array<QGroupBox*, 6> f{};
    f[0] = frame(page, frameName(0), QStringLiteral("OSC-%1 PITCH EG").arg(n), ColA, 60, FrameHeight(1));
    rows(f[0], 0, {"Pitch EG (Int)"});
    f[1] = frame(page, frameName(1), QStringLiteral("OSC 1/2"), ColA, 720, 600);
    OscOption.Slot(2 * (osc - 1)) =
        optionButton(f[1], indexed("OscOption", 2 * (osc - 1)), QStringLiteral("OSC 1"), 150);
    OscOption.Slot(2 * (osc - 1) + 1) =
        optionButton(f[1], indexed("OscOption", 2 * (osc - 1) + 1), QStringLiteral("OSC 2"), 1450);
    // The MG sliders start at 960, below the waveform list at 300 and the key sync box at 640.
    constexpr int MgRows = FirstRow + 660;
    // The frame starts at 1380 and is 960 + 8*270 + 60 = 3180 high.
    f[2] = frame(page, frameName(2), QStringLiteral("OSC %1 Pitch MG").arg(n), ColA, 1380, FrameHeight(8, MgRows));
    const int c = OscCombos * (osc - 1);
    caption(f[2], QStringLiteral("Waveform"), CaptionLeft, FirstRow + 45, 800);
    // Each oscillator's waveform list has its own entries.
    OscCombo.Slot(c) = comboBox(f[2], indexed("OscCombo", c), osc == 1 ? PrgList::OscWaveform1 : PrgList::OscWaveform2, 1000,
                           FirstRow, WaveformWidth);
    OscCheck.Slot(osc - 1) = checkBox(f[2], indexed("OscCheck", osc - 1), QStringLiteral("ON. Key sync"), 1000,
                                 FirstRow + 340, 1500);
    // Sliders s+1..s+8; the frames below continue with s+9..s+15, s+16..s+23 and s+24..s+29,
    // filling the 30 sliders the constructor assigns to page a.
    rows(f[2], 1, {"Frequency", "Delay", "Fade In", "Intensity", "Freq m by K tr", "Int mod by AT", "Int mod by JS",
                   "F m by AT+JS"},
         MgRows);
    f[3] = frame(page, frameName(3), QStringLiteral("VDF-%1").arg(n), ColB, 60, FrameHeight(7));
    rows(f[3], 9, {"Cutoff Value", "Keyb Trk Key", "KeybTrkAmou", "EG Intensity", "EG Time Kb Tr", "EGTimVelSen",
                   "EG IntVelSens"});
    f[4] = frame(page, frameName(4), QStringLiteral("VDF-%1 EG").arg(n), ColB, 60 + FrameHeight(7) + 60, FrameHeight(8));
    rows(f[4], 16, {"Attack Time", "Attack Level", "Decay Time", "Break Point", "Slope Time", "Sustain Level",
                    "Release Time", "Release Level"});
    f[5] = frame(page, frameName(5), QStringLiteral("VDA-%1").arg(n), ColC, 60, FrameHeight(6));
    rows(f[5], 24, {"Osc Level", "Keyb Trk Key", "KeybTrkAmou", "AmouVelSens", "EGTimeKbTrk", "EGTimVelSen"});
    // OscFrame holds only oscillator 2's frames, matching the constructor's SetPage(pages_[3], 12,
    // 17).
    if (osc == 2)
        for (int k = 0; k < 6; ++k)
            OscFrame.Slot(12 + k) = f[k];

    // The page is built lazily, so its controls are wired here rather than in Connect.
    // valueChanged also fires on setValue, which is why every handler checks Guarded.
    for (int k = s; k < s + 30; ++k)
        connect(OscHScroll.IfBuilt(k), &QScrollBar::valueChanged, this, [this, k] { OscHScroll_Change(k); });
    // QComboBox::activated and QCheckBox::clicked are emitted only for user actions, not for
    // setCurrentIndex or setChecked during a fill.
    connect(OscCombo.IfBuilt(c), &QComboBox::activated, this, [this, c] { OscCombo_Click(c); });
    connect(OscCheck.IfBuilt(osc - 1), &QCheckBox::clicked, this, [this, osc] { OscCheck_Click(osc - 1); });
    for (int k = 2 * (osc - 1); k < 2 * osc; ++k)
        connect(OscOption.IfBuilt(k), &QRadioButton::clicked, this, [this, k] { OscOption_Click(k); });
}

void frmEditPrg::BuildOscB(QWidget* page, int osc)
{
    const int s = OscSliders * (osc - 1);
    const int c = OscCombos * (osc - 1);
    const QString n = QString::number(osc);
    const auto frameName = [osc](int k) { return osc == 1 ? indexed("Frame2", 6 + k) : indexed("OscFrame", 18 + k); };
    const auto rows = [&](QGroupBox* f, int first, const std::initializer_list<const char*>& texts) {
        int r = 0;
        for (const char* text : texts) {
            const int k = s + first + r;
            sliderRow(f, r, QLatin1String(text), OscHScroll.Slot(k), OscLab.Slot(k), indexed("OscHScroll", k),
                      indexed("OscLab", k), PrgCtl::OscHScroll, k);
            ++r;
        }
    };
    std::array<QGroupBox*, 6> f{};
    f[0] = frame(page, frameName(0), QStringLiteral("VDA-%1 EG").arg(n), ColA, 60, FrameHeight(7));
    // Sliders s+30..s+36; then COLOR takes s+37 and s+38, and PANPOT takes s+39.
    rows(f[0], 30, {"Attack Time", "Attack Level", "Decay Time", "Break Point", "Slope Time", "Sustain Level",
                    "Release Time"});
    const int colorTop = 60 + FrameHeight(7) + 60;
    f[3] = frame(page, frameName(3), QStringLiteral("COLOR %1").arg(n), ColA, colorTop, FrameHeight(2));
    rows(f[3], 37, {"Intensity", "Vel Sense"});
    f[5] = frame(page, frameName(5), QStringLiteral("OSC %1 PANPOT").arg(n), ColA, colorTop + FrameHeight(2) + 60,
                 FrameHeight(1));
    rows(f[5], 39, {"A:B PAN"});

    // The polarity switches: four columns of four.
    constexpr int PolWidth = ColC + FrameWidth - ColB;
    constexpr int PolRowsTop = FirstRow + 480;
    constexpr int PolRowPitch = 330;
    constexpr int PolColumn = 1170;
    // Height: 780 + 4*330 + 60 = 2160.
    f[1] = frame(page, frameName(1), QStringLiteral("EG Time Kbd Track, Vel Sw Polarity"), ColB, 60,
                 PolRowsTop + 4 * PolRowPitch + FrameBottom, PolWidth);
    const QString headers[4] = {QStringLiteral("VDF EG%1 Kbd Tr").arg(n), QStringLiteral("VDF EG%1 Velocity").arg(n),
                                QStringLiteral("VDA EG%1 Kbd Tr").arg(n), QStringLiteral("VDA EG%1 Velocity").arg(n)};
    static const char* const times[4] = {"Att Time", "Dec Time", "SlopTime", "Rel Time"};
    for (int col = 0; col < 4; ++col) {
        // Two lines: the EG and the switch.
        QLabel* header = caption(f[1], headers[col], 1050 + PolColumn * col, FirstRow, 1000);
        header->setWordWrap(true);
        place(header, 1050 + PolColumn * col, FirstRow, 1000, 420);
    }
    for (int row = 0; row < 4; ++row) {
        caption(f[1], QLatin1String(times[row]), CaptionLeft, PolRowsTop + PolRowPitch * row + 45, 900);
        for (int col = 0; col < 4; ++col) {
            // Polarity lists run c+5..c+20, column by column. For example column 2, row 1 is c + 5
            // + 8 + 1 = c+14.
            const int j = c + 5 + 4 * col + row;
            OscCombo.Slot(j) = comboBox(f[1], indexed("OscCombo", j), PrgList::Polarity, 1050 + PolColumn * col,
                                   PolRowsTop + PolRowPitch * row, 700);
        }
    }

    // 60 + 780 + 1320 + 60 + 60 = 2280: the send and track-mode frames start below the polarity
    // frame.
    const int lowTop = 60 + PolRowsTop + 4 * PolRowPitch + FrameBottom + 60;
    // first 1 builds the two send lists (c+1, c+2) and first 3 builds the two track-mode lists
    // (c+3, c+4).
    const auto listRows = [&](QGroupBox* f, int first, const QString& a, const QString& b) {
        caption(f, a, CaptionLeft, FirstRow + 45, 1300);
        OscCombo.Slot(c + first) = comboBox(f, indexed("OscCombo", c + first),
                                       first == 1 ? PrgList::Send : PrgList::KbdTrackMode, 1500, FirstRow, 1000);
        caption(f, b, CaptionLeft, FirstRow + 420 + 45, 1300);
        OscCombo.Slot(c + first + 1) = comboBox(f, indexed("OscCombo", c + first + 1),
                                           first == 1 ? PrgList::Send : PrgList::KbdTrackMode, 1500, FirstRow + 420, 1000);
    };
    // 300 + 420 + 300 + 90 = 1110: two caption-and-list rows 420 apart with a 90-twip margin.
    constexpr int ListFrameHeight = FirstRow + 420 + ComboHeight + 90;
    f[2] = frame(page, frameName(2), QStringLiteral("OSC %1 SEND").arg(n), ColB, lowTop, ListFrameHeight);
    listRows(f[2], 1, QStringLiteral("C Send Level"), QStringLiteral("D Send Level"));
    f[4] = frame(page, frameName(4), QStringLiteral("Kbd Track Mode"), ColC, lowTop, ListFrameHeight);
    listRows(f[4], 3, QStringLiteral("VDF-%1").arg(n), QStringLiteral("VDA-%1").arg(n));
    if (osc == 2)
        for (int k = 0; k < 6; ++k)
            OscFrame.Slot(18 + k) = f[k];

    // Only page b's controls are wired here: list c belongs to page a and is wired in BuildOscA.
    for (int k = s + 30; k < s + OscSliders; ++k)
        connect(OscHScroll.IfBuilt(k), &QScrollBar::valueChanged, this, [this, k] { OscHScroll_Change(k); });
    for (int k = c + 1; k < c + OscCombos; ++k)
        connect(OscCombo.IfBuilt(k), &QComboBox::activated, this, [this, k] { OscCombo_Click(k); });
}

void frmEditPrg::BuildEffects(QWidget* page)
{
    // The two slider rows start at 1440, below the type list, the ON box and the source list.
    constexpr int RowsTop = FirstRow + 1140;
    for (int fx = 0; fx < 2; ++fx) {
        QGroupBox* f = frame(page, indexed("EffFrame", fx), fx == 0 ? QStringLiteral("FX 1") : QStringLiteral("FX 2"),
                             fx == 0 ? ColA : ColB, 60, FrameHeight(2, RowsTop));
        EffFrame.Slot(fx) = f;
        // Each effect uses list and slider 2fx for its type and dry/wet, and 2fx+1 for its source
        // and mod amount. FX 1 takes 0 and 1, FX 2 takes 2 and 3.
        const int type = 2 * fx;
        const int source = 2 * fx + 1;
        caption(f, QStringLiteral("Type"), CaptionLeft, FirstRow, 1800);
        EffCombo.Slot(type) = comboBox(f, indexed("EffCombo", type), PrgList::EffType, CaptionLeft, FirstRow + 210, 1900);
        EffCheck.Slot(fx) = checkBox(f, indexed("EffCheck", fx), QStringLiteral("ON"), 2150, FirstRow + 230, 700);
        caption(f, QStringLiteral("D-Mod. Source"), CaptionLeft, FirstRow + 540, 1800);
        EffCombo.Slot(source) = comboBox(f, indexed("EffCombo", source), PrgList::DynModSource, CaptionLeft, FirstRow + 750, 1900);
        // sliderRow returns the caption, which is kept as EffLab1 so that DryWetEnable and
        // IoLayoutApply can reach it.
        EffLab1.Slot(type) = sliderRow(f, 0, QStringLiteral("Dry/Wet Bal."), EffHScroll.Slot(type), EffLab.Slot(type),
                                  indexed("EffHScroll", type), indexed("EffLab", type), PrgCtl::EffHScroll, type, RowsTop);
        EffLab1.Slot(source) = sliderRow(f, 1, QStringLiteral("D-Mod. Amount"), EffHScroll.Slot(source),
                                         EffLab.Slot(source),
                                    indexed("EffHScroll", source), indexed("EffLab", source), PrgCtl::EffHScroll,
                                    source, RowsTop);
    }
    // The I/O rows start at 930, below the placement list.
    constexpr int IoRowsTop = FirstRow + 630;
    QGroupBox* io = frame(page, indexed("EffFrame", 2), QStringLiteral("I/O"), ColC, 60, FrameHeight(4, IoRowsTop));
    EffFrame.Slot(2) = io;
    caption(io, QStringLiteral("Placement"), CaptionLeft, FirstRow, 1800);
    EffCombo.Slot(EffPlacementCombo) =
        comboBox(io, indexed("EffCombo", EffPlacementCombo), PrgList::Placement, CaptionLeft, FirstRow + 210, 1600);
    // Sliders from 4 on are the I/O rows. Their captions start empty; IoLayoutApply sets the text,
    // visibility and range for each placement.
    for (int k = 4; k < EffHScrollCount; ++k)
        EffLab1.Slot(k) = sliderRow(io, k - 4, QString(), EffHScroll.Slot(k), EffLab.Slot(k), indexed("EffHScroll", k),
                               indexed("EffLab", k), PrgCtl::EffHScroll, k, IoRowsTop);
    // sliderRow does not name captions, so the EffLab1 names are set here.
    for (int k = 0; k < EffHScrollCount; ++k)
        EffLab1[k]->setObjectName(indexed("EffLab1", k));
    // A greyed dry/wet row greys its value too.
    for (int k : {0, 2})
        GreyWhenDisabled(EffLab[k]);
    // Lays the rows out for placement 0 until a fill applies the stored placement through
    // ShowView.
    IoLayoutApply(0);
    // A right click on these frames does nothing.
    for (QGroupBox* f : EffFrame)
        f->installEventFilter(this);

    // EFFECTS is built as a whole, so all its controls are wired together here.
    for (int k = 0; k < EffComboCount; ++k)
        connect(EffCombo[k], &QComboBox::activated, this, [this, k] { EffCombo_Click(k); });
    for (int k = 0; k < 2; ++k)
        connect(EffCheck[k], &QCheckBox::clicked, this, [this, k] { EffCheck_Click(k); });
    for (int k = 0; k < EffHScrollCount; ++k)
        connect(EffHScroll[k], &QScrollBar::valueChanged, this, [this, k] { EffHScroll_Change(k); });
}

void frmEditPrg::Connect()
{
    // The mouse presses on these boxes reach BasText_MouseDown through eventFilter.
    for (int k = 0; k < MsBoxCount; ++k)
        BasText[k]->installEventFilter(this);
    // textEdited is emitted only for typing, not for setText, so filling the name does not store
    // it back.
    connect(BasText[0], &QLineEdit::textEdited, this, [this] { BasText_Change(0); });
    for (int k = 1; k <= 2; ++k)
        connect(BasVScroll[k], &QScrollBar::valueChanged, this, [this, k] { BasVScroll_Change(k); });
    for (int k = 0; k < BasComboCount; ++k)
        connect(BasCombo[k], &QComboBox::activated, this, [this, k] { BasCombo_Click(k); });
    for (int k = 0; k < BasHScrollCount; ++k)
        connect(BasHScroll[k], &QScrollBar::valueChanged, this, [this, k] { BasHScroll_Change(k); });
    connect(BasCheck, &QCheckBox::clicked, this, [this] { BasCheck_Click(); });
    for (int k = 0; k < 2; ++k)
        connect(BasOption[k], &QRadioButton::clicked, this, [this, k] { BasOption_Click(k); });
    // The focus signal is application-wide; the destructor disconnects it before the controls go.
    connect(qApp, &QApplication::focusChanged, this, &frmEditPrg::FocusChanged);
    // Losing the active state is treated as the window's deactivation.
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if ((before & Qt::WindowActive) && !(now & Qt::WindowActive))
            Form_Deactivate();
    });
}

QSize frmEditPrg::NaturalSizeTwips() const
{
    return natural_;
}

// ---- Opening and closing ----

void frmEditPrg::Form_Load()
{
    // The design has a fixed size, so the window cannot be maximised.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // The tab control's place and size and the window's frame.
    const QMargins frame = contentsMargins();
    natural_ = ToTwips(QSize(SSTab1->x() + SSTab1->width() + frame.left() + frame.right(),
                             SSTab1->y() + SSTab1->height() + frame.top() + frame.bottom()));
    LayoutLoad();
    // The boxes show multisample 0 until PrgEditFill shows the stored numbers.
    for (int k = 1; k <= 2; ++k) {
        MsNumber[k] = 0;
        BasText[k]->setText(PrgEditMsText(0));
    }
    // The callbacks must be registered before the fill, so that calls made through PrgEditor reach
    // this window.
    RegisterOps();
    PrgEditFill();
    OscShow(1);
    MsPickTarget = 0;
    // With the performance editor open, the buffer's changed flag is kept, because that editor
    // asks about saving when it closes.
    if (!PerfEditOpen)
        PrgEditChanged = false;
    PrgEditOpen = true;
    SSTab1->setCurrentIndex(0);
}

// Fills the PrgEditor callback table. msNumber gives -1 for any box other than 1 or 2.
void frmEditPrg::RegisterOps()
{
    PrgEditor.fill = [this] { PrgEditFill(); };
    PrgEditor.pickEnd = [this] { MsPickEnd(); };
    PrgEditor.caption = [this] { return windowTitle(); };
    PrgEditor.close = [this] { return close(); };
    PrgEditor.oscShow = [this](int osc) { OscShow(osc); };
    PrgEditor.msPick = [this](int entry) { MsPick(entry); };
    PrgEditor.msNumber = [this](int k) { return k == 1 || k == 2 ? MsNumber[k] : -1; };
    PrgEditor.sliderSet = [this](PrgEditSlider which, int index, int value) { SliderSet(which, index, value); };
}

void frmEditPrg::Form_Resize()
{
    LayoutResize();
    ChildWindow::Form_Resize();
}

// Returns false to keep the window open. Closing also stops the main window's close when the user
// cancels.
bool frmEditPrg::Form_QueryUnload()
{
    // While the performance editor is open it keeps the buffer and asks when it closes.
    if (PrgEditChanged && !PerfEditOpen) {
        const int answer = MsgSaveChanges(SaveChangesPrg, windowTitle());
        // An answer other than yes or no cancels: Closing is cleared and the window stays open.
        if (answer != AnswerYes && answer != AnswerNo) {
            Closing = false;
            return false;
        }
        if (answer == AnswerYes)
            PrgEditStore(); // a read-only source says so and the editor closes all the same
    }
    // Asked by the main window's close: the editor goes at once, so the close of its program
    // file window (which closes the editor first) does not ask again.
    if (Closing && !inClose_)
        UnloadNow();
    return true;
}

// inClose_ marks that Form_QueryUnload runs inside this window's own close. In that case it leaves
// the unload to this close instead of calling UnloadNow.
void frmEditPrg::closeEvent(QCloseEvent* event)
{
    inClose_ = true;
    ChildWindow::closeEvent(event);
    inClose_ = false;
}

void frmEditPrg::Form_Unload()
{
    PrgEditOpen = false;
    MsPickTarget = 0;
    LayoutUnload();
    // Clears the stored layout state of the editor window.
    WinLayout[WinEditPrg].State = 0;
    // Only the way in stays: the next Edit creates the window again.
    PrgEditor = PrgEditorOps{PrgEditor.show, {}, {}, {}, {}, {}, {}, {}, {}};
}

// Deactivation un-highlights only the name box. An armed multisample box keeps its colours while
// its pick goes on.
void frmEditPrg::Form_Deactivate()
{
    if (highlighted_[0])
        BoxColours(0, false);
}

// Losing the focus to another window un-highlights every box.
void frmEditPrg::Form_LostFocus()
{
    for (int k = 0; k < MsBoxCount; ++k)
        if (highlighted_[k])
            BoxColours(k, false);
}

// ---- The buffer ----

void frmEditPrg::PrgEditFill()
{
    // While PrgFilling is set, the setValue calls below run the handlers' label updates but not
    // their edits.
    PrgFilling = true;
    // From now on, pages built later are filled by FillPage.
    filled_ = true;
    const PrgEditView v = PrgEditFillView(PrgEditBuf);
    FileExt = v.ext;
    setWindowTitle(v.caption);
    BasText[0]->setText(v.name);
    // The nullptr pass shows the BASIC fields and the multisample boxes; then each page already
    // built gets its own fields. Pages not built yet are filled when they are built.
    ShowView(v, nullptr);
    for (LazyPage* page : pages_)
        if (page && page->Built())
            ShowView(v, page);
    PrgFilling = false;
}

// Runs after a lazy page is built, so that it shows the current oscillator and the buffer.
void frmEditPrg::FillPage(int p)
{
    // The option pair of an oscillator page shows the oscillator the others show.
    if (oscShown_ != 0)
        for (const int option : {oscShown_ - 1, oscShown_ + 1})
            if (OscOption.PageOf(option) == pages_[p])
                OscOption.IfBuilt(option)->setChecked(true);
    // A page built before the window's first fill is filled with the others.
    if (!filled_)
        return;
    // The previous flag is restored, not cleared, so a build during a fill leaves that fill
    // guarded.
    const bool wasFilling = PrgFilling;
    PrgFilling = true;
    ShowView(PrgEditFillView(PrgEditBuf), pages_[p]);
    PrgFilling = wasFilling;
}

// BASIC controls give nullptr, the same key ShowView uses for the BASIC pass.
LazyPage* frmEditPrg::PageOf(const PrgEditField& field) const
{
    switch (field.ctl) {
    case PrgCtl::OscHScroll: return OscHScroll.PageOf(field.index);
    case PrgCtl::OscCombo: return OscCombo.PageOf(field.index);
    case PrgCtl::OscCheck: return OscCheck.PageOf(field.index);
    case PrgCtl::EffCombo: return EffCombo.PageOf(field.index);
    case PrgCtl::EffCheck: return EffCheck.PageOf(field.index);
    case PrgCtl::EffHScroll: return EffHScroll.PageOf(field.index);
    default: return nullptr;
    }
}

void frmEditPrg::ShowView(const PrgEditView& v, const LazyPage* page)
{
    // The I/O rows take the ranges of the stored placement before their values.
    if (page && page == pages_[5])
        IoLayoutApply(v.placement);
    // Only the fields of the given page are shown. Controls on pages not built are never touched.
    for (const auto& [field, shown] : v.fields) {
        if (PageOf(*field) != page)
            continue;
        const int i = field->index;
        switch (field->ctl) {
        case PrgCtl::BasCombo: BasCombo[i]->setCurrentIndex(shown.value); break;
        case PrgCtl::BasHScroll:
            BasHScroll[i]->setValue(shown.value);
            BasLab[i]->setText(shown.label);
            break;
        case PrgCtl::BasCheck: BasCheck->setChecked(shown.value == 1); break;
        case PrgCtl::BasVScroll: BasVScroll[i]->SetValue(shown.value); break;
        case PrgCtl::OscHScroll:
            OscHScroll[i]->setValue(shown.value);
            OscLab[i]->setText(shown.label);
            break;
        case PrgCtl::OscCombo: OscCombo[i]->setCurrentIndex(shown.value); break;
        case PrgCtl::OscCheck: OscCheck[i]->setChecked(shown.value == 1); break;
        case PrgCtl::EffCombo: EffCombo[i]->setCurrentIndex(shown.value); break;
        case PrgCtl::EffCheck: EffCheck[i]->setChecked(shown.value == 1); break;
        case PrgCtl::EffHScroll:
            EffHScroll[i]->setValue(shown.value);
            EffLab[i]->setText(shown.label);
            break;
        }
    }
    // The multisample numbers and texts are set only with the BASIC pass, and the dry/wet state
    // only with the EFFECTS pass.
    if (!page) {
        // The boxes show the stored multisamples (none for a number outside the names).
        for (int k = 1; k <= 2; ++k) {
            MsNumber[k] = v.msNumber[k];
            BasText[k]->setText(v.msText[k]);
        }
    } else if (page == pages_[5]) {
        DryWetEnable(0, v.dryWetEnabled[0]);
        DryWetEnable(1, v.dryWetEnabled[1]);
    }
}

// True while controls are set by code rather than by the user. The handlers then show values but
// make no edit.
bool frmEditPrg::Guarded() const
{
    return FormLoading || PrgFilling;
}

// The field map for the EFFECTS controls depends on whether this placement is selected.
bool frmEditPrg::Parallel3() const
{
    return EffCombo[EffPlacementCombo]->currentIndex() == PlacementParallel3;
}

// The performance editor closes only for edits made while this window is the active child. Edits
// arriving while another window is active leave it open.
void frmEditPrg::PerfCloseIfActive()
{
    const frmMain* main = frmMain::instance();
    if (PerfEditOpen && main && main->ActiveChild() == this)
        PerfEditClose();
}

void frmEditPrg::PrgEditApply(PrgCtl ctl, int index, int value)
{
    // Controls without a field under the current placement make no edit.
    const PrgEditField* field = PrgEditFieldOf(ctl, index, Parallel3());
    if (!field)
        return;
    // Effects edits are sent without first switching the instrument to program mode.
    if (field->page != PrgPage::Effects)
        TxModePrg();
    if (field->selectOsc)
        PrgEditOscSelect(field->osc);
    const PrgEditEdit e = PrgEditMap(*field, value, PrgEditBuf);
    // The mode change and the oscillator select may already have been sent, so they are still
    // shown before returning.
    if (!e.ok) {
        WatchSentData(); // the mode change and the oscillator's select
        return;
    }
    // The mapped record overwrites the start of the buffer by its own length.
    PrgEditBuf.replace(0, e.record.size(), e.record);
    PrgEditChanged = true;
    // A negative e.a means the edit changes only the buffer and nothing is sent.
    if (e.a >= 0)
        TxPrgParam(e.a, e.b, e.value);
    WatchSentData();
    PerfCloseIfActive();
}

// ---- BASIC ----

void frmEditPrg::BasText_Change(int index)
{
    // Only box 0 is editable. The multisample boxes are read-only and change through their bars or
    // the pick.
    if (index != 0 || Guarded())
        return;
    TxModePrg();
    WatchSentData();
    // The name reaches the instrument with the next program bank dump: nothing is sent.
    PrgEditNameStore(PrgEditBuf, BasText[0]->text());
    PrgEditChanged = true;
    PerfCloseIfActive();
}

// The name box toggles its own highlight and ends any pick. A multisample box arms a pick for
// itself, and a second click on it disarms the pick.
void frmEditPrg::BasText_MouseDown(int index)
{
    if (index == 0) {
        BoxColours(0, !highlighted_[0]);
        BoxColours(1, false);
        BoxColours(2, false);
        MsPickTarget = 0;
        return;
    }
    if (index != 1 && index != 2)
        return;
    if (MsPickTarget == index) {
        // A second click on the armed box cancels the pick.
        BoxColours(index, false);
        BoxColours(0, false);
        MsPickTarget = 0;
        return;
    }
    BoxColours(index, true);
    // 3 - index is the other multisample box: 1 gives 2, and 2 gives 1.
    BoxColours(3 - index, false);
    BoxColours(0, false);
    MsPickTarget = index;
    // The multisample list is shown and set to this box's number so that a choice there comes back
    // through MsPick.
    MsListShow();
    MsListPreselect();
}

void frmEditPrg::BasVScroll_Change(int index)
{
    // The box text follows the bar even during a fill. Only the edit is skipped when guarded.
    const int n = BasVScroll[index]->Value();
    MsNumber[index] = n;
    BasText[index]->setText(PrgEditMsText(n));
    if (!Guarded())
        PrgEditApply(PrgCtl::BasVScroll, index, n);
    // While the pick is armed for this box, the list follows the bar's number.
    if (MsPickTarget == index)
        MsListPreselect();
}

void frmEditPrg::BasCombo_Click(int index)
{
    const int i = BasCombo[index]->currentIndex();
    // A currentIndex of -1 means no entry is selected and makes no edit.
    if (Guarded() || i < 0)
        return;
    PrgEditApply(PrgCtl::BasCombo, index, i);
}

void frmEditPrg::BasHScroll_Change(int index)
{
    const int v = BasHScroll[index]->value();
    BasLab[index]->setText(PrgEditLabelText(PrgLabel::Number, v));
    if (!Guarded())
        PrgEditApply(PrgCtl::BasHScroll, index, v);
}

void frmEditPrg::BasCheck_Click()
{
    if (!Guarded())
        PrgEditApply(PrgCtl::BasCheck, 0, BasCheck->isChecked() ? 1 : 0);
}

// Only selects the oscillator on the instrument. The buffer is not changed and PrgEditChanged
// stays as it is.
void frmEditPrg::BasOption_Click(int index)
{
    if (Guarded())
        return;
    TxModePrg();
    PrgEditOscSelect(index == 0 ? 1 : 2);
    WatchSentData();
}

void frmEditPrg::OscShow(int osc)
{
    // Any value other than 2 shows oscillator 1.
    oscShown_ = osc == 2 ? 2 : 1;
    const int k = oscShown_ - 1;
    BasOption[k]->setChecked(true);
    // An oscillator page not built yet shows it when it is built.
    for (const int option : {k, 2 + k})
        if (QRadioButton* button = OscOption.IfBuilt(option))
            button->setChecked(true);
}

void frmEditPrg::BoxColours(int box, bool highlighted)
{
    highlighted_[box] = highlighted;
    if (highlighted)
        ApplyPickStyle(BasText[box]);
    else
        ApplyDisplayPalette(BasText[box]);
}

void frmEditPrg::MsPick(int entry)
{
    const int k = MsPickTarget;
    // Only an armed box, a number within the multisample list, and an unguarded state make an
    // edit.
    if ((k != 1 && k != 2) || entry < 0 || entry >= MultisampleCount || Guarded())
        return;
    {
        // Blocks the bar's signal so that BasVScroll_Change does not apply the same edit; the edit
        // is made once below.
        const QSignalBlocker block(BasVScroll[k]);
        BasVScroll[k]->SetValue(entry);
    }
    MsNumber[k] = entry;
    BasText[k]->setText(PrgEditMsText(entry));
    PrgEditApply(PrgCtl::BasVScroll, k, entry);
}

void frmEditPrg::MsPickEnd()
{
    BoxColours(1, false);
    BoxColours(2, false);
    MsPickTarget = 0;
}

// ---- The oscillator pages ----

void frmEditPrg::OscLabShow(int index)
{
    // The label kind comes from the field; a slider without a field shows a plain number.
    const PrgEditField* field = PrgEditFieldOf(PrgCtl::OscHScroll, index);
    OscLab[index]->setText(PrgEditLabelText(field ? field->label : PrgLabel::Number, OscHScroll[index]->value()));
}

void frmEditPrg::OscHScroll_Change(int index)
{
    OscLabShow(index);
    if (!Guarded())
        PrgEditApply(PrgCtl::OscHScroll, index, OscHScroll[index]->value());
}

void frmEditPrg::OscCombo_Click(int index)
{
    const int i = OscCombo[index]->currentIndex();
    if (!Guarded() && i >= 0)
        PrgEditApply(PrgCtl::OscCombo, index, i);
}

void frmEditPrg::OscCheck_Click(int index)
{
    if (!Guarded())
        PrgEditApply(PrgCtl::OscCheck, index, OscCheck[index]->isChecked() ? 1 : 0);
}

void frmEditPrg::OscOption_Click(int index)
{
    if (Guarded())
        return;
    TxModePrg();
    // Even option indexes (0, 2) are the OSC 1 buttons, odd ones (1, 3) the OSC 2 buttons.
    PrgEditOscSelect(index % 2 == 0 ? 1 : 2);
    WatchSentData();
}

// ---- EFFECTS ----

void frmEditPrg::DryWetEnable(int fx, bool on)
{
    // Dry/wet is slider 2fx. Its bar, value label and caption grey together.
    const int k = 2 * fx;
    EffHScroll[k]->setEnabled(on);
    EffLab[k]->setEnabled(on);
    EffLab1[k]->setEnabled(on);
}

void frmEditPrg::IoLayoutApply(int placement)
{
    // The four I/O rows are sliders 4..7.
    const std::array<PrgEditIoRow, 4> rows = PrgEditIoLayout(placement);
    for (int r = 0; r < 4; ++r) {
        const int k = 4 + r;
        EffHScroll[k]->setVisible(rows[r].visible);
        EffLab[k]->setVisible(rows[r].visible);
        EffLab1[k]->setVisible(rows[r].visible);
        EffLab1[k]->setText(rows[r].caption);
        // A new range may move the slider: that is no edit.
        const QSignalBlocker block(EffHScroll[k]);
        EffHScroll[k]->setRange(rows[r].lo, rows[r].hi);
    }
}

void frmEditPrg::EffCombo_Click(int index)
{
    const int i = EffCombo[index]->currentIndex();
    if (Guarded() || i < 0)
        return;
    if (index != EffPlacementCombo) {
        PrgEditApply(PrgCtl::EffCombo, index, i);
        // Type lists 0 and 2 belong to FX 1 and FX 2 (index / 2). The choice "No Effect" greys
        // that effect's dry/wet row.
        if (index == 0 || index == 2)
            DryWetEnable(index / 2, i != EffTypeNoEffect);
        return;
    }
    // A new placement: its bits, the I/O rows laid out for it, each row storing and sending
    // its new value (also where the slider showed it already), then the placement itself.
    const PrgEditField* field = PrgEditFieldOf(PrgCtl::EffCombo, index);
    // When this runs, the combo already holds the new index, so the Parallel3 checks in the row
    // edits below use the new placement.
    const PrgEditEdit e = PrgEditMap(*field, i, PrgEditBuf);
    if (!e.ok)
        return;
    PrgEditBuf.replace(0, e.record.size(), e.record);
    IoLayoutApply(i);
    // Each visible row moves to its reset value with the signal blocked. Then its label and edit
    // run once, each edit storing and sending that row.
    const std::array<PrgEditIoRow, 4> rows = PrgEditIoLayout(i);
    for (int r = 0; r < 4; ++r) {
        if (!rows[r].visible)
            continue;
        const int k = 4 + r;
        {
            const QSignalBlocker block(EffHScroll[k]);
            EffHScroll[k]->setValue(rows[r].reset);
        }
        EffLabShow(k);
        PrgEditApply(PrgCtl::EffHScroll, k, EffHScroll[k]->value());
    }
    // The placement itself is sent last, after its rows.
    PrgEditChanged = true;
    TxPrgParam(e.a, e.b, e.value);
    WatchSentData();
    PerfCloseIfActive();
}

void frmEditPrg::EffCheck_Click(int index)
{
    if (!Guarded())
        PrgEditApply(PrgCtl::EffCheck, index, EffCheck[index]->isChecked() ? 1 : 0);
}

void frmEditPrg::EffLabShow(int index)
{
    // The label kind depends on the placement, like the field map.
    const PrgEditField* field = PrgEditFieldOf(PrgCtl::EffHScroll, index, Parallel3());
    EffLab[index]->setText(PrgEditLabelText(field ? field->label : PrgLabel::Number, EffHScroll[index]->value()));
}

void frmEditPrg::EffHScroll_Change(int index)
{
    EffLabShow(index);
    if (!Guarded())
        PrgEditApply(PrgCtl::EffHScroll, index, EffHScroll[index]->value());
}

// ---- The performance editor's moves ----

void frmEditPrg::SliderSet(PrgEditSlider which, int index, int value)
{
    const bool osc = which == PrgEditSlider::Osc;
    if (index < 0 || index >= (osc ? OscHScrollCount : EffHScrollCount))
        return;
    QScrollBar* bar = osc ? OscHScroll[index] : EffHScroll[index];
    {
        // The bar clamps the value to its range. The edit below uses bar->value(), the clamped
        // value, not the requested one.
        const QSignalBlocker block(bar);
        bar->setValue(value);
    }
    // The label and the edit, as the slider's own change runs them.
    if (osc)
        OscLabShow(index);
    else
        EffLabShow(index);
    if (!Guarded())
        PrgEditApply(osc ? PrgCtl::OscHScroll : PrgCtl::EffHScroll, index, bar->value());
}

// ---- Mouse and focus ----

void frmEditPrg::FocusChanged(QWidget* old, QWidget* now)
{
    const auto inside = [](const QWidget* window, const QWidget* w) {
        return window && w && (w == window || window->isAncestorOf(w));
    };
    // Acts only when the focus moves from inside this window to a widget outside it.
    if (!Loaded() || Unloaded() || !inside(this, old) || !now || inside(this, now))
        return;
    // A list's drop-down or a menu hands the focus back; the multisample list works for the
    // armed box, which keeps its colours meanwhile.
    if (now->window()->windowType() == Qt::Popup || inside(FrmMultisampleInst.data(), now))
        return;
    Form_LostFocus();
}

bool frmEditPrg::eventFilter(QObject* watched, QEvent* event)
{
    // A press on a name or multisample box runs its mouse-down handler. The event still goes on to
    // the box.
    if (event->type() == QEvent::MouseButtonPress && !Unloaded()) {
        for (int k = 0; k < MsBoxCount; ++k)
            if (watched == BasText[k])
                BasText_MouseDown(k);
    }
    // Only the EFFECTS frames have this filter for context menus. Returning true swallows their
    // menu event.
    if (event->type() == QEvent::ContextMenu)
        for (std::size_t k = 0; k < EffFrame.size(); ++k)
            if (watched == EffFrame.IfBuilt(k))
                return true; // the EFFECTS frames show no menu
    return ChildWindow::eventFilter(watched, event);
}

ChildWindow* NewFrmEditPrg()
{
    return new frmEditPrg;
}

void PrgEditorRegister()
{
    // The only PrgEditor entry set outside the window; it stays after unload so the editor can be
    // opened again.
    PrgEditor.show = [] {
        const bool open = ChildOpen(FrmEditPrgInst);
        ShowChild(FrmEditPrgInst, NewFrmEditPrg);
        // A new window fills itself in Form_Load; an open one is refilled here so that it shows
        // the buffer just loaded for it.
        if (open)
            PrgEditFill(); // the open editor shows the buffer loaded for it
    };
}

} // namespace v40
