/*
 * A player thread sends random MIDI messages through a callback and logs each one with the time
 * from MidiClockMicros. MessagesOf rebuilds whole messages from the byte pieces the instrument
 * received. JudgeThruAroundDumps checks those messages against the player's log and the dumps that
 * were sent. The thread starts in the constructor and runs until stop. stop joins it, then
 * releases the keys and the pedal still down from the caller's thread.
 */
#include "support/thruplaying.h"

#include "platform/midisender.h"
#include "platform/thruheld.h"
#include "support/devicestream.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

namespace v40::test {

namespace {

QByteArray Message(int status, int data1, int data2)
{
    QByteArray m(3, 0);
    m[0] = static_cast<char>(status);
    m[1] = static_cast<char>(data1);
    m[2] = static_cast<char>(data2);
    return m;
}

bool StartsSound(const QByteArray& m)
{
    // Uses the thru hold's own ThruStartsSound test on the raw bytes.
    return ThruStartsSound(reinterpret_cast<const uint8_t*>(m.constData()), static_cast<size_t>(m.size()));
}

std::string Hex(const QByteArray& m)
{
    // Only a dump can be longer than 8 bytes among rebuilt messages, so it is named by its size
    // instead of being written out in hex.
    return m.size() > 8 ? "a System Exclusive message of " + std::to_string(m.size()) + " bytes"
                        : m.toHex(' ').toStdString();
}

} // namespace

ThruPlayer::ThruPlayer(std::function<void(const QByteArray&)> play, unsigned seed, int minMs, int maxMs)
    : play_(std::move(play))
    , thread_([this, seed, minMs, maxMs] { run(seed, minMs, maxMs); })
{
}

ThruPlayer::~ThruPlayer()
{
    // Joining here stops the thread before the members it uses are destroyed.
    stop();
}

void ThruPlayer::send(const QByteArray& bytes)
{
    // The lock serialises the thread's sends with stop's final sends and its read of played_, and
    // play_ runs under it, so the callback sees messages in the order they are logged.
    std::lock_guard lock(mutex_);
    played_.push_back({MidiClockMicros(), bytes});
    play_(bytes);
}

void ThruPlayer::run(unsigned seed, int minMs, int maxMs)
{
    // The same seed gives the same sequence of choices, notes and values.
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int velocity = 0;
    while (!stop_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(minMs, maxMs)));
        // Checking again after the sleep means a stop asked for mid-sleep sends nothing more.
        if (stop_.load())
            break;
        const int action = pick(0, 9);
        const int channel = pick(0, 3);
        // Actions 0 to 3 strike a key while fewer than four are down, 4 to 6 release one, 7
        // toggles the pedal, 8 moves the wheel, 9 bends. With no key down every action strikes;
        // with four down, actions 0 to 3 fall through to a release.
        if ((action < 4 && down_.size() < 4) || down_.empty()) {
            const int note = pick(48, 72);
            // A key already down on that channel is not struck again: the turn is skipped.
            if (std::find(down_.begin(), down_.end(), std::pair{channel, note}) != down_.end())
                continue;
            // Velocity cycles 1 to 127, so each Note On can be told apart; after 127 comes 1.
            velocity = velocity % 127 + 1;
            down_.push_back({channel, note});
            send(Message(0x90 | channel, note, velocity));
        } else if (action < 7) {
            // down_ is not empty here, because an empty down_ took the first branch.
            const size_t k = static_cast<size_t>(pick(0, static_cast<int>(down_.size()) - 1));
            const auto [c, note] = down_[k];
            down_.erase(down_.begin() + static_cast<std::ptrdiff_t>(k));
            send(Message(0x80 | c, note, 0x40));
        } else if (action == 7) {
            pedalDown_ = !pedalDown_;
            // Controller 64 on channel 0 only, alternating between 127 and 0.
            send(Message(0xB0, 0x40, pedalDown_ ? 0x7F : 0));
        } else if (action == 8) {
            send(Message(0xB0 | channel, 0x01, pick(0, 127)));
        } else {
            send(Message(0xE0 | channel, pick(0, 127), pick(0, 127)));
        }
    }
}

std::vector<TimedMidi> ThruPlayer::stop()
{
    // exchange lets only the first stop join and release; later calls, including the destructor's,
    // just return the log.
    if (!stop_.exchange(true) && thread_.joinable()) {
        thread_.join();
        // After the join, only this thread touches down_ and pedalDown_. Each held key gets a Note
        // Off and the pedal is lifted, so the log ends with nothing sounding.
        for (const auto& [channel, note] : down_)
            send(Message(0x80 | channel, note, 0x40));
        down_.clear();
        if (pedalDown_)
            send(Message(0xB0, 0x40, 0));
        pedalDown_ = false;
    }
    std::lock_guard lock(mutex_);
    return played_;
}

std::vector<TimedMidi> MessagesOf(const std::vector<TimedMidi>& pieces)
{
    std::vector<TimedMidi> messages;
    QByteArray exclusive;
    QByteArray message;
    int wanted = 0;
    // The pieces are parsed as one stream, so a message split across pieces is stamped with the
    // time of the piece holding its last byte.
    for (const TimedMidi& piece : pieces) {
        for (const char c : piece.bytes) {
            const auto b = static_cast<uint8_t>(c);
            // Real-time bytes (F8 and up) are single-byte messages that may appear anywhere, even
            // inside a dump, without ending it.
            if (b >= 0xF8) {
                messages.push_back({piece.time, QByteArray(1, c)});
                continue;
            }
            // Inside a dump, data bytes and F7 extend it. Any other status byte ends it as cut,
            // and that byte is then parsed as the start of its own message.
            if (!exclusive.isEmpty()) {
                if (b < 0x80 || b == 0xF7)
                    exclusive += c;
                if (b < 0x80)
                    continue;
                messages.push_back({piece.time, exclusive}); // whole, or cut by a status byte
                exclusive.clear();
                if (b == 0xF7)
                    continue;
            }
            if (b == 0xF0) {
                exclusive = QByteArray(1, c);
                continue;
            }
            if (b >= 0x80) {
                message = QByteArray(1, c);
                const int high = b & 0xF0;
                // The number of data bytes the message still needs. For example, 90 needs 2, C3
                // and D3 need 1, F2 needs 2, F1 and F3 need 1, and the other system bytes need 0.
                wanted = high == 0xC0 || high == 0xD0 ? 1 : b == 0xF2 ? 2 : (b == 0xF1 || b == 0xF3) ? 1 : b >= 0xF0 ? 0 : 2;
            } else if (wanted > 0) {
                message += c;
                --wanted;
            } else {
                // A data byte that no status byte awaits is dropped, so a data pair repeated
                // without its status byte yields no message.
                continue;
            }
            if (wanted == 0)
                messages.push_back({piece.time, message});
        }
    }
    return messages;
}

std::vector<std::string> JudgeThruAroundDumps(const std::vector<TimedMidi>& arrived, const std::vector<TimedMidi>& played,
                                              const std::vector<QByteArray>& dumps, const ThruJudging& judging)
{
    const double perMicro = judging.perMicro;
    const int64_t slackMicros = judging.slackMicros;
    const bool mayBeCut = judging.mayBeCut;
    std::vector<std::string> wrong;
    // Converts microseconds to the times' unit; for example, with perMicro 0.048, 100000 becomes
    // 4800.
    const auto span = [&](int64_t micros) { return static_cast<int64_t>(micros * perMicro); };
    QByteArray all;
    for (const TimedMidi& m : arrived)
        all += m.bytes;
    const DeviceStream stream(all);
    for (const std::string& fault : stream.faults)
        wrong.push_back(fault);
    // What was played and what arrived of one note, with their times, and where the dumps ended
    // (what a note left sounding is looked into with).
    const auto historyOf = [&](int channel, int note) {
        // (status & E0) == 80 accepts both 8x and 9x, so Note Offs and Note Ons of this channel
        // and note match.
        const auto ofNote = [&](const QByteArray& m) {
            return m.size() == 3 && (static_cast<uint8_t>(m[0]) & 0x0F) == channel && static_cast<uint8_t>(m[1]) == note
                   && ((static_cast<uint8_t>(m[0]) & 0xE0) == 0x80);
        };
        std::string text = "; played:";
        for (const TimedMidi& p : played)
            if (ofNote(p.bytes))
                text += " [" + Hex(p.bytes) + " at " + std::to_string(p.time) + "]";
        text += "; arrived:";
        for (const TimedMidi& m : arrived)
            if (ofNote(m.bytes) || m.bytes.size() > 8)
                text += " [" + Hex(m.bytes) + " at " + std::to_string(m.time) + "]";
        return text;
    };
    // With mayLose, an empty set is iterated, so no note left sounding is reported.
    for (const auto& [channel, note] : judging.mayLose ? decltype(stream.sounding){} : stream.sounding)
        wrong.push_back("note " + std::to_string(note) + " on channel " + std::to_string(channel)
                        + " left sounding, released by the player" + historyOf(channel, note));

    // Where each dump ended at the instrument (its F7), in the order sent; a dump cut part-way
    // (when it may be) is its first bytes and an F7.
    std::vector<int64_t> ends;
    std::vector<size_t> at;
    std::vector<bool> cut;
    size_t from = 0;
    for (const QByteArray& dump : dumps) {
        // Each dump is searched for only after the previous dump's match, so the dumps must arrive
        // in the order sent. A missing dump ends the judging, because the checks below need every
        // end.
        const auto found = std::find_if(arrived.begin() + static_cast<std::ptrdiff_t>(from), arrived.end(), [&](const TimedMidi& m) {
            if (m.bytes == dump)
                return true;
            // A cut dump is shorter than the dump, longer than one byte, ends in F7, and without
            // that F7 is a prefix of the dump.
            return mayBeCut && m.bytes.size() < dump.size() && m.bytes.size() > 1 && m.bytes.endsWith(char(0xF7))
                   && dump.startsWith(m.bytes.chopped(1));
        });
        if (found == arrived.end()) {
            wrong.push_back("a dump of " + std::to_string(dump.size()) + " bytes did not arrive");
            return wrong;
        }
        from = static_cast<size_t>(found - arrived.begin()) + 1;
        at.push_back(from - 1);
        ends.push_back(found->time);
        cut.push_back(found->bytes != dump);
    }

    // What starts a sound and arrived after a dump's end was played in its last 100 ms, or later.
    size_t dump = 0;
    for (size_t i = 0; i < arrived.size(); ++i) {
        // Moves dump to the latest dump whose end is at or before this arrival; arrivals before
        // the first end are skipped below.
        while (dump + 1 < ends.size() && arrived[i].time >= ends[dump + 1])
            ++dump;
        if (ends.empty() || arrived[i].time < ends[dump] || !StartsSound(arrived[i].bytes))
            continue;
        // The message must have been played no earlier than the recent span plus 2 ms before the
        // end, and no later than 50 ms after it arrived. With perMicro 1 and an end at 1000000,
        // earliest is 898000.
        const int64_t earliest = ends[dump] - span(ThruRecentMicros + 2000);
        const bool recent = std::any_of(played.begin(), played.end(), [&](const TimedMidi& p) {
            return p.bytes == arrived[i].bytes && p.time >= earliest && p.time <= arrived[i].time + span(50000);
        });
        if (!recent)
            wrong.push_back(Hex(arrived[i].bytes) + " arrived after a dump, played more than 100 ms before its end");
    }

    // What was played in a dump's last 100 ms arrives after it, in the order played (what was
    // played during a later dump's hold aside).
    if (judging.mayLose)
        return wrong;

    // A dump cut for a doubt holds until the doubt is over: its end is then later than its F7.
    for (size_t d = 0; d < ends.size(); ++d) {
        // A cut dump's F7 is not its end, so its window is not judged.
        if (cut[d])
            continue;
        // The window is the recent span less the slack and 2 ms. With perMicro 1 and a slack of
        // 10000, it starts 88000 before the end.
        const int64_t lastFrom = ends[d] - span(ThruRecentMicros - slackMicros - 2000);
        auto next = arrived.begin() + static_cast<std::ptrdiff_t>(at[d]) + 1;
        for (const TimedMidi& p : played) {
            if (p.time < lastFrom || p.time >= ends[d])
                continue;
            // Each search starts past the previous match, so the played order is checked. The
            // first message not found ends the check for this dump.
            const auto found = std::find_if(next, arrived.end(), [&](const TimedMidi& m) { return m.bytes == p.bytes; });
            if (found == arrived.end()) {
                wrong.push_back(Hex(p.bytes) + ", played in the last 100 ms of a dump, did not arrive after it in order");
                break;
            }
            next = found + 1;
        }
    }

    // The values the player left are the instrument's: pedal, controllers, pitch bend.
    std::map<std::pair<int, int>, QByteArray> playedLast;
    std::map<std::pair<int, int>, QByteArray> arrivedLast;
    // A control change is keyed by its status and controller, and pitch bend by its status alone.
    // For example, B0 40 7F keys (176, 64); other messages get (-1, -1) and are ignored.
    const auto valueKey = [](const QByteArray& m) {
        const int status = static_cast<uint8_t>(m[0]);
        if (m.size() == 3 && (status & 0xF0) == 0xB0)
            return std::pair{status, static_cast<int>(static_cast<uint8_t>(m[1]))};
        if (m.size() == 3 && (status & 0xF0) == 0xE0)
            return std::pair{status, -1};
        return std::pair{-1, -1};
    };
    // Later messages overwrite earlier ones, so each map holds the last value per key.
    for (const TimedMidi& p : played)
        if (const auto key = valueKey(p.bytes); key.first >= 0)
            playedLast[key] = p.bytes;
    for (const TimedMidi& m : arrived)
        if (const auto key = valueKey(m.bytes); key.first >= 0)
            arrivedLast[key] = m.bytes;
    for (const auto& [key, value] : playedLast)
        if (arrivedLast[key] != value)
            wrong.push_back("the player left " + Hex(value) + ", the instrument "
                            + (arrivedLast[key].isEmpty() ? std::string("nothing") : Hex(arrivedLast[key])));
    return wrong;
}

} // namespace v40::test
