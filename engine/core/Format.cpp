/*
 * Lays text and numbers out in fixed-width columns and reads whole numbers, counting a surrogate
 * pair as one character throughout. A zero pattern sends text to the number overload; the text
 * path cuts with CutTo before padding.
 */
#include "engine/core/Format.h"

namespace quill {

qsizetype CharCount(QStringView text)
{
    // Each high surrogate followed by a low one takes one off the unit count: a letter and an
    // emoji, three units, count as two.
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())
            --n;
    return n;
}

qsizetype CharsEnd(const QString &text, qsizetype from, qsizetype count)
{
    qsizetype i = from;
    for (; count > 0 && i < text.size(); --count)
        i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    return i;
}

QString CutTo(const QString &text, int width)
{
    // A text no longer in units than the width cannot be longer in characters.
    if (width < 0 || text.size() <= width)
        return text;
    return text.left(CharsEnd(text, 0, width));
}

QString PadTo(const QString &text, int width)
{
    const qsizetype n = CharCount(text);
    return n >= width ? text : text + QString(width - n, u' ');
}

QString RightFigure(const QString &figure, int width)
{
    const qsizetype n = CharCount(figure);
    return n < width ? QString(width - n, u' ') + figure : u' ' + figure;
}

QString FormatFixed(const QString &text, const QString &pattern)
{
    if (pattern.startsWith(u'!')) {
        // "!@@@@" gives a width of four; the text is cut first, so padding never widens it past
        // the column.
        const int width = int(pattern.size() - 1);
        return PadTo(CutTo(text, width), width);
    }
    if (!pattern.isEmpty() && pattern.front() == u'0')
        return FormatFixed(text.toLongLong(), pattern);
    const int width = int(pattern.size());
    const QString cut = CutTo(text, width);
    return QString(width - CharCount(cut), u' ') + cut;
}

QString FormatFixed(qint64 number, const QString &pattern)
{
    if (!pattern.isEmpty() && pattern.front() == u'0') {
        const bool neg = number < 0;
        // The sign stands outside the zero padding: -5 with "000" gives "-005", one wider than the
        // pattern.
        QString digits = QString::number(neg ? -number : number).rightJustified(pattern.size(), u'0');
        return neg ? QStringLiteral("-") + digits : digits;
    }
    // A number in a text column: aligned but never cut.
    const QString s = QString::number(number);
    const int width = int(pattern.startsWith(u'!') ? pattern.size() - 1 : pattern.size());
    return pattern.startsWith(u'!') ? s.leftJustified(width, u' ') : s.rightJustified(width, u' ');
}

namespace {
std::optional<qint64> parseWhole(const QString &text)
{
    const QString s = text.trimmed();
    // More than twenty characters cannot be a signed 64-bit number, so such text is refused before
    // converting.
    if (s.isEmpty() || s.size() > 20)
        return std::nullopt;
    qsizetype i = (s[0] == u'-' || s[0] == u'+') ? 1 : 0;
    if (i == s.size())
        return std::nullopt;
    for (qsizetype k = i; k < s.size(); ++k)
        if (s[k] < u'0' || s[k] > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    // The digit check has passed, so a failure here means overflow beyond 64 bits.
    if (!ok)
        return std::nullopt;
    return v;
}
} // namespace

std::optional<qint32> ParseInt32(const QString &text, qint32 min, qint32 max)
{
    auto v = parseWhole(text);
    // The range is checked on the 64-bit value, so ParseInt16 refuses 70000 rather than wrapping
    // it.
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return qint32(*v);
}

std::optional<qint16> ParseInt16(const QString &text, qint16 min, qint16 max)
{
    auto v = parseWhole(text);
    if (!v || *v < min || *v > max)
        return std::nullopt;
    return qint16(*v);
}

QString Plural(qint64 n, const QString &one, const QString &many)
{
    // Only exactly 1 takes the singular; 0 gives "0 rows".
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

} // namespace quill
