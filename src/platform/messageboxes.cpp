#include "platform/messageboxes.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QMouseEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <utility>

namespace v40 {

namespace {

// Room beside a title in a window's title bar: the frame's icon, its buttons and margins.
constexpr int TitleBarExtra = 120;

// A box is at least as wide as its whole title: the title bar shows the text in a bold face
// beside the frame's icon and buttons, and a box sized to its text alone would cut it.
void FitTitle(QMessageBox& box)
{
    QFont bold = box.font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + TitleBarExtra;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

} // namespace

void StopInputRepeats()
{
    if (!qApp)
        return;
    // The release the box keeps from a control, as if the button had come up on it; a control
    // that is not pressed leaves it, and it goes no further.
    const auto release = [](QWidget* w) {
        const QPointF at = QRectF(w->rect()).center();
        QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        const bool kept = w->testAttribute(Qt::WA_NoMousePropagation);
        w->setAttribute(Qt::WA_NoMousePropagation);
        QCoreApplication::sendEvent(w, &up);
        w->setAttribute(Qt::WA_NoMousePropagation, kept);
    };
    for (QWidget* w : QApplication::allWidgets()) {
        if (qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            release(w);
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->autoRepeat() && button->isDown())
            button->setDown(false); // no release: that would click it once more
    }
}

int QtMessageBoxes::show(int style, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // A busy pointer must not hide the arrow over the box.
    const bool wasBusy = busy_;
    if (wasBusy)
        setBusyPointer(false);
    switch (style & 7) {
    case 3:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton((style & MsgDefaultButton2) != 0 ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case 4:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton((style & MsgDefaultButton2) != 0 ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    const MsgButtonTexts& texts = msgButtonTexts();
    const std::pair<QMessageBox::StandardButton, const QString*> captions[] = {
        {QMessageBox::Yes, &texts.yes},
        {QMessageBox::No, &texts.no},
        {QMessageBox::Cancel, &texts.cancel},
        {QMessageBox::Ok, &texts.ok},
    };
    for (const auto& [which, caption] : captions)
        if (QAbstractButton* b = box.button(which))
            b->setText(*caption);
    FitTitle(box);
    StopInputRepeats();
    const int chosen = box.exec();
    if (wasBusy)
        setBusyPointer(true);
    switch (chosen) {
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    case QMessageBox::Cancel:
        return AnswerCancel;
    default:
        return AnswerOk;
    }
}

void QtMessageBoxes::setBusyPointer(bool busy)
{
    if (busy == busy_ || !qApp)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

namespace {
MessageBoxes* installedBoxes = nullptr;

MsgButtonTexts& buttonTexts()
{
    static MsgButtonTexts texts;
    return texts;
}
} // namespace

void setMsgButtonTexts(const MsgButtonTexts& texts)
{
    buttonTexts() = texts;
}

const MsgButtonTexts& msgButtonTexts()
{
    return buttonTexts();
}

MessageBoxes& messageBoxes()
{
    static QtMessageBoxes qtBoxes;
    return installedBoxes ? *installedBoxes : qtBoxes;
}

void setMessageBoxes(MessageBoxes* boxes)
{
    installedBoxes = boxes;
}

} // namespace v40
