// The full check of a file offered for restore: it must find every fault SQLite's own
// integrity_check finds, in SQLite's words, and on the program's own files it must get there by
// reading each index once rather than by SQLite's search per row.
#include "tests/support/TestSession.h"
#include "engine/admin/FullCheck.h"
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sqlite3.h>

using namespace quill;
using quill::DatabaseFiles::FullCheck;
using quill::test::TestSession;

namespace {

// A raw connection for setting up files as no program of ours would write them.
class Raw {
public:
    explicit Raw(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Raw() { sqlite3_close(m_db); }
    void exec(const QString &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), err);
    }
    QStringList rows(const QString &sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            out << QStringLiteral("(error) ") + QString::fromUtf8(sqlite3_errmsg(m_db));
            return out;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        if (rc != SQLITE_DONE)
            out << QStringLiteral("(error) ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// A register from the template with what makes indexes hard to compare: names differing only
// in case and trailing spaces, empty fields, amounts stored as whole and as fractional numbers,
// claimed and unclaimed donations, donors with and without a declaration end.
void MakeMixedRegister(const QString &path)
{
    QVERIFY(QFile::copy(TestSession::templatePath(), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Raw db(path);
    db.exec(QStringLiteral("BEGIN"));
    const QStringList surnames{QStringLiteral("smith"), QStringLiteral("Smith"), QStringLiteral("SMITH "),
                               QStringLiteral("Ab"),    QStringLiteral("aB"),    QStringLiteral("b"),
                               QStringLiteral("Zoë"),   QStringLiteral("zoe"),   QString()};
    for (int d = 1; d <= 400; ++d) {
        const QString surname = surnames[d % surnames.size()];
        db.exec(QStringLiteral("INSERT INTO [Donors] ([Donor Number], [Surname], [First Names], [PostCode], "
                               "[Declaration To]) VALUES (%1, %2, %3, %4, %5)")
                    .arg(d)
                    .arg(surname.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + surname + QLatin1Char('\''))
                    .arg(d % 7 == 0 ? QStringLiteral("NULL") : QStringLiteral("'F%1'").arg(d % 13))
                    .arg(d % 5 == 0 ? QStringLiteral("NULL") : QStringLiteral("'AB%1 2CD'").arg(d % 17))
                    .arg(d % 3 == 0 ? QStringLiteral("NULL") : QStringLiteral("'2199-12-31'")));
    }
    for (int n = 1; n <= 3000; ++n)
        db.exec(
            QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Tax Year], [Fund], "
                           "[Amount], [Tax Recoverable], [Claimed?]) VALUES (%1, %2, '20%3-0%4-1%5', %6, '%7', %8, "
                           "%9, %10)")
                .arg(n)
                .arg(1 + n % 400)
                .arg(10 + n % 9)
                .arg(1 + n % 9)
                .arg(n % 10)
                .arg(2010 + n % 9)
                .arg(n % 3 ? QStringLiteral("General") : QStringLiteral("general"))
                .arg(n % 11 == 0 ? QStringLiteral("1250.5") : QString::number(100 * (n % 50)))
                .arg(n % 6 == 0 ? QStringLiteral("NULL") : QString::number(25 * (n % 50)))
                .arg(n % 4 == 0 ? 1 : 0));
    for (const char *fund : {"Roof", "Bells", "Organ"})
        db.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('%1')").arg(QLatin1String(fund)));
    db.exec(QStringLiteral("COMMIT"));
}

// SQLite's own verdict on the whole file: "ok", or what it found (an error counts as found).
QStringList SqliteFindings(const QString &path)
{
    return Raw(path).rows(QStringLiteral("PRAGMA integrity_check(100)"));
}

// Rewrites an index's definition in place, as a damaged or tampered file could hold it: the
// entries stay as they were written for the old one.
void Redefine(const QString &path, const QString &index, const QString &sql)
{
    Raw db(path);
    db.exec(QStringLiteral("PRAGMA writable_schema=ON"));
    db.exec(QStringLiteral("UPDATE sqlite_master SET sql = '%1' WHERE name = '%2'")
                .arg(QString(sql).replace(QLatin1Char('\''), QStringLiteral("''")), index));
}

} // namespace

class TestFullCheck : public QObject {
    Q_OBJECT
private slots:
    void soundRegisterIsReadNotSearched();
    void indexFaultsFoundAsSqliteFindsThem_data();
    void indexFaultsFoundAsSqliteFindsThem();
    void changedBytesFoundAsSqliteFindsThem();
};

// The program's own schema, with every kind of value it can hold, is checked entirely by
// reading: no table is left to SQLite's slow search (which would take seconds on a large file).
void TestFullCheck::soundRegisterIsReadNotSearched()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sound.mdb"));
    MakeMixedRegister(path);
    QCOMPARE(SqliteFindings(path), QStringList{QStringLiteral("ok")});
    const auto result = FullCheck(path);
    QCOMPARE(result.findings, QStringList{QStringLiteral("ok")});
    QCOMPARE(result.checkedBySqlite, QStringList());
}

void TestFullCheck::indexFaultsFoundAsSqliteFindsThem_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    // Entries of other fields than the definition names.
    QTest::newRow("other fields")
        << QStringLiteral("Donations by donor")
        << QStringLiteral("CREATE INDEX \"Donations by donor\" ON \"Donations\" (\"Tax Year\", \"Date\")")
        << QStringLiteral("Donations");
    // A full index said to hold only unclaimed donations: read as the program reads a partial
    // index, its extra entries must still be counted.
    QTest::newRow("extra entries, filter on a later field")
        << QStringLiteral("Donations by date")
        << QStringLiteral(
               "CREATE INDEX \"Donations by date\" ON \"Donations\" (\"Date\", \"Amount\", \"Tax Recoverable\") "
               "WHERE \"Claimed?\" = 0")
        << QStringLiteral("Donations");
    // The same with the filter on the first field, where SQLite reads only the matching range.
    QTest::newRow("extra entries, filter on the first field")
        << QStringLiteral("Donors by postcode")
        << QStringLiteral("CREATE INDEX \"Donors by postcode\" ON \"Donors\" (\"PostCode\") WHERE \"PostCode\" IS NULL")
        << QStringLiteral("Donors");
    // Entries in rising order under a definition that says falling: the same entries, so only
    // their order shows the fault.
    QTest::newRow("out of order") << QStringLiteral("Donations by donor")
                                  << QStringLiteral(
                                         "CREATE INDEX \"Donations by donor\" ON \"Donations\" (\"Donor Number\" "
                                         "DESC, \"Date\")")
                                  << QStringLiteral("Donations");
    // Keys held more than once in an index said to be unique.
    QTest::newRow("repeated key") << QStringLiteral("Donors by postcode")
                                  << QStringLiteral(
                                         "CREATE UNIQUE INDEX \"Donors by postcode\" ON \"Donors\" (\"PostCode\")")
                                  << QStringLiteral("Donors");
    // A partial index missing the entries of a wider filter.
    QTest::newRow("missing entries") << QStringLiteral("Unclaimed donations by date")
                                     << QStringLiteral("CREATE INDEX \"Unclaimed donations by date\" ON \"Donations\" "
                                                       "(\"Date\", \"Donor Number\", \"Amount\", \"Tax Recoverable\", "
                                                       "\"Claimed?\") WHERE \"Claimed?\" <> 2")
                                     << QStringLiteral("Donations");
}

// Faults of an index that only a full check shows (every page is sound): each is found, the
// findings are SQLite's own words about the table, and only that table took SQLite's search.
void TestFullCheck::indexFaultsFoundAsSqliteFindsThem()
{
    QFETCH(QString, index);
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("faulty.mdb"));
    MakeMixedRegister(path);
    Redefine(path, index, sql);
    QCOMPARE(Raw(path).rows(QStringLiteral("PRAGMA quick_check")), QStringList{QStringLiteral("ok")});
    const QStringList sqlite = SqliteFindings(path);
    QVERIFY2(sqlite != QStringList{QStringLiteral("ok")}, "the fault should be one SQLite's check finds");

    const auto result = FullCheck(path);
    QVERIFY(!result.findings.isEmpty());
    QVERIFY(result.findings != QStringList{QStringLiteral("ok")});
    for (const QString &finding : result.findings)
        QVERIFY2(sqlite.contains(finding), qPrintable(finding));
    QCOMPARE(result.checkedBySqlite, QStringList{table});
}

// Bytes changed at random in the pages of tables and indexes, as a failing disk or memory stick
// might: whenever SQLite's check finds something wrong, so does ours (and the reverse).
void TestFullCheck::changedBytesFoundAsSqliteFindsThem()
{
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("sound.mdb"));
    MakeMixedRegister(sound);
    QList<int> pages;
    for (const QString &p : Raw(sound).rows(QStringLiteral("SELECT pageno FROM dbstat WHERE name IN ('Donations', "
                                                           "'Donors') OR name IN (SELECT name FROM sqlite_master WHERE "
                                                           "type = 'index')")))
        pages << p.toInt();
    const int pageSize = Raw(sound).rows(QStringLiteral("PRAGMA page_size")).value(0).toInt();
    QVERIFY(pages.size() > 20);

    QRandomGenerator random(20261214);
    int foundBySqlite = 0;
    const QString path = dir.filePath(QStringLiteral("changed.mdb"));
    for (int round = 0; round < 150; ++round) {
        QFile::remove(path);
        QVERIFY(QFile::copy(sound, path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const int page = pages[random.bounded(pages.size())];
            // Mostly within the cells (values and record headers), now and then the page header.
            const int at = random.bounded(8) == 0 ? random.bounded(12) : random.bounded(100, pageSize);
            QVERIFY(f.seek(qint64(page - 1) * pageSize + at));
            char byte = 0;
            QVERIFY(f.getChar(&byte));
            QVERIFY(f.seek(qint64(page - 1) * pageSize + at));
            QVERIFY(f.putChar(char(byte ^ (1 << random.bounded(8)))));
        }
        const bool sqliteOk = SqliteFindings(path) == QStringList{QStringLiteral("ok")};
        bool oursOk = false;
        try {
            oursOk = FullCheck(path).findings == QStringList{QStringLiteral("ok")};
        } catch (const std::exception &) {
            oursOk = false;
        }
        QVERIFY2(oursOk == sqliteOk, qPrintable(QStringLiteral("round %1: SQLite %2, ours %3")
                                                    .arg(round)
                                                    .arg(sqliteOk ? "ok" : "damaged", oursOk ? "ok" : "damaged")));
        foundBySqlite += sqliteOk ? 0 : 1;
    }
    // The changes must have made damage worth comparing, not only in unused space.
    QVERIFY2(foundBySqlite >= 30, qPrintable(QString::number(foundBySqlite)));
}

QTEST_GUILESS_MAIN(TestFullCheck)
#include "tst_fullcheck.moc"
