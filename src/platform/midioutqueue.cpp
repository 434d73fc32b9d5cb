#include "platform/midioutqueue.h"

#include <algorithm>
#include <map>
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
    // A unit is handed over at once by its sender: its messages keep the place of its first.
    if (m.tag.unit != 0 && m.tag.unit == handedUnit_)
        m.unitHandedMicros = handedUnitMicros_;
    handedUnit_ = m.tag.unit;
    handedUnitMicros_ = m.unitHandedMicros;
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

std::vector<size_t> MidiOutQueue::leavingBefore(size_t end, int64_t place) const
{
    std::vector<size_t> out;
    for (const auto& [at, index] : leaveOrder(messages_, lastDumps_, end))
        if (at <= place)
            out.push_back(index);
    return out;
}

std::vector<std::pair<int64_t, size_t>> MidiOutQueue::leaveOrder(const std::deque<Message>& messages,
                                                                 const LastDumps& lastDumps, size_t end)
{
    std::vector<std::pair<int64_t, size_t>> placed;
    std::vector<uint64_t> transfers; // the transfers met: a later dump of one rests after it
    for (size_t i = 0; i < end; ++i) {
        const Message& m = messages[i];
        if (m.tag.transfer != 0) {
            if (std::find(transfers.begin(), transfers.end(), m.tag.transfer) != transfers.end())
                continue;
            transfers.push_back(m.tag.transfer);
        }
        // The message leaving goes before everything: a message is never cut by another.
        placed.push_back({m.sent > 0 ? INT64_MIN : placeOf(m, lastDumps), i});
    }
    std::sort(placed.begin(), placed.end());
    return placed;
}

std::optional<std::pair<size_t, size_t>> MidiOutQueue::mergeable(size_t newer, int64_t place, uint64_t key) const
{
    // The units that leave before the newer one, looked at from the latest back: the order
    // the instrument gets them in, where a dump that rests goes after what was handed over
    // during its rest.
    const std::vector<size_t> before = leavingBefore(newer, place);
    bool adjacent = true; // nothing stands between the unit looked at and the newer one
    size_t end = before.size(); // the units looked at lie before `end` in that order
    while (end > 0) {
        const auto [first, last] = unitAround(before[end - 1]);
        uint64_t unitKey = 0;
        bool setsMeaning = false;
        for (size_t i = first; i <= last; ++i) {
            const Message& m = messages_[i];
            // What has started keeps its place, and so does everything before it.
            if (m.sent > 0 || m.tag.unit == 0 || m.tag.unit == startedUnit_)
                return std::nullopt;
            unitKey = unitKey != 0 ? unitKey : m.tag.key;
            setsMeaning = setsMeaning || m.tag.setsMeaning;
        }
        // The same value: dropped when nothing between changes what it means (a value that
        // sets the meaning of others is dropped only right in front of the newer one).
        if (unitKey == key)
            return adjacent || !setsMeaning ? std::optional(std::make_pair(first, last)) : std::nullopt;
        // Nothing is merged across a message that sets nothing replaceable (an oscillator
        // select alone, a mode change, a dump) or one that changes what others mean.
        if (unitKey == 0 || setsMeaning)
            return std::nullopt;
        adjacent = false;
        // A unit's messages have one place and stand together in the queue, so they leave
        // together: the ones before it in that order.
        const size_t count = last - first + 1;
        if (count > end)
            return std::nullopt;
        end -= count;
    }
    return std::nullopt;
}

MidiTicket MidiOutQueue::place(Message m)
{
    const uint64_t unit = m.tag.unit;
    // The messages of m's own unit still queued (the last ones queued): m goes after them,
    // with their ticket.
    std::optional<std::pair<size_t, size_t>> own;
    if (unit != 0 && !messages_.empty() && messages_.back().tag.unit == unit)
        own = unitAround(messages_.size() - 1);
    bool unitKnown = false; // the unit's value was known before m
    bool started = startedUnit_ == unit && unit != 0;
    if (own) {
        for (size_t i = own->first; i <= own->second; ++i) {
            started = started || messages_[i].sent > 0;
            unitKnown = unitKnown || messages_[i].tag.key != 0;
        }
        m.ticket = messages_[own->second].ticket;
    } else {
        m.ticket = ++maxTicket_;
    }
    messages_.push_back(std::move(m));
    const Message& placed = messages_.back();
    if (placed.tag.key == 0 || unitKnown || started)
        return placed.ticket;
    // The unit's value is known with this message: a waiting unit of the same value that it
    // makes useless is dropped, and the unit carries that one's ticket, as it brings that
    // one's data now.
    const size_t unitFirst = own ? own->first : messages_.size() - 1;
    const auto older = mergeable(unitFirst, placed.unitHandedMicros, placed.tag.key);
    if (!older)
        return placed.ticket;
    const MidiTicket ticket = std::min(messages_[older->first].ticket, placed.ticket);
    messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(older->first),
                    messages_.begin() + static_cast<std::ptrdiff_t>(older->second + 1));
    for (size_t i = messages_.size(); i-- > 0 && messages_[i].tag.unit == unit;)
        messages_[i].ticket = ticket;
    return ticket;
}

void MidiOutQueue::close(int64_t nowMicros)
{
    if (closing_)
        return;
    closing_ = true;
    deadline_ = finishMicros(nowMicros) + MidiDrainGraceMicros;
}

void MidiOutQueue::fail(MidiMsgKind kind, int result, MidiTicket ticket, bool refused)
{
    if (kind == MidiMsgKind::Pause)
        return;
    const bool isShort = kind == MidiMsgKind::Short;
    bool& stopped = isShort ? shortFailed_ : longFailed_;
    int& stopResult = isShort ? shortStopResult_ : longStopResult_;
    int& reported = isShort ? failures_.shortResult : failures_.longResult;
    bool& reportedRefused = isShort ? failures_.shortRefused : failures_.longRefused;
    std::map<MidiTicket, int>& failed = isShort ? shortFailedTickets_ : longFailedTickets_;
    // Told until the kind's sends stop (a kind stopped by a gone destination with nothing of
    // it queued is told with the first message of it dropped): a doubt once for each message
    // it fails, the first of those met since the last look; a refusal once, as it stops the
    // kind.
    const bool known = failed.count(ticket) != 0;
    if ((!stopped || failed.empty()) && (refused || !known)) {
        if (reported == 0 || (refused && !reportedRefused))
            reported = result;
        reportedRefused = reportedRefused || refused;
    }
    if (refused && !stopped) {
        stopped = true;
        stopResult = result;
    }
    failed.emplace(ticket, result);
}

std::optional<size_t> MidiOutQueue::leavingIndex() const
{
    for (size_t i = 0; i < messages_.size(); ++i)
        if (messages_[i].sent > 0)
            return i;
    return std::nullopt;
}

void MidiOutQueue::dropLeavingOfFailedKind()
{
    const std::optional<size_t> leaving = leavingIndex();
    if (!leaving)
        return;
    const MidiMsgKind kind = messages_[*leaving].kind;
    if ((kind == MidiMsgKind::Short && shortFailed_) || (kind == MidiMsgKind::Long && longFailed_))
        dropLeaving(kind);
}

void MidiOutQueue::dropLeaving(MidiMsgKind kind)
{
    const std::optional<size_t> leaving = leavingIndex();
    if (!leaving || messages_[*leaving].kind != kind)
        return;
    messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(*leaving));
    ++dropped_;
}

void MidiOutQueue::abort(int result)
{
    // A long message the output still held may not have reached the destination whole
    // before it went; short messages it took were sent.
    for (const Unsettled& p : unsettled_)
        if (p.kind == MidiMsgKind::Long)
            fail(p.kind, result, p.ticket, true);
    unsettled_.clear();
    for (const Message& m : messages_) {
        fail(m.kind, result, m.ticket, true);
        ++dropped_;
    }
    messages_.clear();
    shortFailed_ = true;
    longFailed_ = true;
    goneResult_ = result;
}

void MidiOutQueue::failLeaving(MidiMsgKind kind, int result)
{
    // Every message of that kind with a piece the output has not settled may have lost
    // bytes, and so does the one leaving, whose rest is dropped. Each fails at its own
    // ticket; the kind goes on with the next message.
    std::vector<MidiTicket> damaged;
    for (const Unsettled& p : unsettled_)
        if (p.kind == kind)
            damaged.push_back(p.ticket);
    if (const std::optional<size_t> leaving = leavingIndex(); leaving && messages_[*leaving].kind == kind)
        damaged.push_back(messages_[*leaving].ticket);
    if (damaged.empty())
        damaged.push_back(kind == MidiMsgKind::Long ? longTicket_ : startedTicket_);
    for (const MidiTicket ticket : damaged)
        fail(kind, result, ticket, false);
    dropLeaving(kind);
}

void MidiOutQueue::stall(int result, uint64_t through, uint64_t played)
{
    lostThrough_ = std::max(lostThrough_, through);
    lostPlayed_ = std::max(lostPlayed_, played);
    lostResult_ = result;
    while (!unsettled_.empty() && unsettled_.front().number <= through) {
        const Unsettled p = unsettled_.front();
        unsettled_.pop_front();
        // A long message is not known to have arrived whole; a short one handed to the port
        // may well have arrived.
        if (p.kind == MidiMsgKind::Long || p.number > played)
            fail(p.kind, result, p.ticket, true);
    }
    dropLeavingOfFailedKind();
}

void MidiOutQueue::settled(uint64_t count)
{
    while (!unsettled_.empty() && unsettled_.front().number <= count)
        unsettled_.pop_front();
}

std::optional<int64_t> MidiOutQueue::restEndOf(const Message& m, const LastDumps& lastDumps)
{
    if (m.sent > 0 || m.tag.transfer == 0)
        return std::nullopt;
    const auto before = lastDumps.find(m.tag.transfer);
    if (before == lastDumps.end())
        return std::nullopt; // the transfer's first dump
    // The time between the two dumps' hand-overs is kept as a rest once the one before has
    // left (up to MidiKeptPauseMax), as if its send had returned only then; later than that,
    // it starts at its hand-over, so the rest has no step. It is never shorter than the rest
    // the dump asks for: hand-overs that came closer (a timer that fired early, or a late tick
    // before it) do not shorten it.
    const LastDump& last = before->second;
    const int64_t gap = std::max<int64_t>(0, m.handedMicros - last.handedMicros);
    return last.freeMicros + std::min(std::max(gap, m.tag.restMicros), MidiKeptPauseMax);
}

int64_t MidiOutQueue::placeOf(const Message& m, const LastDumps& lastDumps)
{
    const std::optional<int64_t> restEnd = restEndOf(m, lastDumps);
    return restEnd ? std::max(m.unitHandedMicros, *restEnd) : m.unitHandedMicros;
}

MidiOutQueue::Due MidiOutQueue::dueAfter(const Message& m, int64_t wireFree, const LastDumps& lastDumps)
{
    // The rest of a message that is leaving, or a message that waits for the wire alone:
    // once everything before it has left, and never before its hand-over.
    Due due{std::max(m.handedMicros, wireFree), wireFree};
    if (const std::optional<int64_t> restEnd = restEndOf(m, lastDumps)) {
        due.waitsFor = std::max(due.waitsFor, *restEnd);
        due.at = std::max(due.at, *restEnd);
    }
    return due;
}

size_t MidiOutQueue::nextIn(const std::deque<Message>& messages, const LastDumps& lastDumps)
{
    const std::vector<std::pair<int64_t, size_t>> order = leaveOrder(messages, lastDumps, messages.size());
    return order.empty() ? 0 : order.front().second;
}

MidiOutQueue::Due MidiOutQueue::dueOf(const Message& m) const
{
    return dueAfter(m, wireFree_, lastDumps_);
}

void MidiOutQueue::forgetPastRests(int64_t nowMicros)
{
    // A rest ends at most MidiKeptPauseMax after its dump has left: later it holds nothing,
    // but the place of a dump of the transfer still queued counts from it.
    for (auto it = lastDumps_.begin(); it != lastDumps_.end();) {
        const uint64_t transfer = it->first;
        const bool queued = std::any_of(messages_.begin(), messages_.end(),
                                        [transfer](const Message& m) { return m.tag.transfer == transfer; });
        it = !queued && it->second.freeMicros + MidiKeptPauseMax <= nowMicros ? lastDumps_.erase(it) : std::next(it);
    }
}

int64_t MidiOutQueue::finishMicros(int64_t nowMicros) const
{
    // The queue run ahead in its own order, every piece written at once when it is due.
    std::deque<Message> left = messages_;
    LastDumps lastDumps = lastDumps_;
    int64_t wireFree = wireFree_;
    while (!left.empty()) {
        const size_t index = nextIn(left, lastDumps);
        const Message& m = left[index];
        const Due due = dueAfter(m, wireFree, lastDumps);
        const int64_t start = std::max(nowMicros, due.at);
        wireFree = start + (m.bytes.size() - m.sent) * MidiWireMicrosPerByte;
        if (m.tag.transfer != 0)
            lastDumps[m.tag.transfer] = LastDump{m.handedMicros, wireFree};
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return std::max(nowMicros, wireFree);
}

MidiQueueStep MidiOutQueue::next(int64_t nowMicros)
{
    forgetPastRests(nowMicros);
    for (;;) {
        if (messages_.empty()) {
            MidiQueueStep step;
            step.kind = closing_ ? MidiQueueStep::Finished : MidiQueueStep::Idle;
            return step;
        }
        const size_t index = nextIndex();
        const auto at = messages_.begin() + static_cast<std::ptrdiff_t>(index);
        Message& m = *at;
        const bool failedKind = (m.kind == MidiMsgKind::Short && shortFailed_)
                                || (m.kind == MidiMsgKind::Long && longFailed_);
        const Due due = dueOf(m);
        if (m.sent == 0 && (failedKind || (closing_ && std::max(due.at, nowMicros) > deadline_))) {
            // A message of a failed kind was reported with the failure, which is kept at its
            // ticket too (a message that took an older ticket may wait behind the one that
            // failed); one the deadline leaves out is reported here, so nothing accepted is
            // lost unseen.
            if (failedKind) {
                const int stop = m.kind == MidiMsgKind::Short ? shortStopResult_ : longStopResult_;
                fail(m.kind, stop != 0 ? stop : goneResult_, m.ticket, true);
            } else if (m.kind != MidiMsgKind::Pause) {
                const int reported = m.kind == MidiMsgKind::Short ? failures_.shortResult : failures_.longResult;
                fail(m.kind, reported != 0 ? reported : MidiErrNotReady, m.ticket, true);
            }
            messages_.erase(at);
            ++dropped_;
            continue;
        }
        if (due.at > nowMicros) {
            MidiQueueStep step;
            step.kind = MidiQueueStep::WaitUntil;
            step.untilMicros = due.at;
            return step;
        }
        if (m.sent == 0)
            startedUnit_ = m.tag.unit;
        startedTicket_ = m.ticket;
        startedTransfer_ = m.tag.transfer != 0;
        if (m.kind == MidiMsgKind::Pause) {
            wireFree_ = nowMicros + m.bytes.size() * MidiWireMicrosPerByte;
            messages_.erase(at);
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
        step.piece.minGapMicros = lastPieceStart_ ? std::max<int64_t>(0, due.waitsFor - *lastPieceStart_) : 0;
        lastPieceStart_ = nowMicros;
        m.sent += length;
        step.piece.lastOfMessage = m.sent >= m.bytes.size();
        wireFree_ = nowMicros + length * MidiWireMicrosPerByte;
        if (m.tag.transfer != 0)
            lastDumps_[m.tag.transfer] = LastDump{m.handedMicros, wireFree_};
        if (step.piece.lastOfMessage)
            messages_.erase(at);
        return step;
    }
}

void MidiOutQueue::occupyWire(int64_t nowMicros, int64_t bytes)
{
    wireFree_ = std::max(wireFree_, nowMicros) + bytes * MidiWireMicrosPerByte;
}

void MidiOutQueue::written(const MidiPiece& piece, int result)
{
    if (result == 0) {
        const uint64_t number = ++writtenPieces_;
        if (number > lostThrough_) {
            // A long piece whose kind failed while it was being written (its data found
            // damaged on the way, its destination gone) is not known to arrive either.
            if (piece.kind == MidiMsgKind::Long && longFailed_)
                fail(piece.kind, longStopResult_ != 0 ? longStopResult_ : goneResult_, startedTicket_, true);
            // Nothing settles once the destination has gone (as abort(), a short piece taken
            // counts as sent).
            if (goneResult_ == 0)
                unsettled_.push_back({number, startedTicket_, piece.kind, startedTransfer_});
            return;
        }
        // Taken by the output before a stall already heard of: lost with the others.
        if (piece.kind == MidiMsgKind::Short && number <= lostPlayed_)
            return;
        result = lostResult_;
    }
    fail(piece.kind, result, startedTicket_, true);
    // The rest of a long message that failed part way is not sent.
    if (!piece.lastOfMessage)
        dropLeavingOfFailedKind();
}

MidiSendFailures MidiOutQueue::takeFailures()
{
    const MidiSendFailures taken = failures_;
    failures_ = {};
    return taken;
}

MidiTicketState MidiOutQueue::ticketState(MidiTicket ticket, int64_t nowMicros, MidiTicket after) const
{
    // The failures of the data in (after, ticket]; a last message that took an older ticket
    // (it made a waiting one useless) brings the data of that ticket.
    const auto failureIn = [&](const std::map<MidiTicket, int>& failed) {
        for (auto it = failed.begin(); it != failed.end() && it->first <= ticket; ++it)
            if (it->first > after || it->first == ticket)
                return it->second;
        return 0;
    };
    MidiTicketState state;
    state.longResult = failureIn(longFailedTickets_);
    state.shortResult = failureIn(shortFailedTickets_);
    // Nothing up to the ticket is queued any more (a message that took the ticket of one it
    // made useless may wait further back) nor waits for its output to settle it, and what
    // started last is past it or off the wire. A dump of a transfer up to `after` is not the
    // data after it: it was handed over before that data, so it either leaves before it (and
    // has left once that data has) or rests while that data goes ahead of it, and then it
    // goes after it.
    const auto upTo = [ticket, after](MidiTicket t, bool transfer) {
        return t <= ticket && !(transfer && t <= after);
    };
    const bool queued = std::any_of(messages_.begin(), messages_.end(),
                                    [&](const Message& m) { return upTo(m.ticket, m.tag.transfer != 0); });
    const bool unsettled = std::any_of(unsettled_.begin(), unsettled_.end(),
                                       [&](const Unsettled& p) { return upTo(p.ticket, p.transfer); });
    state.left = !queued && !unsettled && (!upTo(startedTicket_, startedTransfer_) || nowMicros >= wireFree_);
    return state;
}

int64_t MidiOutQueue::pendingMicros(int64_t nowMicros) const
{
    if (messages_.empty())
        return std::max<int64_t>(0, wireFree_ - nowMicros);
    const int64_t start = std::max(nowMicros, std::max(wireFree_, dueOf(messages_[nextIndex()]).at));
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
