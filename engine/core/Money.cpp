#include "engine/core/Money.h"

namespace quill {

std::optional<Money> Money::parse(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;

    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.startsWith(u'-');
        s = s.mid(1).trimmed();
    }
    if (s.startsWith(QChar(0x00A3))) // £
        s = s.mid(1).trimmed();
    if (!negative && (s.startsWith(u'-') || s.startsWith(u'+'))) { // "£-5"
        negative = s.startsWith(u'-');
        s = s.mid(1);
    }
    if (s.isEmpty())
        return std::nullopt;

    const qsizetype dot = s.indexOf(u'.');
    const QString whole = dot < 0 ? s : s.left(dot);
    const QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    if (frac.size() > 4 || (dot >= 0 && whole.isEmpty() && frac.isEmpty()))
        return std::nullopt;
    for (QChar c : frac)
        if (c < u'0' || c > u'9')
            return std::nullopt;

    // Whole part: plain digits, or digits in comma-separated groups of three.
    QString digits;
    if (whole.contains(u',')) {
        const QStringList groups = whole.split(u',');
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const QString &g = groups[i];
            if (g.isEmpty() || (i == 0 ? g.size() > 3 : g.size() != 3))
                return std::nullopt;
            digits += g;
        }
    } else {
        digits = whole;
    }
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    // Sane magnitude: a charity never books a trillion pounds.
    QString stripped = digits;
    while (stripped.size() > 1 && stripped.startsWith(u'0'))
        stripped.remove(0, 1);
    if (stripped.size() > 12)
        return std::nullopt;

    std::int64_t units = stripped.toLongLong() * kScale;
    QString f = frac.leftJustified(4, u'0');
    units += f.toLongLong();
    return fromUnits(negative ? -units : units);
}

static QString groupThousands(std::int64_t whole)
{
    QString digits = QString::number(whole);
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

static void splitPence(std::int64_t units, bool &negative, std::int64_t &pounds, std::int64_t &pence)
{
    negative = units < 0;
    std::int64_t a = negative ? -units : units;
    std::int64_t p = (a + 50) / 100; // to pence, halves away from zero
    pounds = p / 100;
    pence = p % 100;
    if (pounds == 0 && pence == 0)
        negative = false;
}

QString Money::format() const
{
    bool neg; std::int64_t pounds, pence;
    splitPence(m_units, neg, pounds, pence);
    return (neg ? QStringLiteral("-") : QString()) + groupThousands(pounds) + u'.'
         + QString::number(pence).rightJustified(2, u'0');
}

QString Money::formatPlain() const
{
    bool neg; std::int64_t pounds, pence;
    splitPence(m_units, neg, pounds, pence);
    return (neg ? QStringLiteral("-") : QString()) + QString::number(pounds) + u'.'
         + QString::number(pence).rightJustified(2, u'0');
}

} // namespace quill
