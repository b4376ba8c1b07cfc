/*
 * Builds and prints the detailed donation listing behind a tax claim and marks the claimed rows.
 * ListingDonations and ListingSmallDonations read one claim period's rows, optionally only those
 * of one recorded claim. PrintClaimListing lays them out on a PrintSurface in fixed columns,
 * carrying a running amount across page breaks, and PrintClaimListingPages repeats this for each
 * period and then ends or aborts the document. ReconcileClaim asks a series of questions through
 * the session's Prompter and may print the listing. It then marks the recorded claim's rows with
 * MarkClaimRecord, or every coverable row between the dates with MarkClaimed when no claim was
 * recorded, and reports rows left unclaimed.
 */
#include "engine/claims/Reconcile.h"
#include "engine/core/StoredKinds.h"
#include "engine/core/ReportRunner.h"
#include "engine/claims/ClaimLines.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/claims/TaxSql.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/KillPoint.h"
#include "engine/core/PrintSurface.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include "engine/donors/DonorNames.h"
#include <QSqlQuery>

namespace quill {

namespace {

// Horizontal positions in the surface's units. "Amount" is printed at kAmountColumn, and the
// figures below it are right-aligned to AmountEdge.
constexpr double kLeft = 1000;
constexpr double kDateColumn = 4000;
constexpr double kReferenceColumn = 5200;
constexpr double kFundColumn = 6450;
constexpr double kAmountColumn = 8950;
// Also used as the bottom margin, both when placing the footer and when deciding on a page break.
constexpr double kHeaderTop = 1440.18;
constexpr int kFundWidth = 24;

// Turns a NULL column into an empty string.
QString Text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

double AmountEdge(PrintSurface &p)
{
    // The right edge is kAmountColumn plus the width of fourteen zeros, so every figure ends at
    // the same x.
    return kAmountColumn + p.TextWidth(QString(14, u'0'));
}

void PrintAt(PrintSurface &p, double x, const QString &text, bool endLine)
{
    p.SetCurrentX(x);
    p.Print({text}, endLine);
}

// A figure whose last character ends on the amount column's right edge; ends the line.
void PrintAmount(PrintSurface &p, const Money &amount)
{
    // For "12.50" the text starts at AmountEdge minus the width of "12.50", so its last digit ends
    // on the edge.
    const QString text = amount.format();
    p.SetCurrentX(AmountEdge(p) - p.TextWidth(text));
    p.Print({text});
}

void Rule(PrintSurface &p)
{
    // Draws from kLeft to 1000 units short of the right edge at the current height, then prints an
    // empty line.
    p.Line(kLeft, p.CurrentY(), p.Width() - 1000, p.CurrentY());
    p.Print();
}

} // namespace

std::vector<ListingLine> ListingDonations(Session &s, const ClaimSpan &span, std::optional<qint32> claim)
{
    std::vector<ListingLine> out;
    // Any claim filter is appended to the span's clause, and its bind is added in the same order
    // as its placeholder.
    SqlClause w = WhereClause(span);
    if (claim) {
        w.text += QStringLiteral("AND [Claim Number] = ? ");
        w.binds << *claim;
    }
    // The donation number last: donations of one donor on one day keep the order they were
    // recorded in, whatever plan the database chooses.
    QSqlQuery q =
        s.Db.exec(QStringLiteral("SELECT [Title], [Surname], [First Names], [Date], [Reference], [Fund], "
                                 "[Amount], [Tax Recoverable], [Donation Number] FROM [Donors and Donations] ") +
                      w.text + QStringLiteral("ORDER BY [Surname], [First Names], [Date], [Donation Number]"),
                  w.binds);
    while (q.next()) {
        const QVariant key = q.value(8);
        // The donation number is passed to Money::fromDb for both amounts, so each read names its
        // row.
        out.push_back({FormatDonorName(Text(q.value(0)), Text(q.value(1)), Text(q.value(2))), DateFromDb(q.value(3)),
                       Text(q.value(4)), Text(q.value(5)),
                       Money::fromDb(q.value(6), QStringLiteral("Donations"), key, QStringLiteral("Amount")),
                       Money::fromDb(q.value(7), QStringLiteral("Donations"), key, QStringLiteral("Tax Recoverable"))});
    }
    return out;
}

std::vector<ListingLine> ListingSmallDonations(Database &db, const ClaimSpan &span, std::optional<qint32> claim)
{
    std::vector<ListingLine> out;
    SqlClause c = SmallDonationsDateClause(span);
    if (claim) {
        c.text += QStringLiteral("AND [Claim Number] = ? ");
        c.binds << *claim;
    }
    // Small donations are filtered to unclaimed rows, sorted by [Date to], and carry no reference.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Details], [Date to], [Fund], [Amount], [Tax Recoverable], "
                                         "[Donation Number] FROM [Small Donations] ") +
                              c.text + QStringLiteral("AND [Claimed?] = 0 ORDER BY [Date to], [Donation Number]"),
                          c.binds);
    while (q.next()) {
        const QVariant key = q.value(5);
        out.push_back(
            {Text(q.value(0)), DateFromDb(q.value(1)), QString(), Text(q.value(2)),
             Money::fromDb(q.value(3), QStringLiteral("Small Donations"), key, QStringLiteral("Amount")),
             Money::fromDb(q.value(4), QStringLiteral("Small Donations"), key, QStringLiteral("Tax Recoverable"))});
    }
    return out;
}

void PrintListingHeader(Session &s, PrintSurface &p, const QDate &periodStart, const QDate &periodEnd,
                        const QDate &claimDate)
{
    // The header is printed bold throughout, and bold is turned off at its end so the rows print
    // in the normal weight.
    p.SetFontBold(true);
    p.SetDrawWidth(10);
    p.SetCurrentY(kHeaderTop);
    Rule(p);
    p.SetFontSize(14);
    PrintAt(p, kLeft, QStringLiteral("Charity Name: ") + s.CharityName, true);
    PrintAt(p, kLeft, QStringLiteral("Reference: ") + GetParameter(s.Db, Param::TaxReference), true);
    p.Print();
    p.SetFontSize(10);
    PrintAt(p, kLeft,
            QStringLiteral("Tax claim for donations from: ") + FormatDate(periodStart, s.DefaultDateFormat) +
                QStringLiteral(" up to: ") + FormatDate(periodEnd, s.DefaultDateFormat) +
                QStringLiteral("  Claimed on ") + FormatDate(claimDate, s.DefaultDateFormat),
            true);
    PrintAt(p, kLeft, QStringLiteral("Detailed listing of donations"), true);
    Rule(p);
    PrintAt(p, kLeft, QStringLiteral("Name"), false);
    PrintAt(p, kDateColumn, QStringLiteral("Date"), false);
    PrintAt(p, kReferenceColumn, QStringLiteral("Ref."), false);
    PrintAt(p, kFundColumn, QStringLiteral("Fund"), false);
    PrintAt(p, kAmountColumn, QStringLiteral("Amount"), true);
    p.SetFontBold(false);
}

void PrintListingFooter(PrintSurface &p, int page)
{
    p.SetCurrentX(kLeft);
    // The footer is placed one line height plus kHeaderTop above the bottom edge, whatever the
    // current position on the page.
    p.SetCurrentY(p.Height() - kHeaderTop - p.TextHeight(QStringLiteral("xxx")));
    p.Print({QStringLiteral("Page "), page});
}

void PrintClaimListing(Session &s, PrintSurface &p, const QDate &periodStart, const QDate &periodEnd,
                       const QDate &claimDate, const std::vector<ListingLine> &individual,
                       const std::vector<ListingLine> &aggregated)
{
    int page = 1;
    Money amountTotal, taxTotal;
    p.SetFontName(QStringLiteral("Arial"));
    PrintListingHeader(s, p, periodStart, periodEnd, claimDate);

    auto printLine = [&](const ListingLine &row, bool withReference) {
        // The page is changed before a row once fewer than eight line heights plus the margin
        // remain. Only the amount total is carried forward and brought forward; the tax total is
        // shown only at the end.
        if (p.CurrentY() > p.Height() - 8 * p.TextHeight(QStringLiteral("xxx")) - kHeaderTop) {
            p.Print();
            PrintAt(p, kLeft, ReconcileText::CarriedForward, false);
            PrintAmount(p, amountTotal);
            PrintListingFooter(p, page);
            p.NewPage();
            ++page;
            PrintListingHeader(s, p, periodStart, periodEnd, claimDate);
            PrintAt(p, kLeft, ReconcileText::BroughtForward, false);
            PrintAmount(p, amountTotal);
        }
        PrintAt(p, kLeft, row.name, false);
        PrintAt(p, kDateColumn, FormatDate(row.date, kShortDateFormat), false);
        if (withReference)
            PrintAt(p, kReferenceColumn, row.reference, false);
        PrintAt(p, kFundColumn, row.fund.left(kFundWidth), false);
        PrintAmount(p, row.amount);
        // Totals are added after the row is printed, so a carried-forward figure covers exactly
        // the rows on the pages already printed.
        amountTotal += row.amount;
        taxTotal += row.tax;
    };
    // Individual donations come first with their references, then aggregated ones without.
    for (const ListingLine &row : individual)
        printLine(row, true);
    for (const ListingLine &row : aggregated)
        printLine(row, false);

    // The closing totals are bold. NewPage runs after the last footer, so the next period's
    // listing starts on a fresh page.
    p.Print();
    p.SetFontBold(true);
    PrintAt(p, kDateColumn, ReconcileText::TotalReceived, false);
    PrintAmount(p, amountTotal);
    p.Print();
    PrintAt(p, kDateColumn, ReconcileText::TotalTax, false);
    PrintAmount(p, taxTotal);
    PrintListingFooter(p, page);
    p.NewPage();
}

void PrintClaimListingPages(Session &s, PrintSurface &surface, const ClaimPeriods &periods, const QDate &start,
                            const QDate &end, std::optional<qint32> claim)
{
    try {
        // Periods with no rows of either kind print nothing. Each period's listing takes s.Today
        // as its claim date.
        for (int i = 0; i < periods.PeriodCount(); ++i) {
            const ClaimSpan span = PeriodSpan(periods, i, start, end);
            const auto individual = ListingDonations(s, span, claim);
            const auto aggregated = ListingSmallDonations(s.Db, span, claim);
            if (individual.empty() && aggregated.empty())
                continue;
            PrintClaimListing(s, surface, span.periodStart, span.periodEnd, s.Today, individual, aggregated);
        }
        // The document is ended only after every period has printed.
        surface.EndDoc();
    } catch (...) {
        // A listing that stops part-way is not sent at all, and the claim is not marked.
        surface.Abort();
        throw;
    }
}

void PreviewClaimListing(Session &s, QObject *window, const ClaimPeriods &periods, const QDate &start, const QDate &end)
{
    // The open claim is looked up for these dates. When there is none, the preview is not limited
    // to any claim.
    const std::optional<ClaimRecord> claim = OpenClaimFor(s.Db, start, end);
    const std::optional<qint32> number = claim ? std::optional<qint32>(claim->number) : std::nullopt;
    PreviewReport(s, window, {ReconcileText::Abandoned, ReconcileText::NothingToPrint, Prompter::Icon::Exclamation, {}},
                  [&](PrintSurface &p) { PrintClaimListingPages(s, p, periods, start, end, number); });
}

QString ReconcileText::Question(const std::optional<ClaimRecord> &claim, const QString &dateFormat)
{
    // With no recorded claim, the warning says every claimable donation between the dates will be
    // marked.
    if (!claim)
        return Reconcile + QStringLiteral("\n\nNo claim was recorded for these dates (it was made before this "
                                          "version, or no schedule has been written for them), so every donation "
                                          "between them that can be claimed will be marked as claimed.");
    // The aggregated count is added only when it is positive, and the top-up clause only when the
    // claim has collections.
    QString held = Plural(claim->donations, QStringLiteral("donation"), QStringLiteral("donations"));
    if (claim->aggregated > 0)
        held += QStringLiteral(" and ") + Plural(claim->aggregated, QStringLiteral("aggregated donation"),
                                                 QStringLiteral("aggregated donations"));
    const QString topUp = claim->collections > 0
                              ? QStringLiteral(", and ") +
                                    Plural(claim->collections, QStringLiteral("collection of small donations"),
                                           QStringLiteral("collections of small donations")) +
                                    QStringLiteral(" with a top-up of ") + claim->topUp.format()
                              : QString();
    // The "sent online … accepted" wording is used only for an online claim in the Sent state; any
    // other claim is described as written on its date.
    const QString made = claim->form == ClaimForm::Online && claim->state == ClaimState::Sent
                             ? QStringLiteral("\n\nThe claim sent online on ") + FormatDate(claim->madeOn, dateFormat) +
                                   QStringLiteral(" and accepted by the tax authority")
                             : QStringLiteral("\n\nThe claim written on ") + FormatDate(claim->madeOn, dateFormat);
    return Reconcile + made + QStringLiteral(" (claim ") + QString::number(claim->number) + QStringLiteral(") holds ") +
           held + QStringLiteral(", ") + claim->amount.format() + QStringLiteral(" in all") + topUp +
           QStringLiteral(": these will be marked as claimed.");
}

QString ReconcileText::LeftOut(const ClaimMarked &leftOut, const ClaimMarked &pastLimit)
{
    const auto rows = [](const ClaimMarked &n) {
        QStringList parts;
        if (n.donations > 0)
            parts << Plural(n.donations, QStringLiteral("donation"), QStringLiteral("donations"));
        if (n.aggregated > 0)
            parts << Plural(n.aggregated, QStringLiteral("aggregated donation"),
                            QStringLiteral("aggregated donations"));
        return parts.join(QStringLiteral(" and "));
    };
    QStringList out;
    // Each paragraph appears only when its counts are non-zero. When both sets are zero the result
    // is empty, and ReconcileClaim then shows no message.
    if (leftOut.donations + leftOut.aggregated > 0)
        out << rows(leftOut) + QStringLiteral(" left out of the schedule stay unclaimed; correct them and claim them "
                                              "next time.");
    if (pastLimit.donations + pastLimit.aggregated > 0)
        out << rows(pastLimit) + QStringLiteral(" in claim periods that ended more than four years ago stay "
                                                "unclaimed: they can no longer be claimed.");
    return out.join(QStringLiteral("\n\n"));
}

bool ReconcileClaim(Session &s, QObject *window, const ClaimPeriods &periods, const QDate &start, const QDate &end)
{
    // The kind check on the span runs before any question is asked.
    RefuseWrongKindsInSpan(s.Db, QStringLiteral("The reconciliation"), start, end, true);
    Prompter &p = *s.prompter;
    // With no periods the function returns false, so nothing is marked.
    if (periods.PeriodCount() == 0) {
        // Marking by the date boxes alone would claim every donation between them.
        p.message(ClaimText::NoPeriods, Prompter::Icon::Exclamation);
        return false;
    }
    // Every No answer returns false before any row is marked.
    if (!p.yes(ReconcileText::Printed))
        return false;
    // The claim recorded when its schedule was written: the listing and the marking take its
    // rows and no others.
    const std::optional<ClaimRecord> claim = OpenClaimFor(s.Db, start, end);
    const std::optional<qint32> number = claim ? std::optional<qint32>(claim->number) : std::nullopt;
    // The listing is printed only when the session has a printChooser and a printer is chosen, and
    // it is limited to the recorded claim's rows.
    if (p.yes(ReconcileText::FullList)) {
        // A cancelled print dialog only skips the listing.
        if (std::unique_ptr<PrintSurface> surface = s.printChooser ? s.printChooser->choosePrinter(window) : nullptr)
            PrintClaimListingPages(s, *surface, periods, start, end, number);
    }
    if (!p.yes(ReconcileText::Question(claim, s.DefaultDateFormat)))
        return false;
    // With no recorded claim, rows are marked by their dates alone.
    if (!claim) {
        MarkClaimed(s.Db, start, end, s.Today);
        return true;
    }
    // After the claim's rows are marked, each period is counted for rows still unclaimed. A period
    // whose end is beyond the time limit as of currentDate() goes to pastLimit; any other goes to
    // leftOut.
    MarkClaimRecord(s.Db, claim->number, s.Today);
    ClaimMarked leftOut, pastLimit;
    const QDate today = s.currentDate();
    for (int i = 0; i < periods.PeriodCount(); ++i) {
        const ClaimSpan span = PeriodSpan(periods, i, start, end);
        const ClaimMarked n = UnclaimedInSpan(s.Db, span);
        ClaimMarked &to = BeyondTimeLimit(span.periodEnd, today) ? pastLimit : leftOut;
        to.donations += n.donations;
        to.aggregated += n.aggregated;
    }
    if (const QString text = ReconcileText::LeftOut(leftOut, pastLimit); !text.isEmpty())
        p.message(text, Prompter::Icon::Information);
    return true;
}

MarkedCounts MarkClaimed(Database &db, const QDate &start, const QDate &end, const QDate &today)
{
    MarkedCounts n;
    // The binds are listed as day, from, to to match the placeholders of both UPDATEs.
    const QVariant from = DateToDb(start), to = DateToDb(end), day = DateToDb(today);
    // Both UPDATEs run in one transaction, with the kill point between them, before the commit.
    Transaction t(db);
    // Marked by the dates alone, these rows belong to no recorded claim.
    n.donations = db.exec(QStringLiteral("UPDATE [Donations] SET [Claimed?] = -1, [Date Claimed] = ?, "
                                         "[Claim Number] = NULL "
                                         "WHERE [Claimed?] = 0 AND [Date] >= ? AND [Date] <= ? AND ") +
                              TaxSql::DeclarationCovers(QStringLiteral("[Donations]")),
                          {day, from, to})
                      .numRowsAffected();
    // Donations are marked only where TaxSql::DeclarationCovers holds, while small donations are
    // chosen by [Date to] alone. Each count comes from numRowsAffected.
    KillPoint("mark-by-dates-donations-marked");
    n.aggregated = db.exec(QStringLiteral("UPDATE [Small Donations] SET [Claimed?] = -1, [Date Claimed] = ?, "
                                          "[Claim Number] = NULL "
                                          "WHERE [Date to] >= ? AND [Date to] <= ? AND [Claimed?] = 0"),
                           {day, from, to})
                       .numRowsAffected();
    t.commit();
    return n;
}

} // namespace quill
