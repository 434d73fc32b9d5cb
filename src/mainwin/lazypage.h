#pragma once
// The pages of an editor's tabs, built when they are first needed.
//
// An editor with hundreds of controls on several pages builds at its open only the page it
// opens on. Every other page is a LazyPage: empty until the user first turns to it (it is
// built while still hidden, just before it shows, so it shows whole) or until the window's
// code first reaches one of its controls through a PageArray. A page is built in two steps
// the window gives it: `make` makes the controls, with the page as the parent of the
// topmost ones, and connects their handlers; `fill` shows the window's document in them
// with the window's fill guard set. So a page built late shows what it would have shown
// had it been built at the open, and building it sends, stores and marks nothing.
//
// Made late, a page's controls would stand last in the window's focus order: they are put
// back where the page stands among the window's controls, so Tab and Backtab move through
// the window as they do when every page is built at the open.
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <cstddef>
#include <functional>

namespace v40 {

class LazyPage : public QWidget {
public:
    using Step = std::function<void()>;
    // A page whose size counts in the window's design (a window sized to its pages) gives
    // `sizeName`, a name of its own among all pages of the program (see sizeHint).
    LazyPage(Step make, Step fill, QString sizeName = QString());

    bool Built() const { return built_; }
    // Builds the page unless it is built.
    void Build();

    // Showing the page builds it first.
    void setVisible(bool visible) override;
    // A page not built yet reports the size hints it had when the page of its name was
    // last built in this run with the same fonts, style and screen resolution, measured
    // before its values were filled in (as a window sizes itself to its pages before it
    // fills them). Without such a record it builds itself to measure them.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QString SizeKey() const;
    void PlaceInFocusOrder();

    Step make_;
    Step fill_;
    QString sizeName_;
    bool built_ = false;
};

// A control array of a window whose pages are built late. Element i lives on page
// PageOf(i) (nullptr: a page the window builds at its open). Indexing an element builds its
// page first, so the window's code and its tests reach every control as if all pages were
// built. A page's `make` sets its elements through Slot; code that must not build a page
// (the fill of the pages built so far, an event filter comparing objects) reads IfBuilt,
// null while the element's page is not built.
template <typename T, std::size_t N>
class PageArray {
public:
    // Elements `first`..`last` live on `page`.
    void SetPage(LazyPage* page, std::size_t first = 0, std::size_t last = N - 1)
    {
        for (std::size_t i = first; i <= last && i < N; ++i)
            pages_[i] = page;
    }
    LazyPage* PageOf(std::size_t i) const { return pages_[i]; }

    T operator[](std::size_t i) const
    {
        if (pages_[i])
            pages_[i]->Build();
        return items_[i];
    }
    T IfBuilt(std::size_t i) const { return items_[i]; }
    T& Slot(std::size_t i) { return items_[i]; }
    static constexpr std::size_t size() { return N; }

    // Every element, their pages built first.
    typename std::array<T, N>::const_iterator begin() const
    {
        for (LazyPage* page : pages_)
            if (page)
                page->Build();
        return items_.cbegin();
    }
    typename std::array<T, N>::const_iterator end() const { return items_.cend(); }

private:
    std::array<T, N> items_{};
    std::array<LazyPage*, N> pages_{};
};

} // namespace v40
