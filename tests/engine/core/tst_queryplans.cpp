// Claims must stay quick on a register of a million donations: every statement of a claim is
// answered from an index of unclaimed donations, never by reading a whole table. The real
// claim operations run against a sample register while every statement they prepare is
// recorded; each is then explained, with and without the statistics that ANALYZE leaves
// (SQLite plans differently with them).
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/donors/DonorList.h"
#include "tools/sampledata/SampleData.h"
#include <QSqlDriver>
#include <QTest>
#include <sqlite3.h>

using namespace quill;
using quill::test::TestSession;

namespace {

const QDate kToday(2026, 12, 14);

sqlite3 *RawHandle(Database &db)
{
    return *static_cast<sqlite3 *const *>(db.handle().driver()->handle().constData());
}

// Every statement the connection runs while it lives, with its values written in.
class StatementLog {
public:
    explicit StatementLog(Database &db) : m_db(RawHandle(db))
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::onStatement, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    QStringList statements;

private:
    static int onStatement(unsigned, void *self, void *stmt, void *)
    {
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt));
        if (sql) {
            auto *log = static_cast<StatementLog *>(self);
            const QString text = QString::fromUtf8(sql).simplified();
            if (!log->statements.contains(text))
                log->statements << text;
        }
        sqlite3_free(sql);
        return 0;
    }
    sqlite3 *m_db;
};

// The plan's steps, one line each.
QStringList Plan(Database &db, const QString &sql)
{
    QStringList steps;
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    while (q.next())
        steps << q.value(3).toString();
    return steps;
}

// Why the plan would be slow on a large register, or nothing when it is sound: a table read
// whole, or an index read whole with a visit to the table for each entry; and donations
// reached other than through an index of unclaimed donations.
QString PlanFault(const QStringList &plan)
{
    for (const QString &step : plan)
        if (step.startsWith(QLatin1String("SCAN ")) && !step.contains(QLatin1String("COVERING INDEX")))
            return QStringLiteral("reads a whole table: ") + step;
    const bool unclaimedIndex = std::any_of(plan.begin(), plan.end(), [](const QString &s) {
        return s.contains(QLatin1String("Unclaimed donations"), Qt::CaseInsensitive);
    });
    if (!unclaimedIndex)
        return QStringLiteral("reaches donations without an index of unclaimed donations");
    return {};
}

bool ReadsDonations(const QString &sql)
{
    return sql.contains(QLatin1String("[Donations]")) || sql.contains(QLatin1String("[Donors and Donations]"));
}

} // namespace

class TestQueryPlans : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void claimStatementsUseUnclaimedIndexes_data();
    void claimStatementsUseUnclaimedIndexes();
    void faultyPlansAreCaught();
    void donorListsReadTheirOrderFromAnIndex_data();
    void donorListsReadTheirOrderFromAnIndex();

private:
    std::unique_ptr<TestSession> m_t;
    QStringList m_claimStatements;
};

void TestQueryPlans::initTestCase()
{
    m_t = std::make_unique<TestSession>(kToday);
    SampleOptions o;
    o.donors = 300;
    o.donations = 3000;
    o.today = kToday;
    GenerateSampleData(m_t->s.Db, o);

    // The claim window's and the spreadsheet's statements as the engine runs them: a claim of
    // every period from the first day of the scheme.
    Database &db = m_t->s.Db;
    StatementLog log(db);
    const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), {}, kToday, m_t->prompter);
    QVERIFY(periods.PeriodCount() > 1);
    const QDate start(2000, 4, 6);
    ClaimDates(db, WholeClaimSpan(periods, start, kToday));
    AllPeriodTotals(db, periods, start, kToday);
    ReadClaimOverview(db, periods, start, kToday);
    const ClaimSpan last = PeriodSpan(periods, periods.PeriodCount() - 1, start, kToday);
    QVERIFY(!ClaimDonorLines(db, last).empty());
    QVERIFY(!SpreadsheetDonorLines(db, last).empty());
    for (const QString &sql : log.statements)
        if (ReadsDonations(sql) && !sql.startsWith(QLatin1String("EXPLAIN")))
            m_claimStatements << sql;
    QVERIFY2(m_claimStatements.size() >= 4, qPrintable(log.statements.join(u'\n')));
}

void TestQueryPlans::claimStatementsUseUnclaimedIndexes_data()
{
    QTest::addColumn<QString>("sql");
    for (int i = 0; i < m_claimStatements.size(); ++i)
        QTest::newRow(qPrintable(QStringLiteral("engine %1: %2").arg(i + 1).arg(m_claimStatements[i].left(60))))
            << m_claimStatements[i];

    // The shapes the claim work needs beyond the claim window: sums per tax year, per donor
    // in a period, the reconciliation's marking of a claim, and the clean-up's reads of
    // unclaimed tax.
    QTest::newRow("sums per tax year")
        << "SELECT [Tax Year], sum([Amount]), sum([Tax Recoverable]) FROM [Donations] WHERE [Claimed?] = 0 "
           "GROUP BY [Tax Year]";
    QTest::newRow("sums per tax year of covered donations")
        << "SELECT [Tax Year], sum([Amount]), sum([Tax Recoverable]) FROM [Donors and Donations] "
           "WHERE [Claimed?] = 0 AND (([Declaration?] <> 0 AND [Date] >= [Declaration from] "
           "AND [Date] <= [Declaration to]) OR [One Off?] <> 0) GROUP BY [Tax Year]";
    QTest::newRow("one tax year's sums")
        << "SELECT sum([Amount]), sum([Tax Recoverable]) FROM [Donations] WHERE [Claimed?] = 0 AND [Tax Year] = 2026";
    QTest::newRow("sums per donor in a period")
        << "SELECT [Donor Number], sum([Amount]), sum([Tax Recoverable]), max([Date]) FROM [Donations] "
           "WHERE [Date] >= '2025-04-06' AND [Date] <= '2026-04-05' AND [Claimed?] = 0 GROUP BY [Donor Number]";
    QTest::newRow("reconciliation marks a claim")
        << "UPDATE [Donations] SET [Claimed?] = -1, [Date Claimed] = '2026-12-14' WHERE [Claimed?] = 0 "
           "AND [Date] >= '2025-04-06' AND [Date] <= '2026-04-05' AND EXISTS (SELECT 1 FROM [Donors] AS [d] "
           "WHERE [d].[Donor Number] = [Donations].[Donor Number] AND ([d].[One Off?] <> 0 OR "
           "([d].[Declaration?] <> 0 AND [d].[Declaration From] <= [Donations].[Date] "
           "AND [Donations].[Date] <= [d].[Declaration To])))";
    QTest::newRow("clean-up: unclaimed donations with tax")
        << "SELECT [Donor Number], [Date], [Tax Recoverable] FROM [Donations] "
           "WHERE [Tax Recoverable] > 0 AND [Claimed?] = 0";
    QTest::newRow("clean-up: unclaimed donations without tax")
        << "SELECT [Donor Number], [Date], [Tax Recoverable], [Amount] FROM [Donations] "
           "WHERE [Tax Recoverable] = 0 AND [Claimed?] = 0";
}

void TestQueryPlans::claimStatementsUseUnclaimedIndexes()
{
    QFETCH(QString, sql);
    Database &db = m_t->s.Db;
    // As a file is before its first statistics, and after.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS sqlite_stat1"));
    db.exec(QStringLiteral("ANALYZE sqlite_master"));
    const QStringList bare = Plan(db, sql);
    QVERIFY2(PlanFault(bare).isEmpty(), qPrintable(PlanFault(bare) + QStringLiteral("\nplan: ") + bare.join(" | ")));
    db.exec(QStringLiteral("ANALYZE"));
    const QStringList analysed = Plan(db, sql);
    QVERIFY2(PlanFault(analysed).isEmpty(), qPrintable(QStringLiteral("with statistics: ") + PlanFault(analysed) +
                                                       QStringLiteral("\nplan: ") + analysed.join(" | ")));
}

// The check above is worth something only if it fails on the slow shapes.
void TestQueryPlans::faultyPlansAreCaught()
{
    Database &db = m_t->s.Db;
    const QString notSaidInFull =
        "SELECT sum([Amount]) FROM [Donations] WHERE NOT [Claimed?] AND [Date] >= '2025-04-06'";
    QVERIFY(!PlanFault(Plan(db, notSaidInFull)).isEmpty());
    const QString byFund = "SELECT [Fund], sum([Amount]) FROM [Donations] GROUP BY [Fund]";
    QVERIFY(!PlanFault(Plan(db, byFund)).isEmpty());
}

void TestQueryPlans::donorListsReadTheirOrderFromAnIndex_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("order");
    for (const QString &order : {QStringLiteral("Surname"), QString()}) {
        const char *by = order.isEmpty() ? "by number" : "by name";
        QTest::addRow("every donor, %s", by) << int(AllDonors) << order;
        QTest::addRow("one-off donors, %s", by) << int(OneOffDonorsOnly) << order;
        QTest::addRow("all but one-off donors, %s", by) << int(AllButOneOffDonors) << order;
    }
}

// A donor list reads its donor numbers from an index alone, already in order: neither a visit
// to every donor's row (scattered reads in name order; in number order the whole table, which
// a freshly started program reads from the disk) nor a sort.
void TestQueryPlans::donorListsReadTheirOrderFromAnIndex()
{
    QFETCH(int, mode);
    QFETCH(QString, order);
    Database &db = m_t->s.Db;
    QStringList statements;
    {
        StatementLog log(db);
        QVERIFY(!DonorListNumbers(db, mode, order).empty());
        statements = log.statements.filter(QStringLiteral("ORDER BY"));
    }
    QCOMPARE(statements.size(), 1);
    for (bool analysed : {false, true}) {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS sqlite_stat1"));
        db.exec(analysed ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE sqlite_master"));
        const QString plan = Plan(db, statements.first()).join(QStringLiteral(" | "));
        QVERIFY2(plan.contains(QLatin1String("COVERING INDEX")) && !plan.contains(QLatin1String("TEMP B-TREE")),
                 qPrintable(plan));
    }
}

QTEST_GUILESS_MAIN(TestQueryPlans)
#include "tst_queryplans.moc"
