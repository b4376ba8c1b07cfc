/*
 * Builds the claim history shown to the user and undoes a day's claims. LoadClaims totals claimed
 * rows per day and claim number from [Donations] and [Small Donations], merges the two sorted
 * lists into one, then attaches the top-ups of reconciled claims. A top-up claim with no matching
 * line gets a line of its own. Claim::AsString formats each line in fixed-width columns.
 * UnReconcileClaim checks that a day is chosen and asks the user before dispatching to the claim
 * or day update.
 */
#include "engine/claims/ClaimHistory.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include <QSqlQuery>
#include <algorithm>

namespace quill {

QString Claim::AsString(const QString &dateFormat) const
{
    // An invalid date yields an empty string, so the rightJustified(16) calls below then give
    // sixteen blanks and keep the columns aligned.
    const auto date = [&](const QDate &d) { return d.isValid() ? FormatDate(d, dateFormat) : QString(); };
    // A claim without a day starts with blanks where the day would stand, so its figures line
    // up with the others.
    const QString day =
        DateClaimed.isValid() ? date(DateClaimed) : QString(FormatDate(QDate(2000, 1, 1), dateFormat).size(), u' ');
    // The claim number is shown only when positive and the top-up only when non-zero, so a plain
    // line ends after its two dates.
    return day + RightFigure(TotalAmount.format(), 12) + date(MinDate).rightJustified(16) +
           date(MaxDate).rightJustified(16) +
           (Number > 0 ? QStringLiteral("  claim ") + QString::number(Number) : QString()) +
           (TopUp.isZero() ? QString() : QStringLiteral("  top-up ") + TopUp.format());
}

std::vector<QDate> OldClaimDays(Database &db)
{
    std::vector<QDate> days;
    // Grouping by [Date Claimed] returns each claimed day once, in ascending order.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Date Claimed] FROM [Donations] WHERE [Claimed?] <> 0 GROUP BY [Date "
                                         "Claimed] ORDER BY [Date Claimed]"));
    while (q.next())
        days.push_back(DateFromDb(q.value(0)));
    return days;
}

std::vector<ClaimDay> OldClaimLines(Database &db)
{
    std::vector<ClaimDay> lines;
    // Returns one row for each distinct pair of day and claim number, ordered by day and then
    // claim.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Date Claimed], [Claim Number] FROM [Donations] WHERE [Claimed?] <> 0 "
                                         "GROUP BY [Date Claimed], [Claim Number] ORDER BY [Date Claimed], "
                                         "[Claim Number]"));
    while (q.next())
        lines.push_back({DateFromDb(q.value(0)), q.value(1).toInt()});
    return lines;
}

QString OldClaimLineText(const ClaimDay &line)
{
    // Claimed donations of an older file that carry no day are a blank line.
    const QString day = line.day.isValid() ? FormatDate(line.day, kShortDateFormat) : QString();
    // For example, a day with number 3 gives the day followed by "  claim 3"; a number of 0 or
    // less gives the day alone.
    return line.number > 0 ? day + QStringLiteral("  claim ") + QString::number(line.number) : day;
}

namespace {

std::vector<Claim> ClaimsOf(Database &db, const QString &table, const QString &first, const QString &last)
{
    std::vector<Claim> out;
    // %1 is the table and %2 and %3 are the columns for the earliest and latest date, spliced into
    // the statement text. Rows come out in the (day, claim) order that LoadClaims' merge depends
    // on.
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Date Claimed], sum([Amount]), min(%2), max(%3), [Claim Number] "
                                         "FROM %1 WHERE [Claimed?] <> 0 GROUP BY [Date Claimed], [Claim Number] "
                                         "ORDER BY [Date Claimed], [Claim Number]")
                              .arg(table, first, last));
    while (q.next()) {
        Claim c;
        c.Number = q.value(4).toInt();
        c.DateClaimed = DateFromDb(q.value(0));
        c.TotalAmount = Money::fromDbTotal(q.value(1), table, QStringLiteral("Amount"));
        c.MinDate = DateFromDb(q.value(2));
        c.MaxDate = DateFromDb(q.value(3));
        out.push_back(c);
    }
    return out;
}

// Null days (no date recorded) come first, as the database orders them.
bool Earlier(const QDate &a, const QDate &b)
{
    // For example, invalid before valid gives true, while two invalid dates, or a valid date
    // before an invalid one, give false.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    return a < b;
}

QDate Smaller(const QDate &a, const QDate &b)
{
    // An invalid date is ignored in favour of the other one; the result is invalid only when both
    // are.
    return !a.isValid() ? b : !b.isValid() ? a : std::min(a, b);
}
QDate Larger(const QDate &a, const QDate &b)
{
    return !a.isValid() ? b : !b.isValid() ? a : std::max(a, b);
}

} // namespace

std::vector<Claim> LoadClaims(Database &db)
{
    std::vector<Claim> d =
        ClaimsOf(db, QStringLiteral("[Donations]"), QStringLiteral("[Date]"), QStringLiteral("[Date]"));
    const std::vector<Claim> s =
        ClaimsOf(db, QStringLiteral("[Small Donations]"), QStringLiteral("[Date from]"), QStringLiteral("[Date to]"));
    // Both lists are in day and claim order: an aggregated line joins the donations' claim of
    // that day and claim, or takes its own place among them.
    for (const Claim &c : s) {
        // Finds the first entry whose (day, number) is not before c's, which is c's sorted place.
        // For example, with d holding (1 Mar, 2) and (1 Mar, 5), c = (1 Mar, 3) stops at (1 Mar,
        // 5) and is inserted before it.
        auto at = std::find_if(d.begin(), d.end(), [&](const Claim &x) {
            return Earlier(c.DateClaimed, x.DateClaimed) || (x.DateClaimed == c.DateClaimed && x.Number >= c.Number);
        });
        // Same day and number: the two lines become one, widening the date range and adding the
        // amounts.
        if (at != d.end() && at->DateClaimed == c.DateClaimed && at->Number == c.Number) {
            at->MinDate = Smaller(at->MinDate, c.MinDate);
            at->MaxDate = Larger(at->MaxDate, c.MaxDate);
            at->TotalAmount += c.TotalAmount;
        } else {
            d.insert(at, c);
        }
    }
    // The top-ups of each reconciled claim; a claim of top-ups alone has a line of its own.
    QSqlQuery t =
        db.exec(QStringLiteral(
                    "SELECT c.[Date Reconciled], t.[Claim Number], sum(t.[Top-up]), sum(t.[Claimed]), "
                    "(SELECT min([Date]) FROM [Collections] k WHERE k.[Claim Number] = t.[Claim Number]), "
                    "(SELECT max([Date]) FROM [Collections] k WHERE k.[Claim Number] = t.[Claim Number]) "
                    "FROM [Claim Top-ups] t JOIN [Claims] c ON c.[Claim Number] = t.[Claim Number] WHERE c.[State] = ? "
                    "GROUP BY t.[Claim Number] ORDER BY c.[Date Reconciled], t.[Claim Number]"),
                {ClaimState::Reconciled});
    while (t.next()) {
        Claim c;
        c.DateClaimed = DateFromDb(t.value(0));
        c.Number = t.value(1).toInt();
        c.TopUp = Money::fromDbTotal(t.value(2), QStringLiteral("Claim Top-ups"), QStringLiteral("Top-up"));
        auto at = std::find_if(d.begin(), d.end(), [&](const Claim &x) {
            return Earlier(c.DateClaimed, x.DateClaimed) || (x.DateClaimed == c.DateClaimed && x.Number >= c.Number);
        });
        if (at != d.end() && at->DateClaimed == c.DateClaimed && at->Number == c.Number) {
            // A matched line takes only the top-up; its dates and amount stay those of its
            // donations.
            at->TopUp = c.TopUp;
        } else {
            // A line of top-ups alone takes its date range from the collections carrying that
            // claim number.
            c.MinDate = DateFromDb(t.value(4));
            c.MaxDate = DateFromDb(t.value(5));
            d.insert(at, c);
        }
    }
    return d;
}

QString HistoryText::Confirm(const QDate &day, const QString &dateFormat, qint32 claim)
{
    if (claim > 0)
        return QStringLiteral("OK to unreconcile claim ") + QString::number(claim) +
               QStringLiteral(", previously claimed on ") + FormatDate(day, dateFormat) +
               QStringLiteral("? Other donations claimed that day stay claimed.");
    return QStringLiteral("OK to unreconcile donations previously claimed on ") + FormatDate(day, dateFormat) +
           QStringLiteral("?");
}

bool UnReconcileClaim(Session &s, const std::optional<QDate> &day, qint32 claim)
{
    // With no valid day chosen, the user is told to select one and nothing is changed.
    if (!day || !day->isValid()) {
        s.prompter->message(HistoryText::SelectItem, Prompter::Icon::Exclamation);
        return false;
    }
    if (!s.prompter->yes(HistoryText::Confirm(*day, s.DefaultDateFormat, claim)))
        return false;
    if (claim > 0)
        UnReconcileClaimRecord(s.Db, claim, *day);
    else
        UnReconcileDay(s.Db, *day);
    return true;
}

qint64 UnReconcileDay(Database &db, const QDate &day)
{
    const QVariant d = DateToDb(day);
    Transaction t(db);
    // Only rows with no [Claim Number] are cleared, so numbered claims made on the same day stay
    // claimed.
    qint64 n =
        db.exec(QStringLiteral("UPDATE [Donations] SET [Claimed?] = 0 WHERE [Date Claimed] = ? AND [Claimed?] <> 0 "
                               "AND [Claim Number] IS NULL"),
                {d})
            .numRowsAffected();
    n += db.exec(QStringLiteral(
                     "UPDATE [Small Donations] SET [Claimed?] = 0 WHERE [Date Claimed] = ? AND [Claimed?] <> 0 "
                     "AND [Claim Number] IS NULL"),
                 {d})
             .numRowsAffected();
    // Both tables' updates are committed together here.
    t.commit();
    // n is the number of rows cleared across both tables.
    return n;
}

} // namespace quill
