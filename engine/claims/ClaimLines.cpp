/*
 * Builds the fixed-pitch text lines of the claim window's three lists and their headings, turns
 * the two date boxes' text into a shown date or a fallback, and works out the grand totals and the
 * time-limit note under the period list. Figures go through Right, which uses RightFigure, and
 * text columns go through Left, which uses FormatFixed. Every date is shown in the format passed
 * in, and the box functions use the session's DefaultDateFormat.
 */
#include "engine/claims/ClaimLines.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Session.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/donors/DonorNames.h"

namespace quill {

// Figures are never cut: a total too long for its column pushes the line out instead, one
// blank apart from what comes before it.
static QString Right(const QString &text, int width)
{
    return RightFigure(text, width);
}

// A text column is padded by FormatFixed with a pattern of '!' followed by `width` '@' signs. For
// the 40-character name column that pattern is 41 characters long.
static QString Left(const QString &text, int width)
{
    return FormatFixed(text, u'!' + QString(width, u'@'));
}

QString ClaimPeriodLine(const QDate &periodStart, const QDate &periodEnd, const ClaimTotals &totals,
                        const QString &dateFormat)
{
    // Whether the period is empty is decided by the amount alone. A period whose amount is zero
    // shows "-" in the tax column too, even if its tax is not zero.
    const bool none = totals.amount.isZero();
    const QString t = none ? QStringLiteral("-") : totals.amount.format();
    const QString x = none ? QStringLiteral("-") : totals.tax.format();
    // The date columns are not padded, so their width comes from dateFormat. The rest is 4 blanks,
    // 24 blanks, the amount right-aligned in 12 and the tax in 11.
    return FormatDate(periodStart, dateFormat) + QString(4, u' ') + FormatDate(periodEnd, dateFormat) +
           QString(24, u' ') + Right(t, 12) + Right(x, 11);
}

QString ClaimDonorListLine(const ClaimDonorLine &line, const QString &dateFormat)
{
    // Only the name is fitted to 40 characters. The date follows it directly, and then the two
    // figures.
    return Left(FormatDonorName(line.title, line.surname, line.firstNames), 40) + FormatDate(line.maxDate, dateFormat) +
           Right(line.total.format(), 12) + Right(line.tax.format(), 11);
}

QString ClaimSmallListLine(const ClaimSmallLine &line, const QString &dateFormat)
{
    return Left(line.details, 40) + FormatDate(line.dateTo, dateFormat) + Right(line.amount.format(), 12) +
           Right(line.tax.format(), 11);
}

QString ClaimText::IndividualHeading(const QDate &ps, const QDate &pe, const QString &dateFormat)
{
    return QStringLiteral("Individual donations between ") + FormatDate(ps, dateFormat) + QStringLiteral(" and ") +
           FormatDate(pe, dateFormat);
}

QString ClaimText::AggregatedHeading(const QDate &ps, const QDate &pe, const QString &dateFormat)
{
    return QStringLiteral("Aggregated donations between ") + FormatDate(ps, dateFormat) + QStringLiteral(" and ") +
           FormatDate(pe, dateFormat);
}

QString ClaimStartText(Session &s, const QString &text)
{
    // Any text that ParseDate rejects, an empty one included, takes the fallback below. A date it
    // accepts is written back in DefaultDateFormat, so a typed date is normalised in the box.
    if (const auto d = ParseDate(text))
        return FormatDate(*d, s.DefaultDateFormat);
    // The message is shown first, then SchemeStart() replaces the box's text.
    s.prompter->message(ClaimText::StartNotDate);
    return FormatDate(SchemeStart(), s.DefaultDateFormat);
}

QString ClaimEndText(Session &s, const QString &text)
{
    if (const auto d = ParseDate(text))
        return FormatDate(*d, s.DefaultDateFormat);
    s.prompter->message(ClaimText::EndNotDate);
    // The end box falls back to the session's current date rather than the scheme start.
    return FormatDate(s.currentDate(), s.DefaultDateFormat);
}

ClaimTotals ClaimGrandTotals(const ClaimPeriods &periods, const std::vector<ClaimTotals> &totals)
{
    ClaimTotals sum;
    // The loop stops at the smaller of the period count and the totals count. With 3 periods and 2
    // totals, only the first 2 are summed, and totals beyond PeriodCount are ignored.
    for (int i = 0; i < periods.PeriodCount() && i < int(totals.size()); ++i) {
        sum.amount += totals[i].amount;
        sum.tax += totals[i].tax;
    }
    return sum;
}

QString TimeLimitText(const ClaimPeriods &periods, const std::vector<ClaimTotals> &totals, const QDate &today)
{
    // With no period, the note explains why nothing can be claimed, whatever the totals hold.
    if (periods.PeriodCount() == 0)
        return ClaimText::NoPeriods;
    const ClaimTotals lost = TotalsBeyondTimeLimit(periods, totals, today);
    // The note is left empty only when both the amount and the tax lost are zero. Tax alone is
    // enough to show it.
    if (lost.amount.isZero() && lost.tax.isZero())
        return {};
    return QStringLiteral("Past the four-year time limit: donations of ") + lost.amount.format() +
           QStringLiteral(" (tax ") + lost.tax.format() +
           QStringLiteral(") are in claim periods that ended more than four years ago and can no longer be claimed; "
                          "the schedule (.ods) leaves them out.");
}

} // namespace quill
