#pragma once
// The text of the message monitor: the bytes of the messages sent to the instrument in
// hexadecimal, one message per paragraph. The monitor window shows it; this class holds the
// text and its rules so that they are tested without the window.
//
// While open, the monitor is the sink of the senders' echo (MsgMonitorAdd), which hands it
// a message only while MidiLogOn is on. An empty message clears the text; any other is
// appended as two upper-case hexadecimal digits and a blank per byte, then two line ends.
// The text keeps at most the last MaxChars characters, cut at the start of a message or of a
// byte, so the end of a long dump stays readable; the message itself is always sent whole.
// A cut takes up to CutSlack characters more than it must, so that it comes seldom.
//
// Every change is told as what changed (MsgMonitorChange), so the window edits its field in
// place: it appends the new text and cuts the front, and never lays out the whole text again
// (which a 64000-character text makes slow on every echo of a dump).
#include <QByteArray>
#include <QString>
#include <functional>

namespace v40 {

// One change of the text: first `cut` characters removed from its front (all of them on a
// clear), then `appended` added at its end.
struct MsgMonitorChange {
    bool cleared = false;
    qsizetype cut = 0;
    QString appended;
};

class MsgMonitorText {
public:
    static constexpr qsizetype MaxChars = 64000;
    static constexpr qsizetype CutSlack = 8000;

    MsgMonitorText() = default;
    MsgMonitorText(const MsgMonitorText&) = delete;
    MsgMonitorText& operator=(const MsgMonitorText&) = delete;
    ~MsgMonitorText();

    // "F0 42 30 4D 4E 0A F7 " for those seven bytes: 3 characters per byte.
    static QString HexText(const QByteArray& message);

    // Opening: the text is cleared, the monitor becomes the echo's sink and MidiLogOn is
    // turned on. `changed` runs after every change of the text with what changed (the
    // window shows it).
    void open(std::function<void(const MsgMonitorChange&)> changed = {});
    // Closing: the sink is removed and MidiLogOn turned off. The text stays as it was.
    void close();
    bool isOpen() const { return open_; }

    // An empty message clears the text; any other is appended.
    void add(const QByteArray& message);
    void clear();
    const QString& text() const { return text_; }

private:
    // Cuts the front so that at most MaxChars remain; returns how many characters went.
    qsizetype trim();
    void notify(const MsgMonitorChange& change) const;

    QString text_;
    bool open_ = false;
    std::function<void(const MsgMonitorChange&)> changed_;
};

} // namespace v40
