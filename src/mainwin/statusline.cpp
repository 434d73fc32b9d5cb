#include "mainwin/statusline.h"

#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/stylefile.h"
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
    return FileNameOnly(DocPathOf(doc)).left(LoadedNameLen);
}

void LabelArrShow(const QByteArray& doc)
{
    ArrLoadedName = LoadedNameOf(doc);
    LabelSet(&frmMain::LabelArr, ArrLoadedName + QStringLiteral(".arr"));
}

void LabelStyShow(const QByteArray& doc)
{
    StyLoadedName = LoadedNameOf(doc);
    LabelSet(&frmMain::LabelSty, StyLoadedName + QStringLiteral(".sty"));
}

void LabelPrgShow(const QByteArray& doc, const QString& ext)
{
    PrgLoadedName = LoadedNameOf(doc);
    LabelSet(&frmMain::LabelPrg, PrgLoadedName + QLatin1Char('.') + ext);
}

} // namespace v40
