#pragma once
// The open dialog behind every Open command of the File menu and File > New Prg:
// FileOpenDlg shows the Open dialog for an open-kind code, works out from the filter left
// selected (under "All files" from the file's extension) which kind of file was chosen,
// refuses a document that is already open and a choice that does not fit the command, reads
// the file with the reader of its kind and leaves the folder, the file name and the
// read-only choice in the shared variables (files/filestate.h, base/winstate.h). It opens
// no window: after result 0 the caller opens the window on the kind's buffer.
#include <QString>

namespace v40 {

// Open-kind codes: the window kind a command opens, or an i30 import.
enum OpenCode : int {
    OpenArr = 19,
    OpenPrg = 21,
    OpenPrgNew = 22, // no dialog: the program template with its records cleared
    OpenSty = 23,
    OpenGbl = 25,
    OpenBsq = 26,
    OpenArrI30 = 36,
    OpenPrgI30 = 37,
    OpenStyI30 = 38,
};

// FileOpenDlg's results.
enum OpenResult : int {
    OpenDone = 0,    // the file is in its kind's buffer, its folder and name are set
    OpenNothing = 1, // cancelled, refused or unreadable (every message has been shown)
    OpenAlready = 2, // already open in a window of its family: the caller shows ErrMsg 16
    OpenMissing = 3, // no such file: the caller shows ErrMsg 27
};

// The filters of the Open dialog, indexes 1..7: arrangements, styles, programs (.prg and
// .pgg), global settings, backing sequences, PCG files, all files.
extern const QString OpenFilterList;
enum OpenFilter : int {
    FilterArr = 1,
    FilterSty = 2,
    FilterPrg = 3,
    FilterGbl = 4,
    FilterBsq = 5,
    FilterPcg = 6,
    FilterAll = 7,
};

// Set by the imports of old i-series files while they open: the arrangement branch reads an
// old arrangement file (ArrOldFileRead), and the program command starts on the PCG filter and
// takes only a PCG file (PcgFileReadI5). An arrangement file window loaded while ImportOldArr
// or ImportI30Arr (set by the i30 arrangement import while it shows its two windows) is on
// marks its document imported: changed and converted, without companion files; so does a
// program file window loaded while ImportPcg (or ImportI30Prg, base/winstate.h) is on.
inline bool ImportOldArr = false;
inline bool ImportI30Arr = false;
inline bool ImportPcg = false;

// The file FileOpenDlg read with its last result 0, as named on disk ("" after File > New
// Prg). The window opened on it remembers it (DocFileState::file), so that its Save writes
// this file again, also where another file differs from it only in the case of its
// extension.
inline QString OpenedFile;

// The filter the dialog starts on for an open-kind code.
int OpenFilterIndexOf(int code);
// The dialog's initial folder for a filter index: LastDir, else LastPrgDir (arrangements,
// styles, backing sequences); LastGblDir, else LastDir (global); LastPrgDir, else the folder
// holding LastDir (programs, PCG); none for all files.
QString OpenInitialFolder(int filterIndex);

// Shows the Open dialog for `code` (see OpenCode) and reads the chosen file; returns an
// OpenResult. MsgTitle is left as "Opening " and the chosen file's name, the title of the
// caller's messages 16 and 27. The i30 imports read with their own readers (files/imports.h)
// into ArrI30Buf and PrgI30Buf; OpenStyI30 reads nothing and only sets LastDir, StyFileDir
// and StyFileName (OpenedFile names the chosen file).
int FileOpenDlg(int code);

// FileOpenDlg for an Open or Import command: true when the file was read (result 0). Results
// 2 and 3 show the command's messages 16 and 27, titled with MsgTitle as the dialog left it;
// result 1 has said all there is.
bool FileOpenDone(int code);

} // namespace v40
