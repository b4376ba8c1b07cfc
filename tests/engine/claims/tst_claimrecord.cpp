// A claim is a record of exactly the rows it sent: the treasurer's ordinary path (some rows
// fail the checks, the schedule is written without them, the claim is reconciled) leaves those
// rows unclaimed for the next claim and loses no tax; a second schedule of the same dates
// replaces the first; UnReconcile undoes one claim; a kill part-way through Reconcile leaves all
// or nothing; an older file gains the claim columns at start-up.
#include "tests/support/ScriptedSeams.h"
#include "tests/support/KillHarness.h"
#include "tests/support/TestSession.h"
#include "tools/sampledata/SampleData.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/claims/ClaimLines.h"
#include "engine/claims/ClaimOds.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/Reconcile.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/ValidateDatabase.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::ChildRun;
using quill::test::KillHarness;
using quill::test::ScriptedFileChooser;
using quill::test::TestSession;

namespace {

// Fixed "today" used as the session date, the end of every claim range and the date claims are
// stamped with. The reconcile texts compare against it, for example "14/12/2026" when it is shown
// in the default date format.
const QDate kToday(2026, 12, 14);

// Answers Yes and OK to everything and keeps every text, for the end-to-end paths whose
// messages carry figures of the generated register; the texts that matter are checked.
class YesPrompter : public Prompter {
public:
    // Records every text. It answers Ok when Ok is the only button offered and Yes otherwise,
    // ignoring the icon and the title.
    Answer ask(const QString &text, Buttons buttons, Icon, const QString &) override
    {
        shown << text;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
    // Returns an empty string when nothing has been shown yet, so the checks on the latest message
    // can run without guarding.
    QString last() const { return shown.isEmpty() ? QString() : shown.last(); }
    QStringList shown;
};

// Runs the query with its binds and collects the first column of every row as an integer.
// Duplicate values collapse, so callers compare sets of donation or donor numbers regardless of
// row order.
QSet<qint32> Numbers(Database &db, const QString &sql, const QVariantList &binds = {})
{
    QSet<qint32> out;
    QSqlQuery q = db.exec(sql, binds);
    while (q.next())
        out.insert(q.value(0).toInt());
    return out;
}

// The donations a claim of the whole range could take: unclaimed, and covered by a declaration.
QSet<qint32> Claimable(Database &db, const ClaimPeriods &periods)
{
    // Takes the union of each period's donations, so a donation is counted once even if two spans
    // share it.
    QSet<qint32> out;
    // Each period's span is cut between the scheme start and kToday. Its WHERE clause is then run
    // against the joined donor and donation view.
    for (int i = 0; i < periods.PeriodCount(); ++i) {
        const SqlClause w = WhereClause(PeriodSpan(periods, i, SchemeStart(), kToday));
        out += Numbers(db, "SELECT [Donation Number] FROM [Donors and Donations] " + w.text, w.binds);
    }
    return out;
}

// Reads the whole file and returns its SHA-256 as lowercase hex, the form compared with the digest
// stored for a claim file.
QString Sha256Of(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

// Scripts the file chooser to answer with the given path and approves the review unconditionally.
// It clears the chooser pointer before returning, because the chooser is a local object and the
// session would otherwise point at it after it is destroyed.
ScheduleResult WriteSchedule(TestSession &t, const ClaimPeriods &periods, const QString &path)
{
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;
    const ScheduleResult r =
        ExportClaimSchedule(t.s, periods, SchemeStart(), kToday, [](const ScheduleReview &) { return true; });
    t.s.fileChooser = nullptr;
    return r;
}

// Adds a donor with a fixed forename, title and date, then sets the house and postcode. An empty
// house is what makes a donor's rows fail the schedule checks in these tests.
void AddDonor(TestSession &t, int number, const QString &surname, const QString &house, const QString &postcode)
{
    t.addDonor(number, surname, "Ann", "Ms", true, QDate(2020, 1, 1));
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1] = ?, [PostCode] = ? WHERE [Donor Number] = ?",
                {house, postcode, number});
}

// Opens its own connection on the path, so it counts exactly what a killed child process left on
// disk.
qint64 ClaimedCount(const QString &path)
{
    Database db;
    db.open(path);
    return db.scalar("SELECT count(*) FROM [Donations] WHERE [Claimed?] <> 0").toLongLong();
}

} // namespace

// Each private slot is one QTest case. The slot ending in _data supplies the rows for the case of
// the same name.
class TestClaimRecord : public QObject {
    Q_OBJECT
private slots:
    void ordinaryPathLosesNoTax();
    void secondScheduleReplacesTheFirst();
    void unReconcileUndoesOneClaim();
    void noPeriodsNoReconcile();
    void accentedNamesGroupWhateverTheirCase();
    void killedDuringReconcile_data();
    void killedDuringReconcile();
    void olderFileGainsClaimRecords();
};

void TestClaimRecord::ordinaryPathLosesNoTax()
{
    TestSession t(kToday);
    // A large generated register, so the claim spans many donors and periods rather than a
    // hand-built handful.
    SampleOptions o;
    o.donors = 300;
    o.donations = 3000;
    o.today = kToday;
    GenerateSampleData(t.s.Db, o);
    YesPrompter yes;
    t.s.prompter = &yes;
    // The periods are built with the prompter that answers Yes, so any question raised while
    // finding them does not stop the test.
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", kToday, yes);

    // Four donors with unclaimed donations lose their house: their rows fail the checks.
    const QSet<qint32> before = Claimable(t.s.Db, periods);
    // Guards against a register too small to tell anything; on failure the message prints the
    // count found.
    QVERIFY2(before.size() > 50, qPrintable(QString::number(before.size())));
    // Picks the first four donors, by number, that still have unclaimed donations from 6 April
    // 2024 onwards. The order of the QSet values does not matter, because the values are only used
    // as binds.
    const QList<qint32> broken =
        Numbers(t.s.Db,
                "SELECT DISTINCT [Donor Number] FROM [Donations] WHERE [Claimed?] = 0 AND [Date] >= '2024-04-06' "
                "ORDER BY [Donor Number] LIMIT 4")
            .values();
    // Exactly four are needed, because the query below has four placeholders.
    QCOMPARE(broken.size(), 4);
    for (qint32 d : broken)
        t.s.Db.exec("UPDATE [Donors] SET [Address Line 1] = '' WHERE [Donor Number] = ?", {d});
    // Intersecting with the claimable set keeps only the rows that would have been claimed but for
    // the blanked house, so leftOut is a subset of before.
    const QSet<qint32> leftOut =
        Claimable(t.s.Db, periods) &
        Numbers(t.s.Db, "SELECT [Donation Number] FROM [Donations] WHERE [Donor Number] IN (?,?,?,?)",
                {broken[0], broken[1], broken[2], broken[3]});
    QVERIFY(!leftOut.isEmpty());
    // The total of recoverable tax before the schedule; it is compared again after reconciling, to
    // show the process alters no row's tax.
    const qint64 taxBefore = t.s.Db.scalar("SELECT sum([Tax Recoverable]) FROM [Donations]").toLongLong();

    QTemporaryDir dir;
    const QString path = dir.filePath("claim.ods");
    QCOMPARE(WriteSchedule(t, periods, path).outcome, ScheduleOutcome::Written);
    QVERIFY(yes.last().contains("that failed the checks were left out"));

    // The claim holds exactly the rows written, and the file's digest.
    const std::optional<ClaimRecord> claim = OpenClaimFor(t.s.Db, SchemeStart(), kToday);
    QVERIFY(claim);
    QCOMPARE(claim->state, ClaimState::Prepared);
    QCOMPARE(claim->form, ClaimForm::Schedule);
    const QSet<qint32> held =
        Numbers(t.s.Db, "SELECT [Donation Number] FROM [Donations] WHERE [Claim Number] = ?", {claim->number});
    // Because leftOut is a subset of before, the claim must hold the difference. For example, 120
    // claimable with 9 left out leaves 111 held.
    QCOMPARE(held.size(), before.size() - leftOut.size());
    QVERIFY(!held.intersects(leftOut));
    // One file is recorded for the claim, named by the path chosen and carrying the digest of the
    // bytes actually written.
    const std::vector<ClaimFile> files = ClaimFiles(t.s.Db, claim->number);
    QCOMPARE(files.size(), size_t(1));
    QCOMPARE(files[0].name, path);
    QCOMPARE(files[0].sha256, Sha256Of(path));

    // Reconcile marks the claim's rows; the left-out rows stay unclaimed, and the user is told.
    yes.shown.clear();
    QVERIFY(ReconcileClaim(t.s, nullptr, periods, SchemeStart(), kToday));
    QVERIFY(yes.shown.contains(ReconcileText::Question(claim, t.s.DefaultDateFormat)));
    // The rows stamped claimed on kToday must be exactly the claim's rows: no more, and none of
    // the left-out ones.
    QCOMPARE(Numbers(t.s.Db, "SELECT [Donation Number] FROM [Donations] WHERE [Date Claimed] = ? AND [Claimed?] <> 0",
                     {DateToDb(kToday)}),
             held);
    QCOMPARE(Claimable(t.s.Db, periods), leftOut);
    // The closing message begins with the count of left-out rows; the full text is printed if it
    // does not.
    QVERIFY2(yes.last().startsWith(QString::number(leftOut.size()) +
                                   " donations left out of the schedule stay unclaimed; correct them and claim them "
                                   "next time."),
             qPrintable(yes.last()));
    QCOMPARE(LoadClaimRecord(t.s.Db, claim->number)->state, ClaimState::Reconciled);
    QCOMPARE(t.s.Db.scalar("SELECT sum([Tax Recoverable]) FROM [Donations]").toLongLong(), taxBefore);

    // Corrected, they make the next claim, and nothing is left.
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1] = '1' WHERE [Address Line 1] = ''");
    // Writing again after reconciling opens a new claim, because the first is no longer Prepared.
    QCOMPARE(WriteSchedule(t, periods, dir.filePath("next.ods")).outcome, ScheduleOutcome::Written);
    const std::optional<ClaimRecord> next = OpenClaimFor(t.s.Db, SchemeStart(), kToday);
    QVERIFY(next && next->number != claim->number);
    QCOMPARE(next->donations, qint64(leftOut.size()));
    QVERIFY(ReconcileClaim(t.s, nullptr, periods, SchemeStart(), kToday));
    // After the second reconcile, nothing in any period remains claimable.
    QVERIFY(Claimable(t.s.Db, periods).isEmpty());
}

void TestClaimRecord::secondScheduleReplacesTheFirst()
{
    TestSession t(kToday);
    AddDonor(t, 1, "Smith", "12", "AB1 2CD");
    // Donation 2 belongs to this donor, so the first schedule holds only donation 1.
    AddDonor(t, 2, "Jones", "", "AB1 2CD"); // fails: no house
    t.addDonation(1, 1, QDate(2026, 5, 1), "10.00", "2.50");
    t.addDonation(2, 2, QDate(2026, 6, 1), "20.00", "5.00");
    YesPrompter yes;
    t.s.prompter = &yes;
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", kToday, yes);
    QTemporaryDir dir;
    QCOMPARE(WriteSchedule(t, periods, dir.filePath("a.ods")).outcome, ScheduleOutcome::Written);
    const qint32 first = OpenClaimFor(t.s.Db, SchemeStart(), kToday)->number;
    // The first schedule of these dates has nothing to replace, so its message must not mention
    // replacing.
    QVERIFY(!yes.last().contains("replaces"));

    // Mended and written again: the same claim, now with both rows and only the new file.
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1] = '3' WHERE [Donor Number] = 2");
    // A second schedule of the same dates, written while the first is still unreconciled, reuses
    // the open claim.
    QCOMPARE(WriteSchedule(t, periods, dir.filePath("b.ods")).outcome, ScheduleOutcome::Written);
    QVERIFY2(yes.last().endsWith("It replaces the claim of the same dates written on 14/12/2026 and never reconciled: "
                                 "only this one will be marked when you reconcile."),
             qPrintable(yes.last()));
    const std::optional<ClaimRecord> claim = OpenClaimFor(t.s.Db, SchemeStart(), kToday);
    // The claim number is kept, and its totals are rebuilt from the rows now written: 10.00 +
    // 20.00 = 30 pounds.
    QCOMPARE(claim->number, first);
    QCOMPARE(claim->donations, qint64(2));
    QCOMPARE(claim->amount, Money::fromPounds(30));
    QCOMPARE(claim->tax, Money::fromPence(750)); // 20% of the gross: 2.50 + 5.00
    // The earlier file's record is dropped, so only b.ods is listed and a single claim row exists.
    QCOMPARE(ClaimFiles(t.s.Db, first).size(), size_t(1));
    QCOMPARE(ClaimFiles(t.s.Db, first)[0].name, dir.filePath("b.ods"));
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Claims]").toInt(), 1);
}

void TestClaimRecord::unReconcileUndoesOneClaim()
{
    TestSession t(kToday);
    AddDonor(t, 1, "Smith", "12", "AB1 2CD");
    t.addDonation(1, 1, QDate(2025, 5, 1), "10.00", "2.50");
    t.addDonation(2, 1, QDate(2026, 5, 1), "20.00", "5.00");
    YesPrompter yes;
    t.s.prompter = &yes;
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", kToday, yes);
    // The year to 5 April 2026 through a recorded claim; the next year by its dates alone.
    QTemporaryDir dir;
    ScriptedFileChooser files;
    files.answer(dir.filePath("a.ods"));
    t.s.fileChooser = &files;
    // The claim ends on 5 April 2026, so only the 2025 donation is written. The empty review
    // callback is passed as it stands.
    QCOMPARE(ExportClaimSchedule(t.s, periods, SchemeStart(), QDate(2026, 4, 5), {}).outcome, ScheduleOutcome::Written);
    QVERIFY(ReconcileClaim(t.s, nullptr, periods, SchemeStart(), QDate(2026, 4, 5)));
    // Marks the 2026 donation by its dates alone, stamped kToday, so that two kinds of marking
    // share one day.
    MarkClaimed(t.s.Db, QDate(2026, 4, 6), kToday, kToday);

    // Two lines for the one day: the claim's, with its number, and the one marked by dates.
    const std::vector<Claim> lines = LoadClaims(t.s.Db);
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0].Number, 0);
    QCOMPARE(lines[1].Number, 1);
    QVERIFY(lines[1].AsString(t.s.DefaultDateFormat).endsWith("  claim 1"));
    QCOMPARE(OldClaimLines(t.s.Db), (std::vector<ClaimDay>{{kToday, 0}, {kToday, 1}}));
    QCOMPARE(OldClaimLineText({kToday, 1}), QString("14/12/2026  claim 1"));

    // Switches to the scripted prompter, which must see exactly the expected confirmation. Its
    // done() fails if any expected prompt was not shown.
    quill::test::ScriptedPrompter &p = t.prompter;
    t.s.prompter = &p;
    p.expect(HistoryText::Confirm(kToday, t.s.DefaultDateFormat, 1), Prompter::Answer::Yes);
    QVERIFY(UnReconcileClaim(t.s, kToday, 1));
    QVERIFY(p.done());
    // Undoing claim 1 unmarks only its own row. The row marked by dates on the same day stays
    // claimed.
    QCOMPARE(Numbers(t.s.Db, "SELECT [Donation Number] FROM [Donations] WHERE [Claimed?] <> 0"), QSet<qint32>{2});
    QCOMPARE(LoadClaimRecord(t.s.Db, 1)->state, ClaimState::Prepared);
    // Reconciled again, it marks the same row.
    QCOMPARE(MarkClaimRecord(t.s.Db, 1, kToday).donations, 1);
}

void TestClaimRecord::noPeriodsNoReconcile()
{
    TestSession t(kToday);
    AddDonor(t, 1, "Smith", "12", "AB1 2CD");
    t.addDonation(1, 1, QDate(2025, 5, 1), "10.00", "2.50");
    // With no periods, the only prompt is the NoPeriods notice, answered OK. Reconcile then
    // returns false and marks nothing.
    t.prompter.expect(ClaimText::NoPeriods, Prompter::Answer::Ok);
    QVERIFY(!ReconcileClaim(t.s, nullptr, ClaimPeriods(), SchemeStart(), kToday));
    QVERIFY(t.prompter.done());
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations] WHERE [Claimed?] <> 0").toInt(), 0);
}

void TestClaimRecord::accentedNamesGroupWhateverTheirCase()
{
    TestSession t(kToday);
    // The same donor typed twice, differing only in the case of letters, plain and accented.
    AddDonor(t, 1, QString::fromUtf8("Ó Briain"), "1", "AB1 2CD");
    AddDonor(t, 2, QString::fromUtf8("Ó BRIAIN"), "1", "AB1 2CD");
    AddDonor(t, 3, "O'Brien", "2", "AB1 2CD");
    AddDonor(t, 4, "O'BRIEN", "2", "AB1 2CD");
    // One 10.00 donation per donor, on 1 to 4 May 2026, which falls in the last period.
    for (int d = 1; d <= 4; ++d)
        t.addDonation(d, d, QDate(2026, 5, d), "10.00", "2.50");
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", kToday, t.prompter);
    const ClaimSpan span = PeriodSpan(periods, periods.PeriodCount() - 1, SchemeStart(), kToday);
    // The claim lines and the spreadsheet lines both fold each pair into one donor, giving two
    // lines.
    QCOMPARE(ClaimDonorLines(t.s.Db, span).size(), size_t(2));
    QCOMPARE(SpreadsheetDonorLines(t.s.Db, span).size(), size_t(2));
    const ScheduleClaim schedule = ReadScheduleClaim(t.s.Db, periods, SchemeStart(), kToday, kToday);
    QCOMPARE(schedule.rows.size(), size_t(2));
    // Each grouped row sums its pair: 2 × 10.00 = 20 pounds from two donations.
    for (const ScheduleRow &row : schedule.rows) {
        QCOMPARE(row.amount, Money::fromPounds(20));
        QCOMPARE(row.donations.size(), size_t(2));
    }
}

void TestClaimRecord::killedDuringReconcile_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("marked");
    // Each row names a kill point inside the reconcile and whether the claim should be found
    // marked after the process dies there.
    QTest::newRow("donations marked, not yet the aggregated") << "reconcile-donations-marked" << false;
    QTest::newRow("before the commit") << "reconcile-before-commit" << false;
    QTest::newRow("after the commit") << "reconcile-committed" << true;
}

void TestClaimRecord::killedDuringReconcile()
{
    QFETCH(QString, point);
    QFETCH(bool, marked);
    QTemporaryDir dir;
    const QString path = dir.filePath("run.mdb");
    qint32 number = 0;
    {
        TestSession t(kToday);
        AddDonor(t, 1, "Smith", "12", "AB1 2CD");
        // 500 donations dated from 6 April 2026 up to 199 days later, all before kToday. Donation
        // i falls on day i % 200.
        for (int i = 1; i <= 500; ++i)
            t.addDonation(i, 1, QDate(2026, 4, 6).addDays(i % 200), "10.00", "2.50");
        ClaimContent c;
        c.start = SchemeStart();
        c.end = kToday;
        const ClaimPeriods periods = ClaimPeriodsFor("Trust", "", kToday, t.prompter);
        for (int i = 0; i < periods.PeriodCount(); ++i)
            c.spans.push_back(PeriodSpan(periods, i, SchemeStart(), kToday));
        // Three donations are recorded as left out, so a full reconcile marks 500 − 3 = 497 rows.
        c.leftOutDonations = {7, 8, 9};
        c.form = ClaimForm::Schedule;
        number = RecordClaim(t.s.Db, c, kToday).claim.number;
        t.s.Db.close();
        QVERIFY(QFile::copy(t.s.DatabasePath, path));
    }
    // These variables make main run as the child on the copied file, reconciling the recorded
    // claim.
    QProcessEnvironment job;
    job.insert("QUILL_CLAIMRECORD_CHILD", path);
    job.insert("QUILL_CLAIMRECORD_NUMBER", QString::number(number));
    const ChildRun child = KillHarness(job).killedAt(point);
    // The kill point was reached, and the process died there.
    QVERIFY2(child.output.contains("kill point " + point), qPrintable(child.output));
    QVERIFY(child.killed);
    // All or nothing: a kill before the commit leaves no row claimed and the claim Prepared. A
    // kill after it leaves all 497 rows marked and the claim Reconciled.
    QCOMPARE(ClaimedCount(path), marked ? 497 : 0);
    Database db;
    db.open(path);
    QCOMPARE(LoadClaimRecord(db, number)->state, marked ? ClaimState::Reconciled : ClaimState::Prepared);
}

void TestClaimRecord::olderFileGainsClaimRecords()
{
    TestSession t(kToday);
    AddDonor(t, 1, "Smith", "12", "AB1 2CD");
    t.addDonation(1, 1, QDate(2025, 5, 1), "10.00", "2.50");
    // A row already claimed under the day-based history, before claim numbers existed.
    t.s.Db.exec("UPDATE [Donations] SET [Claimed?] = -1, [Date Claimed] = '2026-01-02'");
    // A file of the previous version: no claim tables, no claim number on any row.
    for (const char *sql :
         {"DROP TABLE [Claims]", "DROP TABLE [Claim Files]", "DROP VIEW [Selected Donations]",
          "DROP VIEW [Donors and Donations]", "DROP INDEX [Donations by claim]",
          "DROP INDEX [Small Donations by claim]", "ALTER TABLE [Donations] DROP COLUMN [Claim Number]",
          "ALTER TABLE [Small Donations] DROP COLUMN [Claim Number]"})
        t.s.Db.exec(sql);
    // Recreates the joined view in its older shape, without the claim columns.
    t.s.Db.exec("CREATE VIEW [Donors and Donations] AS SELECT [Donors].[Donor Number] AS [Donor Number], [Surname], "
                "[Date], [Amount] FROM [Donors] JOIN [Donations] ON [Donors].[Donor Number] = [Donations].[Donor "
                "Number]");
    // The start-up check must add the tables, the columns and the view, without prompting the
    // user.
    CheckDatabase(t.s);
    QVERIFY(t.prompter.done()); // no message: nothing for the user to do
    QVERIFY(t.s.Db.hasTable("Claims"));
    QVERIFY(t.s.Db.field("Donations", "Claim Number").has_value());
    QVERIFY(t.s.Db.field("Small Donations", "Claim Number").has_value());
    // Through the rebuilt view, the old marking survives and the claim number is NULL, which
    // coalesce shows as "none".
    QCOMPARE(t.s.Db
                 .scalar("SELECT [Claimed?] || ' ' || [Date Claimed] || ' ' || coalesce([Claim Number], 'none') "
                         "FROM [Donors and Donations]")
                 .toString(),
             QString("-1 2026-01-02 none"));
    // The day-based history still reads it, and the stock tool reads the new columns.
    QCOMPARE(LoadClaims(t.s.Db).size(), size_t(1));
    t.s.Db.close();
    // The stock sqlite3 tool must be present; the test fails rather than skipping when it is
    // missing.
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    if (sqlite3.isEmpty())
        QFAIL("the sqlite3 tool is missing (scripts/deps.sh installs it)");
    QProcess tool;
    // Two statements in one run. In sqlite3's default list mode, "0|1" means no row of the one
    // donation has a claim number, and "0" means no claims exist.
    tool.start(sqlite3, {t.s.DatabasePath, "SELECT count([Claim Number]), count(*) FROM Donations; SELECT count(*) "
                                           "FROM Claims;"});
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"0|1", "0"}));
}

int main(int argc, char **argv)
{
    // The environment variable alone decides whether this process is the test runner or the child
    // that the kill harness starts.
    const QString child = qEnvironmentVariable("QUILL_CLAIMRECORD_CHILD");
    QCoreApplication app(argc, argv);
    if (!child.isEmpty()) {
        // The child: reconcile the recorded claim; its kill point ends it part-way.
        Database db;
        db.open(child);
        // The child reconciles the claim named by the environment. It prints "finished" only if no
        // kill point stops it first.
        MarkClaimRecord(db, qint32(qEnvironmentVariableIntValue("QUILL_CLAIMRECORD_NUMBER")), kToday);
        std::printf("finished\n");
        return 0;
    }
    TestClaimRecord test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_claimrecord.moc"
