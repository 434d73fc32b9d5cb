#include "midi/midisend.h"

#include "midi/mididevices.h"
#include "midi/midiecho.h"
#include "midi/midistate.h"
#include "platform/midisystem.h"

namespace v40 {

namespace {

constexpr int SysExPauseBytes = 20;

MidiTxMark lastMark;
uint64_t unitCount = 0;
uint64_t transferCount = 0;
uint64_t txCount = 0;

// A message the layer took: it is the last one queued now.
void noteQueued()
{
    lastMark = {hMidiOut, midiSystem().outLastTicket(hMidiOut)};
    ++txCount;
}

// Failures of earlier messages that the output's sender met since the last call. Each is
// shown once. A refusal of the platform stops the sends of its kind (cleared before the box
// shows, so a timer cannot send again behind it); a doubt (bytes of a message may have been
// lost on the way) fails that message only, and the sends go on. True when a System
// Exclusive message was among them.
bool reportEarlierFailures()
{
    if (!MidiOutIsOpen)
        return false;
    const MidiSendFailures met = midiSystem().outTakeFailures(hMidiOut);
    if (met.shortRefused && met.shortResult != 0)
        MidiShortOk = false;
    if (met.longResult != 0) {
        if (met.longRefused)
            MidiSysExOk = false;
        MidiLongFailedOutput = hMidiOut;
    }
    if (met.shortResult != 0)
        MidiErrShow(MidiPlaceShortMsg, met.shortResult);
    if (met.longResult != 0)
        MidiErrShow(MidiPlaceLongMsg, met.longResult);
    return met.longResult != 0;
}

// MidiTxSysEx; `wasTaken` tells whether the message went to the output and the layer took it.
int txSysEx(bool& wasTaken)
{
    wasTaken = false;
    const MidiValueTag tag = MidiHdrTag;
    MidiHdrTag = {};
    reportEarlierFailures();
    if (!MidiSysExOk || !MidiOutIsOpen)
        return 0;
    // Queued first: the monitor's echo takes the window's time, never the dump's.
    MidiResult = midiSystem().outLongMsg(hMidiOut, MidiHdr, tag);
    if (MidiLogOn) {
        MsgMonitorAdd({});
        MsgMonitorAdd(MidiHdr);
    }
    if (MidiResult != 0) {
        MidiSysExOk = false;
        MidiErrShow(MidiPlaceLongMsg, MidiResult);
        return MidiResult;
    }
    noteQueued();
    wasTaken = true;
    return MidiResult;
}

void txNote(int status, int channel, int note, int velocity)
{
    if (!MidiOutIsOpen)
        return;
    if (MidiLogOn)
        MsgMonitorAdd({});
    const auto s = static_cast<uint32_t>(status | (channel & 0x0F));
    const auto kk = static_cast<uint32_t>(note & 0x7F);
    const auto vv = static_cast<uint32_t>(velocity & 0x7F);
    MidiShortMsg = s | kk << 8 | vv << 16;
    MidiTxShort();
    if (MidiLogOn) {
        QByteArray echo;
        echo.append(static_cast<char>(s));
        echo.append(static_cast<char>(kk));
        echo.append(static_cast<char>(vv));
        MsgMonitorAdd(echo);
    }
}

} // namespace

void MidiTxShort()
{
    reportEarlierFailures();
    if (!MidiShortOk || !MidiOutIsOpen)
        return;
    MidiResult = midiSystem().outShortMsg(hMidiOut, MidiShortMsg);
    if (MidiResult != 0) {
        MidiShortOk = false;
        MidiErrShow(MidiPlaceShortMsg, MidiResult);
        return;
    }
    noteQueued();
}

int MidiTxSysEx()
{
    bool taken = false;
    return txSysEx(taken);
}

bool MidiTxSysExSent()
{
    bool taken = false;
    txSysEx(taken);
    return taken;
}

bool MidiOutDrained()
{
    return !MidiOutIsOpen || midiSystem().outPendingMicros(hMidiOut) <= 0;
}

MidiTxMark MidiTxLastMark()
{
    return lastMark;
}

MidiTxFate MidiTxFateOf(const MidiTxMark& mark)
{
    if (mark.output == 0)
        return MidiTxFate::Left;
    if (!MidiOutIsOpen || hMidiOut != mark.output) {
        // Closed since: what it could not send by its close came back as its failures, which
        // the close showed; another output opened since does not make them undone. A failure
        // that came back from it before (a doubt, which stopped nothing) fails its data too.
        reportEarlierFailures();
        if (MidiLongFailedOutput == mark.output)
            return MidiTxFate::Failed;
        if (mark.output == MidiClosedOutput.handle)
            return MidiClosedOutput.longFailed ? MidiTxFate::Failed : MidiTxFate::Left;
        return MidiSysExOk ? MidiTxFate::Left : MidiTxFate::Failed;
    }
    const MidiTicketState state = midiSystem().outTicketState(hMidiOut, mark.ticket, mark.after);
    if (state.longResult != 0) {
        reportEarlierFailures();
        MidiLongFailedOutput = mark.output;
        return MidiTxFate::Failed;
    }
    // A short message up to the mark failed: shown now too, as the next send would show it.
    if (state.shortResult != 0)
        reportEarlierFailures();
    return state.left ? MidiTxFate::Left : MidiTxFate::Leaving;
}

bool MidiTxLeftOf(const MidiTxMark& mark)
{
    if (mark.output == 0 || !MidiOutIsOpen || hMidiOut != mark.output)
        return true;
    return midiSystem().outTicketState(hMidiOut, mark.ticket).left;
}

uint64_t MidiValueUnitNew()
{
    return ++unitCount;
}

uint64_t MidiTransferNew()
{
    return ++transferCount;
}

uint64_t MidiTxCount()
{
    return txCount;
}

void TxNoteOn(int channel, int note, int velocity)
{
    txNote(0x90, channel, note, velocity);
}

void TxNoteOff(int channel, int note, int velocity)
{
    txNote(0x80, channel, note, velocity);
}

void TxAllNotesOff(int channel)
{
    constexpr uint32_t AllNotesOff = 0x7B;
    if (MidiLogOn)
        MsgMonitorAdd({});
    const auto s = static_cast<uint32_t>(0xB0 | (channel & 0x0F));
    MidiShortMsg = s | AllNotesOff << 8;
    MidiTxShort();
    MidiHdr = QByteArray();
    MidiHdr.append(static_cast<char>(s));
    MidiHdr.append(static_cast<char>(AllNotesOff));
    if (MidiLogOn)
        MsgMonitorAdd(MidiHdr);
}

QByteArray SysExHdr()
{
    QByteArray header;
    header.append(static_cast<char>(0xF0));
    header.append(static_cast<char>(0x42));
    header.append(static_cast<char>(0x30 | (MidiGlobalCh & 0x0F)));
    header.append(static_cast<char>(0x4D));
    return header;
}

QByteArray SysExPack7(const QByteArray& data)
{
    MidiHdr = SysExPacked(data);
    return MidiHdr;
}

QByteArray SysExPacked(const QByteArray& data)
{
    QByteArray packed;
    packed.reserve(data.size() + (data.size() + 6) / 7);
    for (qsizetype start = 0; start < data.size(); start += 7) {
        const qsizetype count = std::min<qsizetype>(7, data.size() - start);
        uint8_t topBits = 0;
        for (qsizetype k = 0; k < count; ++k)
            if (static_cast<uint8_t>(data[start + k]) & 0x80)
                topBits |= static_cast<uint8_t>(1u << k);
        packed.append(static_cast<char>(topBits));
        for (qsizetype k = 0; k < count; ++k)
            packed.append(static_cast<char>(data[start + k] & 0x7F));
    }
    return packed;
}

QByteArray SysExFrame(SysExFunc func, const QByteArray& body)
{
    QByteArray message = SysExHdr();
    message.reserve(message.size() + 1 + body.size() + 1);
    message.append(static_cast<char>(func));
    message.append(body);
    message.append(static_cast<char>(0xF7));
    return message;
}

QByteArray SysExPause()
{
    return QByteArray(SysExPauseBytes, '\0');
}

} // namespace v40
