// Tax rates and the re-pricing of a year, tax status and claim periods, and the claim's
// selection, lines and totals.
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimLines.h"
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/TaxRates.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/Settings.h"
#include "engine/core/TaxRules.h"
#include <QRandomGenerator>
#include <QTest>

using namespace quill;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Reads one row's Tax Recoverable by Donation Number and returns it formatted. The table name is
// pasted into the SQL, so callers pass it already bracketed, e.g. "[Donations]".
QString taxOf(TestSession &t, const QString &table, int number)
{
    return Money::fromDb(t.s.Db.scalar("SELECT [Tax Recoverable] FROM " + table + " WHERE [Donation Number] = ?",
                                       {number}),
                         table, number, QStringLiteral("Tax Recoverable"))
        .format();
}

// Joins the periods as "d MMM yyyy - d MMM yyyy" items separated by "; ", the form in which
// claimPeriods_data writes its expected lists.
QString describe(const ClaimPeriods &p)
{
    QStringList parts;
    for (int i = 0; i < p.PeriodCount(); ++i)
        parts << p.PeriodStart[i].toString("d MMM yyyy") + " - " + p.PeriodEnd[i].toString("d MMM yyyy");
    return parts.join("; ");
}

} // namespace

class TestClaims : public QObject {
    Q_OBJECT
private slots:
    void rateList();
    void rateForYearBox_data();
    void rateForYearBox();
    void saveRateRefuses_data();
    void saveRateRefuses();
    void saveRateAsksBeforeOverwriting();
    void recalculateYearTax();
    void setBasedTaxMatchesTheRule();

    void claimPeriods_data();
    void claimPeriods();
    void buildAsksForStatusFirst();
    void saveTaxStatus();

    void selectionBoundaries_data();
    void selectionBoundaries();
    void aggregatedSelectionAndDates();
    void linesAndTotals();
    void overviewAgreesWithTheStatements_data();
    void overviewAgreesWithTheStatements();

    void dateBoxes_data();
    void dateBoxes();
    void grandTotalsAndTimeLimit_data();
    void grandTotalsAndTimeLimit();
};

void TestClaims::rateList()
{
    TestSession t;
    // A new session holds no rate. The two rates are added out of order and read back by year,
    // 2005 before 2009.
    QVERIFY(ReadTaxRates(t.s.Db).empty());
    t.setRate(2009, 20);
    t.setRate(2005, 22);
    const auto rows = ReadTaxRates(t.s.Db);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(TaxRateLine(rows[0]), QString("Y/E 5 April, 2005  Tax rate 22%"));
    QCOMPARE(TaxRateLine(rows[1]), QString("Y/E 5 April, 2009  Tax rate 20%"));
    // TaxRateLine also formats a row that is not stored. A one-digit rate is padded to two digits,
    // so 5 shows as 05%.
    QCOMPARE(TaxRateLine({2012, 5}), QString("Y/E 5 April, 2012  Tax rate 05%"));
}

void TestClaims::rateForYearBox_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("rateBox"); // "<none>": the box is left alone
    // Only 2009 has a stored rate. A year with no rate returns an empty text, so the box is
    // cleared. 2000 and non-numbers return no value, so the box keeps its text. 2008.6 rounds to
    // 2009 and finds its 20.
    QTest::newRow("stored") << "2009"
                            << "20";
    QTest::newRow("none stored empties") << "2010"
                                         << "";
    QTest::newRow("2000 is no year here") << "2000"
                                          << "<none>";
    QTest::newRow("not a number") << "abc"
                                  << "<none>";
    QTest::newRow("fraction rounds") << "2008.6"
                                     << "20";
}

void TestClaims::rateForYearBox()
{
    QFETCH(QString, year);
    QFETCH(QString, rateBox);
    TestSession t;
    t.setRate(2009, 20);
    const auto r = RateTextForYear(t.s.Db, year);
    QCOMPARE(r ? *r : QString("<none>"), rateBox);
}

void TestClaims::saveRateRefuses_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("message");
    // Each row must show exactly one message and store nothing. Exponent forms such as 2.01e3 and
    // 2e1 are refused as not numbers, even though they have numeric values.
    QTest::newRow("year not a number") << "twenty"
                                       << "20" << TaxRateText::YearNotNumber;
    QTest::newRow("year empty") << ""
                                << "20" << TaxRateText::YearNotNumber;
    QTest::newRow("year 2000") << "2000"
                               << "20" << TaxRateText::YearTooEarly;
    QTest::newRow("year in exponent form") << "2.01e3"
                                           << "20" << TaxRateText::YearNotNumber;
    QTest::newRow("rate in exponent form") << "2010"
                                           << "2e1" << TaxRateText::RateNotNumber;
    QTest::newRow("rate not a number") << "2010"
                                       << "a lot" << TaxRateText::RateNotNumber;
    QTest::newRow("rate 0") << "2010"
                            << "0" << TaxRateText::RateNotPercentage;
    QTest::newRow("rate 101") << "2010"
                              << "101" << TaxRateText::RateNotPercentage;
    // Rates outside 1-99 are refused after rounding: 99.5 rounds to 100 and fails like 100 itself.
    // 70000, past 16 bits, gets the same message as 0 or -5, not the not-a-number message.
    QTest::newRow("rate 100 divides by nothing") << "2010"
                                                 << "100" << TaxRateText::RateNotPercentage;
    QTest::newRow("rate below 0") << "2010"
                                  << "-5" << TaxRateText::RateNotPercentage;
    QTest::newRow("rate 99.5 rounds to 100") << "2010"
                                             << "99.5" << TaxRateText::RateNotPercentage;
    QTest::newRow("rate beyond 16 bits") << "2010"
                                         << "70000" << TaxRateText::RateNotPercentage;
}

void TestClaims::saveRateRefuses()
{
    QFETCH(QString, year);
    QFETCH(QString, rate);
    QFETCH(QString, message);
    TestSession t;
    // This expected message is the only prompt of the call. done() checks that it was shown, and
    // the count below checks that nothing reached [Tax Rates].
    t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::None);
    QVERIFY(!SaveTaxRate(t.s, year, rate));
    QVERIFY(t.prompter.done());
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Tax Rates]").toInt(), 0);
}

void TestClaims::saveRateAsksBeforeOverwriting()
{
    TestSession t;
    t.addDonor(1, "Ames", {}, {}, true, QDate(2000, 4, 6));
    t.addDonation(1, 1, QDate(2008, 6, 1), "100.00", "28.21");
    // Donation 1, dated 1 June 2008, falls in the year ended 5 April 2009, so the stored 22% is
    // the rate that a change for 2009 replaces.
    t.setRate(2009, 22);

    t.prompter.expect("Tax rate of 22% already set up for this year - do you want to force a change?", Answer::No,
                      Buttons::YesNo, Icon::None);
    // Answering No leaves the rate at 22% and the donation's tax at 28.21.
    QVERIFY(!SaveTaxRate(t.s, "2009", "20"));
    QVERIFY(t.prompter.done());
    QCOMPARE(int(TaxRateForDate(t.s.Db, QDate(2008, 6, 1))), 22);
    QCOMPARE(taxOf(t, "[Donations]", 1), QString("28.21"));

    t.prompter.expect("Tax rate of 22% already set up for this year - do you want to force a change?", Answer::Yes);
    // With Yes, the year typed with spaces around it is still read as 2009. The existing row is
    // replaced rather than joined by a second one, and the year is re-priced: 100.00 at 20% gives
    // 25.00.
    QVERIFY(SaveTaxRate(t.s, " 2009 ", "20"));
    QVERIFY(t.prompter.done());
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Tax Rates] WHERE [Year Ended] = 2009").toInt(), 1);
    QCOMPARE(int(TaxRateForDate(t.s.Db, QDate(2008, 6, 1))), 20);
    QCOMPARE(taxOf(t, "[Donations]", 1), QString("25.00"));

    // A new year is added without a question.
    QVERIFY(SaveTaxRate(t.s, "2010", "20"));
    // No prompt is queued before the 2010 save, and that year's rate now covers 1 June 2009.
    QCOMPARE(int(TaxRateForDate(t.s.Db, QDate(2009, 6, 1))), 20);
}

void TestClaims::recalculateYearTax()
{
    TestSession t;
    t.addDonor(1, "Ames", {}, {}, true, QDate(2000, 4, 6));                      // open-ended
    t.addDonor(2, "Bell");                                                       // no declaration
    t.addDonor(3, "Cole", {}, {}, false, {}, {}, true);                          // one-off
    t.addDonor(4, "Dunn", {}, {}, true, QDate(2008, 1, 1), QDate(2008, 12, 31)); // ends inside the year
    t.addDonation(1, 1, QDate(2008, 4, 5), "10.00", "9.99");                     // year ended 2008: untouched
    t.addDonation(2, 1, QDate(2008, 4, 6), "10.00", "9.99");                     // first day of the year ended 2009
    t.addDonation(3, 1, QDate(2009, 4, 5), "100.00", "9.99");                    // last day
    t.addDonation(4, 1, QDate(2009, 4, 6), "10.00", "9.99");                     // the year after: untouched
    t.addDonation(5, 2, QDate(2008, 6, 1), "10.00", "1.11");                     // not covered: keeps its stored tax
    t.addDonation(6, 3, QDate(2008, 6, 1), "0.30", "9.99");                      // one-off: covered
    t.addDonation(7, 1, QDate(2008, 6, 1), "0.10", "9.99", true);                // claimed: recomputed all the same
    t.addDonation(8, 4, QDate(2009, 1, 1), "10.00", "7.77");                     // after the declaration ended: kept
    t.addDonation(9, 1, QDate(2008, 6, 1), "-10.00", "0");                       // a refund
    t.addSmallDonation(1, "Collection", QDate(2008, 3, 20), QDate(2008, 4, 10), "100.00", "9.99"); // ends in 2009
    t.addSmallDonation(2, "Collection", QDate(2008, 3, 1), QDate(2008, 4, 5), "100.00", "9.99");   // ends in 2008

    // The year ended 2009 runs from 6 April 2008 to 5 April 2009, so donations 1 and 4, one day
    // outside each end, keep 9.99. The expected figures fit amount × 20 / 80: 10.00 gives 2.50,
    // 100.00 gives 25.00 and the refund -10.00 gives -2.50.
    RecalculateYearTax(t.s.Db, 2009, 20);

    QCOMPARE(taxOf(t, "[Donations]", 1), QString("9.99"));
    QCOMPARE(taxOf(t, "[Donations]", 2), QString("2.50"));
    QCOMPARE(taxOf(t, "[Donations]", 3), QString("25.00"));
    QCOMPARE(taxOf(t, "[Donations]", 4), QString("9.99"));
    QCOMPARE(taxOf(t, "[Donations]", 5), QString("1.11"));
    // 0.30 and 0.10 give exactly 0.075 and 0.025. The expected results are 0.08 and 0.02, with
    // each half going to the even cent.
    QCOMPARE(taxOf(t, "[Donations]", 6), QString("0.08"));
    QCOMPARE(taxOf(t, "[Donations]", 7), QString("0.02"));
    QCOMPARE(taxOf(t, "[Donations]", 8), QString("7.77"));
    QCOMPARE(taxOf(t, "[Donations]", 9), QString("-2.50"));
    // Small donations are chosen by their last day. Number 1 ends 10 April 2008, inside the year,
    // and is re-priced from 100.00 to 25.00. Number 2 ends 5 April 2008 and keeps 9.99.
    QCOMPARE(taxOf(t, "[Small Donations]", 1), QString("25.00"));
    QCOMPARE(taxOf(t, "[Small Donations]", 2), QString("9.99"));
}

// The statement that re-prices a year must give exactly what the rule gives row by row.
void TestClaims::setBasedTaxMatchesTheRule()
{
    TestSession t;
    // The donor is one-off, so the re-pricing covers every row.
    t.addDonor(1, "Ames", {}, {}, false, {}, {}, true);
    // The fixed seed makes the 300 random amounts the same on every run. Together with the ten
    // fixed ones, from zero to 999,999,999,999 units, they exercise rounding and size. Every
    // seventh random amount (i = 0, 7, 14, ...) is negated.
    QRandomGenerator rng(12);
    QList<qint64> amounts = {0, 1, 50, 1000, 1250, 3000, 100000, 1000000, 12345678, 999999999999LL};
    for (int i = 0; i < 300; ++i)
        amounts << qint64(rng.bounded(2000000)) * (i % 7 == 0 ? -1 : 1);
    Transaction tr(t.s.Db);
    // Rows go in through a raw INSERT with amounts in stored units and tax 0, not through
    // addDonation.
    for (int i = 0; i < amounts.size(); ++i)
        t.s.Db.exec("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Amount], [Tax Recoverable], "
                    "[Claimed?], [Acknowledged?]) VALUES (?, 1, '2008-06-01', ?, 0, 0, 0)",
                    {i + 1, amounts[i]});
    tr.commit();
    // Each rate re-prices the same 310 rows in turn. Every stored tax must equal TaxRecoverable
    // for its amount to the unit, so any rounding difference between the SQL statement and the C++
    // rule fails.
    for (int rate : {1, 17, 20, 22, 23, 25, 33, 40, 50, 75, 99}) {
        RecalculateYearTax(t.s.Db, 2009, rate);
        QSqlQuery q = t.s.Db.exec("SELECT [Amount], [Tax Recoverable], [Donation Number] FROM [Donations]");
        while (q.next()) {
            const Money amount =
                Money::fromDb(q.value(0), QStringLiteral("Donations"), q.value(2), QStringLiteral("Amount"));
            const Money tax =
                Money::fromDb(q.value(1), QStringLiteral("Donations"), q.value(2), QStringLiteral("Tax Recoverable"));
            QCOMPARE(tax.units(), TaxRecoverable(amount, rate).units());
        }
    }
}

void TestClaims::claimPeriods_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("yearEnd");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("periods");
    // Trust periods are tax years running 6 April to 5 April, five of them. On 31 March 2010 the
    // last one ends 5 April 2010. From 1 April 2010 the list moves on a year: the oldest year
    // drops off and the year to 5 April 2011 joins.
    QTest::newRow("trust, 31 March 2010")
        << "Trust"
        << "" << QDate(2010, 3, 31)
        << "6 Apr 2005 - 5 Apr 2006; 6 Apr 2006 - 5 Apr 2007; 6 Apr 2007 - 5 Apr 2008; 6 Apr 2008 - 5 Apr 2009; "
           "6 Apr 2009 - 5 Apr 2010";
    QTest::newRow("trust, 1 April 2010 reaches the coming year")
        << "Trust"
        << "" << QDate(2010, 4, 1)
        << "6 Apr 2006 - 5 Apr 2007; 6 Apr 2007 - 5 Apr 2008; 6 Apr 2008 - 5 Apr 2009; 6 Apr 2009 - 5 Apr 2010; "
           "6 Apr 2010 - 5 Apr 2011";
    // A trust ignores the year-end month: the "7" here gives the same list as the 1 April row.
    QTest::newRow("trust, 10 May 2010")
        << "Trust"
        << "7" << QDate(2010, 5, 10)
        << "6 Apr 2006 - 5 Apr 2007; 6 Apr 2007 - 5 Apr 2008; 6 Apr 2008 - 5 Apr 2009; 6 Apr 2009 - 5 Apr 2010; "
           "6 Apr 2010 - 5 Apr 2011";
    QTest::newRow("trust, 1 January")
        << "Trust"
        << "" << QDate(2010, 1, 1)
        << "6 Apr 2005 - 5 Apr 2006; 6 Apr 2006 - 5 Apr 2007; 6 Apr 2007 - 5 Apr 2008; 6 Apr 2008 - 5 Apr 2009; "
           "6 Apr 2009 - 5 Apr 2010";
    // A company's periods end on the last day of the given month (3 is March). The period that
    // runs over 6 April 2008 is cut into 1-5 April 2008 and 6 April 2008 - 31 March 2009, which
    // gives six periods: five years plus the extra piece.
    QTest::newRow("company, March, 1 June 2010")
        << "Company"
        << "3" << QDate(2010, 6, 1)
        << "1 Apr 2006 - 31 Mar 2007; 1 Apr 2007 - 31 Mar 2008; 1 Apr 2008 - 5 Apr 2008; 6 Apr 2008 - 31 Mar 2009; "
           "1 Apr 2009 - 31 Mar 2010; 1 Apr 2010 - 31 Mar 2011";
    QTest::newRow("company, March, 31 December 2010 (same year)")
        << "Company"
        << "3" << QDate(2010, 12, 31)
        << "1 Apr 2006 - 31 Mar 2007; 1 Apr 2007 - 31 Mar 2008; 1 Apr 2008 - 5 Apr 2008; 6 Apr 2008 - 31 Mar 2009; "
           "1 Apr 2009 - 31 Mar 2010; 1 Apr 2010 - 31 Mar 2011";
    // With December as the year end, a second cut falls at 5/6 April 2011. The 1 January 2012 row
    // shows the list moving on a year and dropping the 2007 period.
    QTest::newRow("company, December, 2011: both splits")
        << "Company"
        << "12" << QDate(2011, 7, 15)
        << "1 Jan 2007 - 31 Dec 2007; 1 Jan 2008 - 5 Apr 2008; 6 Apr 2008 - 31 Dec 2008; 1 Jan 2009 - 31 Dec 2009; "
           "1 Jan 2010 - 31 Dec 2010; 1 Jan 2011 - 5 Apr 2011; 6 Apr 2011 - 31 Dec 2011";
    QTest::newRow("company, December, 1 January 2012")
        << "Company"
        << "12" << QDate(2012, 1, 1)
        << "1 Jan 2008 - 5 Apr 2008; 6 Apr 2008 - 31 Dec 2008; 1 Jan 2009 - 31 Dec 2009; 1 Jan 2010 - 31 Dec 2010; "
           "1 Jan 2011 - 5 Apr 2011; 6 Apr 2011 - 31 Dec 2011; 1 Jan 2012 - 31 Dec 2012";
    // With April as the year end, the cut falls inside the year to 30 April 2008, so that year is
    // split at 5/6 April.
    QTest::newRow("company, April, 2009: the year to April 2008 is split")
        << "Company"
        << "4" << QDate(2009, 4, 30)
        << "1 May 2005 - 30 Apr 2006; 1 May 2006 - 30 Apr 2007; 1 May 2007 - 5 Apr 2008; 6 Apr 2008 - 30 Apr 2008; "
           "1 May 2008 - 30 Apr 2009; 1 May 2009 - 30 Apr 2010";
    // February year ends follow the month's length: 29 February in 2016 and 28 February in the
    // other years.
    QTest::newRow("company, February, leap year end")
        << "Company"
        << "2" << QDate(2016, 2, 29)
        << "1 Mar 2012 - 28 Feb 2013; 1 Mar 2013 - 28 Feb 2014; 1 Mar 2014 - 28 Feb 2015; 1 Mar 2015 - 29 Feb 2016; "
           "1 Mar 2016 - 28 Feb 2017";
    // In 2026 no period crosses either cut date, so five whole years come back.
    QTest::newRow("company, no splits after 2011")
        << "Company"
        << "3" << QDate(2026, 12, 14)
        << "1 Apr 2022 - 31 Mar 2023; 1 Apr 2023 - 31 Mar 2024; 1 Apr 2024 - 31 Mar 2025; 1 Apr 2025 - 31 Mar 2026; "
           "1 Apr 2026 - 31 Mar 2027";
    // A month outside 1-12, an empty month for a company, and a status other than Trust or Company
    // each give the error message and no period.
    QTest::newRow("company, month 13") << "Company"
                                       << "13" << QDate(2010, 6, 1) << "<error>";
    QTest::newRow("company, month 0") << "Company"
                                      << "0" << QDate(2010, 6, 1) << "<error>";
    QTest::newRow("company, no month") << "Company"
                                       << "" << QDate(2010, 6, 1) << "<error>";
    QTest::newRow("another status") << "Charity"
                                    << "3" << QDate(2010, 6, 1) << "<error>";
    QTest::newRow("no status") << ""
                               << "" << QDate(2010, 6, 1) << "<error>";
}

void TestClaims::claimPeriods()
{
    QFETCH(QString, status);
    QFETCH(QString, yearEnd);
    QFETCH(QDate, today);
    QFETCH(QString, periods);
    quill::test::ScriptedPrompter prompter;
    // Only the error rows queue the message, which done() then checks was shown.
    if (periods == "<error>")
        prompter.expect("Unexpected error - tax status incorrectly set", Answer::Ok, Buttons::Ok, Icon::Exclamation);
    const ClaimPeriods p = ClaimPeriodsFor(status, yearEnd, today, prompter);
    QVERIFY(prompter.done());
    if (periods == "<error>")
        QCOMPARE(p.PeriodCount(), 0);
    else
        QCOMPARE(describe(p), periods);
}

void TestClaims::buildAsksForStatusFirst()
{
    TestSession t(QDate(2010, 6, 1));
    bool asked = false;
    // With no tax status set, BuildClaimPeriods calls the callback, which stores Trust. The
    // periods are then built from that status: five tax years, the last ending 5 April 2011 for
    // today, 1 June 2010.
    const ClaimPeriods p = BuildClaimPeriods(t.s, [&] {
        asked = true;
        SetParameter(t.s.Db, Param::TaxStatus, "Trust");
    });
    QVERIFY(asked);
    QCOMPARE(p.PeriodCount(), 5);
    QCOMPARE(p.PeriodEnd.back(), QDate(2011, 4, 5));

    // The window closed without a status: no period, the error said once, nothing fails.
    TestSession u(QDate(2010, 6, 1));
    u.prompter.expect(TaxStatusText::Unexpected, Answer::Ok, Buttons::Ok, Icon::Exclamation);
    // A callback that stores nothing gives zero periods and the Unexpected message once, without
    // an exception.
    QCOMPARE(BuildClaimPeriods(u.s, [] {}).PeriodCount(), 0);
    QVERIFY(u.prompter.done());
}

void TestClaims::saveTaxStatus()
{
    TestSession t;
    // No month for a company.
    t.prompter.expect(TaxStatusText::ChooseYearEnd, Answer::Ok, Buttons::Ok, Icon::Exclamation);
    // A company with month index -1, meaning no month chosen, is refused with ChooseYearEnd, and
    // no status is stored.
    QVERIFY(!SaveTaxStatus(t.s, false, -1));
    QVERIFY(t.prompter.done());
    QCOMPARE(GetParameter(t.s.Db, Param::TaxStatus), QString());

    // The month index is zero-based: index 2 is stored as "3" (March) and read back as 2, and
    // index 11 later becomes "12".
    QVERIFY(SaveTaxStatus(t.s, false, 2));
    QCOMPARE(GetParameter(t.s.Db, Param::TaxStatus), QString("Company"));
    QCOMPARE(GetParameter(t.s.Db, Param::AccountingPeriodEnd), QString("3"));
    QCOMPARE(ReadTaxStatusForm(t.s.Db).monthIndex, 2);
    QVERIFY(!ReadTaxStatusForm(t.s.Db).trust);

    // Company to Trust, answered No: both rows unchanged, the window stays open.
    t.prompter.expect(TaxStatusText::ToTrust, Answer::No, Buttons::YesNo, Icon::None);
    QVERIFY(!SaveTaxStatus(t.s, true, 2));
    QVERIFY(t.prompter.done());
    QCOMPARE(GetParameter(t.s.Db, Param::TaxStatus), QString("Company"));

    t.prompter.expect(TaxStatusText::ToTrust, Answer::Yes);
    QVERIFY(SaveTaxStatus(t.s, true, 2));
    QCOMPARE(GetParameter(t.s.Db, Param::TaxStatus), QString("Trust"));
    QCOMPARE(GetParameter(t.s.Db, Param::AccountingPeriodEnd), QString("3")); // kept
    QVERIFY(ReadTaxStatusForm(t.s.Db).trust);

    // Trust to Company asks ToCompany, and the new index 11 replaces the kept "3" with "12".
    t.prompter.expect(TaxStatusText::ToCompany, Answer::Yes, Buttons::YesNo, Icon::None);
    QVERIFY(SaveTaxStatus(t.s, false, 11));
    QCOMPARE(GetParameter(t.s.Db, Param::AccountingPeriodEnd), QString("12"));
    QVERIFY(t.prompter.done());
}

void TestClaims::selectionBoundaries_data()
{
    QTest::addColumn<int>("donor");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<bool>("included");
    // Date boxes 10 May 2006 to 20 March 2009; the period 6 April 2008 to 5 April 2009.
    // Donor 1 declared from 1 June 2008 to 31 January 2009; 2 is one-off; 3 has none.
    QTest::newRow("day before the period") << 1 << QDate(2008, 4, 5) << false << false;
    QTest::newRow("declaration's first day") << 1 << QDate(2008, 6, 1) << false << true;
    QTest::newRow("day before the declaration") << 1 << QDate(2008, 5, 31) << false << false;
    QTest::newRow("declaration's last day") << 1 << QDate(2009, 1, 31) << false << true;
    QTest::newRow("day after the declaration") << 1 << QDate(2009, 2, 1) << false << false;
    // A one-off donor's donations do not depend on declaration dates; only the period, the End box
    // and the claimed mark decide.
    QTest::newRow("one-off, period's first day") << 2 << QDate(2008, 4, 6) << false << true;
    QTest::newRow("one-off, End") << 2 << QDate(2009, 3, 20) << false << true;
    QTest::newRow("one-off, day after End") << 2 << QDate(2009, 3, 21) << false << false;
    // The period runs to 5 April 2009 but End is 20 March 2009, and the earlier of the two limits
    // the selection.
    QTest::newRow("one-off, period's last day beyond End") << 2 << QDate(2009, 4, 5) << false << false;
    QTest::newRow("one-off, claimed") << 2 << QDate(2008, 7, 1) << true << false;
    QTest::newRow("no declaration") << 3 << QDate(2008, 7, 1) << false << false;
}

void TestClaims::selectionBoundaries()
{
    QFETCH(int, donor);
    QFETCH(QDate, date);
    QFETCH(bool, claimed);
    QFETCH(bool, included);
    TestSession t;
    t.addDonor(1, "Ames", "Anne", "Mrs", true, QDate(2008, 6, 1), QDate(2009, 1, 31));
    t.addDonor(2, "Bell", "Bob", "Mr", false, {}, {}, true);
    t.addDonor(3, "Cole", "Cy", "Mr");
    t.addDonation(1, donor, date, "10.00", "2.50", claimed);
    // The fields are the Start box, the End box, the period start and the period end, in that
    // order.
    const ClaimSpan span{QDate(2006, 5, 10), QDate(2009, 3, 20), QDate(2008, 4, 6), QDate(2009, 4, 5)};
    // The four readers must agree on the single donation: period totals, claim lines, spreadsheet
    // lines and the earliest date.
    QCOMPARE(PeriodTotals(t.s.Db, span).amount.format(), QString(included ? "10.00" : "0.00"));
    QCOMPARE(ClaimDonorLines(t.s.Db, span).size(), size_t(included ? 1 : 0));
    QCOMPARE(SpreadsheetDonorLines(t.s.Db, span).size(), size_t(included ? 1 : 0));
    QCOMPARE(ClaimDates(t.s.Db, span).earliest.has_value(), included);

    // Start itself is inside too.
    const ClaimSpan fromDate{date, QDate(2009, 3, 20), QDate(2008, 4, 6), QDate(2009, 4, 5)};
    if (included)
        QCOMPARE(PeriodTotals(t.s.Db, fromDate).amount.format(), QString("10.00"));
}

void TestClaims::aggregatedSelectionAndDates()
{
    TestSession t;
    t.addDonor(1, "Ames", "Anne", "Mrs", false, {}, {}, true);
    t.addDonation(1, 1, QDate(2008, 6, 1), "10.00", "2.50");
    // Collection A starts 1 March 2008, before Start and the period, but ends 1 May 2008 inside
    // both and is taken. B is claimed, and C ends 6 April 2009, a day after the period.
    t.addSmallDonation(1, "Collection A", QDate(2008, 3, 1), QDate(2008, 5, 1), "40.00",
                       "10.00"); // starts before Start
    t.addSmallDonation(2, "Collection B", QDate(2008, 6, 1), QDate(2008, 7, 1), "20.00", "5.00", true); // claimed
    t.addSmallDonation(3, "Collection C", QDate(2008, 6, 1), QDate(2009, 4, 6), "20.00", "5.00"); // after the period
    const ClaimSpan span{QDate(2008, 4, 6), QDate(2009, 12, 31), QDate(2008, 4, 6), QDate(2009, 4, 5)};
    const auto small = ClaimSmallLines(t.s.Db, span);
    QCOMPARE(small.size(), size_t(1));
    QCOMPARE(small[0].details, QString("Collection A"));
    // The totals add the donation and Collection A: 10.00 + 40.00 = 50.00 and 2.50 + 10.00 =
    // 12.50.
    const ClaimTotals totals = PeriodTotals(t.s.Db, span);
    QCOMPARE(totals.amount.format(), QString("50.00"));
    QCOMPARE(totals.tax.format(), QString("12.50"));
    const ClaimDateRange dates = ClaimDates(t.s.Db, span);
    QCOMPARE(*dates.earliest, QDate(2008, 3, 1)); // its first day, before Start
    // The latest date, 1 June 2008, is the donation's date; Collection A ends earlier, on 1 May
    // 2008.
    QCOMPARE(*dates.latest, QDate(2008, 6, 1));
}

void TestClaims::linesAndTotals()
{
    TestSession t;
    // Two donor records of one identity make one line; a second address makes a second
    // spreadsheet row.
    t.addDonor(1, "Smith", "John Paul", "Mr", false, {}, {}, true);
    t.addDonor(2, "Smith", "John Paul", "Mr", false, {}, {}, true);
    t.addDonor(3, "Adams", "Zoë", "Ms", false, {}, {}, true);
    // Only donor 2 moves to another address, which splits the Smiths in the spreadsheet but not on
    // the claim list.
    t.s.Db.exec("UPDATE [Donors] SET [Address Line 1] = '2 High St' WHERE [Donor Number] = 2");
    t.addDonation(1, 1, QDate(2008, 6, 1), "1,000.00", "250.00");
    t.addDonation(2, 2, QDate(2008, 9, 30), "0.50", "0.13");
    t.addDonation(3, 3, QDate(2008, 7, 1), "12.00", "3.00");
    t.addSmallDonation(1, "Church plate", QDate(2008, 7, 1), QDate(2008, 7, 31), "123.45", "30.86");
    t.addDonation(4, 3, QDate(2009, 7, 1), "5.00", "-5.00"); // a period whose amounts...
    t.addDonation(5, 3, QDate(2009, 7, 2), "-5.00", "5.00"); // ...sum to nothing

    // The 2007-08 period holds nothing, 2008-09 holds donations 1-3 and the plate, and 2009-10
    // holds donations 4 and 5.
    ClaimPeriods periods;
    periods.append(QDate(2007, 4, 6), QDate(2008, 4, 5));
    periods.append(QDate(2008, 4, 6), QDate(2009, 4, 5));
    periods.append(QDate(2009, 4, 6), QDate(2010, 4, 5));
    const QDate start(2000, 4, 6), end(2026, 12, 14);
    const auto totals = AllPeriodTotals(t.s.Db, periods, start, end);
    QCOMPARE(ClaimPeriodLine(periods.PeriodStart[0], periods.PeriodEnd[0], totals[0], "dd/mm/yyyy"),
             QString("06/04/2007    05/04/2008                        ") + "           -" + "          -");
    // The middle period sums 1,000.00 + 0.50 + 12.00 + 123.45 = 1,135.95 and 250.00 + 0.13 + 3.00
    // + 30.86 = 283.99. A period with no rows and a period whose rows sum to zero both show a
    // dash.
    QCOMPARE(ClaimPeriodLine(periods.PeriodStart[1], periods.PeriodEnd[1], totals[1], "dd-mmm-yyyy"),
             QString("06-Apr-2008    05-Apr-2009                        ") + "    1,135.95" + "     283.99");
    QCOMPARE(ClaimPeriodLine(periods.PeriodStart[2], periods.PeriodEnd[2], totals[2], "dd/mm/yyyy"),
             QString("06/04/2009    05/04/2010                        ") + "           -" + "          -");

    // The claim window's single pass: the same sums, and the dates of the whole claim.
    const ClaimOverview overview = ReadClaimOverview(t.s.Db, periods, start, end);
    // ReadClaimOverview must give the same per-period sums as AllPeriodTotals and the same dates
    // as ClaimDates over WholeClaimSpan. The latest date, 2 July 2009, shows that the zero-sum
    // period's donations still count for the dates.
    QCOMPARE(overview.totals.size(), totals.size());
    for (size_t i = 0; i < totals.size(); ++i) {
        QCOMPARE(overview.totals[i].amount.format(), totals[i].amount.format());
        QCOMPARE(overview.totals[i].tax.format(), totals[i].tax.format());
    }
    const ClaimDateRange whole = ClaimDates(t.s.Db, WholeClaimSpan(periods, start, end));
    QCOMPARE(overview.dates.earliest.value_or(QDate()), QDate(2008, 6, 1));
    QCOMPARE(overview.dates.latest.value_or(QDate()), QDate(2009, 7, 2));
    QCOMPARE(overview.dates.earliest, whole.earliest);
    QCOMPARE(overview.dates.latest, whole.latest);
    // Boxes that leave nothing: no dates, every period empty.
    const ClaimOverview none = ReadClaimOverview(t.s.Db, periods, QDate(2020, 1, 1), end);
    // A Start of 2020 leaves no donation: both dates are empty and the middle period sums to 0.00.
    QVERIFY(!none.dates.earliest && !none.dates.latest);
    QCOMPARE(none.totals[1].amount.format(), QString("0.00"));

    // PeriodSpan picks the second period (index 1) with the same Start and End boxes.
    const ClaimSpan span = PeriodSpan(periods, 1, start, end);
    const auto lines = ClaimDonorLines(t.s.Db, span);
    // The two Smith records merge into one line: 1,000.00 + 0.50 = 1,000.50 and 250.13, dated
    // 30/09/2008, the later donation. Adams comes first although her donor number is higher, and
    // forenames are cut to initials, "John Paul" becoming "J P".
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(ClaimDonorListLine(lines[0], "dd/mm/yyyy"),
             QString("Adams, Ms Z                             01/07/2008       12.00       3.00"));
    QCOMPARE(ClaimDonorListLine(lines[1], "dd/mm/yyyy"),
             QString("Smith, Mr J P                           30/09/2008    1,000.50     250.13"));
    const auto small = ClaimSmallLines(t.s.Db, span);
    // A small donation's line shows its last day, 31/07/2008.
    QCOMPARE(ClaimSmallListLine(small.at(0), "dd/mm/yyyy"),
             QString("Church plate                            31/07/2008      123.45      30.86"));
    // The spreadsheet keeps the two Smith addresses apart, giving three rows against two claim
    // lines.
    QCOMPARE(SpreadsheetDonorLines(t.s.Db, span).size(), size_t(3));
    QCOMPARE(ClaimText::IndividualHeading(span.periodStart, span.periodEnd, "dd/mm/yyyy"),
             QString("Individual donations between 06/04/2008 and 05/04/2009"));
}

void TestClaims::overviewAgreesWithTheStatements_data()
{
    // The claim window reads every period's sums in one pass and tests declarations itself;
    // whatever the file holds, it must show what the period statements give (or fail as they do).
    QTest::addColumn<QString>("change");
    QTest::newRow("as the program writes it") << QString();
    QTest::newRow("declaration without its first day") << "UPDATE [Donors] SET [Declaration From] = NULL";
    QTest::newRow("declaration without its last day") << "UPDATE [Donors] SET [Declaration To] = NULL";
    QTest::newRow("declaration mark stored as text") << "UPDATE [Donors] SET [Declaration?] = 'yes'";
    QTest::newRow("one-off mark stored as 1") << "UPDATE [Donors] SET [One Off?] = 1 WHERE [One Off?] <> 0";
    QTest::newRow("one-off with a declaration too")
        << "UPDATE [Donors] SET [One Off?] = -1, [Declaration?] = -1 WHERE [Donor Number] = 1";
    QTest::newRow("donation of no donor") << "UPDATE [Donations] SET [Donor Number] = NULL WHERE [Donation Number] = 2";
    QTest::newRow("donation of a donor not on file")
        << "UPDATE [Donations] SET [Donor Number] = 99 WHERE [Donation Number] = 3";
    QTest::newRow("amounts not filled in") << "UPDATE [Donations] SET [Amount] = NULL WHERE [Donation Number] < 5";
    QTest::newRow("every amount of a period empty")
        << "UPDATE [Donations] SET [Amount] = NULL WHERE [Date] >= '2008-04-06' AND [Date] <= '2009-04-05'";
    QTest::newRow("tax not filled in") << "UPDATE [Donations] SET [Tax Recoverable] = NULL";
    QTest::newRow("a date stored as a number")
        << "UPDATE [Donations] SET [Date] = 20080701 WHERE [Donation Number] = 2";
    QTest::newRow("a declaration date stored as a number")
        << "UPDATE [Donors] SET [Declaration To] = 20090131 WHERE [Donor Number] = 1";
    // 100000.5 lies between two whole units. Rows 1 and 4 both fall in 2008-09, so their two
    // 9×10^18 amounts sum past the largest 64-bit integer, about 9.22×10^18.
    QTest::newRow("an amount with a fraction of a unit")
        << "UPDATE [Donations] SET [Amount] = 100000.5 WHERE [Donation Number] = 1";
    QTest::newRow("amounts past the engine's range")
        << "UPDATE [Donations] SET [Amount] = 9000000000000000000 WHERE [Donation Number] IN (1, 4)";
}

void TestClaims::overviewAgreesWithTheStatements()
{
    QFETCH(QString, change);
    TestSession t;
    t.addDonor(1, "Ames", "Anne", "Mrs", true, QDate(2008, 6, 1), QDate(2009, 1, 31));
    t.addDonor(2, "Bell", "Bob", "Mr", false, {}, {}, true);
    t.addDonor(3, "Cole", "Cy", "Mr");
    t.addDonor(4, "Dunn", "Di", "Ms", true, QDate(2000, 1, 1), QDate(2099, 12, 31));
    t.addDonation(1, 1, QDate(2008, 6, 1), "10.00", "2.50");  // the declaration's first day
    t.addDonation(2, 1, QDate(2008, 5, 31), "11.00", "2.75"); // the day before it
    t.addDonation(3, 1, QDate(2009, 1, 31), "12.00", "3.00"); // its last day
    t.addDonation(4, 2, QDate(2008, 4, 6), "13.00", "3.25");  // one-off, a period's first day
    t.addDonation(5, 2, QDate(2009, 4, 5), "14.00", "3.50");  // one-off, a period's last day
    t.addDonation(6, 3, QDate(2008, 7, 1), "15.00", "3.75");  // no declaration
    t.addDonation(7, 4, QDate(2007, 9, 1), "16.00", "4.00");
    t.addDonation(8, 4, QDate(2009, 9, 1), "17.00", "4.25", true); // claimed
    t.addDonation(9, 4, QDate(2010, 3, 1), "18.00", "4.50");
    t.addDonation(10, 4, QDate(2011, 1, 1), "19.00", "4.75"); // after the periods
    t.addSmallDonation(1, "Collection", QDate(2008, 3, 1), QDate(2008, 5, 1), "40.00", "10.00");
    // The change runs after every row is written, so each data row alters the same starting file.
    if (!change.isEmpty())
        t.s.Db.exec(change);

    ClaimPeriods periods;
    periods.append(QDate(2007, 4, 6), QDate(2008, 4, 5));
    periods.append(QDate(2008, 4, 6), QDate(2009, 4, 5));
    periods.append(QDate(2009, 4, 6), QDate(2010, 4, 5));
    const auto shown = [](const std::vector<ClaimTotals> &totals, const ClaimDateRange &dates) {
        QStringList parts;
        for (const ClaimTotals &p : totals)
            parts << p.amount.format() + "/" + p.tax.format();
        return parts.join(" ") + " " + dates.earliest.value_or(QDate()).toString(Qt::ISODate) + ".." +
               dates.latest.value_or(QDate()).toString(Qt::ISODate);
    };
    // Date boxes from before the periods, from within one, and after them all.
    for (const QDate &start : {QDate(2000, 4, 6), QDate(2008, 6, 1), QDate(2010, 6, 1)}) {
        const QDate end(2026, 12, 14);
        QString fromStatements, overview;
        // Either path may throw, and a throw is recorded as "refused". The comparison therefore
        // passes only if both paths refuse, or both give the same sums and dates.
        try {
            fromStatements = shown(AllPeriodTotals(t.s.Db, periods, start, end),
                                   ClaimDates(t.s.Db, WholeClaimSpan(periods, start, end)));
        } catch (const std::exception &) {
            fromStatements = "refused";
        }
        try {
            const ClaimOverview o = ReadClaimOverview(t.s.Db, periods, start, end);
            overview = shown(o.totals, o.dates);
        } catch (const std::exception &) {
            overview = "refused";
        }
        QCOMPARE(overview, fromStatements);
    }
}

// Defines main, which runs every private slot of TestClaims, including those defined further down.
QTEST_GUILESS_MAIN(TestClaims)
void TestClaims::dateBoxes_data()
{
    QTest::addColumn<bool>("start"); // the start box, or the end box
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QString>("shown");
    // The two formats display as 01/02/2003 and 06-Apr-2000.
    const QString dmy = kShortDateFormat, dmmmy = kLongDateFormat;
    QTest::newRow("start: a date") << true << dmy << "1/2/2003"
                                   << ""
                                   << "01/02/2003";
    QTest::newRow("start: long format") << true << dmmmy << "6 apr 2000"
                                        << ""
                                        << "06-Apr-2000";
    QTest::newRow("start: before the scheme is kept") << true << dmy << "5/4/2000"
                                                      << ""
                                                      << "05/04/2000";
    // A refused start shows 06/04/2000 and a refused end shows today, 07/03/2005, each in the
    // row's format.
    QTest::newRow("start: empty") << true << dmy << ""
                                  << "Start date must be a valid date"
                                  << "06/04/2000";
    QTest::newRow("start: no such day") << true << dmy << "31/02/2003"
                                        << "Start date must be a valid date"
                                        << "06/04/2000";
    QTest::newRow("start: refused, long format") << true << dmmmy << "soon"
                                                 << "Start date must be a valid date"
                                                 << "06-Apr-2000";
    // Input need not match the display format: 5-4-2004, typed with dashes and no padding, is
    // shown as 05/04/2004.
    QTest::newRow("end: a date") << false << dmy << "5-4-2004"
                                 << ""
                                 << "05/04/2004";
    QTest::newRow("end: after today is kept") << false << dmy << "1/1/2030"
                                              << ""
                                              << "01/01/2030";
    QTest::newRow("end: empty") << false << dmy << ""
                                << "End date must be a valid date"
                                << "07/03/2005";
    QTest::newRow("end: refused, long format") << false << dmmmy << "29/02/2005"
                                               << "End date must be a valid date"
                                               << "07-Mar-2005";
}

void TestClaims::dateBoxes()
{
    QFETCH(bool, start);
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    TestSession t; // today 7 March 2005
    t.s.DefaultDateFormat = format;
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::None);
    // Each row calls only its own box's check, and a prompt is queued only when the row names a
    // message.
    QCOMPARE(start ? ClaimStartText(t.s, typed) : ClaimEndText(t.s, typed), shown);
    QVERIFY(t.prompter.done());
}

void TestClaims::grandTotalsAndTimeLimit_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("periods");      // false: the tax status gives none
    QTest::addColumn<QString>("middleTax"); // the tax of the 2007-08 period, which holds no donation
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("text");
    // The expected text is built as lost + amount + " (tax " + tax + rest, and it is empty when no
    // period is past the limit.
    const QString lost = QStringLiteral("Past the four-year time limit: donations of ");
    const QString rest = QStringLiteral(") are in claim periods that ended more than four years ago and can no "
                                        "longer be claimed; the schedule (.ods) leaves them out.");
    // 2006-07 ends on 5 April 2007 and can be claimed up to 5 April 2011.
    QTest::newRow("all in time") << QDate(2011, 4, 5) << true << "0.00"
                                 << "275.25"
                                 << "";
    QTest::newRow("the day after") << QDate(2011, 4, 6) << true << "0.00"
                                   << "275.25" << lost + "1.00 (tax 0.25" + rest;
    // By 6 April 2012 the empty 2007-08 period is also past. With 0.00 tax it leaves the lost sums
    // at 1.00 and 0.25.
    QTest::newRow("an empty period past adds nothing") << QDate(2012, 4, 6) << true << "0.00"
                                                       << "275.25" << lost + "1.00 (tax 0.25" + rest;
    // With -0.25 tax in the empty period, the lost tax becomes 0.25 − 0.25 = 0.00 and the grand
    // tax 0.25 − 0.25 + 275.00 = 275.00.
    QTest::newRow("an empty period's tax counts") << QDate(2012, 4, 6) << true << "-0.25"
                                                  << "275.00" << lost + "1.00 (tax 0.00" + rest;
    // By 6 April 2013 all three periods are past: 1,101.00 and 275.25 are lost, yet the grand
    // totals still include them.
    QTest::newRow("all past") << QDate(2013, 4, 6) << true << "0.00"
                              << "275.25" << lost + "1,101.00 (tax 275.25" + rest;
    QTest::newRow("no period") << QDate(2011, 4, 6) << false << "0.00"
                               << "0.00" << ClaimText::NoPeriods;
}

void TestClaims::grandTotalsAndTimeLimit()
{
    QFETCH(QDate, today);
    QFETCH(bool, periods);
    QFETCH(QString, middleTax);
    QFETCH(QString, tax);
    QFETCH(QString, text);
    ClaimPeriods p;
    std::vector<ClaimTotals> totals;
    if (periods) {
        p.append(QDate(2006, 4, 6), QDate(2007, 4, 5));
        p.append(QDate(2007, 4, 6), QDate(2008, 4, 5));
        p.append(QDate(2008, 4, 6), QDate(2009, 4, 5));
        // The default Money amount adds nothing, so the grand amount is 1.00 + 1,100.00 = 1,101.00
        // whatever middleTax is.
        totals = {{*Money::parse("1.00"), *Money::parse("0.25")},
                  {Money(), *Money::parse(middleTax)},
                  {*Money::parse("1,100.00"), *Money::parse("275.00")}};
    }
    // ClaimGrandTotals sums every period, including those past the limit. TimeLimitText reports
    // the lost ones on its own, and gives NoPeriods when there is no period.
    const ClaimTotals sum = ClaimGrandTotals(p, totals);
    QCOMPARE(sum.amount.format(), QString(periods ? "1,101.00" : "0.00"));
    QCOMPARE(sum.tax.format(), tax);
    QCOMPARE(TimeLimitText(p, totals, today), text);
}

#include "tst_claims.moc"
