#pragma once
// The arrangement file window's tests: the main window with a recording MIDI output, files
// written into the start folder, and the window opened through File > Open Arr.
#include "arrangements/arredit.h"
#include "arrangements/frmarru.h"
#include "arrangements/frmeditarr.h"
#include "base/arrpick.h"
#include "files/arrrecord.h"
#include "files/dbarr.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "midi/mididevices.h"
#include "midi/midisend.h"
#include "support/scriptedfiledialogs.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

namespace v40::test {

inline ArrRecord Rec(const QByteArray& name, int styleBank = 0, int style = 0)
{
    ArrRecord r;
    r.setName(name);
    r.setStyleBank(styleBank);
    r.setStyleNumber(style);
    return r;
}

inline ArrRecord WithTrack(ArrRecord r, int t, int bank, int program)
{
    ArrTrackBlock b = r.track(t);
    b.setBank(bank);
    b.setProgram(program);
    r.setTrack(t, b);
    return r;
}

// A real-size arrangement file: the header and 64 records, the given ones filled, the others
// empty.
inline QByteArray ArrFile(const std::vector<std::pair<int, ArrRecord>>& records)
{
    QByteArray image = arrImage();
    for (int n = 0; n < ArrRecordCount; ++n)
        ArrRecordStore(image, n, ArrRecord{});
    for (const auto& [n, r] : records)
        ArrRecordStore(image, n, r);
    return image;
}

class ArrWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        FindIDActive = false;
        FindIDArrIndex = 0;
        DBArrID = 0;
        ArrEditOpen = ArrEditChanged = false;
        ArrEditor = {};
        ArrEditorRegister();
        PickStyle = PickPrg = false;
        ArrPartSel.fill(0);
    }
    void TearDown() override
    {
        FindIDActive = false;
        ArrEditOpen = ArrEditChanged = false;
        ArrEditor = {};
        PickStyle = PickPrg = false;
        ArrPartSel.fill(0);
        MainWindowTest::TearDown();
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
    // File > Open Arr choosing name.arr in the start folder; the window it opened.
    frmArrU* Open(const QString& name)
    {
        dialogs.queueChoice(stem(name + ".arr"));
        item("mnuApriArr")->trigger();
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmArrUInst[n]) && FrmArrUInst[n]->windowTitle().contains(name + ".arr"))
                return qobject_cast<frmArrU*>(FrmArrUInst[n].data());
        return nullptr;
    }
    // A mouse click (press and release of `button`) on row `row` of a list.
    static void ClickRow(QListWidget* list, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        list->scrollToItem(list->item(row));
        const QPointF at = list->visualItemRect(list->item(row)).center();
        MouseOn(list, QEvent::MouseButtonPress, at, button, button);
        MouseOn(list, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    static void Click(frmArrU* w, int row) { ClickRow(w->List1, row); }
    // One mouse event on the list's viewport; `held` are the buttons down after it.
    static void MouseOn(QListWidget* list, QEvent::Type type, QPointF at, Qt::MouseButton button,
                        Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }
    std::vector<QByteArray> sent() const { return midi.sent(); }
    // The transfer number each style group dump sent was handed over with, in order.
    std::vector<uint64_t> groupTransfers() const
    {
        std::vector<uint64_t> out;
        for (const test::MidiCallRecord& r : midi.log())
            if (r.call == test::MidiCall::OutLongMsg && r.bytes.size() > 4 && uint8_t(r.bytes[4]) == SysExStyGrpDump)
                out.push_back(r.tag.transfer);
        return out;
    }
    // The rest each style group dump sent asks the output to keep after its transfer's group
    // before it, in ms, in order.
    std::vector<int64_t> groupRests() const
    {
        std::vector<int64_t> out;
        for (const test::MidiCallRecord& r : midi.log())
            if (r.call == test::MidiCall::OutLongMsg && r.bytes.size() > 4 && uint8_t(r.bytes[4]) == SysExStyGrpDump)
                out.push_back(r.tag.restMicros / 1000);
        return out;
    }
    void Option(const char* name, bool on)
    {
        if (item(QLatin1String(name))->isChecked() != on)
            item(QLatin1String(name))->trigger();
    }

    ScriptedFileDialogs dialogs;
};

} // namespace v40::test
