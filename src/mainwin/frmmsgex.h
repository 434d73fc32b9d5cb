#pragma once
// The message monitor (window kind 16): a child window that shows, in hexadecimal, the
// messages the senders echo to it (midi/msgmonitor.h holds the text and its rules).
//
// Loading opens the monitor's text, which registers it as the echo's sink and turns
// MidiLogOn on; unloading closes it again (sink removed, MidiLogOn off) and enables
// View > MIDI Messages, which the main window disables while the monitor is open.
//
// Size: the text field is 64 columns by 30 lines of Courier New 10; the first opening of the
// kind places the window at the top left corner in the size that holds it and stores that
// size as the kind's full size (KindSizeTab). Later openings take the layout row's place and
// size. The window can be made smaller but never larger than its full size, and the text
// field follows the window's inside.
//
// The field shows the text in lines of as many bytes as fit its width (MsgMonitorLines), so
// a dump looks as one wrapped paragraph would while only the lines in view are laid out; a
// new width breaks the lines anew. A copy from the field gives the text without those breaks.
#include "mainwin/childwindow.h"
#include "midi/msgmonitor.h"

#include <QSize>

class QPlainTextEdit;
class QTextBlock;

namespace v40 {

class frmMsgEx : public ChildWindow {
    Q_OBJECT
public:
    frmMsgEx();

    // The text field: multi-line, read only, with a vertical scroll bar.
    QPlainTextEdit* Text1 = nullptr;
    // How many bytes a line of the field holds.
    int LineBytes() const { return lines_.lineBytes(); }
    // The monitor's text as the window shows it.
    const MsgMonitorText& Log() const { return log_; }

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload() override;
    // The window's size for the text field in its full size: the frame plus Text1.
    QSize NaturalSizeTwips() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextShow(const MsgMonitorChange& change);
    // Applies a change of the shown text to the field.
    void ShownEdit(const MsgMonitorChange& shown);
    // Sets the line count of the paragraphs first..last from their line separators.
    static void LineCountsSet(QTextBlock first, const QTextBlock& last);
    void TextFit();
    // Breaks the lines anew when the field's width holds another number of bytes.
    void LinesFit();
    int LineBytesFitting() const;
    // The newest message in view.
    void ScrollToLastMessage();
    QSize FrameSizePx() const;

    MsgMonitorText log_;
    MsgMonitorLines lines_;
    QSize textFull_; // Text1 in its full size, in pixels
};

} // namespace v40
