/*
 * Converts paths between the system's byte names and the program's QStrings, pads paths into fixed
 * fields, splits paths, classifies files by extension and builds note and slot labels.
 * PathFromNative decodes valid UTF-8 and keeps every other byte as a lone surrogate. PathToNative
 * turns those back into the same bytes, so a round trip restores the name. PaddedPath and
 * PaddedPathBytes form the same kind of pair for blank-padded fields. The slot helpers share
 * slotDigits, and PrgSlotName reads the factory name tables.
 */
#include "base/pathnames.h"

#include "base/factorytables.h"
#include "platform/bytes.h"

namespace v40 {

namespace {

// Position (1-based) of the last "/", 0 if none.
qsizetype lastSeparator(const QString& path)
{
    // Adding 1 turns lastIndexOf's -1 into 0 and an index into a 1-based position. For example,
    // "/a/b.arr" gives 3.
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

QString slotDigits(int n)
{
    // There are eight slots per row. For example, n 10 gives "23", since 10/8+1 = 2 and 10%8+1 =
    // 3.
    return QString::number(n / 8 + 1) + QString::number(n % 8 + 1);
}

// A byte below 80h always decodes as ASCII, so only 80h..FFh can be kept, and U+DC00..U+DC7F never
// appear.
constexpr char16_t KeptByteBase = 0xDC00; // byte b (80h..FFh) is kept as U+DC00 + b

// Length of the valid UTF-8 sequence starting at s[i] (1..4), 0 when the bytes there are not
// one; cp receives the code point. Overlong forms, encoded surrogates and values above
// U+10FFFF are not valid.
int utf8Sequence(const uchar* s, qsizetype i, qsizetype n, char32_t& cp)
{
    const uchar b = s[i];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    // min is the smallest code point a sequence of this length may carry; anything smaller is an
    // overlong form.
    int len = 0;
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is not valid, so its lead byte is kept on its own.
    if (i + len > n)
        return 0;
    for (int k = 1; k < len; ++k) {
        const uchar c = s[i + k];
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // For example, C0 80 decodes to 0, which is below 0x80, and is refused as overlong. ED A0 80
    // decodes to U+D800 and is refused as a surrogate.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void appendUtf8(QByteArray& out, char32_t cp)
{
    // Standard UTF-8 encoding by code point range. PathToNative handles surrogates before calling
    // it.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isKeptByte(char16_t c)
{
    // Only U+DC80..U+DCFF count as kept bytes. Other lone surrogates do not.
    return c >= KeptByteBase + 0x80 && c <= KeptByteBase + 0xFF;
}

} // namespace

QString PathFromNative(const QByteArray& native)
{
    const auto* s = reinterpret_cast<const uchar*>(native.constData());
    const qsizetype n = native.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = utf8Sequence(s, i, n, cp);
        // An invalid byte is kept alone and decoding resumes at the next byte. For example, "caf"
        // followed by byte E9 gives "caf" plus U+DCE9.
        if (len == 0) {
            out += QChar(static_cast<char16_t>(KeptByteBase + s[i]));
            ++i;
            continue;
        }
        // Code points above U+FFFF need a surrogate pair in a QString.
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

QByteArray PathToNative(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path[i].unicode();
        // A proper pair is tested first, so its high half is not taken for a lone surrogate.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, path[i + 1].unicode()));
            ++i;
        } else if (isKeptByte(c)) {
            // Gives back the original byte; for example, U+DCE9 becomes E9.
            out += static_cast<char>(c - KeptByteBase);
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, QChar::ReplacementCharacter); // no byte of a name gives this
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

QString PathForDisplay(const QString& path)
{
    QString out = path;
    for (QChar& c : out)
        if (isKeptByte(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    return out;
}

QByteArray PaddedPath(const QByteArray& path, int len)
{
    QByteArray field = path.left(len);
    // A path ending in a blank gets a zero byte only when room remains. For example, "ab " in a
    // field of 6 gives "ab ", a zero byte, then two blanks. A path longer than len is cut to len.
    if (field.endsWith(' ') && field.size() < len)
        field += '\0';
    return field + QByteArray(len - field.size(), ' ');
}

QByteArray PaddedPathBytes(const QByteArray& field)
{
    qsizetype n = field.size();
    // All trailing blanks are treated as padding.
    while (n > 0 && field[n - 1] == ' ')
        --n;
    // The zero byte is dropped only when it is last after trimming, follows a blank, and is the
    // field's first zero. The example above then gives "ab " again.
    if (n >= 2 && field[n - 1] == '\0' && field[n - 2] == ' ' && field.indexOf('\0') == n - 1)
        return field.left(n - 1);
    return field.left(n);
}

QString PathOnly(const QString& path)
{
    const qsizetype p = lastSeparator(path);
    // p - 1 leaves out the separator. "/x.arr" gives p 1 and so "", while "x.arr" gives p 0 and an
    // empty string.
    return p == 0 ? QString() : path.left(p - 1);
}

QString FileNameOnly(const QString& path)
{
    return path.mid(lastSeparator(path));
}

int FileKindOfName(const QString& name)
{
    int k = 1;
    // k counts the characters after the last "." plus one. An extension of exactly three
    // characters gives 4, and a name without a dot gives its length plus one.
    for (qsizetype i = name.size() - 1; i >= 0 && name[i] != QLatin1Char('.'); --i)
        ++k;
    if (k != 4) {
        FileExt = QStringLiteral("   ");
        return FileKindNone;
    }
    FileExt = name.right(3).toLower();
    static const QString kinds[] = {QStringLiteral("arr"), QStringLiteral("sty"), QStringLiteral("prg"),
                                    QStringLiteral("pgg"), QStringLiteral("gbl"), QStringLiteral("bsq")};
    // Index 0..5 gives kinds 1..6, in the FileKind order.
    for (int kind = 0; kind < 6; ++kind)
        if (FileExt == kinds[kind])
            return kind + 1;
    return FileKindNone;
}

QString NoteName(int note)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The negative branch rounds octaves down. For example, -1 gives octave -1 and step 11, so
    // "B-2".
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12);
    const int step = note - octave * 12;
    return QString::fromLatin1(names[step]) + QString::number(octave - 1);
}

QString NoteNameSharpLast(int note)
{
    // Sharps share the letter of the note below them; the "#" follows the octave.
    static const char* const letters[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    static const bool sharp[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    // Counting starts from note 36, which is C2. For example, 61 gives x 25, octave 2 and step 1,
    // so "C4#".
    const int x = note - 36;
    const int octave = (x >= 0 ? x / 12 : (x - 11) / 12);
    const int step = x - octave * 12;
    return QString::fromLatin1(letters[step]) + QString::number(octave + 2) +
           (sharp[step] ? QStringLiteral("#") : QString());
}

SlotLabel ArrSlotName(int n)
{
    QString bank = QStringLiteral("A");
    // Bank B's slots are counted from 0 again, and the lowered n is returned together with the
    // label.
    if (n >= 64) {
        bank = QStringLiteral("B");
        n -= 64;
    }
    // Numbers below 0 or above 127 give an empty label.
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
        // Bank 0 uses pages 4 (A) and 5 (B), and bank 1 uses pages 6 (C) and 7 (D). An n of 64 or
        // more moves to the second page of the pair.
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
        // The user bank has no names, and the number passes through unchanged.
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
    // For example, bank 0 with n 73 gives page 5, letter B and n 9, so the label is the name
    // followed by "(B22)".
    const QString name = QString::fromLatin1(bytes::rtrim(PrgNameField(page, n)));
    return {name + QStringLiteral(" (") + letter + slotDigits(n) + QStringLiteral(")"), n};
}

} // namespace v40
