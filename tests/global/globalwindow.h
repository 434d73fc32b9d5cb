#pragma once
// The global and backing-sequence windows' tests: the main window with a recording MIDI
// output, files written into the start folder and opened through the File menu.
#include "files/gblblock.h"
#include "files/windoc.h"
#include "global/frmbsq.h"
#include "global/frmgbl.h"
#include "mainwin/mainfixture.h"
#include "mainwin/openers.h"
#include "midi/mididevices.h"
#include "support/scriptedfiledialogs.h"

namespace v40::test {

// The 7-bit packing of the dumps undone: each group of up to eight bytes is a byte of top
// bits and the seven (or fewer) bytes it completes.
inline QByteArray Unpacked(const QByteArray& packed)
{
    QByteArray out;
    for (qsizetype i = 0; i < packed.size(); i += 8) {
        const auto top = static_cast<uint8_t>(packed[i]);
        for (qsizetype k = 1; k < 8 && i + k < packed.size(); ++k)
            out += static_cast<char>(packed[i + k] | (((top >> (k - 1)) & 1) << 7));
    }
    return out;
}

// A .gbl image whose block bytes all differ.
inline QByteArray GblPattern()
{
    QByteArray image = gblImage();
    for (int i = 0; i < GblBlock::Size; ++i)
        image[GblBlockOffset + i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return image;
}

class GlobalWindowTest : public MainWindowTest {
protected:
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
    // File > Open Gbl choosing name.gbl, written first; the window it opened.
    frmGbl* OpenGbl(const QString& name, const QByteArray& image, bool readOnly = false)
    {
        dialogs.queueChoice(file(name + ".gbl", image), 0, readOnly);
        item("mnuApriGbl")->trigger();
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmGblInst[n]) && FrmGblInst[n]->windowTitle().contains(name + ".gbl"))
                return qobject_cast<frmGbl*>(FrmGblInst[n].data());
        return nullptr;
    }
    // View > Global Parameters.
    frmGbl* OpenInstrumentWindow()
    {
        item("mnuGlobalParam")->trigger();
        return qobject_cast<frmGbl*>(FrmGblInst[0].data());
    }
    // File > Open Bsq choosing name.bsq, written first.
    frmBsq* OpenBsq(const QString& name, const QByteArray& image)
    {
        dialogs.queueChoice(file(name + ".bsq", image));
        item("mnuApriBSQ")->trigger();
        for (int n = 1; n <= DocSlotCount; ++n)
            if (ChildOpen(FrmBsqInst[n]) && FrmBsqInst[n]->windowTitle().contains(name + ".bsq"))
                return qobject_cast<frmBsq*>(FrmBsqInst[n].data());
        return nullptr;
    }
    // The global dumps sent since the log was cleared.
    std::vector<QByteArray> gblDumps() const
    {
        std::vector<QByteArray> dumps;
        for (const QByteArray& m : midi.sent())
            if (m.size() > 4 && static_cast<uint8_t>(m[4]) == 0x51)
                dumps.push_back(m);
        return dumps;
    }
    std::vector<QByteArray> sent() const { return midi.sent(); }

    ScriptedFileDialogs dialogs;
};

} // namespace v40::test
