// Claims, second half, on the large register: reconciling a claim, filling the claim history,
// and the tax clean-up's scans up to their first question.
#include "tools/bench.h"
#include "tools/RawSqlite.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/CleanUpTax.h"
#include "engine/claims/Reconcile.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include <QFile>
#include <sqlite3.h>

namespace quill::bench {
namespace {

// A claim day of its own, after every day the sample register claimed on.
const QDate kClaimDay(2026, 12, 15);

// A claim of the `wanted` newest donations: they are made unclaimed on the copy (the sample
// register has claimed most of its history), and the first day of the claim is returned.
QDate openClaimOf(Database &db, int wanted)
{
    db.exec(QStringLiteral("UPDATE [Donations] SET [Claimed?] = 0 WHERE [Donation Number] IN (SELECT [Donation Number] "
                           "FROM [Donations] ORDER BY [Date] DESC LIMIT ?)"),
            {wanted});
    return DateFromDb(db.scalar(QStringLiteral("SELECT min([Date]) FROM (SELECT [Date] FROM [Donations] "
                                               "ORDER BY [Date] DESC LIMIT ?)"),
                                {wanted}));
}

// The baselines' own test of whether a donor's declaration covers a donation: d is the
// donation, o its donor.
const QByteArray kCovered = "(o.[One Off?] <> 0 OR (o.[Declaration?] <> 0 AND o.[Declaration From] IS NOT NULL "
                            "AND o.[Declaration From] <= d.[Date] AND d.[Date] <= coalesce(o.[Declaration To], "
                            "'2199-12-31')))";

void reconcileSection(Context &c)
{
    const QString path = CopyOfLarge(c, QStringLiteral("reconcile.mdb"));
    const QDate end(2026, 12, 14);
    Database db;
    db.open(path);
    const QDate start = openClaimOf(db, 100000);
    Database reset;
    reset.open(path);
    Raw raw(path);
    // With the library's small default cache the baseline took half as long again: the figure
    // is of the program's own work, not of its cache.
    raw.exec("PRAGMA cache_size=-65536");
    // Baseline: the same marking in plain SQLite, both tables in one transaction. The donor is
    // looked up per donation, as UPDATE ... FROM the donors was slower (its join is gathered
    // first, then applied).
    const QByteArray sql = QStringLiteral("BEGIN; UPDATE [Donations] AS d SET [Claimed?] = -1, [Date Claimed] = "
                                          "'2026-12-15' WHERE d.[Claimed?] = 0 AND d.[Date] >= '%1' AND d.[Date] <= "
                                          "'%2' AND EXISTS (SELECT 1 FROM [Donors] AS o WHERE o.[Donor Number] = "
                                          "d.[Donor Number] AND %3); "
                                          "UPDATE [Small Donations] SET [Claimed?] = -1, [Date Claimed] = '2026-12-15' "
                                          "WHERE [Date to] >= '%1' AND [Date to] <= '%2' AND [Claimed?] = 0; COMMIT")
                               .arg(start.toString(Qt::ISODate), end.toString(Qt::ISODate), QString::fromUtf8(kCovered))
                               .toUtf8();
    MarkedCounts marked;
    qint64 baseMarked = 0;
    const Timed t = Alternate(
        c.runs, [&] { marked = MarkClaimed(db, start, end, kClaimDay); },
        [&] {
            const qint64 before = sqlite3_total_changes64(raw.db);
            raw.exec(sql.constData());
            baseMarked = sqlite3_total_changes64(raw.db) - before;
        },
        // Every run of either side starts from the same open claim, put back through a connection
        // of its own: the side whose connection did it would find its page cache still valid.
        [&] { UnReconcileDay(reset, kClaimDay); });
    db.close();
    reset.close();
    if (baseMarked != marked.donations + marked.aggregated)
        qFatal("reconcile: the program marked %lld rows, the baseline %lld", marked.donations + marked.aggregated,
               baseMarked);
    Report(QStringLiteral("Reconcile a claim: %1 donations and %2 aggregated marked")
               .arg(marked.donations)
               .arg(marked.aggregated),
           t, QStringLiteral("plain SQLite, the program's page cache: the same two UPDATEs in one transaction"));
    QFile::remove(path);
}

// Reconciling a recorded claim of the newest 100,000 donations: its rows found by their claim
// number and marked, beside the same UPDATEs in plain SQLite.
void reconcileRecordSection(Context &c)
{
    const QString path = CopyOfLarge(c, QStringLiteral("reconcilerecord.mdb"));
    const QDate end(2026, 12, 14);
    Database db;
    db.open(path);
    const QDate start = openClaimOf(db, 100000);
    ClaimContent content;
    content.start = start;
    content.end = end;
    content.spans.push_back({start, end, start, end});
    content.form = ClaimForm::Schedule;
    const qint32 number = RecordClaim(db, content, end).claim.number;
    Database reset;
    reset.open(path);
    Raw raw(path);
    raw.exec("PRAGMA cache_size=-65536");
    const QByteArray sql =
        QStringLiteral("BEGIN; UPDATE [Donations] SET [Claimed?] = -1, [Date Claimed] = '2026-12-15' "
                       "WHERE [Claim Number] = %1 AND [Claimed?] = 0; UPDATE [Small Donations] SET "
                       "[Claimed?] = -1, [Date Claimed] = '2026-12-15' WHERE [Claim Number] = %1 "
                       "AND [Claimed?] = 0; UPDATE [Claims] SET [State] = 'reconciled' WHERE "
                       "[Claim Number] = %1; COMMIT")
            .arg(number)
            .toUtf8();
    ClaimMarked marked;
    qint64 baseMarked = 0;
    const Timed t = Alternate(
        c.runs, [&] { marked = MarkClaimRecord(db, number, kClaimDay); },
        [&] {
            const qint64 before = sqlite3_total_changes64(raw.db);
            raw.exec(sql.constData());
            baseMarked = sqlite3_total_changes64(raw.db) - before - 1; // less the claim's own row
        },
        [&] { UnReconcileClaimRecord(reset, number, kClaimDay); });
    db.close();
    reset.close();
    if (baseMarked != marked.donations + marked.aggregated)
        qFatal("reconcile: the program marked %lld rows, the baseline %lld", marked.donations + marked.aggregated,
               baseMarked);
    Report(QStringLiteral("Reconcile a recorded claim: %1 donations and %2 aggregated marked")
               .arg(marked.donations)
               .arg(marked.aggregated),
           t, QStringLiteral("plain SQLite, the program's page cache: the same UPDATEs by claim number"),
           Goal{1000, 0});
    QFile::remove(path);
}

void historySection(Context &c)
{
    Database db;
    db.open(c.largeDb, Database::Mode::ReadOnly);
    Raw raw(c.largeDb);
    size_t claims = 0;
    const Timed t = Alternate(
        c.runs, [&] { claims = LoadClaims(db).size(); },
        [&] {
            raw.rows("SELECT [Date Claimed], sum([Amount]), min([Date]), max([Date]), [Claim Number] FROM [Donations] "
                     "WHERE [Claimed?] <> 0 GROUP BY [Date Claimed], [Claim Number] ORDER BY [Date Claimed], "
                     "[Claim Number]",
                     {});
            raw.rows("SELECT [Date Claimed], sum([Amount]), min([Date from]), max([Date to]), [Claim Number] FROM "
                     "[Small Donations] WHERE [Claimed?] <> 0 GROUP BY [Date Claimed], [Claim Number] ORDER BY "
                     "[Date Claimed], [Claim Number]",
                     {});
        });
    db.close();
    Report(QStringLiteral("Claim history (UnReconcile list), %1 claims").arg(claims), t,
           QStringLiteral("plain SQLite: the same two grouped sums"));
}

// Answers Cancel at the first question, so the scan is timed up to it.
struct CancelFirst : Prompter {
    int questions = 0;
    Answer ask(const QString &, Buttons buttons, Icon, const QString &) override
    {
        if (buttons == Buttons::YesNoCancel) {
            ++questions;
            return Answer::Cancel;
        }
        return Answer::Ok;
    }
};

void cleanUpSection(Context &c)
{
    Session s;
    CancelFirst cancel;
    s.prompter = &cancel;
    s.Db.open(c.largeDb, Database::Mode::ReadOnly);
    Raw raw(c.largeDb);
    // Baseline: the same candidates read in plain SQLite (the declaration test as a join; a
    // donation whose donor has gone is never covered), then the first one's donor, whose name
    // the question shows.
    qint64 candidates = 0;
    const auto scan = [&](const QByteArray &sql) {
        return [&, sql] {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(raw.db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
                qFatal("%s: %s", sql.constData(), sqlite3_errmsg(raw.db));
            qint64 n = 0, firstDonor = -1;
            while (sqlite3_step(st) == SQLITE_ROW) {
                if (n++ == 0)
                    firstDonor = sqlite3_column_int64(st, 1);
                for (int i = 0; i < 4; ++i)
                    sqlite3_column_text(st, i);
            }
            sqlite3_finalize(st);
            candidates = n;
            if (firstDonor >= 0) {
                sqlite3_prepare_v2(raw.db,
                                   "SELECT [Title], [First Names], [Surname] FROM [Donors] WHERE [Donor Number] = ?",
                                   -1, &st, nullptr);
                sqlite3_bind_int64(st, 1, firstDonor);
                while (sqlite3_step(st) == SQLITE_ROW)
                    for (int i = 0; i < 3; ++i)
                        sqlite3_column_text(st, i);
                sqlite3_finalize(st);
            }
        };
    };
    const Timed clear = Alternate(
        c.runs, [&] { ClearUnwarrantedTax(s); },
        scan("SELECT d.[Donation Number], d.[Donor Number], d.[Date], d.[Amount] FROM "
             "[Donations] AS d LEFT JOIN [Donors] AS o ON o.[Donor Number] = d.[Donor Number] "
             "WHERE d.[Tax Recoverable] > 0 AND d.[Claimed?] = 0 AND (o.[Donor Number] IS NULL "
             "OR NOT " +
             kCovered + ") ORDER BY d.[Donation Number]"));
    const qint64 toClear = candidates;
    const Timed calculate = Alternate(
        c.runs, [&] { CalculateMissingTax(s); },
        scan("SELECT d.[Donation Number], d.[Donor Number], d.[Date], d.[Amount] FROM "
             "[Donations] AS d JOIN [Donors] AS o ON o.[Donor Number] = d.[Donor Number] "
             "WHERE d.[Tax Recoverable] = 0 AND d.[Claimed?] = 0 AND " +
             kCovered + " ORDER BY d.[Donation Number]"));
    s.Db.close();
    Report(QStringLiteral("Clean up tax: scan to the first question (zero unwarranted tax), %1 candidates")
               .arg(toClear),
           clear, QStringLiteral("plain SQLite: the same donations read, then the first one's donor"));
    Report(QStringLiteral("Clean up tax: scan to the first question (calculate missing tax), %1 candidates")
               .arg(candidates),
           calculate, QStringLiteral("plain SQLite: the same donations read, then the first one's donor"));
}

Registrar reconcile("claimreconcile", reconcileSection);
Registrar reconcileRecord("claimrecordreconcile", reconcileRecordSection);
Registrar history("claimhistory", historySection);
Registrar cleanUp("claimcleanup", cleanUpSection);

} // namespace
} // namespace quill::bench
