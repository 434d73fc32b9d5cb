#include "mainwin/frmguida.h"

#include "base/messages.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "mainwin/guidetext.h"
#include "mainwin/windowclasses.h"
#include "platform/twips.h"

#include <QFontMetrics>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace v40 {

namespace {

constexpr int GuideWidth = 9600;       // twips
constexpr int GuideMinHeight = 2000;   // twips, when the main window's area is smaller
constexpr int TextGuideCaption = 47;   // "Guida Utente" / "User's Guide"

QFont GuideFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

// The text field; a double-click first selects the word (the toolkit's own handling), then
// runs the window's jump.
class GuideTextBox : public QPlainTextEdit {
public:
    GuideTextBox(QWidget* parent, frmGuida* window) : QPlainTextEdit(parent), window_(window) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        window_->Text1_DblClick();
    }

private:
    frmGuida* window_ = nullptr;
};

} // namespace

frmGuida::frmGuida()
    : ChildWindow(WinGuide)
{
    setObjectName(QStringLiteral("frmGuida"));
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    Text1 = new GuideTextBox(Body(), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    // The caret stays visible in the locked text, so the jump shows where it went.
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(Text1);
}

void frmGuida::Form_Load()
{
    WinLayout[WinGuide].State = 1;

    // At the top left corner, as high as the main window's area.
    int height = GuideMinHeight;
    if (const frmMain* main = frmMain::instance())
        height = std::max(height, pixelsToTwipsY(main->MdiArea->viewport()->height()));
    SetGeometryTwips(0, 0, height, GuideWidth);

    setWindowTitle(AppTitle + QStringLiteral(" - ") + LangText(TextGuideCaption));
    Text1->setFont(GuideFont());
    Text1->setPlainText(GuideText);
    GuideText.clear();
}

void frmGuida::Form_Resize()
{
    if (const int state = RowState(); state != 0)
        WinLayout[WinGuide].State = static_cast<uint8_t>(state);
    ChildWindow::Form_Resize();
}

void frmGuida::Form_Unload()
{
    WinLayout[WinGuide].State = 0;
    frmMain::SetItemEnabled("mnuGuida", true);
}

int frmGuida::VisibleLines() const
{
    const int spacing = QFontMetrics(Text1->font()).lineSpacing();
    return spacing > 0 ? std::max(1, Text1->viewport()->height() / spacing) : 1;
}

void frmGuida::Text1_DblClick()
{
    const QTextCursor clicked = Text1->textCursor();
    const auto jump = GuideJump(Text1->toPlainText(), clicked.selectionStart(),
                                clicked.selectionEnd() - clicked.selectionStart(), VisibleLines());
    if (!jump)
        return;
    // To the end first, then to the start of the top line: scrolling up puts that line at the
    // top of the view. The caret then goes to the match, which is in view.
    QTextCursor cursor(Text1->document());
    cursor.movePosition(QTextCursor::End);
    Text1->setTextCursor(cursor);
    Text1->ensureCursorVisible();
    const QTextBlock top = Text1->document()->findBlockByNumber(jump->topLine);
    cursor.setPosition(top.isValid() ? top.position() : 0);
    Text1->setTextCursor(cursor);
    Text1->ensureCursorVisible();
    cursor.setPosition(std::clamp(jump->caret, 0, static_cast<int>(Text1->document()->characterCount() - 1)));
    Text1->setTextCursor(cursor);
    Text1->ensureCursorVisible();
}

ChildWindow* NewFrmGuida()
{
    return new frmGuida;
}

} // namespace v40
