#pragma once
#include "engine/core/Money.h"
#include <QDate>
#include <QString>

namespace quill {

class Database;
struct Session;

// The 5 April that ends the tax year containing d (5 April 2000 for anything up to then).
QDate TaxYearEnd(const QDate &d);
// The calendar year of that 5 April: the [Tax Year] stored with a donation.
inline int TaxYearOf(const QDate &d)
{
    return TaxYearEnd(d).year();
}

// The basic rate of the tax year containing d; 0 when none is stored or d is before 6 April 2000.
qint16 TaxRateForDate(Database &db, const QDate &d);

// Whether the donor's declaration covers d. No such donor, or a continuing declaration
// without a start date: false. No end date counts as 31 December 2199.
bool DeclarationValid(Database &db, qint32 donor, const QDate &d);
// The same rule on a donor's values already in hand.
bool DeclarationCovers(bool oneOff, bool continuing, const QDate &from, const QDate &to, const QDate &d);

// amount x rate / (100 - rate), to the penny, an exact half going to the even penny.
// Computed in whole numbers: 0.30 at 20% is 0.08 and 0.10 at 20% is 0.02.
// A rate of 0 or less, or 100 or more, gives 0.
Money TaxRecoverable(Money amount, int rate);

// The tax to store on a donation of this donor on this day, by the rules every
// window applies. noRate is set when the declaration covers the day but no rate is stored.
Money TaxForDonation(Database &db, qint32 donor, const QDate &date, Money amount, bool *noRate = nullptr);

inline const QString kNoTaxRateWarning = QStringLiteral("Warning - no tax rate set for this date");

} // namespace quill
