#pragma once
// The base of every child window of the main window: a sub-window of its multiple-document
// area that keeps a window kind and a document (WinDoc), and offers the main window what it
// reaches on the active child by name: the list and its selection, the enabled state of the
// command buttons (by object name), the command timers the Edit menu starts, the close
// question, and the window's geometry in twips.
//
// Life cycle, as the openers drive it:
//   new + Show()   the first Show runs Form_Load inside FormLoading (the window builds its
//                  document, sets its caption and places itself), raises the window's
//                  open-window counter and shows the window; a later Show only brings it to
//                  the front
//   activation     Form_Activate (default: MainMenuAgg)
//   resize         Form_Resize, not while FormLoading (default: MainMenuAgg)
//   close          Form_QueryUnload may refuse; then Form_Unload, the counter is lowered,
//                  the window is deleted and the menus are refreshed
// The right mouse button on the window's body shows the main window's Edit menu.
#include "files/filesave.h"
#include "mainwin/menuagg.h"
#include "midi/txwait.h"
#include "platform/commandtimer.h"
#include "platform/twips.h"

#include <QByteArray>
#include <QMdiSubWindow>
#include <QRect>
#include <QSize>
#include <functional>
#include <map>
#include <memory>

class QListWidget;

namespace v40 {

// The command timers the Edit menu's relays start (each window has those of its commands).
enum class CmdTimer {
    TimerLoadArr,
    TimerLoadSty,
    TimerLoadStyGrp0,
    TimerLoadStyGrp1,
    TimerLoadStyGrp2,
    TimerLoadStyGrp3,
    TimerLoadPrg,
    TimerEdit,
    TimerShowSty,
    TimerShowPrg,
    TimerAddAll,
    TimerCancella,
    TimerApri,
};
// TimerLoadStyGrp(g) for g = 0..3.
CmdTimer TimerLoadStyGrp(int g);
// The interval every command timer starts with.
constexpr int CmdTimerInterval = 10;

// The open-window counter of a window kind (base/winstate.h), nullptr for the kinds
// counted in none (the arrangement and program editors, and kind 0: a child window without a
// kind, such as the MIDI channel window).
int* OpenWindowCounter(int kind);

class ChildWindow : public QMdiSubWindow, public MenuAggWindow {
    Q_OBJECT
public:
    // Creates the window inside the main window's area, hidden and not loaded yet.
    explicit ChildWindow(int kind);
    ~ChildWindow() override;

    // ---- Document ----
    // The window's document; a window sets it once in Form_Load and then changes it in
    // place (copy, change, store back).
    QByteArray Tag;
    // What the window knows of its files beside its document: the file last written and a
    // companion style file it must never replace (files/filesave.h). The saves of
    // mainwin/windowsave.h read and update it with the document.
    DocFileState Files;
    int Kind() const { return kind_; }
    QByteArray WinDoc() const override { return Tag; }

    // The body the window's controls live in (the sub-window's widget).
    QWidget* Body() const { return body_; }

    // Gives `control`, a control of this window, the keyboard focus when this window is the
    // one the user is in (the main window's active child), and nothing otherwise: a command
    // that ends on a timer's tick or once its data has left never moves the keyboard, nor the
    // front, away from the window the user went on to.
    void FocusIfActive(QWidget* control);

    // ---- Members the main window reads ----
    QListWidget* List1 = nullptr; // the window's list, when it has one
    int ListIndex() const override;
    bool ListSelected(int i) const override;
    QString ListText(int i) const override;
    int ListCount() const;
    bool ButtonEnabled(const QString& name) const override;

    // Geometry in twips, relative to the main window's area. A minimised or maximised window
    // answers with the normal-state place and size it last had.
    int TopTwips() const;
    int LeftTwips() const;
    int HeightTwips() const override;
    int WidthTwips() const override;
    void SetGeometryTwips(int top, int left, int height, int width);
    // The state a document row or layout row takes from a resize: 1 normal, 2 minimised,
    // 0 for a maximised window (the row keeps its state).
    int RowState() const;
    // The state a document row keeps while the main window closes, so the window is
    // reopened at the next start: 2 minimised, else 1 (a maximised window too: the close
    // request has cleared the row, so "unchanged" would drop the window).
    int ClosingRowState() const { return isMinimized() ? 2 : 1; }

    // ---- Command timers ----
    // The window's timer of that command, nullptr when it has none.
    CommandTimer* Timer(CmdTimer id) const;
    // Gives the window a command timer (disabled, 10 ms) running onTick; its tick handler
    // disables it first (or re-arms it for a multi-step transfer).
    CommandTimer& AddTimer(CmdTimer id, std::function<void()> onTick);

    // True while the window fills its controls: change handlers store and send nothing, and
    // Form_Resize is not called.
    bool FormLoading = false;

    // ---- Life cycle ----
    // Loads the window on its first call and shows it; brings it to the front afterwards.
    void Show();
    // Loads and shows the window, as Show's first call does, in the place of `closed`, a
    // window just closed that it stands for (a user window opened again on another file, a
    // style window shown again on its arrangement window's new style block):
    // where that one stood among the windows, in front of or behind others and in the order
    // they were activated in, without taking the activation or the front from the window the
    // user is in. With no active window (or when it was shown already) it does what Show does.
    void ShowInPlaceOf(ChildWindow* closed);
    bool Loaded() const { return loaded_; }
    // True from the moment the window unloads: it no longer counts as the active child.
    bool Unloaded() const { return unloaded_; }
    // Closes the window without asking Form_QueryUnload (the main window's close, once
    // every child has agreed).
    void UnloadNow();
    // Whether the right mouse button shows the Edit menu (true for most kinds).
    bool EditPopup = true;

    // The events, named as the windows' handlers. Defaults do what every child owes the
    // main window; a window that overrides them calls the base where its design says.
    virtual void Form_Load() = 0;
    virtual void Form_Activate();
    virtual void Form_Resize();
    // Asked before the window closes (alone or with the main window): false keeps it open.
    // A window that refuses while the main window closes sets Closing back to false.
    virtual bool Form_QueryUnload() { return true; }
    virtual void Form_Unload() {}

    // ---- Edit > Paste and Cut ----
    // The window's own part of Paste and Cut, which the main window runs once it has checked
    // the lock and, for Cut, copied the selection (mainwin/editmenu.cpp). The windows whose
    // lists take part override them; the default does nothing.
    virtual void ClipPaste() {}
    virtual void ClipCut() {}

    // ---- After a save ----
    // The window's own save left a style block in Tag other than the one it showed
    // (SaveOutcome::styTaken): an arrangement window's save brought its style changes into a
    // companion that changed on disk since, and the styles of the window's that went to other
    // entries are `moved`; a style window holds what its file holds now. The window shows
    // what changed; the default shows the block (StyBlockShow).
    virtual void StyBlockTaken(const std::vector<StyMove>& /*moved*/) { StyBlockShow(); }
    // Tag's style block changed under the window's controls (another window's save changed the
    // style file the window shows, files/filesave.h StyFileFollow): the window shows it. The
    // default does nothing.
    virtual void StyBlockShow() {}

    // ---- Placement ----
    // The natural size of the window in twips, measured from its controls.
    virtual QSize NaturalSizeTwips() const;
    // Where the main window's area puts a new window that has no saved place, in twips (x
    // left, y top): cascaded, as a multiple-document area places new children. With n other
    // windows open it goes n title bars right and down from the corner, or on to the next
    // such place that no open window holds; after as many steps as fit in a third of the
    // area's height it starts again at the corner.
    QPoint NewPlaceTwips() const;
    // Shows a window that has no saved place at NewPlaceTwips, `height` x `width` twips.
    void PlaceNew(int height, int width);
    // Marks a free document row open for a window shown at NewPlaceTwips in its natural
    // size (twips).
    template <typename Row>
    void RowOpenAtNaturalSize(Row& row, QSize natural) const
    {
        const QPoint at = NewPlaceTwips();
        row.State = 1;
        row.Top = ClampToInt16(at.y());
        row.Left = ClampToInt16(at.x());
        row.Height = ClampToInt16(natural.height());
        row.Width = ClampToInt16(natural.width());
    }
    // Stores `natural` as the kind's size in KindSizeTab when the kind has none yet (Width 0
    // or less); returns true when it did.
    bool KindSizeStoreFirst(QSize natural);
    // Sets a size above the kind's size in KindSizeTab back to it (a window can be made
    // smaller, never larger); nothing for a minimised or maximised window.
    void ClampToKindSize();
    // The layout-row rules of the windows that have one (factory lists, tools, editors):
    // open at the new window's place in the natural size the first time the kind is opened
    // (and store it), else at the row's place (at the new window's place in the natural size
    // when the row holds no size); State 1.
    void LayoutLoad();
    // Clamp, then store Height, Width and State in the row (not while FormLoading).
    void LayoutResize();
    // Store Top and Left (and the size when `withSize`); State 0 unless the main window is
    // closing.
    void LayoutUnload(bool withSize = false);

protected:
    // After a command of the window that sent values to the instrument (an editor's field, a
    // button): a System Exclusive failure of that data is shown as soon as the output reports
    // it (looked at every TxDataWait::PollMs while the data leaves), not at the next send.
    void WatchSentData();

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Show, or with `closed` the opening of ShowInPlaceOf.
    void ShowAs(ChildWindow* closed);
    void rememberNormalGeometry();
    void sizeChanged();

    int kind_;
    QWidget* body_ = nullptr;
    QRect normal_;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool skipQuery_ = false;
    std::map<CmdTimer, std::unique_ptr<CommandTimer>> timers_;
    std::unique_ptr<TxDataWait> sentWatch_; // made at the first WatchSentData
};

} // namespace v40
