// The performance editor and the multisample list offscreen, opened through the main window:
// Edit > Performance Edit and its check of the row, the steps with the program editor closed
// and open, the captions, the close question; View > Multisample, the pick into the program
// editor's boxes and the pre-selection.
#include "mainwin/windesign.h"
#include "midi/displaystyle.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "prgwindow.h"
#include "programs/frmeditperf.h"
#include "programs/frmeditprg.h"
#include "programs/frmmultisample.h"
#include "programs/mslist.h"
#include "programs/prgeditmap.h"
#include "programs/prglistwindow.h"
#include "platform/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

using namespace v40;

namespace {

using Msgs = std::vector<QByteArray>;

QByteArray Param(int a, int b, int v)
{
    return test::Bytes({0xF0, 0x42, 0x30, 0x4D, 0x60, a, b, v & 0x7F, v < 0 ? 0x7F : v / 128, 0xF7});
}

// Parameter changes, each followed by its pause.
Msgs Params(std::initializer_list<std::array<int, 3>> params)
{
    Msgs out;
    for (const auto& [a, b, v] : params) {
        out.push_back(Param(a, b, v));
        out.push_back(QByteArray(20, '\0'));
    }
    return out;
}

PrgRecord With(PrgRecord r, const std::map<int, int>& bytes)
{
    for (const auto& [offset, value] : bytes)
        r.setU8(offset, value);
    return r;
}

PrgRecord Reference(const QByteArray& name)
{
    PrgRecord r;
    r.setU8(0, 1);
    r.setText(3, 16, name);
    return r;
}

// The captions show the program's 16 name bytes as stored.
class EditPerf : public test::PrgWindowTest {
protected:
    void SetUp() override
    {
        PrgWindowTest::SetUp();
        PrgEditorRegister();
        MsListRegister();
    }

    // "Set.prg" with a single-oscillator "Lead" (VDF CUTOFF 50) at row 0, "Pad" (DOUBLE)
    // at row 1, a reference at row 2; opened, row `row` clicked, the instrument in ARR PLAY.
    void OpenSet(int row = 0, bool readOnly = false)
    {
        Start();
        file("Set.prg", test::PrgFile({{0, With(test::Program("Lead"), {{18, 0}, {58, 50}, {145, 95}, {147, 20}})},
                                       {1, With(test::Program("Pad"), {{58, 30}, {105, 70}, {73, 98}, {120, 50}})},
                                       {2, Reference("Ref Piano")}}));
        if (readOnly) {
            dialogs.queueChoice(folder.path("Set.prg"), 0, true);
            item("mnuApriPrg")->trigger();
            window = qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data());
        } else {
            window = Open("Set.prg");
        }
        ASSERT_TRUE(window);
        Click(window, row);
        InstrMode = ModeArrPlay;
        midi.clearLog();
    }
    static frmEditPerf* Perf() { return qobject_cast<frmEditPerf*>(FrmEditPerfInst.data()); }
    static frmEditPrg* Editor() { return qobject_cast<frmEditPrg*>(FrmEditPrgInst.data()); }
    static frmMultisample* MsWindow() { return qobject_cast<frmMultisample*>(FrmMultisampleInst.data()); }
    static int Buf(int offset) { return DocByte(PrgEditBuf, offset + 1); }
    static void Press(QWidget* w)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
    // A left click on row `row` of page `page` of the multisample window.
    static void ClickRow(frmMultisample* ms, int page, int row)
    {
        ms->SSTab1->setCurrentIndex(page);
        PrgListBox* list = ms->List1[page];
        list->scrollToItem(list->item(row));
        test::ClickListRow(list, row);
    }
    QStringList Labels() const
    {
        QStringList out;
        for (ValueLabel* l : Perf()->PerfLab)
            out << l->text();
        return out;
    }

    frmPrgUN* window = nullptr;
};

} // namespace

TEST_F(EditPerf, PerformanceEditNeedsASelectedProgramOfTheFile)
{
    OpenSet(0);
    const auto tryRow = [&](int row, bool selected) {
        Click(window, row);
        if (!selected)
            window->List1->clearSelection();
        midi.clearLog();
        main->mnuEditPerf_Click();
    };
    for (const auto& [row, selected, what] : std::vector<std::tuple<int, bool, const char*>>{
             {5, true, "an empty row"}, {2, true, "a reference"}, {0, false, "a row not selected"}}) {
        SCOPED_TRACE(what);
        tryRow(row, selected);
        EXPECT_TRUE(midi.sent().empty());
        EXPECT_FALSE(ChildOpen(FrmEditPerfInst));
        EXPECT_FALSE(PerfEditOpen);
    }
    // No current row at all.
    file("Empty.prg", test::PrgFile({}));
    frmPrgUN* empty = Open("Empty.prg");
    ASSERT_TRUE(empty);
    empty->List1->setCurrentRow(-1);
    midi.clearLog();
    main->mnuEditPerf_Click();
    EXPECT_TRUE(midi.sent().empty());
    EXPECT_FALSE(ChildOpen(FrmEditPerfInst));
}

TEST_F(EditPerf, OpensOnTheSelectedProgramAndStepsWithoutAModeChange)
{
    OpenSet(1);
    ASSERT_TRUE(enabled("mnuEditPerf"));
    item("mnuEditPerf")->trigger();
    frmEditPerf* p = Perf();
    ASSERT_TRUE(p);
    EXPECT_EQ(midi.sent(), Msgs{ModeChangeMsg(0x02)}) << "PROGRAM mode, nothing else";
    EXPECT_EQ(p->windowTitle(), "Performance Edit  Set.prg / Pad             ");
    EXPECT_TRUE(PerfEditOpen);
    EXPECT_FALSE(enabled("mnuEditPerf"));
    EXPECT_EQ(OtherWinCount, 1);
    EXPECT_EQ(Labels(), QStringList(8, "0"));
    EXPECT_FALSE(p->CommUp[5]->isEnabled()) << "VDA LEVEL loaded at 98";
    EXPECT_TRUE(p->CommDown[5]->isEnabled());
    EXPECT_FALSE(p->CommDown[0]->isEnabled()) << "VIBRATO INTENSITY loaded at 0";
    EXPECT_EQ(p->PerfLab1[1]->objectName(), "PerfLab1(4)");
    EXPECT_EQ(p->PerfLab1[1]->text(), "VDF CUTOFF");
    EXPECT_EQ(p->CommResetAll->text(), "RESET  ALL ");

    // A step: DOUBLE mode, both oscillators; no mode change although PROGRAM is in force.
    midi.clearLog();
    p->CommUp[1]->click();
    EXPECT_EQ(midi.sent(), Params({{2, 0, 0}, {4, 1, 35}, {2, 0, 1}, {4, 1, 75}}));
    EXPECT_EQ(p->PerfLab[1]->text(), "1");
    EXPECT_EQ(Buf(58), 35);
    EXPECT_EQ(Buf(105), 75);
    EXPECT_TRUE(PrgEditChanged);
    EXPECT_EQ(DocByte(window->Tag, HdrPrgModified), 0) << "the document changes only when stored";

    // Reset sends the loaded values again.
    midi.clearLog();
    p->CommReset[1]->click();
    EXPECT_EQ(midi.sent(), Params({{2, 0, 0}, {4, 1, 30}, {2, 0, 1}, {4, 1, 70}}));
    EXPECT_EQ(p->PerfLab[1]->text(), "0");

    // Another program: the keep-changes question, then the rows and the caption follow.
    p->CommUp[1]->click();
    p->CommUp[1]->click();
    boxes.queueAnswers({7});
    midi.clearLog();
    Click(window, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The Program has changed.\r\nKeep changes ?");
    EXPECT_EQ(boxes.shown()[0].title, "Performance Edit  Set.prg / Pad             ");
    EXPECT_EQ(p->windowTitle(), "Edit Performance  Set.prg / Lead            ");
    EXPECT_EQ(Labels(), QStringList(8, "0"));
    EXPECT_TRUE(p->CommUp[5]->isEnabled());
    EXPECT_FALSE(p->CommDown[5]->isEnabled()) << "Lead's VDA LEVEL is 0";
    EXPECT_TRUE(p->CommUp[7]->isEnabled()) << "a balance of 95 is within its limits";
}

TEST_F(EditPerf, ClosingAsksToSaveTheChanges)
{
    OpenSet(0);
    item("mnuEditPerf")->trigger();
    frmEditPerf* p = Perf();
    ASSERT_TRUE(p);
    const QByteArray before = window->Tag;
    p->CommDown[1]->click();
    const QString caption = p->windowTitle();

    // Cancel keeps the window; while the main window closes it stops that close.
    boxes.queueAnswers({2});
    EXPECT_FALSE(p->close());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, caption);
    EXPECT_EQ(boxes.shown()[0].text, "The Program has changed.\r\nSave changes ?");
    boxes.queueAnswers({2});
    EXPECT_FALSE(CloseMain());
    EXPECT_TRUE(ChildOpen(FrmEditPerfInst));
    EXPECT_FALSE(Closing);
    EXPECT_TRUE(PrgEditChanged);
    // The program file window's close closes it first; a Cancel there keeps both.
    boxes.queueAnswers({2});
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(ChildOpen(FrmPrgUNInst[1]));
    EXPECT_TRUE(ChildOpen(FrmEditPerfInst));

    // No: nothing stored.
    boxes.queueAnswers({7});
    EXPECT_TRUE(p->close());
    EXPECT_EQ(window->Tag, before);
    EXPECT_FALSE(PerfEditOpen);
    EXPECT_TRUE(enabled("mnuEditPerf"));
    EXPECT_EQ(OtherWinCount, 0);
    EXPECT_FALSE(static_cast<bool>(PerfEditor.close));

    // Yes: the program goes into the document; the next opening starts unchanged.
    Click(window, 0);
    item("mnuEditPerf")->trigger();
    p = Perf();
    ASSERT_TRUE(p);
    EXPECT_FALSE(PrgEditChanged);
    p->CommDown[1]->click();
    boxes.clear();
    boxes.queueAnswers({6});
    EXPECT_TRUE(p->close());
    EXPECT_EQ(PrgRecordOf(window->Tag, 0, DocBodyPos).u8(58), 45);
    EXPECT_EQ(DocByte(window->Tag, HdrPrgModified), 1);
    EXPECT_FALSE(PrgEditChanged);
}

TEST_F(EditPerf, WithTheProgramEditorOpenBothEditTheEditorsProgram)
{
    OpenSet(0);
    window->CommEdit->click();
    frmEditPrg* e = Editor();
    ASSERT_TRUE(e);
    e->OscHScroll[0]->setValue(7); // an edit in the program editor
    ASSERT_TRUE(PrgEditChanged);
    const QByteArray edited = PrgEditBuf;
    const auto orig = PerfOrigValues;

    // Performance Edit on the program window: the buffer is not reloaded from its document.
    window->Show();
    midi.clearLog();
    main->mnuEditPerf_Click();
    frmEditPerf* p = Perf();
    ASSERT_TRUE(p);
    EXPECT_EQ(PrgEditBuf, edited);
    EXPECT_EQ(PerfOrigValues, orig);
    EXPECT_TRUE(PrgEditChanged) << "the program editor's changes stay marked";
    EXPECT_EQ(p->windowTitle(), "Performance Edit  Set.prg / Lead            ");
    EXPECT_TRUE(midi.sent().empty()) << "PROGRAM mode is in force already";

    // A step moves the editor's slider, whose own edit stores and sends.
    p->Show();
    p->CommUp[1]->click();
    EXPECT_EQ(e->OscHScroll[9]->value(), 55);
    EXPECT_EQ(Buf(58), 55);
    EXPECT_EQ(midi.sent(), Params({{2, 0, 0}, {4, 1, 55}}));
    midi.clearLog();
    p->CommUp[7]->click();
    EXPECT_EQ(e->EffHScroll[0]->value(), 100);
    EXPECT_EQ(e->EffHScroll[2]->value(), 25);
    EXPECT_EQ(midi.sent(), Params({{19, 7, 100}, {20, 7, 25}}));
    EXPECT_EQ(Buf(146), 100);
    EXPECT_EQ(Buf(148), 25);
    EXPECT_TRUE(ChildOpen(FrmEditPerfInst)) << "the performance editor is the active window";

    // Closing asks nothing: the program editor asks when it closes.
    boxes.clear();
    EXPECT_TRUE(p->close());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(PrgEditChanged);

    // An edit in the program editor while it is the active window closes it without a
    // question.
    window->Show();
    main->mnuEditPerf_Click();
    ASSERT_TRUE(ChildOpen(FrmEditPerfInst));
    e->Show();
    e->OscHScroll[9]->setValue(20);
    EXPECT_FALSE(ChildOpen(FrmEditPerfInst));
    EXPECT_FALSE(PerfEditOpen);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(EditPerf, TheMultisampleListPicksIntoTheProgramEditorsBoxes)
{
    OpenSet(0);
    ASSERT_TRUE(enabled("mnuMultisample"));
    item("mnuMultisample")->trigger();
    frmMultisample* ms = MsWindow();
    ASSERT_TRUE(ms);
    EXPECT_EQ(ms->windowTitle(), "Multisample");
    EXPECT_FALSE(enabled("mnuMultisample"));
    EXPECT_EQ(OtherWinCount, 1);
    ASSERT_EQ(ms->SSTab1->count(), 5);
    EXPECT_EQ(ms->SSTab1->tabText(1), "105-209");
    EXPECT_EQ(ms->List1[4]->count(), 99);
    EXPECT_EQ(ms->List1[1]->item(0)->text(), PrgEditMsText(105));
    EXPECT_EQ(ms->List1[4]->item(98)->text(), PrgEditMsText(518));

    // The program editor closed: a click selects a row and nothing else.
    ClickRow(ms, 1, 0);
    EXPECT_EQ(ms->List1[1]->currentRow(), 0);
    EXPECT_TRUE(midi.sent().empty());

    // The editor open with OSC 2 on multisample 212: a click on its box shows the list on
    // that entry, without sending it again.
    window->CommEdit->click();
    frmEditPrg* e = Editor();
    ASSERT_TRUE(e);
    e->BasVScroll[2]->SetValue(212);
    midi.clearLog();
    Press(e->BasText[2]);
    ASSERT_EQ(MsPickTarget, 2);
    timers.advance(10);
    EXPECT_EQ(ms->SSTab1->currentIndex(), 2);
    EXPECT_EQ(ms->List1[2]->currentRow(), 2);
    EXPECT_TRUE(ms->List1[2]->item(2)->isSelected());
    EXPECT_TRUE(midi.sent().empty());

    // A pick: the box, the buffer and the instrument take the entry (OSC 2 selected first).
    ClickRow(ms, 1, 0);
    EXPECT_EQ(e->BasText[2]->text(), PrgEditMsText(105));
    EXPECT_EQ(e->MsNumber[2], 105);
    EXPECT_EQ(PrgRecord(PrgEditBuf.left(PrgRecord::Size)).multisample(2), 105);
    EXPECT_EQ(midi.sent(), Params({{2, 0, 1}, {2, 1, 105}}));
    midi.clearLog();
    ClickRow(ms, 4, 98);
    EXPECT_EQ(e->MsNumber[2], 518);
    EXPECT_EQ(midi.sent(), Params({{2, 0, 1}, {2, 1, 518}}));

    // Scrolling the box's number from 104 to 105 moves the list to page "105-209", row 0.
    e->BasVScroll[2]->SetValue(104);
    timers.advance(10);
    EXPECT_EQ(ms->SSTab1->currentIndex(), 0);
    EXPECT_EQ(ms->List1[0]->currentRow(), 104);
    e->BasVScroll[2]->SetValue(105);
    timers.advance(10);
    EXPECT_EQ(ms->SSTab1->currentIndex(), 1);
    EXPECT_EQ(ms->List1[1]->currentRow(), 0);

    // No row selected, or no box targeted: nothing happens.
    midi.clearLog();
    ms->List1[3]->clearSelection();
    ms->List1_Click(3);
    Press(e->BasText[2]); // the second click on the armed box ends the pick
    ASSERT_EQ(MsPickTarget, 0);
    ClickRow(ms, 3, 7);
    ms->Timer->setEnabled(true);
    e->BasVScroll[2]->SetValue(400);
    timers.advance(10);
    EXPECT_EQ(ms->SSTab1->currentIndex(), 3) << "the click's page stays";
    EXPECT_EQ(ms->List1[3]->currentRow(), 7);
    EXPECT_EQ(midi.sent(), Params({{2, 0, 1}, {2, 1, 400}})) << "only the scroll bar's own edit";
    EXPECT_EQ(e->MsNumber[2], 400);
}

TEST_F(EditPerf, TheMultisampleListStandsAtItsPlaceInTheTabControlAndShowsEveryRow)
{
    OpenSet(0);
    item("mnuMultisample")->trigger();
    frmMultisample* ms = MsWindow();
    ASSERT_TRUE(ms);
    const QFontMetrics letter(ListFont());
    const QPoint page = ms->List1[0]->parentWidget()->mapTo(ms->SSTab1, QPoint(0, 0));
    const MsListDesign d = MsListDesignMake(
        QSize(pixelsToTwipsX(letter.horizontalAdvance(QLatin1Char('A'))), pixelsToTwipsY(letter.height())),
        pixelsToTwipsY(page.y()));
    EXPECT_EQ(ms->SSTab1->geometry(), ToPixels(QRect(QPoint(0, 0), d.tab)));
    for (int k = 0; k < MsPageCount; ++k) {
        SCOPED_TRACE(k);
        ms->SSTab1->setCurrentIndex(k);
        PrgListBox* list = ms->List1[k];
        EXPECT_EQ(QRect(list->mapTo(ms->SSTab1, QPoint(0, 0)), list->size()), ToPixels(d.list));
        // Five columns of 21 rows, every one of them in sight.
        const QRect shown = list->viewport()->rect();
        for (int r = 0; r < list->count(); ++r) {
            const QRect row = list->visualItemRect(list->item(r));
            EXPECT_TRUE(shown.contains(row)) << r;
            EXPECT_EQ(row.top() == shown.top(), r % MsListRows == 0) << r;
        }
    }
    EXPECT_TRUE(ms->Body()->rect().contains(ms->SSTab1->geometry())) << "the window shows the whole tab control";
}

TEST_F(EditPerf, TheWindowsReopenWhereTheyWereLeft)
{
    OpenSet(0);
    item("mnuMultisample")->trigger();
    frmMultisample* ms = MsWindow();
    ASSERT_TRUE(ms);
    const QSize natural = ms->NaturalSizeTwips();
    EXPECT_EQ(KindSizeTab[WinMultisample].Width, natural.width());
    ms->SetGeometryTwips(600, 900, natural.height() - 300, natural.width() - 450);
    ms->Form_Resize();
    ASSERT_TRUE(ms->close());
    EXPECT_EQ(WinLayout[WinMultisample].State, 0);
    EXPECT_TRUE(enabled("mnuMultisample"));
    EXPECT_EQ(OtherWinCount, 0);
    item("mnuMultisample")->trigger();
    ms = MsWindow();
    ASSERT_TRUE(ms);
    EXPECT_EQ(ms->TopTwips(), WinLayout[WinMultisample].Top);
    EXPECT_EQ(ms->LeftTwips(), WinLayout[WinMultisample].Left);
    EXPECT_EQ(ms->HeightTwips(), WinLayout[WinMultisample].Height);
    EXPECT_EQ(ms->WidthTwips(), WinLayout[WinMultisample].Width);
    EXPECT_LT(ms->WidthTwips(), natural.width());

    // The performance editor's natural size follows its "+" button.
    window->Show();
    Click(window, 0);
    item("mnuEditPerf")->trigger();
    frmEditPerf* p = Perf();
    ASSERT_TRUE(p);
    const QSize up = ToTwips(p->CommUp[0]->size());
    EXPECT_EQ(p->NaturalSizeTwips(), QSize(up.width() * 118 / 10, up.height() * 74 / 10));
    EXPECT_EQ(KindSizeTab[WinEditPerf].Width, p->NaturalSizeTwips().width());
    for (QPushButton* b : {p->CommResetAll, p->CommReset[7], p->CommDown[7]})
        EXPECT_TRUE(p->Body()->rect().contains(b->geometry())) << b->objectName().toStdString();
}

TEST_F(EditPerf, TheMainWindowsCloseAsksOnce)
{
    // The buffer holds a program of a window opened after the performance editor: the main
    // window asks the editor first, then that window, which would close the editor again.
    OpenSet(0);
    item("mnuEditPerf")->trigger();
    ASSERT_TRUE(Perf());
    file("Other.prg", test::PrgFile({{0, test::Program("Other One")}}));
    frmPrgUN* other = Open("Other.prg");
    ASSERT_TRUE(other);
    Click(other, 0);
    ASSERT_TRUE(PrgEditBufIsFrom(WinPrgFile, 2));
    Perf()->CommUp[1]->click();
    boxes.clear();
    boxes.queueAnswers({7});
    EXPECT_TRUE(CloseMain());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The Program has changed.\r\nSave changes ?");
}
