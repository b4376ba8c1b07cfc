// Claims, second half, on the large register: reconciling a claim, filling the claim history,
// and the tax clean-up's scans up to their first question.
#include "tools/bench.h"
#include "tools/RawSqlite.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/claims/CleanUpTax.h"
#include "engine/claims/Reconcile.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include <QElapsedTimer>
#include <QFile>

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

void reconcileSection(Context &c)
{
    const QString path = CopyOfLarge(c, QStringLiteral("reconcile.mdb"));
    const QDate end(2026, 12, 14);
    double ours = 1e18, base = 1e18;
    MarkedCounts marked;
    QDate start;
    {
        Database db;
        db.open(path);
        start = openClaimOf(db, 100000);
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            marked = MarkClaimed(db, start, end, kClaimDay);
            ours = std::min(ours, t.nsecsElapsed() / 1e6);
            UnReconcileDay(db, kClaimDay);
        }
    }
    // Baseline: the bare UPDATE of the same span, without the declaration check.
    Raw raw(path);
    const QByteArray sql = QStringLiteral("UPDATE [Donations] SET [Claimed?] = -1, [Date Claimed] = '2026-12-15' "
                                          "WHERE [Claimed?] = 0 AND [Date] >= '%1' AND [Date] <= '%2'")
                               .arg(start.toString(Qt::ISODate), end.toString(Qt::ISODate))
                               .toUtf8();
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        raw.exec(sql.constData());
        base = std::min(base, t.nsecsElapsed() / 1e6);
        raw.exec("UPDATE [Donations] SET [Claimed?] = 0 WHERE [Date Claimed] = '2026-12-15'");
    }
    Report(QStringLiteral("Reconcile a claim: %1 donations and %2 aggregated marked")
               .arg(marked.donations)
               .arg(marked.aggregated),
           ours, base);
    QFile::remove(path);
}

void historySection(Context &c)
{
    Database db;
    db.open(c.largeDb, Database::Mode::ReadOnly);
    size_t claims = 0;
    const double ours = BestOf(5, [&] { claims = LoadClaims(db).size(); });
    db.close();
    Raw raw(c.largeDb);
    const double base = BestOf(5, [&] {
        raw.rows("SELECT [Date Claimed], sum([Amount]), min([Date]), max([Date]) FROM [Donations] "
                 "WHERE [Claimed?] <> 0 GROUP BY [Date Claimed] ORDER BY [Date Claimed]",
                 {});
        raw.rows("SELECT [Date Claimed], sum([Amount]), min([Date from]), max([Date to]) FROM [Small Donations] "
                 "WHERE [Claimed?] <> 0 GROUP BY [Date Claimed] ORDER BY [Date Claimed]",
                 {});
    });
    Report(QStringLiteral("Claim history (UnReconcile list), %1 claims").arg(claims), ours, base);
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
    const double clear = BestOf(3, [&] { ClearUnwarrantedTax(s); });
    const double calculate = BestOf(3, [&] { CalculateMissingTax(s); });
    s.Db.close();
    Raw raw(c.largeDb);
    const double clearBase = BestOf(3, [&] {
        raw.rows("SELECT [Donation Number], [Donor Number], [Date], [Amount] FROM [Donations] "
                 "WHERE [Tax Recoverable] > 0 AND [Claimed?] = 0",
                 {});
    });
    const double calculateBase = BestOf(3, [&] {
        raw.rows("SELECT [Donation Number], [Donor Number], [Date], [Amount] FROM [Donations] "
                 "WHERE [Tax Recoverable] = 0 AND [Claimed?] = 0",
                 {});
    });
    Report(QStringLiteral("Clean up tax: scan to the first question (zero unwarranted tax)"), clear, clearBase);
    Report(QStringLiteral("Clean up tax: scan to the first question (calculate missing tax)"), calculate,
           calculateBase);
}

Registrar reconcile("claimreconcile", reconcileSection);
Registrar history("claimhistory", historySection);
Registrar cleanUp("claimcleanup", cleanUpSection);

} // namespace
} // namespace quill::bench
