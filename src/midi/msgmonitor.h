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
// (which a 64000-character text makes slow on every echo of a dump). The window shows the
// text in lines of bounded length (MsgMonitorLines), so that it lays out only the lines in
// view.
#include <QByteArray>
#include <QString>
#include <deque>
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

    // An empty message clears the text; any other is appended. Of a message whose text
    // alone is beyond the limit only the end that stays is turned into text.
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

// The monitor's text as its field shows it: each message's hexadecimal text in lines of a
// fixed number of bytes, the messages apart as in the text. The window chooses as many bytes
// as fit the field's width, so the lines break where the field would wrap one long line, and
// the field never lays out a whole dump as one paragraph: the lines of a message stand in
// paragraphs of at most LinesPerParagraph lines (a line separator, U+2028, between the lines
// of a paragraph, a line end between paragraphs), and the field lays out only the
// paragraphs in view. Each break is one character, as a line end is in the text.
//
// It follows the text's changes and turns each into the change of the shown text, so the
// field is edited in place as the text is: the cut of the front (where a cut within a message
// leaves its first shown line shorter) and the new messages at the end. reset() gives the
// whole shown text anew, for a new line length.
class MsgMonitorLines {
public:
    static constexpr int LinesPerParagraph = 16;

    // The shown form of `text` in lines of `lineBytes` bytes (at least 1); earlier changes
    // are forgotten.
    QString reset(const QString& text, int lineBytes);
    // The change of the shown text for `change` of the text.
    MsgMonitorChange apply(const MsgMonitorChange& change);
    int lineBytes() const { return lineChars_ / 3; }
    // Where the last message starts in the shown text (0 when there is none).
    qsizetype lastMessageStart() const;
    // The text of a shown text (or of a part of it, or of its plain text, where every break is
    // a line end): the breaks within a message taken out, the ends of the messages kept.
    // What a copy from the field gives.
    static QString Joined(const QString& shown);
    // The same for the characters from..to - 1 of `shown`.
    static QString Joined(const QString& shown, qsizetype from, qsizetype to);

private:
    // A message's text (or what the cut of the front left of it); `phase` is where it
    // starts within its first shown line, in characters (0 for a whole message).
    struct Run {
        qsizetype chars = 0;
        qsizetype phase = 0;
    };
    qsizetype shownChars(const Run& run) const;
    // The shown form of a message's text that starts a line, with its end.
    void appendShown(QString& shown, QStringView run);
    qsizetype cutFront(qsizetype cut);

    std::deque<Run> runs_;
    qsizetype shownSize_ = 0;
    int lineChars_ = 3;
};

} // namespace v40
