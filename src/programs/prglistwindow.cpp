#include "programs/prglistwindow.h"

#include "base/messages.h"
#include "mainwin/listclicks.h"
#include "mainwin/windesign.h"
#include "midi/displaystyle.h"
#include "platform/twips.h"
#include "programs/prglist.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace v40 {

namespace {

constexpr int TextClose = 8;
constexpr int ChannelCount = 16;
constexpr int ListColumnCount = 4;
// The design's sizes of the buttons and the channel box, in twips.
constexpr QSize ButtonSize{1200, 330};
constexpr int ComboWidth = 700;

} // namespace

// ---- The list ----

PrgListBox::PrgListBox(QWidget* parent) : QListWidget(parent)
{
    setFont(ListFont());
    // Rows run down the four columns one after the other.
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (userAction_ == 0 && onChangedByCode)
            onChangedByCode(false);
    });
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        if (userAction_ == 0 && onChangedByCode)
            onChangedByCode(true);
    });
}

void PrgListBox::focusInEvent(QFocusEvent* e)
{
    ListFocusInKeepingNoRow(this, [this, e] { QListWidget::focusInEvent(e); });
}

void PrgListBox::mousePressEvent(QMouseEvent* e)
{
    // The right button shows the Edit menu (the window's context menu) and leaves the
    // selection alone.
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    pressedOnRow_ = itemAt(e->position().toPoint()) != nullptr;
    rowAtPress_ = currentRow();
    ++userAction_;
    QListWidget::mousePressEvent(e);
    --userAction_;
}

void PrgListBox::mouseMoveEvent(QMouseEvent* e)
{
    ++userAction_;
    QListWidget::mouseMoveEvent(e);
    --userAction_;
}

void PrgListBox::mouseReleaseEvent(QMouseEvent* e)
{
    ++userAction_;
    QListWidget::mouseReleaseEvent(e);
    --userAction_;
    // A click released on a row, or a press and drag that chose another row wherever the
    // button is released: the row chosen is clicked once.
    const bool moved = currentRow() != rowAtPress_ && currentRow() >= 0;
    const bool click = e->button() == Qt::LeftButton && !afterDblClick_ &&
                       (moved || (pressedOnRow_ && itemAt(e->position().toPoint()) != nullptr));
    afterDblClick_ = false;
    pressedOnRow_ = false;
    if (click && onClick)
        onClick();
}

void PrgListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    ++userAction_;
    QListWidget::mouseDoubleClickEvent(e);
    --userAction_;
    afterDblClick_ = true;
    if (itemAt(e->position().toPoint()) != nullptr && onDblClick)
        onDblClick();
}

void PrgListBox::keyPressEvent(QKeyEvent* e)
{
    // What the key's handler changes by code is part of the key's action.
    ++userAction_;
    if (onKeyDown)
        onKeyDown(e);
    const int before = currentRow();
    QListWidget::keyPressEvent(e);
    --userAction_;
    if (currentRow() != before && currentRow() >= 0 && onClick)
        onClick();
}

// ---- The window ----

PrgListWindow::PrgListWindow(int kind, const QString& labelText, QAbstractItemView::SelectionMode selection)
    : ChildWindow(kind)
{
    QWidget* body = Body();
    List = new PrgListBox(body);
    List->setObjectName(QStringLiteral("List1"));
    List->setSelectionMode(selection);
    List1 = List;
    List->onClick = [this] {
        if (!FormLoading && !Unloaded())
            List1_Click();
    };
    List->onDblClick = [this] {
        if (!FormLoading && !Unloaded())
            List1_DblClick();
    };
    List->onKeyDown = [this](QKeyEvent* e) {
        if (!FormLoading && !Unloaded())
            List1_KeyDown(e);
    };
    List->onChangedByCode = [this](bool currentRow) {
        if (!FormLoading && !Unloaded())
            List1_ChangedByCode(currentRow);
    };

    Combo1 = new QComboBox(body);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setFont(ArialOf(9.75));
    for (int c = 1; c <= ChannelCount; ++c)
        Combo1->addItem(QStringLiteral("%1").arg(c, 3));
    ApplyDisplayStyle(Combo1);
    connect(Combo1, &QComboBox::activated, this, [this] {
        if (!FormLoading && !Unloaded())
            Combo1_Click();
    });

    Label1 = new QLabel(labelText, body);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(ArialOf(9));
    Label1->adjustSize();

    CommClose = AddButton("CommClose", LangText(TextClose), [this] { close(); });
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

QPushButton* PrgListWindow::AddButton(const char* name, const QString& caption, std::function<void()> click)
{
    auto* b = new QPushButton(caption, Body());
    b->setObjectName(QLatin1String(name));
    b->setFont(ArialOf(9));
    connect(b, &QPushButton::clicked, this, [this, click = std::move(click)] {
        if (!Unloaded())
            click();
    });
    return b;
}

QSize PrgListWindow::CharSize() const
{
    const QFontMetrics fm(ListFont());
    return {pixelsToTwipsX(fm.horizontalAdvance(QLatin1Char('A'))), pixelsToTwipsY(fm.height())};
}

void PrgListWindow::PlaceControls(int listHeight, const std::vector<QPushButton*>& buttons, bool gapFromFull,
                                  int labelDrop)
{
    const QMargins frame = contentsMargins();
    const QSize frameTwips = ToTwips(QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    const QSize combo(ComboWidth, ToTwips(Combo1->sizeHint()).height());
    const PrgWinLayout l = PrgWinLayoutMake(QSize(PrgListColumns * CharSize().width(), listHeight), frameTwips, combo,
                                            ToTwips(Label1->size()), ButtonSize, static_cast<int>(buttons.size()),
                                            gapFromFull, labelDrop);
    List->setGeometry(ToPixels(l.list));
    Combo1->setGeometry(ToPixels(l.combo));
    Label1->move(ToPixels(l.label).topLeft());
    for (std::size_t b = 0; b < buttons.size(); ++b)
        buttons[b]->setGeometry(ToPixels(l.buttons[b]));
    // The natural size in whole pixels, so a window can take it exactly.
    natural_ = ToTwips(ToPixels(QRect(QPoint(0, 0), l.natural)).size());
    // Four columns of equal width; a row is one line of the list's font.
    const int inner = List->width() - 2 * List->frameWidth();
    List->setGridSize(QSize(inner / ListColumnCount, QFontMetrics(ListFont()).height()));
}

PrgListWindow::~PrgListWindow()
{
    // The list outlives this part of the window while the window is destroyed: it must not
    // call back into it.
    List->onClick = {};
    List->onDblClick = {};
    List->onKeyDown = {};
    List->onChangedByCode = {};
}

void PrgListWindow::FillList(const QList<QByteArray>& rows)
{
    List->clear();
    for (const QByteArray& row : rows)
        List->addItem(QString::fromLatin1(row));
}

void PrgListWindow::ShowChannel(int channel)
{
    Combo1->setCurrentIndex(channel >= 0 && channel < ChannelCount ? channel : 0);
}

} // namespace v40
