/*
 * Builds what the database window shows from the database image: its list rows and count label. It
 * also shortens the working folder to a given width and reads a typed arrangement ID.
 */
#include "dbarr/dbarrlist.h"

#include "base/pathnames.h"
#include "files/dbarr.h"
#include "files/dbarrfile.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

QString Row(int id, const QString& name)
{
    // A blank, the ID, a tab, then the name; the window draws the text after the tab under the
    // name heading.
    return QLatin1Char(' ') + QString::number(id) + QLatin1Char('\t') + name;
}

constexpr int FindIDMaxDigits = 5;

int PositionDigit(QChar c)
{
    // Only '1'..'8' give a position; any other character gives 0, which FindIDParse rejects.
    return c >= QLatin1Char('1') && c <= QLatin1Char('8') ? c.unicode() - '0' : 0;
}

} // namespace

QStringList DBArrListRows(const QByteArray& image)
{
    QStringList rows{Row(1, QStringLiteral("ArrA")), Row(2, QStringLiteral("ArrB"))};
    if (!DBArrIsWhole(image))
        return rows;
    const int count = DBArrListCount(image);
    for (int k = DBArrSlotFirst; k < DBArrSlotFirst + count; ++k) {
        const QByteArray name = bytes::rtrim(DBArrSlotName(image, k));
        rows << Row(DBArrSlotId(image, k), PathForDisplay(PathFromNative(name)) + QStringLiteral(".arr"));
    }
    return rows;
}

QString DBArrCountText(int rows)
{
    return QLatin1Char(' ') + QString::number(rows) + QStringLiteral("/999");
}

QString DBArrRowFileName(const QString& row)
{
    const qsizetype tab = row.indexOf(QLatin1Char('\t'));
    QString name = tab < 0 ? row : row.mid(tab + 1);
    if (name.endsWith(QLatin1String(".arr")))
        name.chop(4);
    return name + QStringLiteral(".arr");
}

QString DBArrDirShorten(const QString& folder, int room, const std::function<int(const QString&)>& width)
{
    if (width(folder) <= room)
        return folder;
    const QString prefix = folder.left(3) + QStringLiteral("...");
    const int left = room - width(prefix);
    // From the last character back to the fourth, until the sum passes the room.
    int sum = 0;
    // Example with one-unit characters: "C:/abcdef" in room 8 leaves 2. Positions 9 and 8 sum to 2
    // and position 7 passes it, so only "f" follows "C:/...", one character fewer than would fit.
    for (qsizetype pos = folder.size(); pos >= 4; --pos) {
        sum += width(folder.mid(pos - 1, 1));
        if (sum > left)
            return prefix + folder.mid(pos + 1); // characters pos + 2 .. L
    }
    return prefix + folder.mid(4); // characters 5 .. L
}

FindIDParsed FindIDParse(const QString& text)
{
    const QString s = text.trimmed();
    if (s.size() < 3 || s.size() > FindIDMaxDigits)
        return {};
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    // Example: "1234" gives r 3 and c 4, so file ID 12 and index (3-1)*8+(4-1) = 19.
    const int r = PositionDigit(s.at(s.size() - 2));
    const int c = PositionDigit(s.at(s.size() - 1));
    if (r == 0 || c == 0)
        return {};
    return {true, s.left(s.size() - 2).toInt(), (r - 1) * 8 + (c - 1)};
}

} // namespace v40
