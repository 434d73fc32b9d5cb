#pragma once
// The recent-file list (RecentFiles, base/winstate.h): its captions in the File menu and
// the adding of a file. The main window registers a hook that shows the list in its menu.
#include <QByteArray>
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
// dropped. The new entry has no geometry yet (all 0): its window opens at its natural size
// until it has been closed once. A path without a known extension, or too long to be kept
// whole (files/pathcheck.h), is not listed.
void RecentFileAdd(const QString& path, int readOnly);

// The recent-file kind of a document window's file: 1 for kind 19, 2 for 23, 3 or 4 for 21
// (by its .pgg flag), 6 for 26; 0 for every other kind.
int RecentFileKindOfDoc(const QByteArray& doc);

// Records the geometry (twips) of a closing document window in the first entry of its file
// (its DocPath and kind); nothing when the file is not listed.
void RecentFileGeomSave(const QByteArray& doc, int top, int left, int height, int width);

// The main window shows the list: called after every change (and to make the separator
// visible when a file is added).
void SetRecentFilesMenuHook(std::function<void()> hook);

} // namespace v40
