#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace quill {

// How often a regular donation plan pays, as stored in [Regular Donations] [Interval].
namespace IntervalCode {
inline const QString Weekly = QStringLiteral("ww");
inline const QString Monthly = QStringLiteral("m");
inline const QString Quarterly = QStringLiteral("q");
inline const QString Yearly = QStringLiteral("yyyy");
} // namespace IntervalCode

// The word for a code in lists and boxes ("Weekly", "Monthly", "Quarterly", "Annual"), or
// nothing for a code the program does not know.
std::optional<QString> IntervalWord(const QString &code);

// The date n intervals after date (before it when n is negative). Months and years are added
// in one step from the given date, never one interval at a time, and a day the target month
// lacks becomes its last day: 31/01/2005 + 1 month is 28/02/2005, + 2 months is 31/03/2005;
// 29/02/2004 + 1 year is 28/02/2005. An unknown code (or an invalid date) gives an invalid date.
QDate AddInterval(const QString &code, int n, const QDate &date);

// The due date of the last of count payments from first: AddInterval(code, count - 1, first).
QDate FinalPaymentDate(const QString &code, int count, const QDate &first);

// Whether the payment due on next is the last of a plan whose last payment falls on last. A
// plan without a last payment never ends. Due dates that began on a late day of the month
// drift to the 28th, so the last one can fall up to 3 days before the planned last payment:
// a due date within 3 days of it, or after it, ends the plan.
bool IsFinalPayment(const QDate &next, const QDate &last);

} // namespace quill
