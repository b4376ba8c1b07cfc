#include "engine/claims/ClaimSelection.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace quill {

static SqlClause SpanClause(const QString &column, const ClaimSpan &span)
{
    // Within both spans is within their overlap, bound as one pair: given four bounds SQLite
    // cannot tell which pair is the narrower, and the sums of one period read every unclaimed
    // donation from the first date on. A span not known (no value) selects nothing, as before.
    const bool known =
        span.start.isValid() && span.end.isValid() && span.periodStart.isValid() && span.periodEnd.isValid();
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
    // DonationSumsInOnePass (below) applies this same rule in memory: change both together.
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

namespace {

// Adds a period's earliest and latest dates to `dates`.
void Widen(ClaimDateRange *dates, const QDate &first, const QDate &last)
{
    if (!dates)
        return;
    dates->earliest = dates->earliest ? std::min(*dates->earliest, first) : first;
    dates->latest = dates->latest ? std::max(*dates->latest, last) : last;
}

// The sums of one period's individual donations, added to `t`, with its dates added to `dates`.
void DonationSums(Database &db, const ClaimSpan &span, ClaimTotals &t, ClaimDateRange *dates)
{
    const SqlClause w = WhereClause(span);
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT sum([Amount]) AS Total, sum([Tax Recoverable]) AS TotalTax, "
                               "min([Date]) AS MinDate, max([Date]) AS MaxDate FROM [Donors and Donations] ") +
                    w.text,
                w.binds);
    if (!q.next())
        return;
    if (!q.value(0).isNull()) {
        t.amount += Money::fromDbTotal(q.value(0), QStringLiteral("Donations"), QStringLiteral("Amount"));
        t.tax += Money::fromDbTotal(q.value(1), QStringLiteral("Donations"), QStringLiteral("Tax Recoverable"));
    }
    // The claim's dates count every donation it selects, as ClaimDates does, with an amount or not.
    if (!q.value(2).isNull())
        Widen(dates, DateFromDb(q.value(2)), DateFromDb(q.value(3)));
}

// The same for the period's aggregated donations (counted from their first day to their last).
void SmallDonationSums(Database &db, const ClaimSpan &span, ClaimTotals &t, ClaimDateRange *dates)
{
    const SqlClause s = SmallDonationsDateClause(span);
    QSqlQuery a =
        db.exec(QStringLiteral("SELECT sum([Amount]) AS Total, sum([Tax Recoverable]) AS TotalTax, "
                               "min([Date from]) AS MinDate, max([Date to]) AS MaxDate FROM [Small Donations] ") +
                    s.text + kNotClaimed,
                s.binds);
    if (!a.next())
        return;
    if (!a.value(0).isNull()) {
        t.amount += Money::fromDbTotal(a.value(0), QStringLiteral("Small Donations"), QStringLiteral("Amount"));
        t.tax += Money::fromDbTotal(a.value(1), QStringLiteral("Small Donations"), QStringLiteral("Tax Recoverable"));
    }
    if (!a.value(2).isNull())
        Widen(dates, DateFromDb(a.value(2)), DateFromDb(a.value(3)));
}

// The test of WhereClause for one donor, held in memory: a continuing declaration's first and
// last days (when [Declaration?] is set), and whether the donor gives one-off.
struct DonorCover {
    qint64 number = 0;
    bool declared = false, oneOff = false;
    QByteArray from, to; // null when the field holds no value
};

// Two stored texts in SQLite's plain (binary) order: the order of the date fields.
int CompareText(QByteArrayView a, QByteArrayView b)
{
    const int c = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    return c != 0 ? c : (a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0);
}

// Every period's individual donations in one pass. The per-period statements look up the donor
// of each unclaimed donation in range, one row visit per donation, hundreds of thousands on a
// large register, and that was nearly all of their time. Here the donors who can be claimed for
// are read once, and the unclaimed donations of the whole claim once from their index, each
// tested against its donor in memory with the same rule. Nothing when a stored value is of a
// kind the statements would treat in their own way (a date that is not text, an amount that is
// not a whole number, a total past the engine's range): the statements then do the work.
std::optional<std::vector<ClaimTotals>> DonationSumsInOnePass(Database &db, const std::vector<ClaimSpan> &spans,
                                                              ClaimDateRange &dates)
{
    using Kind = RowStream::Kind;
    struct Bounds {
        QByteArray from, to; // null: the period selects nothing
    };
    std::vector<Bounds> bounds;
    QByteArray lo, hi;
    for (const ClaimSpan &span : spans) {
        const SqlClause c = DateClause(span);
        Bounds b;
        if (!c.binds.value(0).isNull() && !c.binds.value(1).isNull()) {
            b.from = c.binds[0].toString().toUtf8();
            b.to = c.binds[1].toString().toUtf8();
            if (lo.isNull() || b.from < lo)
                lo = b.from;
            if (hi.isNull() || b.to > hi)
                hi = b.to;
        }
        bounds.push_back(b);
    }
    std::vector<ClaimTotals> totals(spans.size());
    if (lo.isNull() || lo > hi)
        return totals;
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!isoDate.match(QString::fromLatin1(lo)).hasMatch() || !isoDate.match(QString::fromLatin1(hi)).hasMatch())
        return std::nullopt;

    std::vector<DonorCover> donors;
    {
        RowStream r(db, QStringLiteral("SELECT [Donor Number], [Declaration?] <> 0, [Declaration From], "
                                       "[Declaration To], [One Off?] <> 0 FROM [Donors] "
                                       "WHERE [Declaration?] <> 0 OR [One Off?] <> 0"));
        while (r.next()) {
            DonorCover d;
            d.number = r.integer(0);
            d.declared = r.kind(1) == Kind::Integer && r.integer(1) == 1;
            d.oneOff = r.kind(4) == Kind::Integer && r.integer(4) == 1;
            for (const auto &[column, field] : {std::pair{2, &d.from}, std::pair{3, &d.to}}) {
                const Kind k = r.kind(column);
                if (k == Kind::Text)
                    *field = r.bytes(column).toByteArray();
                else if (k != Kind::Null && d.declared && !d.oneOff)
                    return std::nullopt;
            }
            donors.push_back(std::move(d));
        }
    }
    auto byNumber = [](const DonorCover &a, const DonorCover &b) { return a.number < b.number; };
    if (!std::is_sorted(donors.begin(), donors.end(), byNumber))
        std::sort(donors.begin(), donors.end(), byNumber);
    // Donor numbers are the register's own counter, so nearly always a table by number finds a
    // donor in one step; a binary search over 100,000 donors misses the cache at every step and
    // was most of this function's time. Numbers spread too far for a table are searched.
    std::vector<qint32> slot;
    if (!donors.empty() && donors.front().number >= 0 && donors.back().number <= qint64(8 * donors.size()) + 65536) {
        slot.assign(size_t(donors.back().number) + 1, -1);
        for (size_t i = 0; i < donors.size(); ++i)
            slot[size_t(donors[i].number)] = qint32(i);
    }
    auto donorNumbered = [&](qint64 number) -> const DonorCover * {
        if (!slot.empty())
            return number >= 0 && number < qint64(slot.size()) && slot[size_t(number)] >= 0
                       ? &donors[size_t(slot[size_t(number)])]
                       : nullptr;
        const auto d = std::lower_bound(donors.begin(), donors.end(), number,
                                        [](const DonorCover &c, qint64 n) { return c.number < n; });
        return d == donors.end() || d->number != number ? nullptr : &*d;
    };

    struct Sums {
        qint64 amount = 0, tax = 0;
        bool any = false; // a donation with an amount: the statement's sum is not empty
        QByteArray first, last;
    };
    std::vector<Sums> sums(spans.size());
    // The dates are the program's own, written as text; "[Claimed?] = 0" in so many words lets
    // the index of unclaimed donations answer.
    RowStream r(db, QStringLiteral("SELECT [Date], [Donor Number], [Amount], [Tax Recoverable] FROM [Donations] "
                                   "WHERE [Date] >= '%1' AND [Date] <= '%2' AND [Claimed?] = 0")
                        .arg(QString::fromLatin1(lo), QString::fromLatin1(hi)));
    while (r.next()) {
        if (r.kind(0) != Kind::Text)
            return std::nullopt;
        const Kind donorKind = r.kind(1);
        if (donorKind == Kind::Null)
            continue; // no donor: the join leaves it out
        if (donorKind != Kind::Integer)
            return std::nullopt;
        const DonorCover *d = donorNumbered(r.integer(1));
        if (!d)
            continue;
        const QByteArrayView date = r.bytes(0);
        const bool covered = d->oneOff || (d->declared && !d->from.isNull() && !d->to.isNull() &&
                                           CompareText(date, d->from) >= 0 && CompareText(date, d->to) <= 0);
        if (!covered)
            continue;
        const Kind amountKind = r.kind(2), taxKind = r.kind(3);
        if ((amountKind != Kind::Integer && amountKind != Kind::Null) ||
            (taxKind != Kind::Integer && taxKind != Kind::Null))
            return std::nullopt;
        for (size_t i = 0; i < bounds.size(); ++i) {
            const Bounds &b = bounds[i];
            if (b.from.isNull() || CompareText(date, b.from) < 0 || CompareText(date, b.to) > 0)
                continue;
            Sums &s = sums[i];
            if (amountKind == Kind::Integer) {
                if (__builtin_add_overflow(s.amount, r.integer(2), &s.amount))
                    return std::nullopt;
                s.any = true;
            }
            if (taxKind == Kind::Integer && __builtin_add_overflow(s.tax, r.integer(3), &s.tax))
                return std::nullopt;
            if (s.first.isNull() || CompareText(date, s.first) < 0)
                s.first = date.toByteArray();
            if (s.last.isNull() || CompareText(date, s.last) > 0)
                s.last = date.toByteArray();
        }
    }
    for (size_t i = 0; i < sums.size(); ++i) {
        if (sums[i].any) {
            totals[i].amount =
                Money::fromDbTotal(qlonglong(sums[i].amount), QStringLiteral("Donations"), QStringLiteral("Amount"));
            totals[i].tax = Money::fromDbTotal(qlonglong(sums[i].tax), QStringLiteral("Donations"),
                                               QStringLiteral("Tax Recoverable"));
        }
        if (!sums[i].first.isNull())
            Widen(&dates, DateFromDb(QString::fromUtf8(sums[i].first)), DateFromDb(QString::fromUtf8(sums[i].last)));
    }
    return totals;
}

} // namespace

ClaimTotals PeriodTotals(Database &db, const ClaimSpan &span)
{
    ClaimTotals t;
    DonationSums(db, span, t, nullptr);
    SmallDonationSums(db, span, t, nullptr);
    return t;
}

ClaimOverview ReadClaimOverview(Database &db, const ClaimPeriods &periods, const QDate &start, const QDate &end)
{
    ClaimOverview o;
    std::vector<ClaimSpan> spans;
    for (int i = 0; i < periods.PeriodCount(); ++i)
        spans.push_back(PeriodSpan(periods, i, start, end));
    if (std::optional<std::vector<ClaimTotals>> inOnePass = DonationSumsInOnePass(db, spans, o.dates)) {
        o.totals = std::move(*inOnePass);
    } else {
        o.dates = {};
        o.totals.assign(spans.size(), ClaimTotals());
        for (size_t i = 0; i < spans.size(); ++i)
            DonationSums(db, spans[i], o.totals[i], &o.dates);
    }
    for (size_t i = 0; i < spans.size(); ++i)
        SmallDonationSums(db, spans[i], o.totals[i], &o.dates);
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

// Donors are told apart without regard to case for every letter (casefold), not only A to Z as
// the columns' own comparison does: "Ó Briain" and "Ó BRIAIN" are one line, as "O'Brien" and
// "O'BRIEN" are.
std::vector<ClaimDonorLine> ClaimDonorLines(Database &db, const ClaimSpan &span)
{
    std::vector<ClaimDonorLine> out;
    const SqlClause w = WhereClause(span);
    QSqlQuery q =
        db.exec(QStringLiteral(
                    "SELECT [Title], [Surname], [First Names], [Postcode], sum([Amount]) AS Total, "
                    "sum([Tax Recoverable]) AS TotalTax, max([Date]) AS MaxDate FROM [Donors and Donations] ") +
                    w.text +
                    QStringLiteral("GROUP BY casefold([Title]), casefold([Surname]), casefold([First Names]), "
                                   "casefold([Postcode]) "
                                   "ORDER BY [Surname], [First Names]"),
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
                    QStringLiteral("GROUP BY casefold([Title]), casefold([First Names]), casefold([Surname]), "
                                   "casefold([Address Line 1]), casefold([Postcode]) "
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
