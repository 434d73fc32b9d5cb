#include "mainwin/frmmsgex.h"

#include "base/messages.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/windowclasses.h"
#include "platform/twips.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace v40 {

namespace {

constexpr int TextColumns = 64;
constexpr int TextLines = 30;
constexpr int TextCaption = 91; // "Messaggi MIDI" / "MIDI messages"
constexpr int DocLen = 20;      // the kind and 19 zero characters

// Below these outer sizes (twips) the text field keeps its size.
constexpr int FitMinHeight = 400;
constexpr int FitMinWidth = 1920;

// The text field: a copy gives the monitor's text, without the breaks of the shown lines.
class MonitorField : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor selection = textCursor();
        auto* data = new QMimeData;
        data->setText(MsgMonitorLines::Joined(toPlainText(), selection.selectionStart(), selection.selectionEnd()));
        return data;
    }
};

QFont MonitorFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

frmMsgEx::frmMsgEx()
    : ChildWindow(WinMsgMon)
{
    setObjectName(QStringLiteral("frmMsgEx"));
    Text1 = new MonitorField(Body());
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    // Nothing is typed in: every edit is the program's, and none is kept for an undo.
    Text1->setUndoRedoEnabled(false);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text1->viewport()->installEventFilter(this);
}

void frmMsgEx::Form_Load()
{
    // The text field at the top left corner, 64 columns by 30 lines of its font.
    Text1->setFont(MonitorFont());
    const QFontMetrics metrics(Text1->font());
    textFull_ = QSize(TextColumns * metrics.horizontalAdvance(QLatin1Char('A')), TextLines * metrics.height());
    Text1->setGeometry(QRect(QPoint(0, 0), textFull_));

    // First opening: top left in the full size, which becomes the kind's size; later ones
    // from the layout row, never above the full size. State 1.
    LayoutLoad();
    ClampToKindSize();
    TextFit();

    setWindowTitle(LangText(TextCaption));
    Tag = QByteArray(DocLen, '\0');
    Tag[0] = static_cast<char>(WinMsgMon);
    frmMain::SetItemEnabled("mnuChiudi", true);

    lines_.reset(QString(), LineBytesFitting());
    // Cleared, registered as the echo's sink, MidiLogOn on.
    log_.open([this](const MsgMonitorChange& change) { TextShow(change); });
}

void frmMsgEx::Form_Resize()
{
    LayoutResize();
    TextFit();
    ChildWindow::Form_Resize();
}

void frmMsgEx::Form_Unload()
{
    frmMain::SetItemEnabled("mnuMsgEx", true);
    LayoutUnload(true);
    WinLayout[WinMsgMon].State = 0;
    log_.close();
}

QSize frmMsgEx::NaturalSizeTwips() const
{
    const QSize px = textFull_ + FrameSizePx();
    return {pixelsToTwipsX(px.width()), pixelsToTwipsY(px.height())};
}

bool frmMsgEx::eventFilter(QObject* watched, QEvent* event)
{
    if (Text1 && watched == Text1->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        LinesFit();
    // The right button on the text shows the main window's Edit menu, as on the window.
    if (Text1 && watched == Text1->viewport() && event->type() == QEvent::ContextMenu && EditPopup) {
        if (frmMain* main = frmMain::instance()) {
            main->mnuModifica->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

void frmMsgEx::TextShow(const MsgMonitorChange& change)
{
    // Edited in place, in lines: only the paragraphs in view are laid out.
    ShownEdit(lines_.apply(change));
    ScrollToLastMessage();
}

void frmMsgEx::ShownEdit(const MsgMonitorChange& shown)
{
    QTextDocument* document = Text1->document();
    if (shown.cleared) {
        Text1->clear();
        return;
    }
    // Each edit is one block, so the field takes it in once its paragraphs know their lines.
    QTextCursor edit(document);
    if (shown.cut > 0) {
        edit.beginEditBlock();
        edit.setPosition(static_cast<int>(shown.cut), QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        LineCountsSet(document->firstBlock(), document->firstBlock());
        edit.endEditBlock();
    }
    if (!shown.appended.isEmpty()) {
        edit.beginEditBlock();
        edit.movePosition(QTextCursor::End);
        const QTextBlock first = edit.block();
        edit.insertText(shown.appended);
        LineCountsSet(first, document->lastBlock());
        edit.endEditBlock();
    }
}

void frmMsgEx::LineCountsSet(QTextBlock block, const QTextBlock& last)
{
    // The lines of a paragraph are known without laying it out: one more than its line
    // separators (no line of the field wraps). The scroll bar counts them, so it is right
    // before the paragraphs are laid out.
    while (block.isValid()) {
        block.setLineCount(static_cast<int>(block.text().count(QChar::LineSeparator)) + 1);
        if (block == last)
            break;
        block = block.next();
    }
}

void frmMsgEx::ScrollToLastMessage()
{
    if (log_.text().isEmpty())
        return;
    // The end in view, and the message's start above it: a message longer than the field
    // shows at its top. Set on the scroll bar, whose steps are the lines, so that only the
    // lines in view are laid out (moving the cursor there would lay out every line above).
    const auto position = static_cast<int>(lines_.lastMessageStart());
    const QTextBlock block = Text1->document()->findBlock(position);
    const int lineInBlock = static_cast<int>(block.text().left(position - block.position()).count(QChar::LineSeparator));
    QScrollBar* bar = Text1->verticalScrollBar();
    bar->setValue(std::min(bar->maximum(), block.firstLineNumber() + lineInBlock));
}

int frmMsgEx::LineBytesFitting() const
{
    // A line of n bytes is 2n digits and n - 1 blanks wide: its last blank may pass the
    // field's edge, as the field lays out a wrapped line. One pixel is kept spare.
    const QFontMetricsF metrics(Text1->font());
    qreal digit = 0;
    for (const QChar c : QStringLiteral("0123456789ABCDEF"))
        digit = std::max(digit, metrics.horizontalAdvance(c));
    const qreal blank = metrics.horizontalAdvance(QLatin1Char(' '));
    const qreal room = Text1->viewport()->width() - 2 * Text1->document()->documentMargin() - 1;
    int bytes = 1;
    while (2 * (bytes + 1) * digit + bytes * blank <= room)
        ++bytes;
    return bytes;
}

void frmMsgEx::LinesFit()
{
    // A hidden field (a minimised window) keeps its lines until it shows again.
    if (!Text1->isVisible())
        return;
    const int bytes = LineBytesFitting();
    if (bytes == lines_.lineBytes())
        return;
    Text1->clear();
    MsgMonitorChange whole;
    whole.appended = lines_.reset(log_.text(), bytes);
    ShownEdit(whole);
    ScrollToLastMessage();
}

void frmMsgEx::TextFit()
{
    if (isMinimized())
        return;
    // The inside of the window: its size less the frame, which Qt draws wider than the
    // 400 by 80 twips the design subtracts.
    const QSize inside = size() - FrameSizePx();
    QSize text = Text1->size();
    if (pixelsToTwipsY(height()) > FitMinHeight)
        text.setHeight(std::max(0, inside.height()));
    if (pixelsToTwipsX(width()) > FitMinWidth)
        text.setWidth(std::max(0, inside.width()));
    Text1->resize(text);
}

QSize frmMsgEx::FrameSizePx() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

ChildWindow* NewFrmMsgEx()
{
    return new frmMsgEx;
}

} // namespace v40
