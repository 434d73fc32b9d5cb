#include "arrangements/arrclip.h"

#include "arrangements/arrlist.h"
#include "base/messages.h"
#include "files/arrrecord.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

constexpr int ErrGeneric = 0;
constexpr int ErrStylesPerFile = 3;
constexpr int ErrGroupTooLong = 36;
constexpr int TextPasteArr = 83;
constexpr int TextPasteSty = 120;
constexpr int StyLinkedNone = 0;
constexpr int StyLinkedTemplate = 1;
constexpr int StyLinkedFile = 2;
constexpr int UserStyleBank = 1;
constexpr int FindPlace = 100; // StyBlkPut: find an entry for the style
constexpr int StyRows = StyDocListRows;
constexpr int UserMark = 3; // 0-based position of the "+" of a user-style row

bool isSeparator(int row)
{
    return row % 5 == 4;
}

// A row text's 4th character is "+": the arrangement uses a user style.
bool userStyleMark(const QByteArray& text)
{
    return text.size() > UserMark && text[UserMark] == '+';
}

// The cell mark of row i in a document of the cell base `base`; 0 past the end.
bool cellMarked(const QByteArray& doc, int base, int i)
{
    return DocByte(doc, base + ListCellLen * i) != 0;
}

// The document's companion block (an arrangement document from 42623, a style window's
// document from 670): what lies from `start` on, empty when the document ends before.
QByteArray blockFrom(const QByteArray& doc, int start)
{
    return doc.size() >= start ? doc.mid(start - 1) : QByteArray();
}

QByteArray withBlock(const QByteArray& doc, int start, const QByteArray& block)
{
    return doc.left(start - 1) + block;
}

void setUserStyle(QByteArray& doc, int n, int entry)
{
    ArrRecord r = ArrRecordOf(doc, n, DocBodyPos);
    r.setStyleNumber(entry);
    r.setStyleBank(UserStyleBank);
    ArrRecordStore(doc, n, r, DocBodyPos);
}

// ArrRecPaste: record s of the copy into record d of the document (the record as it is; a
// copy that ends early gives zero bytes).
void recPaste(const QByteArray& clip, int s, QByteArray& doc, int d)
{
    ArrRecordStore(doc, d, ArrRecordOf(clip, s, DocBodyPos), DocBodyPos);
}

// The style box's entry for list row r of a style window (0..15; the separators never
// count).
int styEntryOfRow(int r)
{
    return r - r / 5;
}

QByteArray styRowWith(const QByteArray& row, const QByteArray& name)
{
    return bytes::padRight(row.left(4), 4, ' ') + name;
}

// After a put into `after` (the block `before` was): the row and boxes of the entry written
// and of every entry whose length changed with it (entries behind a filled gap whose lengths
// had no data are cleared by the put).
void noteStyEntries(const QByteArray& before, const QByteArray& after, int written, const QByteArray& writtenName,
                    const ClipList& list, StyEditResult& res)
{
    for (int i = 0; i < StyEntryCount; ++i) {
        const int len = StyBlkEntryLen(i, after);
        if (i != written && len == StyBlkEntryLen(i, before))
            continue;
        const int row = StyIdxToSlot(i);
        const QByteArray name = i == written ? writtenName : len > 0 ? StyBlkEntryName(i, after) : QByteArray();
        res.rows.emplace_back(row, styRowWith(list.row(row), name));
        res.boxes.push_back({i, len, StyBlkGrpSize(i, after)});
    }
}

} // namespace

ArrPasteResult ArrPaste(const QByteArray& clip, const QByteArray& docIn, const ClipList& list)
{
    ArrPasteResult res;
    QByteArray doc = docIn;
    const int clipKind = DocKind(clip);
    QByteArray tgtBlk = blockFrom(doc, ArrDocStyPos);
    const QByteArray srcBlk =
        clipKind == WinArrA || clipKind == WinArrB ? QByteArray() : blockFrom(clip, ArrDocStyPos);

    const ClipTargets targets = ClipTargetRows(list, ArrRecordCount);
    int d = targets.first;
    const auto pasted = [&](int s) {
        recPaste(clip, s, doc, d);
        DocSetByte(doc, HdrDocModified, 1);
        res.loadArr = true;
    };
    for (int s = 0; s < ArrRecordCount; ++s) {
        if (!cellMarked(clip, ArrDocListPos, s))
            continue;
        if (ClipTargetStops(list, targets, d, ArrRecordCount))
            break;
        const QByteArray t = bytes::mid(clip, ArrDocListPos + 1 + ListCellLen * s, ListCellTextLen);
        bool done = false;
        if (!userStyleMark(t)) {
            pasted(s);
            done = true;
        } else {
            const int u = ArrRecordOf(clip, s, DocBodyPos).styleNumber();
            if (u >= StyEntryCount)
                break;
            if (DocByte(clip, HdrStyLinked) == StyLinkedNone || tgtBlk.isEmpty()) {
                res.messages.push_back({ErrGeneric, StyMissingTitle});
                break;
            }
            const StyPutOutcome out = StyBlkPut(0, u, srcBlk, FindPlace, tgtBlk);
            switch (out.result) {
            case StyPutSameName:
                pasted(s);
                setUserStyle(doc, d, out.mode);
                done = true;
                break;
            case StyPutDone:
                doc = withBlock(doc, ArrDocStyPos, tgtBlk);
                pasted(s);
                DocSetByte(doc, HdrStyModified, 1);
                DocSetByte(doc, HdrStyLinked, StyLinkedFile);
                setUserStyle(doc, d, out.mode);
                res.loadSty = true;
                done = true;
                break;
            case StyPutNoFreeEntry:
                res.messages.push_back({ErrStylesPerFile, LangText(TextPasteArr)});
                break;
            case StyPutGroupTooLong:
                res.messages.push_back({ErrGroupTooLong, LangText(TextPasteArr)});
                break;
            default:
                // A damaged block (its length table claims more than it holds): the row
                // stays empty, as for a style that does not fit.
                res.messages.push_back({ErrGeneric, LangText(TextPasteArr)});
                break;
            }
        }
        // A refused entry leaves its row empty; the next one goes to the following row.
        if (done)
            res.rows.emplace_back(d, ArrRowText(d, ArrRecordOf(doc, d, DocBodyPos)));
        ++d;
    }
    res.doc = doc;
    return res;
}

ArrCutResult ArrCut(const QByteArray& docIn, const ClipList& list)
{
    ArrCutResult res;
    QByteArray doc = docIn;
    QByteArray blk = blockFrom(doc, ArrDocStyPos);
    for (int k = 0; k < ArrRecordCount; ++k) {
        if (!cellMarked(doc, ArrDocListPos, k))
            continue;
        const ArrRecord r = ArrRecordOf(doc, k, DocBodyPos);
        const bool user = userStyleMark(list.row(k));
        const int u = r.styleNumber();
        if (user && u >= StyEntryCount)
            break;
        int users = 0;
        if (user) {
            for (int j = 0; j < ArrRecordCount && users < 2; ++j) {
                const ArrRecord o = ArrRecordOf(doc, j, DocBodyPos);
                if (o.styleBank() == UserStyleBank && o.styleNumber() == u)
                    ++users;
            }
        }
        ArrRecordStore(doc, k, ArrRecord{}, DocBodyPos);
        DocSetByte(doc, HdrDocModified, 1);
        res.rows.emplace_back(k, ArrRowText(k, ArrRecord{}));
        if (!user || users == 2)
            continue; // another arrangement of this file still uses the style
        if (DocByte(doc, HdrStyLinked) == StyLinkedNone) {
            res.messages.push_back({ErrGeneric, StyMissingTitle});
            continue;
        }
        if (StyBlkPut(1, 0, QByteArray(), u, blk).result == StyPutDone) {
            doc = withBlock(doc, ArrDocStyPos, blk);
            DocSetByte(doc, HdrStyModified, 1);
            res.styEmptied = true;
        }
    }
    res.anyArrangement = ArrDocHasArrangement(doc);
    if (DocByte(doc, HdrStyLinked) != StyLinkedNone) {
        const bool used = StyDocAnyUsed(doc) != 0;
        res.loadSty = used ? 1 : 0;
        // With no named style left, saving deletes the companion style file.
        DocSetByte(doc, HdrStyLinked, used ? StyLinkedFile : StyLinkedTemplate);
    }
    res.doc = doc;
    return res;
}

StyEditResult StyPaste(const QByteArray& clip, const QByteArray& docIn, const ClipList& list)
{
    StyEditResult res;
    QByteArray doc = docIn;
    QByteArray tgtBlk = blockFrom(doc, StyDocBlockPos);
    const QByteArray srcBlk = blockFrom(clip, StyDocBlockPos);

    int k = 0;
    for (int r = 0; r < StyRows; ++r) {
        if (!isSeparator(r) && list.isSelected(r)) {
            k = styEntryOfRow(r);
            break;
        }
    }
    int si = 0;
    for (int r = 0; r < StyRows && !tgtBlk.isEmpty(); ++r) {
        if (isSeparator(r))
            continue;
        if (!cellMarked(clip, StyDocListPos, r)) {
            ++si;
            continue;
        }
        const QByteArray before = tgtBlk;
        const StyPutOutcome out = StyBlkPut(0, si, srcBlk, k, tgtBlk);
        if (out.result == StyPutGroupTooLong) {
            res.messages.push_back({ErrGroupTooLong, LangText(TextPasteSty)});
            break;
        }
        if (out.result == StyPutDone) {
            // The entry actually written (the first absent one when k lay behind it).
            noteStyEntries(before, tgtBlk, out.mode, StyBlkEntryName(out.mode, tgtBlk), list, res);
            DocSetByte(doc, HdrStyModified, 1);
        }
        ++k;
        if (k == StyEntryCount)
            break;
        ++si;
    }
    doc = withBlock(doc, StyDocBlockPos, tgtBlk);
    res.fileLen = static_cast<int>(doc.size()) - (StyDocBlockPos - 1);
    res.doc = doc;
    return res;
}

StyEditResult StyCut(const QByteArray& docIn, const ClipList& list)
{
    StyEditResult res;
    QByteArray doc = docIn;
    QByteArray blk = blockFrom(doc, StyDocBlockPos);
    int k = 0;
    for (int r = 0; r < StyRows; ++r) {
        if (isSeparator(r))
            continue;
        if (!list.isSelected(r)) {
            ++k;
            continue;
        }
        const QByteArray before = blk;
        const StyPutOutcome out = StyBlkPut(1, 0, QByteArray(), k, blk);
        if (out.result == StyPutGroupTooLong)
            break;
        if (out.result == StyPutDone) {
            noteStyEntries(before, blk, k, StyEmptyName, list, res);
            DocSetByte(doc, HdrStyModified, 1);
        }
        ++k;
    }
    doc = withBlock(doc, StyDocBlockPos, blk);
    res.fileLen = static_cast<int>(doc.size()) - (StyDocBlockPos - 1);
    res.doc = doc;
    return res;
}

QByteArray ArrDocWithStyBlock(const QByteArray& arrDoc, const QByteArray& block)
{
    QByteArray doc = arrDoc.size() >= ArrDocBaseLen ? withBlock(arrDoc, ArrDocStyPos, block) : arrDoc;
    DocSetByte(doc, HdrStyModified, 1);
    // A block that held only empty styles (its file the template's) that holds a named
    // style again is the user's: written as such by every save, Save As included.
    if (DocByte(doc, HdrStyLinked) == StyLinkedTemplate && StyDocAnyUsed(doc) != 0)
        DocSetByte(doc, HdrStyLinked, StyLinkedFile);
    return doc;
}

} // namespace v40
