#include "base/pathnames.h"

#include "base/factorytables.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

// Position (1-based) of the last "/" at or before the last non-blank character, 0 if none.
qsizetype lastSeparator(const QString& path)
{
    qsizetype n = path.size();
    while (n > 0 && path[n - 1] == QLatin1Char(' '))
        --n;
    for (qsizetype p = n; p >= 1; --p)
        if (path[p - 1] == QLatin1Char('/'))
            return p;
    return 0;
}

QString rtrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString slotDigits(int n)
{
    return QString::number(n / 8 + 1) + QString::number(n % 8 + 1);
}

} // namespace

QString PathOnly(const QString& path)
{
    const qsizetype p = lastSeparator(path);
    return p == 0 ? QString() : path.left(p - 1);
}

QString FileNameOnly(const QString& path)
{
    return rtrimmed(path.mid(lastSeparator(path)));
}

int FileKindOfName(const QString& name)
{
    int k = 1;
    for (qsizetype i = name.size() - 1; i >= 0 && name[i] != QLatin1Char('.'); --i)
        ++k;
    if (k != 4) {
        FileExt = QStringLiteral("   ");
        return FileKindNone;
    }
    FileExt = name.right(3).toLower();
    static const QString kinds[] = {QStringLiteral("arr"), QStringLiteral("sty"), QStringLiteral("prg"),
                                    QStringLiteral("pgg"), QStringLiteral("gbl"), QStringLiteral("bsq")};
    for (int kind = 0; kind < 6; ++kind)
        if (FileExt == kinds[kind])
            return kind + 1;
    return FileKindNone;
}

QString NoteName(int note)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12);
    const int step = note - octave * 12;
    return QString::fromLatin1(names[step]) + QString::number(octave - 1);
}

QString NoteNameSharpLast(int note)
{
    // Sharps share the letter of the note below them; the "#" follows the octave.
    static const char* const letters[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    static const bool sharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    const int x = note - 36;
    const int octave = (x >= 0 ? x / 12 : (x - 11) / 12);
    const int step = x - octave * 12;
    return QString::fromLatin1(letters[step]) + QString::number(octave + 2) +
           (sharp[step] ? QStringLiteral("#") : QString());
}

SlotLabel ArrSlotName(int n)
{
    QString bank = QStringLiteral("A");
    if (n >= 64) {
        bank = QStringLiteral("B");
        n -= 64;
    }
    if (n < 0 || n > 63)
        return {QString(), n};
    return {bank + slotDigits(n), n};
}

QString ArrRowLabel(int n)
{
    return n >= 0 && n < 64 ? slotDigits(n) : QString();
}

SlotLabel PrgSlotName(int n, int bank)
{
    int page = 0;
    QString letter;
    switch (bank) {
    case 0:
    case 1:
        page = bank == 0 ? 4 : 6;
        letter = bank == 0 ? QStringLiteral("A") : QStringLiteral("C");
        if (n >= 64) {
            n -= 64;
            ++page;
            letter = bank == 0 ? QStringLiteral("B") : QStringLiteral("D");
        }
        break;
    case 2:
        page = 8;
        letter = QStringLiteral("E");
        break;
    case 3:
        return {QStringLiteral("F/User"), n};
    case 4:
        if (n >= 0 && n < 16)
            return {QString::fromLatin1(bytes::rtrim(DrumKitName(n))), n};
        return {QStringLiteral("Drum"), n};
    default:
        return {QString(), n};
    }
    if (n < 0 || n > 63)
        return {QString(), n};
    const QString name = QString::fromLatin1(bytes::rtrim(PrgNameField(page, n)));
    return {name + QStringLiteral(" (") + letter + slotDigits(n) + QStringLiteral(")"), n};
}

} // namespace v40
