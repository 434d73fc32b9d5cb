/*
 * Loads the program edit buffer from a program file window's document, writes it back, and passes
 * calls on to the editors' registered operations. PrgEditBufLoad copies a record, appends its edit
 * context and notes the loaded values in PerfOrigValues. PrgEditStore finds the source window
 * again by the kind and number kept in the buffer. PrgEditRowChange sets the order of pick end,
 * keep-changes question, load and fill for whichever editor is open. Each forwarding function
 * checks its std::function first, so an editor that registered nothing costs nothing.
 */
#include "programs/prgedit.h"

#include "base/messages.h"
#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "mainwin/childwindow.h"
#include "mainwin/openers.h"
#include "midi/midimodes.h"
#include "platform/bytes.h"
#include "programs/prglist.h"

#include <QListWidget>

namespace v40 {

namespace {

constexpr int ErrReadOnly = 17;
constexpr int KeepProgramQuestion = 4;
constexpr int AnswerYes = 6;
// Positions 178..417 of the buffer: 417 - 178 + 1 = 240 bytes for the file name.
constexpr int FileNameRoom = PrgEditBufLen - PrgEditBufFileNamePos + 1;
constexpr int NameLen = 16;
// The row keeps its label and mark column ("11  ", "12 *") before the name.
constexpr int RowHeadLen = 4;

int bufByte(int pos)
{
    return DocByte(PrgEditBuf, pos);
}

// The open program file window of a kind and number, nullptr when there is none.
ChildWindow* SourceWindow(int kind, int winNo)
{
    if (kind == WinPrgFile && winNo >= 1 && winNo <= DocUserSlot)
        return ChildOpen(FrmPrgUNInst[winNo]) ? FrmPrgUNInst[winNo].data() : nullptr;
    if (kind == WinPrgNew && winNo >= 1 && winNo <= DocSlotCount)
        return ChildOpen(FrmPrgNewInst[winNo]) ? FrmPrgNewInst[winNo].data() : nullptr;
    return nullptr;
}

// The keep-changes question titled `title`; Yes stores the buffer back.
void KeepQuestion(const QString& title)
{
    if (PrgEditChanged && MsgYesNo(KeepProgramQuestion, title) == AnswerYes)
        PrgEditStore();
}

} // namespace

void PrgEditBufLoad(const QByteArray& doc, int n)
{
    if (n < 0 || n >= PrgRecordCount)
        return;
    QByteArray buf = PrgRecordOf(doc, n, DocBodyPos).bytes();
    // The 172 record bytes are followed by blanks up to 417, so the context positions below exist
    // before they are written.
    buf += QByteArray(PrgEditBufLen - buf.size(), ' ');
    for (int slot = 0; slot < PerfSlotCount; ++slot)
        for (int osc = 0; osc < 2; ++osc)
            PerfOrigValues[slot][osc] = DocByte(buf, PerfOrigByte[slot][osc] + 1);
    const QByteArray path = DocPathBytes(doc);
    // Only the part after the last '/' is kept (the whole path when there is none), padded to the
    // 240 bytes.
    bytes::putBytes(buf, PrgEditBufFileNamePos, PaddedPath(path.mid(path.lastIndexOf('/') + 1), FileNameRoom));
    DocSetByte(buf, PrgEditBufKindPos, DocByte(doc, HdrWinKind));
    DocSetByte(buf, PrgEditBufIndexPos, n);
    DocSetByte(buf, PrgEditBufWinNoPos, DocByte(doc, HdrWinNo));
    DocSetByte(buf, PrgEditBufPggPos, DocByte(doc, HdrPrgIsPgg));
    // The buffer is replaced only once it is complete, so the refresh below reads the new program
    // with its context.
    PrgEditBuf = buf;
    if (PerfEditOpen)
        PerfRowsRefresh();
}

bool PrgEditBufIsFrom(int kind, int winNo)
{
    // Only kind and window number are compared, not the record index.
    return bufByte(PrgEditBufKindPos) == kind && bufByte(PrgEditBufWinNoPos) == winNo;
}

QString PrgEditFileName()
{
    return PrgEditFileNameOf(PrgEditBuf);
}

QString PrgEditFileExt()
{
    return PrgEditFileExtOf(PrgEditBuf);
}

QString PrgEditFileNameOf(const QByteArray& buf)
{
    const QByteArray name = PaddedPathBytes(bytes::mid(buf, PrgEditBufFileNamePos, FileNameRoom));
    return PathForDisplay(PathFromNative(name)).left(PrgEditCaptionNameLen);
}

QString PrgEditFileExtOf(const QByteArray& buf)
{
    // Only 0 gives "prg"; any other byte gives "pgg".
    return DocByte(buf, PrgEditBufPggPos) == 0 ? QStringLiteral("prg") : QStringLiteral("pgg");
}

int PrgEditStore()
{
    const int n = bufByte(PrgEditBufIndexPos);
    ChildWindow* window = SourceWindow(bufByte(PrgEditBufKindPos), bufByte(PrgEditBufWinNoPos));
    // The buffer may name a window that has closed since (or was never loaded): nothing to
    // store into.
    if (!window || n >= PrgRecordCount)
        return 1;
    // A copy of the document is changed and assigned back to the window at the end; on the
    // read-only path the window keeps its document untouched.
    QByteArray tag = window->Tag;
    if (DocByte(tag, HdrReadOnly) == 1) {
        ErrMsg(ErrReadOnly, PrgEditOpen ? PrgEditCaption() : PerfEditCaption());
        return 1;
    }
    // Only the first 172 bytes go back, leaving out the edit context.
    const PrgRecord record(PrgEditBuf.left(PrgRecord::Size));
    PrgRecordStore(tag, n, record, DocBodyPos);
    DocSetByte(tag, HdrPrgModified, 1);
    window->Tag = tag;
    PrgEditChanged = false;
    // The list may be missing or shorter than n. The row keeps its first four characters (label
    // and mark), and the name is cut at its first zero byte.
    if (window->List1 && n < window->List1->count()) {
        QListWidgetItem* row = window->List1->item(n);
        const QByteArray head = row->text().toLatin1().left(RowHeadLen);
        row->setText(QString::fromLatin1(head + bytes::untilZero(record.name())));
    }
    return 0;
}

void PrgEditRowChange(const QByteArray& doc, int n)
{
    if (PrgEditOpen) {
        // The multisample pick ends before the question, so no box stays armed across the program
        // change.
        PrgEditPickEnd();
        KeepQuestion(PrgEditCaption());
        // Cleared after the question whatever the answer, so a No discards the changes before the
        // load.
        PrgEditChanged = false;
        PrgEditBufLoad(doc, n);
        PrgEditFill();
        if (PerfEditOpen)
            PerfEditCaptionShow();
    } else if (PerfEditOpen) {
        KeepQuestion(PerfEditCaption());
        PrgEditChanged = false;
        PrgEditBufLoad(doc, n);
        PerfEditCaptionShow();
    } else {
        // With no editor open, PrgEditChanged is left as it is and nothing is asked.
        PrgEditBufLoad(doc, n);
    }
}

void PrgEditOscSelect(int osc)
{
    // Any value other than 2 selects oscillator 1.
    CurOsc = osc == 2 ? 2 : 1;
    if (PrgEditOpen && PrgEditor.oscShow)
        PrgEditor.oscShow(CurOsc);
    // Parameter (2, 0) is sent as 0 for oscillator 1 and 1 for oscillator 2.
    TxPrgParam(2, 0, CurOsc - 1);
}

// ---- The editors' operations ----

void PrgEditShow()
{
    if (PrgEditor.show)
        PrgEditor.show();
}

void PrgEditFill()
{
    if (PrgEditor.fill)
        PrgEditor.fill();
}

void PrgEditPickEnd()
{
    if (PrgEditor.pickEnd)
        PrgEditor.pickEnd();
}

QString PrgEditCaption()
{
    return PrgEditor.caption ? PrgEditor.caption() : QString();
}

bool PrgEditClose()
{
    return PrgEditor.close ? PrgEditor.close() : true;
}

void MsListShow()
{
    if (MsList.show)
        MsList.show();
}

void MsListPreselect()
{
    if (MsList.preselect)
        MsList.preselect();
}

void PrgEditMsPick(int entry)
{
    if (PrgEditOpen && PrgEditor.msPick)
        PrgEditor.msPick(entry);
}

int PrgEditMsNumber(int k)
{
    return PrgEditOpen && PrgEditor.msNumber ? PrgEditor.msNumber(k) : -1;
}

void PrgEditSliderSet(PrgEditSlider which, int index, int value)
{
    if (PrgEditOpen && PrgEditor.sliderSet)
        PrgEditor.sliderSet(which, index, value);
}

void PerfRowsRefresh()
{
    if (PerfEditor.rowsRefresh)
        PerfEditor.rowsRefresh();
}

QString PerfEditCaption()
{
    return PerfEditor.caption ? PerfEditor.caption() : QString();
}

bool PerfEditClose()
{
    return PerfEditor.close ? PerfEditor.close() : true;
}

QString PerfEditCaptionOf()
{
    // The program name is the record's first 16 bytes, cut at the first zero byte.
    const QByteArray name = bytes::untilZero(PrgEditBuf.left(NameLen));
    return QStringLiteral("Edit Performance  ") + PrgEditFileName() + QLatin1Char('.') + PrgEditFileExt() +
           QStringLiteral(" / ") + QString::fromLatin1(name);
}

void PerfEditCaptionShow()
{
    if (PerfEditor.setCaption)
        PerfEditor.setCaption(PerfEditCaptionOf());
}

} // namespace v40
