#pragma once
// Selecting an arrangement or a program on the instrument when the user clicks a list row:
// bank select MSB 0, bank select LSB ll, program change pp, three short messages on one
// channel n:
//
//   Bn 00 00   Bn 20 ll   Cn pp
//
// The bank-select LSB and the program come from the kind of list (the window kind) and the
// row; the channel from the channel settings, the list's own channel, the instrument mode or
// the part of the arrangement being edited. A row outside the list, or a list kind without a
// row in the bank table, sends nothing.
#include <QByteArray>
#include <array>
#include <optional>

namespace v40 {

// The bank-select LSB and program number of one list row.
struct BankSelect {
    int lsb;
    int program;
    bool operator==(const BankSelect&) const = default;
};

// The program numbers of the 16 drum (and percussion) kits, by list row.
inline constexpr std::array<int, 16> DrumKitPrgTab = {0, 1, 8, 16, 24, 25, 26, 32, 40, 48, 64, 65, 66, 56, 72, 73};

// ArrBankLsbTab: row 0..63 of an arrangement list of window kind `kind`:
//   2 factory bank A: 0, r    3 factory bank B: 0, r + 64    19, 20 arrangement files: 1, r
//   any other kind: 0, r
// std::nullopt for a row outside 0..63.
std::optional<BankSelect> ArrBankLsbOf(int kind, int row);

// PrgBankLsbTab: row r of the program list whose document is `listDoc` (its kind is char 1):
//   4 bank A: 0, r   5 bank B: 0, r + 64   6 bank C: 1, r   7 bank D: 1, r + 64   8 bank E: 2, r
//   21, 22 program files: 3, r; for a program reference in the row's slot its own bytes 1
//          (LSB) and 2 (program)
//   9, 10 drum and percussion kits (rows 0..15): 4, DrumKitPrgTab(r)
// std::nullopt for any other kind and for a row outside the list (0..63, kits 0..15).
std::optional<BankSelect> PrgBankLsbOf(const QByteArray& listDoc, int row);

// The channel a program select of this list goes out on, each rule overriding the one
// before: the list's own channel (a program file's at document position 286, a factory
// bank's or kit list's WinChannel at char 16; 0 when absent or outside 0..15); the global
// channel while UsePrgModeChannel is on and InstrMode is 4 (PROGRAM); while the arrangement
// editor waits for a program pick (PickPrg), the channel of the part whose program field is
// the first highlighted field of ArrPartSel (fields 2, 4, .. 18: Drum, Percussion, Bass,
// Acc1, Acc2, Acc3, Upper1, Upper2, Lower).
int PrgSelectChannel(const QByteArray& listDoc);

// The eight bytes Bn 00 00 Bn 20 ll Cn pp (channel masked to 0..15, data bytes to 0..127).
QByteArray BankSelectMsg(int channel, const BankSelect& select);

// Selects arrangement row `row` of a list of window kind `kind` on MidiArrangCh. Shows
// nothing in the monitor: it leaves the eight bytes in MidiHdr for the list window to echo.
// Returns false (nothing sent, MidiHdr untouched, nothing to echo) for a row outside 0..63.
bool TxArrSelect(int row, int kind);

// Selects the program or kit of row `row` of the program list whose document is `listDoc`,
// adds the eight bytes to the monitor (without clearing it) and leaves the last two, Cn pp,
// in MidiHdr. Returns false (nothing sent or shown, MidiHdr untouched) when the list kind
// has no bank row or the row lies outside the list.
bool TxPrgSelect(const QByteArray& listDoc, int row);

} // namespace v40
