#pragma once
// The one check of a path's length where a path enters the program (the open dialog, Save
// As, the recent-file list). Documents, document rows and the settings file keep a path
// without its extension in 238 bytes (UTF-8), so a longer one could only be kept cut, and a
// cut path names another file: it is refused before anything is opened or written.
#include <QString>

namespace v40 {

// The longest path without extension (or folder) the program keeps, in bytes.
constexpr int PathStemMax = 238;

// True when pathNoExt (a path without its extension, or a folder) fits in 238 bytes.
bool PathFits(const QString& pathNoExt);

// PathFits; when it does not fit, shows ErrMsg code 30 ("Path not found") titled `title`.
bool PathCheck(const QString& pathNoExt, const QString& title);

// The path less its last four characters (the dot and a three-letter extension), as every
// document path and file-name variable is made.
QString WithoutExt(const QString& path);

// True when the file-name part of path ends with a dot and a three-character extension, so
// that WithoutExt gives its path without extension.
bool HasThreeLetterExt(const QString& path);

} // namespace v40
