#pragma once
#include "engine/claims/ClaimSelection.h"
#include <QString>
#include <vector>

namespace quill {

struct ClaimPeriods;
struct Session;

// The lines of the claim window's three lists and the headings above the lower two, laid out
// for the fixed-pitch font. dateFormat is the session's DefaultDateFormat.

// PS, four blanks, PE, 24 blanks, the amount in 12 and the tax in 11 characters; "-" in both
// when the period's amounts sum to nothing.
QString ClaimPeriodLine(const QDate &periodStart, const QDate &periodEnd, const ClaimTotals &totals,
                        const QString &dateFormat);
// The donor's formatted name in 40 characters, the last date, the total in 12 and the tax in 11.
QString ClaimDonorListLine(const ClaimDonorLine &line, const QString &dateFormat);
// The details in 40 characters, the last day, the amount in 12 and the tax in 11.
QString ClaimSmallListLine(const ClaimSmallLine &line, const QString &dateFormat);

// The claim window's date boxes losing the focus. A text that is no date, an empty one
// included, is refused with its message and the box gets 6 April 2000 (start) or today's date
// (end); a date is shown in DefaultDateFormat.
QString ClaimStartText(Session &s, const QString &text);
QString ClaimEndText(Session &s, const QString &text);

// The totals under the period list: the sums of every period.
ClaimTotals ClaimGrandTotals(const ClaimPeriods &periods, const std::vector<ClaimTotals> &totals);
// The line under the totals: why nothing can be claimed when the tax status gives no period;
// otherwise what the four-year time limit takes from the claim on `today`, empty when nothing.
QString TimeLimitText(const ClaimPeriods &periods, const std::vector<ClaimTotals> &totals, const QDate &today);

namespace ClaimText {
inline const QString NoIndividual = QStringLiteral("No individual donations to show");
inline const QString NoAggregated = QStringLiteral("No aggregated donations to show");
inline const QString IndividualDesign = QStringLiteral("Donations from individual donors");
inline const QString AggregatedDesign = QStringLiteral("Aggregated donations");
inline const QString StartNotDate = QStringLiteral("Start date must be a valid date");
inline const QString EndNotDate = QStringLiteral("End date must be a valid date");
inline const QString NoTaxReference = QStringLiteral("No tax reference - do you wish to continue?");
// Shown in the claim window, with its claim buttons disabled, when the charity's tax status
// gives no claim period: without one nothing can be claimed, and marking would run over every
// date.
inline const QString NoPeriods = QStringLiteral(
    "No claim periods could be worked out from the charity's tax status, so nothing can be claimed, printed or "
    "reconciled. Set the tax status (Administration, Set tax status), then open the claim again.");
QString IndividualHeading(const QDate &ps, const QDate &pe, const QString &dateFormat);
QString AggregatedHeading(const QDate &ps, const QDate &pe, const QString &dateFormat);
} // namespace ClaimText

} // namespace quill
