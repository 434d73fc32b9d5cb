// The program lists without windows: row texts and row tests, the edit buffer's load, and
// the design of the list windows.
#include "base/factorytables.h"
#include "base/winstate.h"
#include "files/fixtures.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "platform/bytes.h"
#include "programs/prgedit.h"
#include "programs/prglist.h"

#include <gtest/gtest.h>

using namespace v40;

namespace {

QByteArray PrgDoc(int kind, const std::vector<std::pair<int, PrgRecord>>& records, const QByteArray& path = "/m/Live Set",
                  int winNo = 3, bool pgg = false)
{
    // Every slot is cleared first, so only the listed records hold anything. Later ones overwrite
    // earlier ones at the same slot.
    QByteArray image = test::prgImage(pgg);
    for (int k = 0; k < PrgRecordCount; ++k)
        PrgRecordStore(image, k, PrgRecord{});
    for (const auto& [k, r] : records)
        PrgRecordStore(image, k, r);
    // The document carries the window kind, the image, the path, the window number and the .pgg
    // flag.
    return WinDocPrgFile({kind, image, path, winNo, false, pgg, false});
}

PrgRecord Named(const QByteArray& name)
{
    PrgRecord r;
    r.setName(name);
    return r;
}

} // namespace

TEST(PrgRows, FileRowsEndAtTheFirstZeroByte)
{
    PrgRecord zeroInside = Named(QByteArray("Ab\0cdef", 7));
    const QByteArray doc = PrgDoc(WinPrgFile, {{0, Named("Grand Piano     ")},
                                               {9, PrgRecord::reference(1, 10, "Strings")},
                                               {10, zeroInside}});
    struct Case {
        int k;
        QByteArray text;
        bool empty;
        bool ref;
    };
    // A slot k is labelled with k / 8 + 1 followed by k % 8 + 1. Slot 9 gives 22, slot 10 gives 23
    // and slot 63 gives 88. " *" marks a reference. The name stops at the first zero byte, so
    // "Ab\0cdef" lists as "Ab".
    const Case cases[] = {
        {0, "11  Grand Piano     ", false, false},
        {9, bytes::padRight("22 *Strings", 20), false, true},
        {10, "23  Ab", false, false},
        {63, "88  ", true, false}, // an empty slot: all zero bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const QByteArray row = PrgFileRowText(doc, c.k);
        EXPECT_EQ(row, c.text);
        EXPECT_EQ(PrgRowEmpty(row), c.empty);
        EXPECT_EQ(PrgRowIsRef(row), c.ref);
    }
    // A new program window lists labels only, whatever its records hold.
    const QByteArray fresh = PrgDoc(WinPrgNew, {{0, Named("Grand Piano")}});
    EXPECT_EQ(PrgFileRowText(fresh, 0), "11  ");
    // A row of only its label and spaces also counts as empty.
    EXPECT_TRUE(PrgRowEmpty("11          "));

    EXPECT_EQ(PrgBankRowText(WinPrgB, 63), "88  " + PrgNameField(WinPrgB, 63));
    EXPECT_EQ(DrumRowText(13), "26  " + DrumKitName(13));
    // Drum kit 13 gets the label 26 by the same rule, and the row is 20 characters wide.
    EXPECT_EQ(DrumRowText(13).size(), 20);
}

TEST(PrgRows, ChannelAbove15ReadsAsChannelIndex0)
{
    QByteArray doc = PrgDoc(WinPrgFile, {});
    // Stored bytes 0 to 15 read as themselves, and anything above 15 reads as 0.
    for (const auto& [stored, shown] : {std::pair{0, 0}, {15, 15}, {16, 0}, {200, 0}}) {
        DocSetByte(doc, PrgDocChannelPos, stored);
        EXPECT_EQ(PrgDocChannel(doc), shown) << stored;
    }
}

TEST(PrgEditBuffer, LoadTakesTheRecordAndItsContext)
{
    QByteArray image = test::prgImage(true);
    // Each offset gets its own byte value, so a record copied from the wrong slot would differ
    // from the expected one.
    for (int i = 48; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7);
    const QByteArray doc = WinDocPrgFile({WinPrgFile, image, "/m/A long file name of thirty chars", 9, false, true, false});
    PerfEditOpen = false;
    PrgEditChanged = true;
    int refreshes = 0;
    PerfEditor.rowsRefresh = [&refreshes] { ++refreshes; };

    // Slot 63's record starts at 48 + 172 × 63 in the image. The buffer's context bytes follow
    // from 1-based position 173: kind, slot, window number, a space, the .pgg flag and a
    // 40-character file name.
    PrgEditBufLoad(doc, 63);
    ASSERT_EQ(PrgEditBuf.size(), PrgEditBufLen);
    EXPECT_EQ(PrgEditBuf.left(172), image.mid(48 + 172 * 63, 172));
    EXPECT_EQ(DocByte(PrgEditBuf, 173), WinPrgFile);
    EXPECT_EQ(DocByte(PrgEditBuf, 174), 63);
    EXPECT_EQ(DocByte(PrgEditBuf, 175), 9);
    EXPECT_EQ(DocByte(PrgEditBuf, 176), ' ');
    EXPECT_EQ(DocByte(PrgEditBuf, 177), 1);
    EXPECT_EQ(bytes::mid(PrgEditBuf, 178, 40), bytes::padRight("A long file name of thirty chars", 40));
    EXPECT_TRUE(PrgEditBufIsFrom(WinPrgFile, 9));
    EXPECT_FALSE(PrgEditBufIsFrom(WinPrgNew, 9));
    // The captions take 24 characters of the name and the .pgg flag.
    EXPECT_EQ(PrgEditFileName(), "A long file name of thir");
    EXPECT_EQ(PrgEditFileExt(), "pgg");
    EXPECT_EQ(PerfEditCaptionOf(), "Edit Performance  A long file name of thir.pgg / " +
                                       QString::fromLatin1(bytes::untilZero(PrgEditBuf.left(16))));
    // The performance editor's loaded values: oscillator 1 and 2 bytes of each slot.
    const QByteArray rec = PrgEditBuf.left(172);
    EXPECT_EQ(PerfOrigValues[0][0], static_cast<uint8_t>(rec[53]));
    EXPECT_EQ(PerfOrigValues[0][1], static_cast<uint8_t>(rec[100]));
    EXPECT_EQ(PerfOrigValues[7][1], static_cast<uint8_t>(rec[146]));
    EXPECT_EQ(PerfOrigValues[10][0], static_cast<uint8_t>(rec[147]));
    EXPECT_EQ(refreshes, 0) << "the performance editor is closed";
    EXPECT_TRUE(PrgEditChanged) << "a load leaves the changed flag alone";

    PerfEditOpen = true;
    // With the performance editor open, a load refreshes its rows exactly once.
    PrgEditBufLoad(doc, 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(PrgEditFileExt(), "pgg");
    PrgEditBufLoad(doc, 64); // outside the file: nothing
    // The slot still reads 0 because the earlier load of slot 0 is all the buffer holds.
    EXPECT_EQ(DocByte(PrgEditBuf, 174), 0);

    // These globals are shared with other tests, so they are reset here.
    PerfEditOpen = false;
    PerfEditor = {};
    PrgEditChanged = false;
}

TEST(PrgEditBuffer, WithoutEditorsTheSeamDoesNothing)
{
    PrgEditor = {};
    PerfEditor = {};
    // With empty editor hooks, each call returns without effect and each close reports true.
    PrgEditShow();
    PrgEditFill();
    PrgEditPickEnd();
    PerfRowsRefresh();
    PerfEditCaptionShow();
    EXPECT_TRUE(PrgEditClose());
    EXPECT_TRUE(PerfEditClose());
    EXPECT_EQ(PrgEditCaption(), QString());
    // Storing with no open window of the buffer's kind and number stores nothing.
    PrgEditBufLoad(PrgDoc(WinPrgNew, {}), 5);
    PrgEditChanged = true;
    // No window numbered 3 of the new-program kind is open, so the store returns 1 and leaves the
    // changed flag set.
    EXPECT_EQ(PrgEditStore(), 1);
    EXPECT_TRUE(PrgEditChanged);
    PrgEditChanged = false;
}

TEST(PrgLayout, ButtonsShareTheFreeWidth)
{
    // The program file window: five buttons under a list 8640 wide.
    const PrgWinLayout f = PrgWinLayoutMake({8640, 4080}, {120, 450}, {700, 315}, {780, 210}, {1200, 330}, 5, false, 30);
    // The gap is (8640 - 700 - 20 - 780 - 5 × 1200) / 6, which is 190. The combo starts at half a
    // gap, 95. The label starts 720 further on, after the combo and a 20-unit space. The first
    // button starts a full gap after the label, at 1785.
    const int g = (8640 - 700 - 20 - 780 - 5 * 1200) / 6;
    EXPECT_EQ(f.list, QRect(0, 0, 8640, 4080));
    EXPECT_EQ(f.combo, QRect(g / 2, 4080 + 110, 700, 315));
    EXPECT_EQ(f.label.topLeft(), QPoint(g / 2 + 720, 4080 + 110 + 30));
    ASSERT_EQ(f.buttons.size(), 5u);
    EXPECT_EQ(f.buttons[0].left(), g / 2 + 720 + 780 + g);
    EXPECT_EQ(f.buttons[4].left(), f.buttons[3].left() + 1200 + g);
    // The natural size adds the outer margins and 528 below the list: 8760 by 9058.
    EXPECT_EQ(f.natural, QSize(120 + 8640, 450 + 4080 + 528));
    // The bank windows share the outer width; a list too narrow leaves no gap, never a
    // negative one.
    const PrgWinLayout b = PrgWinLayoutMake({8640, 4080}, {120, 450}, {700, 315}, {1100, 210}, {1200, 330}, 3, true, 30);
    // With the outer width, 8760, the gap is (8760 - 700 - 20 - 1100 - 3600) / 4, which is 835.
    // Half of that, 417, places the combo.
    EXPECT_EQ(b.combo.left(), (8760 - 700 - 20 - 1100 - 3600) / 4 / 2);
    const PrgWinLayout tight = PrgWinLayoutMake({3000, 1000}, {0, 0}, {700, 315}, {780, 210}, {1200, 330}, 5, false, 35);
    // The items here need more than 3000, so the gap drops to 0. The buttons then touch, and the
    // last argument, 35, sets the label's drop below the combo's top.
    EXPECT_EQ(tight.combo.left(), 0);
    EXPECT_EQ(tight.buttons[1].left(), tight.buttons[0].right() + 1);
    EXPECT_EQ(tight.label.top(), 1000 + 110 + 35);
}
