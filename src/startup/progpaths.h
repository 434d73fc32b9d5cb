#pragma once
// The program folder and the paths of every file the program keeps there (the settings file,
// the built-in data files, the guides and the notebook), built once at start from the folder
// that is current then, plus the two start-up flags that other modules read.
#include <QString>

namespace v40 {

inline QString ProgFolder;
inline QString SettingsPath;
inline QString ArrAFile;
inline QString ArrBFile;
inline QString PrgBuiltinFile;
inline QString StyBuiltinFile;
inline QString GuideFileIt;
inline QString GuideFileEn;
inline QString NotebookFile;
inline QString MultisampleFile;
inline QString DBArrPath;

// True from the first step of the start until the main window has been shown.
inline bool StartupBusy = false;
// Set during the start when the program is to end at once.
inline bool QuitNow = false;

// Sets ProgFolder to `folder` and every path above to ProgFolder + "/" + its fixed name.
void BuildProgPaths(const QString& folder);

} // namespace v40
