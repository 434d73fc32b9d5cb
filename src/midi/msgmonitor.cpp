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
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QString hex(message.size() * 3, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(hex.data());
    for (const char c : message) {
        const auto b = static_cast<uint8_t>(c);
        *out++ = Digits[b >> 4];
        *out++ = Digits[b & 0x0F];
        *out++ = u' ';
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
    // A message whose text alone is beyond the limit leaves only its own end, from the start
    // of a byte: what the cut below keeps of it (CutSlack characters more than the limit
    // asks, rounded up to a whole byte), made without the text of the bytes that would go.
    const qsizetype textChars = message.size() * 3 + MessageEnd.size();
    if (textChars > MaxChars) {
        const qsizetype firstByte = (textChars - MaxChars + CutSlack + 2) / 3;
        MsgMonitorChange change;
        change.cut = text_.size();
        text_ = HexText(message.mid(firstByte)) + MessageEnd;
        change.appended = text_;
        notify(change);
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

QString MsgMonitorLines::reset(const QString& text, int lineBytes)
{
    lineChars_ = 3 * std::max(1, lineBytes);
    runs_.clear();
    shownSize_ = 0;
    MsgMonitorChange whole;
    whole.appended = text;
    return apply(whole).appended;
}

MsgMonitorChange MsgMonitorLines::apply(const MsgMonitorChange& change)
{
    MsgMonitorChange shown;
    if (change.cleared) {
        shown.cleared = true;
        shown.cut = shownSize_;
        runs_.clear();
        shownSize_ = 0;
        return shown;
    }
    shown.cut = cutFront(change.cut);
    // The text ends with the end of a message after every change: what is appended is whole
    // messages, each followed by its end.
    const QStringView added(change.appended);
    qsizetype from = 0;
    while (from < added.size()) {
        qsizetype end = added.indexOf(MessageEnd, from);
        if (end < 0)
            end = added.size();
        appendShown(shown.appended, added.mid(from, end - from));
        from = end + MessageEnd.size();
    }
    shownSize_ += shown.appended.size();
    return shown;
}

qsizetype MsgMonitorLines::lastMessageStart() const
{
    return runs_.empty() ? 0 : shownSize_ - shownChars(runs_.back()) - MessageEnd.size();
}

QString MsgMonitorLines::Joined(const QString& shown)
{
    return Joined(shown, 0, shown.size());
}

QString MsgMonitorLines::Joined(const QString& shown, qsizetype from, qsizetype to)
{
    from = std::clamp<qsizetype>(from, 0, shown.size());
    to = std::clamp<qsizetype>(to, from, shown.size());
    QString text;
    text.reserve(to - from);
    const auto isBreak = [&shown](qsizetype i) {
        return shown[i] == QLatin1Char('\n') || shown[i] == QChar::LineSeparator;
    };
    for (qsizetype i = from; i < to; ++i) {
        // A break between two characters of a message is a shown one; a message's end is a
        // line end beside another.
        const bool shownBreak = isBreak(i) && i > 0 && i + 1 < shown.size() && !isBreak(i - 1) && !isBreak(i + 1);
        if (!shownBreak)
            text.append(shown[i]);
    }
    return text;
}

qsizetype MsgMonitorLines::shownChars(const Run& run) const
{
    // A break stands before every character at a multiple of the line length from the
    // line's start, the first character excepted.
    const qsizetype breaks = run.chars > 0 ? (run.chars + run.phase - 1) / lineChars_ : 0;
    return run.chars + breaks;
}

void MsgMonitorLines::appendShown(QString& shown, QStringView run)
{
    int line = 0;
    for (qsizetype i = 0; i < run.size(); i += lineChars_, ++line) {
        if (line > 0)
            shown.append(line % LinesPerParagraph == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator));
        shown.append(run.mid(i, lineChars_));
    }
    shown.append(MessageEnd);
    runs_.push_back({run.size(), 0});
}

qsizetype MsgMonitorLines::cutFront(qsizetype cut)
{
    qsizetype shownCut = 0;
    while (cut > 0 && !runs_.empty()) {
        Run& first = runs_.front();
        if (cut >= first.chars) {
            // The whole message goes, and its end with it (the text never keeps part of an
            // end at its start).
            shownCut += shownChars(first) + MessageEnd.size();
            cut -= std::min(cut, first.chars + MessageEnd.size());
            runs_.pop_front();
            continue;
        }
        // Within a message (at the start of a byte): the characters cut and the breaks among
        // them, a break right after the last one too, so the rest starts its line.
        const qsizetype breaks = (cut + first.phase) / lineChars_;
        shownCut += cut + breaks;
        first.phase = (first.phase + cut) % lineChars_;
        first.chars -= cut;
        cut = 0;
    }
    shownSize_ -= shownCut;
    return shownCut;
}

} // namespace v40
