// Paste and cut of programs over documents: factory programs become program references,
// file programs move as they are, the file becomes a .pgg or .prg file by its records.
#include "base/factorytables.h"
#include "files/fixtures.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "mainwin/clipboard.h"
#include "platform/bytes.h"
#include "programs/prgclip.h"
#include "programs/prglist.h"

#include <gtest/gtest.h>

using namespace v40;

namespace {

// The name is padded with spaces to 16 bytes, the width that appears in row texts such as "21
// Own".
PrgRecord Program(const QByteArray& name)
{
    PrgRecord r;
    r.setName(bytes::padRight(name, 16));
    r.setU8(18, 1);
    return r;
}

QByteArray PrgDoc(const std::vector<std::pair<int, PrgRecord>>& records, bool pgg = false, int kind = WinPrgFile)
{
    QByteArray image = test::prgImage(pgg);
    // Every record of the fixture image is emptied first, so only the listed records exist.
    for (int k = 0; k < PrgRecordCount; ++k)
        PrgRecordStore(image, k, PrgRecord{});
    for (const auto& [k, r] : records)
        PrgRecordStore(image, k, r);
    PrgFileDocParts parts;
    parts.kind = kind;
    parts.prgImage = image;
    parts.path = "/p/bank";
    parts.isPgg = pgg;
    return WinDocPrgFile(parts);
}

QByteArray BankDoc(int kind)
{
    QList<QByteArray> rows;
    for (int i = 0; i < 64; ++i)
        rows << PrgBankRowText(kind, i);
    return WinDocPrgBank(kind, rows, 0);
}

// Marks the given rows of 64 as selected, with the first given row as current (-1 if none). Row
// texts come from the document unless bank rows are passed.
ClipList PrgList(const QByteArray& doc, std::vector<int> selected, const QList<QByteArray>& rows = {})
{
    ClipList list;
    for (int k = 0; k < 64; ++k) {
        list.rows << (rows.isEmpty() ? PrgFileRowText(doc, k) : rows[k]);
        list.selected << (std::find(selected.begin(), selected.end(), k) != selected.end());
    }
    list.current = selected.empty() ? -1 : selected.front();
    return list;
}

QList<QByteArray> BankRows(int kind)
{
    QList<QByteArray> rows;
    for (int i = 0; i < 64; ++i)
        rows << PrgBankRowText(kind, i);
    return rows;
}

// The four bytes starting one before DocBodyPos, which the tests compare with "KPGG" or "KORG".
QByteArray Magic(const QByteArray& doc)
{
    return doc.mid(DocBodyPos - 1, 4);
}

} // namespace

TEST(PrgClip, AFactoryProgramBecomesAReference)
{
    const QByteArray target = PrgDoc({{0, Program("Mine")}});
    struct Case {
        int kind, row, lsb, number;
    };
    // WinPrgB row 10 gives number 74 = 64 + 10 in LSB 0, and WinPrgD row 0 gives 64 in LSB 1. The
    // other kinds give the row itself.
    const Case cases[] = {{WinPrgA, 5, 0, 5}, {WinPrgB, 10, 0, 74}, {WinPrgC, 63, 1, 63}, {WinPrgD, 0, 1, 64}, {WinPrgE, 7, 2, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QByteArray bank = BankDoc(c.kind);
        const QByteArray clip = ClipCopyDoc(bank, PrgList(bank, {c.row}, BankRows(c.kind)));
        const PrgEditResult r = PrgPaste(clip, target, PrgList(target, {20}));
        const PrgRecord ref = PrgRecordOf(r.doc, 20, DocBodyPos);
        EXPECT_TRUE(ref.isReference());
        EXPECT_EQ(ref.refBank(), c.lsb);
        EXPECT_EQ(ref.refProgram(), c.number);
        EXPECT_EQ(ref.refName(), PrgNameField(c.kind, c.row));
        // The reference fills only the first 19 bytes, and the rest of the 172-byte record is
        // zero.
        EXPECT_EQ(ref.bytes().mid(19), QByteArray(172 - 19, '\0'));
        ASSERT_EQ(r.rows.size(), 1u);
        // The label digits are row/8+1 and row%8+1, so row 20 shows "35". The '*' marks a
        // reference, as "22 *Strings" also shows.
        EXPECT_EQ(r.rows[0], std::make_pair(20, "35 *" + PrgNameField(c.kind, c.row)));
        EXPECT_EQ(Magic(r.doc), "KPGG");
        EXPECT_EQ(DocByte(r.doc, HdrPrgIsPgg), 1);
        EXPECT_EQ(DocByte(r.doc, HdrPrgModified), 1);
        EXPECT_EQ(r.loadPrg, 1);
    }
}

TEST(PrgClip, FileProgramsMoveAsTheyAreAndDecideTheFileKind)
{
    const QByteArray pgg = PrgDoc({{0, Program("Own")}, {1, PrgRecord::reference(1, 3, "Strings")}}, true);
    const QByteArray prg = PrgDoc({{10, Program("Kept")}});

    // A reference copied from a .pgg file makes a .prg file a .pgg file.
    QByteArray clip = ClipCopyDoc(pgg, PrgList(pgg, {0, 1}));
    // Two copied rows pasted at row 8 fill rows 8 and 9 in their order.
    PrgEditResult r = PrgPaste(clip, prg, PrgList(prg, {8}));
    EXPECT_EQ(PrgRecordOf(r.doc, 8, DocBodyPos).bytes(), PrgRecordOf(pgg, 0, DocBodyPos).bytes());
    EXPECT_EQ(PrgRecordOf(r.doc, 9, DocBodyPos).bytes(), PrgRecordOf(pgg, 1, DocBodyPos).bytes());
    EXPECT_EQ(r.rows, (std::vector<std::pair<int, QByteArray>>{{8, "21  Own             "},
                                                                {9, "22 *Strings         "}}));
    EXPECT_EQ(Magic(r.doc), "KPGG");
    EXPECT_EQ(DocByte(r.doc, HdrPrgIsPgg), 1);

    // Ordinary programs leave "KORG"; the paste stops at the taken row 10.
    clip = ClipCopyDoc(pgg, PrgList(pgg, {0}));
    const QByteArray more = PrgDoc({{0, Program("A")}, {1, Program("B")}, {2, Program("C")}});
    clip = ClipCopyDoc(more, PrgList(more, {0, 1, 2}));
    r = PrgPaste(clip, prg, PrgList(prg, {9}));
    EXPECT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(Magic(r.doc), "KORG");
    EXPECT_EQ(DocByte(r.doc, HdrPrgIsPgg), 0);
    EXPECT_EQ(bytes::rtrim(PrgRecordOf(r.doc, 10, DocBodyPos).name()), "Kept");

    // Into a new program window (its rows are labels only).
    const QByteArray fresh = PrgDoc({}, false, WinPrgNew);
    // The paste begins at row 63, the last of 64, so only the first copied program "A" fits.
    r = PrgPaste(clip, fresh, PrgList(fresh, {63}));
    EXPECT_EQ(r.rows, (std::vector<std::pair<int, QByteArray>>{{63, "88  A               "}}));

    // Copies cut short: what they hold is pasted, nothing past their end is read.
    for (const int len : {1, 400, PrgDocListPos + 5, PrgDocListPos + 30}) {
        SCOPED_TRACE(len);
        // A cut-short copy never changes the document's size.
        EXPECT_EQ(PrgPaste(clip.left(len), prg, PrgList(prg, {20})).doc.size(), prg.size());
    }
    const QByteArray bank = BankDoc(WinPrgA);
    const QByteArray bankClip = ClipCopyDoc(bank, PrgList(bank, {63}, BankRows(WinPrgA)));
    // A bank copy that is missing its last 8 bytes still pastes a reference.
    r = PrgPaste(bankClip.left(bankClip.size() - 8), prg, PrgList(prg, {20}));
    EXPECT_TRUE(PrgRecordOf(r.doc, 20, DocBodyPos).isReference());
}

TEST(PrgClip, CutEmptiesRecordsAndCells)
{
    const QByteArray pgg = PrgDoc({{0, Program("Own")}, {1, PrgRecord::reference(1, 3, "Strings")},
                                   {2, PrgRecord::reference(0, 9, "Piano")}},
                                  true);
    // Cutting every reference turns the file into a .prg file.
    QByteArray copied = ClipCopyDoc(pgg, PrgList(pgg, {1, 2}));
    // The copy document carries the source and its selection, so PrgCut needs nothing else.
    PrgEditResult r = PrgCut(copied);
    EXPECT_TRUE(PrgRecordOf(r.doc, 1, DocBodyPos).isEmpty());
    // The emptied record is 172 zero bytes.
    EXPECT_EQ(PrgRecordOf(r.doc, 2, DocBodyPos).bytes(), QByteArray(172, '\0'));
    EXPECT_EQ(ListCellRead(r.doc, 1).selected, false);
    // The emptied cell is unselected and holds 20 spaces.
    EXPECT_EQ(ListCellRead(r.doc, 1).text, QByteArray(20, ' '));
    // The row labels keep only their number and marker column.
    EXPECT_EQ(r.rows, (std::vector<std::pair<int, QByteArray>>{{1, "12  "}, {2, "13  "}}));
    EXPECT_EQ(Magic(r.doc), "KORG");
    EXPECT_EQ(DocByte(r.doc, HdrPrgIsPgg), 0);
    EXPECT_EQ(DocByte(r.doc, HdrPrgModified), 1);
    EXPECT_EQ(r.loadPrg, 1);

    // Cutting every program: "Load Prog" is no longer offered.
    copied = ClipCopyDoc(pgg, PrgList(pgg, {0, 1, 2}));
    r = PrgCut(copied);
    // With no program left, loadPrg drops to 0.
    EXPECT_EQ(r.loadPrg, 0);
    EXPECT_EQ(Magic(r.doc), "KORG");
}
