/*
 * Turns a click on a list row into a bank select and program change. ArrBankLsbOf and PrgBankLsbOf
 * map the window kind and row to an LSB and program number, and PrgSelectChannel picks the
 * channel. BankSelectMsg builds the eight bytes, and sendSelect splits them into three short
 * messages through MidiTxShort. The two Tx functions differ only in the channel they use and in
 * what they leave in MidiHdr and the monitor.
 */
#include "midi/midiselect.h"

#include "base/arrpick.h"
#include "files/filemagic.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "midi/midiecho.h"
#include "midi/midimodes.h"
#include "midi/midisend.h"
#include "midi/midistate.h"

namespace v40 {

namespace {

constexpr int ListRows = 64;
constexpr int KitRows = static_cast<int>(DrumKitPrgTab.size());
constexpr int MidiChannels = 16;

// The bank-select LSB of the program-file slots and of the kits.
constexpr int UserBankLsb = 3;
constexpr int KitBankLsb = 4;

// Factory program banks A..E (kinds 4..8): LSB and the program of row 0.
struct FactoryBankRow {
    int lsb;
    int firstProgram;
};
// Indexed by kind minus WinPrgA. For example, row 5 of bank D (the fourth entry) gives LSB 1 and
// program 64 + 5 = 69.
constexpr std::array<FactoryBankRow, 5> FactoryPrgBanks = {{{0, 0}, {0, 64}, {1, 0}, {1, 64}, {2, 0}}};

// The part channel of each program field of the arrangement editor (fields 2, 4, .. 18).
constexpr std::array<MidiChanRow, 9> PartChannelOfField = {
    ChanDrum, ChanPerc, ChanBass, ChanAcc1, ChanAcc2, ChanAcc3, ChanUpper1, ChanUpper2, ChanLower,
};

bool inRows(int row, int rows)
{
    return row >= 0 && row < rows;
}

// The list's own channel: a program file's header byte, otherwise the WinChannel character.
int listChannel(const QByteArray& doc, int kind)
{
    if (kind == WinPrgFile || kind == WinPrgNew)
        return PrgImageChannel(doc, DocImagePos);
    const int channel = DocByte(doc, HdrWinChannel);
    // A stored channel of 16 or more falls back to channel 0 instead of being masked.
    return channel < MidiChannels ? channel : 0;
}

// The part channel while a program pick waits for a program, else -1.
int pickChannel()
{
    if (!PickPrg)
        return -1;
    // Only the first highlighted field counts: if it is not a program field, the result is -1 and
    // later fields are not looked at.
    for (int field = 0; field < ArrPickFieldCount; ++field) {
        if (ArrPartSel[field] != 1)
            continue;
        const bool programField = field >= ArrPickFieldFirstProgram && field % 2 == 0;
        if (!programField)
            return -1;
        // Program fields come in steps of two from ArrPickFieldFirstProgram, so halving the offset
        // gives the part row. For example, the third program field selects ChanBass, and
        // MidiChanTab turns that row into the channel set for the part.
        return MidiChanTab[PartChannelOfField[(field - ArrPickFieldFirstProgram) / 2]];
    }
    return -1;
}

void sendShort(const QByteArray& message)
{
    // The status goes in the low byte and each data byte in the next one up. A two-byte program
    // change leaves bits 16..23 zero.
    MidiShortMsg = static_cast<uint8_t>(message[0]) | static_cast<uint32_t>(static_cast<uint8_t>(message[1])) << 8;
    if (message.size() > 2)
        MidiShortMsg |= static_cast<uint32_t>(static_cast<uint8_t>(message[2])) << 16;
    MidiTxShort();
}

// Sends the three messages of the eight bytes.
void sendSelect(const QByteArray& eight)
{
    sendShort(eight.mid(0, 3));
    sendShort(eight.mid(3, 3));
    sendShort(eight.mid(6, 2));
}

} // namespace

std::optional<BankSelect> ArrBankLsbOf(int kind, int row)
{
    if (!inRows(row, ListRows))
        return std::nullopt;
    switch (kind) {
    case WinArrB:
        // Bank B carries on the numbering after bank A: row 10 selects program 74.
        return BankSelect{0, row + ListRows};
    case WinArrFile:
    case WinArrNew:
        return BankSelect{1, row};
    case WinArrA:
    default:
        return BankSelect{0, row};
    }
}

std::optional<BankSelect> PrgBankLsbOf(const QByteArray& listDoc, int row)
{
    const int kind = DocKind(listDoc);
    if (kind >= WinPrgA && kind <= WinPrgE) {
        if (!inRows(row, ListRows))
            return std::nullopt;
        const FactoryBankRow& bank = FactoryPrgBanks[kind - WinPrgA];
        return BankSelect{bank.lsb, bank.firstProgram + row};
    }
    if (kind == WinDrum || kind == WinPerc) {
        if (!inRows(row, KitRows))
            return std::nullopt;
        return BankSelect{KitBankLsb, DrumKitPrgTab[row]};
    }
    if (kind == WinPrgFile || kind == WinPrgNew) {
        if (!inRows(row, ListRows))
            return std::nullopt;
        // A slot holding a reference to a factory program selects that program.
        const PrgRecord record = PrgRecordOf(listDoc, row, DocImagePos);
        // The reference's own LSB and program replace the user-bank slot, so clicking it selects
        // the factory program it refers to.
        if (record.isReference())
            return BankSelect{record.refBank(), record.refProgram()};
        return BankSelect{UserBankLsb, row};
    }
    return std::nullopt;
}

int PrgSelectChannel(const QByteArray& listDoc)
{
    // The overrides run in rising priority, so a waiting part pick wins even in PROGRAM mode.
    int channel = listChannel(listDoc, DocKind(listDoc));
    if (UsePrgModeChannel && InstrMode == ModeProgram)
        channel = MidiGlobalCh;
    if (const int part = pickChannel(); part >= 0)
        channel = part;
    return channel;
}

QByteArray BankSelectMsg(int channel, const BankSelect& select)
{
    // Only the low four bits are kept: channel 17 goes out as channel 1.
    const char n = static_cast<char>(channel & 0x0F);
    const char control = static_cast<char>(0xB0 | n);
    const char program = static_cast<char>(0xC0 | n);
    QByteArray eight;
    eight.append(control).append('\0').append('\0');
    eight.append(control).append(char(0x20)).append(static_cast<char>(select.lsb & 0x7F));
    eight.append(program).append(static_cast<char>(select.program & 0x7F));
    return eight;
}

bool TxArrSelect(int row, int kind)
{
    const auto select = ArrBankLsbOf(kind, row);
    if (!select)
        return false;
    // Unlike a program select, this always uses the arrangement channel, whatever the mode or pick
    // state.
    const QByteArray eight = BankSelectMsg(MidiArrangCh, *select);
    sendSelect(eight);
    MidiHdr = eight;
    return true;
}

bool TxPrgSelect(const QByteArray& listDoc, int row)
{
    const auto select = PrgBankLsbOf(listDoc, row);
    if (!select)
        return false;
    const QByteArray eight = BankSelectMsg(PrgSelectChannel(listDoc), *select);
    sendSelect(eight);
    MsgMonitorAdd(eight);
    // Keeps only the program change Cn pp. The monitor has already been given all eight bytes.
    MidiHdr = eight.right(2);
    return true;
}

} // namespace v40
