#pragma once
// The performance editor without its window: eight rows, each stepping one or two program
// parameters of the edit buffer (prgedit.h) up and down in fixed steps, with a per-row reset
// to the values the program had when it was loaded (PerfOrigValues) and the refresh that
// shows a newly loaded program without sending anything.
//
// A row's label counts the steps taken from the loaded values (-10..10). A step moves every
// parameter of the row from its current byte in the buffer; in DOUBLE oscillator mode
// (oscillator mode And 3 = 1) an oscillator parameter moves for oscillator 1 and then for
// oscillator 2 (47 bytes further), each from its own value. The row's limits are not the
// value's range: a value below the lower limit turns "-" off, one above the upper limit
// turns "+" off; in a step the button of the other direction comes back on otherwise. Values
// are not clamped.
//
// What is applied goes to the instrument at once: with the program editor closed, an
// oscillator parameter selects its oscillator (PrgEditOscSelect) and then sends its
// parameter change, EFFECTS BALANCE sends its two changes alone (no PROGRAM mode change is
// sent by a step); with the program editor open, the editor's matching slider is set and its
// own edit stores and sends the value. Every applied value is written into the buffer (a
// negative value as its two's complement; a balance also into the byte after it).
#include "programs/prgedit.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace v40 {

constexpr int PerfRowCount = 8;
// The label's count never goes past these: "+" goes off at 10, "-" at -10.
constexpr int PerfCountLimit = 10;
constexpr int PerfBalanceRow = 7;
constexpr int PerfSignedRow = 6;

// One parameter of a row.
// Its slot names its bytes too (PerfOrigByte, prgedit.h): an oscillator parameter lies at
// column 0 for oscillator 1 and column 1 for oscillator 2; a balance at column 0, and
// column 1 is the byte after it, which takes the same value.
struct PerfParam {
    bool osc;       // an oscillator parameter
    int slot;       // its slot in PerfOrigValues and PerfOrigByte
    int a;          // the parameter change (a, b) it is sent as
    int b;
    int slider;     // the program editor's OscHScroll (oscillator 2: + 40) or EffHScroll
};

struct PerfRow {
    const char* title = nullptr;
    int step;
    bool isSigned;  // bytes 157..255 are read as byte - 256
    int lo;         // limits
    int hi;
    std::vector<PerfParam> params; // in the order they are applied
};

// Rows 0..7: VIBRATO INTENSITY, VDF CUTOFF, VDF EG INTENSITY, ATTACK TIME, RELEASE TIME,
// VDA LEVEL, VELOCITY SENSITIVITY, EFFECTS BALANCE.
const std::array<PerfRow, PerfRowCount>& PerfRows();

// How a row update takes its values: from the buffer one step on (Step), from the loaded
// values and applied (Reset), from the loaded values and only shown (Refresh).
enum class PerfMode { Step, Reset, Refresh };

// The oscillator mode of the program in `buf` is DOUBLE.
bool PerfDouble(const QByteArray& buf);

// One value of a row update.
struct PerfValue {
    int osc = 0;        // 1 or 2: the oscillator selected before it is sent; 0 none (balance)
    int offset = 0;     // record offset it is stored at
    int twin = -1;      // a second record offset it is stored at (the balances), -1 none
    int value = 0;      // as sent (negative for the signed row's negative values)
    int a = 0;
    int b = 0;
    bool eff = false;   // the program editor's EffHScroll, else OscHScroll
    int slider = 0;     // its index
};

struct PerfButtons {
    bool up = true;
    bool down = true;
    bool operator==(const PerfButtons&) const = default;
};

struct PerfUpdate {
    std::vector<PerfValue> values; // in the order they are applied
    PerfButtons buttons;           // the row's buttons afterwards
};

// The update of `row` in `mode`: n the label's count now, prev the count of the row's last
// update, buttons the row's buttons before (Reset and Refresh: both on). Pure.
PerfUpdate PerfRowUpdate(int row, PerfMode mode, int n, int prev, const QByteArray& buf,
                         const decltype(PerfOrigValues)& orig, PerfButtons buttons);

// The byte a value is stored as: -99..-1 as value + 256 (two's complement).
int PerfStoredByte(int value);
// Writes `value` into the record held in `buf` (positions 1..172).
void PerfStore(QByteArray& buf, const PerfValue& value);

// ---- The rows as the window shows them ----

struct PerfRowState {
    int label = 0;     // the steps taken from the loaded values
    int last = 0;      // the label at the row's last update
    PerfButtons buttons;
};
inline std::array<PerfRowState, PerfRowCount> PerfRowStates{};

// "+" and "-" of a row: the label one up (down), the step, and at 10 (-10) that button off.
void PerfStepUp(int row);
void PerfStepDown(int row);
// One update of a row in `mode`, applied as the header says; the buffer is marked changed
// (PrgEditChanged) unless `mode` is Refresh, which sends and stores nothing.
void PerfParamStep(int row, PerfMode mode);
// Label 0, both buttons on, the loaded values sent and stored (also when the row shows
// them already).
void PerfParamReset(int row);
// Rows 0 to 7 reset in that order.
void PerfParamResetAll();
// Every row shows the program loaded in the buffer: label 0, the buttons by the loaded
// values; nothing is sent or stored.
void PerfRowsShowLoaded();

// The caption of the window as it opens: "Performance Edit  " file name "." ext " / " the
// program's name (a program loaded while it is open words it the other way round:
// PerfEditCaptionOf, prgedit.h).
QString PerfEditLoadCaption();

} // namespace v40
