#pragma once
// The program list windows' tests: the main window with a recording MIDI output, program
// files written into the start folder, windows opened through the main window's commands,
// and the user's mouse and keys on a list.
#include "arrangements/arredit.h"
#include "base/arrpick.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "midi/mididevices.h"
#include "platform/bytes.h"
#include "programs/frmdrum.h"
#include "programs/frmpcgae.h"
#include "programs/frmprgun.h"
#include "programs/perfedit.h"
#include "programs/prgedit.h"
#include "support/mouseclicks.h"
#include "support/scriptedfiledialogs.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace v40::test {

inline PrgRecord Program(const QByteArray& name)
{
    PrgRecord r;
    r.setName(bytes::padRight(name, 16));
    r.setU8(18, 1);
    return r;
}

// A real-size program file: the records given, the others empty; channel index `channel`.
inline QByteArray PrgFile(const std::vector<std::pair<int, PrgRecord>>& records, bool pgg = false, int channel = 0)
{
    QByteArray image = prgImage(pgg);
    image[PrgChannelOffset] = static_cast<char>(channel);
    for (int k = 0; k < PrgRecordCount; ++k)
        PrgRecordStore(image, k, PrgRecord{});
    for (const auto& [k, r] : records)
        PrgRecordStore(image, k, r);
    return image;
}

inline void ResetProgramState()
{
    PrgEditBuf = QByteArray(PrgEditBufLen, ' ');
    PrgEditChanged = false;
    PrgEditor = {};
    PerfEditor = {};
    MsList = {};
    PerfRowStates = {};
    CurOsc = 1;
    MsPickTarget = 0;
    PrgFilling = false;
    PickPrg = false;
    ArrPartSel.fill(0);
    ArrEditOpen = ArrEditChanged = false;
    ArrEditor = {};
    AutoPrgSel = false;
    AutoPrgNum = 0;
}

class PrgWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ResetProgramState();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        ResetProgramState();
    }

    // The main window, and the recording MIDI output open with an empty log.
    void Start()
    {
        OpenMain();
        midi.outputs = {"Arranger"};
        MidiOutCountDevices();
        MidiOutDev = 0;
        ASSERT_EQ(MidiOutOpen(), 0);
        midi.clearLog();
    }
    // File > Open Prg choosing `name` (with its extension) in the start folder.
    frmPrgUN* Open(const QString& name)
    {
        dialogs.queueChoice(folder.path(name));
        item("mnuApriPrg")->trigger();
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmPrgUNInst[n]) && FrmPrgUNInst[n]->windowTitle().contains(name))
                return qobject_cast<frmPrgUN*>(FrmPrgUNInst[n].data());
        return nullptr;
    }
    frmPrgUN* UserWindow() const { return qobject_cast<frmPrgUN*>(FrmPrgUNInst[DocUserSlot].data()); }

    // A left click on row `row`, as the mouse makes it.
    static void Click(PrgListWindow* w, int row) { ClickListRow(w->List1, row); }
    static void DoubleClick(PrgListWindow* w, int row)
    {
        Click(w, row);
        QWidget* viewport = w->List1->viewport();
        const QPoint p = w->List1->visualItemRect(w->List1->item(row)).center();
        QMouseEvent dbl(QEvent::MouseButtonDblClick, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dbl);
        QMouseEvent release(QEvent::MouseButtonRelease, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
    }
    static void Key(PrgListWindow* w, int key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w->List1, &press);
    }
    std::vector<QByteArray> sent() const { return midi.sent(); }
    void Option(const char* name, bool on)
    {
        if (item(QLatin1String(name))->isChecked() != on)
            item(QLatin1String(name))->trigger();
    }

    ScriptedFileDialogs dialogs;
};

} // namespace v40::test
