#include "programs/prgclip.h"

#include "files/filemagic.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "platform/bytes.h"
#include "programs/prglist.h"

namespace v40 {

namespace {

constexpr int RowTailLen = 18; // a cell's text characters 3..20

// The cell base of a copy's kind: the factory banks keep their cells from position 30.
int cellBase(int kind)
{
    return kind >= WinPrgA && kind <= WinPrgE ? PrgBankListPos : PrgDocListPos;
}

bool anyRecord(const QByteArray& doc, bool referencesOnly)
{
    for (int k = 0; k < ListRowsPerFile; ++k) {
        const PrgRecord r = PrgRecordOf(doc, k, DocBodyPos);
        if (referencesOnly ? r.isReference() : !r.isEmpty())
            return true;
    }
    return false;
}

// "KPGG" while some record is a program reference, else "KORG"; the .pgg flag with it.
void setFileKind(QByteArray& doc)
{
    const bool pgg = anyRecord(doc, true);
    DocWrite(doc, DocBodyPos, pgg ? QByteArrayLiteral("KPGG") : QByteArrayLiteral("KORG"));
    DocSetByte(doc, HdrPrgIsPgg, pgg ? 1 : 0);
}

} // namespace

PrgEditResult PrgPaste(const QByteArray& clip, const QByteArray& docIn, const ClipList& list)
{
    PrgEditResult res;
    QByteArray doc = docIn;
    const int clipKind = DocKind(clip);
    const bool fromBank = clipKind >= WinPrgA && clipKind <= WinPrgE;
    const int base = cellBase(clipKind);
    const ClipTargets targets = ClipTargetRows(list, ListRowsPerFile);
    int d = targets.first;
    for (int s = 0; s < ListRowsPerFile; ++s) {
        if (DocByte(clip, base + ListCellLen * s) == 0)
            continue;
        if (ClipTargetStops(list, targets, d, ListRowsPerFile))
            break;
        if (fromBank) {
            // A factory program becomes a reference: bank select LSB and program number, and
            // the name of its row (the last 16 of the row's characters 3..20: mark and name).
            const int bank = clipKind - WinPrgA; // 0 A .. 4 E
            const int lsb = bank / 2;
            const int number = bank % 2 == 1 ? s + 64 : s;
            const QByteArray tail =
                bytes::padRight(bytes::mid(clip, base + ListCellLen * s + 3, RowTailLen), RowTailLen, ' ');
            PrgRecordStore(doc, d, PrgRecord::reference(lsb, number, tail.right(16)), DocBodyPos);
        } else {
            PrgRecordStore(doc, d, PrgRecordOf(clip, s, DocBodyPos), DocBodyPos);
        }
        // The row shows the record now stored, as the window lists it when it opens.
        res.rows.emplace_back(d, PrgRecordRowText(doc, d));
        DocSetByte(doc, HdrPrgModified, 1);
        res.loadPrg = 1;
        ++d;
    }
    setFileKind(doc);
    res.doc = doc;
    return res;
}

PrgEditResult PrgCut(const QByteArray& docIn)
{
    PrgEditResult res;
    QByteArray doc = docIn;
    for (int k = 0; k < ListRowsPerFile; ++k) {
        const int cell = PrgDocListPos + ListCellLen * k;
        if (DocByte(doc, cell) == 0)
            continue;
        PrgRecordStore(doc, k, PrgRecord{}, DocBodyPos);
        ListCellWrite(doc, k, false, QByteArray());
        DocSetByte(doc, HdrPrgModified, 1);
        res.rows.emplace_back(k, PrgFileRowText(doc, k));
    }
    const bool any = anyRecord(doc, false);
    res.loadPrg = any ? 1 : 0;
    if (!any)
        DocSetByte(doc, HdrPrgModified, 1);
    setFileKind(doc);
    res.doc = doc;
    return res;
}

} // namespace v40
