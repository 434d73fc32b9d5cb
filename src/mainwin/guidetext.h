#pragma once
// The user guide's text without windows: decoding the guide file and the jump from a line of
// the guide's contents to the chapter heading it names (frmGuida runs it on a double-click).
#include <QByteArray>
#include <QString>
#include <optional>

namespace v40 {

// The guide file's bytes as text: UTF-8 when the bytes are valid UTF-8, else 8-bit
// (Latin-1), so a guide saved by an older editor reads too. Line ends (CR LF, LF or CR)
// become "\n", as the text box keeps them.
QString GuideTextOf(const QByteArray& bytes);

// Where the jump leaves the view: the caret offset (0-based) and the line (0-based) to show
// as the first visible one.
struct GuideJumpResult {
    int caret = 0;
    int topLine = 0;
    bool operator==(const GuideJumpResult&) const = default;
};

// The jump from the line holding the selection that starts at `selStart` (0-based) and is
// `selLength` characters long (the word a double-click selected). The key is that line from
// its first character that is not a blank or a tab up to its line end; the first place after
// the clicked line and at or after the selection's end where the key stands and is followed
// by a line end (or the end of the text) is the match. The caret goes to the match, and its
// line becomes the top line of a view of `visibleLines` lines, as high as the text allows
// (the view never shows empty space below the last line). No match: the caret and the view
// go to the start of the text. A blank line names nothing: no jump (nullopt).
// CR, LF and CR LF count alike as line ends, and the start and the end of the text as line
// ends too; positions out of range are clamped.
std::optional<GuideJumpResult> GuideJump(const QString& text, int selStart, int selLength, int visibleLines);

} // namespace v40
