// What the user sends by hand (a row's select, a mode change) and no command waits for: a
// failure that the output reports after the send has returned (a server that stopped while
// the data left) is shown by the window that sent it within a second, without a further
// send; once the data has left whole, nothing is shown and nothing is looked at any more.
#include "arrangements/arrwindow.h"
#include "arrangements/frmarrab.h"
#include "arrangements/frmarru.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "midi/midimodes.h"
#include "midi/midistate.h"
#include "programs/frmpcgae.h"
#include "programs/frmprgun.h"
#include "support/mouseclicks.h"

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <functional>

using namespace v40;

namespace {

struct SendWatch : test::ArrWindowTest {
    // File > Open Prg choosing `name` in the start folder.
    frmPrgUN* OpenPrg(const QString& name)
    {
        dialogs.queueChoice(folder.path(name));
        item("mnuApriPrg")->trigger();
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmPrgUNInst[n]) && FrmPrgUNInst[n]->windowTitle().contains(name))
                return qobject_cast<frmPrgUN*>(FrmPrgUNInst[n].data());
        return nullptr;
    }
};

} // namespace

TEST_F(SendWatch, AFailureOfWhatTheUserSentShowsWithinASecondInTheWindowThatSentIt)
{
    MidiArrangCh = 0;
    QByteArray arr = test::arrImage();
    arr[32] = 'S';
    arr[32 + 164] = 'T';
    file(QStringLiteral("Stage.arr"), arr);
    QByteArray prg = test::prgImage(false);
    for (int k = 0; k < 3; ++k) {
        PrgRecord r;
        r.setName(QByteArray("Prog ").append(char('A' + k)).leftJustified(16, ' '));
        r.setU8(18, 1);
        PrgRecordStore(prg, k, r);
    }
    file(QStringLiteral("Live.prg"), prg);
    Start();
    struct Send {
        const char* what;
        std::function<void()> open; // what the user sends from
        std::function<void()> send; // the user's send, and the ticks its window takes
        bool sysEx; // a System Exclusive message (a mode change), else short ones (a select)
    };
    const auto prgWindow = [] {
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmPrgUNInst[n]))
                return qobject_cast<frmPrgUN*>(FrmPrgUNInst[n].data());
        return static_cast<frmPrgUN*>(nullptr);
    };
    const std::vector<Send> sends = {
        {"an arrangement file's row", [this] { Open(QStringLiteral("Stage")); },
         [this] {
             test::ClickListRow(qobject_cast<frmArrU*>(FrmArrUInst[1].data())->List1, 1);
             timers.advance(50);
         },
         false},
        {"an arrangement file's ARR PLAY", [this] { Open(QStringLiteral("Stage")); },
         [] { qobject_cast<frmArrU*>(FrmArrUInst[1].data())->CommArrPlay->click(); }, true},
        {"a factory arrangement bank's row", [this] { item(QStringLiteral("mnuArrA"))->trigger(); },
         [this] {
             test::ClickListRow(qobject_cast<frmArrAB*>(FrmArrABInst[WinArrA].data())->List1, 2);
             timers.advance(50);
         },
         false},
        {"a program file's row", [this] { OpenPrg(QStringLiteral("Live.prg")); },
         [this, prgWindow] {
             test::ClickListRow(prgWindow()->List1, 1);
             timers.advance(50);
         },
         false},
        {"a program file's PROGRAM", [this] { OpenPrg(QStringLiteral("Live.prg")); },
         [prgWindow] { prgWindow()->CommProgram->click(); }, true},
        {"a factory program bank's row", [this] { item(QStringLiteral("mnuWProgA"))->trigger(); },
         [this] {
             test::ClickListRow(qobject_cast<PrgFactoryWindow*>(main->ActiveChild())->List1, 3);
             timers.advance(50);
         },
         false},
        {"the mode menu's SONG PLAY", [] {}, [this] { item(QStringLiteral("mnuSongPlay"))->trigger(); }, true},
    };
    InstrMode = ModeGlobal; // every mode sender sends
    for (const Send& s : sends) {
        for (const bool fails : {true, false}) {
            SCOPED_TRACE(std::string(s.what) + (fails ? ", failing" : ", arriving"));
            s.open();
            timers.advance(1000);
            InstrMode = ModeGlobal;
            boxes.clear();
            midi.clearLog();
            midi.pendingMicros = 1000000; // the data leaves
            s.send();
            ASSERT_FALSE(midi.sent().empty()) << "the user's send";
            ASSERT_TRUE(boxes.shown().empty());
            // The server stops: the output reports the loss of the data that was leaving.
            if (fails) {
                if (s.sysEx)
                    midi.failLeaving(MidiErrNotReady);
                else
                    midi.pendingFailures.shortResult = MidiErrNotReady;
            } else {
                midi.pendingMicros = 0;
            }
            timers.advance(1000);
            if (fails)
                EXPECT_EQ(boxTexts(), std::vector<QString>{s.sysEx ? "Error accessing MIDI output device (Cod Err: 267)"
                                                                   : "Error accessing MIDI output device (Cod Err: 467)"});
            else
                EXPECT_TRUE(boxes.shown().empty());
            // Told once; the sends of that kind stop until the output opens again.
            timers.advance(2000);
            EXPECT_EQ(boxes.shown().size(), fails ? 1u : 0u);
            midi.pendingMicros = 0;
            MidiOutClose();
            ASSERT_EQ(MidiOutOpen(), 0);
            for (QMdiSubWindow* child : main->MdiArea->subWindowList())
                child->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
