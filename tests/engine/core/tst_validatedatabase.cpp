// The start-up check: files in the shapes of older versions are brought up to date with the
// right messages, a current file is left exactly as it was, and a file that is not a usable
// register is refused before anything is written to it.
#include "tests/support/Files.h"
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "engine/core/Schema.h"
#include "engine/core/TaxRules.h"
#include "engine/core/ValidateDatabase.h"
#include <QFile>
#include <QTest>

using namespace quill;
using quill::test::TestSession;

namespace {

const QString kOld = QStringLiteral("Warning - you have an old database");
const QString kUpdated = QStringLiteral("Database updated to Version 2.0.0");

// The file's bytes, read with the connection closed (a second handle on an open SQLite file
// would drop its locks).
QByteArray fileHash(TestSession &t)
{
    t.s.Db.close();
    const QByteArray h = quill::test::FileHash(t.s.DatabasePath);
    t.s.Db.open(t.s.DatabasePath, Database::Mode::ReadWrite, false);
    return h;
}

QStringList indexNames(Database &db)
{
    QStringList names;
    QSqlQuery q = db.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite%' "
                          "ORDER BY name");
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QStringList schemaIndexNames()
{
    QStringList names;
    for (const Schema::IndexDef &i : Schema::Indexes())
        names << i.name;
    names.sort();
    return names;
}

QStringList column(Database &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out;
}

void addDonation(Database &db, int number, const QString &isoDate, const QVariant &fund = QStringLiteral("General"),
                 const QVariant &tax = 0)
{
    db.exec("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Fund], [Amount], "
            "[Tax Recoverable]) VALUES (?, 1, ?, ?, 100000, ?)",
            {number, isoDate.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(isoDate), fund, tax});
}

// An older [Donors] / [Donations] without the fields version 2 added. The stored queries are
// dropped first (a column a view names cannot be dropped) and put back as they were.
void dropUpgradeFields(Database &db)
{
    db.exec("DROP VIEW [Selected Donations]");
    db.exec("DROP VIEW [Donors and Donations]");
    // Nor did they have the indexes that name those fields.
    for (const Schema::IndexDef &i : Schema::Indexes())
        if (i.columns.contains("One Off?") || i.columns.contains("Tax Year"))
            db.exec("DROP INDEX " + Database::Quote(i.name));
    db.exec("ALTER TABLE [Donors] DROP COLUMN [One Off?]");
    db.exec("ALTER TABLE [Donations] DROP COLUMN [Tax Year]");
    Schema::CreateDonorsAndDonationsQuery(db);
    Schema::CreateSelectedDonationsQuery(db);
}

} // namespace

class TestValidateDatabase : public QObject {
    Q_OBJECT
private slots:
    void currentFileIsLeftAlone();
    void fundsMadeFromDonations();
    void missingTablesAndQueriesAreCreated_data();
    void missingTablesAndQueriesAreCreated();
    void topUpTablesAddedAndRowsKept_data();
    void topUpTablesAddedAndRowsKept();
    void upgradeAddsOneOffAndTaxYear();
    void outsideUkAddedAsNoAndNothingElseChanges();
    void taxYearAgreesWithTaxYearEnd();
    void addressWidths_data();
    void addressWidths();
    void missingValuesAreRepaired();
    void missingIndexesAreAdded();
    void namesCompareWithoutCase();
    void secondStartChangesNothing();
    void unusableFileIsRefusedUnchanged_data();
    void unusableFileIsRefusedUnchanged();
};

void TestValidateDatabase::currentFileIsLeftAlone()
{
    TestSession t;
    t.addDonor(1, "Smith", "Ann", "Mrs", true, QDate(2001, 1, 1));
    addDonation(t.s.Db, 1, "2004-06-10");
    const QByteArray before = fileHash(t);
    CheckDatabase(t.s);
    QCOMPARE(fileHash(t), before);
    QVERIFY(t.prompter.shown().isEmpty());
    QCOMPARE(t.s.AddressLine1Width, qint16(32));
    QCOMPARE(t.s.TownWidth, qint16(32));
}

void TestValidateDatabase::fundsMadeFromDonations()
{
    TestSession t;
    Database &db = t.s.Db;
    db.exec("DROP TABLE [Funds]");
    addDonation(db, 1, "2004-06-10", "general");
    addDonation(db, 2, "2004-06-11", "Roof");
    addDonation(db, 3, "2004-06-12", "General");
    addDonation(db, 4, "2004-06-13", QVariant(QMetaType(QMetaType::QString)));
    addDonation(db, 5, "2004-06-14", "");
    addDonation(db, 6, "2004-06-15", "ROOF");
    CheckDatabase(t.s);
    QVERIFY(t.prompter.done());
    // Each name once, in the spelling met first; no fund from a donation that names none.
    QCOMPARE(column(db, "SELECT [Fund Name] FROM [Funds] ORDER BY rowid"), QStringList({"general", "Roof"}));
    // The table is the real one: its unique index refuses a second "GENERAL".
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('GENERAL')"));
}

void TestValidateDatabase::missingTablesAndQueriesAreCreated_data()
{
    QTest::addColumn<QStringList>("drop");
    QTest::newRow("no [Small Donations]") << QStringList{"DROP TABLE [Small Donations]"};
    QTest::newRow("no [Selected Donations]") << QStringList{"DROP VIEW [Selected Donations]"};
    QTest::newRow("no [Donors and Donations]") << QStringList{"DROP VIEW [Donors and Donations]"};
    QTest::newRow("neither query") << QStringList{"DROP VIEW [Selected Donations]", "DROP VIEW [Donors and Donations]"};
}

void TestValidateDatabase::missingTablesAndQueriesAreCreated()
{
    QFETCH(QStringList, drop);
    TestSession t;
    Database &db = t.s.Db;
    t.addDonor(1, "Jones", "Bryn", "Mr");
    t.addDonor(2, "Evans", "Cerys", "Ms");
    addDonation(db, 1, "2004-06-10", "Roof");
    for (const QString &sql : drop)
        db.exec(sql);
    CheckDatabase(t.s);
    QVERIFY(t.prompter.done());
    QVERIFY(t.prompter.shown().isEmpty());

    QStringList names;
    for (const FieldInfo &f : db.fields("Small Donations"))
        names << f.name;
    QStringList expected;
    for (const FieldDef &f : Schema::SmallDonationsFields())
        expected << f.name;
    QCOMPARE(names, expected);
    QCOMPARE(db.scalar("SELECT count(*) FROM [Small Donations]").toInt(), 0);
    // The selection reads through the join: the donation with its donor.
    QSqlQuery q = db.exec("SELECT [Donor Number], [Surname], [Fund] FROM [Selected Donations]");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toString(), QString("Jones"));
    QCOMPARE(q.value(2).toString(), QString("Roof"));
    QVERIFY(!q.next());
}

void TestValidateDatabase::topUpTablesAddedAndRowsKept_data()
{
    QTest::addColumn<QStringList>("missing");
    const QStringList all{"Collections", "Community Buildings", "Connected Charities", "Claim Top-ups"};
    QTest::newRow("a file from before top-ups") << all;
    QTest::newRow("only one of them missing") << QStringList{"Connected Charities"};
}

void TestValidateDatabase::topUpTablesAddedAndRowsKept()
{
    QFETCH(QStringList, missing);
    TestSession t;
    Database &db = t.s.Db;
    t.addDonor(1, "Jones", "Bryn", "Mr");
    addDonation(db, 1, "2004-06-10", "Roof");
    db.exec("INSERT INTO [Collections] ([Collection Number], [Date], [Tax Year], [Amount], [Kind], [Claimed?]) "
            "VALUES (1, '2024-09-01', 2025, 300000, 'cash', 0)");
    for (const QString &table : missing)
        db.exec("DROP TABLE " + Database::Quote(table));

    CheckDatabase(t.s);
    QVERIFY(t.prompter.shown().isEmpty());
    for (const auto &[table, fields] :
         {std::pair{QStringLiteral("Collections"), Schema::CollectionsFields()},
          std::pair{QStringLiteral("Community Buildings"), Schema::CommunityBuildingsFields()},
          std::pair{QStringLiteral("Connected Charities"), Schema::ConnectedCharitiesFields()},
          std::pair{QStringLiteral("Claim Top-ups"), Schema::ClaimTopUpsFields()}}) {
        QStringList names, expected;
        for (const FieldInfo &f : db.fields(table))
            names << f.name;
        for (const FieldDef &f : fields)
            expected << f.name;
        QCOMPARE(names, expected);
    }
    // What was there stays: the donation, and the collection when its table was not missing.
    QCOMPARE(db.scalar("SELECT count(*) FROM [Donations]").toInt(), 1);
    QCOMPARE(db.scalar("SELECT count(*) FROM [Collections]").toInt(), missing.contains("Collections") ? 0 : 1);
    QVERIFY(indexNames(db).contains("Collections by tax year"));
    QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));
}

void TestValidateDatabase::upgradeAddsOneOffAndTaxYear()
{
    TestSession t;
    Database &db = t.s.Db;
    t.addDonor(1, "Smith");
    t.addDonor(2, "Brown");
    addDonation(db, 1, "2004-06-10");
    addDonation(db, 2, "2004-04-05");
    addDonation(db, 3, "2004-04-06");
    addDonation(db, 4, "");
    dropUpgradeFields(db);

    t.prompter.expect(kUpdated, Prompter::Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::None);
    CheckDatabase(t.s);
    QVERIFY(t.prompter.done());

    QCOMPARE(column(db, "SELECT [One Off?] FROM [Donors] ORDER BY [Donor Number]"), QStringList({"0", "0"}));
    const auto taxYear = db.field("Donations", "Tax Year");
    QVERIFY(taxYear);
    QCOMPARE(int(taxYear->type), int(FieldType::Single));
    QSqlQuery q = db.exec("SELECT [Tax Year] FROM [Donations] ORDER BY [Donation Number]");
    const QVariantList expected{2005, 2004, 2005, QVariant()};
    for (const QVariant &e : expected) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).isNull(), e.isNull());
        if (!e.isNull())
            QCOMPARE(q.value(0).toDouble(), e.toDouble());
    }
    // Every index is there, those on the new fields too.
    QCOMPARE(indexNames(db), schemaIndexNames());
    // The upgraded file is usable through the queries, new fields included.
    QCOMPARE(db.scalar("SELECT [Tax Year] FROM [Selected Donations] WHERE [Donation Number] = 1").toInt(), 2005);
}

void TestValidateDatabase::outsideUkAddedAsNoAndNothingElseChanges()
{
    // A file of the version before donors could be marked as living abroad: its join lists
    // the donor fields it had, one by one.
    TestSession t;
    Database &db = t.s.Db;
    t.addDonor(1, "Smith", "Ann", "Mrs", true, QDate(2001, 1, 1));
    t.addDonor(2, "Brown");
    addDonation(db, 1, "2004-06-10");
    db.exec("DROP VIEW [Selected Donations]");
    db.exec("DROP VIEW [Donors and Donations]");
    db.exec("ALTER TABLE [Donors] DROP COLUMN [Outside UK?]");
    db.exec("CREATE VIEW [Donors and Donations] AS SELECT [Donors].[Donor Number] AS [Donor Number], [Surname], "
            "[Amount] FROM [Donors] INNER JOIN [Donations] ON [Donors].[Donor Number] = [Donations].[Donor Number]");
    Schema::CreateSelectedDonationsQuery(db);
    const QStringList donorsBefore =
        column(db, "SELECT quote([Donor Number]) || quote([Title]) || quote([Surname]) || "
                   "quote([First Names]) || quote([Declaration?]) || quote([Declaration To]) "
                   "FROM [Donors] ORDER BY 1");
    const QStringList donationsBefore =
        column(db, "SELECT quote([Donation Number]) || quote([Amount]) || quote([Date]) "
                   "FROM [Donations] ORDER BY 1");
    const QStringList indexesBefore = indexNames(db);

    CheckDatabase(t.s);
    // Nothing to tell: the file works as before and the field only waits to be filled in.
    QVERIFY(t.prompter.shown().isEmpty());
    const auto field = db.field("Donors", "Outside UK?");
    QVERIFY(field);
    QCOMPARE(int(field->type), int(FieldType::YesNo));
    QCOMPARE(column(db, "SELECT [Outside UK?] FROM [Donors] ORDER BY [Donor Number]"), QStringList({"0", "0"}));
    QCOMPARE(column(db, "SELECT quote([Donor Number]) || quote([Title]) || quote([Surname]) || quote([First Names]) || "
                        "quote([Declaration?]) || quote([Declaration To]) FROM [Donors] ORDER BY 1"),
             donorsBefore);
    QCOMPARE(column(db,
                    "SELECT quote([Donation Number]) || quote([Amount]) || quote([Date]) FROM [Donations] ORDER BY 1"),
             donationsBefore);
    QCOMPARE(indexNames(db), indexesBefore);
    // The join is the current one: every donor field, the new one too, through the selection.
    QCOMPARE(column(db, "SELECT [Outside UK?] || ' ' || [Fund] FROM [Selected Donations]"), QStringList{"0 General"});
    // A donor added later without naming the field reads No as well.
    t.addDonor(3, "Green");
    QCOMPARE(column(db, "SELECT [Outside UK?] FROM [Donors] WHERE [Donor Number] = 3"), QStringList{"0"});

    // The next start finds nothing to do.
    const QByteArray afterFirst = fileHash(t);
    CheckDatabase(t.s);
    QCOMPARE(fileHash(t), afterFirst);
}

void TestValidateDatabase::taxYearAgreesWithTaxYearEnd()
{
    // Every day from before the scheme began to well after, leap days and every 5/6 April
    // included: the stored year is the year of TaxYearEnd.
    TestSession t;
    Database &db = t.s.Db;
    dropUpgradeFields(db);
    const QDate first(1998, 1, 1), last(2031, 12, 31);
    {
        Transaction tr(db);
        int n = 0;
        for (QDate d = first; d <= last; d = d.addDays(1))
            addDonation(db, ++n, d.toString(Qt::ISODate));
        tr.commit();
    }
    t.prompter.expect(kUpdated);
    CheckDatabase(t.s);
    QVERIFY(t.prompter.done());
    QSqlQuery q = db.exec("SELECT [Date], [Tax Year] FROM [Donations] ORDER BY [Donation Number]");
    int rows = 0;
    while (q.next()) {
        const QDate d = DateFromDb(q.value(0));
        if (q.value(1).toInt() != TaxYearOf(d))
            QFAIL(qPrintable(QStringLiteral("%1: tax year %2, expected %3")
                                 .arg(d.toString(Qt::ISODate))
                                 .arg(q.value(1).toInt())
                                 .arg(TaxYearOf(d))));
        ++rows;
    }
    QCOMPARE(rows, int(first.daysTo(last)) + 1);
}

void TestValidateDatabase::addressWidths_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<bool>("warned");
    QTest::newRow("current") << QList<int>{32, 32, 32, 32} << false;
    QTest::newRow("all 30") << QList<int>{30, 30, 30, 30} << true;
    QTest::newRow("town only") << QList<int>{32, 32, 32, 20} << true;
    QTest::newRow("wider") << QList<int>{40, 32, 32, 32} << true;
}

void TestValidateDatabase::addressWidths()
{
    QFETCH(QList<int>, widths);
    QFETCH(bool, warned);
    TestSession t;
    Database &db = t.s.Db;
    std::vector<FieldDef> fields = Schema::DonorsFields();
    const QStringList address{"Address Line 1", "Address Line 2", "Address Line 3", "Town or County"};
    for (FieldDef &f : fields)
        if (const int i = address.indexOf(f.name); i >= 0)
            f.width = widths[i];
    db.exec("DROP TABLE [Donors]");
    db.createTable("Donors", fields);

    if (warned)
        t.prompter.expect(kOld, Prompter::Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::None);
    CheckDatabase(t.s);
    QVERIFY(t.prompter.done());
    // The program goes on with the widths found.
    QCOMPARE(QList<int>({t.s.AddressLine1Width, t.s.AddressLine2Width, t.s.AddressLine3Width, t.s.TownWidth}), widths);
}

void TestValidateDatabase::missingValuesAreRepaired()
{
    TestSession t;
    Database &db = t.s.Db;
    t.addDonor(1, "NoDeclaration"); // no end date
    t.addDonor(2, "Continuing", {}, {}, true, QDate(2001, 5, 1), QDate(2004, 1, 31));
    db.exec("INSERT INTO [Donors] ([Donor Number], [Surname], [Declaration?], [Declaration From]) "
            "VALUES (3, 'OldContinuing', -1, '2001-05-01')"); // declared, no end date
    addDonation(db, 1, "2004-06-10", "General", QVariant(QMetaType(QMetaType::LongLong)));
    addDonation(db, 2, "2004-06-11", "General", 282100);

    RepairMissingValues(db);
    QCOMPARE(column(db, "SELECT [Declaration To] FROM [Donors] ORDER BY [Donor Number]"),
             QStringList({"2199-12-31", "2004-01-31", "2199-12-31"}));
    QCOMPARE(column(db, "SELECT [Tax Recoverable] FROM [Donations] ORDER BY [Donation Number]"),
             QStringList({"0", "282100"}));

    // At start-up the same repair runs, silently, and finds nothing more to do.
    const QByteArray before = fileHash(t);
    CheckDatabase(t.s);
    QVERIFY(t.prompter.shown().isEmpty());
    QCOMPARE(fileHash(t), before);
}

void TestValidateDatabase::missingIndexesAreAdded()
{
    // A file of an earlier version, with none of today's indexes, whose funds already break
    // the rule of unique names: start-up adds every index it can and goes on without the one
    // the rows would break.
    TestSession t;
    Database &db = t.s.Db;
    for (const QString &name : indexNames(db))
        db.exec("DROP INDEX " + Database::Quote(name));
    db.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof'), ('ROOF')");
    t.addDonor(1, "Smith");
    addDonation(db, 1, "2004-06-10");

    CheckDatabase(t.s);
    QVERIFY(t.prompter.shown().isEmpty());
    QStringList expected = schemaIndexNames();
    expected.removeOne("Funds by name");
    QCOMPARE(indexNames(db), expected);
    // The indexes are whole: they hold the rows that were there before them.
    QCOMPARE(db.scalar("SELECT count(*) FROM [Donations] INDEXED BY [Unclaimed donations by date] "
                       "WHERE [Claimed?] = 0 AND [Date] > '2000-01-01'")
                 .toInt(),
             1);
    QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));

    // The next start has nothing to add and writes nothing.
    const QByteArray before = fileHash(t);
    CheckDatabase(t.s);
    QCOMPARE(fileHash(t), before);
}

void TestValidateDatabase::namesCompareWithoutCase()
{
    // Tables, queries and fields spelt in other cases are the same names: nothing is created
    // again, no field added twice, the widths are read.
    TestSession t;
    Database &db = t.s.Db;
    db.exec("DROP VIEW [Selected Donations]");
    db.exec("DROP VIEW [Donors and Donations]");
    db.exec("ALTER TABLE [Funds] RENAME TO [FUNDS_]");
    db.exec("ALTER TABLE [FUNDS_] RENAME TO [FUNDS]");
    db.exec("ALTER TABLE [Small Donations] RENAME TO [small_]");
    db.exec("ALTER TABLE [small_] RENAME TO [small donations]");
    db.exec("ALTER TABLE [Donors] RENAME COLUMN [One Off?] TO [ONE OFF?]");
    db.exec("ALTER TABLE [Donors] RENAME COLUMN [Address Line 1] TO [address line 1]");
    db.exec("ALTER TABLE [Donations] RENAME COLUMN [Tax Year] TO [tax year]");
    db.exec("CREATE VIEW [donors and donations] AS SELECT * FROM [Donors]");
    db.exec("CREATE VIEW [SELECTED DONATIONS] AS SELECT * FROM [donors and donations]");
    const QByteArray before = fileHash(t);
    CheckDatabase(t.s);
    QVERIFY(t.prompter.shown().isEmpty());
    QCOMPARE(fileHash(t), before);
    QCOMPARE(t.s.AddressLine1Width, qint16(32));
}

void TestValidateDatabase::secondStartChangesNothing()
{
    // An old file with everything to do: the first start upgrades it, the second finds
    // nothing to change and says nothing.
    TestSession t;
    Database &db = t.s.Db;
    t.addDonor(1, "Smith");
    addDonation(db, 1, "2004-06-10", "Roof", QVariant(QMetaType(QMetaType::LongLong)));
    dropUpgradeFields(db);
    db.exec("DROP VIEW [Selected Donations]");
    db.exec("DROP TABLE [Funds]");
    db.exec("DROP TABLE [Small Donations]");

    t.prompter.expect(kUpdated);
    CheckDatabase(t.s);
    QVERIFY(t.prompter.done());

    const QByteArray afterFirst = fileHash(t);
    CheckDatabase(t.s);
    QCOMPARE(t.prompter.shown(), QStringList{kUpdated});
    QCOMPARE(fileHash(t), afterFirst);
    QCOMPARE(column(db, "SELECT [Fund Name] FROM [Funds]"), QStringList{"Roof"});
}

void TestValidateDatabase::unusableFileIsRefusedUnchanged_data()
{
    QTest::addColumn<QStringList>("damage");
    QTest::newRow("no [Donors]") << QStringList{"DROP TABLE [Donors]"};
    QTest::newRow("no [Donations]") << QStringList{"DROP TABLE [Donations]"};
    QTest::newRow("[Donors] without [Town or County]")
        << QStringList{"DROP VIEW [Selected Donations]", "DROP VIEW [Donors and Donations]",
                       "ALTER TABLE [Donors] DROP COLUMN [Town or County]"};
    // Everything else an old file may lack is also missing, so a step that wrote before the
    // refusal would show in the bytes.
    for (auto *row : {"no [Donors], nothing else either", "no [Donations], nothing else either"}) {
        const QString table = QString(row).contains("Donors]") ? "Donors" : "Donations";
        QTest::newRow(row) << QStringList{"DROP VIEW [Selected Donations]", "DROP VIEW [Donors and Donations]",
                                          "DROP TABLE [Funds]", "DROP TABLE [Small Donations]",
                                          QString("DROP TABLE [%1]").arg(table)};
    }
}

void TestValidateDatabase::unusableFileIsRefusedUnchanged()
{
    QFETCH(QStringList, damage);
    TestSession t;
    for (const QString &sql : damage)
        t.s.Db.exec(sql);
    const QByteArray before = fileHash(t);
    try {
        CheckDatabase(t.s);
        QFAIL("an unusable file was accepted");
    } catch (const OpenError &e) {
        QCOMPARE(int(e.kind()), int(OpenError::Kind::Foreign));
        QVERIFY2(e.message().contains("has not been changed"), qPrintable(e.message()));
        QVERIFY2(e.message().contains(t.s.DatabasePath), qPrintable(e.message()));
    }
    QVERIFY(t.prompter.shown().isEmpty());
    QCOMPARE(fileHash(t), before);
}

QTEST_GUILESS_MAIN(TestValidateDatabase)
#include "tst_validatedatabase.moc"
