#include "mainwin/frmblocconote.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/progpaths.h"
#include "base/winstate.h"
#include "files/fileio.h"
#include "files/safewrite.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/notebooktext.h"
#include "mainwin/windesign.h"
#include "mainwin/windowclasses.h"
#include "platform/twips.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace v40 {

namespace {

constexpr int ErrBadFormat = 4;     // "Formato dati _ errato" / "Error reading _"
constexpr int ErrDiskWriting = 29; // "Errore di scrittura su disco" / "Disk writing error"
constexpr int ErrTooLong = 41;     // the text is _ bytes longer than the file holds
constexpr int TextTop = 10;        // twips
// The text field of the design, in twips.
constexpr int TextWidth = 6000;
constexpr int TextHeight = 4200;

// The text field: what would not fit into the 8-bit record of 32000 bytes is held back
// before it reaches the text, whether typed, pasted, dropped or composed.
class NotebookTextBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The bytes one line end takes in the file: 2 for CR LF, 1 for a file with LF or CR ones.
    int lineEndBytes = 2;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString typed = event->text();
        const bool printable = !typed.isEmpty() && (typed[0].isPrint() || typed == QLatin1String("\t"));
        const bool lineEnd = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (isReadOnly() || (!printable && !lineEnd)) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        const QString wanted = lineEnd ? QStringLiteral("\n") : typed;
        const QString allowed = NotebookInsertable(wanted, room(), lineEndBytes);
        if (allowed == wanted) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        if (!allowed.isEmpty())
            insertPlainText(allowed);
        event->accept();
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        if (isReadOnly() || !source->hasText())
            return;
        const QString allowed = NotebookInsertable(source->text(), room(), lineEndBytes);
        if (!allowed.isEmpty())
            insertPlainText(allowed);
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        const QString commit = event->commitString();
        const QString allowed = commit.isEmpty() || isReadOnly() ? commit : NotebookInsertable(commit, room(), lineEndBytes);
        if (allowed == commit) {
            QPlainTextEdit::inputMethodEvent(event);
            return;
        }
        QInputMethodEvent limited(event->preeditString(), event->attributes());
        limited.setCommitString(allowed, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&limited);
    }

private:
    // Bytes of the record still free once the selection (which an insertion replaces) is gone.
    int room() const
    {
        const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return NotebookLen - NotebookByteCount(NotebookBoxText(this), lineEndBytes)
               + NotebookByteCount(selected, lineEndBytes);
    }
};

} // namespace

QString NotebookBoxText(const QPlainTextEdit* box)
{
    // toPlainText would give a no-break space (A0h) as a blank.
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

frmBloccoNote::frmBloccoNote()
    : ChildWindow(WinNotebook)
{
    setObjectName(QStringLiteral("frmBloccoNote"));
    // A title, minimise and close boxes; no maximise button.
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, twipsToPixelsY(TextTop), 0, 0);
    Text1 = new NotebookTextBox(Body());
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text1->setFont(ArialOf(9));
    layout->addWidget(Text1);
    connect(Text1, &QPlainTextEdit::textChanged, this, [this] { Text1_Change(); });
}

void frmBloccoNote::Form_Load()
{
    WinLayout[WinNotebook].State = 1;
    LayoutLoad();

    // Read, never created: a missing (or empty) file is an empty notebook. The whole file is
    // read, so a text that runs past the record is shown and nothing of it is cut unseen.
    const QString title = LangText(NotebookCaption);
    const RawFile file = ReadFileHead(NotebookFile, NotebookReadMax, title);
    readFailed_ = file.status == ReadStatus::Failed;
    if (file.status == ReadStatus::Read && file.size > NotebookReadMax) {
        ErrMsg(ErrBadFormat, title, FileNameOnly(NotebookFile));
        readFailed_ = true;
    }
    lineEnd_ = file.status == ReadStatus::Read ? NotebookLineEndOf(file.bytes) : NotebookCrLf;
    static_cast<NotebookTextBox*>(Text1)->lineEndBytes = static_cast<int>(lineEnd_.size());

    Tag = WinDocTool(WinNotebook);
    frmMain::SetItemEnabled("mnuBloccoNote", false);
    setWindowTitle(title);
    Text1->setPlainText(file.status == ReadStatus::Read ? NotebookTextOf(file.bytes) : QString());
    Text1->setReadOnly(readFailed_);
    loadedText_ = NotebookBoxText(Text1);
    Text1_Change(); // the setPlainText above ran it too; an empty text may not have
}

void frmBloccoNote::Text1_Change()
{
    NotebookText = NotebookBytes(NotebookBoxText(Text1), lineEnd_);
}

bool frmBloccoNote::Form_QueryUnload()
{
    // Unread notes are never replaced, and a text that was not changed is not written: the
    // file keeps its own bytes (line ends, blanks at the end, a text longer than the record).
    if (readFailed_ || NotebookBoxText(Text1) == loadedText_)
        return true;
    const QString title = LangText(NotebookCaption);
    if (NotebookText.size() > NotebookLen) {
        ErrMsg(ErrTooLong, title, QString::number(NotebookText.size() - NotebookLen));
        return closeAfterFailedSave();
    }
    if (SafeWriteBytes(NotebookFile, NotebookText) == 0) {
        loadedText_ = NotebookBoxText(Text1);
        return true;
    }
    ErrMsg(ErrDiskWriting, title);
    return closeAfterFailedSave();
}

bool frmBloccoNote::closeAfterFailedSave()
{
    if (Closing || keptOpen_)
        return true; // the program's exit goes on; a second close goes through
    keptOpen_ = true;
    return false;
}

void frmBloccoNote::Form_Resize()
{
    if (isMinimized())
        WinLayout[WinNotebook].State = 2;
    else if (!isMaximized())
        WinLayout[WinNotebook].State = 1;
    ChildWindow::Form_Resize();
}

void frmBloccoNote::Form_Unload()
{
    LayoutUnload(true);
    WinLayout[WinNotebook].State = 0;
    frmMain::SetItemEnabled("mnuBloccoNote", true);
}

QSize frmBloccoNote::NaturalSizeTwips() const
{
    const QMargins m = contentsMargins();
    return QSize(TextWidth, TextTop + TextHeight) + ToTwips(QSize(m.left() + m.right(), m.top() + m.bottom()));
}

ChildWindow* NewFrmBloccoNote()
{
    return new frmBloccoNote;
}

} // namespace v40
