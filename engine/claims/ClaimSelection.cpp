#include "engine/claims/ClaimSelection.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include <algorithm>

namespace quill {

static SqlClause SpanClause(const QString &column, const ClaimSpan &span)
{
    // Within both spans is within their overlap, bound as one pair: given four bounds SQLite
    // cannot tell which pair is the narrower, and the sums of one period read every unclaimed
    // donation from the first date on. A span not known (no value) selects nothing, as before.
    const bool known = span.start.isValid() && span.end.isValid() && span.periodStart.isValid()
                       && span.periodEnd.isValid();
    const QDate from = known ? std::max(span.start, span.periodStart) : QDate();
    const QDate to = known ? std::min(span.end, span.periodEnd) : QDate();
    return {QStringLiteral("WHERE %1 >= ? AND %1 <= ? ").arg(column), {DateToDb(from), DateToDb(to)}};
}

SqlClause DateClause(const ClaimSpan &span)
{
    return SpanClause(QStringLiteral("[Date]"), span);
}

SqlClause WhereClause(const ClaimSpan &span)
{
    SqlClause c = DateClause(span);
    // Yes/No values are compared with 0 rather than used as truth values, so the clause means
    // the same on any SQL engine and the index of unclaimed donations answers it.
    c.text +=
        QStringLiteral("AND [Claimed?] = 0 "
                       "AND (([Declaration?] <> 0 AND [Date] >= [Declaration from] AND [Date] <= [Declaration to]) "
                       "OR [One Off?] <> 0) ");
    return c;
}

SqlClause SmallDonationsDateClause(const ClaimSpan &span)
{
    return SpanClause(QStringLiteral("[Date to]"), span);
}

static const QString kNotClaimed = QStringLiteral("AND [Claimed?] = 0 ");

ClaimSpan WholeClaimSpan(const ClaimPeriods &periods, const QDate &start, const QDate &end)
{
    if (periods.PeriodCount() == 0)
        return {start, end, QDate(), QDate()};
    return {start, end, periods.PeriodStart.front(), periods.PeriodEnd.back()};
}

ClaimSpan PeriodSpan(const ClaimPeriods &periods, int i, const QDate &start, const QDate &end)
{
    return {start, end, periods.PeriodStart.at(i), periods.PeriodEnd.at(i)};
}

ClaimDateRange ClaimDates(Database &db, const ClaimSpan &span)
{
    ClaimDateRange r;
    if (!span.periodStart.isValid())
        return r;
    const SqlClause w = WhereClause(span);
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT max([Date]) AS MaxDate, min([Date]) AS MinDate FROM [Donors and Donations] ") +
                    w.text,
                w.binds);
    if (q.next() && !q.value(1).isNull()) {
        r.earliest = DateFromDb(q.value(1));
        r.latest = DateFromDb(q.value(0));
    }
    const SqlClause s = SmallDonationsDateClause(span);
    QSqlQuery a = db.exec(QStringLiteral(
                              "SELECT max([Date to]) AS MaxDate, min([Date from]) AS MinDate FROM [Small Donations] ") +
                              s.text + kNotClaimed,
                          s.binds);
    if (a.next() && !a.value(1).isNull()) {
        const QDate lo = DateFromDb(a.value(1)), hi = DateFromDb(a.value(0));
        r.earliest = r.earliest ? std::min(*r.earliest, lo) : lo;
        r.latest = r.latest ? std::max(*r.latest, hi) : hi;
    }
    return r;
}

// One period's sums, individual and aggregated added together; with `dates`, the period's
// earliest and latest dates are added to it (an aggregated donation counting from its first day).
static ClaimTotals PeriodSums(Database &db, const ClaimSpan &span, ClaimDateRange *dates)
{
    ClaimTotals t;
    const auto widen = [dates](const QVariant &lo, const QVariant &hi) {
        if (!dates || lo.isNull())
            return;
        const QDate first = DateFromDb(lo), last = DateFromDb(hi);
        dates->earliest = dates->earliest ? std::min(*dates->earliest, first) : first;
        dates->latest = dates->latest ? std::max(*dates->latest, last) : last;
    };
    const SqlClause w = WhereClause(span);
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT sum([Amount]) AS Total, sum([Tax Recoverable]) AS TotalTax, "
                               "min([Date]) AS MinDate, max([Date]) AS MaxDate FROM [Donors and Donations] ") +
                    w.text,
                w.binds);
    if (q.next() && !q.value(0).isNull()) {
        t.amount = Money::fromDbTotal(q.value(0), QStringLiteral("Donations"), QStringLiteral("Amount"));
        t.tax = Money::fromDbTotal(q.value(1), QStringLiteral("Donations"), QStringLiteral("Tax Recoverable"));
        widen(q.value(2), q.value(3));
    }
    const SqlClause s = SmallDonationsDateClause(span);
    QSqlQuery a =
        db.exec(QStringLiteral("SELECT sum([Amount]) AS Total, sum([Tax Recoverable]) AS TotalTax, "
                               "min([Date from]) AS MinDate, max([Date to]) AS MaxDate FROM [Small Donations] ") +
                    s.text + kNotClaimed,
                s.binds);
    if (a.next() && !a.value(0).isNull()) {
        t.amount += Money::fromDbTotal(a.value(0), QStringLiteral("Small Donations"), QStringLiteral("Amount"));
        t.tax += Money::fromDbTotal(a.value(1), QStringLiteral("Small Donations"), QStringLiteral("Tax Recoverable"));
        widen(a.value(2), a.value(3));
    }
    return t;
}

ClaimTotals PeriodTotals(Database &db, const ClaimSpan &span)
{
    return PeriodSums(db, span, nullptr);
}

ClaimOverview ReadClaimOverview(Database &db, const ClaimPeriods &periods, const QDate &start, const QDate &end)
{
    ClaimOverview o;
    o.totals.reserve(periods.PeriodCount());
    for (int i = 0; i < periods.PeriodCount(); ++i)
        o.totals.push_back(PeriodSums(db, PeriodSpan(periods, i, start, end), &o.dates));
    return o;
}

std::vector<ClaimTotals> AllPeriodTotals(Database &db, const ClaimPeriods &periods, const QDate &start,
                                         const QDate &end)
{
    std::vector<ClaimTotals> out;
    out.reserve(periods.PeriodCount());
    for (int i = 0; i < periods.PeriodCount(); ++i)
        out.push_back(PeriodTotals(db, PeriodSpan(periods, i, start, end)));
    return out;
}

static QString Text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

std::vector<ClaimDonorLine> ClaimDonorLines(Database &db, const ClaimSpan &span)
{
    std::vector<ClaimDonorLine> out;
    const SqlClause w = WhereClause(span);
    QSqlQuery q =
        db.exec(QStringLiteral(
                    "SELECT [Title], [Surname], [First Names], [Postcode], sum([Amount]) AS Total, "
                    "sum([Tax Recoverable]) AS TotalTax, max([Date]) AS MaxDate FROM [Donors and Donations] ") +
                    w.text +
                    QStringLiteral(
                        "GROUP BY [Title], [Surname], [First Names], [Postcode] ORDER BY [Surname], [First Names]"),
                w.binds);
    while (q.next())
        out.push_back({Text(q.value(0)), Text(q.value(1)), Text(q.value(2)), Text(q.value(3)),
                       Money::fromDbTotal(q.value(4), QStringLiteral("Donations"), QStringLiteral("Amount")),
                       Money::fromDbTotal(q.value(5), QStringLiteral("Donations"), QStringLiteral("Tax Recoverable")),
                       DateFromDb(q.value(6))});
    return out;
}

std::vector<SpreadsheetDonorLine> SpreadsheetDonorLines(Database &db, const ClaimSpan &span)
{
    std::vector<SpreadsheetDonorLine> out;
    const SqlClause w = WhereClause(span);
    QSqlQuery q =
        db.exec(QStringLiteral(
                    "SELECT [Title], [First Names], [Surname], [Address Line 1], [Postcode], max([Date]) AS MaxDate, "
                    "sum([Amount]) AS Total FROM [Donors and Donations] ") +
                    w.text +
                    QStringLiteral("GROUP BY [Title], [First Names], [Surname], [Address Line 1], [Postcode] "
                                   "ORDER BY [Surname], [First Names], [Address Line 1]"),
                w.binds);
    while (q.next())
        out.push_back({Text(q.value(0)), Text(q.value(1)), Text(q.value(2)), Text(q.value(3)), Text(q.value(4)),
                       DateFromDb(q.value(5)),
                       Money::fromDbTotal(q.value(6), QStringLiteral("Donations"), QStringLiteral("Amount"))});
    return out;
}

std::vector<ClaimSmallLine> ClaimSmallLines(Database &db, const ClaimSpan &span)
{
    std::vector<ClaimSmallLine> out;
    const SqlClause s = SmallDonationsDateClause(span);
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT [Donation Number], [Details], [Fund], [Date from], [Date to], [Amount], "
                               "[Tax Recoverable] FROM [Small Donations] ") +
                    s.text + kNotClaimed + QStringLiteral("ORDER BY [Donation Number]"),
                s.binds);
    while (q.next())
        out.push_back(
            {q.value(0).toInt(), Text(q.value(1)), Text(q.value(2)), DateFromDb(q.value(3)), DateFromDb(q.value(4)),
             Money::fromDb(q.value(5), QStringLiteral("Small Donations"), q.value(0), QStringLiteral("Amount")),
             Money::fromDb(q.value(6), QStringLiteral("Small Donations"), q.value(0),
                           QStringLiteral("Tax Recoverable"))});
    return out;
}

} // namespace quill
