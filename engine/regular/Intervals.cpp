/*
 * Turns a plan's stored interval code into its display word and into date steps: AddInterval moves
 * a date by whole intervals, FinalPaymentDate builds on it to find a plan's last due date, and
 * IsFinalPayment compares a due date with that last date.
 */
#include "engine/regular/Intervals.h"

namespace quill {

std::optional<QString> IntervalWord(const QString &code)
{
    if (code == IntervalCode::Weekly)
        return QStringLiteral("Weekly");
    if (code == IntervalCode::Monthly)
        return QStringLiteral("Monthly");
    if (code == IntervalCode::Quarterly)
        return QStringLiteral("Quarterly");
    if (code == IntervalCode::Yearly)
        return QStringLiteral("Annual");
    return std::nullopt;
}

QDate AddInterval(const QString &code, int n, const QDate &date)
{
    if (!date.isValid())
        return {};
    // QDate::addMonths and addYears add in one step and clamp to the month's last day.
    if (code == IntervalCode::Weekly)
        return date.addDays(7 * qint64(n));
    if (code == IntervalCode::Monthly)
        return date.addMonths(n);
    if (code == IntervalCode::Quarterly)
        return date.addMonths(3 * n);
    if (code == IntervalCode::Yearly)
        return date.addYears(n);
    return {};
}

QDate FinalPaymentDate(const QString &code, int count, const QDate &first)
{
    // The first payment falls on first itself, so 12 monthly payments from 15/01 span 11 steps and
    // end on 15/12.
    return AddInterval(code, count - 1, first);
}

bool IsFinalPayment(const QDate &next, const QDate &last)
{
    if (!last.isValid() || !next.isValid())
        return false;
    return next.daysTo(last) <= 3;
}

} // namespace quill
