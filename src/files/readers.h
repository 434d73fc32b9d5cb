#pragma once
// The readers of the fixed-layout instrument files. Each sets MsgTitle to "Opening " (text
// 111) and the file name, reads the file without ever creating it, checks its length and
// header, and on success fills its kind's buffer (files/filestate.h). A missing or empty
// file is left as it is and gives the "missing" result without a message; a wrong length or
// header shows one message and leaves the buffer as it was; file errors are reported by
// FileErrReport. The numbers they return are those their callers compare (files/filemagic.h).
// The style file reader and writer are in files/stylefile.h.
#include <QByteArray>
#include <QString>

namespace v40 {

// Arrangement file: exactly 10528 bytes, bytes 0-6 "KORG" 4D 00 03 (the flag byte is not
// compared). 0 read into ArrFileBuf, 1 file error, 2 bad (ErrMsg code 4), 3 missing.
int ArrFileRead(const QString& path);

// Program file of either tag: exactly 30480 bytes, bytes 0-6 "KORG" or "KPGG" then 4D 00 00.
// 0 read into PrgFileData, 1 file error, 2 bad (ErrMsg code 32), 3 missing; PrgFileName is
// cleared on 2 and 3.
int PrgFileRead(const QString& path);

// Program file by name. A path ending in .prg (any case) must carry "KORG" (result 0), one
// ending in .pgg "KPGG" (result 4). Any other path is a name without extension and is read
// as PrgFileOpenByStem does. Sets PrgFileDir, PrgFileName (the file name without its last
// extension: "Live.prg.prg" gives "Live.prg") and FileExt ("prg" or "pgg"). 0 / 4 read into
// PrgFileData, 1 file error, 2 bad (ErrMsg code 32, PrgFileName cleared), 3 missing.
int PrgFileOpenByName(const QString& path);
// The program file of a document path (a path without extension, taken whole even when it
// ends in ".prg" or ".pgg"): pathNoExt.prg is tried and, when it does not exist (or is
// empty), pathNoExt.pgg; the extension is looked up in any case. PrgFileName is the file
// name of pathNoExt. Results and the other variables as PrgFileOpenByName.
int PrgFileOpenByStem(const QString& pathNoExt);

// "pgg" when a program slot of a program window's document (slot k at position
// 319 + 172k) starts with the byte 01, else "prg".
QString PrgOrPgg(const QByteArray& doc);

// Global-settings file: exactly 448 bytes, bytes 0-7 "KORG" 4D 00 06 01.
// 0 read into GblFileBuf, 1 file error, 2 bad (ErrMsg code 4), 3 missing.
int GblFileRead(const QString& path);

// Backing-sequence file: 2338 to 90000 bytes, bytes 0-6 "KORG" 4D xx 05 (the version byte is
// not compared and becomes 00 in the image). 0 read into BsqData, 1 bad (ErrMsg code 4) or
// file error, 2 missing.
int BsqFileRead(const QString& path);

// The arrangement database DBArrPath: exactly 27221 bytes starting "d40DBArr".
// 0 read into DBArrBuf, 1 missing (ErrMsg code 6), 2 wrong length or magic (ErrMsg code 7)
// or a file error (reported by FileErrReport). While StartupBusy is set nothing is shown.
int DBArrFileRead();

// The title of the messages about opening a file: text 111 followed by the file name.
QString OpeningTitle(const QString& path);

} // namespace v40
