#include "mainwin/listclicks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

namespace v40 {

namespace {

// Watches the list's viewport: keeps right-button presses from moving the row and notes,
// for each left press, whether the row moved since.
class RowClickFilter : public QObject {
public:
    RowClickFilter(QListWidget* list, std::function<void()> click)
        : QObject(list), click_(std::move(click))
    {
        list->viewport()->installEventFilter(this);
        connect(list, &QListWidget::currentRowChanged, this, [this] {
            movedSincePress_ = true;
            click_();
        });
        connect(list, &QListWidget::clicked, this, [this] {
            if (!movedSincePress_)
                click_();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton)
                return true;
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
                movedSincePress_ = false;
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> click_;
    bool movedSincePress_ = true;
};

} // namespace

void ListRowClicks(QListWidget* list, std::function<void()> click)
{
    new RowClickFilter(list, std::move(click));
}

bool ListHandleKey(QListWidget* list, QEvent* keyPress)
{
    const int before = list->currentRow();
    static_cast<QObject*>(list)->event(keyPress);
    return list->currentRow() == before && static_cast<QKeyEvent*>(keyPress)->key() == Qt::Key_Space;
}

} // namespace v40
