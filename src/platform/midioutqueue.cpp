#include "platform/midioutqueue.h"

#include <algorithm>

namespace v40 {

void MidiOutQueue::push(int64_t nowMicros, MidiMsgKind kind, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (kind == MidiMsgKind::Long && IsWirePause(bytes))
        kind = MidiMsgKind::Pause;
    messages_.push_back({kind, bytes, nowMicros});
}

void MidiOutQueue::close(int64_t nowMicros)
{
    if (closing_)
        return;
    closing_ = true;
    deadline_ = finishMicros(nowMicros) + MidiDrainGraceMicros;
}

void MidiOutQueue::fail(MidiMsgKind kind, int result)
{
    if (stopped_)
        return; // the output's failure was reported once already
    if (kind == MidiMsgKind::Short) {
        shortFailed_ = true;
        if (failures_.shortResult == 0)
            failures_.shortResult = result;
    } else if (kind == MidiMsgKind::Long) {
        longFailed_ = true;
        if (failures_.longResult == 0)
            failures_.longResult = result;
    }
}

void MidiOutQueue::abort(int result)
{
    for (const Message& m : messages_) {
        fail(m.kind, result);
        ++dropped_;
    }
    messages_.clear();
    shortFailed_ = true;
    longFailed_ = true;
}

void MidiOutQueue::failLeaving(MidiMsgKind kind, int result)
{
    fail(kind, result);
    if (!messages_.empty() && messages_.front().kind == kind && messages_.front().sent > 0) {
        messages_.pop_front();
        ++dropped_;
    }
}

void MidiOutQueue::stop(int result, MidiMsgKind kind)
{
    if (stopped_)
        return;
    fail(kind, result);
    dropped_ += static_cast<int>(messages_.size());
    messages_.clear();
    shortFailed_ = true;
    longFailed_ = true;
    stopped_ = true;
}

int64_t MidiOutQueue::dueAfter(const Message& m, const std::optional<int64_t>& handed, bool dump, int64_t wireFree)
{
    if (m.sent > 0 || !handed)
        return m.sent > 0 ? wireFree : m.handedMicros;
    // Keep the time between the two hand-overs as a pause after the previous message has
    // left: after a dump always (up to MidiKeptPauseMax), after a smaller message only when it
    // was still queued or on the wire at this hand-over.
    const int64_t gap = std::max<int64_t>(0, m.handedMicros - *handed);
    if (dump)
        return std::max(m.handedMicros, wireFree + std::min(gap, MidiKeptPauseMax));
    if (m.handedMicros < wireFree)
        return wireFree + gap;
    return m.handedMicros;
}

int64_t MidiOutQueue::dueMicros(const Message& m) const
{
    return dueAfter(m, lastHanded_, lastWasDump_, wireFree_);
}

int64_t MidiOutQueue::finishMicros(int64_t nowMicros) const
{
    std::optional<int64_t> handed = lastHanded_;
    bool dump = lastWasDump_;
    int64_t wireFree = wireFree_;
    for (const Message& m : messages_) {
        const int64_t start = std::max(nowMicros, dueAfter(m, handed, dump, wireFree));
        if (m.sent == 0) {
            handed = m.handedMicros;
            dump = m.kind == MidiMsgKind::Long && m.bytes.size() >= MidiPieceMax;
        }
        wireFree = start + (m.bytes.size() - m.sent) * MidiWireMicrosPerByte;
    }
    return std::max(nowMicros, wireFree);
}

MidiQueueStep MidiOutQueue::next(int64_t nowMicros)
{
    for (;;) {
        if (messages_.empty()) {
            MidiQueueStep step;
            step.kind = closing_ ? MidiQueueStep::Finished : MidiQueueStep::Idle;
            return step;
        }
        Message& m = messages_.front();
        const bool failedKind = (m.kind == MidiMsgKind::Short && shortFailed_)
                                || (m.kind == MidiMsgKind::Long && longFailed_);
        const int64_t due = dueMicros(m);
        if (m.sent == 0 && (failedKind || (closing_ && std::max(due, nowMicros) > deadline_))) {
            // A message of a failed kind was reported with the failure; one the deadline
            // leaves out is reported here, so nothing accepted is lost unseen.
            if (!failedKind && failures_.shortResult == 0 && m.kind == MidiMsgKind::Short)
                failures_.shortResult = MidiErrNotReady;
            if (!failedKind && failures_.longResult == 0 && m.kind == MidiMsgKind::Long)
                failures_.longResult = MidiErrNotReady;
            messages_.pop_front();
            ++dropped_;
            continue;
        }
        if (due > nowMicros) {
            MidiQueueStep step;
            step.kind = MidiQueueStep::WaitUntil;
            step.untilMicros = due;
            return step;
        }
        if (m.sent == 0) {
            lastHanded_ = m.handedMicros;
            lastWasDump_ = m.kind == MidiMsgKind::Long && m.bytes.size() >= MidiPieceMax;
        }
        if (m.kind == MidiMsgKind::Pause) {
            wireFree_ = nowMicros + m.bytes.size() * MidiWireMicrosPerByte;
            messages_.pop_front();
            continue;
        }
        const int length = m.kind == MidiMsgKind::Short
                               ? static_cast<int>(m.bytes.size())
                               : std::min<int>(MidiPieceMax, static_cast<int>(m.bytes.size()) - m.sent);
        MidiQueueStep step;
        step.kind = MidiQueueStep::Write;
        step.piece.bytes = m.bytes.mid(m.sent, length);
        step.piece.kind = m.kind;
        step.piece.firstOfMessage = m.sent == 0;
        step.piece.startMicros = nowMicros;
        step.piece.minGapMicros = lastPieceStart_ ? std::max<int64_t>(0, due - *lastPieceStart_) : 0;
        lastPieceStart_ = nowMicros;
        m.sent += length;
        step.piece.lastOfMessage = m.sent >= m.bytes.size();
        wireFree_ = nowMicros + length * MidiWireMicrosPerByte;
        if (step.piece.lastOfMessage)
            messages_.pop_front();
        return step;
    }
}

void MidiOutQueue::written(const MidiPiece& piece, int result)
{
    if (result == 0)
        return;
    fail(piece.kind, result);
    // The rest of a long message that failed part way is not sent.
    if (!piece.lastOfMessage && !messages_.empty() && messages_.front().sent > 0) {
        messages_.pop_front();
        ++dropped_;
    }
}

MidiSendFailures MidiOutQueue::takeFailures()
{
    const MidiSendFailures taken = failures_;
    failures_ = {};
    return taken;
}

int64_t MidiOutQueue::pendingMicros(int64_t nowMicros) const
{
    if (messages_.empty())
        return std::max<int64_t>(0, wireFree_ - nowMicros);
    const int64_t start = std::max(nowMicros, std::max(wireFree_, dueMicros(messages_.front())));
    return start - nowMicros + queuedBytes() * MidiWireMicrosPerByte;
}

int64_t MidiOutQueue::queuedBytes() const
{
    int64_t total = 0;
    for (const Message& m : messages_)
        total += m.bytes.size() - m.sent;
    return total;
}

} // namespace v40
