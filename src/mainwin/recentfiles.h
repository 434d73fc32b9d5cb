#pragma once
// The recent-file list (RecentFiles, mainwin/winstate.h): its captions in the File menu and
// the adding of a file. The main window registers a hook that shows the list in its menu.
#include <QString>
#include <functional>

namespace v40 {

// The extension of a recent-file kind (1 arr .. 6 bsq); "" for another kind.
QString RecentFileExt(int kind);

// True when row n (1..8) holds no file (Kind 0 or a blank): the list ends there.
bool RecentFileRowFree(int n);

// The caption of File-menu item n for row n: "&", n, two blanks and the path with its
// extension. A path longer than 35 characters is shortened to the root "/", ".../" and its
// tail (at most 28 characters after a folder separator, or 28 characters then "...").
QString RecentFileCaption(int n);

// Adds a file (full path with its three-letter extension) opened with the read-only choice
// readOnly. A path and kind already listed change nothing; otherwise the file takes the first
// free row, or, when the list is full, row 1 with the other rows moved down and the last one
// dropped. A path without a known extension is not listed.
void RecentFileAdd(const QString& path, int readOnly);

// The main window shows the list: called after every change (and to make the separator
// visible when a file is added).
void SetRecentFilesMenuHook(std::function<void()> hook);

} // namespace v40
