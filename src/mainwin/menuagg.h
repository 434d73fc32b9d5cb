#pragma once
// The menu refresh (MainMenuAgg) as a decision without windows: from the active child window
// as the refresh sees it (its document, size, list and command buttons), the open-window
// counters, the Read Only option, the clipboard copy and the performance editor's state, it
// computes the Enabled state of every File, Edit and Window menu item it handles. The main
// window applies the result to its menu actions (frmMain::MainMenuAgg).
#include <QByteArray>
#include <QString>
#include <array>

namespace v40 {

// The items the refresh sets; their names are the menu items' object names.
enum class AggItem : int {
    mnuChiudi, mnuSalva, mnuSalvaAs, mnuStampa, mnuStampaLista, mnuStampaTabella,
    mnuIngrandisci, mnuTaglia, mnuCopia, mnuIncolla, mnuLoadAll, mnuLoadArr, mnuLoadSty,
    mnuShowSty, mnuLoadPrg, mnuShowPrg, mnuEdit, mnuEditPerf, mnui40DBArr, mnuCancella,
    mnuDBArrApri, mnuAddAll, mnuWindow,
    Count
};
constexpr int AggItemCount = static_cast<int>(AggItem::Count);
const char* AggItemName(AggItem item);

// The active child window as the refresh reads it. Child windows implement it; tests use a
// plain object.
class MenuAggWindow {
public:
    virtual ~MenuAggWindow() = default;
    virtual QByteArray WinDoc() const = 0;
    // Outer size in twips.
    virtual int HeightTwips() const = 0;
    virtual int WidthTwips() const = 0;
    // The list: current row (-1 none), whether row i is selected, its text.
    virtual int ListIndex() const = 0;
    virtual bool ListSelected(int i) const = 0;
    virtual QString ListText(int i) const = 0;
    // Enabled state of the command button of that object name; false when there is none.
    virtual bool ButtonEnabled(const QString& name) const = 0;
};

struct MenuAggResult {
    std::array<bool, AggItemCount> enabled{};
    int clipKind = 0; // ClipKind after the refresh (the first byte of ClipData when it is set)
    bool operator[](AggItem item) const { return enabled[static_cast<int>(item)]; }
};

// The refresh while the main window is not closing. Reads the open-window counters,
// KindSizeTab, ClipData, ClipKind and PerfEditOpen (base/winstate.h). `active` is the
// active child window, nullptr when there is none; readOnlyTicked is the check mark of
// Preferences > Read only file.
MenuAggResult MainMenuAggDecide(const MenuAggWindow* active, bool readOnlyTicked);

// The style group that Edit > Load Style sends from a style window whose list row is
// `listIndex` (-1 for none): rows 0..4 group 0, 5..9 group 1, 10..14 group 2, 15.. group 3.
int LoadStyGroupOf(int listIndex);

// Object name of the style group button g (0..3) of a style window: "CommLoadStyGrp(g)".
QString StyGroupButtonName(int g);

} // namespace v40
