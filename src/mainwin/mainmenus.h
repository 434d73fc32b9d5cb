#pragma once
// The main window's menu tree as data: every menu and item with its object name, its
// caption (a two-language text id, or a fixed text), its shortcut and whether it carries a
// check mark, in menu order. frmMain builds its menu bar from it; the indexed items
// (mnuRecentFile(1..8), mnuDevMIDIOut(0..19), mnuDevMIDIIn(0..19)) and the list of open
// windows under mnuWindow are added by frmMain itself.
#include <QString>
#include <span>

namespace v40 {

enum class MenuRowType {
    Menu,      // a menu or submenu
    Item,      // a command
    Check,     // a command with a check mark
    Separator, // a line (named only when code reaches it)
};

struct MainMenuRow {
    const char* parent = nullptr; // "" for the menu bar
    const char* name = nullptr;   // object name ("" for an unnamed separator)
    int textId;         // two-language text, 0 when the caption is fixed
    const char* fixed = nullptr;  // the fixed caption (or what follows the text, for mnuInfo)
    const char* shortcut = nullptr;
    MenuRowType type;
};

std::span<const MainMenuRow> MainMenuRows();

// The caption of a row in the language of the run.
QString MainMenuCaption(const MainMenuRow& row);

// Object names of the indexed items: "mnuRecentFile(3)", "mnuDevMIDIOut(0)", ...
QString IndexedMenuName(const char* name, int index);

} // namespace v40
