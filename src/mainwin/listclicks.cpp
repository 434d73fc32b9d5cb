#include "mainwin/listclicks.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace v40 {

RowClickList::RowClickList(QWidget* parent, std::function<void()> click) : QListWidget(parent), click_(std::move(click))
{
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        movedSincePress_ = true;
        if (row < 0)
            return;
        if (actionDepth_ > 0)
            clickOwed_ = true; // runs once the user's event has made its selection
        else
            click_();
    });
    // A click on the row that already is the current one: the toolkit reports it once the
    // release has applied its selection.
    connect(this, &QListWidget::clicked, this, [this] {
        if (!movedSincePress_)
            clickOwed_ = true;
    });
}

void RowClickList::UserAction(const std::function<void()>& handle)
{
    ++actionDepth_;
    handle();
    --actionDepth_;
    if (actionDepth_ == 0 && clickOwed_) {
        clickOwed_ = false;
        click_();
    }
}

void RowClickList::focusInEvent(QFocusEvent* e)
{
    ListFocusInKeepingNoRow(this, [this, e] { QListWidget::focusInEvent(e); });
}

void RowClickList::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        e->accept();
        return;
    }
    if (e->button() == Qt::LeftButton)
        movedSincePress_ = false;
    UserAction([this, e] { QListWidget::mousePressEvent(e); });
}

void RowClickList::mouseMoveEvent(QMouseEvent* e)
{
    UserAction([this, e] { QListWidget::mouseMoveEvent(e); });
}

void RowClickList::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        e->accept();
        return;
    }
    UserAction([this, e] { QListWidget::mouseReleaseEvent(e); });
}

void RowClickList::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        e->accept();
        return;
    }
    UserAction([this, e] { QListWidget::mouseDoubleClickEvent(e); });
    // The release that ends the double click clicks nothing more.
    movedSincePress_ = true;
}

void RowClickList::keyPressEvent(QKeyEvent* e)
{
    UserAction([this, e] { QListWidget::keyPressEvent(e); });
}

void ListFocusInKeepingNoRow(QListWidget* list, const std::function<void()>& ownFocusIn)
{
    QItemSelectionModel* selection = list->selectionModel();
    if (!selection || list->currentIndex().isValid()) {
        ownFocusIn();
        return;
    }
    // The row the toolkit makes current on the focus is taken back before anyone hears of it.
    const QSignalBlocker quiet(selection);
    ownFocusIn();
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

bool ListHandleKey(QListWidget* list, QEvent* keyPress)
{
    const int before = list->currentRow();
    static_cast<QObject*>(list)->event(keyPress);
    return list->currentRow() == before && static_cast<QKeyEvent*>(keyPress)->key() == Qt::Key_Space;
}

} // namespace v40
