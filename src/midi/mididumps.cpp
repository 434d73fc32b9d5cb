#include "midi/mididumps.h"

#include "base/messages.h"
#include "files/arrrecord.h"
#include "files/bsqfile.h"
#include "files/filemagic.h"
#include "files/gblblock.h"
#include "files/prgrecord.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "midi/midisend.h"
#include "midi/midistate.h"

namespace v40 {

namespace {

// The group header holds each offset in two bytes.
constexpr int StyOffsetMax = 0xFFFF;
constexpr int StyGrpHeaderSize = 24;
constexpr int StyGroupCount = 4;
constexpr int StylesPerGroup = 4;
// The first bytes of a program reference that the bank dump sends as zero.
constexpr int PrgRefZeroedBytes = 20;
// The count of event units goes out as two 7-bit bytes.
constexpr int BsqUnitCountMax = 0x3FFF;
// The status text shown while a style group goes out.
constexpr int StatusLoadingStyle = 2;

// count bytes of the document from 1-based position pos; nullopt unless all of them are
// there.
std::optional<QByteArray> docPart(const QByteArray& doc, qsizetype pos, qsizetype count)
{
    if (pos < 1 || pos + count - 1 > doc.size())
        return std::nullopt;
    return doc.mid(pos - 1, count);
}

bool sendDump(const std::optional<QByteArray>& message)
{
    if (!message)
        return false;
    MidiHdr = *message;
    return MidiTxSysExSent();
}

} // namespace

std::optional<QByteArray> ArrBankDumpMsg(const QByteArray& doc)
{
    const auto records = docPart(doc, DocImagePos + ArrHeaderSize, ArrRecordCount * ArrRecord::Size);
    if (!records)
        return std::nullopt;
    return SysExFrame(SysExArrBankDump, SysExPacked(*records));
}

std::optional<QByteArray> PrgBankDumpMsg(const QByteArray& doc)
{
    auto records = docPart(doc, DocImagePos + PrgHeaderSize, PrgRecordCount * PrgRecord::Size);
    const auto extra = docPart(doc, DocImagePos + PrgExtraOffset, PrgExtraSize);
    if (!records || !extra)
        return std::nullopt;
    // A slot may hold a reference to a factory program (a .pgg file's, or one in a file with
    // the "KORG" header); the instrument's bank takes every slot as a program, so the
    // leading bytes of a reference (the reference itself) go out as zero, whatever the
    // document's .pgg flag says.
    for (int k = 0; k < PrgRecordCount; ++k) {
        if (PrgRecordOf(doc, k, DocImagePos).isReference())
            records->replace(k * PrgRecord::Size, PrgRefZeroedBytes, QByteArray(PrgRefZeroedBytes, '\0'));
    }
    return SysExFrame(SysExPrgBankDump, SysExPacked(*records + *extra));
}

QByteArray StyGrpHeader(int g, const std::array<int, 4>& lengths)
{
    QByteArray header;
    header.reserve(StyGrpHeaderSize);
    int offset = StyGrpHeaderSize;
    for (const int length : lengths) {
        header.append(static_cast<char>(offset & 0xFF));
        header.append('\0');
        header.append(static_cast<char>((offset >> 8) & 0xFF));
        header.append(static_cast<char>(0x80 | (g & 0x03)));
        header.append(static_cast<char>(length & 0xFF));
        header.append(static_cast<char>((length >> 8) & 0xFF));
        offset += length;
    }
    return header;
}

std::optional<QByteArray> StyGrpDumpMsg(const QByteArray& doc, int g)
{
    if (g < 0 || g >= StyGroupCount)
        return std::nullopt;
    const QByteArray block = StyDocBlock(doc);
    std::array<int, 4> lengths{};
    int offset = StyGrpHeaderSize;
    for (int i = 0; i < StylesPerGroup; ++i) {
        lengths[i] = StyBlkEntryLen(StylesPerGroup * g + i, block);
        // A group goes out only with all four of its styles.
        if (lengths[i] == 0)
            return std::nullopt;
        if (offset > StyOffsetMax)
            return std::nullopt;
        offset += lengths[i];
    }
    int dataOffset = StyBlockHeaderSize;
    for (int k = 0; k < StylesPerGroup * g; ++k)
        dataOffset += StyBlkEntryLen(k, block);
    const int groupSize = offset - StyGrpHeaderSize;
    const auto data = docPart(doc, StyDocBlockStart(doc) + dataOffset, groupSize);
    if (!data)
        return std::nullopt;
    return SysExFrame(SysExStyGrpDump, SysExPacked(StyGrpHeader(g, lengths) + *data));
}

std::optional<QByteArray> GblDumpMsg(const QByteArray& doc)
{
    const auto block = docPart(doc, DocImagePos + GblBlockOffset, GblBlock::Size);
    if (!block)
        return std::nullopt;
    return SysExFrame(SysExGblDump, SysExPacked(*block));
}

std::optional<QByteArray> BsqDumpMsg(const QByteArray& doc)
{
    const QByteArray image = doc.mid(DocImagePos - 1);
    if (image.size() < BsqMinSize)
        return std::nullopt;
    const int units = BsqUnitCount(image);
    if (units > BsqUnitCountMax)
        return std::nullopt;
    QByteArray body;
    body.append(static_cast<char>(units & 0x7F));
    body.append(static_cast<char>(units >> 7));
    body.append(SysExPacked(image.mid(BsqSongRecOffset)));
    return SysExFrame(SysExBsqDump, body);
}

bool TxArrBank(const QByteArray& doc)
{
    return sendDump(ArrBankDumpMsg(doc));
}

bool TxPrgBank(const QByteArray& doc)
{
    return sendDump(PrgBankDumpMsg(doc));
}

int TxStyBuild(const QByteArray& doc, int g)
{
    const auto message = StyGrpDumpMsg(doc, g);
    if (!message)
        return 1;
    MidiHdr = *message;
    return 0;
}

int TxSty(int g, const QByteArray& doc, uint64_t transfer, int restMs)
{
    if (TxStyBuild(doc, g) == 1)
        return 1;
    StatusMsg(StatusLoadingStyle, QString());
    MidiHdrTag = {};
    MidiHdrTag.transfer = transfer;
    MidiHdrTag.restMicros = transfer != 0 ? int64_t(restMs) * 1000 : 0;
    return MidiTxSysExSent() ? 0 : 2;
}

bool TxGblDump(const QByteArray& doc)
{
    // The instrument's whole global block, whichever window sends it: a newer dump makes one
    // still waiting useless. The block holds the instrument's own settings, which decide how
    // it takes what follows: nothing is merged across it.
    const auto message = GblDumpMsg(doc);
    if (message)
        MidiHdrTag = {MidiValueKey(SysExGblDump, 0), MidiValueUnitNew(), true};
    return sendDump(message);
}

bool TxBsqDump(const QByteArray& doc)
{
    return sendDump(BsqDumpMsg(doc));
}

} // namespace v40
