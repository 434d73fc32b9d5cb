#pragma once
// The shared working variables of the file routines: the path at hand, and one image buffer
// with its folder and file name per file kind. A reader fills its kind's buffer; the window
// that opens the document copies the buffer into its own document string; a writer puts a
// document's image into the buffer before it writes. FileExt lives in base/pathnames.h,
// MsgTitle in base/messages.h; FileLastError (the errno of the last failed file step) in
// files/fileerrors.h.
#include <QByteArray>
#include <QString>

namespace v40 {

// Full path of the file being opened, read or written (also the folder after a Save As).
inline QString FilePath;

// Arrangement files: the 10528-byte image last read, its folder and name without extension.
inline QByteArray ArrFileBuf;
inline QString ArrFileDir;
inline QString ArrFileName;

// Program files: the 30480-byte image last read, its folder and its file name (with the
// extension when the path had one; cleared after a failed read).
inline QByteArray PrgFileData;
inline QString PrgFileDir;
inline QString PrgFileName;

// Style files: the image last read (or of the template), the template "d40Sty" itself, and
// the name (without ".sty") and folder of the last style file read.
inline QByteArray StyData;
inline QByteArray StyBuiltinBuf;
inline QString StyFileName;
inline QString StyFileDir;

// Global-settings files: the 448-byte image last read, its folder and name.
inline QByteArray GblFileBuf;
inline QString GblFileDir;
inline QString GblFileName;

// Backing-sequence files: the image last read (at most 90000 bytes), its folder and name.
inline QByteArray BsqData;
inline QString BsqFileDir;
inline QString BsqFileName;

// The arrangement database: the 27221-byte image last read.
inline QByteArray DBArrBuf;

} // namespace v40
