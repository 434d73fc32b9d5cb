#include "mainwin/frmmsgex.h"

#include "base/messages.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/windowclasses.h"
#include "platform/twips.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPlainTextEdit>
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

QFont MonitorFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

frmMsgEx::frmMsgEx()
    : ChildWindow(WinMsgMon)
{
    setObjectName(QStringLiteral("frmMsgEx"));
    Text1 = new QPlainTextEdit(Body());
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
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
    // Edited in place: only the new text is laid out (and the block the front cut touches).
    if (change.cleared) {
        Text1->clear();
    } else {
        QTextCursor edit(Text1->document());
        if (change.cut > 0) {
            edit.setPosition(static_cast<int>(change.cut), QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        }
        if (!change.appended.isEmpty()) {
            edit.movePosition(QTextCursor::End);
            edit.insertText(change.appended);
        }
    }
    const QString& text = log_.text();
    if (text.isEmpty())
        return;
    // The newest message in view: scrolled to the end first, then back to the message's
    // start, which a message longer than the field thus shows at its top.
    QTextCursor cursor = Text1->textCursor();
    cursor.movePosition(QTextCursor::End);
    Text1->setTextCursor(cursor);
    Text1->ensureCursorVisible();
    const qsizetype previousEnd = text.lastIndexOf(QStringLiteral("\n\n"), text.size() - 3);
    cursor.setPosition(previousEnd < 0 ? 0 : static_cast<int>(previousEnd + 2));
    Text1->setTextCursor(cursor);
    Text1->ensureCursorVisible();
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
