#pragma once
#include "engine/core/Money.h"
#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace quill {

class Database;
struct ClaimPeriods;

// A piece of a statement's WHERE clause with the values it binds, in order. Each piece ends
// with one blank, so a caller appends its grouping or ordering directly.
struct SqlClause {
    QString text;
    QVariantList binds;
};

// The dates of a claim: the claim window's two date boxes (Start, End) and one claim period
// (PS, PE). A row belongs to the claim when its date lies within both spans, bounds included.
struct ClaimSpan {
    QDate start, end; // the date boxes
    QDate periodStart, periodEnd;
};

// [Date] within both spans.
SqlClause DateClause(const ClaimSpan &span);
// DateClause, not claimed, and a donor whose continuing declaration covers the date or who is
// a one-off donor. For statements over [Donors and Donations].
SqlClause WhereClause(const ClaimSpan &span);
// [Date to] of an aggregated donation within both spans (callers add "AND [Claimed?] = 0").
SqlClause SmallDonationsDateClause(const ClaimSpan &span);

struct ClaimTotals {
    Money amount, tax;
};

// One donor identity's selected donations in a period, as the claim window and the printed
// schedule list them (title, surname, first names and postcode together).
struct ClaimDonorLine {
    QString title, surname, firstNames, postcode;
    Money total, tax;
    QDate maxDate;
};

// The same for the spreadsheet, whose rows also tell donors apart by the first address line.
struct SpreadsheetDonorLine {
    QString title, firstNames, surname, addressLine1, postcode;
    QDate maxDate;
    Money total;
};

// One aggregated donation of the claim.
struct ClaimSmallLine {
    qint32 number = 0;
    QString details, fund;
    QDate dateFrom, dateTo;
    Money amount, tax;
};

// The earliest and latest dates of a claim over the whole range of its periods, counting an
// aggregated donation from its first day to its last; nothing when the claim is empty.
struct ClaimDateRange {
    std::optional<QDate> earliest, latest;
};

ClaimDateRange ClaimDates(Database &db, const ClaimSpan &span);
// Individual and aggregated sums of one period, added together.
ClaimTotals PeriodTotals(Database &db, const ClaimSpan &span);
// The sums of every period, in period order.
std::vector<ClaimTotals> AllPeriodTotals(Database &db, const ClaimPeriods &periods, const QDate &start,
                                         const QDate &end);
// Ordered by surname, then first names.
std::vector<ClaimDonorLine> ClaimDonorLines(Database &db, const ClaimSpan &span);
// Ordered by surname, first names, first address line.
std::vector<SpreadsheetDonorLine> SpreadsheetDonorLines(Database &db, const ClaimSpan &span);
// In the order the aggregated donations were recorded.
std::vector<ClaimSmallLine> ClaimSmallLines(Database &db, const ClaimSpan &span);

// What the claim window shows above its lower lists: each period's sums, in period order, and
// the claim's earliest and latest dates. The periods follow each other without gaps, so the
// dates of the whole claim are the extremes of the periods' own, read with their sums: one
// statement per period and table, where the sums and the dates apart would read the claim twice.
struct ClaimOverview {
    std::vector<ClaimTotals> totals;
    ClaimDateRange dates;
};
ClaimOverview ReadClaimOverview(Database &db, const ClaimPeriods &periods, const QDate &start, const QDate &end);

// The span covering all periods, as the earliest and latest dates are sought over.
ClaimSpan WholeClaimSpan(const ClaimPeriods &periods, const QDate &start, const QDate &end);
ClaimSpan PeriodSpan(const ClaimPeriods &periods, int i, const QDate &start, const QDate &end);

} // namespace quill
