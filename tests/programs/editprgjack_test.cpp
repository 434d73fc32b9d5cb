// The program editor end to end over a JACK server (see support/jackfixture.h): File > Open
// Prg, a row clicked and Edit pressed with the instrument in ARR PLAY, then a slider of
// oscillator 2 moved on page "OSC 2a" while oscillator 1 is selected; the instrument's port
// receives the row's select, the PROGRAM mode change, the oscillator select and the slider's
// parameter change byte for byte, in order, and nothing between them (the pause after each
// parameter change is silence on the wire).
#include "files/fixtures.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "programs/frmeditprg.h"
#include "programs/frmprgun.h"
#include "programs/prgedit.h"
#include "programs/prgeditmap.h"
#include "support/jackmainwindow.h"
#include "support/mouseclicks.h"
#include "support/scriptedfiledialogs.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using namespace v40;

namespace {

struct JackEditPrg : test::JackMainWindow {
    test::ScriptedFileDialogs dialogs;

    void beforeMain() override
    {
        afterMain();
        PrgEditorRegister();
    }
    void afterMain() override
    {
        PrgEditor = {};
        PrgEditChanged = false;
        CurOsc = 1;
    }

    // File > Open Prg of a file whose program 1 is "Warm Strings", what arrived so far
    // cleared, its row clicked and Edit pressed: the file window and the editor.
    std::pair<frmPrgUN*, frmEditPrg*> openEditor()
    {
        QByteArray image = test::prgImage();
        image[PrgChannelOffset] = 0;
        for (int k = 0; k < PrgRecordCount; ++k)
            PrgRecordStore(image, k, PrgRecord{});
        PrgRecord r;
        r.setName(bytes::padRight("Warm Strings", 16));
        PrgRecordStore(image, 1, r);
        dialogs.queueChoice(folder.write(QStringLiteral("Stage.prg"), image));
        main->Item(QStringLiteral("mnuApriPrg"))->trigger();
        auto* window = qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data());
        if (!window)
            return {};
        instrument->clear();
        test::ClickListRow(window->List1, 1);
        window->CommEdit->click();
        return {window, qobject_cast<frmEditPrg*>(FrmEditPrgInst.data())};
    }
};

// The parameter changes that arrived, in order: (a, b) and the value.
struct ParamChange {
    int a;
    int b;
    int value;
};
std::vector<ParamChange> paramChanges(const QByteArray& received)
{
    std::vector<ParamChange> out;
    for (qsizetype i = received.indexOf(char(0xF0)); i >= 0; i = received.indexOf(char(0xF0), i + 1)) {
        if (i + 9 < received.size() && static_cast<uint8_t>(received[i + 4]) == 0x60
            && static_cast<uint8_t>(received[i + 9]) == 0xF7) {
            const int lo = static_cast<uint8_t>(received[i + 7]);
            const int hi = static_cast<uint8_t>(received[i + 8]);
            out.push_back({received[i + 5], received[i + 6], hi == 0x7F ? lo - 128 : lo + 128 * hi});
        }
    }
    return out;
}
// The place of the last change of (a, b), -1 for none.
int lastOf(const std::vector<ParamChange>& changes, int a, int b)
{
    for (int i = static_cast<int>(changes.size()) - 1; i >= 0; --i)
        if (changes[i].a == a && changes[i].b == b)
            return i;
    return -1;
}

} // namespace

TEST_F(JackEditPrg, AnOscillator2SliderLeavesAfterTheModeAndTheOscillatorSelect)
{
    MidiGlobalCh = 3;
    InstrMode = ModeArrPlay;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    const auto [window, editor] = openEditor();
    ASSERT_TRUE(window);
    ASSERT_TRUE(editor);
    ASSERT_EQ(CurOsc, 1);
    editor->SSTab1->setCurrentIndex(3);
    editor->OscHScroll[40 + 9]->setValue(77); // OSC 2 VDF "Cutoff Value"

    const QByteArray select = test::Bytes({0xB0, 0x00, 0x00, 0xB0, 0x20, 0x03, 0xC0, 0x01});
    const QByteArray mode = test::Bytes({0xF0, 0x42, 0x33, 0x4D, 0x4E, 0x02, 0xF7});
    const QByteArray osc2 = test::Bytes({0xF0, 0x42, 0x33, 0x4D, 0x60, 0x02, 0x00, 0x01, 0x00, 0xF7});
    const QByteArray cutoff = test::Bytes({0xF0, 0x42, 0x33, 0x4D, 0x60, 0x04, 0x01, 0x4D, 0x00, 0xF7});
    const QByteArray expected = select + mode + osc2 + cutoff;
    const QByteArray got = instrument->waitFor(static_cast<int>(expected.size()), 10000);
    EXPECT_EQ(got.toHex(' '), expected.toHex(' '));
    // Nothing more follows: the pauses carry no bytes.
    EXPECT_EQ(instrument->waitFor(static_cast<int>(expected.size()) + 1, 300).size(), expected.size());
    EXPECT_EQ(DocByte(PrgEditBuf, 95 + 10 + 1), 77);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(JackEditPrg, ChangesBehindALoadArriveInAnOrderThatEndsAsShown)
{
    // While Load Prog leaves (about 5 s), the user sets the effect placement PARALLEL 3 and
    // steps FX 1 Return L, then steps the FX 1 modulation amount, changes the FX 1 type and
    // steps the amount again. Whatever the output merges, each value arrives after the
    // placement or type it is a value of, and the last of each is the one shown.
    MidiGlobalCh = 0;
    InstrMode = ModeArrPlay;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());
    const auto [window, editor] = openEditor();
    ASSERT_TRUE(window);
    ASSERT_TRUE(editor);
    editor->SSTab1->setCurrentIndex(5); // EFFECTS
    editor->activateWindow();

    window->CommLoad->click();
    timers.advance(9); // the bank dump is queued
    const auto choose = [](QComboBox* box, int i) {
        box->setCurrentIndex(i);
        emit box->activated(i);
    };
    choose(editor->EffCombo[EffPlacementCombo], PlacementParallel3);
    QTest::keyClick(editor->EffHScroll[4], Qt::Key_Right); // FX 1 Return L one step
    QTest::keyClick(editor->EffHScroll[1], Qt::Key_Right); // FX 1 modulation amount
    choose(editor->EffCombo[0], 10);                       // FX 1 type
    QTest::keyClick(editor->EffHScroll[1], Qt::Key_Right);
    const int returnL = editor->EffHScroll[4]->value();
    const int amount = editor->EffHScroll[1]->value();

    // Everything has left once the last change handed over has arrived.
    const auto [lo, hi] = ParamValueBytes(amount, amount < 0);
    const QByteArray last = test::Bytes({0xF0, 0x42, 0x30, 0x4D, 0x60, 17, 1, lo, hi, 0xF7});
    QElapsedTimer waited;
    waited.start();
    while (!instrument->received().endsWith(last) && waited.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<ParamChange> changes = paramChanges(instrument->received());
    ASSERT_TRUE(instrument->received().endsWith(last)) << "the last change did not arrive last";

    const int placement = lastOf(changes, 18, 0);
    const int row = lastOf(changes, 18, 1);
    ASSERT_GE(placement, 0);
    EXPECT_EQ(changes[placement].value, PlacementParallel3);
    EXPECT_GT(row, placement) << "Return L arrived before the placement it is a row of";
    EXPECT_EQ(changes[row].value, returnL);
    const int type = lastOf(changes, 16, 0);
    const int value = lastOf(changes, 17, 1);
    ASSERT_GE(type, 0);
    EXPECT_EQ(changes[type].value, 47 - 10);
    EXPECT_GT(value, type) << "the amount arrived before the type change it is a value of";
    EXPECT_EQ(changes[value].value, amount);
    EXPECT_TRUE(boxes.shown().empty());
}
