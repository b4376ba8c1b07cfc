// The sample register: repeatable, and every stored figure follows the tax rules.
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "tools/sampledata/SampleData.h"
#include "engine/core/TaxRules.h"
#include <QCryptographicHash>
#include <QSqlRecord>
#include <QTest>

using namespace quill;
using quill::test::TestSession;

namespace {
// Every table's rows, sorted by their first column, are fed value by value into SHA-256 with a '|'
// after each value. Two registers hash alike only if they hold the same text in the same order.
QByteArray contentHash(Database &db)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &table : db.tables()) {
        // ORDER BY 1 keeps the hash independent of the order in which the database happens to
        // return rows.
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(Database::Quote(table)));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                h.addData(q.value(i).toString().toUtf8() + '|');
    }
    return h.result();
}
} // namespace

class TestSampleData : public QObject {
    Q_OBJECT
private slots:
    void repeatable();
    void followsTheRules();
};

void TestSampleData::repeatable()
{
    SampleOptions o;
    o.donors = 150;
    o.donations = 1500;
    o.today = QDate(2026, 12, 14);
    TestSession a, b, c;
    // Registers a and b get identical options, including the default seed, so equal hashes show
    // that the output depends only on the options. Register c differs only by seed 2.
    GenerateSampleData(a.s.Db, o);
    GenerateSampleData(b.s.Db, o);
    o.seed = 2;
    GenerateSampleData(c.s.Db, o);
    QCOMPARE(contentHash(a.s.Db), contentHash(b.s.Db));
    QVERIFY(contentHash(a.s.Db) != contentHash(c.s.Db));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, GenerateSampleData(a.s.Db, o)); // never over a register
}

void TestSampleData::followsTheRules()
{
    SampleOptions o;
    o.donors = 300;
    o.donations = 4000;
    o.today = QDate(2026, 12, 14);
    TestSession t;
    GenerateSampleData(t.s.Db, o);
    Database &db = t.s.Db;
    // The row counts match exactly what was asked for, and the two tax years checked carry their
    // expected rates.
    QCOMPARE(db.scalar("SELECT count(*) FROM [Donors]").toInt(), 300);
    QCOMPARE(db.scalar("SELECT count(*) FROM [Donations]").toInt(), 4000);
    QCOMPARE(db.scalar("SELECT [Tax Rate] FROM [Tax Rates] WHERE [Year Ended]=2008").toInt(), 22);
    QCOMPARE(db.scalar("SELECT [Tax Rate] FROM [Tax Rates] WHERE [Year Ended]=2009").toInt(), 20);

    // Every donation's tax and tax year are what the engine's rules give.
    QSqlQuery q = db.exec("SELECT [Donor Number],[Date],[Amount],[Tax Recoverable],[Tax Year],[Fund],[Claimed?],"
                          "[Date Claimed],[Donation Number] FROM [Donations]");
    int covered = 0, claimed = 0;
    while (q.next()) {
        const QDate d = DateFromDb(q.value(1));
        QVERIFY(d >= SchemeStart() && d <= o.today);
        // The stored tax is recomputed from donor, date and amount through the engine's own call,
        // so any drift between the generator and the engine fails here.
        const Money tax =
            TaxForDonation(db, q.value(0).toInt(), d, Money::fromDb(q.value(2), "Donations", q.value(8), "Amount"));
        QCOMPARE(Money::fromDb(q.value(3), "Donations", q.value(8), "Tax Recoverable"), tax);
        QCOMPARE(q.value(4).toInt(), TaxYearOf(d));
        // 16 characters is the fund width, the same cut AddDonation applies.
        QVERIFY(q.value(5).toString().size() <= 16);
        covered += tax.isZero() ? 0 : 1;
        if (IsYes(q.value(6))) {
            ++claimed;
            QVERIFY(DeclarationValid(db, q.value(0).toInt(), d));
            // A claimed donation needs a declaration valid on its date and a claim date after the
            // end of its tax year.
            QVERIFY(DateFromDb(q.value(7)) > TaxYearEnd(d));
        }
    }
    // These lower bounds make sure the loop above checked enough covered and claimed rows for its
    // checks to mean something.
    QVERIFY(covered > 1000);
    QVERIFY(claimed > 500);
    // A mix of declarations, accents and apostrophes, and plans and aggregated gifts.
    QVERIFY(db.scalar("SELECT count(*) FROM [Donors] WHERE [One Off?]").toInt() > 10);
    QVERIFY(db.scalar("SELECT count(*) FROM [Donors] WHERE NOT [One Off?] AND NOT [Declaration?]").toInt() > 30);
    // In an SQL literal '' stands for one apostrophe, so this counts surnames that contain one.
    QVERIFY(db.scalar("SELECT count(*) FROM [Donors] WHERE [Surname] LIKE '%''%'").toInt() > 0);
    QVERIFY(db.scalar("SELECT count(*) FROM [Regular Donations]").toInt() > 0);
    QVERIFY(db.scalar("SELECT count(*) FROM [Small Donations]").toInt() > 0);
    // Every name fits its column.
    QCOMPARE(db.scalar("SELECT count(*) FROM [Donors] WHERE length([Surname])>16 OR length([First Names])>32 "
                       "OR length([PostCode])>10")
                 .toInt(),
             0);
    // So do the aggregated donations' details, which the claim schedule takes up to 35 characters.
    QCOMPARE(db.scalar("SELECT count(*) FROM [Small Donations] WHERE length([Details])>35").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestSampleData)
#include "tst_sampledata.moc"
