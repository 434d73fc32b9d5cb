#include "mainwin/lazypage.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QStyle>

namespace v40 {

namespace {

struct PageHints {
    QSize size;
    QSize minimum;
};

// The size hints of the pages built in this run, by the page's name and what its size
// depends on.
QHash<QString, PageHints>& RecordedHints()
{
    static QHash<QString, PageHints> hints;
    return hints;
}

} // namespace

LazyPage::LazyPage(Step make, Step fill, QString sizeName)
    : make_(std::move(make)), fill_(std::move(fill)), sizeName_(std::move(sizeName))
{
}

void LazyPage::Build()
{
    if (built_)
        return;
    // Marked built first: a control of this page that its own steps reach builds nothing.
    built_ = true;
    make_();
    PlaceInFocusOrder();
    if (!sizeName_.isEmpty() && !RecordedHints().contains(SizeKey()))
        RecordedHints().insert(SizeKey(), {QWidget::sizeHint(), QWidget::minimumSizeHint()});
    fill_();
}

void LazyPage::setVisible(bool visible)
{
    if (visible)
        Build();
    QWidget::setVisible(visible);
}

QString LazyPage::SizeKey() const
{
    return sizeName_ + QLatin1Char('|') + font().key() + QLatin1Char('|') + QApplication::font().key() +
           QLatin1Char('|') + style()->name() + QStringLiteral("|%1x%2").arg(logicalDpiX()).arg(logicalDpiY());
}

QSize LazyPage::sizeHint() const
{
    if (built_ || sizeName_.isEmpty())
        return QWidget::sizeHint();
    const QString key = SizeKey();
    if (!RecordedHints().contains(key))
        const_cast<LazyPage*>(this)->Build();
    return RecordedHints().value(key).size;
}

QSize LazyPage::minimumSizeHint() const
{
    if (built_ || sizeName_.isEmpty())
        return QWidget::minimumSizeHint();
    const QString key = SizeKey();
    if (!RecordedHints().contains(key))
        const_cast<LazyPage*>(this)->Build();
    return RecordedHints().value(key).minimum;
}

void LazyPage::PlaceInFocusOrder()
{
    // The controls just made stand last in the focus order of the top window. They belong
    // after the last control before this page that takes the focus: every control between
    // them takes none.
    QWidget* anchor = previousInFocusChain();
    while (anchor != this && anchor->focusPolicy() == Qt::NoFocus)
        anchor = anchor->previousInFocusChain();
    if (anchor == this)
        return;
    // The page's controls that take the focus, in their order.
    QList<QWidget*> controls;
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && isAncestorOf(w))
            controls.append(w);
    for (QWidget* w : controls) {
        QWidget::setTabOrder(anchor, w);
        anchor = w;
    }
}

} // namespace v40
