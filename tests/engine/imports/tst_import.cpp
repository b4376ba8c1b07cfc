// Importing a table of donors and donations: what the preview says of each row (matched by donor
// number, bank reference, or name and postcode; several matches; new donors; debits and empty
// lines; failing checks), one import written whole with its record and tax, repeats flagged, a
// kept mapping found again by its headings, undo (refused while a donation is claimed), and a
// kill part-way leaving all or nothing.
#include "tests/support/KillHarness.h"
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimRecord.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/core/QuillError.h"
#include "engine/imports/Import.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace quill;
using quill::test::ChildRun;
using quill::test::KillHarness;
using quill::test::TestSession;
using F = ImportField;

namespace {

// The fixed day that every session, preview and import in this file treats as today, so the checks
// do not depend on the clock; a line dated the next day fails as being in the future.
const QDate kToday(2026, 12, 14);

// A bank statement's columns: date, description (the payer's reference), money out, money in.
ImportTable Statement(const std::vector<QStringList> &rows)
{
    ImportTable t;
    t.headingRow = 3; // three lines of account details above the headings
    t.headings = {"Date", "Description", "Paid out", "Paid in"};
    t.rows = rows;
    return t;
}
// Each field names what the heading at the same position holds, so this order must match the
// headings of Statement.
const ImportMapping kBank{"Village Bank", {F::Date, F::BankReference, F::Debit, F::Credit}};

// A donor list: number, title, first names, surname, address, postcode, declaration, date, amount.
ImportTable DonorList(const std::vector<QStringList> &rows)
{
    ImportTable t;
    t.headings = {"No", "Title", "First", "Surname", "Address", "Postcode", "Gift Aid from", "Date", "Amount"};
    t.rows = rows;
    return t;
}
const ImportMapping kList{"Old spreadsheet",
                          {F::DonorNumber, F::Title, F::FirstNames, F::Surname, F::AddressLine1, F::Postcode,
                           F::DeclarationFrom, F::Date, F::Amount}};

// Both years are rated at 20%. Donors 1 and 2 hold declarations and donor 3 none, so only gifts
// from 1 and 2 earn tax. Donors 2 and 3 share a surname and, below, a postcode, so a
// name-and-postcode match finds both.
void SetUp(TestSession &t)
{
    t.setRate(2026, 20);
    t.setRate(2027, 20);
    t.addDonor(1, "Smith", "Ann", "Mrs", true, QDate(2020, 1, 1));
    t.addDonor(2, "Jones", "Bob", "Mr", true, QDate(2020, 1, 1));
    t.addDonor(3, "Jones", "Cara", "Ms");
    // The reference is stored in capitals while a case below gives "smith a so", so the bank
    // reference is matched without regard to letter case.
    t.s.Db.exec("UPDATE [Donors] SET [Bank Reference] = 'SMITH A SO' WHERE [Donor Number] = 1");
    t.s.Db.exec("UPDATE [Donors] SET [PostCode] = 'AB1 2CD' WHERE [Donor Number] IN (2, 3)");
}

QStringList Outcomes(const ImportPreview &p)
{
    static const char *names[] = {"add donor", "add donation", "add donor and donation", "choose donor", "repeat",
                                  "skipped",   "failing"};
    QStringList out;
    for (const ImportRow &r : p.rows)
        out << QStringLiteral("%1 %2%3").arg(r.line).arg(QString::fromLatin1(names[int(r.action)]),
                                                         r.donor ? QStringLiteral(" #%1").arg(r.donor) : QString());
    return out;
}

qint64 Count(Database &db, const QString &table)
{
    // The table name is pasted into the SQL, so callers pass it bracketed, as "[Donations]".
    return db.scalar("SELECT count(*) FROM " + table).toLongLong();
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void previewSaysWhatEachRowBecomes_data();
    void previewSaysWhatEachRowBecomes();
    void importIsOneRecordWithTaxRepeatsAndUndo();
    void mappingIsFoundByItsHeadings();
    void failingRowsAreSavedToCorrect();
    void killedDuringImport_data();
    void killedDuringImport();
};

// Each case is one row, read either as a bank statement or as a donor list. "why" is the reason
// the preview gives, and it is empty where the row imports as it stands.
void TestImport::previewSaysWhatEachRowBecomes_data()
{
    QTest::addColumn<bool>("bank");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("why");
    // Bank lines: line 5 is the first after the headings on line 4.
    QTest::newRow("bank reference") << true << QStringList{"01/12/2026", "smith a so", "", "£25.00"}
                                    << "5 add donation #1"
                                    << "";
    // Money in the Paid out column marks a debit, which the preview skips rather than fails.
    QTest::newRow("debit") << true << QStringList{"01/12/2026", "ELECTRIC", "40.00", ""} << "5 skipped"
                           << "a debit (money out)";
    QTest::newRow("zero") << true << QStringList{"01/12/2026", "SMITH A SO", "", "0.00"} << "5 skipped"
                          << "no amount";
    // An unmatched payer is not a failure: the row waits for a donor to be chosen and, as the
    // import test shows, stays out of the import until then.
    QTest::newRow("unknown payer") << true << QStringList{"01/12/2026", "J BLOGGS", "", "10.00"} << "5 choose donor"
                                   << "no donor matches: choose one";
    // This date is the day after kToday.
    QTest::newRow("future date") << true << QStringList{"15/12/2026", "SMITH A SO", "", "10.00"} << "5 failing"
                                 << "the date is in the future";
    QTest::newRow("not a date") << true << QStringList{"yesterday", "SMITH A SO", "", "10.00"} << "5 failing"
                                << "\"yesterday\" is not a date";
    QTest::newRow("not an amount") << true << QStringList{"01/12/2026", "SMITH A SO", "", "ten"} << "5 failing"
                                   << "\"ten\" is not an amount";
    // Donor list lines: line 2 is the first.
    QTest::newRow("donor number") << false << QStringList{"2", "", "", "", "", "", "", "2026-11-01", "5.00"}
                                  << "2 add donation #2"
                                  << "";
    // A donor number that matches no donor fails the row instead of asking for a choice.
    QTest::newRow("no such donor number")
        << false << QStringList{"99", "", "", "", "", "", "", "2026-11-01", "5.00"} << "2 failing"
        << "there is no donor number 99";
    // "JONES" and "ab12cd" match donors 2 and 3, stored as "Jones" and "AB1 2CD", so name and
    // postcode are compared without letter case or spaces. With two matches the choice is left to
    // the user.
    QTest::newRow("two by name and postcode")
        << false << QStringList{"", "", "", "JONES", "", "ab12cd", "", "2026-11-01", "5.00"} << "2 choose donor"
        << "2 donors match: choose one, or a new donor";
    // There is no donor number and no donor with this name and postcode, so the row adds a donor,
    // declared from the given date.
    QTest::newRow("new donor with gift") << false
                                         << QStringList{"",        "Dr",         "Eve",        "Evans", "1 High St",
                                                        "CD3 4EF", "01/01/2026", "2026-11-01", "5.00"}
                                         << "2 add donor and donation"
                                         << "";
    QTest::newRow("new donor, bad postcode")
        << false << QStringList{"", "Dr", "Eve", "Evans", "1 High St", "NOT A CODE", "", "2026-11-01", "5.00"}
        << "2 failing"
        << "the postcode \"NOT A CODE\" is not a UK postcode";
    // The surname has 24 characters, 8 past the limit the message names.
    QTest::newRow("new donor, surname too long")
        << false << QStringList{"", "", "", "Featherstonehaugh-Smythe", "", "", "", "2026-11-01", "5.00"} << "2 failing"
        << "the surname is longer than 16 characters";
    QTest::newRow("declaration not a date")
        << false << QStringList{"", "", "", "Evans", "", "", "soon", "2026-11-01", "5.00"} << "2 failing"
        << "the declaration date \"soon\" is not a date";
}

void TestImport::previewSaysWhatEachRowBecomes()
{
    QFETCH(bool, bank);
    QFETCH(QStringList, row);
    QFETCH(QString, outcome);
    QFETCH(QString, why);
    TestSession t(kToday);
    SetUp(t);
    // No file path is given, so the preview has no file to compare with earlier imports.
    const ImportPreview p = bank ? PreviewImport(t.s.Db, Statement({row}), kBank, {}, kToday, "General")
                                 : PreviewImport(t.s.Db, DonorList({row}), kList, {}, kToday, "General");
    QCOMPARE(Outcomes(p), QStringList{outcome});
    QCOMPARE(p.rows[0].why, why);
    QCOMPARE(Count(t.s.Db, "[Donations]"), 0); // a preview writes nothing
}

void TestImport::importIsOneRecordWithTaxRepeatsAndUndo()
{
    TestSession t(kToday);
    SetUp(t);
    // The file's bytes only feed the hash kept with the import record; the rows come from the
    // table below.
    QTemporaryDir dir;
    const QString file = dir.filePath("statement.csv");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the statement's bytes");
    }
    const ImportTable table = Statement({
        {"01/12/2026", "SMITH A SO", "", "25.00"},
        {"02/12/2026", "GAS", "60.00", ""},
        {"03/12/2026", "J BLOGGS", "", "10.00"},
    });
    ImportPreview p = PreviewImport(t.s.Db, table, kBank, file, kToday, "General");
    QCOMPARE(Outcomes(p), (QStringList{"5 add donation #1", "6 skipped", "7 choose donor"}));
    // A row awaiting a donor is left out until one is chosen.
    QVERIFY(!p.rows[2].include);
    ChooseImportDonor(p.rows[2], 3); // Ms Jones, no declaration: no tax
    const ImportDone done = RunImport(t.s.Db, p, QDateTime(kToday, QTime(10, 0)));
    QCOMPARE(done.donations, 2);
    QCOMPARE(done.donors, 0);
    const std::vector<ImportRecord> records = LoadImports(t.s.Db);
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].source, QStringLiteral("Village Bank"));
    QCOMPARE(records[0].donations, 2);
    // The hash is the SHA-256 of the file given to the preview, written as 64 hex characters.
    QCOMPARE(records[0].sha256.size(), 64);
    // A new donor with a declaration, as the donor form stores one: open-ended, and taxed.
    ImportPreview donor = PreviewImport(t.s.Db,
                                        DonorList({{"", "Dr", "Eve", "Evans", "1 High St", "CD3 4EF", "01/01/2026",
                                                    "2026-11-01", "8.00"}}),
                                        kList, {}, kToday, "General");
    RunImport(t.s.Db, donor, QDateTime(kToday, QTime(11, 0)));
    // The new donor's declaration ends at the open-ended date, stored as DateToDb stores it.
    QCOMPARE(t.s.Db.scalar("SELECT [Declaration To] FROM [Donors] WHERE [Surname] = 'Evans'").toString(),
             DateToDb(OpenEndedDate()).toString());
    // 8.00 is held as 80000; at 20% the tax is 80000 × 20 / 80 = 20000.
    QCOMPARE(t.s.Db.scalar("SELECT [Tax Recoverable] FROM [Donations] WHERE [Amount] = 80000").toLongLong(), 20000);
    // The last import is the donor-list one, so undoing it leaves only the statement's two
    // donations.
    UndoImport(t.s.Db, LoadImports(t.s.Db).back().number);
    // 25.00 is 250000, with tax of 250000 × 20 / 80 = 62500. Donor 3 holds no declaration, so the
    // 10.00 gift earns none.
    QCOMPARE(t.s.Db
                 .scalar("SELECT group_concat([Donor Number] || ':' || [Amount] || ':' || [Tax Recoverable]) FROM "
                         "(SELECT * FROM [Donations] ORDER BY [Donation Number])")
                 .toString(),
             QStringLiteral("1:250000:62500,3:100000:0"));

    // The same statement again: its lines are likely repeats, left out unless chosen.
    const ImportPreview again = PreviewImport(t.s.Db, table, kBank, file, kToday, "General");
    QCOMPARE(again.rows[0].action, ImportAction::Repeat);
    QVERIFY(!again.rows[0].include);

    // Undo: refused while a donation is in a claim, then removes exactly the import's rows.
    t.addDonation(50, 1, QDate(2026, 11, 1), "7.00");
    t.s.Db.exec("INSERT INTO [Claims] ([Claim Number], [State]) VALUES (1, 'prepared')");
    // Both of donor 1's donations join the claim, but only the imported one counts against the
    // undo, hence "1 of its donations".
    t.s.Db.exec("UPDATE [Donations] SET [Claim Number] = 1 WHERE [Donor Number] = 1");
    QVERIFY(UndoImportBlocker(t.s.Db, done.number).contains("1 of its donations is in a tax claim"));
    QVERIFY_THROWS_EXCEPTION(QuillError, UndoImport(t.s.Db, done.number));
    // The refused undo deleted nothing: the two imported donations and donation 50 are all still
    // there.
    QCOMPARE(Count(t.s.Db, "[Donations]"), 3);
    // Withdrawing the claim frees its donations, so the undo can go ahead.
    WithdrawClaimRecord(t.s.Db, 1);
    UndoImport(t.s.Db, done.number);
    // Only donation 50, which no import made, remains.
    QCOMPARE(t.s.Db.scalar("SELECT group_concat([Donation Number]) FROM [Donations]").toString(), QStringLiteral("50"));
    // The record is kept and marked undone, and a second undo is refused.
    QCOMPARE(LoadImports(t.s.Db)[0].state, QStringLiteral("undone"));
    QVERIFY(UndoImportBlocker(t.s.Db, done.number).contains("undone already"));
}

void TestImport::mappingIsFoundByItsHeadings()
{
    TestSession t(kToday);
    // The mapping is kept with the headings it was made for, which later lookups compare against.
    SaveImportMapping(t.s.Db, kBank, Statement({}).headings);
    // Another file from the same bank: its headings in other letter case and spacing.
    const auto found = MappingForHeadings(t.s.Db, {"DATE", "Description ", "Paid  out", "paid in"});
    QVERIFY(found);
    QCOMPARE(found->name, kBank.name);
    QCOMPARE(found->columns, kBank.columns);
    // Headings that differ in number and name match no kept mapping.
    QVERIFY(!MappingForHeadings(t.s.Db, {"Date", "Amount"}));
    QCOMPARE(ImportMappingNames(t.s.Db), QStringList{"Village Bank"});
}

void TestImport::failingRowsAreSavedToCorrect()
{
    TestSession t(kToday);
    SetUp(t);
    const ImportTable table = Statement({
        {"01/12/2026", "SMITH A SO", "", "25.00"},
        {"31/02/2026", "SMITH A SO", "", "12.00"},
        {"02/12/2026", "SMITH A SO", "", "ten, or so"},
    });
    const ImportPreview p = PreviewImport(t.s.Db, table, kBank, {}, kToday, "General");
    QTemporaryDir dir;
    const QString path = dir.filePath("to correct.csv");
    // The file gets the table's headings plus a Problem column, and only the failing rows, each
    // with its reason.
    WriteFailingRows(p, table, path);
    // Read back as any file to import: the table's own columns and the problem, the failing rows only.
    ImportFileError error;
    const std::optional<ImportTable> back = ReadImportFile(path, 0, &error);
    QVERIFY2(back, qPrintable(error.text));
    QCOMPARE(back->headings, (QStringList{"Date", "Description", "Paid out", "Paid in", "Problem"}));
    QCOMPARE(back->rows.size(), size_t(2));
    // The comma in "ten, or so" survives the round trip, so the written file quotes such cells.
    QCOMPARE(back->rows[0], (QStringList{"31/02/2026", "SMITH A SO", "", "12.00", "\"31/02/2026\" is not a date"}));
    QCOMPARE(back->rows[1],
             (QStringList{"02/12/2026", "SMITH A SO", "", "ten, or so", "\"ten, or so\" is not an amount"}));
}

void TestImport::killedDuringImport_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("kept");
    // Both points fall inside the import, and in both the database must be left exactly as SetUp
    // made it.
    QTest::newRow("half the rows written") << "import-half-written" << false;
    QTest::newRow("before the commit") << "import-before-commit" << false;
}

void TestImport::killedDuringImport()
{
    QFETCH(QString, point);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath("run.mdb");
    {
        TestSession t(kToday);
        SetUp(t);
        // The database is closed before copying so the copy holds it complete.
        t.s.Db.close();
        QVERIFY(QFile::copy(t.s.DatabasePath, path));
    }
    QProcessEnvironment job;
    // Setting this makes the child run main's importing branch on the copy.
    job.insert("QUILL_IMPORT_CHILD", path);
    // The child runs until the named kill point ends it, and its output must show that it got
    // there.
    const ChildRun child = KillHarness(job).killedAt(point);
    QVERIFY2(child.output.contains("kill point " + point), qPrintable(child.output));
    QVERIFY(child.killed);
    Database db;
    db.open(path);
    // With nothing kept, the counts are those SetUp made: no donations, 3 donors, and no import
    // records or rows. Had the import been kept, there would be 100 donations and 3 + 100 donors.
    QCOMPARE(Count(db, "[Donations]"), kept ? 100 : 0);
    QCOMPARE(Count(db, "[Donors]"), kept ? 103 : 3);
    QCOMPARE(Count(db, "[Imports]"), kept ? 1 : 0);
    QCOMPARE(Count(db, "[Import Rows]"), kept ? 200 : 0);
}

int main(int argc, char **argv)
{
    // One program serves as the test and, when this variable names a database, as the child that
    // imports into it.
    const QString child = qEnvironmentVariable("QUILL_IMPORT_CHILD");
    QCoreApplication app(argc, argv);
    if (!child.isEmpty()) {
        // The child: 100 new donors with a gift each, imported; its kill point ends it part-way.
        Database db;
        db.open(child);
        std::vector<QStringList> rows;
        // The 100 rows have distinct surnames and no number or postcode, so each is a new donor
        // with one gift; they are dated a day apart.
        for (int i = 0; i < 100; ++i)
            rows.push_back({"", "", "", QStringLiteral("Donor%1").arg(i), "", "", "",
                            QDate(2026, 6, 1).addDays(i).toString(Qt::ISODate), "5.00"});
        const ImportPreview p = PreviewImport(db, DonorList(rows), kList, {}, kToday, "General");
        std::printf("ready\n");
        // Flushing sends "ready" to the parent before the import starts, even if the child is
        // killed during it.
        std::fflush(stdout);
        RunImport(db, p, QDateTime(kToday, QTime(10, 0)));
        // This is printed only if no kill point ended the import.
        std::printf("finished\n");
        return 0;
    }
    TestImport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_import.moc"
