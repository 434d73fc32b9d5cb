#include "mainwin/notebooktext.h"

namespace v40 {

namespace {

int CharBytes(QChar c)
{
    return c == QLatin1Char('\n') ? 2 : 1;
}

QString WithLfLineEnds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Line and paragraph separators a pasted text may carry.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

QString NotebookTextOf(const QByteArray& record)
{
    QByteArray bytes = record.left(NotebookLen);
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == ' ')
        --end;
    bytes.truncate(end);
    return WithLfLineEnds(QString::fromLatin1(bytes));
}

QByteArray NotebookBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(NotebookLen);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            bytes += "\r\n";
        else
            bytes += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
    }
    bytes.truncate(NotebookLen);
    bytes += QByteArray(NotebookLen - bytes.size(), ' ');
    return bytes;
}

int NotebookByteCount(const QString& text)
{
    int count = 0;
    for (const QChar c : text)
        count += CharBytes(c);
    return count;
}

QString NotebookInsertable(const QString& insert, int room)
{
    QString out;
    for (const QChar c : WithLfLineEnds(insert)) {
        if (c.unicode() > 0xFF)
            continue;
        if (CharBytes(c) > room)
            break;
        room -= CharBytes(c);
        out += c;
    }
    return out;
}

} // namespace v40
