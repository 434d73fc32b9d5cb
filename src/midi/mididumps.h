#pragma once
// The dumps: whole blocks of a document sent to the instrument as one System Exclusive
// message each. The builders are pure functions from a document (a window's WinDoc: the
// 20-character header, the 250-character path field, then the file image from position 271)
// to the exact message; the senders put the message into MidiHdr and send it with
// MidiTxSysEx. A document that does not hold what a dump needs is refused: nothing is
// built, MidiHdr is left as it was and nothing is sent.
//
//   ArrBankDump  F0 42 3g 4D 64 <64 ArrRecords, packed> F7                       12002 bytes
//   PrgBankDump  F0 42 3g 4D 4C <64 PrgRecords + PrgExtraBlock, packed> F7       14992 bytes
//   StyGrpDump   F0 42 3g 4D 65 <24-byte group header + four styles, packed> F7
//   GblDump      F0 42 3g 4D 51 <GblBlock, packed> F7                              481 bytes
//   BsqDump      F0 42 3g 4D 66 <count lo> <count hi> <file from offset 16, packed> F7
#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

namespace v40 {

// The dump messages; std::nullopt when the document does not hold the data.
std::optional<QByteArray> ArrBankDumpMsg(const QByteArray& doc);
// Every program reference (a record whose first byte is 1) goes out with its first 20 bytes
// zero, in a .pgg document and in one with the "KORG" header alike.
std::optional<QByteArray> PrgBankDumpMsg(const QByteArray& doc);
// Style group g (0..3) of a style document (kinds 23, 24) or of an arrangement document's
// companion block. Refused when g is outside 0..3, when one of the four styles has length
// 0, when a style offset in the group header would pass 65535 (it holds two bytes), or when
// the style data would run past the end of the document.
std::optional<QByteArray> StyGrpDumpMsg(const QByteArray& doc, int g);
// The 24-byte header of group g for the four style lengths, offsets counted from the start
// of the unpacked body (24 for the first style). Each entry: offset low, 00, offset high,
// 80h | g, length low, length high.
QByteArray StyGrpHeader(int g, const std::array<int, 4>& lengths);
// The GblBlock of a global document (positions 303..717).
std::optional<QByteArray> GblDumpMsg(const QByteArray& doc);
// The backing-sequence document from file offset 16 to its end, after the number of 16-byte
// event units as two 7-bit bytes (low first, not packed). A file shorter than 2338 bytes
// (no complete song table) is refused, and so is a count beyond two 7-bit bytes.
std::optional<QByteArray> BsqDumpMsg(const QByteArray& doc);

// The senders. Each returns true when the message went to the output (MidiTxSysExSent),
// false when the document was refused (nothing sent) or the message could not go: the output
// is closed, System Exclusive sends stopped after a failure, or the layer failed it. A caller
// that records a file as loaded does so only on true.
bool TxArrBank(const QByteArray& doc);
bool TxPrgBank(const QByteArray& doc);
// Builds style group g into MidiHdr: 0 when built, 1 when refused (MidiHdr untouched).
int TxStyBuild(const QByteArray& doc, int g);
// TxStyBuild; on 1 returns 1 and sends nothing; on 0 shows the status text "Loading Style"
// (StatusMsg code 2), sends, and returns 0 when the group went to the output, 2 when it could
// not go (as the senders below). The caller clears the status text at the end of its transfer.
// The groups of one transfer of several groups carry its number (MidiTransferNew), so that
// the output keeps the rests the caller's timer puts between them, and at least `restMs`
// (that timer's interval) after the group before; 0 for a group sent alone.
int TxSty(int g, const QByteArray& doc, uint64_t transfer = 0, int restMs = 0);
// The global and backing-sequence dumps. The global window turns MidiLogOn on first so that
// the monitor shows the dump; the backing-sequence window shows and clears its status text.
// A global dump is tagged as the whole block of its window (the document's window number): a
// newer one of the same window takes the place of one still waiting on the output.
bool TxGblDump(const QByteArray& doc);
bool TxBsqDump(const QByteArray& doc);

} // namespace v40
