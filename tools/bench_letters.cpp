// The data files for letters on the large register: acknowledging 10,000 donations (the list,
// the data file and the marking) and annual statements for 10,000 donors.
#include "tools/bench.h"
#include "tools/RawSqlite.h"
#include "engine/core/Session.h"
#include "engine/donations/Acknowledge.h"
#include "engine/donations/Statements.h"
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace quill::bench {
namespace {

// Answers Yes to every question and counts the messages.
struct Yes : Prompter {
    // Counts every call to ask. statementsSection sets it to zero before each run and reads it
    // after, so its figure is of one run.
    int shown = 0;
    Answer ask(const QString &, Buttons, Icon, const QString &) override
    {
        ++shown;
        return Answer::Yes;
    }
};

// Fails only when the step did not finish and the connection reports an error, so an UPDATE that
// runs to its end passes.
void step(Raw &raw, sqlite3_stmt *st)
{
    if (sqlite3_step(st) != SQLITE_DONE && sqlite3_errcode(raw.db) != SQLITE_OK)
        qFatal("baseline statement failed: %s", sqlite3_errmsg(raw.db));
}

// The plain-SQLite work of a data file: rows read by one statement, each written as a line of
// quoted fields.
qint64 writeRows(Raw &raw, const char *sql, const QString &path)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    // Each row becomes one line: every value in double quotes, a comma between them and CR LF at
    // the end. Three columns a, b and c give "a","b","c" and a line break.
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(raw.db, sql, -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(raw.db));
    qint64 n = 0;
    QByteArray line;
    while (sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            line += '"';
            line += reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            line += c + 1 < sqlite3_column_count(st) ? "\"," : "\"\r\n";
        }
        out.write(line);
        ++n;
    }
    sqlite3_finalize(st);
    out.close();
    // The count of rows written, which statementsSection compares with the program's own count of
    // lines.
    return n;
}

void acknowledgeSection(Context &c)
{
    const int n = 10000;
    // The donations are marked on a copy, so the large register itself stays unchanged.
    const QString path = CopyOfLarge(c, QStringLiteral("acknowledge.mdb"));
    const QString file = c.workDir + QStringLiteral("/letters.csv");
    // The 10,000 most recent donations wait for a letter; everything older has had one.
    const QString reset = QStringLiteral("UPDATE [Donations] SET [Acknowledged?] = CASE WHEN [Donation Number] > "
                                         "(SELECT max([Donation Number]) FROM [Donations]) - %1 THEN 0 ELSE -1 END")
                              .arg(n);
    Session s;
    Yes yes;
    FixedFile chooser;
    chooser.path = file;
    s.prompter = &yes;
    s.fileChooser = &chooser;
    s.Today = QDate(2026, 12, 14);
    s.Db.open(path);
    Raw raw(path);
    // Both sides run this reset first, before their timer starts, so every round begins with the
    // same 10,000 waiting donations.
    const QByteArray resetSql = reset.toUtf8();
    std::vector<double> listOurs, okOurs, refreshOurs, listBase, okBase, refreshBase;
    // Returns the milliseconds since the last start and restarts the timer, so successive calls
    // time the list, the OK and the refill as separate phases.
    const auto ms = [](QElapsedTimer &t) {
        const double v = t.nsecsElapsed() / 1e6;
        t.restart();
        return v;
    };
    // The join with the donors keeps out donations whose donor no longer exists, as in the
    // program's list.
    const char *listSql = "SELECT d.[Donation Number] FROM [Donations] d JOIN [Donors] o ON o.[Donor Number] = "
                          "d.[Donor Number] WHERE d.[Acknowledged?] = 0 ORDER BY 1";
    const auto ours = [&] {
        s.Db.exec(reset);
        QElapsedTimer t;
        t.start();
        // The window opening: the list's keys and the lines a screen shows.
        const std::vector<qint32> keys = UnacknowledgedDonations(s.Db);
        // Only the first 40 lines are built, the screenful the window shows, and not one for each
        // of the 10,000 keys.
        for (size_t i = 0; i < 40 && i < keys.size(); ++i)
            AcknowledgeLine(s, keys[i]);
        listOurs.push_back(ms(t));
        // The count is checked after the list's time is taken, so the check is not timed.
        if (keys.size() != size_t(n))
            qFatal("%zu donations listed, not %d", keys.size(), n);
        QList<qint32> chosen(keys.begin(), keys.end());
        // Restarted so the check above and the copy into a QList are left out of the OK time.
        t.restart();
        if (!AcknowledgeDonations(s, chosen))
            qFatal("acknowledging failed");
        okOurs.push_back(ms(t));
        // This second listing, which should now be empty, is what the refill time measures.
        if (!UnacknowledgedDonations(s.Db).empty())
            qFatal("donations left unacknowledged");
        refreshOurs.push_back(ms(t));
    };
    // Baseline: the same rows read by plain statements, the file written, one UPDATE, and the
    // same (now empty) list read again.
    const auto base = [&] {
        raw.exec(resetSql.constData());
        QElapsedTimer t;
        t.start();
        raw.rows(listSql, {});
        listBase.push_back(ms(t));
        // The baseline writes to plain.csv, so the size reported later is that of the program's
        // letters.csv.
        writeRows(raw,
                  "SELECT o.[Title], o.[Surname], o.[First Names], o.[Salutation], o.[Address Line 1], "
                  "o.[Address Line 2], o.[Address Line 3], o.[Town or County], o.[PostCode], d.[Date], d.[Amount], "
                  "d.[Fund] FROM [Donations] d JOIN [Donors] o ON o.[Donor Number] = d.[Donor Number] "
                  "WHERE d.[Acknowledged?] = 0 ORDER BY d.[Donation Number]",
                  c.workDir + QStringLiteral("/plain.csv"));
        sqlite3_stmt *st = nullptr;
        // One UPDATE marks every waiting donation at once; it stands beside the program's marking
        // of the chosen list.
        sqlite3_prepare_v2(raw.db, "UPDATE [Donations] SET [Acknowledged?] = -1 WHERE [Acknowledged?] = 0", -1, &st,
                           nullptr);
        step(raw, st);
        sqlite3_finalize(st);
        okBase.push_back(ms(t));
        raw.rows(listSql, {});
        refreshBase.push_back(ms(t));
    };
    // Rounds of the program and of the baseline, each side first in turn, each on the same
    // 10,000 waiting donations (the marking is undone before each, untimed).
    for (int round = 0; round < c.runs; ++round) {
        // Each side goes first in alternate rounds, so neither always runs straight after the
        // other.
        if (round % 2 == 0) {
            ours();
            base();
        } else {
            base();
            ours();
        }
    }
    s.Db.close();
    // The size of the file from the program's last round, reported in whole kB: 1,250,000 bytes
    // gives 1250.
    const qint64 bytes = QFileInfo(file).size();
    const QString listed = QStringLiteral("plain SQLite: the waiting donations' numbers");
    Report(QStringLiteral("Acknowledge: list of %1 waiting (keys + a screenful)").arg(n),
           FromRounds(listOurs, listBase), listed);
    Report(QStringLiteral("Acknowledge: OK on %1 (file %2 kB + marking)").arg(n).arg(bytes / 1000),
           FromRounds(okOurs, okBase),
           QStringLiteral("plain SQLite: the rows read and written as quoted fields, one UPDATE"));
    Report(QStringLiteral("Acknowledge: list refilled afterwards (empty)"), FromRounds(refreshOurs, refreshBase),
           listed + QStringLiteral(" (the same list, now empty)"));
    QFile::remove(path);
}

void statementsSection(Context &c)
{
    const int n = 10000;
    const QString file = c.workDir + QStringLiteral("/statements.csv");
    Session s;
    Yes yes;
    FixedFile chooser;
    chooser.path = file;
    s.prompter = &yes;
    s.fileChooser = &chooser;
    s.Today = QDate(2026, 12, 14);
    // Opened read-only: writing statements does not change the register, so no copy is made.
    s.Db.open(c.largeDb, Database::Mode::ReadOnly);
    QList<qint32> donors;
    // Donor numbers 1 to n, or fewer when the register has fewer than n donors.
    for (int i = 1; i <= n && i <= c.donors; ++i)
        donors << i;
    QString last;
    int messages = 0;
    // Baseline: the year's grouped totals joined to the donors in one plain statement, written.
    Raw raw(c.largeDb);
    qint64 baseLines = 0;
    const Timed t = Alternate(
        c.runs,
        [&] {
            // Set to zero before each run, so the count of messages is that of the last run alone.
            yes.shown = 0;
            if (WriteStatements(s, QStringLiteral("05/04/2026"), donors, last) != StatementOutcome::Complete)
                qFatal("statements failed");
            messages = yes.shown;
        },
        [&] {
            // The baseline's dates run from 6 April 2025 to 5 April 2026, the year that ends on
            // the date given to WriteStatements. It keeps only donors with a declaration and a
            // total other than zero.
            baseLines =
                writeRows(raw,
                          QStringLiteral(
                              "SELECT o.[Title], o.[Surname], o.[First Names], o.[Salutation], o.[Address Line 1], "
                              "o.[Address Line 2], o.[Address Line 3], o.[Town or County], o.[PostCode], '05/04/2026', "
                              "t.a, t.x FROM [Donors] o JOIN (SELECT [Donor Number] AS n, sum([Amount]) AS a, "
                              "sum([Tax Recoverable]) AS x FROM [Donations] WHERE [Date] >= '2025-04-06' AND [Date] <= "
                              "'2026-04-05' GROUP BY [Donor Number]) t ON t.n = o.[Donor Number] WHERE o.[Donor "
                              "Number] "
                              "<= %1 AND o.[Declaration?] <> 0 AND t.a <> 0 ORDER BY o.[Donor Number]")
                              .arg(n)
                              .toUtf8()
                              .constData(),
                          c.workDir + QStringLiteral("/plain.csv"));
        });
    s.Db.close();
    qint64 lines = 0;
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        // One is taken off the count of line ends for a heading line: a file with 8,001 line ends
        // counts 8,000 lines, which is compared with the baseline's rows.
        lines = f.readAll().count('\n') - 1;
    }
    if (baseLines != lines)
        qFatal("baseline wrote %lld lines, ours %lld", baseLines, lines);
    Report(QStringLiteral("Statements: %1 donors chosen, %2 lines, %3 skipped").arg(n).arg(lines).arg(messages), t,
           QStringLiteral("one plain grouped statement joined to the donors, written as quoted fields"));
}

// Each section is registered under the name that follows.
Registrar acknowledge("acknowledge", acknowledgeSection);
Registrar statements("statements", statementsSection);

} // namespace
} // namespace quill::bench
