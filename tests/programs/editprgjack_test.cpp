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
#include "support/jackmainwindow.h"
#include "support/mouseclicks.h"
#include "support/scriptedfiledialogs.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <gtest/gtest.h>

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
};

} // namespace

TEST_F(JackEditPrg, AnOscillator2SliderLeavesAfterTheModeAndTheOscillatorSelect)
{
    MidiGlobalCh = 3;
    InstrMode = ModeArrPlay;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());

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
    ASSERT_TRUE(window);

    instrument->clear();
    test::ClickListRow(window->List1, 1);
    window->CommEdit->click();
    auto* editor = qobject_cast<frmEditPrg*>(FrmEditPrgInst.data());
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
