#pragma once
// MIDI state shared by the start, the settings file, the menus and the senders. The values
// here are the ones kept in the settings file; the device layer adds its runtime state.
#include <array>
#include <cstdint>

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

} // namespace v40
