#pragma once
// State of the main window that lives from one run to the next through the settings file:
// the options of the Preferences menu, the place and size of every window kind, the
// open-document rows, the recent files, the last folders of the file dialogs, the names of
// the files last sent to the instrument and the instrument's global block. The settings file
// (mainwin/settingsfile.h) reads these at start and writes them when the main window closes;
// the windows change them in between. The saved MIDI values (devices, thru, mode, channels,
// keyboard bytes) live in midi/midistate.h.
//
// Tables are indexed as the program numbers their rows (window kind 1..38, document row
// 1..9, recent file 1..8); index 0 of every table is unused.
#include "base/pathnames.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace v40 {

// ---- Options (Preferences menu and start-up check states) ----

inline bool ReadOnlyOpt = false;      // files are opened read-only (mnuRdOnly)
inline bool LoadStyNewArrOpt = false; // "Load Style (New Arr)" (mnuCaricaStyNuovoArr)
inline bool LoadStyOpt = false;       // "Load Style" (mnuCaricaSty)
inline bool AutoPrgOpen = false;      // open an arrangement file's program file with it
inline bool LoadPrgOpt = false;       // "Load Program" (mnuCaricaPrg)
inline bool DBArrAutoAdd = false;     // add every opened arrangement file to d40DBArr
inline bool AutoPrgSel = false;       // moving in a program list selects the program
// Start-up check states of mnuVisBarraStato and mnuCaricaArr; once the main window has
// loaded, the menu items hold the state and the window copies it back before it saves.
inline bool StatusBarOpt = true;
inline bool LoadArrOpt = false;

// Row of the Program F/User list remembered with the key P (0..63).
inline int16_t AutoPrgNum = 0;

// Capacity of the arrangement database: record slots, IDs up to this number.
inline int16_t DBArrMax = 999;

// Set by the main window's close request; child windows tell the shutdown from an ordinary
// close by it.
inline bool Closing = false;

// ---- Window kinds ----

constexpr int WinKindCount = 38;       // window kinds 1..38; 1 is the main window
constexpr int WinKindMain = 1;
constexpr int WinKindPerfEditor = 35;  // its size entry is measured again in every run

// Place, size and state of one window kind. State of the main window: 0 normal,
// 1 minimised, 2 maximised; of the other kinds: 0 closed, 1 open, 2 open minimised. Extra is
// the MIDI channel index of the program bank and drum list windows (kinds 4..10).
struct WinLayoutRec {
    int16_t Top = 0;
    int16_t Left = 0;
    int16_t Height = 0;
    int16_t Width = 0;
    uint8_t State = 0;
    uint8_t Extra = 0;
    bool operator==(const WinLayoutRec&) const = default;
};

// The natural size of a window kind (what Window > Enlarge gives); Width 0 = not measured.
struct WinSizeRec {
    int16_t Height = 0;
    int16_t Width = 0;
    bool operator==(const WinSizeRec&) const = default;
};

inline std::array<WinLayoutRec, WinKindCount + 1> WinLayout{};
inline std::array<WinSizeRec, WinKindCount + 1> KindSizeTab{};

// ---- Open-document rows and recent files ----

// A document path without its extension, as the settings file keeps it: 238 bytes (the
// path's own bytes, base/pathnames.h), padded with blanks (PaddedPath). Rows read from the
// file keep the field exactly as stored (a closed row may hold zero bytes); whoever reopens
// or lists a row reads it with DocRowPathBytes or DocRowPathText.
constexpr int DocPathLen = 238;
inline QByteArray BlankDocPath() { return QByteArray(DocPathLen, ' '); }
// A row's path as bytes and as text (the padding removed), and a path as the row's field.
inline QByteArray DocRowPathBytes(const QByteArray& field) { return PaddedPathBytes(field); }
inline QString DocRowPathText(const QByteArray& field) { return PathFromNative(PaddedPathBytes(field)); }
inline QByteArray DocRowPathField(const QString& path) { return PaddedPath(PathToNative(path), DocPathLen); }

// Document states: 0 closed (row free), 1 open, 2 open and minimised.
inline bool DocRowOpen(int state) { return state == 1 || state == 2; }
struct ArrDocRec {
    QByteArray Path = BlankDocPath();
    uint8_t State = 0;
    int16_t Top = 0;
    int16_t Left = 0;
    int16_t Height = 0;
    int16_t Width = 0;
    uint8_t Spare = 0; // carried to and from the settings file, used by nothing else
    int16_t DbId = 0;  // arrangement-database ID of the file; not kept in the settings file
    bool operator==(const ArrDocRec&) const = default;
};

struct PrgDocRec {
    QByteArray Path = BlankDocPath();
    uint8_t Channel = 0; // the window's MIDI channel index 0..15
    uint8_t State = 0;
    int16_t Top = 0;
    int16_t Left = 0;
    int16_t Height = 0;
    int16_t Width = 0;
    uint8_t ReadOnly = 0;
    uint8_t Pgg = 0; // 1 = the file is a .pgg file
    bool operator==(const PrgDocRec&) const = default;
};

struct BsqDocRec {
    QByteArray Path = BlankDocPath();
    uint8_t State = 0;
    int16_t Top = 0;
    int16_t Left = 0;
    int16_t Height = 0;
    int16_t Width = 0;
    uint8_t Spare = 0; // as in ArrDocRec
    bool operator==(const BsqDocRec&) const = default;
};

// Style windows; not kept in the settings file.
struct StyDocRec {
    QByteArray Path = BlankDocPath();
    uint8_t State = 0;
    int16_t Top = 0;
    int16_t Left = 0;
    int16_t Height = 0;
    int16_t Width = 0;
    int16_t ArrLinked = 0; // 1 = opened by Show Styles of an arrangement window
    bool operator==(const StyDocRec&) const = default;
};

// Kind: 1 arr, 2 sty, 3 prg, 4 pgg, 5 gbl, 6 bsq; 0 (or a blank) marks an empty entry and
// the list ends at the first empty entry.
struct RecentFileRec {
    QByteArray Path = BlankDocPath();
    int16_t Height = 0;
    int16_t Width = 0;
    int16_t Top = 0;
    int16_t Left = 0;
    uint8_t Kind = 0;
    uint8_t ReadOnly = 0;
    bool operator==(const RecentFileRec&) const = default;
};

constexpr int DocSlotCount = 8;   // windows 1..8 of each family
constexpr int DocUserSlot = 9;    // the Arrangement User / Program F/User window
constexpr int RecentFileCount = 8;

// Global-settings windows; row 0 is the instrument's own global window. Not kept in the
// settings file.
struct GblDocRec {
    QByteArray Path = BlankDocPath();
    uint8_t State = 0;
    uint8_t ReadOnly = 0;
    bool operator==(const GblDocRec&) const = default;
};

inline std::array<ArrDocRec, 10> ArrDocTab{};     // rows 1..9
inline std::array<PrgDocRec, 17> PrgDocTab{};     // rows 1..16, 1..9 used
inline std::array<StyDocRec, 10> StyDocTab{};     // rows 1..9
inline std::array<BsqDocRec, 9> BsqDocTab{};      // rows 1..8
inline std::array<GblDocRec, 9> GblDocTab{};      // rows 0..8
inline std::array<RecentFileRec, 9> RecentFiles{}; // rows 1..8

// ---- Window numbers (index 1..8; index 0 unused) ----
// Busy marks of the numbered families: 1 = number taken. The new style and new program
// marks double as the window's state (1 open, 2 open minimised); ArrNewTab keeps the state
// of the new arrangement windows beside their busy marks.
inline std::array<int16_t, 9> ArrSlotUsed{};
inline std::array<int16_t, 9> StySlotUsed{};
inline std::array<int16_t, 9> PrgSlotUsed{};
inline std::array<uint8_t, 9> ArrNewUsed{};
inline std::array<uint8_t, 9> StyNewUsed{};
inline std::array<uint8_t, 9> PrgNewUsed{};
inline std::array<uint8_t, 9> ArrNewTab{};
// The path (without extension, UTF-8) a new window of each family was given by Save As;
// empty while it is untitled. The opener of a new window clears it; while the window is
// open (its busy mark set) the already-open checks count it as open for that file.
inline std::array<QByteArray, 9> ArrNewPath{};
inline std::array<QByteArray, 9> StyNewPath{};
inline std::array<QByteArray, 9> PrgNewPath{};

// The number (and kind) of the window being opened, handed from the opener to the window's
// load. A style window is a new one when StyNewSlot is above 0. The factory lists take their
// kind from ArrABBank (2, 3), StyABKind (17, 18) and PrgWinKind (4..10).
inline int ArrSlot = 0;
inline int ArrNewSlot = 0;
inline int StySlot = 0;
inline int StyNewSlot = 0;
inline int PrgSlot = 0;
inline int PrgWinKind = 0; // 21 program file, 22 new program file, 4..10 factory lists
// On while the i30 program import shows the windows it makes: such a program file window
// marks its document changed and converted (its Save goes through Save As), as it does
// while the PCG import shows its window (ImportPcg, files/fileopen.h).
inline bool ImportI30Prg = false;
inline int BsqSlot = 0;
inline int GblSlot = 0;
inline int ArrABBank = 0;
inline int StyABKind = 0;

// Read-only choice of the file being opened (1 = read only): the open dialog's box, or the
// recent-file entry's flag.
inline int OpenReadOnly = 0;

// Open windows per family. Each window adds 1 when it loads and subtracts 1 when it
// unloads; the menu refresh adds them up. The arrangement and program editors count in none.
inline int ArrWinCount = 0;   // kinds 2, 3, 19, 20
inline int StyWinCount = 0;   // kinds 17, 18, 23, 24
inline int PrgWinCount = 0;   // kinds 4..10, 21, 22
inline int GblWinCount = 0;   // kinds 14, 25
inline int BsqWinCount = 0;   // kind 26
inline int OtherWinCount = 0; // kinds 11, 12, 15, 16, 28, 29, 33, 34, 35

// Full paths without extension of the arrangement and program files last loaded into the
// instrument's user memory (the Arrangement User and Program F/User windows show them).
inline QString ArrUserPath;
inline QString PrgUserPath;

// Reopening at start: factory windows queued and reopened so far.
inline int ReopenCount = 0;
inline int ReopenDone = 0;
// True from the main window's load until the start's timer has reopened the arrangement file
// windows. Meanwhile a row of ArrDocTab 1..8 marked open whose number no window holds
// (ArrSlotUsed 0) waits for its window: no other window takes that number or that row.
inline bool ArrRowsAwaitReopen = false;
// Set when an arrangement file window has been opened; its deferred program load clears it.
inline bool ArrOpenBusy = false;

// ---- Clipboard and shared window flags ----

// The copy of Copy and Cut: a whole document with its list selection marked; ClipKind is
// the kind of its source (its first byte).
inline QByteArray ClipData;
inline int ClipKind = 0;
inline bool PrgSelByArr = false;  // an arrangement window is moving the Program F/User list
inline bool SkipListClick = false;
inline bool PrgEditOpen = false;  // the program editor is open
inline bool PerfEditOpen = false; // the performance editor is open

// ---- Folders, loaded names and the instrument's global block ----

// Folders last used by the file dialogs: arrangement, style and backing-sequence files;
// program files; global-settings files (the last one is not kept in the settings file).
inline QString LastDir;
inline QString LastPrgDir;
inline QString LastGblDir;

// Names (without folder and extension) of the arrangement, program and style files last
// loaded into the instrument.
inline QString ArrLoadedName;
inline QString PrgLoadedName;
inline QString StyLoadedName;

// The instrument's global block last sent (448 bytes) and whether one was sent (1), so that
// the settings file keeps it.
constexpr int GblTextLen = 448;
inline QByteArray GblText(GblTextLen, '\0');
inline int16_t GblDataPresent = 0;

} // namespace v40
