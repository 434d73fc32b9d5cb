/*
 * Builds the arrangement editor's buffer from one row of a window's document and forwards the
 * window calls to whatever operations the editor has registered. Picks from list windows write
 * straight into the buffer at fixed 1-based positions and mark it changed. Every write goes
 * through put or DocSetByte, so the buffer keeps its fixed length.
 */
#include "arrangements/arredit.h"

#include "arrangements/arreditmap.h"
#include "arrangements/arrlist.h"
#include "base/arrpick.h"
#include "base/factorytables.h"
#include "base/messages.h"
#include "files/arrrecord.h"
#include "files/prgrecord.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

constexpr int NameLen = 16;
constexpr int FileNameLen = ArrEditBufLen - ArrEditBufFileNamePos + 1;
constexpr int KeepChangesQuestion = 2;
constexpr int UserProgramCount = 64;
constexpr int ArrStylePos = 18; // style number, then the style bank
constexpr int ArrTrackPos = 40; // track 0's program, then its bank

void put(int pos, const QByteArray& text, int maxLen)
{
    // Overwrites exactly as many bytes as it writes, at most maxLen, so the buffer length never
    // changes; a shorter text leaves the rest of the field as it was.
    ArrEditBuf.replace(pos - 1, std::min<qsizetype>(text.size(), maxLen), text.left(maxLen));
}

QByteArray styleName(const ArrRecord& r, const QByteArray& doc)
{
    const int s = r.styleNumber();
    // A user style (bank 1) is named from the block only when the block is the file's own style
    // file (StyLinked 2); with the template or no block it gets "UserStyle" and its number. Any
    // other bank leaves the field blank.
    switch (r.styleBank()) {
    case 0:
        return StyleNames(s);
    case 1:
        if (DocByte(doc, HdrStyLinked) == 2)
            return StyDocEntryName(s, doc);
        return "UserStyle" + QByteArray::number(s);
    default:
        return {};
    }
}

QByteArray userProgramName(int p, const QByteArray& doc)
{
    if (DocByte(doc, HdrPrgLinked) != 1)
        return "UserPrg" + QByteArray::number(p);
    // The companion program file has entries 0..63 only; a higher number gets a blank name.
    if (p >= UserProgramCount)
        return {}; // no such program in the companion file
    const PrgRecord rec = PrgRecordOf(doc, p, ArrDocPrgPos);
    if (rec.isEmpty() || rec.isReference())
        return {};
    const QByteArray name = bytes::rtrim(rec.name());
    return name.isEmpty() ? "UserPrg" + QByteArray::number(p) : name;
}

} // namespace

void ArrEditBufBuild(const QByteArray& doc, int n)
{
    // Reset to blanks first, so the names not written below stay blank and leave nothing from an
    // earlier build.
    ArrEditBuf = QByteArray(ArrEditBufLen, ' ');
    const ArrRecord r = ArrDocRecord(doc, n);
    put(1, r.bytes(), ArrRecord::Size);
    ArrEditBuf[ArrEditBufKindPos - 1] = static_cast<char>(DocByte(doc, HdrWinKind));
    ArrEditBuf[ArrEditBufIndexPos - 1] = static_cast<char>(n);
    ArrEditBuf[ArrEditBufWinNoPos - 1] = static_cast<char>(DocByte(doc, HdrWinNo));
    const QByteArray path = DocPathBytes(doc);
    // Only the part after the last '/'; a path without one is kept whole, because lastIndexOf
    // gives -1 and mid(0) returns all of it.
    put(ArrEditBufFileNamePos, path.mid(path.lastIndexOf('/') + 1), FileNameLen);
    put(ArrEditBufStyleNamePos, styleName(r, doc), NameLen);
    for (int t = 0; t < ArrTrackCount; ++t) {
        const ArrTrackBlock track = r.track(t);
        // Only user-bank tracks get a name; the others keep blanks.
        if (track.bank() == PrgBankUser)
            put(ArrEditBufPrgNamePos + NameLen * t, userProgramName(track.program(), doc), NameLen);
    }
}

bool ArrEditBufIsFrom(int winNo)
{
    return DocByte(ArrEditBuf, ArrEditBufKindPos) == WinArrFile && DocByte(ArrEditBuf, ArrEditBufWinNoPos) == winNo;
}

void ArrEditStyMoved(int winNo, const std::vector<StyMove>& moved)
{
    if (!ArrEditBufIsFrom(winNo))
        return;
    ArrRecord r(ArrEditBuf.left(ArrRecord::Size));
    // A negative number leaves the buffer untouched.
    const int u = r.userStyle();
    if (u < 0)
        return;
    // The first move whose source is the buffer's style wins; the record is written back before
    // the label is refreshed.
    for (const StyMove& m : moved) {
        if (m.from != u)
            continue;
        r.setStyleNumber(m.to);
        put(1, r.bytes(), ArrRecord::Size);
        if (ArrEditOpen && ArrEditor.styleLabel)
            ArrEditor.styleLabel(ArrEditStyleLabel(r));
        return;
    }
}

void ArrEditShow()
{
    if (ArrEditor.show)
        ArrEditor.show();
}

void ArrEditFill()
{
    if (ArrEditor.fill)
        ArrEditor.fill();
}

int ArrEditStore()
{
    // With no editor registered this answers 1, the same as a refused store.
    return ArrEditor.store ? ArrEditor.store() : 1;
}

bool ArrEditClose()
{
    return ArrEditor.close ? ArrEditor.close() : true;
}

QString ArrEditCaption()
{
    return ArrEditor.caption ? ArrEditor.caption() : QString();
}

void ArrEditKeepQuestion()
{
    if (ArrEditOpen && ArrEditChanged && MsgYesNo(KeepChangesQuestion, ArrEditCaption()) == 6)
        ArrEditStore();
}

void ArrEditRowQuestion()
{
    if (!ArrEditOpen || !ArrEditChanged)
        return;
    ArrEditKeepQuestion();
    // Cleared whatever the answer, so these changes are never asked about again.
    ArrEditChanged = false;
}

void ArrEditStySet(int r, const QByteArray& doc)
{
    if (!PickStyle)
        return;
    const ArrStylePick p = ArrEditStyPick(r, doc);
    if (!p.ok)
        return;
    // Only the style's number and bank change; the style name of the buffer stays.
    DocSetByte(ArrEditBuf, ArrStylePos, p.number);
    DocSetByte(ArrEditBuf, ArrStylePos + 1, p.bank);
    ArrEditChanged = true;
    if (ArrEditor.fieldText)
        ArrEditor.fieldText(ArrPickFieldStyle, p.text);
    if (ArrEditor.styleLabel)
        ArrEditor.styleLabel(p.label);
}

void ArrEditPartPrgSet(int r, const QByteArray& doc)
{
    if (!PickPrg)
        return;
    int field = -1;
    // The field is the first one whose ArrPartSel entry is 1; -1 when none is.
    for (int i = 0; i < ArrPickFieldCount && field < 0; ++i)
        if (ArrPartSel[i] == 1)
            field = i;
    // Only the even fields from ArrPickFieldFirstProgram on are program fields. For example, field
    // ArrPickFieldFirstProgram + 4 is track 2, whose program and bank go to bytes 56 and 57.
    if (field < ArrPickFieldFirstProgram || field % 2 != 0)
        return;
    const ArrProgramPick p = ArrEditPrgPick(r, doc);
    if (!p.ok)
        return;
    const int t = (field - ArrPickFieldFirstProgram) / 2;
    DocSetByte(ArrEditBuf, ArrTrackPos + 8 * t, p.program);
    DocSetByte(ArrEditBuf, ArrTrackPos + 8 * t + 1, p.bank);
    // The program's name also goes into track t's name slot at 181 + 16t, so the editor shows it
    // without a rebuild.
    put(ArrEditBufPrgNamePos + NameLen * t, p.name, NameLen);
    ArrEditChanged = true;
    if (ArrEditor.fieldText) {
        // The program field shows the name; the field after it shows the bank.
        ArrEditor.fieldText(field, QString::fromLatin1(p.name));
        ArrEditor.fieldText(field + 1, p.bankText);
    }
}

} // namespace v40
