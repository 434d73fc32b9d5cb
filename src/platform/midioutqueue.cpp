#include "platform/midioutqueue.h"

#include <algorithm>
#include <vector>

namespace v40 {

MidiTicket MidiOutQueue::push(int64_t nowMicros, MidiMsgKind kind, const QByteArray& bytes, const MidiValueTag& tag)
{
    if (bytes.isEmpty())
        return lastTicket_;
    if (kind == MidiMsgKind::Long && IsWirePause(bytes))
        kind = MidiMsgKind::Pause;
    Message m{kind, bytes, nowMicros, nowMicros, tag};
    if (m.tag.key != 0 && m.tag.unit == 0)
        m.tag.unit = ++ownUnits_ | (uint64_t(1) << 63); // never one of the senders' numbers
    lastTicket_ = place(std::move(m));
    return lastTicket_;
}

std::pair<size_t, size_t> MidiOutQueue::unitAround(size_t index) const
{
    const uint64_t unit = messages_[index].tag.unit;
    size_t first = index;
    size_t last = index;
    while (first > 0 && messages_[first - 1].tag.unit == unit)
        --first;
    while (last + 1 < messages_.size() && messages_[last + 1].tag.unit == unit)
        ++last;
    return {first, last};
}

std::optional<std::pair<size_t, size_t>> MidiOutQueue::replaceable(size_t before, uint64_t key, int select) const
{
    size_t end = before; // the units looked at lie before `end`
    while (end > 0) {
        const auto [first, last] = unitAround(end - 1);
        uint64_t unitKey = 0;
        int unitSelect = 0;
        for (size_t i = first; i <= last; ++i) {
            const Message& m = messages_[i];
            // A message that started, or one that sets nothing replaceable, keeps its place
            // and everything before it.
            if (m.sent > 0 || m.tag.unit == 0 || m.tag.unit == startedUnit_)
                return std::nullopt;
            unitKey = unitKey != 0 ? unitKey : m.tag.key;
            unitSelect = unitSelect != 0 ? unitSelect : m.tag.select;
        }
        if (unitKey == key)
            return std::make_pair(first, last);
        // A unit that sets nothing known (an oscillator select alone), or one that selects
        // another oscillator than the newer change needs, stays in front of it.
        if (unitKey == 0 || (unitSelect != 0 && select != 0 && unitSelect != select))
            return std::nullopt;
        end = first;
    }
    return std::nullopt;
}

MidiTicket MidiOutQueue::place(Message m)
{
    const uint64_t unit = m.tag.unit;
    // The messages of m's own unit still queued: m goes after them, in their place.
    std::optional<size_t> ownLast;
    if (unit != 0) {
        for (size_t i = messages_.size(); i-- > 0;) {
            if (messages_[i].tag.unit == unit) {
                ownLast = i;
                break;
            }
        }
    }
    if (ownLast) {
        const auto [ownFirst, last] = unitAround(*ownLast);
        const Message& before = messages_[last];
        m.ticket = before.ticket;
        m.handedMicros = before.handedMicros;
        // The unit's value is known with this message: a waiting unit of the same value
        // gives its place to the whole unit, when nothing of this one has started.
        bool started = startedUnit_ == unit;
        uint64_t unitKey = 0;
        int unitSelect = m.tag.select;
        for (size_t i = ownFirst; i <= last; ++i) {
            started = started || messages_[i].sent > 0;
            unitKey = unitKey != 0 ? unitKey : messages_[i].tag.key;
            unitSelect = unitSelect != 0 ? unitSelect : messages_[i].tag.select;
        }
        std::optional<std::pair<size_t, size_t>> older;
        if (!started && unitKey == 0 && m.tag.key != 0)
            older = replaceable(ownFirst, m.tag.key, unitSelect);
        if (!older) {
            messages_.insert(messages_.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(m));
            return messages_[last + 1].ticket;
        }
        std::vector<Message> moved(std::make_move_iterator(messages_.begin() + static_cast<std::ptrdiff_t>(ownFirst)),
                                   std::make_move_iterator(messages_.begin() + static_cast<std::ptrdiff_t>(last + 1)));
        moved.push_back(std::move(m));
        messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(ownFirst),
                        messages_.begin() + static_cast<std::ptrdiff_t>(last + 1));
        const auto [oldFirst, oldLast] = *older;
        const MidiTicket ticket = messages_[oldFirst].ticket;
        const int64_t handed = messages_[oldFirst].handedMicros;
        messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(oldFirst),
                        messages_.begin() + static_cast<std::ptrdiff_t>(oldLast + 1));
        for (Message& n : moved) {
            n.ticket = ticket;
            n.handedMicros = handed;
        }
        messages_.insert(messages_.begin() + static_cast<std::ptrdiff_t>(oldFirst), std::make_move_iterator(moved.begin()),
                         std::make_move_iterator(moved.end()));
        return ticket;
    }
    if (m.tag.key != 0) {
        if (const auto older = replaceable(messages_.size(), m.tag.key, m.tag.select)) {
            const auto [oldFirst, oldLast] = *older;
            m.ticket = messages_[oldFirst].ticket;
            m.handedMicros = messages_[oldFirst].handedMicros;
            messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(oldFirst),
                            messages_.begin() + static_cast<std::ptrdiff_t>(oldLast + 1));
            messages_.insert(messages_.begin() + static_cast<std::ptrdiff_t>(oldFirst), std::move(m));
            return messages_[oldFirst].ticket;
        }
    }
    m.ticket = ++maxTicket_;
    messages_.push_back(std::move(m));
    return messages_.back().ticket;
}

void MidiOutQueue::close(int64_t nowMicros)
{
    if (closing_)
        return;
    closing_ = true;
    deadline_ = finishMicros(nowMicros) + MidiDrainGraceMicros;
}

void MidiOutQueue::fail(MidiMsgKind kind, int result, MidiTicket ticket)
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
        if (!longFailTicket_ || ticket < *longFailTicket_) {
            longFailTicket_ = ticket;
            longFailResult_ = result;
        }
    }
}

void MidiOutQueue::abort(int result)
{
    for (const Message& m : messages_) {
        fail(m.kind, result, m.ticket);
        ++dropped_;
    }
    messages_.clear();
    shortFailed_ = true;
    longFailed_ = true;
}

void MidiOutQueue::failLeaving(MidiMsgKind kind, int result)
{
    if (!messages_.empty() && messages_.front().kind == kind && messages_.front().sent > 0) {
        fail(kind, result, messages_.front().ticket);
        messages_.pop_front();
        ++dropped_;
        return;
    }
    fail(kind, result, kind == MidiMsgKind::Long ? longTicket_ : startedTicket_);
}

void MidiOutQueue::stop(int result, MidiMsgKind kind)
{
    if (stopped_)
        return;
    // Nothing from the message written last on is known to have left, and nothing later will
    // leave: every System Exclusive transfer from there fails, whichever kind is reported.
    const MidiTicket from = startedTicket_ != 0 ? startedTicket_
                            : messages_.empty()  ? maxTicket_ + 1
                                                 : messages_.front().ticket;
    fail(kind, result, from);
    if (!longFailTicket_ || from < *longFailTicket_) {
        longFailTicket_ = from;
        longFailResult_ = result;
    }
    dropped_ += static_cast<int>(messages_.size());
    messages_.clear();
    shortFailed_ = true;
    longFailed_ = true;
    stopped_ = true;
}

bool MidiOutQueue::isDump(const Message& m)
{
    return m.kind == MidiMsgKind::Long && m.bytes.size() >= MidiPieceMax;
}

int64_t MidiOutQueue::dueAfter(const Message& m, const std::optional<Started>& previous, int64_t wireFree)
{
    if (m.sent > 0)
        return wireFree;
    if (!previous)
        return m.handedMicros;
    const int64_t gap = std::max<int64_t>(0, m.handedMicros - previous->lastHandedMicros);
    // After a dump the time between the two hand-overs is kept as a pause once it has left
    // (up to MidiKeptPauseMax), as if its send had returned only then.
    if (previous->dump)
        return std::max(m.handedMicros, wireFree + std::min(gap, MidiKeptPauseMax));
    // After a smaller message: the gap from its start, or its wire time, whichever is longer.
    return std::max({m.handedMicros, previous->startMicros + gap, wireFree});
}

int64_t MidiOutQueue::dueMicros(const Message& m) const
{
    return dueAfter(m, started_, wireFree_);
}

int64_t MidiOutQueue::finishMicros(int64_t nowMicros) const
{
    std::optional<Started> previous = started_;
    int64_t wireFree = wireFree_;
    for (const Message& m : messages_) {
        const int64_t start = std::max(nowMicros, dueAfter(m, previous, wireFree));
        if (m.sent == 0)
            previous = Started{start, m.lastHandedMicros, isDump(m)};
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
            if (!failedKind && m.kind != MidiMsgKind::Pause) {
                const int reported = m.kind == MidiMsgKind::Short ? failures_.shortResult : failures_.longResult;
                fail(m.kind, reported != 0 ? reported : MidiErrNotReady, m.ticket);
            }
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
            started_ = Started{nowMicros, m.lastHandedMicros, isDump(m)};
            startedUnit_ = m.tag.unit;
        }
        startedTicket_ = m.ticket;
        if (m.kind == MidiMsgKind::Pause) {
            wireFree_ = nowMicros + m.bytes.size() * MidiWireMicrosPerByte;
            messages_.pop_front();
            continue;
        }
        if (m.kind == MidiMsgKind::Long)
            longTicket_ = m.ticket;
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
    fail(piece.kind, result, startedTicket_);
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

MidiTicketState MidiOutQueue::ticketState(MidiTicket ticket, int64_t nowMicros) const
{
    MidiTicketState state;
    if (longFailTicket_ && *longFailTicket_ <= ticket)
        state.longResult = longFailResult_;
    // Nothing up to the ticket is queued any more, and what started last is past it or off
    // the wire.
    const bool queued = !messages_.empty() && messages_.front().ticket <= ticket;
    state.left = !queued && (startedTicket_ > ticket || nowMicros >= wireFree_);
    return state;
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
