// Regular donations on the large register: filling the plan list (the window looks up the
// donors' names only for the lines it draws) and processing due payments one after another,
// each payment with its plan step in one transaction.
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

void planListSection(Context &c)
{
    Session s;
    Quiet quiet;
    s.prompter = &quiet;
    s.Today = kToday;
    s.Db.open(c.largeDb, Database::Mode::ReadOnly);
    // The window's list, every frequency ticked.
    frmDoRegularDonations window(s);
    for (QCheckBox *c : window.findChildren<QCheckBox *>())
        c->setChecked(true);

    // Baseline: the same plans in the same order read in plain SQLite into a list of Qt values
    // (texts, dates), as the window's list holds them; no names.
    Raw raw(c.largeDb);
    qint64 rows = 0;
    const auto base = [&] {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(raw.db,
                               "SELECT [RD Reference], [Donor Number], [Next Payment], [Last Payment], [Reference], "
                               "[Fund], [Amount] FROM [Regular Donations] WHERE [Interval] IN ('yyyy','q','m','ww') "
                               "ORDER BY [Next Payment], [Reference]",
                               -1, &st, nullptr) != SQLITE_OK)
            qFatal("plan list baseline: %s", sqlite3_errmsg(raw.db));
        const auto text = [&](int i) {
            const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            return QString::fromUtf8(bytes, sqlite3_column_bytes(st, i));
        };
        struct Row {
            qint64 rdReference, donor, amount;
            QDate next, last;
            QString reference, fund;
        };
        std::vector<Row> out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 6),
                           QDate::fromString(text(2), Qt::ISODate), QDate::fromString(text(3), Qt::ISODate), text(4),
                           text(5)});
        sqlite3_finalize(st);
        rows = qint64(out.size());
    };
    size_t lines = 0;
    // What the window's list holds: the rows; a line is built when the view draws it.
    const Timed listRows = Alternate(
        c.runs, [&] { lines = PlanListRows(s, PlanFilter()).size(); }, base);
    // The window's own refill, its model reset included.
    const Timed fill = Alternate(
        c.runs, [&] { window.FillPlanList(); }, base);
    s.Db.close();
    if (qint64(lines) != rows)
        qFatal("plan list: %zu lines, baseline %lld rows", lines, rows);
    const QString baseline = QStringLiteral("plain SQLite: the same plans' values as Qt texts and dates, no names");
    Report(QStringLiteral("Plan list rows, %1 plans (names read for lines shown)").arg(lines), listRows, baseline);
    Report(QStringLiteral("Plan list window refill, %1 plans").arg(lines), fill, baseline);
}

void processSection(Context &c)
{
    const int n = 1000;
    const QString path = CopyOfLarge(c, QStringLiteral("regular.mdb"));

    Session s;
    Quiet quiet;
    FixedClock later(QDate(2040, 1, 1)); // every plan is due
    s.prompter = &quiet;
    s.clock = &later;
    s.Today = kToday;
    s.Db.open(path);
    std::vector<qint32> plans;
    {
        QSqlQuery q =
            s.Db.exec(QStringLiteral("SELECT [RD Reference] FROM [Regular Donations] ORDER BY [RD Reference]"));
        while (q.next() && int(plans.size()) < n)
            plans.push_back(q.value(0).toInt());
    }
    if (int(plans.size()) < n)
        qFatal("only %zu plans in the sample", plans.size());

    // Every run of either side starts from the same plans and donations: what a run added is
    // taken away and the plans are put back as they were (a final payment deletes its plan),
    // through a connection of neither side.
    Database reset;
    reset.open(path);
    const qint64 lastDonation =
        reset.scalar(QStringLiteral("SELECT MAX([Donation Number]) FROM [Donations]")).toLongLong();
    reset.exec(QStringLiteral("CREATE TEMP TABLE [Plans before] AS SELECT * FROM main.[Regular Donations]"));
    const auto putBack = [&] {
        Transaction t(reset);
        reset.exec(QStringLiteral("DELETE FROM main.[Donations] WHERE [Donation Number] > ?"), {lastDonation});
        reset.exec(QStringLiteral("DELETE FROM main.[Regular Donations]"));
        reset.exec(QStringLiteral("INSERT INTO main.[Regular Donations] SELECT * FROM temp.[Plans before]"));
        t.commit();
    };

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
    const Timed t = Alternate(
        c.runs,
        [&] {
            for (qint32 rd : plans) {
                const Plan p = *LoadPlan(s.Db, rd);
                PaymentForm f;
                f.actualDate = FormatDate(p.next, kShortDateFormat);
                f.amount = p.amount.format();
                f.reference = p.reference;
                f.fund = p.fund;
                ProcessPayment(s, SelectedPayment{rd, p.donor, p.next}, f, false);
            }
        },
        [&] {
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
        },
        putBack);
    sqlite3_finalize(ins);
    sqlite3_finalize(upd);
    s.Db.close();
    reset.close();
    Report(QStringLiteral("Processing %1 due payments one by one (a sync each)").arg(n), t,
           QStringLiteral("plain SQLite: an INSERT and an UPDATE per payment, one transaction each"));
    QFile::remove(path);
}

Registrar planList("regular-list", planListSection);
Registrar process("regular-process", processSection);

} // namespace
} // namespace quill::bench
