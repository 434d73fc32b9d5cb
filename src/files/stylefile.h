#pragma once
// Style files (.sty) and the template "d40Sty": the reader, the writer and the deletion of a
// companion style file. The block operations are in files/styblock.h.
#include <QByteArray>
#include <QString>

namespace v40 {

// Reads a style file into StyData. A path whose last six characters are "d40Sty" (compared
// case-sensitively) is the template: its first 4928 bytes go to StyBuiltinBuf (header bytes
// 0-6 checked), the names at 224, 1400, 2576 and 3752 become "- empty -" and StyData takes
// a copy. Any other path: the 8 header bytes are checked and StyData becomes the file's
// length with its first 289800 bytes. Either is refused (ErrMsg code 4, buffers unchanged)
// when shorter than 224 bytes or when its length table claims more data than was read; a
// style file above 16 MiB is refused too. Sets MsgTitle, StyFileName (the file name less its
// last four characters) and StyFileDir on every call.
// 0 read, 1 bad file (reported) or file error (reported), 2 missing (nothing shown).
int StyFileRead(const QString& path);

// The image StyFileRead gives for a style file of these bytes (not the template), read
// without a message; empty when the reader would refuse them.
QByteArray StyFileBlockOf(const QByteArray& file);

struct StySaveOutcome {
    int result;       // 0 written, 1 not written (reported)
    QByteArray doc;   // the document as the save trimmed it (StyDocGrpTrim)
    QByteArray image; // the bytes written (StyFileImage); empty when nothing was
};

// The bytes StyFileSave writes for `doc`: the document's lengths without data behind them are
// cleared (StyDocClearUnheld) and it is trimmed in place to the groups in use (StyDocGrpTrim),
// then StyDocUsedLen bytes from its block start, filled with blanks to a multiple of 4.
QByteArray StyFileImage(QByteArray& doc);

// Writes the style block of a style window or arrangement document to its DocPath
// (characters 21..258, trailing blanks removed) with ".sty" (an existing file whose
// extension differs in case is replaced under its own name). StyFileImage makes the bytes
// (lengths without data cleared, the block trimmed to the groups in use), which replace the
// file through a temporary file and a rename. A read-only file is
// refused with ErrMsg code 17. Sets FilePath and MsgTitle.
StySaveOutcome StyFileSave(const QByteArray& doc);

// Deletes the document's companion style file (DocPath with ".sty"); a missing file is no
// error. Returns 0, or 1 with FileLastError set (nothing shown: the caller reports it).
int StyFileDelete(const QByteArray& doc);

// The document path of a document string: characters 21..258, trailing blanks removed.
QString DocPathOf(const QByteArray& doc);

} // namespace v40
