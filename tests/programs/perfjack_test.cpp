// The performance editor end to end over a JACK server (see support/jackfixture.h): File >
// Open Prg, a row of a single-oscillator program selected with the instrument in ARR PLAY,
// Edit > Performance Edit and one "+" on VDF CUTOFF; the instrument's port receives the
// PROGRAM mode change, the oscillator select and the stepped parameter change byte for byte,
// in order, and nothing between them (the pause after a parameter change is silence).
#include "files/fixtures.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "platform/bytes.h"
#include "programs/frmeditperf.h"
#include "programs/frmprgun.h"
#include "programs/perfedit.h"
#include "programs/prgedit.h"
#include "support/jackmainwindow.h"
#include "support/mouseclicks.h"
#include "support/scriptedfiledialogs.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace v40;

namespace {

struct JackEditPerf : test::JackMainWindow {
    test::ScriptedFileDialogs dialogs;

    void beforeMain() override { afterMain(); }
    void afterMain() override
    {
        PrgEditor = {};
        PerfEditor = {};
        PrgEditChanged = false;
        PerfRowStates = {};
        CurOsc = 1;
    }
};

} // namespace

TEST_F(JackEditPerf, OnePlusOnVdfCutoffLeavesAfterTheModeAndTheOscillatorSelect)
{
    MidiGlobalCh = 5;
    InstrMode = ModeArrPlay;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());

    QByteArray image = test::prgImage();
    image[PrgChannelOffset] = 0;
    for (int k = 0; k < PrgRecordCount; ++k)
        PrgRecordStore(image, k, PrgRecord{});
    PrgRecord r;
    r.setName(bytes::padRight("Solo Synth", 16));
    r.setU8(static_cast<int>(PrgField::OscMode), 0); // single oscillator
    r.setU8(58, 90);                                 // the VDF cutoff of oscillator 1
    PrgRecordStore(image, 3, r);
    dialogs.queueChoice(folder.write(QStringLiteral("Stage.prg"), image));
    main->Item(QStringLiteral("mnuApriPrg"))->trigger();
    auto* window = qobject_cast<frmPrgUN*>(FrmPrgUNInst[1].data());
    ASSERT_TRUE(window);

    test::ClickListRow(window->List1, 3);
    // What the row click sends (the program select) is not part of this test.
    const QByteArray select = test::Bytes({0xB0, 0x00, 0x00, 0xB0, 0x20, 0x03, 0xC0, 0x03});
    ASSERT_EQ(instrument->waitFor(static_cast<int>(select.size()), 10000).toHex(' '), select.toHex(' '));
    instrument->clear();

    ASSERT_TRUE(main->Item(QStringLiteral("mnuEditPerf"))->isEnabled());
    main->Item(QStringLiteral("mnuEditPerf"))->trigger();
    auto* perf = qobject_cast<frmEditPerf*>(FrmEditPerfInst.data());
    ASSERT_TRUE(perf);
    perf->CommUp[1]->click(); // VDF CUTOFF 90 -> 95

    const QByteArray mode = test::Bytes({0xF0, 0x42, 0x35, 0x4D, 0x4E, 0x02, 0xF7});
    const QByteArray osc1 = test::Bytes({0xF0, 0x42, 0x35, 0x4D, 0x60, 0x02, 0x00, 0x00, 0x00, 0xF7});
    const QByteArray cutoff = test::Bytes({0xF0, 0x42, 0x35, 0x4D, 0x60, 0x04, 0x01, 0x5F, 0x00, 0xF7});
    const QByteArray expected = mode + osc1 + cutoff;
    const QByteArray got = instrument->waitFor(static_cast<int>(expected.size()), 10000);
    EXPECT_EQ(got.toHex(' '), expected.toHex(' '));
    EXPECT_EQ(instrument->waitFor(static_cast<int>(expected.size()) + 1, 300).size(), expected.size());
    EXPECT_EQ(DocByte(PrgEditBuf, 58 + 1), 95);
    EXPECT_FALSE(perf->CommUp[1]->isEnabled()) << "95 lies above the upper limit";
    EXPECT_TRUE(boxes.shown().empty());
}
