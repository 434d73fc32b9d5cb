/*
 * Answers questions about the per-family window tables over the numbers 1..8, with index 0 of each
 * array unused: which number is free, whether a path is open, and which row shows a file name. The
 * busy marks and tables are shared globals; the lookups only read them, apart from GblSlotFree,
 * which also stores its answer in GblSlot. HeldNumbers marks numbers busy for the life of a
 * command and clears them when it goes, unless keep() ran first.
 */
#include "files/docslots.h"

#include "base/pathnames.h"
#include "base/winstate.h"
#include "files/bsqfile.h"
#include "files/windoc.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

template <typename Marks>
int FirstFree(const Marks& marks)
{
    for (int n = 1; n <= DocSlotCount; ++n)
        if (marks[n] == 0)
            return n;
    return 0;
}

template <typename Table>
int IsOpenIn(const Table& table, const QString& path)
{
    // The path becomes its native bytes and is compared byte for byte with each open row's stored
    // path, so any difference in case or form counts.
    const QByteArray wanted = PathToNative(path);
    for (int n = 1; n <= DocSlotCount; ++n)
        if (DocRowOpen(table[n].State) && DocRowPathBytes(table[n].Path) == wanted)
            return 1;
    return 0;
}

// A saved new window (its number taken, its Save As path set) has that file open.
template <typename Marks>
int IsOpenNew(const Marks& used, const std::array<QByteArray, 9>& paths, const QString& path)
{
    const QByteArray wanted = PathToNative(path);
    // The emptiness check keeps a new window never saved by Save As from matching.
    for (int n = 1; n <= DocSlotCount; ++n)
        if (used[n] != 0 && !paths[n].isEmpty() && paths[n] == wanted)
            return 1;
    return 0;
}

template <typename Table>
int SlotOfName(const Table& table, const QString& name)
{
    // Any row with State above 0 counts, and only the last part of its path is compared, so of two
    // same-named files in different folders the lower row wins.
    for (int n = 1; n <= DocSlotCount; ++n)
        if (table[n].State > 0 && FileNameOnly(DocRowPathText(table[n].Path)) == name)
            return n;
    return 0;
}

} // namespace

bool ArrRowAwaitsReopen(int n)
{
    return ArrRowsAwaitReopen && n >= 1 && n <= DocSlotCount && ArrSlotUsed[n] == 0 && DocRowOpen(ArrDocTab[n].State);
}

int ArrSlotUnheld()
{
    return FirstFree(ArrSlotUsed);
}

int ArrUSlotFree()
{
    // A number whose row still waits for reopening is passed over: with 1 held and 2 awaiting
    // reopening, 3 is given when free.
    for (int n = 1; n <= DocSlotCount; ++n)
        if (ArrSlotUsed[n] == 0 && !ArrRowAwaitsReopen(n))
            return n;
    return 0;
}

int StyUNSlotFree()
{
    return FirstFree(StySlotUsed);
}

int PrgUNSlotFree()
{
    return FirstFree(PrgSlotUsed);
}

int BsqSlotFree()
{
    for (int n = 1; n <= DocSlotCount; ++n)
        if (BsqDocTab[n].State == 0 || BsqDocTab[n].State == ' ')
            return n;
    return 0;
}

int GblSlotFree()
{
    GblSlot = 0;
    for (int n = 1; n <= DocSlotCount; ++n) {
        if (GblDocTab[n].State == 0) {
            GblSlot = n;
            break;
        }
    }
    return GblSlot;
}

int ArrDocIsOpen(const QString& path)
{
    return IsOpenIn(ArrDocTab, path) | IsOpenNew(ArrNewUsed, ArrNewPath, path);
}

int StyDocIsOpen(const QString& path)
{
    return IsOpenIn(StyDocTab, path) | IsOpenNew(StyNewUsed, StyNewPath, path);
}

int PrgDocIsOpen(const QString& path)
{
    return IsOpenIn(PrgDocTab, path) | IsOpenNew(PrgNewUsed, PrgNewPath, path);
}

int BsqDocIsOpen(const QString& path)
{
    return IsOpenIn(BsqDocTab, path);
}

int GblDocIsOpen(const QString& path)
{
    QString p = path;
    // "song.abc" loses ".abc" and becomes "song"; a path whose extension is not three characters
    // long is compared whole.
    if (p.size() >= 4 && p[p.size() - 4] == QLatin1Char('.'))
        p.chop(4);
    return IsOpenIn(GblDocTab, p);
}

int ArrDocSlotOfName(const QString& name)
{
    return SlotOfName(ArrDocTab, name);
}

int StyDocSlotOfName(const QString& name)
{
    return SlotOfName(StyDocTab, name);
}

qint64 BsqDocSongOffset(const QByteArray& doc, int n)
{
    // The header is cut off before the song is looked up, and 1 is added to make the position
    // 1-based.
    return BsqSongOffset(doc.mid(DocBodyPos - 1), n) + 1;
}

HeldNumbers::~HeldNumbers()
{
    bool anyGivenBack = false;
    // Numbers cleared by keep() are zero and skipped, so after keep() nothing is freed and
    // givenBack does not run; otherwise givenBack runs once, however many numbers were freed.
    for (int n : held_) {
        if (n != 0) {
            marks_[n] = 0;
            anyGivenBack = true;
        }
    }
    if (anyGivenBack && givenBack_)
        givenBack_();
}

bool HeldNumbers::take(int n)
{
    // A 0 from a failed search, any number outside 1..8 and a third number are refused; the mark
    // is set at once, so a window opened during the dialog sees the number taken.
    if (n < 1 || n > DocSlotCount || count_ == static_cast<int>(held_.size()))
        return false;
    marks_[n] = 1;
    held_[count_++] = n;
    return true;
}

} // namespace v40
