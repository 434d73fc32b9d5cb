/*
 * Performance edit rows step one or more program parameters together by a fixed amount.
 * PerfRowUpdate works out each touched byte's new value from the program edit buffer or from the
 * original values, and which of the row's buttons stay enabled, without changing anything.
 * PerfParamStep applies that result to PerfRowStates, the buffer and either the open program
 * editor or the instrument. A row's step counter (label) compared with its counter at the last
 * step (last) gives each step's direction.
 */
#include "programs/perfedit.h"

#include "base/winstate.h"
#include "files/prgrecord.h"
#include "midi/midimodes.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

constexpr int OscSliderOffset = 40; // the program editor's oscillator-2 sliders
constexpr int NameLen = 16;

// A signed row reads the bytes 157..255 as negative values.
constexpr int SignedFrom = 157;

// For a signed row, byte 200 reads as -56; an unsigned row, or any byte below 157, reads
// unchanged.
int ReadValue(int byte, bool isSigned)
{
    return isSigned && byte >= SignedFrom ? byte - 256 : byte;
}

} // namespace

// RELEASE TIME, VELOCITY SENSITIVITY and EFFECTS BALANCE each move two parameters; only VELOCITY
// SENSITIVITY is signed, and only the EFFECTS BALANCE parameters are not per oscillator.
const std::array<PerfRow, PerfRowCount>& PerfRows()
{
    // Slots: PerfOrigValues / PerfOrigByte (prgedit.h).
    static const std::array<PerfRow, PerfRowCount> rows = {{
        {"VIBRATO INTENSITY", 5, false, 5, 94, {{true, 0, 11, 2, 4}}},
        {"VDF CUTOFF", 5, false, 5, 94, {{true, 1, 4, 1, 9}}},
        {"VDF EG INTENSITY", 3, false, 5, 94, {{true, 2, 4, 2, 12}}},
        {"ATTACK TIME", 5, false, 5, 94, {{true, 3, 8, 1, 30}}},
        {"RELEASE TIME", 5, false, 5, 94, {{true, 4, 5, 6, 22}, {true, 8, 8, 7, 36}}},
        {"VDA LEVEL", 5, false, 5, 94, {{true, 5, 2, 2, 24}}},
        {"VELOCITY SENSITIVITY", 5, true, -94, 94, {{true, 6, 7, 1, 15}, {true, 9, 10, 1, 27}}},
        {"EFFECTS BALANCE", 5, false, 5, 95, {{false, 7, 19, 7, 0}, {false, 10, 20, 7, 2}}},
    }};
    return rows;
}

// Low two bits equal to 1 in the oscillator mode field mean two oscillators: per-oscillator
// parameters then change on oscillator 2 as well.
bool PerfDouble(const QByteArray& buf)
{
    return (PrgRecord(buf.left(PrgRecord::Size)).u8(static_cast<int>(PrgField::OscMode)) & 3) == 1;
}

PerfUpdate PerfRowUpdate(int row, PerfMode mode, int n, int prev, const QByteArray& buf,
                         const decltype(PerfOrigValues)& orig, PerfButtons buttons)
{
    PerfUpdate u;
    if (row < 0 || row >= PerfRowCount)
        return u;
    const PerfRow& r = PerfRows()[row];
    const PrgRecord record(buf.left(PrgRecord::Size));
    // The direction comes from the counters alone: n 1 after prev 0 steps up by the row's step,
    // and equal counters step by 0.
    const int d = n > prev ? r.step : n < prev ? -r.step : 0;
    const int oscCount = PerfDouble(buf) ? 2 : 1;
    for (const PerfParam& p : r.params) {
        for (int osc = 1; osc <= (p.osc ? oscCount : 1); ++osc) {
            PerfValue v;
            v.osc = p.osc ? osc : 0;
            v.offset = PerfOrigByte[p.slot][osc - 1];
            // A parameter that is not per oscillator reads slot column 0 and also writes the same
            // value to the byte in column 1.
            v.twin = p.osc ? -1 : PerfOrigByte[p.slot][1];
            v.a = p.a;
            v.b = p.b;
            v.eff = !p.osc;
            v.slider = p.slider + (osc == 2 ? OscSliderOffset : 0);
            if (mode == PerfMode::Step) {
                v.value = ReadValue(record.u8(v.offset), r.isSigned) + d;
                // Past lo turns the down button off and past hi the up button; within range, a
                // step up re-enables down and any other step re-enables up.
                if (v.value < r.lo)
                    buttons.down = false;
                else if (v.value > r.hi)
                    buttons.up = false;
                else if (d > 0)
                    buttons.down = true;
                else
                    buttons.up = true;
            } else {
                // Reset and Refresh take the value from the original values and only turn buttons
                // off when it lies outside lo..hi.
                v.value = ReadValue(orig[p.slot][osc - 1], r.isSigned);
                if (v.value < r.lo)
                    buttons.down = false;
                else if (v.value > r.hi)
                    buttons.up = false;
            }
            u.values.push_back(v);
        }
    }
    u.buttons = buttons;
    return u;
}

int PerfStoredByte(int value)
{
    // Keeps the low eight bits, so -56 is stored as 200.
    return value & 0xFF;
}

void PerfStore(QByteArray& buf, const PerfValue& value)
{
    PrgRecord record(buf.left(PrgRecord::Size));
    record.setU8(value.offset, PerfStoredByte(value.value));
    if (value.twin >= 0)
        record.setU8(value.twin, PerfStoredByte(value.value));
    buf.replace(0, PrgRecord::Size, record.bytes());
}

// ---- The rows as the window shows them ----

void PerfParamStep(int row, PerfMode mode)
{
    if (row < 0 || row >= PerfRowCount)
        return;
    PerfRowState& s = PerfRowStates[row];
    const PerfUpdate u = PerfRowUpdate(row, mode, s.label, s.last, PrgEditBuf, PerfOrigValues, s.buttons);
    s.buttons = u.buttons;
    // Refresh only updates the buttons: nothing is sent or stored.
    if (mode != PerfMode::Refresh) {
        for (const PerfValue& v : u.values) {
            if (PrgEditOpen) {
                // The editor's slider stores and sends the value as an edit of its own; the
                // buffer then holds what the slider could take.
                PrgEditSliderSet(v.eff ? PrgEditSlider::Eff : PrgEditSlider::Osc, v.slider, v.value);
                PerfValue stored = v;
                // Reads back the byte the slider left, so the twin byte gets that same value.
                stored.value = PrgRecord(PrgEditBuf.left(PrgRecord::Size)).u8(v.offset);
                PerfStore(PrgEditBuf, stored);
            } else {
                if (v.osc != 0)
                    PrgEditOscSelect(v.osc);
                TxPrgParam(v.a, v.b, v.value);
                PerfStore(PrgEditBuf, v);
            }
        }
        PrgEditChanged = true;
    }
    // The next step's direction is measured from this counter.
    s.last = s.label;
}

void PerfStepUp(int row)
{
    if (row < 0 || row >= PerfRowCount)
        return;
    ++PerfRowStates[row].label;
    PerfParamStep(row, PerfMode::Step);
    // The counter is bounded by PerfCountLimit in both directions, apart from the value range
    // check in PerfRowUpdate.
    if (PerfRowStates[row].label >= PerfCountLimit)
        PerfRowStates[row].buttons.up = false;
}

void PerfStepDown(int row)
{
    if (row < 0 || row >= PerfRowCount)
        return;
    --PerfRowStates[row].label;
    PerfParamStep(row, PerfMode::Step);
    if (PerfRowStates[row].label <= -PerfCountLimit)
        PerfRowStates[row].buttons.down = false;
}

void PerfParamReset(int row)
{
    if (row < 0 || row >= PerfRowCount)
        return;
    PerfRowStates[row].label = 0;
    PerfRowStates[row].buttons = PerfButtons{};
    PerfParamStep(row, PerfMode::Reset);
}

void PerfParamResetAll()
{
    for (int row = 0; row < PerfRowCount; ++row)
        PerfParamReset(row);
}

void PerfRowsShowLoaded()
{
    for (int row = 0; row < PerfRowCount; ++row) {
        PerfRowStates[row].label = 0;
        PerfRowStates[row].buttons = PerfButtons{};
        PerfParamStep(row, PerfMode::Refresh);
    }
}

QString PerfEditLoadCaption()
{
    // The name is the first 16 bytes, cut at the first zero byte.
    const QByteArray name = bytes::untilZero(PrgEditBuf.left(NameLen));
    return QStringLiteral("Performance Edit  ") + PrgEditFileName() + QLatin1Char('.') + PrgEditFileExt() +
           QStringLiteral(" / ") + QString::fromLatin1(name);
}

} // namespace v40
