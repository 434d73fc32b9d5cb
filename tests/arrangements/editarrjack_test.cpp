// The arrangement editor end to end over a JACK server (see support/jackfixture.h): File >
// Open Arr, a row chosen and Edit pressed, the tempo slider moved to 200 and transpose " -1"
// chosen; the instrument's port receives the row's select and then the two parameter changes
// byte for byte, in order.
#include "arrangements/arredit.h"
#include "arrangements/frmarru.h"
#include "arrangements/frmeditarr.h"
#include "files/arrrecord.h"
#include "files/fixtures.h"
#include "mainwin/frmmain.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "mainwin/windesign.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "support/jackmainwindow.h"
#include "support/scriptedfiledialogs.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace v40;

namespace {

struct JackEditArr : test::JackMainWindow {
    test::ScriptedFileDialogs dialogs;

    // Clears the editor state the same way afterMain does, then registers the arrangement editor,
    // so the test starts with no editor open and no pending change.
    void beforeMain() override
    {
        afterMain();
        ArrEditorRegister();
    }
    // Leaves no editor and no open or changed flag behind once the main window is gone.
    void afterMain() override
    {
        ArrEditor = {};
        ArrEditOpen = ArrEditChanged = false;
    }
};

} // namespace

TEST_F(JackEditArr, TempoAndTransposeLeaveAsTheirParameterChanges)
{
    MidiGlobalCh = 5;
    MidiArrangCh = 2;
    InstrMode = ModeArrPlay;
    ASSERT_NO_FATAL_FAILURE(chooseInstrumentOutput());

    QByteArray image = test::arrImage();
    ArrRecord r;
    r.setName("Stage Ballad");
    r.setTempo(96);
    // Only record 3 is filled and every other record stays empty, so row 3 is the one arrangement
    // to select and edit.
    for (int n = 0; n < ArrRecordCount; ++n)
        ArrRecordStore(image, n, n == 3 ? r : ArrRecord{});
    dialogs.queueChoice(folder.write(QStringLiteral("Stage.arr"), image));
    main->Item(QStringLiteral("mnuApriArr"))->trigger();
    auto* window = qobject_cast<frmArrU*>(FrmArrUInst[1].data());
    ASSERT_TRUE(window);

    // Drops what the port received so far, so the wait below counts only the bytes the selection
    // and the two edits send.
    instrument->clear();
    window->List1->setCurrentRow(3);
    // setCurrentRow does not emit clicked, so the signal is emitted by hand to run the window's
    // click handling as a user click would.
    emit window->List1->clicked(window->List1->model()->index(3, 0));
    window->CommEdit->click();
    auto* editor = qobject_cast<frmEditArr*>(FrmEditArrInst.data());
    ASSERT_TRUE(editor);
    editor->VScroll1[0]->SetValue(200);
    editor->Combo1[4]->setCurrentIndex(editor->Combo1[4]->findText(QStringLiteral(" -1")));

    const QByteArray select = test::Bytes({0xB2, 0x00, 0x00, 0xB2, 0x20, 0x01, 0xC2, 0x03});
    const QByteArray tempo = test::Bytes({0xF0, 0x42, 0x35, 0x4D, 0x41, 0x00, 0x48, 0x01, 0xF7});
    const QByteArray transpose = test::Bytes({0xF0, 0x42, 0x35, 0x4D, 0x41, 0x03, 0x7F, 0x7F, 0xF7});
    const QByteArray expected = select + tempo + transpose;
    // Waits up to 10000 ms for as many bytes as the three messages hold together: 8 + 9 + 9 = 26.
    const QByteArray got = instrument->waitFor(static_cast<int>(expected.size()), 10000);
    // Compared as hex text so a failure prints both byte sequences.
    EXPECT_EQ(got.toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(boxes.shown().empty());
}
