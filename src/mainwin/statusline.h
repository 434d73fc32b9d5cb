#pragma once
// The file names of the status line: after a file was sent to the instrument its short name
// becomes the loaded name kept in the settings file (base/winstate.h) and shows in the
// main window's LabelArr, LabelSty or LabelPrg.
#include <QByteArray>
#include <QString>

namespace v40 {

// The status line shows the first 24 characters of a loaded name.
constexpr int LoadedNameShownLen = 24;

// The file name of a document's DocPath (no folder, no extension), whole: the loaded names
// keep it so, and the Load options compare a window's file with them by this name, so two
// files whose names differ only after their 24th character are never taken for each other.
QString LoadedNameOf(const QByteArray& doc);
// What the status line shows of a loaded name: its first 24 characters.
QString LoadedNameShown(const QString& name);

// An arrangement window's bank was sent: ArrLoadedName and LabelArr (name + ".arr"). A
// converted document (an import) leaves no loaded name: its path names the file it came from.
void LabelArrShow(const QByteArray& doc);
// Its styles were sent: StyLoadedName and LabelSty (name + ".sty").
void LabelStyShow(const QByteArray& doc);
// A program file was sent: PrgLoadedName and LabelPrg (name + "." + ext, "prg" or "pgg").
// A document without a file of its own (DocHasOwnFile) leaves no loaded name.
void LabelPrgShow(const QByteArray& doc, const QString& ext);
// A transfer of that kind failed after some of its data had gone to the output: what the
// instrument holds is not known, so no file counts as loaded (the label shows no name) and
// the next Load option sends its file again.
void LabelArrLost();
void LabelStyLost();
void LabelPrgLost();

} // namespace v40
