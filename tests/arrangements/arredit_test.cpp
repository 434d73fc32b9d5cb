// The arrangement editor's buffer as the arrangement file window builds it for Edit and for a
// row click while the editor is open.
#include "arrangements/arredit.h"
#include "base/factorytables.h"
#include "files/arrrecord.h"
#include "files/fixtures.h"
#include "files/prgrecord.h"
#include "files/windoc.h"
#include "platform/bytes.h"

#include <gtest/gtest.h>

using namespace v40;

namespace {

// A record in the given style bank and number with user program 12 on the bass track and user
// program 3 on the lower track; every other track keeps its default, which the first test expects
// to show no name.
ArrRecord Record(int styleBank, int style)
{
    ArrRecord r;
    r.setName("Ballad");
    r.setStyleBank(styleBank);
    r.setStyleNumber(style);
    ArrTrackBlock bass = r.track(ArrTrackBass);
    bass.setBank(PrgBankUser);
    bass.setProgram(12);
    r.setTrack(ArrTrackBass, bass);
    ArrTrackBlock lower = r.track(ArrTrackLower);
    lower.setBank(PrgBankUser);
    lower.setProgram(3);
    r.setTrack(ArrTrackLower, lower);
    return r;
}

// Stores r as record n of an arrangement image and wraps it, with the given companions, into an
// arrangement file window document; styLinked is 2 when a style block is given and 0 otherwise.
QByteArray Doc(const ArrRecord& r, int n, const QByteArray& prg, const QByteArray& sty)
{
    QByteArray image = test::arrImage();
    ArrRecordStore(image, n, r);
    ArrFileDocParts parts;
    parts.arrImage = image;
    parts.path = "/m/Songs/Stage Show";
    parts.winNo = 4;
    parts.prgImage = prg;
    parts.styBlock = sty;
    parts.styLinked = sty.isEmpty() ? 0 : 2;
    return WinDocArrFile(parts);
}

// Buffer positions are 1-based, hence pos - 1; trailing blanks are trimmed so short names compare
// directly.
QByteArray At(int pos, int len)
{
    return bytes::rtrim(ArrEditBuf.mid(pos - 1, len));
}

} // namespace

TEST(ArrEditBuf, WithoutCompanionsUserStylesAndProgramsGoByNumber)
{
    const ArrRecord r = Record(1, 5);
    ArrEditBufBuild(Doc(r, 9, {}, {}), 9);
    ASSERT_EQ(ArrEditBuf.size(), ArrEditBufLen);
    EXPECT_EQ(ArrEditBuf.left(ArrRecord::Size), r.bytes());
    EXPECT_EQ(At(ArrEditBufStyleNamePos, 16), "UserStyle5");
    EXPECT_EQ(At(ArrEditBufPrgNamePos + 16 * ArrTrackBass, 16), "UserPrg12");
    EXPECT_EQ(At(ArrEditBufPrgNamePos + 16 * ArrTrackLower, 16), "UserPrg3");
    EXPECT_EQ(At(ArrEditBufPrgNamePos, 16), "") << "a factory program has no name here";
    EXPECT_EQ(DocByte(ArrEditBuf, ArrEditBufKindPos), WinArrFile);
    EXPECT_EQ(DocByte(ArrEditBuf, ArrEditBufIndexPos), 9);
    EXPECT_EQ(DocByte(ArrEditBuf, ArrEditBufWinNoPos), 4);
    // Only the last path component lands in the file name field.
    EXPECT_EQ(At(ArrEditBufFileNamePos, 238), "Stage Show");
    EXPECT_TRUE(ArrEditBufIsFrom(4));
    EXPECT_FALSE(ArrEditBufIsFrom(3));
}

TEST(ArrEditBuf, WithCompanionsNamesComeFromTheFiles)
{
    QByteArray prg = test::prgImage();
    PrgRecord named;
    named.setName("Warm Pad");
    PrgRecordStore(prg, 3, named);
    PrgRecordStore(prg, 12, PrgRecord{}); // empty: no name
    const QByteArray sty = test::styBlock({test::style("Rock", 60), test::style("Jazz", 60)});
    // Style number 1 in user bank 1 names the second style of the block, Jazz, so user numbers
    // count from 0; record 12 of the program image is empty, so the bass name stays blank.
    ArrEditBufBuild(Doc(Record(1, 1), 0, prg, sty), 0);
    EXPECT_EQ(At(ArrEditBufStyleNamePos, 16), "Jazz");
    EXPECT_EQ(At(ArrEditBufPrgNamePos + 16 * ArrTrackLower, 16), "Warm Pad");
    EXPECT_EQ(At(ArrEditBufPrgNamePos + 16 * ArrTrackBass, 16), "");

    ArrEditBufBuild(Doc(Record(0, 70), 0, prg, sty), 0);
    // A factory-bank style takes its name from StyleNames even when a style block is present.
    EXPECT_EQ(At(ArrEditBufStyleNamePos, 16), bytes::rtrim(StyleNames(70)));
}
