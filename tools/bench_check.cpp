// The start-up check on a current large register: it must only read a little, never scan
// the donations, and write nothing.
#include "tools/bench.h"
#include "engine/core/Database.h"
#include "engine/core/RawSqlite.h"
#include "engine/core/Session.h"
#include "engine/core/ValidateDatabase.h"
#include <QFile>
#include <QStringList>
#include <sqlite3.h>
#include <cstdio>

namespace quill::bench {
namespace {

// Any message here means the sample was not a current file: say so beside the figure.
class CollectingPrompter : public Prompter {
public:
    Answer ask(const QString &text, Buttons, Icon, const QString &) override
    {
        shown << text;
        return Answer::Ok;
    }
    QStringList shown;
};

qint64 scalar(sqlite3 *db, const char *sql)
{
    RawSqlite::Statement st(db, QString::fromUtf8(sql), QStringLiteral("baseline statement failed"));
    return st.next() ? st.integer(0) : 0;
}

void rows(sqlite3 *db, const char *sql)
{
    RawSqlite::Statement st(db, QString::fromUtf8(sql), QStringLiteral("baseline statement failed"));
    while (st.next()) {
    }
}

void checkSection(Context &c)
{
    const QString path = c.workDir + QStringLiteral("/check.mdb");
    QFile::remove(path);
    if (!QFile::copy(c.largeDb, path))
        qFatal("cannot copy the large database");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    CollectingPrompter prompter;
    Session s;
    s.prompter = &prompter;
    s.Db.open(path);
    const int emptyEnds =
        s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Donors] WHERE [Declaration To] IS NULL")).toInt();
    const int emptyTax =
        s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Donations] WHERE [Tax Recoverable] IS NULL")).toInt();
    // The first start on the copy may repair what the sample left empty; the figure is
    // that of every start after it, on a file with nothing to do.
    const double first = BestOf(1, [&] {
        CheckDatabase(s);
        RepairMissingValues(s.Db);
    });
    const QStringList firstMessages = prompter.shown;
    prompter.shown.clear();

    // Baseline: the catalogue and the two Is Null looks by hand.
    sqlite3 *raw = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &raw) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    auto probes = [&](bool scan) {
        scalar(raw, "SELECT count(*) FROM sqlite_master");
        rows(raw, "SELECT name, type FROM pragma_table_info('Donors')");
        rows(raw, "SELECT name, type FROM pragma_table_info('Donations')");
        if (scan) {
            scalar(raw, "SELECT EXISTS (SELECT 1 FROM [Donors] NOT INDEXED WHERE [Declaration To] IS NULL)");
            scalar(raw, "SELECT EXISTS (SELECT 1 FROM [Donations] NOT INDEXED WHERE [Tax Recoverable] IS NULL)");
        } else {
            scalar(raw, "SELECT EXISTS (SELECT 1 FROM [Donors] WHERE [Declaration To] IS NULL)");
            scalar(raw, "SELECT EXISTS (SELECT 1 FROM [Donations] WHERE [Tax Recoverable] IS NULL)");
        }
    };
    const Timed check = Alternate(
        c.runs,
        [&] {
            CheckDatabase(s);
            RepairMissingValues(s.Db);
        },
        [&] { probes(false); });
    if (!prompter.shown.isEmpty())
        std::printf("  (the check showed messages on a current file: %s)\n",
                    qPrintable(prompter.shown.join(QStringLiteral(" | "))));
    s.Db.close();
    const Timed scanned = Alternate(
        c.runs, [&] { probes(true); }, [&] { probes(false); });
    sqlite3_close(raw);
    QFile::remove(path);

    Report(QStringLiteral("CheckDatabase + RepairMissingValues, %1 donations").arg(c.donations), check,
           QStringLiteral("plain SQLite: the catalogue and the two looks for empty values"));
    Report(QStringLiteral("  the same looks as table scans (what the partial indexes spare)"), scanned,
           QStringLiteral("the looks through the partial indexes"));
    Note(QStringLiteral("  first start, filling %1 + %2 empty values%3 (a single run: only the first start has them "
                        "to fill)")
             .arg(emptyEnds)
             .arg(emptyTax)
             .arg(firstMessages.isEmpty() ? QString() : QStringLiteral(", showed: %1").arg(firstMessages.join(", "))),
         StatsOf({first}));
}

QUILL_BENCH_SECTION("check", checkSection);

} // namespace
} // namespace quill::bench
