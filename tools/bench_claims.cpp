// Tax claims on the large register: the claim window's refresh over its periods, re-pricing a
// tax year after a rate change, the claim spreadsheet and the printed schedule.
#include "tools/bench.h"
#include "tools/RawSqlite.h"
#include "engine/claims/ClaimSchedule.h"
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/TaxRates.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/PainterPrintSurface.h"
#include "engine/core/Session.h"
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <sqlite3.h>

namespace quill::bench {

// Builds a register of `donors` one-off donors from the template, each with one unclaimed donation
// whose donation number equals its donor number, all in one transaction, and returns its path. The
// old file is removed first because QFile::copy will not overwrite, and the owner read/write
// permission makes the copy writable even when the template is read-only.
QString ClaimRegister(Context &c, int donors)
{
    const QString path = c.workDir + QStringLiteral("/claim%1.mdb").arg(donors);
    QFile::remove(path);
    QFile::copy(c.templatePath, path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Database db;
    db.open(path);
    Transaction t(db);
    // Every donor is One Off? -1 with Declaration? 0, so the claim queries take them through the
    // one-off branch rather than the declaration dates.
    QSqlQuery donor = db.prepare(QStringLiteral(
        "INSERT INTO [Donors] ([Donor Number], [Title], [Surname], [First Names], [Address Line 1], [PostCode], "
        "[One Off?], [Declaration?]) VALUES (?, 'Mrs', ?, 'Anne Marie', ?, 'AB1 2CD', -1, 0)"));
    // Amount, Tax Recoverable and Tax Year 2026 are fixed in the SQL; only the numbers and the
    // date are bound.
    QSqlQuery gift = db.prepare(QStringLiteral(
        "INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Tax Year], [Amount], [Tax Recoverable], "
        "[Claimed?], [Acknowledged?]) VALUES (?, ?, ?, 2026, 125000, 31250, 0, 0)"));
    for (int i = 1; i <= donors; ++i) {
        db.run(donor,
               {i, QStringLiteral("Surname%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("%1 High Street").arg(i)});
        // i % 300 spreads the dates over 300 days: i = 1 gives 2025-05-02, i = 300 gives
        // 2025-05-01, and the latest is 2026-02-24.
        db.run(gift, {i, i, DateToDb(QDate(2025, 5, 1).addDays(i % 300))});
    }
    t.commit();
    return path;
}

namespace {

// A fixed today keeps the claim periods and the selected donations the same from run to run.
const QDate kToday(2026, 12, 14);

// ?1 and ?2 are the claim's start and end, ?3 and ?4 the period's; max and min clip the period to
// the claim span. Only unclaimed donations count, and only if the donor's declaration covers the
// date or the donor is one-off.
const char *kPeriodSums =
    "SELECT sum(d.[Amount]), sum(d.[Tax Recoverable]) FROM [Donations] d JOIN [Donors] o "
    "ON o.[Donor Number] = d.[Donor Number] WHERE d.[Date] >= max(?1, ?3) AND d.[Date] <= min(?2, ?4) "
    "AND d.[Claimed?] = 0 AND ((o.[Declaration?] <> 0 AND d.[Date] >= o.[Declaration From] "
    "AND d.[Date] <= o.[Declaration To]) OR o.[One Off?] <> 0)";

// The earliest and latest donation of the whole claim, as the window reads them first.
const char *kSpanDates =
    "SELECT max(d.[Date]), min(d.[Date]) FROM [Donations] d JOIN [Donors] o "
    "ON o.[Donor Number] = d.[Donor Number] WHERE d.[Date] >= max(?1, ?3) AND d.[Date] <= min(?2, ?4) "
    "AND d.[Claimed?] = 0 AND ((o.[Declaration?] <> 0 AND d.[Date] >= o.[Declaration From] "
    "AND d.[Date] <= o.[Declaration To]) OR o.[One Off?] <> 0)";

void claimWindowSection(Context &c)
{
    Session s;
    Quiet quiet;
    s.prompter = &quiet;
    s.Today = kToday;
    // As the program opens it (its page cache, its pragmas); nothing is written.
    s.Db.open(c.largeDb);
    const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), {}, kToday, quiet);
    const QDate start(2000, 4, 6);

    // Prints SQLite's plan for the first period's sums; column 3 of EXPLAIN QUERY PLAN is the
    // detail text.
    QSqlQuery plan = s.Db.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT sum([Amount]) FROM [Donors and Donations] ") +
                                   WhereClause(PeriodSpan(periods, 0, start, kToday)).text,
                               WhereClause(PeriodSpan(periods, 0, start, kToday)).binds);
    std::printf("  plan of a period's sums:\n");
    while (plan.next())
        std::printf("    %s\n", qPrintable(plan.value(3).toString()));

    // The count is used only for the report's label.
    const qint64 selected = s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Donors and Donations] ") +
                                            WhereClause(WholeClaimSpan(periods, start, kToday)).text,
                                        WhereClause(WholeClaimSpan(periods, start, kToday)).binds)
                                .toLongLong();

    // Baseline: the bare grouped sums of the same donations, one statement per period.
    Raw raw(c.largeDb);
    Money total;
    const Timed t = Alternate(
        c.runs,
        [&] {
            total = Money();
            // Summing the totals keeps the overview's result in use on every run.
            for (const ClaimTotals &p : ReadClaimOverview(s.Db, periods, start, kToday).totals)
                total += p.amount;
        },
        [&] {
            // The span read runs from the first period's start to the last period's end, then
            // there is one sums statement per period.
            raw.rows(kSpanDates, {start, kToday, periods.PeriodStart.front(), periods.PeriodEnd.back()});
            for (int i = 0; i < periods.PeriodCount(); ++i)
                raw.rows(kPeriodSums, {start, kToday, periods.PeriodStart[i], periods.PeriodEnd[i]});
        });
    // The session is closed before reporting, so the raw connection holds the file alone.
    s.Db.close();
    Report(QStringLiteral("Claim window refresh: sums of unclaimed donations per tax year, %1 periods, %2 donations "
                          "in the claim")
               .arg(periods.PeriodCount())
               .arg(selected),
           t, QStringLiteral("plain SQLite, default cache: the first and last date, then the bare sums per period"),
           Goal{200, 1.5});
}

void ratesSection(Context &c)
{
    // Works on a copy because both sides rewrite Tax Recoverable.
    const QString path = CopyOfLarge(c, QStringLiteral("rates.mdb"));
    const int year = 2026;
    Database db;
    db.open(path);
    // The tax year 2026 is taken as 2025-04-06 to 2026-04-05; the ISO date text compares correctly
    // as strings.
    const qint64 rows = db.scalar(QStringLiteral("SELECT count(*) FROM [Donations] WHERE [Date] >= '2025-04-06' AND "
                                                 "[Date] <= '2026-04-05'"))
                            .toLongLong();
    // Baseline: one plain UPDATE of the same rows with the same gross-up, no declaration check.
    Raw raw(path);
    const Timed t = Alternate(
        c.runs, [&] { RecalculateYearTax(db, year, 20); },
        [&] {
            // The arithmetic is integer: an Amount of 125000 gives 125000 * 20 / 8000 = 312, times
            // 100 = 31200.
            raw.exec("UPDATE [Donations] SET [Tax Recoverable] = ([Amount] * 20 / 8000) * 100 "
                     "WHERE [Date] >= '2025-04-06' AND [Date] <= '2026-04-05'");
        });
    db.close();
    Report(QStringLiteral("Rate change re-pricing a tax year, %1 donations").arg(rows), t,
           QStringLiteral("one plain UPDATE of the same rows, no declaration test"));
    QFile::remove(path);
}

void spreadsheetSection(Context &c)
{
    // Two sizes show how the export scales with the number of grouped rows.
    for (int n : {1000, 50000}) {
        const QString path = ClaimRegister(c, n);
        Session s;
        Quiet quiet;
        FixedFile file;
        file.path = c.workDir + QStringLiteral("/claim.xml");
        s.prompter = &quiet;
        s.fileChooser = &file;
        s.Today = kToday;
        s.Db.open(path);
        const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), {}, kToday, quiet);
        // The baseline writes `bytes` bytes, which the program side sets. On a round where the
        // baseline runs before any export, it writes nothing.
        qint64 bytes = 0;

        // Baseline: the same grouped rows read by plain SQLite and written as the same number of
        // bytes of text (the program's file, written first, gives the number).
        Raw raw(path);
        const Timed t = Alternate(
            c.runs,
            [&] {
                ExportClaimSpreadsheet(s, periods, QDate(2000, 4, 6), kToday);
                // The size is measured after each export, so the baseline writes what the latest
                // export wrote.
                bytes = QFileInfo(file.path).size();
            },
            [&] {
                raw.rows("SELECT [Title],[First Names],[Surname],[Address Line 1],[PostCode],max([Date]),sum([Amount]) "
                         "FROM [Donations] d JOIN [Donors] o ON o.[Donor Number] = d.[Donor Number] "
                         "WHERE [Claimed?] = 0 GROUP BY 1,2,3,4,5 ORDER BY 3,2,4",
                         {});
                // WriteOnly truncates plain.txt on each run.
                QFile out(c.workDir + QStringLiteral("/plain.txt"));
                out.open(QIODevice::WriteOnly);
                const QByteArray chunk(65536, 'x');
                // Only whole 64 KiB chunks are written, so the count rounds up: 100000 bytes
                // becomes two chunks, 131072 bytes.
                for (qint64 done = 0; done < bytes; done += chunk.size())
                    out.write(chunk);
                out.flush();
            });
        s.Db.close();
        // MB here is 1e6 bytes.
        Report(QStringLiteral("Claim spreadsheet, %1 rows (%2 MB)").arg(n).arg(bytes / 1e6, 0, 'f', 1), t,
               QStringLiteral("plain SQLite: the grouped rows read, the same number of bytes written"));
        QFile::remove(path);
    }
}

void scheduleSection(Context &c)
{
    // The register has 10,000 donors, one donation each, matching the n lines the baseline paints.
    const int n = 10000;
    const QString path = ClaimRegister(c, n);
    Session s;
    Quiet quiet;
    s.prompter = &quiet;
    s.Today = kToday;
    s.CharityName = QStringLiteral("Bench Trust");
    s.Db.open(path);
    const ClaimPeriods periods = ClaimPeriodsFor(QStringLiteral("Trust"), {}, kToday, quiet);
    const QString pdf = c.workDir + QStringLiteral("/schedule.pdf");
    // Baseline: the same number of lines of text painted straight on a PDF writer, 34 a page.
    const Timed t = Alternate(
        c.runs,
        [&] {
            // A new surface is made on each run, so each run writes schedule.pdf afresh.
            auto surface = CreatePdfPrintSurface(pdf);
            PrintClaimPages(s, *surface, periods, QDate(2000, 4, 6), kToday);
        },
        [&] {
            QPdfWriter w(c.workDir + QStringLiteral("/plain.pdf"));
            w.setResolution(600);
            QPainter p(&w);
            p.setFont(QFont(QStringLiteral("Arial"), 12));
            for (int i = 0; i < n; ++i) {
                if (i > 0 && i % 34 == 0)
                    w.newPage();
                const int y = 1000 + (i % 34) * 150;
                p.drawText(400, y, QStringLiteral("Surname%1, Anne Marie").arg(i));
                p.drawText(2000, y, QStringLiteral("01/05/2025"));
                p.drawText(3500, y, QStringLiteral("12.50"));
            }
            p.end();
        });
    s.Db.close();
    // The size is that of the program's PDF, in units of 1024 bytes.
    Report(QStringLiteral("Printed claim schedule to PDF, %1 lines (%2 KB)").arg(n).arg(QFileInfo(pdf).size() / 1024),
           t, QStringLiteral("the same number of lines painted straight on a PDF writer, 34 a page"));
    QFile::remove(path);
}

// Each Registrar files its section under the name given.
Registrar claimWindow("claimwindow", claimWindowSection);
Registrar rates("claimrates", ratesSection);
Registrar spreadsheet("claimspreadsheet", spreadsheetSection);
Registrar schedule("claimschedule", scheduleSection);

} // namespace
} // namespace quill::bench
