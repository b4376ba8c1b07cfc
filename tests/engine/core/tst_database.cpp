// The database layer: opening refuses what it cannot use and never writes to it; the
// template holds the schema; the catalogue, transactions and errors behave.
#include "tests/support/Files.h"
#include "tests/support/TestSession.h"
#include "engine/core/Database.h"
#include "engine/core/Schema.h"
#include "engine/core/Settings.h"
#include "engine/admin/Funds.h"
#include "engine/donors/FindDonors.h"
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using quill::test::TestSession;

using quill::test::FileHash;
using quill::test::WriteFile;

// The slots open files through Database directly or through a TestSession built from the template.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void refusesWhatItCannotUse_data();
    void refusesWhatItCannotUse();
    void neverCreatesAMissingFile();
    void readOnlyOpenAndPragmas();
    void templateHoldsTheSchema();
    void fieldWidths_data();
    void fieldWidths();
    void viewReadsDonorNumber();
    void catalogue();
    void transactionsNestAndRollBack();
    void errorsSpeakPlainlyWithDetailsApart_data();
    void errorsSpeakPlainlyWithDetailsApart();
    void textComparesWithoutCase();
    void accentedLettersCompareWithoutCase();
    void loneSurrogatesAreStoredAsReplacementCharacters_data();
    void loneSurrogatesAreStoredAsReplacementCharacters();
};

// Each kind names a way of building a bad file below; the expected OpenError kind is held as an
// int in the data table.
void TestDatabase::refusesWhatItCannotUse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    QTest::newRow("text file") << "text" << int(OpenError::Kind::NotDatabase);
    QTest::newRow("empty file") << "empty" << int(OpenError::Kind::NotDatabase);
    QTest::newRow("old Windows version") << "jet" << int(OpenError::Kind::OldWindowsVersion);
    QTest::newRow("another program's database") << "foreign" << int(OpenError::Kind::Foreign);
    QTest::newRow("cut short") << "short" << int(OpenError::Kind::Damaged);
    QTest::newRow("damaged pages") << "damaged" << int(OpenError::Kind::Damaged);
    QTest::newRow("written by a newer version") << "newer" << int(OpenError::Kind::NewerVersion);
}

// After every refusal, the file's hash must be unchanged and no journal file may be left, so
// opening neither writes to the file nor leaves anything beside it.
void TestDatabase::refusesWhatItCannotUse()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbook.mdb");
    if (kind == "text") {
        WriteFile(path, "Donor,Amount\r\nSmith,10.00\r\n");
    } else if (kind == "empty") {
        WriteFile(path, "");
    } else if (kind == "jet") {
        // A zero-filled page that starts with the header text of the old format.
        QByteArray jet(4096, '\0');
        jet.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
        WriteFile(path, jet);
    } else if (kind == "foreign") {
        // A real SQLite database made through Database::create, but with none of this program's
        // tables.
        Database other;
        other.create(path);
        other.exec("PRAGMA journal_mode=WAL"); // even a pragma would change this file
        other.exec("CREATE TABLE recipes (name TEXT)");
        other.close();
    } else if (kind == "short") {
        // Only the first 60 bytes of the template, fewer than a whole SQLite file header.
        QFile t(TestSession::templatePath());
        QVERIFY(t.open(QIODevice::ReadOnly));
        WriteFile(path, t.read(60));
    } else if (kind == "damaged") {
        QFile t(TestSession::templatePath());
        QVERIFY(t.open(QIODevice::ReadOnly));
        // Everything from byte 100 up to 4096 is overwritten with one fixed byte value.
        QByteArray bytes = t.readAll();
        // Keep the header, wreck the schema page.
        for (int i = 100; i < 4096 && i < bytes.size(); ++i)
            bytes[i] = char(0xA5);
        WriteFile(path, bytes);
    } else if (kind == "newer") {
        // The copy is made writable so that the raw connection below can raise user_version and
        // add a column.
        QVERIFY(QFile::copy(TestSession::templatePath(), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            // A raw Qt connection under its own name bypasses Database, so the version can be set
            // one above kSchemaVersion.
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "newer");
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY(q.exec(QString("PRAGMA user_version=%1").arg(Database::kSchemaVersion + 1)));
            q.exec("ALTER TABLE [Donors] ADD COLUMN [Email] VARCHAR(64)");
            raw.close();
        }
        // Removed only after the scope above has ended, so no QSqlDatabase handle is still alive
        // when the connection is removed.
        QSqlDatabase::removeDatabase("newer");
    }
    const QByteArray before = FileHash(path);
    Database db;
    try {
        db.open(path);
        QFAIL("the file was opened");
    } catch (const OpenError &e) {
        QCOMPARE(int(e.kind()), expected);
        // The message must name the file that was refused.
        QVERIFY2(e.message().contains(QFileInfo(path).fileName()), qPrintable(e.message()));
    }
    QVERIFY(!db.isOpen());
    QCOMPARE(FileHash(path), before);
    QVERIFY(!QFile::exists(path + "-journal"));
}

// A missing path is reported as Missing and is never created as an empty database.
void TestDatabase::neverCreatesAMissingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbook.mdb");
    Database db;
    try {
        db.open(path);
        QFAIL("a missing file was opened");
    } catch (const OpenError &e) {
        QCOMPARE(e.kind(), OpenError::Kind::Missing);
        QVERIFY(e.message().contains("does not exist"));
    }
    QVERIFY(!QFile::exists(path));
}

// The session's connection uses the delete journal, full sync, no foreign-key enforcement and the
// program's application id; a read-only open still reads but throws DbError on any write.
void TestDatabase::readOnlyOpenAndPragmas()
{
    TestSession t;
    QCOMPARE(t.s.Db.scalar("PRAGMA journal_mode").toString(), QString("delete"));
    QCOMPARE(t.s.Db.scalar("PRAGMA synchronous").toInt(), 2); // FULL
    QCOMPARE(t.s.Db.scalar("PRAGMA foreign_keys").toInt(), 0);
    QCOMPARE(t.s.Db.applicationId(), Database::kApplicationId);

    Database ro;
    ro.open(t.s.DatabasePath, Database::Mode::ReadOnly);
    QCOMPARE(ro.scalar("SELECT count(*) FROM [Funds]").toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, ro.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof')"));
}

// The template must have exactly these 18 tables and 2 views, one General fund, no parameters or
// tax rates, and the current schema version.
void TestDatabase::templateHoldsTheSchema()
{
    Database db;
    db.open(TestSession::templatePath(), Database::Mode::ReadOnly);
    QStringList tables = db.tables();
    tables.sort();
    QCOMPARE(tables, QStringList({"Claim Files", "Claim Messages", "Claim Submissions", "Claim Top-ups", "Claims",
                                  "Collections", "Community Buildings", "Connected Charities", "Donations", "Donors",
                                  "Funds", "Import Mappings", "Import Rows", "Imports", "Parameters",
                                  "Regular Donations", "Small Donations", "Tax Rates"}));
    QStringList views = db.views();
    views.sort();
    QCOMPARE(views, QStringList({"Donors and Donations", "Selected Donations"}));
    // One fund; no settings or rates that a rebuild could let override the user's own.
    QCOMPARE(db.scalar("SELECT group_concat([Fund Name]) FROM [Funds]").toString(), QString("General"));
    QCOMPARE(db.scalar("SELECT count(*) FROM [Parameters]").toInt(), 0);
    QCOMPARE(db.scalar("SELECT count(*) FROM [Tax Rates]").toInt(), 0);
    QCOMPARE(db.userVersion(), Database::kSchemaVersion);
}

// Text fields carry a width; every other type reports 0. The "other case" row shows that field
// lookup ignores case.
void TestDatabase::fieldWidths_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    using T = FieldType;
    QTest::newRow("surname") << "Donors"
                             << "Surname" << int(T::Text) << 16;
    QTest::newRow("first names") << "Donors"
                                 << "First Names" << int(T::Text) << 32;
    QTest::newRow("address, other case") << "Donors"
                                         << "Address line 1" << int(T::Text) << 32;
    QTest::newRow("town") << "Donors"
                          << "Town or County" << int(T::Text) << 32;
    QTest::newRow("one off") << "Donors"
                             << "One Off?" << int(T::YesNo) << 0;
    QTest::newRow("declaration to") << "Donors"
                                    << "Declaration to" << int(T::Date) << 0;
    QTest::newRow("reference") << "Donations"
                               << "Reference" << int(T::Text) << 12;
    QTest::newRow("fund") << "Donations"
                          << "Fund" << int(T::Text) << 16;
    QTest::newRow("amount") << "Donations"
                            << "Amount" << int(T::Currency) << 0;
    QTest::newRow("tax year") << "Donations"
                              << "Tax Year" << int(T::Integer) << 0;
    QTest::newRow("fund name") << "Funds"
                               << "Fund Name" << int(T::Text) << 32;
    QTest::newRow("details") << "Small Donations"
                             << "Details" << int(T::Text) << 35;
    QTest::newRow("rd reference") << "Regular Donations"
                                  << "RD Reference" << int(T::Long) << 0;
}

void TestDatabase::fieldWidths()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, type);
    QFETCH(int, width);
    Database db;
    db.open(TestSession::templatePath(), Database::Mode::ReadOnly);
    // field() returns an optional, so an unknown name fails here rather than crashing below.
    const auto f = db.field(table, field);
    QVERIFY(f.has_value());
    QCOMPARE(int(f->type), type);
    QCOMPARE(f->width, width);
}

void TestDatabase::viewReadsDonorNumber()
{
    TestSession t;
    t.addDonor(7, "Smith", "John", "Mr");
    // The raw integer amount passes through the view unchanged.
    t.s.Db.exec(
        "INSERT INTO [Donations] ([Donation Number],[Donor Number],[Date],[Amount]) VALUES (1,7,'2004-06-12',1000000)");
    QSqlQuery q = t.s.Db.exec("SELECT * FROM [Donors and Donations]");
    QVERIFY(q.next());
    QCOMPARE(q.value("Donor Number").toInt(), 7);
    QCOMPARE(q.value("Surname").toString(), QString("Smith"));
    QCOMPARE(q.value("Amount").toLongLong(), 1000000LL);
    // With no selection condition set by this test, Selected Donations returns the same donation.
    QSqlQuery sel = t.s.Db.exec("SELECT [Donor Number], [Donation Number] FROM [Selected Donations]");
    QVERIFY(sel.next());
    QCOMPARE(sel.value(0).toInt(), 7);
}

// Table and view names are matched without case, SQLite's own sqlite_ tables are hidden, and a
// YesNo field added later reads 0 in a row inserted without it.
void TestDatabase::catalogue()
{
    TestSession t;
    Database &db = t.s.Db;
    QVERIFY(db.hasTable("donors"));
    QVERIFY(db.hasView("selected donations"));
    QVERIFY(!db.tables().join(',').contains("sqlite_"));
    db.createTable("Extra", {{"Name", FieldType::Text, 20}, {"When", FieldType::Date}});
    db.addField("Extra", {"Done?", FieldType::YesNo});
    db.exec("INSERT INTO [Extra] ([Name]) VALUES ('x')");
    QCOMPARE(db.scalar("SELECT [Done?] FROM [Extra]").toInt(), 0); // never without a value
    QCOMPARE(db.field("extra", "NAME")->width, 20);
    // Replacing the same view twice proves that an existing view is replaced and not refused.
    db.createOrReplaceView("Selected Donations", "SELECT * FROM [Donors and Donations] WHERE 0");
    db.createOrReplaceView("Selected Donations", "SELECT * FROM [Donors and Donations] WHERE 1");
    QVERIFY(db.scalar("SELECT sql FROM sqlite_master WHERE name='Selected Donations'").toString().endsWith("WHERE 1"));
}

// Dropping the inner Transaction without commit undoes only the Organ insert; the outer commit
// keeps Roof beside the template's General. Then t2 is dropped without commit, so the delete is
// rolled back and both funds remain.
void TestDatabase::transactionsNestAndRollBack()
{
    TestSession t;
    Database &db = t.s.Db;
    {
        Transaction outer(db);
        db.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('Roof')");
        {
            Transaction inner(db);
            db.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('Organ')");
            // dropped without commit: only the inner work is undone
        }
        outer.commit();
    }
    QCOMPARE(db.scalar("SELECT group_concat([Fund Name]) FROM (SELECT [Fund Name] FROM [Funds] ORDER BY 1)").toString(),
             QString("General,Roof"));
    {
        Transaction t2(db);
        db.exec("DELETE FROM [Funds]");
    }
    QCOMPARE(db.scalar("SELECT count(*) FROM [Funds]").toInt(), 2);
}

// said must appear in the text shown to the user, and driver in the engine's own message kept for
// the details.
void TestDatabase::errorsSpeakPlainlyWithDetailsApart_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("said");   // a part of what the user reads
    QTest::addColumn<QString>("driver"); // a part of the engine's words, kept for the details
    QTest::newRow("a statement the engine refuses") << "statement"
                                                    << "unexpected problem"
                                                    << "no such column";
    QTest::newRow("a full disk") << "full"
                                 << "not enough space on the disk"
                                 << "full";
    QTest::newRow("another program writing") << "busy"
                                             << "in use by another program"
                                             << "locked";
}

void TestDatabase::errorsSpeakPlainlyWithDetailsApart()
{
    QFETCH(QString, cause);
    QFETCH(QString, said);
    QFETCH(QString, driver);
    TestSession t;
    Database other;
    QString sql = "INSERT INTO [Funds] ([Fund Name]) VALUES (?)";
    if (cause == "statement") {
        sql = "SELECT [No Such Field] FROM [Donors]";
    } else if (cause == "full") {
        // The file may grow no further than it is.
        t.s.Db.exec("CREATE TABLE [Filler] ([Text] TEXT)");
        // Caps the file at its current page count, so the inserts of 4,000-character text below
        // soon fail for lack of space.
        t.s.Db.exec(QString("PRAGMA max_page_count=%1").arg(t.s.Db.scalar("PRAGMA page_count").toInt()));
        sql = "INSERT INTO [Filler] ([Text]) VALUES (?)";
    } else if (cause == "busy") {
        // A second connection takes an exclusive lock, and busy_timeout 0 makes the session's
        // write fail at once instead of waiting.
        other.open(t.s.DatabasePath);
        other.exec("BEGIN EXCLUSIVE");
        t.s.Db.exec("PRAGMA busy_timeout=0");
    }
    try {
        // Up to 1,000 inserts, alternating x and y text, to fill the capped file; the other two
        // causes fail on the first statement.
        for (int i = 0; i < 1000; ++i)
            t.s.Db.exec(sql, sql.contains('?') ? QVariantList{QString(4000, QChar('x' + i % 2))} : QVariantList{});
        QFAIL("no error");
    } catch (const DbError &e) {
        QVERIFY2(e.userText().contains(said), qPrintable(e.userText()));
        // No statement and none of the engine's words in what the user reads...
        QVERIFY2(!e.userText().contains(e.sql()), qPrintable(e.userText()));
        QVERIFY2(!e.userText().contains(e.driverMessage()), qPrintable(e.userText()));
        QVERIFY2(!e.userText().contains("SQL") && !e.userText().contains("SELECT"), qPrintable(e.userText()));
        // ...all of them in the details.
        QVERIFY2(e.driverMessage().contains(driver), qPrintable(e.driverMessage()));
        QVERIFY(e.details().contains(e.sql()));
        QVERIFY(e.details().contains(e.driverMessage()));
    }
    // Releases the exclusive lock that the busy case left open.
    if (other.isOpen())
        other.exec("ROLLBACK");
}

// = and DISTINCT ignore case, so smith and Smith match SMITH and count as one surname beside
// SMITHSON.
void TestDatabase::textComparesWithoutCase()
{
    TestSession t;
    t.addDonor(1, "smith");
    t.addDonor(2, "Smith");
    t.addDonor(3, "SMITHSON");
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donors] WHERE [Surname] = 'SMITH'").toInt(), 2);
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM (SELECT DISTINCT [Surname] FROM [Donors])").toInt(), 2);
    // A null postcode is not matched by "anything"; the empty text is.
    t.s.Db.exec("UPDATE [Donors] SET [PostCode] = NULL WHERE [Donor Number] = 1");
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donors] WHERE [PostCode] LIKE '%'").toInt(), 2);
}

// SQLite folds only A-Z; names of funds and settings, and the duplicate-donor test, fold every
// letter, through a function of our connection that the stored schema never names.
void TestDatabase::accentedLettersCompareWithoutCase()
{
    // LookupFund finds a fund whatever its case, accented letters included, and returns the stored
    // spelling; it does not strip accents.
    TestSession t;
    Database &db = t.s.Db;
    db.exec("INSERT INTO [Funds] ([Fund Name]) VALUES ('Café Roof'), ('Zoë''s Fund')");
    QCOMPARE(LookupFund(db, "CAFÉ ROOF").value_or("none"), "Café Roof");
    QCOMPARE(LookupFund(db, "ZOË'S FUND").value_or("none"), "Zoë's Fund");
    QCOMPARE(LookupFund(db, "Cafe Roof").value_or("none"), "none"); // case only, not accents

    // Two names that differ only in case share one Parameters row, and the later value, 2, is the
    // one kept.
    SetParameter(db, "Ärger Setting", "1");
    SetParameter(db, "ärger setting", "2");
    QCOMPARE(db.scalar("SELECT count(*) FROM [Parameters] WHERE [Value] IN ('1', '2')").toInt(), 1);
    QCOMPARE(GetParameter(db, "ÄRGER SETTING"), "2");

    t.addDonor(7, "Østergaard");
    db.exec("UPDATE [Donors] SET [PostCode] = 'LS1 1AA' WHERE [Donor Number] = 7");
    // The surname is matched without case, the postcode by its start, and the donor number is
    // returned.
    QCOMPARE(FindDonors(db, "ØSTERGAARD", "ls1"), 7);

    // casefold passes NULL through as NULL.
    QVERIFY(db.scalar("SELECT casefold(NULL)").isNull());
    QCOMPARE(db.scalar("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%casefold%'").toInt(), 0);
}

// A high half followed directly by a low half forms a valid pair and is kept, which is why the
// second high half in the fourth row survives.
void TestDatabase::loneSurrogatesAreStoredAsReplacementCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    const QChar high(0xD800), low(0xDC01), fffd(QChar::ReplacementCharacter);
    QTest::newRow("a high half, a letter, a low half") << QString(high) + u'x' + low << QString(fffd) + u'x' + fffd;
    QTest::newRow("a high half at the end") << QStringLiteral("Zo") + high << QStringLiteral("Zo") + fffd;
    QTest::newRow("the halves the wrong way round") << QString(low) + high << QString(fffd) + fffd;
    QTest::newRow("two high halves, then a low one") << QString(high) + high + low << QString(fffd) + high + low;
    QTest::newRow("a whole pair is kept") << QStringLiteral("Zo\U0001F600e") << QStringLiteral("Zo\U0001F600e");
}

// Typed text with half of a surrogate pair on its own: each half becomes U+FFFD, the letters
// around it are kept, and what is stored is UTF-8 that any reader takes.
void TestDatabase::loneSurrogatesAreStoredAsReplacementCharacters()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TestSession t;
    Database &db = t.s.Db;
    // Writes through SetParameter and reads back, then reads the raw bytes with hex() to check
    // that the stored form is exactly the UTF-8 of the expected text.
    SetParameter(db, QStringLiteral("Charity name"), typed);
    QCOMPARE(GetParameter(db, QStringLiteral("Charity name")), stored);
    const QByteArray bytes = QByteArray::fromHex(
        db.scalar("SELECT hex([Value]) FROM [Parameters] WHERE [Name] = 'Charity name'").toByteArray());
    QCOMPARE(bytes, stored.toUtf8());
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
