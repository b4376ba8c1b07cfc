// The claim schedule as .ods: checking and writing a claim of 1,000 and of 50,000 rows, beside
// the XML spreadsheet export of the same claim.
#include "tools/bench.h"
#include "engine/claims/ClaimOds.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quill::bench {
namespace {

// One fixed day serves as the session's Today, the fixed clock's date and the export's end date,
// so every run and both sizes check the same claim against the same day.
const QDate kToday(2026, 12, 14);

void odsSection(Context &c)
{
    for (int n : {1000, 50000}) {
        const QString path = ClaimRegister(c, n);
        Session s;
        Quiet quiet;
        FixedClock clock(kToday);
        // The file chooser hands back whatever path it holds, so each side sets file.path just
        // before exporting to pick where its file goes.
        FixedFile file;
        s.prompter = &quiet;
        s.fileChooser = &file;
        s.clock = &clock;
        s.Today = kToday;
        s.Db.open(path);
        const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), {}, kToday, quiet);
        const QString ods = c.workDir + QStringLiteral("/claim.ods");
        const QString xml = c.workDir + QStringLiteral("/claim.xml");
        int files = 0;
        const Timed t = Alternate(
            c.runs,
            [&] {
                file.path = ods;
                const ScheduleResult r = ExportClaimSchedule(s, periods, QDate(2000, 4, 6), kToday, {});
                // Any outcome but Written stops the bench, so a timed run never counts an export
                // that checked or wrote nothing.
                if (r.outcome != ScheduleOutcome::Written)
                    qFatal("the schedule was not written");
                // The count from the last run goes into the report, with "file" for exactly one
                // and "files" otherwise.
                files = int(r.files.size());
            },
            [&] {
                file.path = xml;
                if (!ExportClaimSpreadsheet(s, periods, QDate(2000, 4, 6), kToday))
                    qFatal("the spreadsheet was not written");
            },
            [&] {
                // Removes every claim*.ods file left in the work folder, including any extra files
                // a schedule was split into.
                for (const QString &f : QDir(c.workDir).entryList({QStringLiteral("claim*.ods")}, QDir::Files))
                    QFile::remove(c.workDir + u'/' + f);
            });
        Report(QStringLiteral("Claim schedule .ods, %1 rows checked and written (%2 file%3)")
                   .arg(n)
                   .arg(files)
                   .arg(files == 1 ? "" : "s"),
               t,
               QStringLiteral("the XML spreadsheet export of the same claim (%1 MB)")
                   .arg(QFileInfo(xml).size() / 1e6, 0, 'f', 1));
        // The register is closed before its file is removed.
        s.Db.close();
        QFile::remove(path);
    }
}

} // namespace

QUILL_BENCH_SECTION("claim schedule ods", odsSection);

} // namespace quill::bench
