/*
 * Works out the tax to store on a donation. TaxForDonation first asks DeclarationValid whether the
 * donor's declaration covers the day. TaxRateForDate then finds the rate for the tax year that
 * TaxYearEnd places the day in, and TaxRecoverable turns amount and rate into whole pence. Both
 * database reads run cached queries and finish them before returning.
 */
#include "engine/core/TaxRules.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"

namespace quill {

QDate TaxYearEnd(const QDate &d)
{
    // For example, 1 January 1999 ends on 5 April 2000. Later dates follow the rule below: 10 May
    // 2021 ends on 5 April 2022, and 5 April 2021 ends on itself.
    if (d <= QDate(2000, 4, 5))
        return QDate(2000, 4, 5);
    const QDate endThisYear(d.year(), 4, 5);
    return d <= endThisYear ? endThisYear : QDate(d.year() + 1, 4, 5);
}

qint16 TaxRateForDate(Database &db, const QDate &d)
{
    // An invalid date, or one before SchemeStart(), gives 0 without any query.
    if (!d.isValid() || d < SchemeStart())
        return 0;
    const int yearEnded = TaxYearEnd(d).year();
    QSqlQuery &q = db.cached(QStringLiteral("SELECT [Tax Rate] FROM [Tax Rates] WHERE [Year Ended] = ?"));
    db.run(q, {yearEnded});
    const qint16 rate = q.next() ? qint16(q.value(0).toInt()) : qint16(0);
    // finish() releases the cached statement so that the next call can run it again.
    q.finish();
    return rate;
}

bool DeclarationValid(Database &db, qint32 donor, const QDate &d)
{
    QSqlQuery &q = db.cached(QStringLiteral("SELECT [Declaration?], [Declaration From], [Declaration To], [One Off?] "
                                            "FROM [Donors] WHERE [Donor Number] = ?"));
    db.run(q, {donor});
    if (!q.next()) {
        q.finish();
        return false;
    }
    const bool continuing = IsYes(q.value(0));
    const QDate from = DateFromDb(q.value(1));
    const QDate to = DateFromDb(q.value(2));
    const bool oneOff = IsYes(q.value(3));
    q.finish();
    return DeclarationCovers(oneOff, continuing, from, to, d);
}

bool DeclarationCovers(bool oneOff, bool continuing, const QDate &from, const QDate &to, const QDate &d)
{
    // A one-off donor is covered on any date, whatever dates are stored.
    if (oneOff)
        return true;
    if (!continuing || !from.isValid())
        return false;
    return from <= d && d <= (to.isValid() ? to : OpenEndedDate());
}

Money TaxRecoverable(Money amount, int rate)
{
    if (rate <= 0 || rate >= 100)
        return Money();
    // Pence = units x rate / ((100 - rate) x 100), rounded half to even.
    const __int128 num = static_cast<__int128>(amount.units()) * rate;
    const __int128 den = static_cast<__int128>(100 - rate) * 100;
    // Rounding is done on the magnitude and the sign put back afterwards, so -0.30 gives -8 pence.
    const bool negative = num < 0;
    const __int128 a = negative ? -num : num;
    __int128 q = a / den;
    const __int128 r = a % den;
    if (2 * r > den || (2 * r == den && (q % 2) == 1))
        ++q;
    const std::int64_t pence = static_cast<std::int64_t>(negative ? -q : q);
    return Money::fromPence(pence);
}

Money TaxForDonation(Database &db, qint32 donor, const QDate &date, Money amount, bool *noRate)
{
    // noRate is cleared first, so it reads false whenever the declaration does not cover the day.
    if (noRate)
        *noRate = false;
    if (!DeclarationValid(db, donor, date))
        return Money();
    const qint16 rate = TaxRateForDate(db, date);
    // A covered day with no stored rate sets noRate, and TaxRecoverable then gives 0.
    if (rate == 0 && noRate)
        *noRate = true;
    return TaxRecoverable(amount, rate);
}

} // namespace quill
