#pragma once
// The text of the message monitor: the bytes of the messages sent to the instrument in
// hexadecimal, one message per paragraph. The monitor window shows it; this class holds the
// text and its rules so that they are tested without the window.
//
// While open, the monitor is the sink of the senders' echo (MsgMonitorAdd), which hands it
// a message only while MidiLogOn is on. An empty message clears the text; any other is
// appended as two upper-case hexadecimal digits and a blank per byte, then two line ends.
// The text keeps at most the last MaxChars characters, cut at the start of a byte, so the
// end of a long dump stays readable; the message itself is always sent whole.
#include <QByteArray>
#include <QString>
#include <functional>

namespace v40 {

class MsgMonitorText {
public:
    static constexpr qsizetype MaxChars = 64000;

    MsgMonitorText() = default;
    MsgMonitorText(const MsgMonitorText&) = delete;
    MsgMonitorText& operator=(const MsgMonitorText&) = delete;
    ~MsgMonitorText();

    // "F0 42 30 4D 4E 0A F7 " for those seven bytes: 3 characters per byte.
    static QString HexText(const QByteArray& message);

    // Opening: the text is cleared, the monitor becomes the echo's sink and MidiLogOn is
    // turned on. `changed` runs after every change of the text (the window shows it).
    void open(std::function<void()> changed = {});
    // Closing: the sink is removed and MidiLogOn turned off. The text stays as it was.
    void close();
    bool isOpen() const { return open_; }

    // An empty message clears the text; any other is appended.
    void add(const QByteArray& message);
    void clear();
    const QString& text() const { return text_; }

private:
    void trim();
    void notify() const;

    QString text_;
    bool open_ = false;
    std::function<void()> changed_;
};

} // namespace v40
