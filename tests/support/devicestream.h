#pragma once
// What an instrument makes of the bytes it received, in order, as MIDI 1.0 reads them: its
// messages (a System Exclusive message from F0 to F7, real-time bytes apart, which may come
// anywhere), and what a musician would hear or a bank would suffer: a status byte inside a
// System Exclusive message (it ends the message there), a note struck again while it sounds
// (a second voice, which one Note Off may leave sounding), notes left sounding. A Note Off for
// a note that does not sound is ignored, as an instrument does.
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace v40::test {

struct DeviceStream {
    std::vector<QByteArray> messages;   // every message but the real-time ones, in order
    std::vector<QByteArray> exclusives; // the System Exclusive messages, whole or as cut
    std::vector<std::string> faults;    // a message cut or a byte out of place
    std::set<std::pair<int, int>> sounding; // (channel, note) struck and not ended
    std::set<std::pair<int, int>> struck;   // ever struck
    std::vector<std::string> struckAgain;   // Note Ons of a note that sounded already

    explicit DeviceStream(const QByteArray& bytes)
    {
        QByteArray exclusive;
        bool inExclusive = false;
        QByteArray message;
        int wanted = 0; // data bytes the message still lacks
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<uint8_t>(bytes[i]);
            if (b >= 0xF8)
                continue; // real time: anywhere
            if (inExclusive) {
                if (b < 0x80) {
                    exclusive += char(b);
                    continue;
                }
                if (b == 0xF7) {
                    exclusive += char(b);
                    exclusives.push_back(exclusive);
                    messages.push_back(exclusive);
                    inExclusive = false;
                    continue;
                }
                faults.push_back("status byte " + QByteArray(1, char(b)).toHex().toStdString() + " at byte "
                                 + std::to_string(i) + ", inside a System Exclusive message of "
                                 + std::to_string(exclusive.size()) + " bytes");
                exclusives.push_back(exclusive);
                messages.push_back(exclusive);
                inExclusive = false;
            }
            if (b == 0xF0) {
                exclusive = QByteArray(1, char(b));
                inExclusive = true;
                wanted = 0;
                continue;
            }
            if (b >= 0x80) {
                if (wanted > 0)
                    faults.push_back("message cut at byte " + std::to_string(i));
                message = QByteArray(1, char(b));
                wanted = dataBytes(b);
            } else if (wanted > 0) {
                message += char(b);
                --wanted;
            } else {
                faults.push_back("data byte without a status at byte " + std::to_string(i));
                continue;
            }
            if (wanted == 0)
                take(message);
        }
        if (inExclusive)
            faults.push_back("a System Exclusive message not ended: " + std::to_string(exclusive.size()) + " bytes");
    }

    // The messages after the first `message` (none when it did not arrive).
    std::vector<QByteArray> after(const QByteArray& message) const
    {
        const auto at = std::find(messages.begin(), messages.end(), message);
        return at == messages.end() ? std::vector<QByteArray>{} : std::vector<QByteArray>(at + 1, messages.end());
    }

private:
    static int dataBytes(uint8_t status)
    {
        switch (status & 0xF0) {
        case 0xC0:
        case 0xD0:
            return 1;
        case 0xF0:
            return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
        default:
            return 2;
        }
    }

    void take(const QByteArray& m)
    {
        messages.push_back(m);
        const int status = static_cast<uint8_t>(m[0]);
        if (status >= 0xF0 || m.size() < 3)
            return;
        const std::pair<int, int> note{status & 0x0F, m[1]};
        if ((status & 0xF0) == 0x90 && m[2] != 0) {
            struck.insert(note);
            if (!sounding.insert(note).second)
                struckAgain.push_back(m.toHex(' ').toStdString());
        } else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
            sounding.erase(note);
        } else if ((status & 0xF0) == 0xB0 && m[1] == 0x7B) {
            for (auto it = sounding.begin(); it != sounding.end();)
                it = it->first == note.first ? sounding.erase(it) : std::next(it);
        }
    }
};

} // namespace v40::test
