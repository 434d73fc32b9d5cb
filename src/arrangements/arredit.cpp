#include "arrangements/arredit.h"

#include "arrangements/arrlist.h"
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

void put(int pos, const QByteArray& text, int maxLen)
{
    ArrEditBuf.replace(pos - 1, std::min<qsizetype>(text.size(), maxLen), text.left(maxLen));
}

QByteArray styleName(const ArrRecord& r, const QByteArray& doc)
{
    const int s = r.styleNumber();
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
    ArrEditBuf = QByteArray(ArrEditBufLen, ' ');
    const ArrRecord r = ArrDocRecord(doc, n);
    put(1, r.bytes(), ArrRecord::Size);
    ArrEditBuf[ArrEditBufKindPos - 1] = static_cast<char>(DocByte(doc, HdrWinKind));
    ArrEditBuf[ArrEditBufIndexPos - 1] = static_cast<char>(n);
    ArrEditBuf[ArrEditBufWinNoPos - 1] = static_cast<char>(DocByte(doc, HdrWinNo));
    const QByteArray path = DocPathBytes(doc);
    put(ArrEditBufFileNamePos, path.mid(path.lastIndexOf('/') + 1), FileNameLen);
    put(ArrEditBufStyleNamePos, styleName(r, doc), NameLen);
    for (int t = 0; t < ArrTrackCount; ++t) {
        const ArrTrackBlock track = r.track(t);
        if (track.bank() == PrgBankUser)
            put(ArrEditBufPrgNamePos + NameLen * t, userProgramName(track.program(), doc), NameLen);
    }
}

bool ArrEditBufIsFrom(int winNo)
{
    return DocByte(ArrEditBuf, ArrEditBufKindPos) == WinArrFile && DocByte(ArrEditBuf, ArrEditBufWinNoPos) == winNo;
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

// Filled in with the editor's picks.
void ArrEditStySet(int, const QByteArray&) {}
void ArrEditPartPrgSet(int, const QByteArray&) {}

} // namespace v40
