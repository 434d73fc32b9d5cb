#pragma once
// The multiple-document main window: its menus in the language of the run, the status line
// Picture1, the refresh of the menus from the active child window (MainMenuAgg), the
// Edit-menu relays, the mode, option and language menus, the reopening of the windows that
// were open at the last exit, and the closing of the program.
//
// Menu items are QActions named as the program names them (mnuApriArr, mnuRecentFile(3),
// mnuDevMIDIOut(0), ...); a menu and its QAction carry the same name. Handlers are public
// and named <item>_Click; the handlers of commands built elsewhere are empty slots here.
#include "platform/commandtimer.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

class QAction;
class QCloseEvent;
class QLabel;
class QMdiArea;
class QMenu;

namespace v40 {

// A file or device name shown in a menu: "&" doubled, so it shows as itself and does not
// mark an access key ("Rock & Roll.arr").
inline QString MenuTextOf(QString name)
{
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

class ChildWindow;
class MidiMenu;
class TxDataWait;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and runs its load (MDIForm_Load); the window registers as the one
    // main window until it is destroyed.
    // Builds the window and runs its load. With LoadLater the load waits for Load(): the start
    // builds the window while the MIDI system opens, and loads it once the devices are known.
    enum LoadWhen { LoadNow, LoadLater };
    explicit frmMain(LoadWhen when = LoadNow);
    void Load() { MDIForm_Load(); }
    ~frmMain() override;

    static frmMain* instance();

    // Shows the window in the state of its layout row (normal, minimised, maximised).
    void Show();

    // ---- Parts other code reaches ----
    QMdiArea* MdiArea = nullptr;
    QMenu* mnuModifica = nullptr; // the Edit menu, also the child windows' pop-up menu
    // The status line and its labels, in the designs' face (Arial 8.25; the program name in
    // 7.5). Label1 shows the status texts whole: a text that a substitution makes too wide
    // is drawn smaller.
    QWidget* Picture1 = nullptr;
    QLabel* LabelNomeAppl = nullptr;
    QLabel* LabelMode = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LabelArr = nullptr;
    QLabel* LabelSty = nullptr;
    QLabel* LabelPrg = nullptr;

    // A menu item by object name (a menu answers with its own action); nullptr when none.
    QAction* Item(const QString& name) const;
    QMenu* Menu(const QString& name) const;
    // The same for the indexed items: Item("mnuRecentFile", 3).
    QAction* Item(const char* name, int index) const;

    // Enables or disables, and captions, an item of the main window when there is one.
    static void SetItemEnabled(const char* name, bool on);
    static void SetItemCaption(const char* name, const QString& caption);

    // The active child window: the area's current sub-window, also while a message box is
    // up; nullptr when no loaded window is open.
    ChildWindow* ActiveChild() const;
    // The open children in the order they were created.
    QList<ChildWindow*> Children() const;
    // Records `child` as the most recently activated child (the area tells it; Show too, as
    // the area activates nothing while the main window is hidden).
    void ChildActivated(ChildWindow* child);
    // Records `child`, opened without being activated in the place of `closed`, as activated
    // when `closed` was (as activated first, when that one never was).
    void ChildTakesPlaceOf(ChildWindow* child, ChildWindow* closed);

    // ---- Menu refresh and status line ----
    void MainMenuAgg();
    void ModeShow();
    // Shows the recent-file rows up to the first free one under mnuSep16.
    void RecentFilesShow();
    // A database made during the run: its editor, update and find commands are offered (the
    // item of a window that is open stays off until that window closes).
    void DBArrMenusShow();

    // ---- Timers (reopening at start and the deferred database update) ----
    // TimerAuto(k) for the factory kinds k = 2..10 (nullptr for another k), TimerArrU(1) and
    // Timer(0). The reopening's ticks wait while an open or import command runs.
    CommandTimer* TimerAuto(int kind) { return kind >= 2 && kind <= 10 ? timerAuto_[kind].get() : nullptr; }
    CommandTimer TimerArrU1;
    CommandTimer Timer0;
    void TimerAuto_Timer(int index);
    void TimerArrU_Timer();
    void Timer_Timer();

    // ---- File menu ----
    // New, open, save and the recent files are in mainwin/filemenu.cpp. A new or open
    // command takes a window number of its family, reads the file (FileOpenDlg), shows the
    // window, lists the file in the recent files and disables its item once the family's
    // last number is taken.
    void mnuNuovoArr_Click();
    void mnuNuovoSty_Click();
    void mnuNuovoPrg_Click();
    void mnuApriArr_Click();
    void mnuApriSty_Click();
    void mnuApriPrg_Click();
    void mnuApriGbl_Click();
    void mnuApriBSQ_Click();
    // File > Import (mainwin/importmenu.cpp): the i30 arrangement and program files open as
    // two windows each (one per bank), the i30 style file is written as three style files
    // beside it that open in style windows, an old i-series arrangement file and the programs
    // of a PCG file open converted in one window each. Nothing is written before a save,
    // except the style files; imported arrangements and programs save through Save As.
    void mnuImportaArri30_Click();
    void mnuImportaStyi30_Click();
    void mnuImportaPrgi30_Click();
    void mnuImportaArri5_Click();
    void mnuImportaPcgi5_Click();
    // Save: Save As for a document never saved or imported, else DocSave of the active child
    // window.
    void mnuSalva_Click();
    // DocSaveAs of the active child window; an imported program file saved under its own
    // name loses its import mark and joins the recent files.
    void mnuSalvaAs_Click();
    // Print > List and Print > Table of the active window (mainwin/printlists.h).
    void mnuStampaLista_Click();
    void mnuStampaTabella_Click();
    // Opens recent file `index` (1..8) again in a window of its family.
    void mnuRecentFile_Click(int index);
    // Closes the active child window (its own close asks and records what it must).
    void mnuChiudi_Click();
    // Closes the main window, which ends the program.
    void mnuExit_Click();

    // ---- Edit menu ----
    // Enlarge: the active window back to its kind's natural size (KindSizeTab).
    void mnuIngrandisci_Click();
    // Cut, Copy and Paste on the active window's list (mainwin/editmenu.cpp): Copy takes the
    // document with its selection as the clipboard copy; Paste and Cut refuse a locked
    // document (message 17) and then run the window's ClipPaste / ClipCut.
    void mnuTaglia_Click();
    void mnuCopia_Click();
    void mnuIncolla_Click();
    // Performance Edit: only on the selected program row of the active program file window
    // (not empty, not a reference); PROGRAM mode, then the performance editor.
    void mnuEditPerf_Click();
    // The find by ID: Window menu enabled, the window shown (its load disables the item).
    void mnuWFindID_Click();
    // The database update runs one tick after the status text shows (Timer(0)).
    void mnuAggArr_Click();
    // The relays: each starts a command timer of the active child window.
    void mnuLoadArr_Click();
    void mnuLoadSty_Click();
    void mnuShowSty_Click();
    void mnuLoadPrg_Click();
    void mnuShowPrg_Click();
    void mnuEdit_Click();
    void mnuCancella_Click();
    void mnuDBArrApri_Click();
    void mnuAddAll_Click();
    // Instrument modes.
    void mnuArrPlay_Click();
    void mnuSongPlay_Click();
    void mnuProgram_Click();
    void mnuBSq_Click();

    // ---- View menu ----
    void mnuArrA_Click();
    void mnuArrB_Click();
    void mnuArrU_Click();
    void mnuStyA_Click();
    void mnuStyB_Click();
    void mnuWProgA_Click();
    void mnuWProgB_Click();
    void mnuWProgC_Click();
    void mnuWProgD_Click();
    void mnuWProgE_Click();
    void mnuPrgU_Click();
    void mnuDrum_Click();
    void mnuPerc_Click();
    void mnuGlobalParam_Click();
    // Filled by the tool windows (message monitor, database editor, keyboard, MIDI
    // channels, notebook, guide, About, cascade).
    // The multisample list (its load disables the item).
    void mnuMultisample_Click();
    // The message monitor: Window menu enabled, View > MIDI Messages disabled while it is
    // open (its unload enables it again).
    void mnuMsgEx_Click();
    // The arrangement database editor (its load disables the item until it closes).
    void mnuWEditDBArr_Click();
    // The on-screen keyboard (one window): its load disables the item until it closes.
    void mnuTastiera_Click();
    // The MIDI channel window: shown, or brought to the front when open.
    void mnuMIDI_Click();
    // The notebook and the About box: shown, or brought to the front when open (their loads
    // disable the items while they are open).
    void mnuBloccoNote_Click();
    // Reads the guide of the language of the run whole and shows the guide viewer; a guide
    // that is missing or cannot be read shows "File not found" titled "Opening " and its
    // name, and no viewer.
    void mnuGuida_Click();
    void mnuInfo_Click();
    // Window > Cascade: the open, not minimised child windows laid out from the top left
    // corner, each 300 twips right and 330 down from the one before and in front of it, in
    // the families' order (mainwin/editmenu.cpp).
    void mnuWCascade_Click();
    // The database option: filled by the arrangement database.
    void mnuAddi40DBArr_Click();
    // The arrangement database's update itself (run by mnuAggArr_Click on the timer tick).
    void DBArrUpdate();

    // ---- Preferences ----
    void mnuCaricaArr_Click();
    void mnuCaricaSty_Click();
    void mnuCaricaStyNuovoArr_Click();
    void mnuCaricaPrg_Click();
    void mnuAutoPrgSel_Click();
    void mnuRdOnly_Click();
    void mnuVisBarraStato_Click();
    void mnuItaliano_Click();
    void mnuInglese_Click();
    void mnuDevMIDIOut_Click(int index);
    void mnuDevMIDIIn_Click(int index);
    void mnuMIDIThru_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildStatusLine();
    void ConnectHandlers();
    void MDIForm_Load();
    bool MDIForm_QueryUnload();
    void MDIForm_Unload();
    void SetMenuCaptionsAndDevices();
    void LanguageChoose(int lang);
    void OptionToggle(const char* name);
    void WindowListShow();
    // After a command of the main window that sent to the instrument (the mode menu): a
    // failure of that data is shown as soon as the output reports it, as a child window's
    // WatchSentData does, not at the next send.
    void WatchSentData();

    // Held by an open or import command of the File menu from its start to its last step.
    // Its dialog and its message boxes run the program's timers, and the start's reopening
    // would change the shared values the command still reads (ArrFileDir, ArrFileName,
    // ArrFileBuf, PrgFileData, the window numbers, the import flags): the reopening's timers
    // tick again until no such command runs.
    class OpenCommandRuns {
    public:
        explicit OpenCommandRuns(frmMain& main) : main_(main) { ++main_.openCommandsRunning_; }
        ~OpenCommandRuns() { --main_.openCommandsRunning_; }
        OpenCommandRuns(const OpenCommandRuns&) = delete;
        OpenCommandRuns& operator=(const OpenCommandRuns&) = delete;

    private:
        frmMain& main_;
    };
    int openCommandsRunning_ = 0;

    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    std::array<std::unique_ptr<CommandTimer>, 11> timerAuto_;
    std::unique_ptr<MidiMenu> midiMenu_;
    std::unique_ptr<TxDataWait> sentWatch_; // made at the first WatchSentData
    QList<QAction*> windowList_;
    QList<QPointer<ChildWindow>> activation_; // most recent first
};

} // namespace v40
