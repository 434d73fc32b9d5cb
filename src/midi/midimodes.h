#pragma once
// Mode changes of the instrument and single parameter changes of its current arrangement and
// of the program being edited, all System Exclusive messages sent with MidiTxSysEx.
//
//   ModeChange      F0 42 3g 4D 4E mm F7          (7 bytes)
//   ArrParamChange  F0 42 3g 4D 41 pp lo hi F7    (9 bytes)
//   PrgParamChange  F0 42 3g 4D 60 aa bb lo hi F7 (10 bytes), then the 20-byte SysExPause
#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace v40 {

// The five modes, by InstrMode: the mode byte, the status-bar text and the mode menu entry
// that carries the check mark (none for GLOBAL).
struct InstrModeRow {
    uint8_t modeByte;
    const char* caption = nullptr;
    const char* menuEntry = nullptr;
};
inline constexpr std::array<InstrModeRow, 5> InstrModeTab = {{
    {0x0A, "ARR PLAY", "mnuArrPlay"},
    {0x06, "SONG PLAY", "mnuSongPlay"},
    {0x04, "GLOBAL", nullptr},
    {0x0B, "BACK.SEQ.", "mnuBSq"},
    {0x02, "PROGRAM", "mnuProgram"},
}};
enum InstrModeId : int { ModeArrPlay = 0, ModeSongPlay, ModeGlobal, ModeBackSeq, ModeProgram };

// The ModeChange message for a mode byte.
QByteArray ModeChangeMsg(uint8_t modeByte);

// The mode senders. Each records the mode (InstrMode, UsePrgModeChannel, ModeShow) whether
// the message went out, was skipped or failed. TxModeGbl records before it sends;
// TxModePrg sends nothing while InstrMode is already 4.
void TxModeArrPlay();
void TxModeSongPlay();
void TxModeGbl();
void TxModeBsq();
void TxModePrg();
// The sender of mode `mode` (0..4, as InstrMode); nothing for another value. The main window
// sends the saved mode this way when it loads: a saved PROGRAM mode is then not sent again
// (TxModePrg skips a mode already in force) and only turns UsePrgModeChannel on.
void TxModeOf(int mode);

// The two data bytes of a parameter value: lo = value & 7Fh; hi = value / 128 for 0 or more,
// 7Fh for a negative value (14-bit two's complement). The value is first limited to
// -128..16383, what the two bytes can carry.
std::pair<uint8_t, uint8_t> ParamValueBytes(int value, bool negative);

// The parameter changes are tagged with the parameter they set (MidiValueTag), so a newer
// change of the same parameter makes one still waiting on the output useless; the changes
// that set what other parameters mean say so (PrgParamSetsMeaning, ArrParamSetsMeaning), and
// nothing is merged across them.
//
// Arrangement parameter `param` to `value`; `negFlag` is 1 exactly when the value is
// negative. Turns MidiLogOn on.
void TxArrParam(int param, int value, int negFlag);
// Program parameter aa bb to `value`, then the pause; the monitor shows only the parameter
// message and MidiLogOn is off afterwards. MidiHdr holds the parameter message on return.
// Parameter 2 0 is the oscillator select (value 0 or 1): the change sent right after it, with
// nothing queued between, is a parameter of that oscillator and goes with the select, which
// stays in front of it wherever the change is put.
void TxPrgParam(int aa, int bb, int value);
// Whether program parameter aa bb sets what other parameters mean: the oscillator mode
// (1 0), an effect's type (16 0, 16 2), the effect placement (18 0). The oscillator select
// (2 0) sets nothing replaceable at all.
bool PrgParamSetsMeaning(int aa, int bb);
// Whether arrangement parameter `param` sets what others mean: its effect types (6, 8).
bool ArrParamSetsMeaning(int param);

// Shows InstrMode in the main window (status-bar text and mode menu check marks). Calls the
// hook the main window registers; nothing before that.
void ModeShow();
void SetModeShowHook(std::function<void()> hook);

} // namespace v40
