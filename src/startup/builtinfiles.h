#pragma once
// Placeholder images of the built-in files that come with the program. The instrument's
// own factory data is not ours to ship, so the build writes valid empty files in their
// formats (tools/builtingen) and the run command copies them into the working folder,
// never over a file that is already there:
//   d40ArrA, d40ArrB  arrangement-file header and 64 empty arrangements (10528 bytes)
//   d40Prg            program-file header and zeroed programs (30480 bytes)
//   d40Sty            style-file header and four empty styles "- empty -" (4928 bytes)
//   d40Multisample    519 records "000".."518" with blank names, scrambled (7785 bytes)
#include <QByteArray>
#include <QString>
#include <vector>

namespace v40 {

QByteArray BuiltinArrImage();
QByteArray BuiltinPrgImage();
QByteArray BuiltinStyImage();
QByteArray BuiltinMultisampleImage();

struct BuiltinFile {
    QString name;
    QByteArray image;
};
// Every built-in file by its name in the working folder.
std::vector<BuiltinFile> BuiltinFiles();

} // namespace v40
