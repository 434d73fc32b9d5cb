// The global parameters window offscreen: opened through the main window's menus, edited as a
// user does, its pages built late, its dumps read back from the recording MIDI output.

#include "base/messages.h"
#include "files/filestate.h"
#include "globalwindow.h"
#include "mainwin/lazypage.h"
#include "mainwin/windesign.h"
#include "platform/bytes.h"
#include "platform/midisystem.h"
#include "platform/twips.h"
#include "support/mouseclicks.h"
#include "support/shownlook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>

using namespace v40;
using test::ClickAt;
using test::ScrollPart;

namespace {

using A = GblArray;

// The user sets the control: picks a list entry, drags a scroll bar to a value, clicks a
// box or an option button.
void UserSets(frmGbl* w, GblControl c, int v)
{
    QWidget* widget = w->ControlOf(c);
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        box->setCurrentIndex(v);
        emit box->activated(v);
    } else if (c.array == A::VScroll2) {
        static_cast<TopMaxScrollBar*>(widget)->SetValue(v);
    } else if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
        bar->setValue(v);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->isChecked() != (v != 0))
            button->click();
    }
}

// What the control's widget shows, as the codec counts it.
int Shown(frmGbl* w, GblControl c)
{
    QWidget* widget = w->ControlOf(c);
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->currentIndex();
    if (c.array == A::VScroll2)
        return static_cast<TopMaxScrollBar*>(widget)->Value();
    if (auto* bar = qobject_cast<QScrollBar*>(widget))
        return bar->value();
    return qobject_cast<QAbstractButton*>(widget)->isChecked() ? 1 : 0;
}

GblBlock BlockOf(const QByteArray& doc)
{
    return GblBlockOf(doc, DocBodyPos);
}

class GblWindow : public test::GlobalWindowTest {};

} // namespace

TEST_F(GblWindow, OpeningAndClosingAFileAsksNothingAndSendsNothing)
{
    Start();
    const QByteArray image = test::GblPattern();
    frmGbl* w = OpenGbl("Setup", image);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "File Gbl - Setup.gbl (1)");
    EXPECT_EQ(w->Tag.mid(DocBodyPos - 1), image);
    EXPECT_EQ(DocByte(w->Tag, HdrDocModified), 0);
    EXPECT_EQ(DocByte(w->Tag, HdrWinNo), 1);
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
    EXPECT_EQ(w->CommClose->text(), "&Close");
    EXPECT_EQ(GblDocTab[1].State, 1);
    EXPECT_EQ(DocRowPathText(GblDocTab[1].Path), stem("Setup"));
    EXPECT_EQ(GblWinCount, 1);
    // Both kinds take the size the load computed.
    EXPECT_EQ(KindSizeTab[WinGblInstr].Width, w->NaturalSizeTwips().width());
    EXPECT_EQ(KindSizeTab[WinGblFile], KindSizeTab[WinGblInstr]);
    EXPECT_EQ(w->TopTwips(), 0);
    EXPECT_EQ(w->LeftTwips(), 0);

    w->close();
    EXPECT_FALSE(ChildOpen(FrmGblInst[1]));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(GblDocTab[1].State, 0);
    EXPECT_EQ(GblWinCount, 0);
    EXPECT_EQ(folder.read("Setup.gbl"), image);
}

TEST_F(GblWindow, EveryControlShowsTheBlockAsTheCodecDoes)
{
    Start();
    frmGbl* w = OpenGbl("Setup", test::GblPattern());
    ASSERT_TRUE(w);
    const GblBlock block = BlockOf(w->Tag);
    for (const GblControl c : GblControls()) {
        const std::string name = GblControlName(c).toStdString();
        ASSERT_TRUE(w->ControlOf(c)) << name;
        EXPECT_EQ(w->ControlOf(c)->objectName(), GblControlName(c));
        EXPECT_EQ(Shown(w, c), GblShow(block, c)) << name;
        if (QLabel* label = w->ValueLabelOf(c)) {
            EXPECT_EQ(label->text(), GblValueText(c, GblShow(block, c))) << name;
        }
    }
    // The octave nibbles of this block (byte 213 = D4h) have no entry: nothing is selected.
    EXPECT_EQ(BlockOf(w->Tag).u8(213), 0xD4);
    for (QComboBox* octave : {w->GblCombo1[0], w->GblCombo1[1]}) {
        EXPECT_EQ(octave->currentIndex(), -1);
        EXPECT_EQ(octave->currentText(), "");
    }
}

// The pages after "General" are built when the user turns to them or the window's code
// first reaches one of their controls: each shows the block, building it sends nothing and
// marks nothing, and its edits send the block as they always did.
TEST_F(GblWindow, APageBuiltLateShowsTheBlockSendsNothingAndItsEditsSend)
{
    Start();
    const QByteArray image = test::GblPattern();
    // The first window of a run builds its pages to measure the window; the next ones
    // build them late.
    frmGbl* w = OpenGbl("Setup", image);
    ASSERT_TRUE(w);
    w->close();
    w = OpenGbl("Setup", image);
    ASSERT_TRUE(w);
    const QByteArray opened = w->Tag;
    struct PageCase {
        int page;
        bool byTab;   // the user clicks its tab; otherwise the code reaches the control
        GblControl c; // a control on it, edited at the end
    };
    const PageCase cases[] = {
        {1, true, {A::VScroll2, 3}},
        {2, false, {A::VScroll2, 30}},
        {3, true, {A::Combo3, 1}},
    };
    const auto pageOf = [w](int p) { return dynamic_cast<LazyPage*>(w->SSTab1->widget(p)); };
    for (const PageCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "page " << k.page);
        ASSERT_TRUE(pageOf(k.page));
        EXPECT_FALSE(pageOf(k.page)->Built());
        if (k.byTab) {
            QTabBar* tabs = w->SSTab1->tabBar();
            ClickAt(tabs, tabs->tabRect(k.page).center());
            EXPECT_EQ(w->SSTab1->currentIndex(), k.page);
            EXPECT_TRUE(pageOf(k.page)->isVisible());
        } else {
            EXPECT_TRUE(w->ControlOf(k.c));
        }
        EXPECT_TRUE(pageOf(k.page)->Built());
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(w->Tag, opened);
    }
    // Every control and value label shows the block.
    const GblBlock block = BlockOf(w->Tag);
    for (const GblControl c : GblControls()) {
        const std::string name = GblControlName(c).toStdString();
        EXPECT_EQ(Shown(w, c), GblShow(block, c)) << name;
        if (QLabel* label = w->ValueLabelOf(c)) {
            EXPECT_EQ(label->text(), GblValueText(c, GblShow(block, c))) << name;
        }
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(DocByte(w->Tag, HdrDocModified), 0);

    for (const PageCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "page " << k.page);
        const QByteArray before = w->Tag;
        const int now = Shown(w, k.c);
        int v = now == GblSliderMax(k.c) ? GblSliderMin(k.c) : now + 1;
        if (GblTypeOf(k.c) == GblControlType::List)
            v = (std::max(now, 0) + 1) % static_cast<int>(GblListItems(k.c).size());
        midi.clearLog();
        UserSets(w, k.c, v);
        GblBlock expected = BlockOf(before);
        GblWrite(expected, k.c, v);
        EXPECT_EQ(BlockOf(w->Tag), expected);
        ASSERT_EQ(gblDumps().size(), 1u);
        EXPECT_EQ(test::Unpacked(gblDumps()[0].mid(5, 475)), expected.bytes());
    }
    EXPECT_EQ(DocByte(w->Tag, HdrDocModified), 1);
}

TEST_F(GblWindow, EachEditWritesItsBitsAndSendsTheBlockOnce)
{
    Start();
    const QByteArray image = test::GblPattern();
    frmGbl* w = OpenGbl("Setup", image);
    ASSERT_TRUE(w);
    for (const GblControl c : GblControls()) {
        const std::string name = GblControlName(c).toStdString();
        const QByteArray before = w->Tag;
        // A value other than the one shown.
        const int now = Shown(w, c);
        int v = now + 1;
        if (GblTypeOf(c) == GblControlType::List)
            v = (std::max(now, 0) + 1) % static_cast<int>(GblListItems(c).size());
        else if (GblTypeOf(c) == GblControlType::Slider && now == GblSliderMax(c))
            v = GblSliderMin(c);
        else if (GblTypeOf(c) != GblControlType::Slider)
            v = now == 0 ? 1 : 0;
        if (GblTypeOf(c) == GblControlType::Option && v == 0)
            continue; // an option button is cleared by choosing the other one
        midi.clearLog();
        MidiLogOn = false;
        UserSets(w, c, v);

        GblBlock expected = BlockOf(before);
        GblWrite(expected, c, v);
        EXPECT_EQ(BlockOf(w->Tag), expected) << name;
        // Header, path, file header and the last byte as they were; the changed mark set.
        QByteArray unchanged = w->Tag;
        GblBlockStore(unchanged, BlockOf(before), DocBodyPos);
        DocSetByte(unchanged, HdrDocModified, DocByte(before, HdrDocModified));
        EXPECT_EQ(unchanged, before) << name;
        EXPECT_EQ(DocByte(w->Tag, HdrDocModified), 1) << name;

        const auto dumps = gblDumps();
        ASSERT_EQ(sent().size(), 1u) << name;
        ASSERT_EQ(dumps.size(), 1u) << name;
        EXPECT_EQ(dumps[0].size(), 481);
        EXPECT_EQ(test::Unpacked(dumps[0].mid(5, 475)), expected.bytes()) << name;
        EXPECT_TRUE(MidiLogOn);
        EXPECT_EQ(GblText, w->Tag.mid(DocBodyPos - 1)) << name;
    }
    EXPECT_EQ(GblDataPresent, 1);
    EXPECT_TRUE(enabled("mnuGlobalParam"));
    EXPECT_EQ(w->Tag.mid(DocBodyPos - 1, GblBlockOffset), image.left(GblBlockOffset));
    EXPECT_EQ(w->Tag.right(1), image.right(1));

    // The instrument's window opens with the image last sent, whichever window sent it.
    frmGbl* instrument = OpenInstrumentWindow();
    ASSERT_TRUE(instrument);
    EXPECT_EQ(instrument->Tag.mid(DocBodyPos - 1), w->Tag.mid(DocBodyPos - 1));
    EXPECT_EQ(instrument->windowTitle(), "Global Parameters");
    EXPECT_FALSE(enabled("mnuGlobalParam"));
}

TEST_F(GblWindow, ADragSendsOnEveryStepAndTheButtonsSendOnRequest)
{
    Start();
    frmGbl* w = OpenGbl("Setup", test::gblImage());
    ASSERT_TRUE(w);
    QScrollBar* bar = w->GblHScroll1[1];
    bar->setValue(0);
    midi.clearLog();
    for (int k = 0; k < 5; ++k)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(gblDumps().size(), 5u);
    EXPECT_EQ(w->GblLab1[13]->text(), "5");
    EXPECT_EQ(BlockOf(w->Tag).midiInVelocity(), 5);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(w->GblLab1[13]->text(), "Normal");

    midi.clearLog();
    w->CommLoadGbl->click();
    ASSERT_EQ(gblDumps().size(), 1u);
    EXPECT_EQ(test::Unpacked(gblDumps()[0].mid(5, 475)), BlockOf(w->Tag).bytes());
    midi.clearLog();
    w->CommGlobal->click();
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0], test::Bytes({0xF0, 0x42, 0x30, 0x4D, 0x4E, 0x04, 0xF7}));
    EXPECT_EQ(InstrMode, 2);
}

TEST_F(GblWindow, ABlockThatDidNotGoIsNotTheInstrumentsImage)
{
    Start();
    const QByteArray image = test::GblPattern();
    frmGbl* w = OpenGbl("Setup", image);
    ASSERT_TRUE(w);
    const QByteArray instrument = GblText;
    ASSERT_EQ(GblDataPresent, 0);
    ASSERT_FALSE(enabled("mnuGlobalParam"));

    // No output open, then the layer refusing the dump: the edit stays in the window only.
    MidiOutClose();
    w->CommLoadGbl->click();
    ASSERT_TRUE(MidiOutOpen() == 0);
    midi.queueResults(test::MidiCall::OutLongMsg, {MidiErrNotReady});
    w->CommLoadGbl->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Error accessing MIDI output device (Cod Err: 267)");
    EXPECT_EQ(GblText, instrument);
    EXPECT_EQ(GblDataPresent, 0);
    EXPECT_FALSE(enabled("mnuGlobalParam"));

    // Sent: it is.
    MidiOutClose();
    ASSERT_TRUE(MidiOutOpen() == 0);
    w->CommLoadGbl->click();
    EXPECT_EQ(GblText, w->Tag.mid(DocBodyPos - 1));
    EXPECT_EQ(GblDataPresent, 1);
    EXPECT_TRUE(enabled("mnuGlobalParam"));
}

TEST_F(GblWindow, TheImageOfADragIsTheInstrumentsOnlyOnceItsLastDumpHasLeftWhole)
{
    Start();
    const QByteArray image = test::GblPattern();
    GblText = image;
    GblDataPresent = 1;
    item("mnuGlobalParam")->setEnabled(true);
    frmGbl* w = OpenInstrumentWindow();
    ASSERT_TRUE(w);
    QScrollBar* tune = w->GblHScroll1[0]; // Master Tune
    const auto drag = [tune](int steps) {
        for (int k = 0; k < steps; ++k)
            tune->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    };

    // The dumps of a drag still leaving: the image is not the instrument's yet.
    midi.pendingMicros = 1000000;
    drag(5);
    EXPECT_EQ(gblDumps().size(), 5u);
    timers.advance(100);
    EXPECT_EQ(GblText, image);
    midi.pendingMicros = 0;
    timers.advance(100);
    EXPECT_EQ(GblText, w->Tag.mid(DocBodyPos - 1));
    EXPECT_EQ(StatusLineText(), "") << "no status text for an edit";

    // The output fails the last dump while it leaves: the box comes at once, not at the next
    // edit, and the image stays the one that arrived.
    const QByteArray arrived = GblText;
    midi.pendingMicros = 1000000;
    drag(3);
    midi.failLeaving(MidiErrNoDevice);
    timers.advance(100);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Error accessing MIDI output device (Cod Err: 268)"});
    EXPECT_EQ(GblText, arrived);
    midi.clearLog();
    drag(2);
    EXPECT_TRUE(gblDumps().empty()) << "System Exclusive sends stopped";
    EXPECT_EQ(boxes.shown().size(), 1u);

    // The window closed while its dump leaves: it is not recorded.
    MidiOutClose();
    ASSERT_EQ(MidiOutOpen(), 0);
    midi.pendingMicros = 1000000;
    drag(1);
    ASSERT_EQ(gblDumps().size(), 1u);
    w->close();
    midi.pendingMicros = 0;
    timers.runUntilIdle(1000);
    EXPECT_EQ(GblText, arrived);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(GblWindow, ResetSetsOneUserScaleSendsOnceAndLeavesTheChangedMark)
{
    Start();
    const QByteArray image = test::GblPattern();
    frmGbl* w = OpenGbl("Setup", image);
    ASSERT_TRUE(w);
    w->CommResetUS[2]->click();
    ASSERT_EQ(sent().size(), 1u);
    const GblBlock before = GblBlockOf(image);
    for (int i = 0; i < GblBlock::Size; ++i)
        EXPECT_EQ(BlockOf(w->Tag).u8(i), i >= 56 && i <= 67 ? 0 : before.u8(i)) << i;
    for (int k = 0; k < 48; ++k) {
        const int shown = GblShow(before, {A::VScroll2, k});
        EXPECT_EQ(w->VScroll2[k]->Value(), k >= 24 && k < 36 ? 0 : shown) << k;
        EXPECT_EQ(w->Lab2[k]->text(), QString::number(k >= 24 && k < 36 ? 0 : shown)) << k;
    }
    EXPECT_EQ(test::Unpacked(gblDumps()[0].mid(5, 475)), BlockOf(w->Tag).bytes());
    EXPECT_EQ(DocByte(w->Tag, HdrDocModified), 0);

    // Only a reset: the file closes without the question.
    w->close();
    EXPECT_FALSE(ChildOpen(FrmGblInst[1]));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(folder.read("Setup.gbl"), image);
}

TEST_F(GblWindow, TheCloseQuestionSavesRefusesOrStays)
{
    struct Case {
        const char* what;
        int answer;
        bool openedReadOnly;
        bool writeProtected;
        bool closes;
        bool written;
        const char* message; // the notice after the question, "" for none
    };
    const Case cases[] = {
        {"Yes saves", 6, false, false, true, true, ""},
        {"No closes", 7, false, false, true, false, ""},
        {"Cancel stays", 2, false, false, false, false, ""},
        {"Yes on a file opened read only", 6, true, false, true, false, "Read only file"},
        {"Yes on a write-protected file", 6, false, true, false, false, "Read only file"},
    };
    Start();
    const QByteArray image = test::GblPattern();
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString name = QStringLiteral("Case%1").arg(++n);
        frmGbl* w = OpenGbl(name, image, k.openedReadOnly);
        ASSERT_TRUE(w);
        if (k.writeProtected)
            QFile::setPermissions(stem(name + ".gbl"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        UserSets(w, {A::GblCombo1, 6}, 9); // Main Scale Type: byte 5
        const QByteArray edited = w->Tag;
        boxes.clear();
        boxes.queueAnswers({k.answer});
        Closing = true; // as when the main window closes
        w->close();

        ASSERT_GE(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, MsgSaveChangesText(1));
        EXPECT_EQ(boxes.shown()[0].title, WinCaptionMake(edited));
        EXPECT_EQ(boxes.shown().size(), *k.message ? 2u : 1u);
        if (*k.message) {
            EXPECT_EQ(boxes.shown()[1].text, k.message);
        }
        EXPECT_EQ(ChildOpen(FrmGblInst[1]), !k.closes);
        EXPECT_EQ(Closing, k.closes);
        QByteArray expected = image;
        expected[GblBlockOffset + 5] = 9;
        EXPECT_EQ(folder.read(name + ".gbl"), k.written ? expected : image);
        if (!k.closes) {
            EXPECT_EQ(w->Tag, edited);
            boxes.queueAnswers({7});
            w->close();
        }
        Closing = false;
        ASSERT_FALSE(ChildOpen(FrmGblInst[1]));
    }
}

TEST_F(GblWindow, TheInstrumentWindowIsNeverReadOnlyAndClosesWithoutAQuestion)
{
    Start();
    QByteArray image = test::GblPattern();
    GblText = image;
    GblDataPresent = 1;
    item("mnuGlobalParam")->setEnabled(true);
    OpenReadOnly = 1;
    frmGbl* w = OpenInstrumentWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Kind(), WinGblInstr);
    EXPECT_EQ(DocByte(w->Tag, HdrReadOnly), 0);
    EXPECT_EQ(GblDocTab[0].ReadOnly, 0);
    EXPECT_EQ(w->windowTitle(), "Global Parameters");
    EXPECT_FALSE(enabled("mnuGlobalParam"));

    UserSets(w, {A::Check3, 0}, 1);
    EXPECT_EQ(gblDumps().size(), 1u);
    EXPECT_EQ(GblText.at(GblBlockOffset + 221), 1);

    // Never larger than the computed size; smaller is kept, and the layout row follows.
    const QSize natural = w->NaturalSizeTwips();
    w->SetGeometryTwips(0, 0, natural.height() + 1500, natural.width() + 1500);
    EXPECT_LE(w->WidthTwips(), natural.width() + 15);
    EXPECT_LE(w->HeightTwips(), natural.height() + 15);
    w->SetGeometryTwips(300, 450, 3000, 4500);
    EXPECT_EQ(w->WidthTwips(), 4500);
    EXPECT_EQ(WinLayout[WinGblInstr].Width, 4500);
    EXPECT_EQ(WinLayout[WinGblInstr].Height, 3000);

    boxes.clear();
    w->close();
    EXPECT_FALSE(ChildOpen(FrmGblInst[0]));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(enabled("mnuGlobalParam"));
    EXPECT_EQ(WinLayout[WinGblInstr].Top, 300);
    EXPECT_EQ(WinLayout[WinGblInstr].Left, 450);
    EXPECT_EQ(GblDocTab[0].State, 0);
}

TEST_F(GblWindow, AUserScaleSliderMovesTowardTheArrowTroughKeyOrWheelUsed)
{
    // +50 stands at the top: the top arrow raises the offset and the thumb goes up.
    Start();
    frmGbl* w = OpenGbl("Setup", test::gblImage());
    ASSERT_TRUE(w);
    w->SSTab1->setCurrentIndex(1);
    QScrollBar* bar = w->VScroll2[0];
    QLabel* label = w->Lab2[0];
    ASSERT_EQ(label->text(), "0");
    const int thumbTop = ScrollPart(bar, QStyle::SC_ScrollBarSlider).top();
    midi.clearLog();

    ClickAt(bar, ScrollPart(bar, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(label->text(), "1");
    EXPECT_EQ(BlockOf(w->Tag).userScale(0, 0), 1);
    EXPECT_LT(ScrollPart(bar, QStyle::SC_ScrollBarSlider).top(), thumbTop);
    ClickAt(bar, ScrollPart(bar, QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(label->text(), "0");
    EXPECT_EQ(gblDumps().size(), 2u);

    // A click in the trough above the thumb raises by a page, below it lowers.
    const QRect thumb = ScrollPart(bar, QStyle::SC_ScrollBarSlider);
    ClickAt(bar, QPoint(thumb.center().x(), thumb.top() - 2));
    EXPECT_GT(label->text().toInt(), 0);
    EXPECT_EQ(BlockOf(w->Tag).userScale(0, 0), label->text().toInt());
    const int raised = label->text().toInt();
    const QRect thumb2 = ScrollPart(bar, QStyle::SC_ScrollBarSlider);
    ClickAt(bar, QPoint(thumb2.center().x(), thumb2.bottom() + 2));
    EXPECT_LT(label->text().toInt(), raised);

    // The keys and the wheel go the same way: up raises.
    const int before = label->text().toInt();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &up);
    EXPECT_EQ(label->text().toInt(), before + 1);
    const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
    QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &wheel);
    EXPECT_GT(label->text().toInt(), before + 1);
    EXPECT_EQ(BlockOf(w->Tag).userScale(0, 0), label->text().toInt());
}

TEST_F(GblWindow, TheValueFieldsShowGreenOnBlackInTheSystemsFontAndALongListScrolls)
{
    Start();
    frmGbl* w = OpenGbl("Setup", test::GblPattern());
    ASSERT_TRUE(w);
    const QString black = QStringLiteral("#000000");
    const QColor green(0x00, 0xFF, 0x00);
    // The lists and value labels show the system's font, not the window's.
    const auto display = [&](QWidget* field) {
        test::ExpectGreenOnBlack(field);
        EXPECT_EQ(field->font(), QApplication::font(field)) << field->objectName().toStdString();
        EXPECT_NE(field->font(), w->Body()->font()) << field->objectName().toStdString();
    };
    for (QWidget* field : std::initializer_list<QWidget*>{w->GblCombo1[2], w->GblCombo1[10], w->GblLab1[1]})
        display(field);

    // The 52 pedal functions open as a scrolling list of 16, in the same colours; the box
    // keeps its look and font after it.
    QComboBox* pedal = w->GblCombo1[10];
    ASSERT_GT(pedal->count(), 16);
    pedal->showPopup();
    QAbstractItemView* list = pedal->view();
    EXPECT_EQ(list->height() / list->sizeHintForRow(0), 16);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(test::MostPixels(list).name(), black);
    EXPECT_TRUE(test::ShowsOverBlack(list, green));
    pedal->hidePopup();
    display(pedal);
}
