#include "mainwin/statusline.h"

#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/stylefile.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"

#include <QLabel>

namespace v40 {

namespace {

void LabelSet(QLabel* frmMain::*label, const QString& text)
{
    if (frmMain* main = frmMain::instance())
        (main->*label)->setText(text);
}

} // namespace

QString LoadedNameOf(const QByteArray& doc)
{
    return FileNameOnly(DocPathOf(doc));
}

QString LoadedNameShown(const QString& name)
{
    return name.left(LoadedNameShownLen);
}

namespace {

// The name a sent document leaves as loaded. A converted one names the file it came from
// (the two windows of an i30 import name the same one): no file holds what was sent, so
// none counts as loaded and every window's Load option sends its own file again.
QString SentName(const QByteArray& doc)
{
    return DocByte(doc, HdrDocConverted) == 0 ? LoadedNameOf(doc) : QString();
}

} // namespace

void LabelArrShow(const QByteArray& doc)
{
    ArrLoadedName = SentName(doc);
    LabelSet(&frmMain::LabelArr, LoadedNameShown(LoadedNameOf(doc)) + QStringLiteral(".arr"));
}

void LabelStyShow(const QByteArray& doc)
{
    StyLoadedName = LoadedNameOf(doc);
    LabelSet(&frmMain::LabelSty, LoadedNameShown(StyLoadedName) + QStringLiteral(".sty"));
}

void LabelPrgShow(const QByteArray& doc, const QString& ext)
{
    // A new file never saved has no name either.
    PrgLoadedName = DocHasOwnFile(doc) ? LoadedNameOf(doc) : QString();
    LabelSet(&frmMain::LabelPrg, LoadedNameShown(LoadedNameOf(doc)) + QLatin1Char('.') + ext);
}

void LabelArrLost()
{
    ArrLoadedName.clear();
    LabelSet(&frmMain::LabelArr, QStringLiteral(".arr"));
}

void LabelStyLost()
{
    StyLoadedName.clear();
    LabelSet(&frmMain::LabelSty, QStringLiteral(".sty"));
}

void LabelPrgLost()
{
    PrgLoadedName.clear();
    LabelSet(&frmMain::LabelPrg, QStringLiteral(".prg"));
}

} // namespace v40
