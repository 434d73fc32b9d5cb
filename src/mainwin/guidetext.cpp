#include "mainwin/guidetext.h"

#include <QStringDecoder>
#include <algorithm>

namespace v40 {

namespace {

bool IsLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The number of line ends in text[0, end): a CR LF pair counts once.
int LineEndsBefore(const QString& text, qsizetype end)
{
    int count = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n'))
            ++count;
        else if (c == QLatin1Char('\r') && !(i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')))
            ++count;
    }
    return count;
}

} // namespace

QString GuideTextOf(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::optional<GuideJumpResult> GuideJump(const QString& text, int selStart, int selLength, int visibleLines)
{
    const qsizetype len = text.size();
    const qsizetype start = std::clamp<qsizetype>(selStart, 0, len);
    const qsizetype selEnd = std::clamp<qsizetype>(start + std::max(selLength, 0), start, len);

    // The clicked line: back to its start, past its indentation, on to its end.
    qsizetype p = start;
    while (p > 0 && !IsLineEnd(text[p - 1]))
        --p;
    while (p < len && IsBlank(text[p]))
        ++p;
    qsizetype q = p;
    while (q < len && !IsLineEnd(text[q]))
        ++q;
    const QString key = text.mid(p, q - p);
    if (key.isEmpty())
        return std::nullopt;

    // The key, ending at a line end, after the clicked line's start and the selection.
    qsizetype found = -1;
    for (qsizetype i = text.indexOf(key, std::max(selEnd, p + 1)); i >= 0; i = text.indexOf(key, i + 1)) {
        const qsizetype end = i + key.size();
        if (end == len || IsLineEnd(text[end])) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return GuideJumpResult{0, 0};

    const int matchLine = LineEndsBefore(text, found);
    const int lastLine = LineEndsBefore(text, len);
    const int below = std::max(visibleLines, 1) - 1; // lines shown under the top one
    const int top = std::min(matchLine, std::max(0, lastLine - below));
    return GuideJumpResult{static_cast<int>(found), top};
}

} // namespace v40
