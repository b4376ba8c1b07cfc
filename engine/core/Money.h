#pragma once
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include "engine/core/QuillError.h"

namespace quill {

// A stored value that the program cannot take as what its column holds (an amount beyond what
// Quillmere handles, say, written by another tool). The message names the row and column.
class StoredValueError : public QuillError {
public:
    explicit StoredValueError(const QString &message) : QuillError(message) {}
    QString message() const { return userText(); }
};

// A currency amount held exactly as a count of ten-thousandths of a pound,
// the way the database stores it. Sums are exact; only display rounds.
class Money {
public:
    static constexpr std::int64_t kScale = 10000; // units per pound
    // The largest amount the reader accepts, 999,999,999,999.9999, in units; every amount
    // the program reads from a person or a row lies within this either way.
    static constexpr std::int64_t kMaxUnits = 9'999'999'999'999'999;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units)
    {
        Money m;
        m.m_units = units;
        return m;
    }
    static constexpr Money fromPence(std::int64_t pence) { return fromUnits(pence * 100); }
    static constexpr Money fromPounds(std::int64_t pounds) { return fromUnits(pounds * kScale); }

    // Reads what a UK user types: optional sign, optional "£", digits with optional
    // thousands commas (in groups of three), an optional "." with up to four decimals,
    // surrounding blanks. Anything else (1e3, 1,,2, 1.23456, letters) is not money.
    static std::optional<Money> parse(const QString &text);

    constexpr std::int64_t units() const { return m_units; }
    bool isZero() const { return m_units == 0; }

    // "#,##0.00": thousands separators, two decimals, halves away from zero.
    QString format() const;

    QVariant toDb() const { return QVariant::fromValue<qlonglong>(m_units); }
    // A currency value read from a row (no value is 0). A value that is not a whole number of
    // units within kMaxUnits is refused with StoredValueError naming the table, the row's key
    // and the column, before anything is computed or shown from it.
    static Money fromDb(const QVariant &v, const QString &table, const QVariant &rowKey, const QString &column);
    // The same for a sum over many rows (a grouped query), naming the table and column summed.
    static Money fromDbTotal(const QVariant &v, const QString &table, const QString &column);

    friend constexpr Money operator+(Money a, Money b) { return fromUnits(a.m_units + b.m_units); }
    friend constexpr Money operator-(Money a, Money b) { return fromUnits(a.m_units - b.m_units); }
    friend constexpr Money operator-(Money a) { return fromUnits(-a.m_units); }
    Money &operator+=(Money o)
    {
        m_units += o.m_units;
        return *this;
    }
    Money &operator-=(Money o)
    {
        m_units -= o.m_units;
        return *this;
    }
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    // A stored value as an amount, or nothing when it is not one we can handle.
    static std::optional<Money> readStored(const QVariant &v);
    std::int64_t m_units = 0;
};

} // namespace quill
