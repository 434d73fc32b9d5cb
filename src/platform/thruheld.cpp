/*
 * Holds MIDI messages in fixed room, with entry records in entries_ and their bytes packed in
 * order in bytes_. add() appends each message as Recent. settle() advances earlier_ over old
 * entries and hands them to putEarlier(), which applies ruleOf() and marks dropped or superseded
 * entries Dead. front() and pop() read from head_, stepping over Dead entries. compact() removes
 * Dead entries and renumbers earlierOfKey_ to match.
 */
#include "platform/thruheld.h"

#include <algorithm>
#include <cstring>

namespace v40 {

namespace {

// What the rule does with a message played earlier than the recent span.
enum class Earlier {
    NotSent, // it starts a sound, or its time has passed
    Last,    // only the last one of its key is sent (an end of a sound, a value)
    Kept,    // sent, in order
};

// The keys of what only the last one counts of.
constexpr int NoteOffKeys = 0;         // 16 channels x 128 notes
// Each block starts where the one before ends: 16 x 128 = 2048, so Note Off keys are 0 to 2047,
// controllers 2048 to 4095 and key pressure 4096 to 6143, and the per-channel blocks are 16 wide.
constexpr int ControllerKeys = 2048;   // 16 channels x 128 controllers
constexpr int KeyPressureKeys = 4096;  // 16 channels x 128 notes
constexpr int ProgramKeys = 6144;      // 16 channels
constexpr int PressureKeys = 6160;     // 16 channels
constexpr int BendKeys = 6176;         // 16 channels
constexpr int SongPositionKey = 6192;
constexpr int SongSelectKey = 6193;
constexpr int TuneRequestKey = 6194;
constexpr int StopKey = 6195;
constexpr int ResetKey = 6196;

// How many recent messages are put under the rule early at a time when room runs out.
constexpr int EarlyBatch = 32;

bool isPedal(uint8_t controller)
{
    return controller >= 64 && controller <= 69;
}

// Data entry and the parameter numbers it sets (RPN, NRPN): their order makes their meaning.
bool isParameterController(uint8_t controller)
{
    return controller == 6 || controller == 38 || (controller >= 96 && controller <= 101);
}

// Sets key to -1 first, so NotSent and Kept results carry no key, while every Last result sets
// one. A missing data byte reads as 0, so a two-byte Note On counts as a Note Off.
Earlier ruleOf(const uint8_t* bytes, size_t size, int& key)
{
    key = -1;
    if (size == 0)
        return Earlier::NotSent;
    const uint8_t status = bytes[0];
    if (status < 0x80 || status == 0xF0 || status == 0xF7)
        return Earlier::Kept; // System Exclusive, or a piece of one
    const int channel = status & 0x0F;
    const uint8_t data1 = size > 1 ? bytes[1] : 0;
    const uint8_t data2 = size > 2 ? bytes[2] : 0;
    switch (status & 0xF0) {
    case 0x80:
        key = NoteOffKeys + channel * 128 + data1;
        return Earlier::Last;
    case 0x90:
        // A Note On of velocity 0 ends the note and shares its Note Off key: 0x93 0x3C 0x00 gives
        // 3 x 128 + 60 = 444.
        if (data2 != 0)
            return Earlier::NotSent;
        key = NoteOffKeys + channel * 128 + data1;
        return Earlier::Last;
    case 0xA0:
        key = KeyPressureKeys + channel * 128 + data1;
        return Earlier::Last;
    case 0xB0:
        // A pedal released (value below 64) falls through and keeps only its last value under its
        // controller key, as All Notes Off does.
        if (isPedal(data1) && data2 >= 64)
            return Earlier::NotSent;
        if (isParameterController(data1))
            return Earlier::Kept;
        key = ControllerKeys + channel * 128 + data1;
        return Earlier::Last;
    case 0xC0:
        key = ProgramKeys + channel;
        return Earlier::Last;
    case 0xD0:
        key = PressureKeys + channel;
        return Earlier::Last;
    case 0xE0:
        key = BendKeys + channel;
        return Earlier::Last;
    default:
        break;
    }
    switch (status) {
    case 0xF2:
        key = SongPositionKey;
        return Earlier::Last;
    case 0xF3:
        key = SongSelectKey;
        return Earlier::Last;
    case 0xF6:
        key = TuneRequestKey;
        return Earlier::Last;
    case 0xFC:
        key = StopKey;
        return Earlier::Last;
    case 0xFF:
        key = ResetKey;
        return Earlier::Last;
    default:
        return Earlier::NotSent; // time code, clock, Start, Continue, active sensing
    }
}

} // namespace

bool ThruStartsSound(const uint8_t* bytes, size_t size)
{
    if (size == 1)
        return bytes[0] == 0xFA || bytes[0] == 0xFB;
    if (size != 3)
        return false;
    const bool noteOn = (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0;
    const bool pedalDown = (bytes[0] & 0xF0) == 0xB0 && isPedal(bytes[1]) && bytes[2] >= 64;
    return noteOn || pedalDown;
}

bool ThruNoteOffBefore(const uint8_t* bytes, size_t size, uint8_t (&off)[3])
{
    if (size != 3 || (bytes[0] & 0xF0) != 0x90 || bytes[2] == 0)
        return false;
    // Same channel and note, release velocity 64: 0x92 0x40 0x64 gives 0x82 0x40 0x40.
    off[0] = static_cast<uint8_t>(0x80 | (bytes[0] & 0x0F));
    off[1] = bytes[1];
    off[2] = 0x40;
    return true;
}

ThruHeld::ThruHeld(int64_t recentSpan)
    : span_(recentSpan)
{
    earlierOfKey_.fill(-1);
}

bool ThruHeld::roomFor(size_t size) const
{
    return count_ < Capacity && bytesUsed_ + static_cast<int>(size) <= ByteCapacity;
}

bool ThruHeld::add(int64_t time, const uint8_t* bytes, size_t size, int source)
{
    if (size == 0)
        return true;
    if (size > ByteCapacity)
        return false;
    if (!roomFor(size)) {
        // Dead entries are squeezed out first. Only then are recent entries moved under the rule,
        // 32 at a time, with a compact after each batch. Kept entries still take room, so once
        // earlier_ reaches count_ the loop ends and add() fails.
        compact();
        // No room: the oldest recent messages are put under the rule early.
        while (!roomFor(size) && earlier_ < count_) {
            for (int n = 0; n < EarlyBatch && earlier_ < count_; ++n)
                putEarlier(earlier_++);
            compact();
        }
        if (!roomFor(size))
            return false;
    }
    Entry& e = entries_[count_++];
    e.time = time;
    e.offset = static_cast<uint32_t>(bytesUsed_);
    e.size = static_cast<uint16_t>(size);
    e.key = -1;
    e.source = static_cast<uint8_t>(std::clamp(source, 0, MaxSources - 1));
    e.state = State::Recent;
    std::memcpy(bytes_.data() + bytesUsed_, bytes, size);
    bytesUsed_ += static_cast<int>(size);
    return true;
}

void ThruHeld::putEarlier(int index)
{
    Entry& e = entries_[index];
    if (e.state != State::Recent)
        return;
    int key = -1;
    switch (ruleOf(bytes_.data() + e.offset, e.size, key)) {
    case Earlier::NotSent:
        // Counting the unsent Note On lets the Last branch below drop one later Note Off of the
        // same note.
        if (noteOf(e, key))
            ++notSentOns_[key]; // its Note Off ends nothing
        e.state = State::Dead;
        return;
    case Earlier::Kept:
        e.state = State::Earlier;
        return;
    case Earlier::Last:
        // Only Note Off keys (below 2048) index notSentOns_. Each unsent Note On cancels one Note
        // Off: after two unsent Note Ons of one note, its next two Note Offs are dropped and a
        // third passes.
        if (key < ControllerKeys && notSentOns_[key] > 0) {
            --notSentOns_[key]; // the Note Off of a Note On not sent
            e.state = State::Dead;
            return;
        }
        // The previous entry of the same key becomes Dead, so at most one Earlier entry per key
        // survives. Its index stays valid until compact() renumbers it.
        if (const int before = earlierOfKey_[key]; before >= 0)
            entries_[before].state = State::Dead;
        earlierOfKey_[key] = static_cast<int16_t>(index);
        e.key = static_cast<int16_t>(key);
        e.state = State::Earlier;
        return;
    }
}

void ThruHeld::settle(int64_t now)
{
    // Stops at the first live entry inside the span, so entries are taken in the order added. With
    // span 100000 and now 1000000, entries timed before 900000 move.
    while (earlier_ < count_ && (entries_[earlier_].state == State::Dead || entries_[earlier_].time < now - span_))
        putEarlier(earlier_++);
}

void ThruHeld::dropStarts(int source)
{
    for (int i = std::max(earlier_, head_); i < count_; ++i) {
        Entry& e = entries_[i];
        if (e.state == State::Recent && (source < 0 || e.source == source)
            && ThruStartsSound(bytes_.data() + e.offset, e.size)) {
            // The count makes putEarlier() drop one Note Off of that note when it comes under the
            // rule.
            if (int key = 0; noteOf(e, key))
                ++notSentOns_[key]; // its Note Off, played earlier, ends nothing
            e.state = State::Dead;
        }
    }
}

void ThruHeld::compact()
{
    int kept = 0;
    int keptBytes = 0;
    int earlierKept = 0;
    earlierOfKey_.fill(-1);
    for (int i = 0; i < count_; ++i) {
        // Entries keep the order added, so their offsets rise and each memmove copies down onto
        // bytes already moved or given up.
        Entry e = entries_[i];
        if (e.state == State::Dead)
            continue;
        if (i < earlier_)
            ++earlierKept;
        std::memmove(bytes_.data() + keptBytes, bytes_.data() + e.offset, e.size);
        e.offset = static_cast<uint32_t>(keptBytes);
        keptBytes += e.size;
        if (e.state == State::Earlier && e.key >= 0)
            earlierOfKey_[e.key] = static_cast<int16_t>(kept);
        entries_[kept++] = e;
    }
    count_ = kept;
    bytesUsed_ = keptBytes;
    earlier_ = earlierKept;
    // Every entry before head_ was marked Dead by pop(), so none survive and the head restarts at
    // 0.
    head_ = 0;
}

void ThruHeld::skipDead()
{
    while (head_ < count_ && entries_[head_].state == State::Dead)
        ++head_;
    // Once everything has been passed on, the room is reused from the start; this also forgets the
    // unsent Note On counts.
    if (head_ == count_ && count_ > 0)
        clear();
}

bool ThruHeld::front(Message& message)
{
    skipDead();
    if (head_ >= count_)
        return false;
    const Entry& e = entries_[head_];
    message.time = e.time;
    // The pointer points into bytes_. It stays valid only until the next add(), which may compact
    // and move those bytes.
    message.bytes = bytes_.data() + e.offset;
    message.size = e.size;
    message.source = e.source;
    return true;
}

void ThruHeld::pop()
{
    skipDead();
    if (head_ >= count_)
        return;
    entries_[head_++].state = State::Dead;
    skipDead();
}

bool ThruHeld::empty()
{
    skipDead();
    return head_ >= count_;
}

bool ThruHeld::noteOf(const Entry& e, int& key) const
{
    const uint8_t* bytes = bytes_.data() + e.offset;
    if (e.size != 3 || (bytes[0] & 0xF0) != 0x90 || bytes[2] == 0)
        return false;
    // Channel 1, note 60 gives 128 + 60 = 188, the same key ruleOf() gives its Note Off.
    key = NoteOffKeys + (bytes[0] & 0x0F) * 128 + bytes[1];
    return true;
}

void ThruHeld::clear()
{
    notSentOns_.fill(0);
    count_ = 0;
    bytesUsed_ = 0;
    earlier_ = 0;
    head_ = 0;
    earlierOfKey_.fill(-1);
}

} // namespace v40
