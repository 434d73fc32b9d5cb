/*
 * Builds the texts of the arrangement list: ID and row texts, a record's style text, the items of
 * the two style boxes, and the program box text. All of them read the document's arrangement
 * records through ArrDocRecord. A record that plays a user style is marked " +" in its row, and a
 * record with any track on a user program counts as needing user programs. User styles are listed
 * up to the first entry of zero length.
 */
#include "arrangements/arrlist.h"

#include "base/factorytables.h"
#include "base/pathnames.h"
#include "files/filemagic.h"
#include "files/styblock.h"
#include "files/windoc.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

// The HdrStyLinked value that means a companion style file is linked; only then does the style box
// list the user styles.
constexpr int StyLinkedFile = 2; // StyLinked: the companion style file
constexpr int UserProgramCount = 64;

// A track plays a user program when its bank is the user bank and its program lies in 0..63.
bool playsUserProgram(const ArrTrackBlock& t)
{
    return t.bank() == PrgBankUser && t.program() < UserProgramCount;
}

// The name, then " (U", the row label of u, then ")".
QString userStyleItem(const QByteArray& name, int u)
{
    return QString::fromLatin1(name) + QStringLiteral(" (U") + ArrRowLabel(u) + QLatin1Char(')');
}

} // namespace

QString ArrIdText(int id)
{
    // An ID of zero or below shows as empty text.
    return id > 0 ? QString::number(id) : QString();
}

QString ArrFullID(int id, int n)
{
    return id > 0 ? QString::number(id) + ArrRowLabel(n) : QString();
}

bool ArrUsesUserStyle(const ArrRecord& r)
{
    return !r.isEmpty() && r.styleBank() == 1;
}

bool ArrNeedsUserPrograms(const ArrRecord& r)
{
    if (r.isEmpty())
        return false;
    for (int t = 0; t < ArrTrackCount; ++t)
        if (playsUserProgram(r.track(t)))
            return true;
    return false;
}

QByteArray ArrRowText(int n, const ArrRecord& r)
{
    // The two-byte mark keeps names aligned: " +" for a user style, two blanks otherwise. The text
    // ends at the first zero byte.
    const QByteArray mark = ArrUsesUserStyle(r) ? QByteArrayLiteral(" +") : QByteArrayLiteral("  ");
    return bytes::untilZero(ArrRowLabel(n).toLatin1() + mark + r.name());
}

bool ArrRowHoldsArrangement(const QByteArray& rowText)
{
    return bytes::rtrim(rowText).size() > 2;
}

QString ArrStyleText(const ArrRecord& r, const QByteArray& doc)
{
    if (const int s = r.factoryStyle(); s >= 0)
        return QString::fromLatin1(bytes::rtrim(StyleNames(s))) + QStringLiteral(" (") + ArrSlotName(s).text
               + QLatin1Char(')');
    if (const int u = r.userStyle(); u >= 0)
        return userStyleItem(StyDocEntryName(u, doc), u);
    return {};
}

QStringList ArrStyleBoxItems(const QByteArray& doc)
{
    QStringList items;
    // Factory styles come first, one item each however many records use them.
    for (int n = 0; n < ArrRecordCount; ++n) {
        const ArrRecord r = ArrDocRecord(doc, n);
        if (r.isEmpty() || r.factoryStyle() < 0)
            continue;
        const QString item = ArrStyleText(r, doc);
        if (!items.contains(item))
            items.append(item);
    }
    if (DocByte(doc, HdrStyLinked) == StyLinkedFile) {
        // Lists user styles only when a style file is linked, and stops at the first entry of
        // length zero.
        for (int u = 0; u < StyEntryCount && ArrDocStyEntryLen(u, doc) != 0; ++u)
            items.append(userStyleItem(StyDocEntryName(u, doc), u));
    }
    return items;
}

StyComboFillResult StyComboFillItems(const QByteArray& doc, int firstSelected)
{
    StyComboFillResult fill;
    // Here user styles come first, and factory styles follow by name alone, without the slot
    // label.
    for (int u = 0; u < StyEntryCount && ArrDocStyEntryLen(u, doc) != 0; ++u)
        fill.items.append(userStyleItem(StyDocEntryName(u, doc), u));
    for (int n = 0; n < ArrRecordCount; ++n) {
        const ArrRecord r = ArrDocRecord(doc, n);
        if (r.isEmpty() || r.factoryStyle() < 0)
            continue;
        const QString name = QString::fromLatin1(bytes::rtrim(StyleNames(r.factoryStyle())));
        if (!fill.items.contains(name))
            fill.items.append(name);
    }
    if (firstSelected < 0 || firstSelected >= ArrRecordCount)
        return fill;
    const ArrRecord r = ArrDocRecord(doc, firstSelected);
    if (r.isEmpty())
        return fill;
    QString text;
    if (const int s = r.factoryStyle(); s >= 0)
        text = QString::fromLatin1(bytes::rtrim(StyleNames(s)));
    else if (const int u = r.userStyle(); u >= 0)
        text = userStyleItem(StyDocEntryName(u, doc), u);
    else
        return fill;
    // The first selected record's style becomes the current item; indexOf gives -1 when its text
    // is not in the list.
    fill.index = static_cast<int>(fill.items.indexOf(text));
    return fill;
}

QString ArrProgramBoxText(const ArrRecord& r)
{
    // Any track from ArrTrackDrum to ArrTrackUpper2 on a user program makes the box read "User";
    // otherwise it names upper 1's slot.
    for (int t = ArrTrackDrum; t <= ArrTrackUpper2; ++t)
        if (playsUserProgram(r.track(t)))
            return QStringLiteral("User");
    const ArrTrackBlock upper1 = r.track(ArrTrackUpper1);
    return PrgSlotName(upper1.program(), upper1.bank()).text;
}

bool ArrDocHasArrangement(const QByteArray& doc)
{
    for (int n = 0; n < ArrRecordCount; ++n)
        if (!ArrDocRecord(doc, n).isEmpty())
            return true;
    return false;
}

ArrRecord ArrDocRecord(const QByteArray& doc, int n)
{
    return ArrRecordOf(doc, n, DocImagePos);
}

} // namespace v40
