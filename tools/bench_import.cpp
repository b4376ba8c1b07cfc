// Importing a bank statement of 100,000 lines into the large register: the preview (every line
// matched to its donor and checked) and the import itself (one transaction, tax worked out).
#include "tools/bench.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/imports/Import.h"
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>

namespace quill::bench {

namespace {

const QDate kToday(2026, 12, 14);

void importSection(Context &c)
{
    // Lines naming donors by number, as a spreadsheet of past gifts does: each is looked up.
    ImportTable table;
    table.headings = {"Donor", "Date", "Amount", "Reference"};
    table.rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        table.rows.push_back({QString::number(1 + (i * 7919) % 100000),
                              QDate(2026, 4, 6).addDays(i % 250).toString(QStringLiteral("dd/MM/yyyy")),
                              QStringLiteral("%1.%2").arg(5 + i % 40).arg(i % 100, 2, 10, QLatin1Char('0')),
                              QStringLiteral("SO %1").arg(i)});
    const ImportMapping mapping{QStringLiteral("Bench"),
                                {ImportField::DonorNumber, ImportField::Date, ImportField::Amount,
                                 ImportField::Reference}};
    std::vector<double> preview, import;
    for (int run = 0; run < c.runs; ++run) {
        const QString dir = CopyInFolder(c, QStringLiteral("import"));
        Database db;
        db.open(dir + QStringLiteral("/quillbook.mdb"));
        QElapsedTimer t;
        t.start();
        const ImportPreview p = PreviewImport(db, table, mapping, {}, kToday, QStringLiteral("General"));
        preview.push_back(t.nsecsElapsed() / 1e6);
        if (p.count(ImportAction::AddDonation) != 100000)
            qFatal("the benchmark's import preview matched %d of 100000 lines", p.count(ImportAction::AddDonation));
        t.restart();
        RunImport(db, p, QDateTime(kToday, QTime(12, 0)));
        import.push_back(t.nsecsElapsed() / 1e6);
        db.close();
        QDir(dir).removeRecursively();
    }
    Note(QStringLiteral("Import preview of 100,000 lines (each matched to its donor and checked; goal <= 3000 ms)"),
         StatsOf(preview));
    Note(QStringLiteral("Import of the same 100,000 donations in one transaction (goal <= 5000 ms)"), StatsOf(import));
}

QUILL_BENCH_SECTION("import", importSection);

} // namespace

} // namespace quill::bench
