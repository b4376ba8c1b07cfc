#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace quill {

// A currency amount held exactly as a count of ten-thousandths of a pound,
// the way the database stores it. Sums are exact; only display rounds.
class Money {
public:
    static constexpr std::int64_t kScale = 10000;           // units per pound

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromPence(std::int64_t pence) { return fromUnits(pence * 100); }
    static constexpr Money fromPounds(std::int64_t pounds) { return fromUnits(pounds * kScale); }

    // Reads what a UK user types: optional sign, optional "£", digits with optional
    // thousands commas (in groups of three), an optional "." with up to four decimals,
    // surrounding blanks. Anything else (1e3, 1,,2, 1.23456, letters) is not money.
    static std::optional<Money> parse(const QString &text);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / kScale; }
    bool isZero() const { return m_units == 0; }

    // "#,##0.00": thousands separators, two decimals, halves away from zero.
    QString format() const;
    // Plain "0.00" (no separators), for files read by other programs.
    QString formatPlain() const;

    QVariant toDb() const { return QVariant::fromValue<qlonglong>(m_units); }
    static Money fromDb(const QVariant &v) { return fromUnits(v.isNull() ? 0 : v.toLongLong()); }

    friend constexpr Money operator+(Money a, Money b) { return fromUnits(a.m_units + b.m_units); }
    friend constexpr Money operator-(Money a, Money b) { return fromUnits(a.m_units - b.m_units); }
    friend constexpr Money operator-(Money a) { return fromUnits(-a.m_units); }
    Money &operator+=(Money o) { m_units += o.m_units; return *this; }
    Money &operator-=(Money o) { m_units -= o.m_units; return *this; }
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    std::int64_t m_units = 0;
};

} // namespace quill
