// Paste and Cut on the program file and new program windows (frmPrgUN): the pure paste or
// cut of programs/prgclip.h on the window's document and list, then its rows, caption and
// "Load Prog".
#include "base/messages.h"
#include "base/winstate.h"
#include "files/windoc.h"
#include "mainwin/frmmain.h"
#include "programs/frmprgun.h"
#include "programs/prgclip.h"

#include <QListWidget>
#include <QPushButton>

namespace v40 {

namespace {

void PrgClipShow(frmPrgUN& w, const PrgEditResult& r)
{
    for (const auto& [row, text] : r.rows)
        if (QListWidgetItem* item = w.List1->item(row))
            item->setText(QString::fromLatin1(text));
    for (const ClipMessage& m : r.messages)
        ErrMsg(m.code, m.title);
    if (r.loadPrg >= 0)
        w.CommLoad->setEnabled(r.loadPrg == 1);
    w.Tag = r.doc;
    w.setWindowTitle(WinCaptionMake(w.Tag));
    if (frmMain* main = frmMain::instance())
        main->MainMenuAgg();
}

} // namespace

void frmPrgUN::ClipPaste()
{
    PrgClipShow(*this, PrgPaste(ClipData, Tag, ClipListOf(*this)));
}

void frmPrgUN::ClipCut()
{
    PrgClipShow(*this, PrgCut(Tag));
}

} // namespace v40
