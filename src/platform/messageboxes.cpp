#include "platform/messageboxes.h"

#include <QApplication>
#include <QMessageBox>

namespace v40 {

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
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case 4:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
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
