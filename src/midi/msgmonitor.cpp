#include "midi/msgmonitor.h"

#include "midi/midiecho.h"
#include "midi/midistate.h"

namespace v40 {

namespace {

// The end of each message: one empty line between messages.
const QString MessageEnd = QStringLiteral("\n\n");

} // namespace

MsgMonitorText::~MsgMonitorText()
{
    if (open_)
        close();
}

QString MsgMonitorText::HexText(const QByteArray& message)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString hex;
    hex.reserve(message.size() * 3);
    for (const char c : message) {
        const auto b = static_cast<uint8_t>(c);
        hex.append(QLatin1Char(Digits[b >> 4]));
        hex.append(QLatin1Char(Digits[b & 0x0F]));
        hex.append(QLatin1Char(' '));
    }
    return hex;
}

void MsgMonitorText::open(std::function<void()> changed)
{
    changed_ = std::move(changed);
    open_ = true;
    SetMsgMonitorSink([this](const QByteArray& message) { add(message); });
    clear();
    MidiLogOn = true;
}

void MsgMonitorText::close()
{
    SetMsgMonitorSink({});
    open_ = false;
    changed_ = {};
    MidiLogOn = false;
}

void MsgMonitorText::add(const QByteArray& message)
{
    if (message.isEmpty()) {
        clear();
        return;
    }
    text_ += HexText(message);
    text_ += MessageEnd;
    trim();
    notify();
}

void MsgMonitorText::clear()
{
    text_.clear();
    notify();
}

void MsgMonitorText::trim()
{
    if (text_.size() <= MaxChars)
        return;
    // Cut in front of the last MaxChars characters, then move on to the start of the next
    // byte (or line), so no half byte stays at the top.
    qsizetype cut = text_.size() - MaxChars;
    while (cut < text_.size() && text_[cut - 1] != QLatin1Char(' ') && text_[cut - 1] != QLatin1Char('\n'))
        ++cut;
    while (cut < text_.size() && text_[cut] == QLatin1Char('\n'))
        ++cut;
    text_.remove(0, cut);
}

void MsgMonitorText::notify() const
{
    if (changed_)
        changed_();
}

} // namespace v40
