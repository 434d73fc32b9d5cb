#pragma once
// The folder the program works in and the paths of its settings file and built-in files.
// Every file lives in the folder that is current when the program starts (not the folder of
// the executable); Main builds the paths once, before any file is read.
#include <QString>

namespace v40 {

// The folder current at start, without a trailing "/" (the root folder is "").
inline QString ProgFolder;

inline QString SettingsPath;    // "Varudor40.ini", the settings file
inline QString ArrAFile;        // "d40ArrA", factory arrangement bank A
inline QString ArrBFile;        // "d40ArrB", factory arrangement bank B
inline QString PrgBuiltinFile;  // "d40Prg", template program file
inline QString StyBuiltinFile;  // "d40Sty", template style file (one group of empty styles)
inline QString GuideFileIt;     // "Varudor40-GuidaUtente.txt", Italian user guide
inline QString GuideFileEn;     // "Varudor40-UserGuide.txt", English user guide
inline QString NotebookFile;    // "Varudor40-Notebook.txt", the notebook
inline QString MultisampleFile; // "d40Multisample", multisample names (stored scrambled)
inline QString DBArrPath;       // "d40DBArr", the arrangement database

// True from the first step of Main until the main window has been shown.
inline bool StartupBusy = false;
// Set when the start is to end right after StartupLoad (the language dialog was closed).
inline bool QuitNow = false;

// Sets ProgFolder to `folder` (a trailing "/" removed) and builds every path in it.
inline void BuildProgPaths(const QString& folder)
{
    ProgFolder = folder;
    while (ProgFolder.endsWith(QLatin1Char('/')))
        ProgFolder.chop(1);
    const auto in = [](const char* name) { return ProgFolder + QLatin1Char('/') + QLatin1String(name); };
    SettingsPath = in("Varudor40.ini");
    ArrAFile = in("d40ArrA");
    ArrBFile = in("d40ArrB");
    PrgBuiltinFile = in("d40Prg");
    StyBuiltinFile = in("d40Sty");
    GuideFileIt = in("Varudor40-GuidaUtente.txt");
    GuideFileEn = in("Varudor40-UserGuide.txt");
    NotebookFile = in("Varudor40-Notebook.txt");
    MultisampleFile = in("d40Multisample");
    DBArrPath = in("d40DBArr");
}

} // namespace v40
