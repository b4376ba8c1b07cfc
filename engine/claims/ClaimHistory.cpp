#include "engine/claims/ClaimHistory.h"
#include "engine/core/Dates.h"
#include "engine/core/Format.h"
#include "engine/core/Session.h"
#include <QSqlQuery>
#include <algorithm>

namespace quill {

QString Claim::AsString(const QString &dateFormat) const
{
    const auto date = [&](const QDate &d) { return d.isValid() ? FormatDate(d, dateFormat) : QString(); };
    // A claim without a day starts with blanks where the day would stand, so its figures line
    // up with the others.
    const QString day =
        DateClaimed.isValid() ? date(DateClaimed) : QString(FormatDate(QDate(2000, 1, 1), dateFormat).size(), u' ');
    return day + RightFigure(TotalAmount.format(), 12) + date(MinDate).rightJustified(16) +
           date(MaxDate).rightJustified(16);
}

std::vector<QDate> OldClaimDays(Database &db)
{
    std::vector<QDate> days;
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Date Claimed] FROM [Donations] WHERE [Claimed?] <> 0 GROUP BY [Date "
                                         "Claimed] ORDER BY [Date Claimed]"));
    while (q.next())
        days.push_back(DateFromDb(q.value(0)));
    return days;
}

namespace {

std::vector<Claim> ClaimsOf(Database &db, const QString &table, const QString &first, const QString &last)
{
    std::vector<Claim> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT [Date Claimed], sum([Amount]), min(%2), max(%3) FROM %1 "
                                         "WHERE [Claimed?] <> 0 GROUP BY [Date Claimed] ORDER BY [Date Claimed]")
                              .arg(table, first, last));
    while (q.next()) {
        Claim c;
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
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    return a < b;
}

QDate Smaller(const QDate &a, const QDate &b)
{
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
    // Both lists are in day order: an aggregated day joins the donations' claim of that day, or
    // takes its own place among them.
    for (const Claim &c : s) {
        auto at =
            std::find_if(d.begin(), d.end(), [&](const Claim &x) { return !Earlier(x.DateClaimed, c.DateClaimed); });
        if (at != d.end() && at->DateClaimed == c.DateClaimed) {
            at->MinDate = Smaller(at->MinDate, c.MinDate);
            at->MaxDate = Larger(at->MaxDate, c.MaxDate);
            at->TotalAmount += c.TotalAmount;
        } else {
            d.insert(at, c);
        }
    }
    return d;
}

QString HistoryText::Confirm(const QDate &day, const QString &dateFormat)
{
    return QStringLiteral("OK to unreconcile donations previously claimed on ") + FormatDate(day, dateFormat) +
           QStringLiteral("?");
}

bool UnReconcileClaim(Session &s, const std::optional<QDate> &day)
{
    if (!day || !day->isValid()) {
        s.prompter->message(HistoryText::SelectItem, Prompter::Icon::Exclamation);
        return false;
    }
    if (!s.prompter->yes(HistoryText::Confirm(*day, s.DefaultDateFormat)))
        return false;
    UnReconcileDay(s.Db, *day);
    return true;
}

qint64 UnReconcileDay(Database &db, const QDate &day)
{
    const QVariant d = DateToDb(day);
    Transaction t(db);
    qint64 n =
        db.exec(QStringLiteral("UPDATE [Donations] SET [Claimed?] = 0 WHERE [Date Claimed] = ? AND [Claimed?] <> 0"),
                {d})
            .numRowsAffected();
    n += db.exec(QStringLiteral(
                     "UPDATE [Small Donations] SET [Claimed?] = 0 WHERE [Date Claimed] = ? AND [Claimed?] <> 0"),
                 {d})
             .numRowsAffected();
    t.commit();
    return n;
}

} // namespace quill
