#pragma once
// What thru carries while a long message of ours leaves, and what of it reaches the device
// after the message: the one rule of both backends' holds (midialsa.cpp, midijack.cpp).
//
// A hold keeps what the keyboard plays; once the message has left, it passes on:
// - what was played in the last RecentMicros before that moment (all of it when the hold was
//   shorter), whole and in the order played;
// - of what was played earlier, only what the instrument should end with: what ends a sound
//   (the Note Off of a note that may sound, a pedal released, All Notes Off, a Stop) and the
//   last value of each controller, program, pitch bend, pressure and song position, each
//   where it was played last, in the order played. What starts a sound (a Note On, a pedal
//   pressed, a Start or Continue) and timing (clock, active sensing, time code) played
//   earlier is not sent: a note struck seconds ago would sound seconds late. Nor is the Note
//   Off of such a Note On (nothing sounds to end); that of a note struck before the hold, or
//   as thru moved, is sent once. The controllers of a parameter number (data entry, RPN and
//   NRPN) and System Exclusive messages are kept whole, in order.
//
// So what a hold keeps stays small (at most one message for each note, controller and value,
// and what was played in the last moment), and what is passed on after a long dump is a few
// messages, not the seconds of playing it lasted.
//
// Times are in any unit, the caller's (microseconds, or frames of a server's clock), with
// the recent span given in that unit. Messages are kept in fixed room (no allocation after
// construction, so a realtime thread may use it): beyond Capacity messages or ByteCapacity
// bytes, the oldest recent ones are put under the rule early; should even that leave no room,
// add() says so, and the caller ends every sound after what was kept (ThruEndEveryNote).
#include <array>
#include <cstddef>
#include <cstdint>

namespace v40 {

// Whether one MIDI message starts a sound: a Note On, a pedal pressed (Sustain, Portamento,
// Sostenuto, Soft, Legato, Hold 2), a Start or a Continue.
bool ThruStartsSound(const uint8_t* bytes, size_t size);
// For a Note On, its Note Off in `off`; false for anything else. A key struck just as thru moved
// away from the device may have reached it directly as well: passed on after the message with
// its Note Off in front, the note sounds once and ends with its own Note Off.
bool ThruNoteOffBefore(const uint8_t* bytes, size_t size, uint8_t (&off)[3]);
// What ends every sound once held events were lost: on every channel, the sustain pedal
// released, then All Notes Off. Calls `send` with each 3-byte message in turn.
template <typename Send>
void ThruEndEveryNote(Send send)
{
    for (int channel = 0; channel < 16; ++channel) {
        for (const uint8_t controller : {uint8_t(0x40), uint8_t(0x7B)}) {
            const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), controller, 0};
            send(message);
        }
    }
}

class ThruHeld {
public:
    static constexpr int64_t RecentMicros = 100000;
    static constexpr int Capacity = 2048;
    static constexpr int ByteCapacity = 16384;
    static constexpr int MaxSources = 8;

    explicit ThruHeld(int64_t recentSpan = RecentMicros);
    void setRecentSpan(int64_t span) { span_ = span; }

    // Keeps one MIDI message (or a piece of a System Exclusive message) played at `time` on
    // the input numbered `source` (0 to MaxSources - 1). False when there was no room for it.
    bool add(int64_t time, const uint8_t* bytes, size_t size, int source = 0);
    // Puts what was played before `now` minus the recent span under the rule: it can only be
    // passed on as what was played earlier. Called as time goes on, it keeps the hold small.
    void settle(int64_t now);
    // The input `source` (every input for -1) is no longer routed to the device: what it
    // played that would start a sound is not sent (its Note Off would never pass).
    void dropStarts(int source);

    // What is passed on, in order: settle() with the moment the message left first.
    struct Message {
        int64_t time = 0;
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        int source = 0;
    };
    // The next message to pass on; false when nothing is held.
    bool front(Message& message);
    // That message is passed on (or given up): the next one comes.
    void pop();
    bool empty();
    void clear();
    // Bytes held at most (what is passed on is no more).
    int bytes() const { return bytesUsed_; }

private:
    enum class State : uint8_t { Dead, Recent, Earlier };
    struct Entry {
        int64_t time = 0;
        uint32_t offset = 0;
        uint16_t size = 0;
        int16_t key = 0;
        uint8_t source = 0;
        State state = State::Dead;
    };
    static constexpr int KeyCount = 6197;

    // Moves the entry at `index` under the rule for what was played earlier.
    void putEarlier(int index);
    // Removes the dead entries (and their bytes), keeping the order.
    void compact();
    bool roomFor(size_t size) const;
    void skipDead();
    // For a Note On, the key of its Note Off.
    bool noteOf(const Entry& e, int& key) const;

    int64_t span_;
    std::array<Entry, Capacity> entries_{};
    std::array<uint8_t, ByteCapacity> bytes_{};
    std::array<int16_t, KeyCount> earlierOfKey_{}; // the earlier entry kept for a key, or -1
    // Note Ons played earlier and not sent whose Note Off has not come yet, by note.
    std::array<uint8_t, 2048> notSentOns_{};
    int count_ = 0;   // entries in use (dead ones among them)
    int bytesUsed_ = 0;
    int earlier_ = 0; // entries before this index are under the rule for earlier ones
    int head_ = 0;    // entries before this index are passed on
};

} // namespace v40
