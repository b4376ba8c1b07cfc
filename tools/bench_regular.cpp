// Regular donations on the large register: filling the plan list (the window looks up the
// donors' names only for the lines it draws) and processing due payments one after another, each payment with its plan step in one
// transaction.
#include "tools/bench.h"
#include "tools/RawSqlite.h"
#include "app/regular/frmDoRegularDonations.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/regular/RegularPlans.h"
#include <QCheckBox>
#include <QFile>
#include <sqlite3.h>

namespace quill::bench {
namespace {

const QDate kToday(2026, 12, 14);

struct Quiet : Prompter {
    Answer ask(const QString &, Buttons, Icon, const QString &) override { return Answer::Ok; }
};

void planListSection(Context &c)
{
    Session s;
    Quiet quiet;
    s.prompter = &quiet;
    s.Today = kToday;
    s.Db.open(c.largeDb, Database::Mode::ReadOnly);
    size_t lines = 0;
    // What the window's list holds: the rows; a line is built when the view draws it.
    const double rowsMs = BestOf(5, [&] { lines = PlanListRows(s, PlanFilter()).size(); });
    // The window's own refill, its model reset included.
    frmDoRegularDonations window(s);
    for (QCheckBox *c : window.findChildren<QCheckBox *>())
        c->setChecked(true);
    const double fill = BestOf(5, [&] { window.FillPlanList(); });
    s.Db.close();

    // Baseline: the bare statement of the list, every column of every plan read, no names.
    Raw raw(c.largeDb);
    qint64 rows = 0;
    const double base = BestOf(5, [&] {
        rows = raw.rows("SELECT * FROM [Regular Donations] WHERE [Interval] IN ('yyyy','q','m','ww') "
                        "ORDER BY [Next Payment],[Reference]",
                        {});
    });
    if (qint64(lines) != rows)
        qFatal("plan list: %zu lines, baseline %lld rows", lines, rows);
    Report(QStringLiteral("Plan list rows, %1 plans (names read for lines shown)").arg(lines), rowsMs, base);
    Report(QStringLiteral("Plan list window refill, %1 plans").arg(lines), fill, base);

}

void processSection(Context &c)
{
    const int n = 1000;
    const QString path = c.workDir + QStringLiteral("/regular.mdb");
    QFile::remove(path);
    if (!QFile::copy(c.largeDb, path))
        qFatal("cannot copy the large database");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    Session s;
    Quiet quiet;
    FixedClock later(QDate(2040, 1, 1)); // every plan is due
    s.prompter = &quiet;
    s.clock = &later;
    s.Today = kToday;
    s.Db.open(path);
    std::vector<qint32> plans;
    {
        QSqlQuery q = s.Db.exec(QStringLiteral("SELECT [RD Reference] FROM [Regular Donations] ORDER BY [RD Reference]"));
        while (q.next() && int(plans.size()) < n)
            plans.push_back(q.value(0).toInt());
    }
    if (int(plans.size()) < n)
        qFatal("only %zu plans in the sample", plans.size());
    const double ours = BestOf(1, [&] {
        for (qint32 rd : plans) {
            const Plan p = *LoadPlan(s.Db, rd);
            PaymentForm f;
            f.actualDate = FormatDate(p.next, kShortDateFormat);
            f.amount = p.amount.format();
            f.reference = p.reference;
            f.fund = p.fund;
            ProcessPayment(s, SelectedPayment{rd, p.donor, p.next}, f, false);
        }
    });
    s.Db.close();

    // Baseline: the same number of donations and plan steps in plain SQLite, one transaction
    // (one disk sync) each, without the tax rules or the checks.
    Raw raw(path);
    sqlite3_stmt *ins = nullptr, *upd = nullptr;
    sqlite3_prepare_v2(raw.db,
                       "INSERT INTO [Donations] ([Donation Number],[Donor Number],[Date],[Tax Year],[Reference],"
                       "[Fund],[Amount],[Tax Recoverable],[Claimed?],[Acknowledged?]) "
                       "SELECT (SELECT MAX([Donation Number])+1 FROM [Donations]),[Donor Number],[Next Payment],2027,"
                       "[Reference],[Fund],[Amount],0,0,0 FROM [Regular Donations] WHERE [RD Reference] = ?",
                       -1, &ins, nullptr);
    sqlite3_prepare_v2(raw.db,
                       "UPDATE [Regular Donations] SET [Next Payment] = date([Next Payment], '+1 month') "
                       "WHERE [RD Reference] = ?",
                       -1, &upd, nullptr);
    const double base = BestOf(1, [&] {
        for (qint32 rd : plans) {
            raw.exec("BEGIN");
            for (sqlite3_stmt *st : {ins, upd}) {
                sqlite3_bind_int(st, 1, rd);
                if (sqlite3_step(st) != SQLITE_DONE)
                    qFatal("baseline payment failed: %s", sqlite3_errmsg(raw.db));
                sqlite3_reset(st);
            }
            raw.exec("COMMIT");
        }
    });
    sqlite3_finalize(ins);
    sqlite3_finalize(upd);
    Report(QStringLiteral("Processing %1 due payments one by one (a sync each)").arg(n), ours, base);
    QFile::remove(path);
}

Registrar planList("regular-list", planListSection);
Registrar process("regular-process", processSection);

} // namespace
} // namespace quill::bench
