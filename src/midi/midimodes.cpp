#include "midi/midimodes.h"

#include "midi/midisend.h"
#include "midi/midistate.h"

#include <algorithm>

namespace v40 {

namespace {

std::function<void()> modeShowHook;

// Program parameter 2 0 selects the oscillator (value 0 or 1) that the parameter changes
// sent right after it are for.
constexpr int OscSelectA = 2;
constexpr int OscSelectB = 0;

// The oscillator select sent last: a parameter change that follows it with nothing queued
// between goes with it, as one unit (see MidiValueTag).
struct OscSelectUnit {
    uint64_t unit = 0;
    int osc = 0;          // 1 or 2
    uint64_t txCount = 0; // MidiTxCount after its pause
};
OscSelectUnit oscSelectUnit;

constexpr int ParamValueMin = -128;
constexpr int ParamValueMax = 16383;

void sendMode(int mode)
{
    MidiHdr = ModeChangeMsg(InstrModeTab[mode].modeByte);
    MidiTxSysEx();
}

void recordMode(int mode)
{
    InstrMode = mode;
    UsePrgModeChannel = false;
    ModeShow();
}

QByteArray byteString(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

} // namespace

QByteArray ModeChangeMsg(uint8_t modeByte)
{
    return SysExHdr() + byteString({SysExModeChange, modeByte & 0x7F, 0xF7});
}

void TxModeArrPlay()
{
    sendMode(ModeArrPlay);
    recordMode(ModeArrPlay);
}

void TxModeSongPlay()
{
    sendMode(ModeSongPlay);
    recordMode(ModeSongPlay);
}

void TxModeGbl()
{
    recordMode(ModeGlobal);
    sendMode(ModeGlobal);
}

void TxModeBsq()
{
    sendMode(ModeBackSeq);
    recordMode(ModeBackSeq);
}

void TxModePrg()
{
    UsePrgModeChannel = true;
    if (InstrMode == ModeProgram)
        return;
    sendMode(ModeProgram);
    InstrMode = ModeProgram;
    ModeShow();
}

void TxModeOf(int mode)
{
    switch (mode) {
    case ModeArrPlay:
        TxModeArrPlay();
        break;
    case ModeSongPlay:
        TxModeSongPlay();
        break;
    case ModeGlobal:
        TxModeGbl();
        break;
    case ModeBackSeq:
        TxModeBsq();
        break;
    case ModeProgram:
        TxModePrg();
        break;
    default:
        break;
    }
}

std::pair<uint8_t, uint8_t> ParamValueBytes(int value, bool negative)
{
    const int v = std::clamp(value, ParamValueMin, ParamValueMax);
    const auto lo = static_cast<uint8_t>(v & 0x7F);
    const auto hi = static_cast<uint8_t>(negative || v < 0 ? 0x7F : v / 128);
    return {lo, hi};
}

void TxArrParam(int param, int value, int negFlag)
{
    MidiLogOn = true;
    const auto [lo, hi] = ParamValueBytes(value, negFlag == 1);
    MidiHdr = SysExHdr() + byteString({SysExArrParamChange, param & 0x7F, lo, hi, 0xF7});
    MidiHdrTag = {MidiValueKey(SysExArrParamChange, static_cast<uint32_t>(param & 0x7F)), MidiValueUnitNew(),
                  ArrParamSetsMeaning(param)};
    MidiTxSysEx();
}

void TxPrgParam(int aa, int bb, int value)
{
    MidiLogOn = true;
    const auto [lo, hi] = ParamValueBytes(value, value < 0);
    const QByteArray message = SysExHdr() + byteString({SysExPrgParamChange, aa & 0x7F, bb & 0x7F, lo, hi, 0xF7});
    // What it sets: an oscillator select sets nothing replaceable by itself and opens a unit
    // that the change sent right after it joins; that change is a parameter of that
    // oscillator. Its pause goes with it.
    const bool oscSelect = aa == OscSelectA && bb == OscSelectB;
    const bool afterSelect = oscSelectUnit.unit != 0 && oscSelectUnit.txCount == MidiTxCount();
    MidiValueTag tag;
    int osc = 0;
    if (oscSelect) {
        tag.unit = MidiValueUnitNew();
        osc = value == 1 ? 2 : 1;
    } else {
        tag.unit = afterSelect ? oscSelectUnit.unit : MidiValueUnitNew();
        osc = afterSelect ? oscSelectUnit.osc : 0;
        tag.key = MidiValueKey(SysExPrgParamChange, static_cast<uint32_t>(osc << 16 | (aa & 0x7F) << 8 | (bb & 0x7F)));
        tag.setsMeaning = PrgParamSetsMeaning(aa, bb);
    }
    MidiHdr = message;
    MidiHdrTag = tag;
    MidiTxSysEx();
    MidiLogOn = false;
    MidiHdr = SysExPause();
    MidiHdrTag = tag;
    MidiTxSysEx();
    MidiHdr = message;
    oscSelectUnit = oscSelect ? OscSelectUnit{tag.unit, osc, MidiTxCount()} : OscSelectUnit{};
}

bool PrgParamSetsMeaning(int aa, int bb)
{
    // The oscillator mode (SINGLE, DOUBLE, DRUMS) decides what the oscillator parameters
    // are; an effect's type what its modulation, balance and other values are; the
    // placement what the four I/O rows (18 1..4) are: returns or output pans.
    return (aa == 1 && bb == 0) || (aa == 16 && (bb == 0 || bb == 2)) || (aa == 18 && bb == 0);
}

bool ArrParamSetsMeaning(int param)
{
    // The two effect types of the arrangement: its effect switches follow them.
    return param == 6 || param == 8;
}

void ModeShow()
{
    if (modeShowHook)
        modeShowHook();
}

void SetModeShowHook(std::function<void()> hook)
{
    modeShowHook = std::move(hook);
}

} // namespace v40
