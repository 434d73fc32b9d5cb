#include "midi/msgmonitor.h"

#include "midi/midiecho.h"
#include "midi/midistate.h"

#include <algorithm>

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

void MsgMonitorText::open(std::function<void(const MsgMonitorChange&)> changed)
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
    MsgMonitorChange change;
    change.appended = HexText(message) + MessageEnd;
    const qsizetype before = text_.size();
    text_ += change.appended;
    change.cut = trim();
    // A message longer than the limit leaves only its own end: it is what is appended.
    if (change.cut > before) {
        change.appended = text_;
        change.cut = before;
    }
    notify(change);
}

void MsgMonitorText::clear()
{
    MsgMonitorChange change;
    change.cleared = true;
    change.cut = text_.size();
    text_.clear();
    notify(change);
}

qsizetype MsgMonitorText::trim()
{
    if (text_.size() <= MaxChars)
        return 0;
    // At least the characters in front of the last MaxChars go, and up to CutSlack more: the
    // oldest whole messages when one starts within that reach (the window then drops whole
    // paragraphs and lays out nothing again), else up to the start of a byte CutSlack
    // further on; either way the next cut comes only after that much more text.
    const qsizetype least = text_.size() - MaxChars;
    const qsizetype reach = std::min(text_.size(), least + CutSlack);
    const qsizetype message = text_.indexOf(QStringLiteral("\n\n"), std::max<qsizetype>(0, least - 2));
    qsizetype cut = 0;
    if (message >= 0 && message + 2 <= reach) {
        cut = message + 2;
    } else {
        cut = reach;
        while (cut < text_.size() && text_[cut - 1] != QLatin1Char(' ') && text_[cut - 1] != QLatin1Char('\n'))
            ++cut;
    }
    while (cut < text_.size() && text_[cut] == QLatin1Char('\n'))
        ++cut;
    text_.remove(0, cut);
    return cut;
}

void MsgMonitorText::notify(const MsgMonitorChange& change) const
{
    if (changed_)
        changed_(change);
}

} // namespace v40
