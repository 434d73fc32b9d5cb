/*
 * Holds the main window's menu tree as one constant table and hands it out read-only, together
 * with the captions and indexed object names that frmMain needs to build it. Rows stand in menu
 * order, and in this table each Menu row comes before every row that names it as its parent, so a
 * builder reading from top to bottom always finds the parent already made. A caption is either a
 * two-language text chosen by textId, a fixed text, or that text followed by a fixed part.
 * Separators carry no name except mnuSep16, the one that code reaches by name.
 */
#include "mainwin/mainmenus.h"

#include "base/messages.h"

namespace v40 {

namespace {

using T = MenuRowType;

// Each row gives, in order, the parent's object name, its own object name, the text id (0 when the
// caption is fixed), the fixed caption or the suffix appended to the text, the shortcut as key
// text, and the row type. The menus mnuMIDIOut and mnuMIDIIn have no rows under them here, and
// mnuBloccoNote is an item placed directly on the menu bar, not a menu.
constexpr MainMenuRow Rows[] = {
    // File
    {"", "mnuFile", 2, "", "", T::Menu},
    {"mnuFile", "mnuNuovoArr", 86, "", "", T::Item},
    {"mnuFile", "mnuNuovoSty", 121, "", "", T::Item},
    {"mnuFile", "mnuNuovoPrg", 87, "", "", T::Item},
    {"mnuFile", "", 0, "", "", T::Separator},
    {"mnuFile", "mnuApriArr", 6, "", "Ctrl+O", T::Item},
    {"mnuFile", "mnuApriSty", 143, "", "", T::Item},
    {"mnuFile", "mnuApriPrg", 85, "", "", T::Item},
    {"mnuFile", "mnuApriGbl", 144, "", "", T::Item},
    {"mnuFile", "mnuApriBSQ", 145, "", "", T::Item},
    {"mnuFile", "", 0, "", "", T::Separator},
    {"mnuFile", "mnuImporta", 125, "", "", T::Menu},
    {"mnuImporta", "mnuImportaArri30", 0, "arr (i30)", "", T::Item},
    {"mnuImporta", "mnuImportaStyi30", 0, "sty (i30)", "", T::Item},
    {"mnuImporta", "mnuImportaPrgi30", 0, "prg (i30)", "", T::Item},
    {"mnuImporta", "", 0, "", "", T::Separator},
    {"mnuImporta", "mnuImportaArri5", 0, "arr (old i-series)", "", T::Item},
    {"mnuImporta", "mnuImportaPcgi5", 0, "pcg (old i-series)", "", T::Item},
    {"mnuFile", "", 0, "", "", T::Separator},
    {"mnuFile", "mnuChiudi", 8, "", "", T::Item},
    {"mnuFile", "", 0, "", "", T::Separator},
    {"mnuFile", "mnuSalva", 54, "", "", T::Item},
    {"mnuFile", "mnuSalvaAs", 75, "", "", T::Item},
    {"mnuFile", "", 0, "", "", T::Separator},
    {"mnuFile", "mnuStampa", 147, "", "", T::Menu},
    {"mnuStampa", "mnuStampaLista", 148, "", "", T::Item},
    {"mnuStampa", "mnuStampaTabella", 149, "", "", T::Item},
    {"mnuFile", "", 0, "", "", T::Separator},
    {"mnuFile", "mnuExit", 7, "", "Ctrl+X", T::Item},
    {"mnuFile", "mnuSep16", 0, "", "", T::Separator},

    // Edit (also the right-button menu of the child windows)
    {"", "mnuModifica", 71, "", "", T::Menu},
    {"mnuModifica", "mnuIngrandisci", 123, "", "", T::Item},
    {"mnuModifica", "", 0, "", "", T::Separator},
    {"mnuModifica", "mnuTaglia", 73, "", "Ctrl+Z", T::Item},
    {"mnuModifica", "mnuCopia", 72, "", "Ctrl+C", T::Item},
    {"mnuModifica", "mnuIncolla", 74, "", "Ctrl+V", T::Item},
    {"mnuModifica", "", 0, "", "", T::Separator},
    {"mnuModifica", "mnuLoadAll", 0, "Load All", "", T::Item},
    {"mnuModifica", "mnuLoadArr", 0, "Load Arrang", "", T::Item},
    {"mnuModifica", "mnuLoadSty", 0, "Load Style", "", T::Item},
    {"mnuModifica", "mnuShowSty", 0, "Show Style", "", T::Item},
    {"mnuModifica", "mnuLoadPrg", 0, "Load Prog", "", T::Item},
    {"mnuModifica", "mnuShowPrg", 0, "Show Prog", "", T::Item},
    {"mnuModifica", "mnuEdit", 0, "Edit", "", T::Item},
    {"mnuModifica", "mnuEditPerf", 0, "Performance Edit", "", T::Item},
    {"mnuModifica", "mnui40DBArr", 0, "+d40DBArr", "", T::Item},
    {"mnuModifica", "", 0, "", "", T::Separator},
    {"mnuModifica", "mnuArrPlay", 0, "ARR PLAY", "", T::Check},
    {"mnuModifica", "mnuSongPlay", 0, "SONG PLAY", "", T::Check},
    {"mnuModifica", "mnuProgram", 0, "PROGRAM", "", T::Check},
    {"mnuModifica", "mnuBSq", 0, "BACK SEQUENCES", "", T::Check},
    {"mnuModifica", "", 0, "", "", T::Separator},
    {"mnuModifica", "mnuCancella", 44, "", "", T::Item},
    {"mnuModifica", "mnuDBArrApri", 51, "", "", T::Item},
    {"mnuModifica", "mnuAddAll", 0, "Add All", "", T::Item},
    {"mnuModifica", "", 0, "", "", T::Separator},
    {"mnuModifica", "mnuWFindID", 38, "", "", T::Item},
    {"mnuModifica", "mnuAggArr", 39, "", "", T::Item},

    // View
    {"", "mnuView", 3, "", "", T::Menu},
    {"mnuView", "mnuArrA", 0, "Arrangement &A", "Ctrl+A", T::Item},
    {"mnuView", "mnuArrB", 0, "Arrangement &B", "Ctrl+B", T::Item},
    {"mnuView", "mnuArrU", 0, "Arrangement User ", "", T::Item},
    {"mnuView", "", 0, "", "", T::Separator},
    {"mnuView", "mnuStyA", 0, "Style A", "", T::Item},
    {"mnuView", "mnuStyB", 0, "Style B", "", T::Item},
    {"mnuView", "", 0, "", "", T::Separator},
    {"mnuView", "mnuWProgA", 0, "&Program A", "", T::Item},
    {"mnuView", "mnuWProgB", 0, "P&rogram B", "", T::Item},
    {"mnuView", "mnuWProgC", 0, "Program &C", "", T::Item},
    {"mnuView", "mnuWProgD", 0, "Program &D", "", T::Item},
    {"mnuView", "mnuWProgE", 0, "Program &E", "", T::Item},
    {"mnuView", "mnuPrgU", 0, "Program F/User ", "", T::Item},
    {"mnuView", "", 0, "", "", T::Separator},
    {"mnuView", "mnuDrum", 0, "Drum", "", T::Item},
    {"mnuView", "mnuPerc", 0, "Percussion", "", T::Item},
    {"mnuView", "", 0, "", "", T::Separator},
    {"mnuView", "mnuMultisample", 0, "Multisample", "", T::Item},
    {"mnuView", "", 0, "", "", T::Separator},
    {"mnuView", "mnuGlobalParam", 0, "Global Parameters", "", T::Item},
    {"mnuView", "", 0, "", "", T::Separator},
    {"mnuView", "mnuMsgEx", 108, "", "", T::Item},
    {"mnuView", "", 0, "", "", T::Separator},
    {"mnuView", "mnuWEditDBArr", 0, "d40DBArr", "", T::Item},
    {"mnuView", "", 0, "", "", T::Separator},
    {"mnuView", "mnuTastiera", 106, "", "", T::Item},

    // Preferences
    {"", "mnuPreferenze", 62, "", "", T::Menu},
    {"mnuPreferenze", "mnuLingua", 63, "", "", T::Menu},
    {"mnuLingua", "mnuItaliano", 64, "", "", T::Check},
    {"mnuLingua", "mnuInglese", 65, "", "", T::Check},
    {"mnuPreferenze", "", 0, "", "", T::Separator},
    {"mnuPreferenze", "mnuMIDIOut", 151, "", "", T::Menu},
    {"mnuPreferenze", "mnuMIDIIn", 152, "", "", T::Menu},
    {"mnuPreferenze", "mnuMIDIThru", 0, "MIDI Thru", "", T::Check},
    {"mnuPreferenze", "mnuMIDI", 138, "", "", T::Item},
    {"mnuPreferenze", "", 0, "", "", T::Separator},
    {"mnuPreferenze", "mnuCaricaArr", 102, "", "", T::Check},
    {"mnuPreferenze", "mnuCaricaSty", 68, "", "", T::Check},
    {"mnuPreferenze", "mnuCaricaStyNuovoArr", 107, "", "", T::Check},
    {"mnuPreferenze", "mnuCaricaPrg", 70, "", "", T::Check},
    {"mnuPreferenze", "", 0, "", "", T::Separator},
    {"mnuPreferenze", "mnuAutoPrgSel", 150, "", "", T::Check},
    {"mnuPreferenze", "", 0, "", "", T::Separator},
    {"mnuPreferenze", "mnuRdOnly", 90, "", "", T::Check},
    {"mnuPreferenze", "", 0, "", "", T::Separator},
    {"mnuPreferenze", "mnuVisBarraStato", 103, "", "", T::Check},
    {"mnuPreferenze", "", 0, "", "", T::Separator},
    {"mnuPreferenze", "mnuAddi40DBArr", 95, "", "", T::Check},

    // The notebook command, the window list and help
    {"", "mnuBloccoNote", 128, "", "", T::Item},
    {"", "mnuWindow", 4, "", "", T::Menu},
    {"mnuWindow", "mnuWCascade", 9, "", "", T::Item},
    {"", "mnuHelp", 0, "&?", "", T::Menu},
    {"mnuHelp", "mnuGuida", 47, "", "", T::Item},
    {"mnuHelp", "", 0, "", "", T::Separator},
    {"mnuHelp", "mnuInfo", 30, "Varudor40", "", T::Item},
};

} // namespace

// The span views the static table, so it stays valid for the whole run, always covers every row,
// and gives callers no way to change a row.
std::span<const MainMenuRow> MainMenuRows()
{
    return Rows;
}

QString MainMenuCaption(const MainMenuRow& row)
{
    // A row with textId 0 shows its fixed text alone, decoded as UTF-8; an empty fixed text gives
    // an empty caption.
    if (row.textId == 0)
        return QString::fromUtf8(row.fixed);
    // Otherwise the language text comes first and the fixed part is appended to it. For mnuInfo
    // this gives text 30 followed by "Varudor40"; a row whose fixed part is "" keeps the language
    // text unchanged.
    return LangText(row.textId) + QString::fromUtf8(row.fixed);
}

QString IndexedMenuName(const char* name, int index)
{
    // Builds "name(index)" with the index written in decimal and no padding: ("mnuDevMIDIOut", 0)
    // gives "mnuDevMIDIOut(0)" and ("mnuRecentFile", 8) gives "mnuRecentFile(8)". The name is read
    // as Latin-1, which matches the plain ASCII names used in the table.
    return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

} // namespace v40
