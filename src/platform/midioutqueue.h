#pragma once
// The send queue of one open MIDI output and its pacing, without threads or clocks: every
// call is given the time, in microseconds on any steady clock, so tests drive it with a fake
// clock. MidiSender runs it on its own thread with the real clock.
//
// Rules:
// - Short and long messages leave in the order they were handed over, where a dump of a
//   transfer that waits for its rest counts as handed over at the end of that rest (below).
// - A long message is cut into pieces of at most MidiPieceMax bytes; a short message is one
//   piece.
// - The wire model: a piece of n bytes occupies the wire for n * 320 us (3125 bytes a second);
//   the next piece starts no earlier than the previous one has fully left, so over any stretch
//   of time no more than 3125 bytes a second go out, on average.
// - Pacing: a message waits for the wire alone. It starts once everything before it has left
//   the wire, and never before its hand-over; no gap between hand-overs is kept. So a message
//   handed over after everything before it could have left starts at its hand-over, however
//   late what came before started; behind a backlog (a dump leaving, a burst of messages, a
//   late wake of the sender) what was handed over meanwhile leaves back to back at the wire
//   rate, in the order handed over, and once the wire has caught up each message starts at
//   its hand-over again: a lag never outlasts the backlog that caused it. The separate actions
//   of the user (taps, clicks, drags) are never spaced by the times between them, and the
//   program's own pauses inside one command are messages of their own (the pause after a
//   parameter change, below) or the rests between the dumps of a transfer.
// - The rest kept between the dumps of one transfer: the program spaces the dumps of a
//   transfer of several dumps with a timer (the style groups of one Load Styles, 1000 or
//   800 ms apart), as if a send returned only once the message had left. So a dump of a
//   transfer (MidiValueTag::transfer) handed over t us after the dump of the same transfer
//   before it starts no earlier than min(t, MidiKeptPauseMax) after that one has fully left,
//   whatever was sent between them and however long the wire was idle: the rest grows with t
//   up to the cap and has no step, so a timer's jitter around its interval changes it only by
//   that jitter. A dump that asks for a rest (MidiValueTag::restMicros, the interval of its
//   sender's timer) gets at least that one, up to the cap, however close its hand-over came
//   to the one before (a timer that fired early, a late tick before it on a timer that keeps
//   its schedule, a click that sent it at once). No other message waits for a rest: the
//   first dump of a transfer, a transfer of one dump (a bank, a sequence, a group sent alone)
//   and everything else start as the pacing above says, so a transfer the user starts shortly
//   after another one's dump has left starts at once.
// - A rest is idle wire for everything else. The program hands a transfer's next dump over
//   only once the one before it has left and its timer has run, so in the order the program
//   means, a dump that waits for its rest is handed over at the end of that rest:
//   restEnd = the transfer's dump before it has fully left + min(max(t, asked rest),
//   MidiKeptPauseMax), as above (or its own hand-over if that is later). Whatever is handed
//   over before that moment leaves ahead of the dump, whatever it is (a note, a controller, a
//   select, a mode change, a parameter change, the global block, a dump of another transfer
//   such as a bank), in the order handed over and waiting only for the wire: what the user
//   plays or clicks during a rest leaves at once, or once the message on the wire has left. What is
//   handed over at or after the end of the rest stays behind the dump. A message handed over
//   during the rest that still waits for the wire when the rest ends (behind a bank that went
//   ahead) still goes before the dump. The dumps of one transfer never pass each other, and
//   the messages of one unit (MidiValueTag::unit) count as handed over with its first one,
//   so a dump never lands between them. The instrument ends as if every message had been
//   sent in that order.
// - Merging: whatever is merged, the instrument ends as if every message had been sent in
//   the order above. A message tagged with the value it sets (MidiValueTag) makes a waiting
//   unit of the same value useless when nothing between the two in that order changes what
//   that value means: the older unit is dropped and the newer one stays where it was handed
//   over. So a change handed over during a rest may replace one waiting before the resting
//   dump (the dump goes after both), but not one from before a dump whose rest ended between
//   the two. Nothing is merged across a message that sets nothing replaceable (key
//   0: a mode change, a select, a dump, a note) or one that sets what other values mean
//   (setsMeaning: an effect's placement or type, the oscillator mode, the global block);
//   such a value itself is replaced only by a newer change right behind it. A unit
//   of which anything has started is never dropped. So a stream of changes of one value (a
//   slider dragged) never queues more than one change behind the one leaving, and the last
//   value handed over is the last one sent.
// - Tickets: every message gets one (see MidiTicket); the first failure of each kind is
//   kept with its ticket, so the data up to a ticket is known to have left whole or to have
//   failed (ticketState), whoever took the failure's report. A message that went ahead of a
//   resting dump has a higher ticket than the dump; the fate of a transfer's data (the
//   messages after its `after` ticket) is not held up by a dump of another transfer handed
//   over before it began, which may rest behind that data (ticketState).
// - Settling: a piece written has left only once its output knows it reached the
//   destination's port whole (settled(), MidiBackendOutput::settledPieces); until then the
//   data up to its ticket has not left, whatever the wire model says.
// - A pause message (zero bytes only) occupies the wire for its length and writes nothing.
// - Closing: messages may still start until a deadline of the time everything queued needs
//   (its bytes at 3125 bytes a second and the rests kept between them) plus 1 s; a message
//   that has started is always finished; the others are dropped whole and reported as not
//   sent (MidiErrNotReady, as a failure of their kind): what was accepted is sent or reported.
// - A failed write drops the rest of its message and every later message of the same kind
//   (short or long): the device is not to be fed half messages after an error. Each kind is
//   reported once, with its first failure; the other kind goes on. Such a failure, the
//   platform refusing (a failed write, a destination gone, a stall), is a refusal
//   (MidiSendFailures::longRefused): it stops the kind.
// - A destination that is gone (abort) drops everything queued, each kind dropped (or, for a
//   long message, written and not settled) reported once, and every later message; a long message damaged on its way
//   after its pieces were written (failLeaving) fails with every message of a piece not
//   settled, and the rest of it is dropped; that is a doubt (its bytes may have been lost),
//   reported but stopping nothing: the next message goes. A long piece the output took while
//   a destination went (its write was under way) fails with it.
// - An output that took nothing for a while (stall: its server stopped answering) has lost
//   the pieces written and not settled: each kind among them fails (a short message handed to
//   the port before the stall may have arrived and does not count), and so does the rest of a
//   message it cut. The other kind goes on, and fails in turn when its own pieces meet a
//   stall; after the stall the output takes data again.
// - A long message cut part-way is ended on the wire by its output (see midibackend.h): each
//   piece says whether it starts or ends its message.
#include "platform/midisystem.h"

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace v40 {

constexpr int MidiPieceMax = 256;
// The longest rest kept between two dumps (the program's longest timer between the dumps of a
// transfer).
constexpr int64_t MidiKeptPauseMax = 1000000;
// Grace added to the drain time of a closing output.
constexpr int64_t MidiDrainGraceMicros = 1000000;

enum class MidiMsgKind { Short, Long, Pause };

// A piece to hand to the device now.
struct MidiPiece {
    QByteArray bytes;
    MidiMsgKind kind = MidiMsgKind::Long;
    bool firstOfMessage = true;
    bool lastOfMessage = false;
    // When the piece starts on the wire (the `nowMicros` of its step), and the least time to
    // keep between the start of the piece written before it and this one's: what this one
    // waits for (the wire time of the piece before and the pause after it, the rest kept
    // between two dumps of a transfer), never the time the wire was idle between them. An
    // output that places its events in time holds that spacing on the receiver's clock and
    // places a piece that waits for nothing more as early as it can. 0 for the first piece.
    int64_t startMicros = 0;
    int64_t minGapMicros = 0;
};

// What the sender does next.
struct MidiQueueStep {
    enum Kind {
        Write,     // write `piece` now, then report its result
        WaitUntil, // nothing is due before `untilMicros`
        Idle,      // the queue is empty: wait for a new message
        Finished,  // closing and nothing is left to send
    } kind = Idle;
    MidiPiece piece;
    int64_t untilMicros = 0;
};

class MidiOutQueue {
public:
    // Queues a message handed over at `nowMicros` and returns its ticket. The kind of a long
    // message that is only zero bytes becomes Pause. Empty messages are ignored (the ticket
    // of the message queued last is returned).
    MidiTicket push(int64_t nowMicros, MidiMsgKind kind, const QByteArray& bytes, const MidiValueTag& tag = {});
    // Starts closing at `nowMicros`: sets the drain deadline.
    void close(int64_t nowMicros);
    // The destination is gone: drops every message (reporting `result` for each kind that had
    // one queued or leaving) and every message queued later.
    void abort(int result);
    // The messages of `kind` that are leaving (or have just left) may not have arrived whole
    // (a doubt: their bytes may have been lost on the way): reports `result` for each one with
    // a piece not settled and for the one leaving, whose rest is dropped. The kind goes on.
    void failLeaving(MidiMsgKind kind, int result);
    // The output stalled (MidiOutputFault::stalled): the pieces up to number `through` that
    // have not settled are lost (those up to `played` were handed to the port), and so is a
    // piece up to `through` whose write is reported later. Fails each kind among them with
    // `result` (a short piece handed to the port does not count) and drops the rest of a long
    // message cut by it.
    void stall(int result, uint64_t through, uint64_t played);
    // The output has settled the pieces written so far up to number `count`.
    void settled(uint64_t count);
    // Pieces written so far: each written() with result 0 numbers its piece, from 1.
    uint64_t writtenPieces() const { return writtenPieces_; }
    // Pieces written that the output has not settled yet.
    size_t unsettledPieces() const { return unsettled_.size(); }
    bool closing() const { return closing_; }
    int64_t drainDeadlineMicros() const { return deadline_; }

    // Decides the next step at `nowMicros`. A Write step marks its piece as started at
    // nowMicros; the caller writes it and calls written().
    MidiQueueStep next(int64_t nowMicros);
    // Result of writing the piece of the last Write step.
    void written(const MidiPiece& piece, int result);
    // The output wrote `bytes` of its own (thru passed on after a long message) at `nowMicros`,
    // behind what it was given: they take the wire after the piece written last, and what
    // comes next waits for them as for a piece of the queue's own.
    void occupyWire(int64_t nowMicros, int64_t bytes);

    // Failures met since the last call; forgets them.
    MidiSendFailures takeFailures();

    // Bytes still to go out (pauses count with their length), messages queued (including the
    // one being sent), messages dropped so far.
    int64_t queuedBytes() const;
    int queuedMessages() const { return static_cast<int>(messages_.size()); }
    // Microseconds from `nowMicros` until every message queued has left the wire: 0 exactly
    // when none is left and the last piece written has left. Otherwise an estimate: the wait
    // before the next piece may start (the rest of the piece on the wire, or a kept rest),
    // plus the bytes still queued at the wire rate; later kept rests are not counted.
    int64_t pendingMicros(int64_t nowMicros) const;
    // When everything queued will have left the wire if nothing fails: the bytes and every
    // rest kept between the messages, in the order they leave.
    int64_t finishMicros(int64_t nowMicros) const;
    int droppedMessages() const { return dropped_; }
    // When the wire is free again after the last piece written.
    int64_t wireFreeMicros() const { return wireFree_; }
    // The ticket of the message queued last (0 before any).
    MidiTicket lastTicket() const { return lastTicket_; }
    // Where the messages up to `ticket` stand at `nowMicros` (see MidiTicketState); the
    // failures told are those of the messages after ticket `after` (all, by default). With
    // an `after`, a dump of a transfer with a ticket up to `after` does not count: it is not
    // that data, and it either went before that data (and has left once that data has) or
    // rests behind it.
    MidiTicketState ticketState(MidiTicket ticket, int64_t nowMicros, MidiTicket after = MidiNoTicket) const;

private:
    struct Message {
        MidiMsgKind kind;
        QByteArray bytes;
        int64_t handedMicros; // when it was handed over: it never starts before, and the rest
                              // before a transfer's next dump counts from it
        int64_t unitHandedMicros; // when the first message of its unit was handed over (its
                                  // own hand-over without a unit): its place in the order
        MidiValueTag tag;
        MidiTicket ticket = 0;
        int sent = 0; // bytes already started on the wire
    };
    // The dump of a transfer that started last, as the rest before that transfer's next dump
    // needs it.
    struct LastDump {
        int64_t handedMicros = 0; // when it was handed over
        int64_t freeMicros = 0;   // when its last piece written leaves the wire
    };
    // By transfer number (MidiValueTag::transfer).
    using LastDumps = std::map<uint64_t, LastDump>;
    // When a message may start, and why.
    struct Due {
        int64_t at = 0;       // when it may start
        int64_t waitsFor = 0; // what the messages before it need (the wire, a rest kept): at
                              // most `at`
    };
    // When the rest m waits for ends, with `lastDumps` the dumps of the transfers that started
    // last: for a dump of a transfer that has not started and follows a dump of its transfer;
    // none for any other message. Only known once the dump before it has left the queue.
    static std::optional<int64_t> restEndOf(const Message& m, const LastDumps& lastDumps);
    // When m counts as handed over in the order the messages leave: when its unit was handed
    // over, or the end of its rest when that is later.
    static int64_t placeOf(const Message& m, const LastDumps& lastDumps);
    // When m may start with the wire free at `wireFree` and `lastDumps` the dumps of the
    // transfers that started last.
    static Due dueAfter(const Message& m, int64_t wireFree, const LastDumps& lastDumps);
    // The message of `messages` that leaves next: the one leaving, else the first by its
    // place (placeOf; the earlier queued of two with the same place). A dump of a transfer
    // behind another one of its transfer is never next.
    static size_t nextIn(const std::deque<Message>& messages, const LastDumps& lastDumps);
    // The messages of `messages` before index `end` that leave in turn, with their places, in
    // the order they leave: the one leaving first, then by place (the earlier queued of two
    // with the same place). A dump of a transfer behind another one of its transfer rests after
    // it, after everything queued, and is left out.
    static std::vector<std::pair<int64_t, size_t>> leaveOrder(const std::deque<Message>& messages,
                                                              const LastDumps& lastDumps, size_t end);
    Due dueOf(const Message& m) const;
    size_t nextIndex() const { return nextIn(messages_, lastDumps_); }
    // The message leaving (one has started and not yet all of it), if any.
    std::optional<size_t> leavingIndex() const;
    // Forgets the dumps of transfers whose rest has passed at `nowMicros` whatever follows and
    // that have nothing queued.
    void forgetPastRests(int64_t nowMicros);
    // Records a failure of `kind` at `ticket`. A refusal (`refused`) stops that kind and is
    // reported once; a doubt is reported (the first since the last look) and stops nothing.
    void fail(MidiMsgKind kind, int result, MidiTicket ticket, bool refused);
    // Drops the rest of the message that is leaving when its kind has failed.
    void dropLeavingOfFailedKind();
    // Drops the rest of the message that is leaving when it is of `kind`.
    void dropLeaving(MidiMsgKind kind);
    // The range [first, last] of the unit the message at `index` belongs to.
    std::pair<size_t, size_t> unitAround(size_t index) const;
    // The messages queued before index `end` that leave before a message placed at `place`
    // (placeOf), in the order they leave.
    std::vector<size_t> leavingBefore(size_t end, int64_t place) const;
    // The latest waiting unit that leaves before the newer unit starting at index `newer`, set
    // to `key` and placed at `place`, and that the newer one makes useless (see the merging
    // rule above), or none.
    std::optional<std::pair<size_t, size_t>> mergeable(size_t newer, int64_t place, uint64_t key) const;
    // Queues m at the end (after its unit's messages, which are there); a waiting unit that
    // it makes useless is dropped.
    MidiTicket place(Message m);

    std::deque<Message> messages_;
    bool closing_ = false;
    int64_t deadline_ = 0;
    int64_t wireFree_ = 0;
    LastDumps lastDumps_; // each transfer's dump that started last
    // The unit of the message that started last (0 for none): its messages still queued may
    // not move any more.
    uint64_t startedUnit_ = 0;
    // The unit of the message handed over last and when its first message was.
    uint64_t handedUnit_ = 0;
    int64_t handedUnitMicros_ = 0;
    // Units of one message the queue numbers itself (a key given without a unit).
    uint64_t ownUnits_ = 0;
    MidiTicket lastTicket_ = 0;
    MidiTicket maxTicket_ = 0; // the highest ticket given: the next message at the end gets the one after
    // The ticket of the message that started last, whether it is a dump of a transfer, and
    // the ticket of the last long one.
    MidiTicket startedTicket_ = 0;
    bool startedTransfer_ = false;
    MidiTicket longTicket_ = 0;
    // The failures of each kind by ticket, with the first result at each; and the result of
    // the refusal that stopped the kind.
    std::map<MidiTicket, int> longFailedTickets_;
    std::map<MidiTicket, int> shortFailedTickets_;
    int longStopResult_ = 0;
    int shortStopResult_ = 0;
    // Start of the last piece written; none before the first.
    std::optional<int64_t> lastPieceStart_;
    // The pieces written that the output has not settled yet, oldest first.
    struct Unsettled {
        uint64_t number;
        MidiTicket ticket;
        MidiMsgKind kind;
        bool transfer; // of a dump of a transfer
    };
    std::deque<Unsettled> unsettled_;
    uint64_t writtenPieces_ = 0;
    // The last stall: pieces up to `lostThrough_` are lost, up to `lostPlayed_` handed over.
    uint64_t lostThrough_ = 0;
    uint64_t lostPlayed_ = 0;
    int lostResult_ = 0;
    bool shortFailed_ = false;
    bool longFailed_ = false;
    int goneResult_ = 0; // the result abort() was given
    MidiSendFailures failures_;
    int dropped_ = 0;
};

} // namespace v40
