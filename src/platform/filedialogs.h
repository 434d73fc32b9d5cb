#pragma once
// The file-dialog layer: every Open and Save As dialog of the program goes through the one
// installed FileDialogs object. Callers describe the dialog with the classic filter string
// ("Text|*.ext|Text|*.a;*.b|") and 1-based filter indexes, and get back the chosen path, the
// filter left selected and, for Open, the "open read-only" box. The program installs the Qt
// implementation; tests install test::ScriptedFileDialogs, which answers from a script.
#include <QString>
#include <QStringList>
#include <vector>

namespace v40 {

// One entry of a filter list: the text shown and its patterns ("*.prg", "*.pgg").
struct FileFilter {
    QString text;
    QStringList patterns;

    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

// The entries of a classic filter string, in order (entry i has filter index i + 1): text and
// pattern fields alternate between "|"; patterns within a field are separated by ";". Blanks
// around texts and patterns are dropped; an empty field at the end (the closing "|") and a
// text without a pattern field are ignored.
std::vector<FileFilter> ParseFileFilters(const QString& filterList);

// True when the filter lets every file through ("*.*" or "*").
bool IsAllFilesFilter(const FileFilter& filter);

// The Qt name filter of an entry, "text (pattern pattern)": the text stays as written (the
// dialog hides the part in brackets that Qt adds), and "*.*", meant as "every file", becomes
// "*", so names without a dot are listed too.
QString QtNameFilter(const FileFilter& filter);

// The name a Save dialog returns for `path`: when its file name has no extension and the
// chosen filter is not the all-files one, an extension is added: the chosen filter's own
// (its first "*.ext" pattern), else `defaultExtension` (without the dot). `chosen` may be
// nullptr (a dialog without filters). An empty `defaultExtension` and a filter without an
// extension of its own add nothing.
QString WithDefaultExtension(const QString& path, const QString& defaultExtension, const FileFilter* chosen);

// The question Save asks before an existing file is replaced: "<file name> already
// exists.\nDo you want to replace it?" (the toolkit's own text, in its language) with Yes and
// No (No the default), titled `title`, through the message-box layer. True for Yes.
bool ConfirmReplace(const QString& title, const QString& path);

// The path a Qt file dialog returned, as the program keeps it (base/pathnames.h). Qt shows
// each byte of a name that is not UTF-8 as U+FFFD; every such part of an absolute path that
// exists under one name of its folder is given back that name. Other paths are kept.
QString PathFromDialog(const QString& shown);

// What both dialogs are given.
struct FileDialogRequest {
    QString title;          // empty: the toolkit's "Open" / "Save As"
    QString filters;        // the classic filter string, see ParseFileFilters
    int filterIndex = 1;    // 1-based filter selected at start (out of range: the first)
    QString initialFolder;  // empty or missing: the current folder
    QString fileName;       // proposed name; a full path also sets the folder
};

struct OpenRequest : FileDialogRequest {
    bool readOnly = false;  // the "open read-only" box starts ticked
};

struct SaveRequest : FileDialogRequest {
    QString defaultExtension;     // without the dot ("arr"); see WithDefaultExtension
    bool overwritePrompt = false; // ask before an existing file is chosen
    bool pathMustExist = false;   // refuse a name in a folder that does not exist
    bool hideReadOnly = false;    // no read-only box (otherwise the box is shown, unticked)
};

struct FileDialogResult {
    bool accepted = false; // false: cancelled
    QString path;          // the chosen file, absolute, "/" separators; "" when cancelled
    int filterIndex = 0;   // 1-based filter selected when the dialog closed, also on cancel;
                           // 0 for a dialog without filters
    bool readOnly = false; // the read-only box when the dialog closed (false where none)
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Shows a modal Open dialog.
    virtual FileDialogResult open(const OpenRequest& request) = 0;
    // Shows a modal Save As dialog.
    virtual FileDialogResult save(const SaveRequest& request) = 0;
};

// Qt's own (non-native) QFileDialog, so the read-only box can be added to it. The overwrite
// and path questions of Save go through the message-box layer. Cancel is a result, not an
// error. The first dialog of a run is wide enough for the list's columns; every later one
// opens in the size the user left the one before in.
class QtFileDialogs : public FileDialogs {
public:
    FileDialogResult open(const OpenRequest& request) override;
    FileDialogResult save(const SaveRequest& request) override;

    // Object name of the read-only box inside the dialog.
    static constexpr const char* ReadOnlyBoxName = "readOnlyBox";
};

// The captions of the read-only box of the Open and of the Save As dialog. The layer knows
// no language: the program sets the captions of its language at start, as it does those of
// the boxes' buttons (the rest of the dialogs is the toolkit's own text).
struct ReadOnlyBoxTexts {
    QString open = QStringLiteral("Open as read-only");
    QString save = QStringLiteral("Read-only");
};
void setReadOnlyBoxTexts(const ReadOnlyBoxTexts& texts);
const ReadOnlyBoxTexts& readOnlyBoxTexts();

// The installed implementation (the Qt one unless another was installed).
FileDialogs& fileDialogs();
// Installs `dialogs` (not owned); nullptr goes back to the Qt implementation.
void setFileDialogs(FileDialogs* dialogs);

} // namespace v40
