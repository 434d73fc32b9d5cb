#pragma once
// A musician playing through MIDI thru while dumps leave, and what the instrument got judged
// as the thru hold promises (platform/thruheld.h): no byte inside a System Exclusive message,
// every dump whole, no note left sounding that the player released, nothing that starts a
// sound and was played more than 100 ms before a dump's end arriving after it, what was played
// in a dump's last 100 ms arriving after it in the order played, and the values the player
// left (pedals, controllers, pitch bend) the instrument's too.
#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace v40::test {

// A MIDI message (or a piece of a System Exclusive one) with a time: microseconds of the steady
// clock, or frames of a server's clock, as the test has them.
struct TimedMidi {
    int64_t time = 0;
    QByteArray bytes;
};

// Plays from a thread of its own, every 20 to 250 ms (random, from `seed`): Note Ons and Note
// Offs on four channels (at most four keys down at once, each Note On with a velocity of its
// own so that it is told apart), the sustain pedal, the modulation wheel and pitch bend.
class ThruPlayer {
public:
    // `play` plays one message (on the thread of the player).
    ThruPlayer(std::function<void(const QByteArray&)> play, unsigned seed, int minMs = 20, int maxMs = 250);
    ~ThruPlayer();
    ThruPlayer(const ThruPlayer&) = delete;
    ThruPlayer& operator=(const ThruPlayer&) = delete;
    // Stops, then releases every key and the pedal still down. What was played, in order, each
    // with the steady clock's microseconds as it was played.
    std::vector<TimedMidi> stop();

private:
    void run(unsigned seed, int minMs, int maxMs);
    void send(const QByteArray& bytes);

    std::function<void(const QByteArray&)> play_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<TimedMidi> played_;
    std::vector<std::pair<int, int>> down_; // (channel, note)
    bool pedalDown_ = false;
    std::thread thread_; // last: it starts once the rest is there
};

// How late at most a thru hold passes on what was played: its recent span.
inline constexpr int64_t ThruRecentMicros = 100000;

// The instrument's messages, from what it got in pieces (each with the time it got it), with
// the time of each message's last piece (for a dump, the time of its F7).
std::vector<TimedMidi> MessagesOf(const std::vector<TimedMidi>& pieces);

// How what the instrument got is judged.
struct ThruJudging {
    // The times' unit per microsecond (1 for the steady clock, frames per microsecond for a
    // server's clock).
    double perMicro = 1;
    // How much later than a dump's end at the instrument the backend may take it to be.
    int64_t slackMicros = 0;
    // A dump may arrive cut part-way and ended by an F7 (it failed for a doubt, shown).
    bool mayBeCut = false;
    // The server may lose events on the way (a receiver late on an asynchronous server, which
    // loses what a connection carries as well): only what nothing may lose is judged (no byte
    // inside a dump, nothing that starts a sound arriving late).
    bool mayLose = false;
};

// Judges what the instrument got (`arrived`, as MessagesOf makes it) against what was played
// (`played`) around `dumps` (in the order sent). Empty when all is well, else what is wrong.
std::vector<std::string> JudgeThruAroundDumps(const std::vector<TimedMidi>& arrived, const std::vector<TimedMidi>& played,
                                              const std::vector<QByteArray>& dumps, const ThruJudging& judging = {});

} // namespace v40::test
