/*
 * Converts between the notebook file's bytes and the text box's string. Reading drops the blanks
 * at the end and turns every line end into "\n"; writing maps each "\n" back to the file's own
 * line end, writes characters above 0xFF as "?" and fills the record with blanks. Byte counting
 * and the insertion filter share CharBytes, so a "\n" always costs the bytes of the file's line
 * end and the text box never holds more than the record can take.
 */
#include "mainwin/notebooktext.h"

namespace v40 {

namespace {

int CharBytes(QChar c, int lineEndBytes)
{
    return c == QLatin1Char('\n') ? lineEndBytes : 1;
}

QString WithLfLineEnds(QString text)
{
    // CR LF must become "\n" before lone CRs are replaced, or each CR LF would turn into two line
    // ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Line and paragraph separators a pasted text may carry.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

QByteArray NotebookLineEndOf(const QByteArray& bytes)
{
    // Finds whichever of CR and LF comes first, since indexOf gives -1 for a byte that is absent.
    // For "a\r\nb", at is 1 and the next byte is LF, so the result is CR LF; for "a\rb\n" it is a
    // lone CR.
    const qsizetype at = bytes.indexOf('\r') < 0 ? bytes.indexOf('\n')
                         : bytes.indexOf('\n') < 0 ? bytes.indexOf('\r')
                                                   : std::min(bytes.indexOf('\r'), bytes.indexOf('\n'));
    if (at < 0)
        return NotebookCrLf;
    if (bytes[at] == '\n')
        return QByteArrayLiteral("\n");
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? NotebookCrLf : QByteArrayLiteral("\r");
}

QString NotebookTextOf(const QByteArray& bytes)
{
    qsizetype end = bytes.size();
    // The blanks that fill the record are dropped here, and so are any blanks the user typed at
    // the very end of the text.
    while (end > 0 && bytes[end - 1] == ' ')
        --end;
    return WithLfLineEnds(QString::fromLatin1(bytes.left(end)));
}

QByteArray NotebookTextBytes(const QString& text, const QByteArray& lineEnd)
{
    QByteArray bytes;
    bytes.reserve(NotebookLen);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            bytes += lineEnd;
        else
            bytes += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
    }
    return bytes;
}

QByteArray NotebookBytes(const QString& text, const QByteArray& lineEnd)
{
    QByteArray bytes = NotebookTextBytes(text, lineEnd);
    if (bytes.size() < NotebookLen)
        bytes += QByteArray(NotebookLen - bytes.size(), ' ');
    return bytes;
}

int NotebookByteCount(const QString& text, int lineEndBytes)
{
    int count = 0;
    for (const QChar c : text)
        count += CharBytes(c, lineEndBytes);
    return count;
}

QString NotebookInsertable(const QString& insert, int room, int lineEndBytes)
{
    QString out;
    for (const QChar c : WithLfLineEnds(insert)) {
        if (c.unicode() > 0xFF)
            continue;
        // Stops at the first character that does not fit, even if later ones would. With room 1
        // and lineEndBytes 2, "a\nb" gives "a": the "\n" needs 2 bytes, and "b" is never reached.
        if (CharBytes(c, lineEndBytes) > room)
            break;
        room -= CharBytes(c, lineEndBytes);
        out += c;
    }
    return out;
}

} // namespace v40
