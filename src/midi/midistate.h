#pragma once
// MIDI state shared by the start, the settings file, the menus and the senders: the values
// kept in the settings file, then the runtime state of the devices and senders.
#include "platform/midisystem.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace v40 {

// Device id meaning "no device".
constexpr int MidiNoDevice = 99;

// Saved output and input devices (0..19, or MidiNoDevice) and the MIDI thru option.
inline int MidiOutDev = MidiNoDevice;
inline int MidiInDev = MidiNoDevice;
inline bool MidiThru = false;

// The instrument mode last set: 0 ARR PLAY, 1 SONG PLAY, 2 GLOBAL, 3 BACK.SEQ., 4 PROGRAM.
inline int InstrMode = 0;

// The eleven MIDI channel settings (channel - 1, 0..15), in the order they are listed in the
// MIDI channel window and stored in the settings file.
enum MidiChanRow : int {
    ChanGlobal = 0, ChanArrang, ChanLower, ChanUpper2, ChanUpper1, ChanDrum,
    ChanPerc, ChanBass, ChanAcc1, ChanAcc2, ChanAcc3, MidiChanCount
};
inline constexpr std::array<int, MidiChanCount> MidiChanDefaults = {0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14};
inline std::array<int, MidiChanCount> MidiChanTab = MidiChanDefaults;
inline int& MidiGlobalCh = MidiChanTab[ChanGlobal];
inline int& MidiArrangCh = MidiChanTab[ChanArrang];
inline int& MidiLowerCh = MidiChanTab[ChanLower];
inline int& MidiUpper2Ch = MidiChanTab[ChanUpper2];
inline int& MidiUpper1Ch = MidiChanTab[ChanUpper1];
inline int& MidiDrumCh = MidiChanTab[ChanDrum];
inline int& MidiPercCh = MidiChanTab[ChanPerc];
inline int& MidiBassCh = MidiChanTab[ChanBass];
inline int& MidiAcc1Ch = MidiChanTab[ChanAcc1];
inline int& MidiAcc2Ch = MidiChanTab[ChanAcc2];
inline int& MidiAcc3Ch = MidiChanTab[ChanAcc3];

// The 16 saved bytes of the on-screen keyboard (index 1..16 as stored; index 0 unused):
// 1 channel, 2 Click Key, 3 Hold Note, 4 octave, 5..15 the controller sliders, 16 split point.
inline constexpr std::array<uint8_t, 17> KbdSettingsDefaults = {0, 0, 1, 0, 2, 100, 64, 64, 64, 0,
                                                                 0, 64, 0, 0, 0, 0, 60};
inline std::array<uint8_t, 17> KbdSettings = KbdSettingsDefaults;

// True while the on-screen keyboard window is open.
inline bool KbdOpen = false;
// The keyboard window's split slider, registered by the window while it is open: setting it
// to a note 36..96 runs the keyboard's own split handling (text, marker, split message).
// The arrangement editor's split slider calls KbdSplitSet while KbdOpen is set; without a
// registered window it does nothing.
inline std::function<void(int note)> KbdSplitSetter;
inline void KbdSplitSet(int note)
{
    if (KbdSplitSetter)
        KbdSplitSetter(note);
}

// ---- Runtime state of the devices (mididevices.h) and senders (midisend.h) ----

// Device ids are 0..19; the device lists hold at most 19 devices of each kind.
constexpr int MidiDevIdMax = 19;
constexpr int MidiDevListMax = 19;

// Number of output and input devices counted at start (0..19).
inline int MidiOutCount = 0;
inline int MidiInCount = 0;
// The names of the counted devices, by id (the device menus show them).
inline std::array<QString, MidiDevIdMax + 1> MidiOutCaps;
inline std::array<QString, MidiDevIdMax + 1> MidiInCaps;
// MidiDevOk[id][MidiDevIn] / [id][MidiDevOut]: 1 when the device answered its name query.
enum MidiDevColumn : int { MidiDevIn = 1, MidiDevOut = 2 };
inline std::array<std::array<int, 3>, MidiDevIdMax + 1> MidiDevOk{};

// Handles of the open devices and their flags.
inline MidiHandle hMidiOut = 0;
inline MidiHandle hMidiIn = 0;
inline bool MidiOutIsOpen = false;
inline bool MidiInIsOpen = false;
// Short and System Exclusive messages may be sent: cleared by a failed send of that kind,
// set again by the next successful opening of the output.
inline bool MidiShortOk = true;
inline bool MidiSysExOk = true;
// Result of the last call made by the senders and the device counting.
inline int MidiResult = 0;
// The last MIDI error text shown.
inline QString MidiErrText;
// The output closed last, and whether System Exclusive data sent to it failed (at its close
// or before): the fate of a transfer's data on that output once it has closed.
struct MidiClosedOut {
    MidiHandle handle = 0;
    bool longFailed = false;
};
inline MidiClosedOut MidiClosedOutput;
// The last output a System Exclusive failure came back from (midisend.h): the data of a
// transfer on it counts as failed once it has closed.
inline MidiHandle MidiLongFailedOutput = 0;
// Enabled state that the MIDI Thru menu entry takes when the main window loads.
inline bool MidiThruAvail = false;

// The one current short message (status | data1 << 8 | data2 << 16) and long message.
inline uint32_t MidiShortMsg = 0;
inline QByteArray MidiHdr;
// What the message in MidiHdr sets on the instrument (see MidiValueTag): a sender of a value
// change sets it with the message; MidiTxSysEx hands it over with the message and clears it.
inline MidiValueTag MidiHdrTag;

// The echo switch of the message monitor.
inline bool MidiLogOn = false;
// On after TxModePrg, off after every other mode sender: program selects then go out on the
// global channel while InstrMode is 4.
inline bool UsePrgModeChannel = false;

} // namespace v40
