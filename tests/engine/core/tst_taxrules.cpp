// Tax years, rates, declaration cover, the tax on an amount, numbering and AddDonation.
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "engine/core/TaxRules.h"
#include "engine/donors/Donors.h"
#include "engine/donations/Donations.h"
#include "engine/core/Numbering.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;
using Answer = Prompter::Answer;

class TestTaxRules : public QObject {
    Q_OBJECT
private slots:
    void taxYearEnd_data();
    void taxYearEnd();
    void taxRateForDate_data();
    void taxRateForDate();
    void declarationValid_data();
    void declarationValid();
    void taxRecoverable_data();
    void taxRecoverable();
    void numbering();
    void numbersDoNotWrap();
    void addDonationStoresTheRow();
    void addDonationWarnsWhenNoRate();
};

void TestTaxRules::taxYearEnd_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("end");
    // A tax year ends on 5 April. A date on or before it belongs to the year ending that day, and
    // a later date belongs to the year ending the next April. Dates before the scheme all map to
    // the earliest end, as the "far past" row shows.
    QTest::newRow("before the scheme") << QDate(2000, 1, 1) << QDate(2000, 4, 5);
    QTest::newRow("5 April 2000") << QDate(2000, 4, 5) << QDate(2000, 4, 5);
    QTest::newRow("6 April 2000") << QDate(2000, 4, 6) << QDate(2001, 4, 5);
    QTest::newRow("5 April 2001") << QDate(2001, 4, 5) << QDate(2001, 4, 5);
    QTest::newRow("6 April 2001") << QDate(2001, 4, 6) << QDate(2002, 4, 5);
    QTest::newRow("10 June 2004") << QDate(2004, 6, 10) << QDate(2005, 4, 5);
    QTest::newRow("31 December") << QDate(2004, 12, 31) << QDate(2005, 4, 5);
    QTest::newRow("far past") << QDate(1990, 6, 1) << QDate(2000, 4, 5);
}

void TestTaxRules::taxYearEnd()
{
    QFETCH(QDate, date);
    QFETCH(QDate, end);
    QCOMPARE(TaxYearEnd(date), end);
}

void TestTaxRules::taxRateForDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("rate");
    QTest::newRow("5 April 2000") << QDate(2000, 4, 5) << 0;
    // The rate is looked up by the year in which the date's tax year ends, so a date just after 5
    // April reads the next year's row.
    QTest::newRow("6 April 2000 reads 2001") << QDate(2000, 4, 6) << 22;
    QTest::newRow("5 April 2005 reads 2005") << QDate(2005, 4, 5) << 23;
    // A year with no stored rate gives 0; an earlier year's rate is not carried forward.
    QTest::newRow("6 April 2005 reads 2006") << QDate(2005, 4, 6) << 0; // none stored
    QTest::newRow("2009") << QDate(2008, 12, 1) << 20;
}

void TestTaxRules::taxRateForDate()
{
    QFETCH(QDate, date);
    QFETCH(int, rate);
    TestSession t;
    t.setRate(2001, 22);
    t.setRate(2005, 23);
    t.setRate(2009, 20);
    QCOMPARE(int(TaxRateForDate(t.s.Db, date)), rate);
}

void TestTaxRules::declarationValid_data()
{
    QTest::addColumn<int>("donor");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("valid");
    // 1: continuing 1 May 2004 - 31 Mar 2006; 2: open-ended from 1 May 2004 (no end stored);
    // 3: one-off; 4: neither; 5: continuing without a start date.
    QTest::newRow("first day") << 1 << QDate(2004, 5, 1) << true;
    QTest::newRow("day before") << 1 << QDate(2004, 4, 30) << false;
    QTest::newRow("last day") << 1 << QDate(2006, 3, 31) << true;
    QTest::newRow("day after") << 1 << QDate(2006, 4, 1) << false;
    // With no end date stored, the declaration keeps covering dates however late.
    QTest::newRow("no end date") << 2 << QDate(2150, 1, 1) << true;
    QTest::newRow("one-off any date") << 3 << QDate(2001, 1, 1) << true;
    QTest::newRow("no declaration") << 4 << QDate(2005, 1, 1) << false;
    QTest::newRow("no start date") << 5 << QDate(2005, 1, 1) << false;
    QTest::newRow("no such donor") << 99 << QDate(2005, 1, 1) << false;
}

void TestTaxRules::declarationValid()
{
    QFETCH(int, donor);
    QFETCH(QDate, date);
    QFETCH(bool, valid);
    TestSession t;
    t.addDonor(1, "Ames", {}, {}, true, QDate(2004, 5, 1), QDate(2006, 3, 31));
    t.addDonor(2, "Bell", {}, {}, true, QDate(2004, 5, 1));
    // Donor 2's end date is cleared by hand, so its declaration has no end at all.
    t.s.Db.exec("UPDATE [Donors] SET [Declaration To] = NULL WHERE [Donor Number] = 2");
    // Donor 3 is one-off, which covers any date, with no declaration dates at all.
    t.addDonor(3, "Cole", {}, {}, false, {}, {}, true);
    t.addDonor(4, "Dunn");
    // Donor 5 has a continuing declaration with a null start date, and the row below expects it to
    // cover no date.
    t.addDonor(5, "Eyre", {}, {}, true, QDate());
    QCOMPARE(DeclarationValid(t.s.Db, donor, date), valid);
}

void TestTaxRules::taxRecoverable_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("tax");
    // The tax is the gross-up amount × rate / (100 − rate). For example, 10.00 at 22 gives 10 × 22
    // / 78 = 2.8205…, which rounds to 2.82.
    QTest::newRow("10.00 at 22") << "10.00" << 22 << "2.82";
    QTest::newRow("100.00 at 22") << "100.00" << 22 << "28.21";
    QTest::newRow("100.00 at 20") << "100.00" << 20 << "25.00";
    // Exact halves round to even: 0.10 at 20 is 0.025 and goes down to 0.02, while 0.30 at 20 is
    // 0.075 and goes up to 0.08.
    QTest::newRow("0.10 at 20, half to even down") << "0.10" << 20 << "0.02";
    QTest::newRow("0.30 at 20, half to even up") << "0.30" << 20 << "0.08";
    QTest::newRow("any amount at 0") << "1234.56" << 0 << "0.00";
    // A rate of 100, where 100 − rate is zero, and a negative rate both give 0.00.
    QTest::newRow("rate 100 has no gross-up") << "50.00" << 100 << "0.00";
    QTest::newRow("negative rate") << "50.00" << -5 << "0.00";
    // 1,000,000.00 × 22 / 78 = 282,051.282…, so large sums keep every penny, and format() adds
    // thousands separators.
    QTest::newRow("large amount exact") << "1,000,000.00" << 22 << "282,051.28";
    // Money::parse accepts four decimals. 0.0125 at 20 is 0.003125, which rounds to 0.00.
    QTest::newRow("four decimals") << "0.0125" << 20 << "0.00";
}

void TestTaxRules::taxRecoverable()
{
    QFETCH(QString, amount);
    QFETCH(int, rate);
    QFETCH(QString, tax);
    QCOMPARE(TaxRecoverable(*Money::parse(amount), rate).format(), tax);
}

void TestTaxRules::numbering()
{
    TestSession t;
    // With empty tables, the first number of each kind is 1.
    QCOMPARE(NextDonorNumber(t.s.Db), 1);
    QCOMPARE(NextDonationNumber(t.s.Db), 1);
    t.addDonor(1, "A");
    t.addDonor(2, "B");
    t.addDonor(7, "C");
    // Numbering continues from the largest number in use, so the gap between 2 and 7 is not
    // reused.
    QCOMPARE(NextDonorNumber(t.s.Db), 8);
    t.s.Db.exec("INSERT INTO [Donations] ([Donation Number],[Donor Number]) VALUES (41, 1)");
    QCOMPARE(NextDonationNumber(t.s.Db), 42);
}

void TestTaxRules::numbersDoNotWrap()
{
    TestSession t;
    t.addDonor(2147483647, "Last");
    QVERIFY_THROWS_EXCEPTION(NumberingError, NextDonorNumber(t.s.Db));
    try {
        NextDonorNumber(t.s.Db);
    } catch (const NumberingError &e) {
        // The message names the largest number in use and tells the user that nothing was stored.
        QCOMPARE(e.message(), QString("Quillmere cannot give a number to a new donor: the largest donor number in "
                                      "use is 2147483647, the highest number it can store. Nothing was stored."));
    }
    // One below the limit still gives the limit.
    t.s.Db.exec("INSERT INTO [Donations] ([Donation Number],[Donor Number]) VALUES (2147483646, 2147483647)");
    // NextDonationNumber may hand out the largest value itself; only going past it throws.
    QCOMPARE(NextDonationNumber(t.s.Db), 2147483647);
    t.s.Db.exec("UPDATE [Donations] SET [Donation Number] = 2147483647");
    // AddDonation stops before it warns (a one-off donor with no rate would warn) or stores.
    t.s.Db.exec("UPDATE [Donors] SET [One Off?] = -1");
    // Donation numbers are now at their limit, so AddDonation must throw NumberingError. The
    // checks after it show that no row was added and no prompt was shown.
    QVERIFY_THROWS_EXCEPTION(NumberingError, AddDonation(t.s, "2147483647", "12/06/2004", "", "General", "10.00"));
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations]").toInt(), 1);
    QVERIFY(t.prompter.done());
}

void TestTaxRules::addDonationStoresTheRow()
{
    TestSession t;
    t.setRate(2005, 22);
    // Donor 12's declaration starts before the donation date, so the donation is covered; donor 13
    // has no declaration.
    t.addDonor(12, "Smith", "John", "Mr", true, QDate(2004, 5, 1));
    t.addDonor(13, "Jones");
    const qint32 n = AddDonation(t.s, "12", "12/06/2004", "CHQ 123456789", "Bell Restoration Fund", "100.00");
    QCOMPARE(n, 1);
    QSqlQuery q = t.s.Db.exec("SELECT [Donor Number],[Date],[Tax Year],[Reference],[Fund],[Amount],[Tax Recoverable],"
                              "[Claimed?],[Acknowledged?],[Date Claimed] FROM [Donations]");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 12);
    QCOMPARE(DateFromDb(q.value(1)), QDate(2004, 6, 12));
    // A June date falls in the tax year that ends the following April, which is the year the rate
    // was set for.
    QCOMPARE(q.value(2).toInt(), 2005);
    QCOMPARE(q.value(3).toString(), QString("CHQ 12345678"));     // 12 characters
    QCOMPARE(q.value(4).toString(), QString("Bell Restoration")); // 16 characters
    QCOMPARE(Money::fromDb(q.value(5), "Donations", 1, "Amount").format(), QString("100.00"));
    // This is the gross-up at 22 on 100.00, the same as in taxRecoverable.
    QCOMPARE(Money::fromDb(q.value(6), "Donations", 1, "Tax Recoverable").format(), QString("28.21"));
    // A new donation starts unclaimed and unacknowledged, with no claim date.
    QCOMPARE(q.value(7).toInt(), 0);
    QCOMPARE(q.value(8).toInt(), 0);
    QVERIFY(q.value(9).isNull());
    // Not covered: tax 0, and no warning even though there is no rate for 2006.
    AddDonation(t.s, "13", "1/7/2005", "", "General", "5");
    QCOMPARE(t.s.Db.scalar("SELECT [Tax Recoverable] FROM [Donations] WHERE [Donation Number]=2").toInt(), 0);
    QVERIFY(t.prompter.done());
}

void TestTaxRules::addDonationWarnsWhenNoRate()
{
    TestSession t;
    t.addDonor(1, "Smith", {}, {}, false, {}, {}, true); // one-off: always covered
    // The warning is expected because no rate is stored at all and the one-off donor makes the
    // donation covered.
    t.prompter.expect("Warning - no tax rate set for this date", Answer::Ok, Prompter::Buttons::Ok,
                      Prompter::Icon::None, QString());
    AddDonation(t.s, "1", "12/06/2004", "", "General", "10.00");
    QVERIFY(t.prompter.done());
    // Stored all the same, with no tax.
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations] WHERE [Tax Recoverable] = 0").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestTaxRules)
#include "tst_taxrules.moc"
