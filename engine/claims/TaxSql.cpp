/*
 * Builds SQL expression text for statements that re-price many rows at once. Recoverable turns a
 * currency column into the tax recoverable at a rate, rounding half to even by hand from a
 * quotient and a remainder. DeclarationCovers gives an EXISTS test against the donor's row. The
 * column or table name is spliced in as given.
 */
#include "engine/claims/TaxSql.h"

namespace quill::TaxSql {

QString Recoverable(const QString &amount, int rate)
{
    // A rate outside 1 to 99 gives the literal 0, so den is never zero or negative.
    if (rate <= 0 || rate >= 100)
        return QStringLiteral("0");
    // pence = |amount units| x rate / ((100 - rate) x 100), rounded half to even, then signed.
    const QString num = QStringLiteral("(abs(coalesce(%1, 0)) * %2)").arg(amount).arg(rate);
    const QString den = QString::number((100 - rate) * 100);
    // Rate 20 on 10000 units: num 200000, den 8000, q 25, remainder 0, so the result is 2500
    // units.
    const QString q = QStringLiteral("(%1 / %2)").arg(num, den);
    // Twice the remainder above den rounds up; exactly den rounds up only when q is odd.
    const QString twiceR = QStringLiteral("(2 * (%1 % %2))").arg(num, den);
    return QStringLiteral("(CASE WHEN coalesce(%1, 0) < 0 THEN -100 ELSE 100 END * (%2 + CASE WHEN %3 > %4 OR "
                          "(%3 = %4 AND %2 % 2 = 1) THEN 1 ELSE 0 END))")
        .arg(amount, q, twiceR, den);
}

QString DeclarationCovers(const QString &table)
{
    // A one-off donor is always covered. Otherwise the flag and a From date are needed, and a
    // missing To date reaches as far as 2199-12-31.
    return QStringLiteral("EXISTS (SELECT 1 FROM [Donors] AS [d] WHERE [d].[Donor Number] = %1.[Donor Number] "
                          "AND ([d].[One Off?] <> 0 OR ([d].[Declaration?] <> 0 AND [d].[Declaration From] IS NOT NULL "
                          "AND [d].[Declaration From] <= %1.[Date] "
                          "AND %1.[Date] <= coalesce([d].[Declaration To], '2199-12-31'))))")
        .arg(table);
}

} // namespace quill::TaxSql
