#pragma once
// What sounds on the instrument after the messages it received: every note struck (Note On)
// on a channel and not ended there since (its Note Off, or All Notes Off on that channel).
// A Note On for a note that sounds already on its channel, or a Note Off for one that does
// not sound, is a message nobody asked for: it is kept as a fault, with the message.
#include <QByteArray>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace v40::test {

struct SoundingNotes {
    std::set<std::pair<int, int>> sounding; // (channel, note)
    std::vector<std::string> faults;

    void take(const QByteArray& message)
    {
        if (message.size() < 2)
            return;
        const int status = static_cast<uint8_t>(message[0]);
        const int channel = status & 0x0F;
        const int data1 = static_cast<uint8_t>(message[1]);
        switch (status & 0xF0) {
        case 0x90:
            if (!sounding.insert({channel, data1}).second)
                faults.push_back("struck again while it sounds: " + message.toHex(' ').toStdString());
            break;
        case 0x80:
            if (sounding.erase({channel, data1}) == 0)
                faults.push_back("ended while silent: " + message.toHex(' ').toStdString());
            break;
        case 0xB0:
            if (data1 == 0x7B)
                for (auto it = sounding.begin(); it != sounding.end();)
                    it = it->first == channel ? sounding.erase(it) : std::next(it);
            break;
        default:
            break;
        }
    }
    // Takes the messages of `sent` from `from` on, and moves `from` past them.
    void takeFrom(const std::vector<QByteArray>& sent, size_t& from)
    {
        for (; from < sent.size(); ++from)
            take(sent[from]);
    }
    // The notes that sound, whatever their channel.
    std::set<int> notes() const
    {
        std::set<int> all;
        for (const auto& [channel, note] : sounding)
            all.insert(note);
        return all;
    }
};

} // namespace v40::test
