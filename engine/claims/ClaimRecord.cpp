/*
 * Keeps the claims table and its links to donations, small donations and collections. RecordClaim
 * creates a claim or reuses the newest prepared claim with the same dates. It points the rows in
 * each span at it, unlinks the left-out rows, stores the file hashes and totals, and withdraws
 * other prepared claims left with nothing. MarkClaimRecord moves a claim to Reconciled and marks
 * its unclaimed rows claimed. UnReconcileClaimRecord undoes that for the rows of one claim date,
 * and WithdrawClaimRecord frees a claim's unclaimed rows. Every change is made inside a
 * Transaction, and reads go through kColumns and ReadRecord.
 */
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ClaimTopUps.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/KillPoint.h"
#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>

namespace quill {

namespace {

// Column order must match the indexes used in ReadRecord. The last two subqueries give each
// claim's number of collections and the sum of its top-ups.
const QString kColumns = QStringLiteral("[Claim Number], [Made On], [Date From], [Date To], [Periods], [Form], "
                                        "[Donations], [Aggregated], [Total Amount], [Total Tax], [State], "
                                        "[Date Reconciled], (SELECT count(*) FROM [Collections] k WHERE "
                                        "k.[Claim Number] = [Claims].[Claim Number]), (SELECT sum([Top-up]) FROM "
                                        "[Claim Top-ups] t WHERE t.[Claim Number] = [Claims].[Claim Number])");

// Builds a ClaimRecord from one row selected with kColumns, using indexes 0 to 13 in that order.
// Money columns are passed with their table and column names.
ClaimRecord ReadRecord(const QSqlQuery &q)
{
    ClaimRecord c;
    c.number = q.value(0).toInt();
    c.madeOn = DateFromDb(q.value(1));
    c.start = DateFromDb(q.value(2));
    c.end = DateFromDb(q.value(3));
    c.periods = q.value(4).toString();
    c.form = q.value(5).toString();
    c.donations = q.value(6).toLongLong();
    c.aggregated = q.value(7).toLongLong();
    c.amount = Money::fromDbTotal(q.value(8), QStringLiteral("Claims"), QStringLiteral("Total Amount"));
    c.tax = Money::fromDbTotal(q.value(9), QStringLiteral("Claims"), QStringLiteral("Total Tax"));
    c.state = q.value(10).toString();
    c.reconciledOn = DateFromDb(q.value(11));
    c.collections = q.value(12).toLongLong();
    c.topUp = Money::fromDbTotal(q.value(13), QStringLiteral("Claim Top-ups"), QStringLiteral("Top-up"));
    return c;
}

// Returns only the query's first row, or nothing when it has none.
std::optional<ClaimRecord> FirstRecord(QSqlQuery q)
{
    if (!q.next())
        return std::nullopt;
    return ReadRecord(q);
}

// Writes each span as start..end in ISO form. Each such part is 22 characters, so two spans make
// 46. At 11 or more spans the joined text passes 255 characters (11 × 22 + 10 × 2 = 262), and only
// the first and last parts are kept, joined by " to ", which gives 48 characters.
QString PeriodsText(const std::vector<ClaimSpan> &spans)
{
    QStringList parts;
    for (const ClaimSpan &s : spans)
        parts << s.periodStart.toString(Qt::ISODate) + QStringLiteral("..") + s.periodEnd.toString(Qt::ISODate);
    // The column holds 255 characters: a claim of many years keeps its first and last periods.
    QString text = parts.join(QStringLiteral(", "));
    if (text.size() > 255 && !spans.empty())
        text = parts.first() + QStringLiteral(" to ") + parts.last();
    return text.left(255);
}

// The three tables whose rows carry a claim number and a [Claimed?] flag.
const QString kRowTables[] = {QStringLiteral("[Donations]"), QStringLiteral("[Small Donations]"),
                              QStringLiteral("[Collections]")};

// Gives up every row of a claim not yet claimed, its top-ups and its files.
void ReleaseRows(Database &db, qint32 number)
{
    db.exec(QStringLiteral("DELETE FROM [Claim Top-ups] WHERE [Claim Number] = ?"), {number});
    // Rows already claimed keep their claim number, so a released claim still shows what was
    // actually claimed under it.
    for (const QString &table : kRowTables)
        db.exec(QStringLiteral("UPDATE %1 SET [Claim Number] = NULL WHERE [Claim Number] = ? AND [Claimed?] = 0")
                    .arg(table),
                {number});
    db.exec(QStringLiteral("DELETE FROM [Claim Files] WHERE [Claim Number] = ?"), {number});
}

} // namespace

// Records content under one claim number inside its own transaction and returns the claim and any
// claim it replaced. When nothing ends up linked and no top-up is claimed, it returns an empty
// result and keeps none of its changes.
RecordedClaim RecordClaim(Database &db, const ClaimContent &content, const QDate &madeOn)
{
    RecordedClaim out;
    Transaction t(db);
    const QVariant from = DateToDb(content.start), to = DateToDb(content.end);
    // Only a prepared claim with exactly the same start and end dates is replaced. When there are
    // several, the one with the highest number is taken.
    out.replaced = FirstRecord(db.exec(QStringLiteral("SELECT ") + kColumns +
                                           QStringLiteral(" FROM [Claims] WHERE [Date From] = ? AND [Date To] = ? "
                                                          "AND [State] = ? ORDER BY [Claim Number] DESC LIMIT 1"),
                                       {from, to, ClaimState::Prepared}));
    qint32 number = 0;
    if (out.replaced) {
        number = out.replaced->number;
        // The replaced claim keeps its number but loses every unclaimed link, top-up and file, so
        // the links below start from nothing.
        ReleaseRows(db, number);
    } else {
        // The next number after the highest one used. For example, 41 gives 42, and an empty table
        // gives 0 + 1 = 1.
        number = db.scalar(QStringLiteral("SELECT coalesce(max([Claim Number]), 0) + 1 FROM [Claims]")).toInt();
        // Only the number and state are set here. Every other column is filled in further down.
        db.exec(QStringLiteral("INSERT INTO [Claims] ([Claim Number], [State]) VALUES (?, ?)"),
                {number, ClaimState::Prepared});
    }

    for (const ClaimSpan &span : content.spans) {
        const SqlClause w = WhereClause(span);
        QVariantList binds{number};
        binds += w.binds;
        db.exec(QStringLiteral("UPDATE [Donations] SET [Claim Number] = ? WHERE [Donation Number] IN "
                               "(SELECT [Donation Number] FROM [Donors and Donations] ") +
                    w.text + QStringLiteral(")"),
                binds);
        const SqlClause a = SmallDonationsDateClause(span);
        QVariantList smallBinds{number};
        smallBinds += a.binds;
        // The date clause's text is joined straight onto "AND", so it must end with whitespace.
        db.exec(QStringLiteral("UPDATE [Small Donations] SET [Claim Number] = ? ") + a.text +
                    QStringLiteral("AND [Claimed?] = 0"),
                smallBinds);
    }
    if (!content.leftOutDonations.empty()) {
        QSqlQuery drop = db.prepare(QStringLiteral(
            "UPDATE [Donations] SET [Claim Number] = NULL WHERE [Donation Number] = ? AND [Claim Number] = ?"));
        // Each left-out row is unlinked only if it was linked to this claim, so rows of other
        // claims are left alone.
        for (qint32 d : content.leftOutDonations)
            db.run(drop, {d, number});
    }
    if (!content.leftOutAggregated.empty()) {
        QSqlQuery drop = db.prepare(QStringLiteral(
            "UPDATE [Small Donations] SET [Claim Number] = NULL WHERE [Donation Number] = ? AND [Claim Number] = ?"));
        for (qint32 d : content.leftOutAggregated)
            db.run(drop, {d, number});
    }
    QSqlQuery file = db.prepare(
        QStringLiteral("INSERT INTO [Claim Files] ([Claim Number], [File Name], [SHA-256]) VALUES (?, ?, ?)"));
    for (const ClaimFile &f : content.files)
        db.run(file, {number, f.name.left(255), f.sha256});

    // The counts and sums are taken after the left-out rows were unlinked, so they cover only what
    // the claim holds.
    QSqlQuery d = db.exec(QStringLiteral("SELECT count(*), sum([Amount]), sum([Tax Recoverable]) FROM [Donations] "
                                         "WHERE [Claim Number] = ?"),
                          {number});
    QSqlQuery a = db.exec(QStringLiteral("SELECT count(*), sum([Amount]), sum([Tax Recoverable]) FROM [Small "
                                         "Donations] WHERE [Claim Number] = ?"),
                          {number});
    d.next();
    a.next();
    // Top-ups are recorded inside the same transaction, so they are dropped along with everything
    // else on the early return below.
    const ClaimTopUps topUps = RecordClaimTopUps(db, number, content.start, content.end, madeOn);
    if (d.value(0).toLongLong() + a.value(0).toLongLong() == 0 && topUps.claimed.isZero())
        return {}; // rolled back: nothing to claim, nothing replaced

    const auto money = [](const QVariant &v, const QString &table, const QString &column) {
        return Money::fromDbTotal(v, table, column);
    };
    const Money amount = money(d.value(1), QStringLiteral("Donations"), QStringLiteral("Amount")) +
                         money(a.value(1), QStringLiteral("Small Donations"), QStringLiteral("Amount"));
    const Money tax = money(d.value(2), QStringLiteral("Donations"), QStringLiteral("Tax Recoverable")) +
                      money(a.value(2), QStringLiteral("Small Donations"), QStringLiteral("Tax Recoverable"));
    // Sets every column, including the state, and clears [Date Reconciled], so a replaced claim
    // holds nothing from its earlier version.
    db.exec(QStringLiteral("UPDATE [Claims] SET [Made On] = ?, [Date From] = ?, [Date To] = ?, [Periods] = ?, "
                           "[Form] = ?, [Donations] = ?, [Aggregated] = ?, [Total Amount] = ?, [Total Tax] = ?, "
                           "[State] = ?, [Date Reconciled] = NULL WHERE [Claim Number] = ?"),
            {DateToDb(madeOn), from, to, PeriodsText(content.spans), content.form, d.value(0), a.value(0),
             amount.toDb(), tax.toDb(), ClaimState::Prepared, number});
    // A prepared claim whose every row this one has taken holds nothing any more.
    db.exec(QStringLiteral("UPDATE [Claims] SET [State] = ? WHERE [State] = ? AND [Claim Number] <> ? "
                           "AND NOT EXISTS (SELECT 1 FROM [Donations] WHERE [Claim Number] = [Claims].[Claim Number]) "
                           "AND NOT EXISTS (SELECT 1 FROM [Small Donations] "
                           "WHERE [Claim Number] = [Claims].[Claim Number]) "
                           "AND NOT EXISTS (SELECT 1 FROM [Claim Top-ups] "
                           "WHERE [Claim Number] = [Claims].[Claim Number])"),
            {ClaimState::Withdrawn, ClaimState::Prepared, number});
    t.commit();
    // Read back after commit, so the record includes the collection count and top-up sum worked
    // out by kColumns.
    out.claim = *LoadClaimRecord(db, number);
    return out;
}

// The outer transaction is never committed, so everything RecordClaim writes is discarded once use
// returns or throws. use sees the claim as if it had been recorded.
void WithClaimRecordedForAMoment(Database &db, const ClaimContent &content, const QDate &madeOn,
                                 const std::function<void(qint32 number)> &use)
{
    Transaction undo(db); // never committed
    use(RecordClaim(db, content, madeOn).claim.number);
}

// Returns the lowercase hex SHA-256 of the file's contents, in the same form stored at export, or
// an empty string when the file can't be opened or read.
QString FileSha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QString ReplacedClaimNote(const RecordedClaim &recorded, const QString &dateFormat)
{
    // Returns no note when no claim was replaced.
    if (!recorded.replaced)
        return {};
    return QStringLiteral("It replaces the claim of the same dates written on ") +
           FormatDate(recorded.replaced->madeOn, dateFormat) +
           QStringLiteral(" and never reconciled: only this one will be marked when you reconcile.");
}

// Finds the newest claim for exactly these dates that is prepared or sent. Reconciled and
// withdrawn claims are not matched.
std::optional<ClaimRecord> OpenClaimFor(Database &db, const QDate &start, const QDate &end)
{
    return FirstRecord(db.exec(QStringLiteral("SELECT ") + kColumns +
                                   QStringLiteral(" FROM [Claims] WHERE [Date From] = ? AND [Date To] = ? AND [State] "
                                                  "IN (?, ?) ORDER BY [Claim Number] DESC LIMIT 1"),
                               {DateToDb(start), DateToDb(end), ClaimState::Prepared, ClaimState::Sent}));
}

std::optional<ClaimRecord> LoadClaimRecord(Database &db, qint32 number)
{
    return FirstRecord(
        db.exec(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM [Claims] WHERE [Claim Number] = ?"),
                {number}));
}

// Returned in insertion order, which is the order of the files in the ClaimContent passed to
// RecordClaim.
std::vector<ClaimFile> ClaimFiles(Database &db, qint32 number)
{
    std::vector<ClaimFile> out;
    QSqlQuery q =
        db.exec(QStringLiteral(
                    "SELECT [File Name], [SHA-256] FROM [Claim Files] WHERE [Claim Number] = ? ORDER BY rowid"),
                {number});
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// In one transaction, marks every unclaimed row of the claim in all three tables as claimed on
// today, and moves the claim to Reconciled. It returns how many rows of each kind were marked, so
// rows claimed earlier are not counted.
ClaimMarked MarkClaimRecord(Database &db, qint32 number, const QDate &today)
{
    ClaimMarked n;
    const QVariant day = DateToDb(today);
    Transaction t(db);
    n.donations = db.exec(QStringLiteral("UPDATE [Donations] SET [Claimed?] = -1, [Date Claimed] = ? "
                                         "WHERE [Claim Number] = ? AND [Claimed?] = 0"),
                          {day, number})
                      .numRowsAffected();
    KillPoint("reconcile-donations-marked");
    n.aggregated = db.exec(QStringLiteral("UPDATE [Small Donations] SET [Claimed?] = -1, [Date Claimed] = ? "
                                          "WHERE [Claim Number] = ? AND [Claimed?] = 0"),
                           {day, number})
                       .numRowsAffected();
    n.collections = db.exec(QStringLiteral("UPDATE [Collections] SET [Claimed?] = -1, [Date Claimed] = ? "
                                           "WHERE [Claim Number] = ? AND [Claimed?] = 0"),
                            {day, number})
                        .numRowsAffected();
    db.exec(QStringLiteral("UPDATE [Claims] SET [State] = ?, [Date Reconciled] = ? WHERE [Claim Number] = ?"),
            {ClaimState::Reconciled, day, number});
    KillPoint("reconcile-before-commit");
    t.commit();
    KillPoint("reconcile-committed");
    return n;
}

// The state changes only when the claim is prepared. The unclaimed rows are unlinked whatever the
// state, while claimed rows, top-ups and files are left as they are.
void WithdrawClaimRecord(Database &db, qint32 number)
{
    Transaction t(db);
    db.exec(QStringLiteral("UPDATE [Claims] SET [State] = ? WHERE [Claim Number] = ? AND [State] = ?"),
            {ClaimState::Withdrawn, number, ClaimState::Prepared});
    db.exec(QStringLiteral("UPDATE [Donations] SET [Claim Number] = NULL WHERE [Claim Number] = ? AND [Claimed?] = 0"),
            {number});
    db.exec(QStringLiteral("UPDATE [Small Donations] SET [Claim Number] = NULL WHERE [Claim Number] = ? AND "
                           "[Claimed?] = 0"),
            {number});
    db.exec(QStringLiteral("UPDATE [Collections] SET [Claim Number] = NULL WHERE [Claim Number] = ? AND "
                           "[Claimed?] = 0"),
            {number});
    t.commit();
}

// Clears the claimed flag only on this claim's rows marked on the given day, so rows marked on
// other days stay claimed. [Date Claimed] is kept. The claim returns to Prepared, and the function
// returns the total number of rows reset across the three tables.
qint64 UnReconcileClaimRecord(Database &db, qint32 number, const QDate &day)
{
    const QVariant d = DateToDb(day);
    Transaction t(db);
    qint64 n = 0;
    for (const QString &table : kRowTables)
        n += db.exec(QStringLiteral("UPDATE %1 SET [Claimed?] = 0 WHERE [Claim Number] = ? AND [Date Claimed] = ? "
                                    "AND [Claimed?] <> 0")
                         .arg(table),
                     {number, d})
                 .numRowsAffected();
    KillPoint("unreconcile-rows-undone");
    db.exec(QStringLiteral("UPDATE [Claims] SET [State] = ?, [Date Reconciled] = NULL WHERE [Claim Number] = ?"),
            {ClaimState::Prepared, number});
    t.commit();
    return n;
}

// Counts the donations and small donations that fall within the span. Only the small donations are
// filtered on [Claimed?] = 0 in this function, and collections are not counted here.
ClaimMarked UnclaimedInSpan(Database &db, const ClaimSpan &span)
{
    ClaimMarked n;
    const SqlClause w = WhereClause(span);
    n.donations =
        db.scalar(QStringLiteral("SELECT count(*) FROM [Donors and Donations] ") + w.text, w.binds).toLongLong();
    const SqlClause a = SmallDonationsDateClause(span);
    n.aggregated = db.scalar(QStringLiteral("SELECT count(*) FROM [Small Donations] ") + a.text +
                                 QStringLiteral("AND [Claimed?] = 0"),
                             a.binds)
                       .toLongLong();
    return n;
}

} // namespace quill
