/*
 * Turns typed text and stored values into Money, and Money back into display text. parse strips
 * the sign and the pound sign, checks the digits and builds the count of ten-thousandths. fromDb
 * and fromDbTotal share readStored and differ only in the message thrown. format rounds to pence
 * through splitPence and groups the pounds with commas.
 */
#include "engine/core/Money.h"

namespace quill {

std::optional<Money> Money::parse(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;

    bool negative = false;
    // A sign may come before the pound sign or, when none came first, just after it, so "-£5" and
    // "£-5" both give -5.00.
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
    // More than four decimals, or a lone "." with nothing either side, is not money; ".5" and "5."
    // are.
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
            // The first group holds one to three digits and each later group exactly three:
            // "1,234,567" passes, "12,34" and "1,,2" do not.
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
    // An empty whole part, as in ".5", counts as zero pounds.
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    // Sane magnitude: a charity never books a trillion pounds.
    QString stripped = digits;
    while (stripped.size() > 1 && stripped.startsWith(u'0'))
        stripped.remove(0, 1);
    // At most twelve significant digits keeps the amount within kMaxUnits: 999,999,999,999 pounds
    // plus .9999.
    if (stripped.size() > 12)
        return std::nullopt;

    // Worked: "£1,234.5" gives digits 1234 and fraction 5000, so 12,345,000 units.
    std::int64_t units = stripped.toLongLong() * kScale;
    QString f = frac.leftJustified(4, u'0');
    units += f.toLongLong();
    return fromUnits(negative ? -units : units);
}

Money Money::fromDb(const QVariant &v, const QString &table, const QVariant &rowKey, const QString &column)
{
    if (const auto m = readStored(v))
        return *m;
    throw StoredValueError(
        QStringLiteral("The amount in [%1] of [%2] row %3 cannot be read: it holds %4, which is not an amount "
                       "Quillmere can handle (at most 999,999,999,999.9999 either way, in ten-thousandths of a "
                       "pound). Nothing was changed. Correct that amount, or restore a good backup.")
            .arg(column, table, rowKey.toString(), v.toString().left(40)));
}

Money Money::fromDbTotal(const QVariant &v, const QString &table, const QString &column)
{
    if (const auto m = readStored(v))
        return *m;
    throw StoredValueError(
        QStringLiteral("The total of [%1] in [%2] cannot be read: it comes to %3, which is more than Quillmere can "
                       "handle (at most 999,999,999,999.9999 either way). Nothing was changed. Look for an amount "
                       "in [%2] that is far too large, or restore a good backup.")
            .arg(column, table, v.toString().left(40)));
}

std::optional<Money> Money::readStored(const QVariant &v)
{
    if (v.isNull())
        return Money();
    bool whole = false;
    std::int64_t units = 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt: {
        bool ok = false;
        units = v.toLongLong(&ok);
        // An unsigned value above kMaxUnits is refused here, before its conversion to a signed
        // count is relied on.
        whole = ok && (v.typeId() != QMetaType::ULongLong || v.toULongLong() <= quint64(kMaxUnits));
        break;
    }
    case QMetaType::Double: {
        // A REAL written by another tool: taken only when it is a whole number of units.
        const double d = v.toDouble();
        // A double is taken only when it is in range and exactly integral: 1500.0 gives 1500
        // units, 1500.5 is refused.
        whole = d >= -double(kMaxUnits) && d <= double(kMaxUnits) && d == double(std::int64_t(d));
        if (whole)
            units = std::int64_t(d);
        break;
    }
    default: break;
    }
    // Any other stored type, text among them, gives nothing, and the callers throw.
    if (whole && units >= -kMaxUnits && units <= kMaxUnits)
        return fromUnits(units);
    return std::nullopt;
}

static QString groupThousands(std::int64_t whole)
{
    QString digits = QString::number(whole);
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: 1234567
        // gives 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

static void splitPence(std::int64_t units, bool &negative, std::int64_t &pounds, std::int64_t &pence)
{
    negative = units < 0;
    // The magnitude in unsigned arithmetic, so even the most negative 64-bit value has one.
    const std::uint64_t a = negative ? 0 - std::uint64_t(units) : std::uint64_t(units);
    // Worked: 12,345 units are 123 pence with 45 over, so 1.23; 12,350 units round up to 1.24.
    const std::uint64_t p = a / 100 + (a % 100 >= 50 ? 1 : 0); // to pence, halves away from zero
    pounds = std::int64_t(p / 100);
    pence = std::int64_t(p % 100);
    // An amount that rounds to nothing loses its sign, so -49 units show 0.00, not -0.00.
    if (pounds == 0 && pence == 0)
        negative = false;
}

QString Money::format() const
{
    bool neg;
    std::int64_t pounds, pence;
    splitPence(m_units, neg, pounds, pence);
    return (neg ? QStringLiteral("-") : QString()) + groupThousands(pounds) + u'.' +
           QString::number(pence).rightJustified(2, u'0');
}

} // namespace quill
