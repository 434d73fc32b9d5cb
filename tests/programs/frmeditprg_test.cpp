// The program editor window offscreen, opened from a program file window: the fill, every
// control read back, the pages built late, the messages its edits send, the oscillator
// select, the EFFECTS page's placement, the multisample boxes, the performance editor's seam
// and the close question.
#include "base/multisample.h"
#include "files/windoc.h"
#include "mainwin/lazypage.h"
#include "mainwin/windesign.h"
#include "midi/displaystyle.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "prgwindow.h"
#include "programs/frmeditprg.h"
#include "programs/frmmultisample.h"
#include "programs/prgeditmap.h"
#include "support/mouseclicks.h"
#include "support/shownlook.h"

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <functional>
#include <random>

using namespace v40;
using test::ClickAt;
using test::ScrollPart;

namespace {

using Msgs = std::vector<QByteArray>;

QByteArray Mode(int modeByte)
{
    return ModeChangeMsg(static_cast<uint8_t>(modeByte));
}

// Program parameter changes (global channel 0), each followed by its pause.
Msgs Params(std::initializer_list<std::array<int, 3>> params)
{
    Msgs out;
    for (const auto& [a, b, v] : params) {
        out.push_back(test::Bytes({0xF0, 0x42, 0x30, 0x4D, 0x60, a, b, v & 0x7F, v < 0 ? 0x7F : v / 128, 0xF7}));
        out.push_back(QByteArray(20, '\0'));
    }
    return out;
}

Msgs operator+(Msgs a, const Msgs& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A record of random bytes whose every field of the layout of `placement` holds a random
// value of its control.
PrgRecord InRange(std::mt19937& rng, int placement, const QByteArray& name)
{
    QByteArray buf(PrgEditBufLen, ' ');
    for (int k = 0; k < PrgRecord::Size; ++k)
        buf[k] = static_cast<char>(rng() & 0xFF);
    const auto apply = [&buf](const PrgEditField& f, int v) {
        const PrgEditEdit e = PrgEditMap(f, v, buf);
        buf.replace(0, e.record.size(), e.record);
    };
    apply(*PrgEditFieldOf(PrgCtl::EffCombo, EffPlacementCombo), placement);
    const int io = placement == PlacementParallel3 ? 1 : 2;
    for (const PrgEditField& f : PrgEditFields())
        if ((f.io == 0 || f.io == io) && !(f.ctl == PrgCtl::EffCombo && f.index == EffPlacementCombo))
            apply(f, f.lo + static_cast<int>(rng() % static_cast<unsigned>(f.hi - f.lo + 1)));
    PrgRecord r(buf.left(PrgRecord::Size));
    r.setName(bytes::padRight(name, 16));
    return r;
}

PrgRecord With(PrgRecord r, const std::map<int, int>& bytes)
{
    QByteArray b = r.bytes();
    for (const auto& [offset, value] : bytes)
        b[offset] = static_cast<char>(value);
    return PrgRecord(b);
}

class EditPrg : public test::PrgWindowTest {
protected:
    void SetUp() override
    {
        PrgWindowTest::SetUp();
        PrgEditorRegister();
    }

    // "Set.prg" with `records`; File > Open Prg, a click on `row` and Edit. The log is
    // cleared after the click, so it holds what Edit and the editor sent.
    frmEditPrg* OpenEditor(const std::vector<std::pair<int, PrgRecord>>& records, int row, bool readOnly = false)
    {
        Start();
        file("Set.prg", test::PrgFile(records));
        if (readOnly)
            dialogs.queueChoice(folder.path("Set.prg"), 0, true);
        window = readOnly ? nullptr : Open("Set.prg");
        if (readOnly) {
            item("mnuApriPrg")->trigger();
            window = qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data());
        }
        if (!window)
            return nullptr;
        Click(window, row);
        midi.clearLog();
        window->CommEdit->click();
        return Editor();
    }
    static frmEditPrg* Editor() { return qobject_cast<frmEditPrg*>(FrmEditPrgInst.data()); }
    static void Choose(QComboBox* box, int i)
    {
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    static void Press(QWidget* w)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
    static int Buf(int recordOffset) { return DocByte(PrgEditBuf, recordOffset + 1); }
    // The value control `f` of the editor shows.
    static int ControlValue(frmEditPrg* e, const PrgEditField& f)
    {
        const int i = f.index;
        switch (f.ctl) {
        case PrgCtl::BasCombo: return e->BasCombo[i]->currentIndex();
        case PrgCtl::BasHScroll: return e->BasHScroll[i]->value();
        case PrgCtl::BasCheck: return e->BasCheck->isChecked() ? 1 : 0;
        case PrgCtl::BasVScroll: return e->BasVScroll[i]->Value();
        case PrgCtl::OscHScroll: return e->OscHScroll[i]->value();
        case PrgCtl::OscCombo: return e->OscCombo[i]->currentIndex();
        case PrgCtl::OscCheck: return e->OscCheck[i]->isChecked() ? 1 : 0;
        case PrgCtl::EffCombo: return e->EffCombo[i]->currentIndex();
        case PrgCtl::EffCheck: return e->EffCheck[i]->isChecked() ? 1 : 0;
        case PrgCtl::EffHScroll: return e->EffHScroll[i]->value();
        }
        return -1;
    }
    // Every control of the layout the placement list shows, read back and encoded.
    static void ExpectControlsEncodeTheBuffer(frmEditPrg* e)
    {
        const bool p3 = e->EffCombo[EffPlacementCombo]->currentIndex() == PlacementParallel3;
        const QByteArray record = PrgEditBuf.left(PrgRecord::Size);
        for (const PrgEditField& f : PrgEditFields()) {
            if (f.io != 0 && f.io != (p3 ? 1 : 2))
                continue;
            SCOPED_TRACE(testing::Message() << static_cast<int>(f.ctl) << "(" << f.index << ")");
            const PrgEditEdit edit = PrgEditMap(f, ControlValue(e, f), PrgEditBuf);
            ASSERT_TRUE(edit.ok);
            ASSERT_EQ(edit.record, record);
        }
    }

    frmPrgUN* window = nullptr;
};

} // namespace

TEST_F(EditPrg, EditOpensTheEditorOnTheRowAndFillingSendsNothing)
{
    std::mt19937 rng(5);
    frmEditPrg* e = OpenEditor({{0, test::Program("Grand Piano")}, {1, InRange(rng, 1, "Warm Strings")}}, 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(sent(), Msgs{Mode(0x02)}) << "Edit switches to PROGRAM; the fill sends nothing";
    EXPECT_TRUE(PrgEditOpen);
    EXPECT_FALSE(PrgEditChanged);
    EXPECT_FALSE(window->CommEdit->isEnabled());
    EXPECT_EQ(e->windowTitle(), "Edit Program  Set.prg / Warm Strings    ");
    EXPECT_EQ(FileExt, "prg");
    EXPECT_EQ(e->BasText[0]->text(), "Warm Strings");
    ASSERT_EQ(e->SSTab1->count(), 6);
    const QStringList pages = {"BASIC", "OSC 1a", "OSC 1b", "OSC 2a", "OSC 2b", "EFFECTS"};
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(e->SSTab1->tabText(p), pages[p]);
    EXPECT_EQ(e->SSTab1->currentIndex(), 0);
    EXPECT_TRUE(e->BasOption[0]->isChecked());
    EXPECT_TRUE(e->OscOption[0]->isChecked());
    EXPECT_TRUE(e->OscOption[2]->isChecked());
    EXPECT_EQ(e->Tag, QByteArray(200, ' ')) << "kind 32 and blanks";
    EXPECT_EQ(PrgEditBuf.left(PrgRecord::Size), PrgRecordOf(window->Tag, 1, DocBodyPos).bytes());
    ExpectControlsEncodeTheBuffer(e);

    // First opening: in its natural size, which becomes the kind's size.
    EXPECT_EQ(WinLayout[WinEditPrg].State, 1);
    EXPECT_EQ(KindSizeTab[WinEditPrg].Width, e->NaturalSizeTwips().width());
    EXPECT_EQ(e->WidthTwips(), e->NaturalSizeTwips().width());
    // Never larger than that, smaller stays.
    e->SetGeometryTwips(300, 450, e->HeightTwips() + 900, e->WidthTwips() + 900);
    EXPECT_EQ(e->WidthTwips(), e->NaturalSizeTwips().width());
    e->SetGeometryTwips(300, 450, 2985, 3990);
    EXPECT_EQ(e->WidthTwips(), 3990);

    // Closed with OSC 2 selected, reopened by a double click: OSC 1 shows, nothing is sent.
    e->OscOption[3]->click();
    ASSERT_TRUE(e->close());
    EXPECT_FALSE(PrgEditOpen);
    EXPECT_EQ(WinLayout[WinEditPrg].State, 0);
    EXPECT_EQ(WinLayout[WinEditPrg].Width, 3990);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Click(window, 0);
    midi.clearLog();
    DoubleClick(window, 0);
    e = Editor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->BasText[0]->text(), "Grand Piano");
    EXPECT_TRUE(e->BasOption[0]->isChecked());
    EXPECT_TRUE(e->OscOption[2]->isChecked());
    EXPECT_EQ(CurOsc, 2) << "the instrument still has OSC 2";
    for (const QByteArray& m : sent())
        EXPECT_NE(static_cast<uint8_t>(m[0]), 0xF0) << "only the row's select: PROGRAM already, the fill sends nothing";
    EXPECT_EQ(e->WidthTwips(), 3990) << "reopened in the size it had";
    EXPECT_EQ(e->LeftTwips(), 450);

    // Edit > Edit on the active program window.
    ASSERT_TRUE(e->close());
    Click(window, 1);
    item("mnuEdit")->trigger();
    timers.advance(10);
    ASSERT_TRUE(Editor());
    EXPECT_EQ(Editor()->BasText[0]->text(), "Warm Strings");
}

// The pages after BASIC are built when the user turns to them or the window's code first
// reaches one of their controls: built after a refill, each shows the program shown then,
// building it sends and stores nothing, and its edits send as they always did.
TEST_F(EditPrg, APageBuiltLateShowsTheProgramSendsNothingAndItsEditsSend)
{
    std::mt19937 rng(23);
    frmEditPrg* e = OpenEditor({{0, InRange(rng, 1, "First")}, {1, InRange(rng, 2, "Second")}}, 0);
    ASSERT_TRUE(e);
    Click(window, 1);
    midi.clearLog();
    const QByteArray filled = PrgEditBuf;

    struct PageCase {
        int page;
        bool byTab; // the user clicks its tab; otherwise the code reaches one of its controls
        int osc;    // the oscillator the edit selects first (-1: EFFECTS selects none)
        int param, sub;
        std::function<int(frmEditPrg*)> edit; // makes the edit, gives the value it sends
    };
    const auto slide = [](QScrollBar* bar, int v) {
        if (bar->value() == v)
            ++v;
        bar->setValue(v);
        return v;
    };
    const auto toggle = [](QAbstractButton* box) {
        box->click();
        return box->isChecked() ? 1 : 0;
    };
    const PageCase cases[] = {
        {1, true, 0, 11, 3, [&](frmEditPrg* w) { return slide(w->OscHScroll[1], 7); }},
        {2, false, 0, 8, 1, [&](frmEditPrg* w) { return slide(w->OscHScroll[30], 33); }},
        {3, true, 1, 11, 6, [&](frmEditPrg* w) { return toggle(w->OscCheck[1]); }},
        {4, false, 1, 8, 1, [&](frmEditPrg* w) { return slide(w->OscHScroll[70], 33); }},
        {5, true, -1, 16, 1, [&](frmEditPrg* w) { return toggle(w->EffCheck[0]); }},
    };
    const auto pageOf = [e](int p) { return dynamic_cast<LazyPage*>(e->SSTab1->widget(p)); };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        ASSERT_TRUE(pageOf(c.page));
        EXPECT_FALSE(pageOf(c.page)->Built());
        if (c.byTab) {
            QTabBar* tabs = e->SSTab1->tabBar();
            ClickAt(tabs, tabs->tabRect(c.page).center());
            EXPECT_EQ(e->SSTab1->currentIndex(), c.page);
            EXPECT_TRUE(pageOf(c.page)->isVisible());
        } else {
            (void)e->OscHScroll[c.page == 2 ? 30 : 70]; // what a handler or refill reaches
        }
        EXPECT_TRUE(pageOf(c.page)->Built());
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(PrgEditBuf, filled);
        EXPECT_FALSE(PrgEditChanged);
    }
    // Every page shows the second program: the controls encode the buffer, the value labels
    // say what the fill says, and the option pairs show oscillator 1.
    ExpectControlsEncodeTheBuffer(e);
    for (const auto& [field, shown] : PrgEditFillView(PrgEditBuf).fields) {
        if (field->ctl == PrgCtl::OscHScroll) {
            EXPECT_EQ(e->OscLab[field->index]->text(), shown.label) << "OscLab " << field->index;
        } else if (field->ctl == PrgCtl::EffHScroll) {
            EXPECT_EQ(e->EffLab[field->index]->text(), shown.label) << "EffLab " << field->index;
        }
    }
    EXPECT_TRUE(e->OscOption[0]->isChecked());
    EXPECT_TRUE(e->OscOption[2]->isChecked());
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(PrgEditChanged);

    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        midi.clearLog();
        const int v = c.edit(e);
        const Msgs select = c.osc < 0 ? Msgs{} : Params({{2, 0, c.osc}});
        EXPECT_EQ(sent(), select + Params({{c.param, c.sub, v}}));
    }
    EXPECT_TRUE(PrgEditChanged);
}

TEST_F(EditPrg, ARowClickRefillsEveryControlAndTheLabels)
{
    std::mt19937 rng(11);
    PrgRecord odd = InRange(rng, 0, "Odd Bytes");
    odd = With(odd, {{28, 200}, {18, 7}, {22, 0xFF}, {23, 0xFF}, {143, 0}, {151, 0x70}, {160, 9}, {48 + 46, 100}});
    const PrgRecord p3 = With(InRange(rng, 3, "Parallel"), {{28, 99}, {143, 12}});
    frmEditPrg* e = OpenEditor({{0, odd}, {1, p3}, {2, InRange(rng, 2, "Plain")}}, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(sent(), Msgs{Mode(0x02)});
    // Bytes no control can show: clamped or blank, the label with what is stored; nothing
    // of it is written back.
    EXPECT_EQ(e->BasHScroll[1]->value(), 99);
    EXPECT_EQ(e->BasLab[1]->text(), "200");
    EXPECT_EQ(e->BasCombo[2]->currentIndex(), -1);
    EXPECT_EQ(e->BasText[2]->text(), "");
    EXPECT_EQ(e->MsNumber[2], -1);
    EXPECT_EQ(e->EffCombo[EffPlacementCombo]->currentIndex(), -1);
    EXPECT_EQ(e->EffCombo[1]->currentIndex(), -1);
    EXPECT_FALSE(e->EffHScroll[0]->isEnabled()) << "No Effect greys the dry/wet row";
    EXPECT_FALSE(e->EffLab1[0]->isEnabled());
    EXPECT_FALSE(e->EffHScroll[4]->isVisibleTo(e->EffFrame[2]));
    EXPECT_EQ(PrgEditBuf.left(PrgRecord::Size), odd.bytes());
    EXPECT_FALSE(PrgEditChanged);

    // A program with PARALLEL 3: the rows come back with the returns' ranges; the delay
    // slider stood at 99 already and its label now says 99.
    midi.clearLog();
    Click(window, 1);
    for (const QByteArray& m : sent())
        EXPECT_NE(static_cast<uint8_t>(m.size() > 4 ? m[4] : 0), 0x60) << "no parameter change";
    EXPECT_EQ(e->BasLab[1]->text(), "99");
    EXPECT_TRUE(e->EffHScroll[4]->isVisibleTo(e->EffFrame[2]));
    EXPECT_EQ(e->EffLab1[4]->text(), "FX 1 Return L");
    EXPECT_EQ(e->EffHScroll[5]->maximum(), 9);
    EXPECT_TRUE(e->EffHScroll[0]->isEnabled());
    EXPECT_EQ(e->windowTitle(), "Edit Program  Set.prg / Parallel        ");
    ExpectControlsEncodeTheBuffer(e);

    // And back: the rows are hidden and renamed, the pans take their ranges first.
    Click(window, 2);
    EXPECT_FALSE(e->EffHScroll[6]->isVisibleTo(e->EffFrame[2]));
    EXPECT_EQ(e->EffLab1[7]->text(), "Output D Pan");
    EXPECT_EQ(e->EffHScroll[7]->maximum(), 101);
    ExpectControlsEncodeTheBuffer(e);
    const QByteArray filled = PrgEditBuf;
    Click(window, 2);
    ExpectControlsEncodeTheBuffer(e);
    EXPECT_EQ(PrgEditBuf, filled) << "the same program twice";
    EXPECT_FALSE(PrgEditChanged);
    EXPECT_TRUE(boxes.shown().empty());

    // An edit of one control writes only its field: the odd bytes stay.
    Click(window, 0);
    midi.clearLog();
    e->OscHScroll[1]->setValue(e->OscHScroll[1]->value() == 5 ? 6 : 5);
    QByteArray expected = odd.bytes();
    expected[50] = static_cast<char>(e->OscHScroll[1]->value());
    EXPECT_EQ(PrgEditBuf.left(PrgRecord::Size), expected);
}

TEST_F(EditPrg, EditsSendModeOscillatorAndParameterInOrder)
{
    frmEditPrg* e = OpenEditor({{0, test::Program("Grand Piano")}}, 0);
    ASSERT_TRUE(e);
    TxModeArrPlay();
    midi.clearLog();

    // BASIC: an octave list selects its oscillator first, even when it is selected already.
    Choose(e->BasCombo[1], 3);
    EXPECT_EQ(sent(), Msgs{Mode(0x02)} + Params({{2, 0, 1}, {2, 3, -2}}));
    EXPECT_EQ(Buf(25), 254);
    EXPECT_TRUE(PrgEditChanged);
    EXPECT_EQ(CurOsc, 2);
    EXPECT_TRUE(e->BasOption[1]->isChecked());
    EXPECT_TRUE(e->OscOption[1]->isChecked());
    EXPECT_TRUE(e->OscOption[3]->isChecked());
    midi.clearLog();
    Choose(e->BasCombo[1], 0);
    EXPECT_EQ(sent(), Params({{2, 0, 1}, {2, 3, 1}}));
    midi.clearLog();
    // Other BASIC controls select nothing.
    e->BasHScroll[0]->setValue(-50);
    Choose(e->BasCombo[5], 0);
    e->BasCheck->click();
    EXPECT_EQ(sent(), Params({{1, 4, -50}, {1, 3, -12}, {13, 4, 1}}));
    EXPECT_EQ(Buf(27), 206);
    EXPECT_EQ(Buf(26), 244);
    EXPECT_EQ(Buf(37), 0x80);
    EXPECT_EQ(e->BasLab[0]->text(), "-50");

    // The oscillator pages: an OSC 2 control while OSC 1 is selected.
    midi.clearLog();
    e->OscOption[0]->click();
    EXPECT_EQ(sent(), Params({{2, 0, 0}}));
    EXPECT_TRUE(e->BasOption[0]->isChecked());
    midi.clearLog();
    e->OscHScroll[70]->setValue(33);
    e->OscCheck[1]->click();
    e->OscHScroll[79]->setValue(0);
    Choose(e->OscCombo[21 + 18], 2);
    EXPECT_EQ(sent(), Params({{2, 0, 1}, {8, 1, 33}, {2, 0, 1}, {11, 6, 1}, {2, 0, 1}, {2, 5, -1}, {2, 0, 1}, {10, 4, 2}}));
    EXPECT_EQ(Buf(126), 33);
    EXPECT_EQ(Buf(96) & 0x80, 0x80);
    EXPECT_EQ(Buf(49) & 0x80, 0) << "oscillator 1's key sync stays";
    EXPECT_EQ(Buf(141), 255);
    EXPECT_EQ(e->OscLab[79]->text(), "OFF");
    EXPECT_TRUE(e->OscOption[1]->isChecked());
    EXPECT_TRUE(e->BasOption[1]->isChecked());
    EXPECT_EQ(CurOsc, 2);

    // A keyboard key slider shows its note.
    e->OscHScroll[10]->setValue(61);
    EXPECT_EQ(e->OscLab[10]->text(), "C#4");

    // The instrument in another mode: BASIC and the oscillator pages switch it back,
    // EFFECTS does not.
    TxModeArrPlay();
    midi.clearLog();
    e->EffCheck[0]->click();
    e->EffHScroll[1]->setValue(-15);
    EXPECT_EQ(sent(), Params({{16, 1, 1}, {17, 1, -15}}));
    EXPECT_EQ(Buf(161), 241);
    EXPECT_EQ(InstrMode, ModeArrPlay);
    midi.clearLog();
    e->OscHScroll[1]->setValue(7);
    EXPECT_EQ(sent(), Msgs{Mode(0x02)} + Params({{2, 0, 0}, {11, 3, 7}}));

    // The name is stored and never sent.
    midi.clearLog();
    e->BasText[0]->setText(QStringLiteral("Sixteen chars ok"));
    emit e->BasText[0]->textEdited(e->BasText[0]->text());
    EXPECT_EQ(PrgEditBuf.left(16), "Sixteen chars ok");
    e->BasText[0]->setText(QStringLiteral("Pad"));
    emit e->BasText[0]->textEdited(e->BasText[0]->text());
    EXPECT_EQ(PrgEditBuf.left(16), "Pad             ");
    EXPECT_TRUE(sent().empty());
}

// A parameter change that fails while it leaves the output is told at once, in the editor,
// not at the user's next edit; the System Exclusive sends stop after it.
TEST_F(EditPrg, AParameterChangeThatFailsWhileItLeavesIsShownAtOnce)
{
    frmEditPrg* e = OpenEditor({{0, test::Program("Grand Piano")}}, 0);
    ASSERT_TRUE(e);
    QScrollBar* bar = e->BasHScroll[0];
    midi.pendingMicros = 1000000;
    ClickAt(bar, ScrollPart(bar, QStyle::SC_ScrollBarAddLine).center());
    ASSERT_FALSE(sent().empty());
    midi.failLeaving(MidiErrNoDevice);
    EXPECT_TRUE(boxes.shown().empty());
    timers.advance(100);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 268)"});
    midi.clearLog();
    ClickAt(bar, ScrollPart(bar, QStyle::SC_ScrollBarAddLine).center());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(EditPrg, EffectsTypesAndPlacementRelayoutTheRows)
{
    frmEditPrg* e = OpenEditor({{0, With(test::Program("Fx"), {{143, 1}, {151, 0x00}})}}, 0);
    ASSERT_TRUE(e);
    midi.clearLog();

    Choose(e->EffCombo[0], 47);
    EXPECT_EQ(Buf(143), 0);
    EXPECT_FALSE(e->EffHScroll[0]->isEnabled());
    EXPECT_FALSE(e->EffLab[0]->isEnabled());
    Choose(e->EffCombo[0], 46);
    EXPECT_EQ(Buf(143), 1);
    EXPECT_TRUE(e->EffHScroll[0]->isEnabled());
    EXPECT_EQ(sent(), Params({{16, 0, 0}, {16, 0, 1}}));

    // To PARALLEL 2: both pans showed 0 already and are stored and sent all the same.
    midi.clearLog();
    Choose(e->EffCombo[4], 2);
    EXPECT_EQ(sent(), Params({{18, 1, 0}, {18, 2, 0}, {18, 0, 2}}));
    EXPECT_EQ(Buf(151), 0x20);

    // To PARALLEL 3: four returns at 5, then the placement.
    midi.clearLog();
    Choose(e->EffCombo[4], 3);
    EXPECT_EQ(sent(), Params({{18, 1, 5}, {18, 2, 5}, {18, 3, 5}, {18, 4, 5}, {18, 0, 3}}));
    EXPECT_EQ(Buf(149), 0x55);
    EXPECT_EQ(Buf(150), 0x55);
    EXPECT_EQ(Buf(151), 0x30);
    const QStringList returns = {"FX 1 Return L", "FX 1 Return R", "FX 2 Return L", "FX 2 Return R"};
    for (int k = 4; k < 8; ++k) {
        EXPECT_TRUE(e->EffHScroll[k]->isVisibleTo(e->EffFrame[2]));
        EXPECT_EQ(e->EffHScroll[k]->maximum(), 9);
        EXPECT_EQ(e->EffLab[k]->text(), "5");
        EXPECT_EQ(e->EffLab1[k]->text(), returns[k - 4]);
    }
    midi.clearLog();
    e->EffHScroll[6]->setValue(9);
    EXPECT_EQ(sent(), Params({{18, 3, 9}}));
    EXPECT_EQ(Buf(150), 0x95);

    // Back to PARALLEL 1: rows 4 and 6 hidden, both pans at 0, then the placement.
    midi.clearLog();
    Choose(e->EffCombo[4], 1);
    EXPECT_EQ(sent(), Params({{18, 1, 0}, {18, 2, 0}, {18, 0, 1}}));
    EXPECT_EQ(Buf(149), 0);
    EXPECT_EQ(Buf(150), 0);
    EXPECT_FALSE(e->EffHScroll[4]->isVisibleTo(e->EffFrame[2]));
    EXPECT_FALSE(e->EffLab1[6]->isVisibleTo(e->EffFrame[2]));
    EXPECT_EQ(e->EffLab1[5]->text(), "Output C Pan");
    EXPECT_EQ(e->EffLab[7]->text(), "OFF");
    midi.clearLog();
    e->EffHScroll[5]->setValue(51);
    EXPECT_EQ(e->EffLab[5]->text(), "50:50");
    EXPECT_EQ(sent(), Params({{18, 1, 51}}));
}

TEST_F(EditPrg, MultisampleBoxesArmAPickAndTakeItsEntry)
{
    const auto saved = MultisampleNames;
    for (auto& name : MultisampleNames)
        name.clear(); // the built-in file gives numbers only
    int shows = 0;
    int preselects = 0;
    MsList.show = [&shows] { ++shows; };
    MsList.preselect = [&preselects] { ++preselects; };
    frmEditPrg* e = OpenEditor({{0, With(test::Program("Choir"), {{20, 12}, {22, 0}, {23, 0}})}}, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->BasText[1]->text(), "012  ");
    EXPECT_EQ(e->BasText[2]->text(), "000  ");
    EXPECT_EQ(PrgEditMsNumber(1), 12);

    Press(e->BasText[1]);
    EXPECT_EQ(MsPickTarget, 1);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(preselects, 1);
    EXPECT_TRUE(e->BasText[1]->styleSheet().contains("#00FFFF"));
    Press(e->BasText[1]);
    EXPECT_EQ(MsPickTarget, 0) << "the second click cancels";
    EXPECT_FALSE(e->BasText[1]->styleSheet().contains("#00FFFF"));
    Press(e->BasText[1]);
    Press(e->BasText[2]);
    EXPECT_EQ(MsPickTarget, 2) << "the pick moves";
    EXPECT_FALSE(e->BasText[1]->styleSheet().contains("#00FFFF"));
    EXPECT_EQ(shows, 3);

    // The list's pick: entry 212 into box 2, OSC 2 selected before it is sent.
    midi.clearLog();
    PrgEditMsPick(212);
    EXPECT_EQ(sent(), Params({{2, 0, 1}, {2, 1, 212}}));
    EXPECT_EQ(Buf(22) + 256 * Buf(23), 212);
    EXPECT_EQ(e->BasText[2]->text(), "212  ");
    EXPECT_EQ(e->BasVScroll[2]->Value(), 212);
    EXPECT_EQ(PrgEditMsNumber(2), 212);
    EXPECT_EQ(MsPickTarget, 2) << "the box stays armed while the user works in the list";
    PrgEditMsPick(519);
    EXPECT_EQ(Buf(22) + 256 * Buf(23), 212) << "no such entry";

    // Its scroll bar: the number comes from the bar, never from the box's blank name; the
    // armed box asks the list to follow.
    midi.clearLog();
    e->BasVScroll[2]->SetValue(213);
    EXPECT_EQ(sent(), Params({{2, 0, 1}, {2, 1, 213}}));
    EXPECT_EQ(preselects, 4);
    e->BasVScroll[1]->SetValue(13);
    EXPECT_EQ(Buf(20), 13);
    EXPECT_EQ(preselects, 4) << "box 1 is not armed";

    // The name box ends any pick; a row click ends it too.
    Press(e->BasText[0]);
    EXPECT_EQ(MsPickTarget, 0);
    EXPECT_TRUE(e->BasText[0]->styleSheet().contains("#00FFFF"));
    window->Show();
    EXPECT_FALSE(e->BasText[0]->styleSheet().contains("#00FFFF")) << "the editor's deactivation ends it";
    e->Show();
    Press(e->BasText[1]);
    PrgEditChanged = false;
    Click(window, 0);
    EXPECT_EQ(MsPickTarget, 0);
    EXPECT_FALSE(e->BasText[1]->styleSheet().contains("#00FFFF"));
    midi.clearLog();
    PrgEditMsPick(100);
    EXPECT_TRUE(sent().empty()) << "no box armed";
    MultisampleNames = saved;
}

TEST_F(EditPrg, ThePerformanceEditorClosesOnAnEditHereAndMovesSlidersThroughTheSeam)
{
    frmEditPrg* e = OpenEditor({{0, With(test::Program("Lead"), {{53, 40}, {145, 30}})}}, 0);
    ASSERT_TRUE(e);
    int closes = 0;
    PerfEditor.close = [&closes] {
        ++closes;
        PerfEditOpen = false;
        return true;
    };
    PerfEditOpen = true;

    // The performance editor moves a slider to the value it shows: stored and sent.
    midi.clearLog();
    window->Show(); // the program window is the active one
    PrgEditSliderSet(PrgEditSlider::Osc, 4, 40);
    PrgEditSliderSet(PrgEditSlider::Eff, 0, 35);
    EXPECT_EQ(sent(), Params({{2, 0, 0}, {11, 2, 40}, {19, 7, 35}}));
    EXPECT_EQ(Buf(145), 35);
    EXPECT_EQ(e->EffLab[0]->text(), "35");
    EXPECT_EQ(closes, 0) << "not while another window is active";

    // An edit in the active program editor closes the performance editor without a question.
    e->Show();
    e->OscHScroll[9]->setValue(20);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(boxes.shown().empty());

    // Opened while the performance editor is open, the editor keeps its changes and asks
    // nothing when it closes.
    PerfEditOpen = true;
    ASSERT_TRUE(e->close());
    EXPECT_TRUE(boxes.shown().empty());
    PrgEditChanged = true;
    window->CommEdit_Click();
    ASSERT_TRUE(Editor());
    EXPECT_TRUE(PrgEditChanged);
    PerfEditOpen = false;
    boxes.queueAnswers({7});
}

TEST_F(EditPrg, ClosingAsksToKeepTheChanges)
{
    frmEditPrg* e = OpenEditor({{0, test::Program("Grand Piano")}, {63, test::Program("Last")}}, 63);
    ASSERT_TRUE(e);
    const QByteArray before = window->Tag;
    e->BasText[0]->setText(QStringLiteral("Renamed"));
    emit e->BasText[0]->textEdited(e->BasText[0]->text());
    e->OscHScroll[0]->setValue(-99);
    const QString caption = e->windowTitle();

    // Cancel keeps the editor; while the main window closes it stops that close.
    boxes.queueAnswers({2});
    EXPECT_FALSE(e->close());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, caption);
    EXPECT_EQ(boxes.shown()[0].text, "The Program has changed.\r\nSave changes ?");
    boxes.queueAnswers({2});
    EXPECT_FALSE(CloseMain());
    EXPECT_TRUE(main);
    EXPECT_TRUE(ChildOpen(FrmEditPrgInst));
    EXPECT_FALSE(Closing);
    EXPECT_EQ(window->Tag, before);

    // Yes: exactly the 172 bytes of record 63 change and its row shows the new name.
    boxes.clear();
    boxes.queueAnswers({6});
    const QByteArray edited = PrgEditBuf.left(PrgRecord::Size);
    EXPECT_TRUE(e->close());
    const int at = DocBodyPos + PrgRecordOffset(63);
    EXPECT_EQ(bytes::mid(window->Tag, at, 172), edited);
    EXPECT_EQ(window->Tag.left(at - 1).mid(7), before.left(at - 1).mid(7));
    EXPECT_EQ(window->Tag.mid(at - 1 + 172), before.mid(at - 1 + 172));
    EXPECT_EQ(DocByte(window->Tag, HdrPrgModified), 1);
    EXPECT_EQ(window->ListText(63), "88  Renamed         ");
    EXPECT_FALSE(PrgEditChanged);

    // No: nothing stored; the changes stay marked until the next opening.
    Click(window, 0);
    window->CommEdit->click();
    e = Editor();
    ASSERT_TRUE(e);
    e->OscHScroll[0]->setValue(5);
    const QByteArray kept = window->Tag;
    boxes.clear();
    boxes.queueAnswers({7});
    EXPECT_TRUE(e->close());
    EXPECT_EQ(window->Tag, kept);
    EXPECT_TRUE(PrgEditChanged);
    EXPECT_FALSE(PrgEditOpen);
}

TEST_F(EditPrg, AReadOnlyFileRefusesTheStoreAndTheEditorClosesAllTheSame)
{
    frmEditPrg* e = OpenEditor({{0, test::Program("Grand Piano")}}, 0, true);
    ASSERT_TRUE(e);
    ASSERT_EQ(DocByte(window->Tag, HdrReadOnly), 1);
    const QByteArray before = window->Tag;
    e->BasHScroll[1]->setValue(50);
    const QString caption = e->windowTitle();
    boxes.queueAnswers({6});
    EXPECT_TRUE(e->close());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "Read only file");
    EXPECT_EQ(boxes.shown()[1].title, caption);
    EXPECT_EQ(window->Tag, before);
    EXPECT_FALSE(PrgEditOpen);

    // A row click afterwards asks nothing: no editor is open.
    boxes.clear();
    Click(window, 0);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditPrg, TheMainWindowsCloseAsksTheEditorOnce)
{
    // The editor holds a program of a window opened after it: the main window asks the
    // editor first, then that window, which closes the editor again.
    frmEditPrg* e = OpenEditor({{0, test::Program("Grand Piano")}}, 0);
    ASSERT_TRUE(e);
    file("Other.prg", test::PrgFile({{0, test::Program("Other One")}}));
    frmPrgUN* other = Open("Other.prg");
    ASSERT_TRUE(other);
    Click(other, 0);
    ASSERT_TRUE(PrgEditBufIsFrom(WinPrgFile, 2));
    e->OscHScroll[2]->setValue(3);
    boxes.clear();
    boxes.queueAnswers({7});
    EXPECT_TRUE(CloseMain());
    ASSERT_EQ(boxes.shown().size(), 1u) << "asked once, and no file changed";
    EXPECT_EQ(boxes.shown()[0].text, "The Program has changed.\r\nSave changes ?");
}

TEST_F(EditPrg, ARightClickShowsTheEditMenuExceptOnTheEffectsFrames)
{
    frmEditPrg* e = OpenEditor({{0, test::Program("Grand Piano")}}, 0);
    ASSERT_TRUE(e);
    const auto rightClick = [](QWidget* w) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), w->mapToGlobal(QPoint(3, 3)));
        QCoreApplication::sendEvent(w, &event);
    };
    for (QGroupBox* f : e->EffFrame) {
        rightClick(f);
        EXPECT_FALSE(main->mnuModifica->isVisible());
    }
    rightClick(e->EffHScroll[0]);
    EXPECT_FALSE(main->mnuModifica->isVisible());
    rightClick(e->OscFrame[12]);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();
    rightClick(e->OscHScroll[3]);
    EXPECT_TRUE(main->mnuModifica->isVisible());
    main->mnuModifica->hide();
}

TEST_F(EditPrg, AMultisampleBarsUpArrowAndKeyStepToTheNextHigherMultisample)
{
    frmEditPrg* e = OpenEditor({{0, With(test::Program("Choir"), {{20, 100}, {21, 0}, {22, 0x06}, {23, 0x02}})}}, 0);
    ASSERT_TRUE(e);
    QScrollBar* bar = e->BasVScroll[1];
    midi.clearLog();

    // 518 stands at the top: the top arrow goes to 101, the bottom one back to 100.
    ClickAt(bar, ScrollPart(bar, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(Buf(20) + 256 * Buf(21), 101);
    EXPECT_TRUE(e->BasText[1]->text().startsWith("101"));
    ClickAt(bar, ScrollPart(bar, QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(Buf(20) + 256 * Buf(21), 100);
    EXPECT_EQ(sent(), Params({{2, 0, 0}, {2, 1, 101}, {2, 0, 0}, {2, 1, 100}}));
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &up);
    EXPECT_EQ(Buf(20) + 256 * Buf(21), 101);

    // At 518 the top arrow goes no further; the fill put the thumb there.
    QScrollBar* bar2 = e->BasVScroll[2];
    EXPECT_EQ(e->MsNumber[2], 518);
    midi.clearLog();
    ClickAt(bar2, ScrollPart(bar2, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_TRUE(sent().empty());
    ClickAt(bar2, ScrollPart(bar2, QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(Buf(22) + 256 * Buf(23), 517);
    EXPECT_EQ(PrgEditMsNumber(2), 517);
}

TEST_F(EditPrg, EveryControlStandsInsideItsFrameAndShowsItsTextWhole)
{
    frmEditPrg* e = OpenEditor({{0, test::Program("Bells")}}, 0);
    ASSERT_TRUE(e);
    const auto expectWhole = [](QWidget* w, const QString& what) {
        // A caption or a list cut by its own width loses letters ("Pitch Bend Rang").
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << what.toStdString();
        }
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            EXPECT_LE(list->sizeHint().width(), list->width()) << what.toStdString();
        }
    };
    for (int p = 0; p < e->SSTab1->count(); ++p) {
        e->SSTab1->setCurrentIndex(p);
        QWidget* page = e->SSTab1->widget(p);
        for (QGroupBox* f : page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
            const QString frame = e->SSTab1->tabText(p) + " / " + f->title();
            EXPECT_TRUE(page->rect().contains(f->geometry())) << frame.toStdString();
            // Below the frame's title and its border line, inside its edges.
            const QRect inside = f->contentsRect();
            for (QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                const QString what = frame + " / " + w->objectName() + " " + w->property("text").toString();
                EXPECT_GE(w->y(), inside.top()) << what.toStdString();
                EXPECT_LE(w->geometry().bottom(), inside.bottom()) << what.toStdString();
                EXPECT_LE(w->geometry().right(), f->width()) << what.toStdString();
                expectWhole(w, what);
            }
        }
    }
    // The I/O rows' captions by placement.
    QComboBox* placement = e->EffCombo[EffPlacementCombo];
    for (int i = 0; i < placement->count(); ++i) {
        Choose(placement, i);
        for (int k = 4; k < EffHScrollCount; ++k)
            expectWhole(e->EffLab1[k], placement->itemText(i) + ": " + e->EffLab1[k]->text());
    }
}

TEST_F(EditPrg, TheFocusLeavingTheWindowGivesTheBoxesTheirNormalColoursExceptForTheMultisampleList)
{
    MsListRegister();
    frmEditPrg* e = OpenEditor({{0, test::Program("Organ")}}, 0);
    ASSERT_TRUE(e);
    main->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), main.data());
    // What the box shows at its right end, where no text stands: cyan while highlighted.
    const auto highlighted = [](QLineEdit* box) {
        const QImage image = box->grab().toImage();
        return image.pixelColor(image.width() - 5, image.height() / 2) == QColor(0, 255, 255);
    };
    enum To { OtherWindow, MultisampleList, SameWindow, DropDown };
    struct Case {
        int box; // the box pressed
        To to;   // where the focus goes then
        bool stays;
    };
    const Case cases[] = {
        {1, OtherWindow, false},   {2, OtherWindow, false}, {0, OtherWindow, false},
        {1, MultisampleList, true}, {2, MultisampleList, true},
        {1, SameWindow, true},     {0, SameWindow, true},
        {2, DropDown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " " << c.to);
        e->Show();
        Press(e->BasText[c.box]);
        e->BasText[c.box]->setFocus(Qt::MouseFocusReason); // the toolkit's part of a real press
        ASSERT_TRUE(e->BasText[c.box]->hasFocus());
        ASSERT_TRUE(highlighted(e->BasText[c.box]));
        switch (c.to) {
        case OtherWindow: window->List1->setFocus(Qt::MouseFocusReason); break;
        case MultisampleList: {
            ASSERT_TRUE(FrmMultisampleInst);
            FrmMultisampleInst->findChild<QListWidget*>()->setFocus(Qt::MouseFocusReason);
            break;
        }
        case SameWindow: e->BasHScroll[10]->setFocus(Qt::MouseFocusReason); break;
        case DropDown:
            e->BasCombo[8]->setFocus(Qt::MouseFocusReason);
            e->BasCombo[8]->showPopup();
            break;
        }
        EXPECT_EQ(highlighted(e->BasText[c.box]), c.stays);
        if (c.to == DropDown)
            e->BasCombo[8]->hidePopup();
        for (int k = 0; k < 3; ++k)
            if (k != c.box) {
                EXPECT_FALSE(highlighted(e->BasText[k])) << k;
            }
        if (MsPickTarget != 0)
            Press(e->BasText[MsPickTarget]); // cancels the pick for the next case
        else if (highlighted(e->BasText[0]))
            Press(e->BasText[0]);
    }
}

TEST_F(EditPrg, TheValueFieldsShowGreenOnBlackInTheEditorsFontAndKeepItAfterTheirListsOpen)
{
    frmEditPrg* e = OpenEditor({{0, test::Program("Choir")}}, 0);
    ASSERT_TRUE(e);
    const QString black = QStringLiteral("#000000");
    const QColor green(0x00, 0xFF, 0x00);
    const auto display = [&](QWidget* field) {
        test::ExpectGreenOnBlack(field);
        EXPECT_EQ(field->font(), ArialOf(8.25)) << field->objectName().toStdString();
    };
    for (QWidget* field : std::initializer_list<QWidget*>{e->BasText[0], e->BasText[1], e->BasCombo[0], e->BasCombo[9],
                                                          e->BasLab[0]})
        display(field);

    // A list opens in the same colours; the box keeps its look and font after it.
    QComboBox* box = e->BasCombo[0];
    box->showPopup();
    EXPECT_EQ(test::MostPixels(box->view()).name(), black);
    EXPECT_TRUE(test::ShowsOverBlack(box->view(), green));
    box->hidePopup();
    display(box);

    // An armed box is black on cyan until the pick ends.
    Press(e->BasText[1]);
    EXPECT_EQ(test::MostPixels(e->BasText[1]).name(), "#00ffff");
    EXPECT_EQ(e->BasText[1]->font(), ArialOf(8.25));
    Press(e->BasText[1]);
    display(e->BasText[1]);

    // "No Effect" greys the dry/wet value, on black.
    e->SSTab1->setCurrentIndex(5);
    Choose(e->EffCombo[0], 47); // No Effect
    EXPECT_EQ(test::MostPixels(e->EffLab[0]).name(), black);
    EXPECT_TRUE(test::ShowsOverBlack(e->EffLab[0], QColor(0x80, 0x80, 0x80)));
    EXPECT_FALSE(test::ShowsOverBlack(e->EffLab[0], green));
    Choose(e->EffCombo[0], 0);
    display(e->EffLab[0]);
}
