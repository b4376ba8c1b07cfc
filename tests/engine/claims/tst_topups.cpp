// Top-ups on small donations: the per-gift test, the yearly limits, the claimable amount of a
// tax year by place, the top-up itself and the two-year claim window.
#include "engine/claims/TopUps.h"
#include <QTest>

using namespace quill;

// Registering GiftKind and TopUpLimit with the meta-type system lets QTest data columns hold them
// and lets QFETCH read them back.
Q_DECLARE_METATYPE(GiftKind)
Q_DECLARE_METATYPE(TopUpLimit)

namespace {
// Money::parse's result is dereferenced with no check, so every amount text in these tables must
// be one the parser accepts.
Money M(const QString &text)
{
    return *Money::parse(text);
}
// Converts the texts in order, so the n-th expected building amount lines up with the n-th
// building given; an empty list gives no buildings at all.
std::vector<Money> Amounts(const QStringList &texts)
{
    std::vector<Money> amounts;
    for (const QString &t : texts)
        amounts.push_back(M(t));
    return amounts;
}
} // namespace

// Each *_data slot fills a table through QTest::newRow, and QtTest runs the slot of the same name
// once per row, with QFETCH reading the columns by their names.
class TestTopUps : public QObject {
    Q_OBJECT
private slots:
    void smallDonation_data();
    void smallDonation();
    void annualCap_data();
    void annualCap();
    void claimable_data();
    void claimable();
    void topUp_data();
    void topUp();
    void timeLimit_data();
    void timeLimit();
};

void TestTopUps::smallDonation_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<GiftKind>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("small");
    const GiftKind cash = GiftKind::Cash;
    const GiftKind card = GiftKind::Contactless;
    QTest::newRow("20.00 on 5 April 2019") << "20.00" << cash << QDate(2019, 4, 5) << true;
    QTest::newRow("20.01 on 5 April 2019") << "20.01" << cash << QDate(2019, 4, 5) << false;
    QTest::newRow("20.01 on 6 April 2019") << "20.01" << cash << QDate(2019, 4, 6) << true;
    QTest::newRow("30.00 on 6 April 2019") << "30.00" << cash << QDate(2019, 4, 6) << true;
    QTest::newRow("30.01 on 6 April 2019") << "30.01" << cash << QDate(2019, 4, 6) << false;
    // 30.00 on the last day of the old rules fails, because the 20.00 limit still applies on that
    // date.
    QTest::newRow("30.00 on 5 April 2019") << "30.00" << cash << QDate(2019, 4, 5) << false;
    QTest::newRow("contactless 5 April 2017") << "5.00" << card << QDate(2017, 4, 5) << false;
    QTest::newRow("contactless 6 April 2017") << "5.00" << card << QDate(2017, 4, 6) << true;
    // From 6 April 2019 a contactless gift takes the same 30.00 limit as cash.
    QTest::newRow("contactless 30.00 in 2019") << "30.00" << card << QDate(2019, 4, 6) << true;
    QTest::newRow("cash 5 April 2016") << "5.00" << cash << QDate(2016, 4, 5) << true;
    QTest::newRow("cash before the scheme") << "5.00" << cash << QDate(2013, 4, 5) << false;
    QTest::newRow("cash on its first day") << "5.00" << cash << QDate(2013, 4, 6) << true;
    // A zero amount is refused whatever its kind or date.
    QTest::newRow("nothing given") << "0.00" << cash << QDate(2020, 1, 1) << false;
}

void TestTopUps::smallDonation()
{
    QFETCH(QString, amount);
    QFETCH(GiftKind, kind);
    QFETCH(QDate, date);
    QFETCH(bool, small);
    QCOMPARE(IsSmallDonation(M(amount), kind, date), small);
}

// yearEnded is the year in which the tax year ends on 5 April, so 2014 stands for 2013-14; the cap
// is zero before the scheme, 5,000.00 up to 2015-16 and 8,000.00 from 2016-17.
void TestTopUps::annualCap_data()
{
    QTest::addColumn<int>("yearEnded");
    QTest::addColumn<QString>("cap");
    QTest::newRow("2012-13, before the scheme") << 2013 << "0.00";
    QTest::newRow("2013-14, the first year") << 2014 << "5,000.00";
    QTest::newRow("2015-16") << 2016 << "5,000.00";
    QTest::newRow("2016-17") << 2017 << "8,000.00";
    QTest::newRow("2024-25") << 2025 << "8,000.00";
}

void TestTopUps::annualCap()
{
    QFETCH(int, yearEnded);
    QFETCH(QString, cap);
    // The check compares formatted text, so it also pins the thousands comma and the two decimal
    // places.
    QCOMPARE(TopUpAnnualCap(yearEnded).format(), cap);
}

// The inputs are the amount collected outside any community building, one amount per building, the
// Gift Aid claimed that year and the number of connected charities; the expectations give what may
// be claimed per place, whether the claim goes by buildings, which limit cut it and the note that
// explains it.
void TestTopUps::claimable_data()
{
    QTest::addColumn<int>("yearEnded");
    QTest::addColumn<QString>("noBuilding");
    QTest::addColumn<QStringList>("buildings");
    QTest::addColumn<QString>("giftAid");
    QTest::addColumn<int>("claimants");
    QTest::addColumn<bool>("connectedByBuildings");
    // What may be claimed: outside the buildings, per building, in all.
    QTest::addColumn<QString>("outside");
    // One expected amount per building, in the order the buildings are given.
    QTest::addColumn<QStringList>("perBuilding");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("byBuildings");
    QTest::addColumn<TopUpLimit>("limit");
    // The sentence, checked word for word where given.
    QTest::addColumn<QString>("note");
    using L = TopUpLimit;

    // 3,000.00 is under the 8,000.00 cap and under ten times the Gift Aid (5,000.00), so nothing
    // is cut and the note stays empty.
    QTest::newRow("all of it") << 2025 << "3,000.00" << QStringList() << "500.00" << 1 << false << "3,000.00"
                               << QStringList() << "3,000.00" << false << L::None << "";
    QTest::newRow("2015-16: 5,000 binds")
        << 2016 << "6,000.00" << QStringList() << "1,000.00" << 1 << false << "5,000.00" << QStringList() << "5,000.00"
        << false << L::YearlyCap
        << "Only 5,000.00 of the 6,000.00 collected in 2015-16 can be claimed: the yearly limit for small "
           "donations is 5,000.00.";
    QTest::newRow("2016-17: 8,000 binds") << 2017 << "9,250.00" << QStringList() << "2,000.00" << 1 << false
                                          << "8,000.00" << QStringList() << "8,000.00" << false << L::YearlyCap << "";
    QTest::newRow("2024-25: 8,000 binds")
        << 2025 << "9,250.00" << QStringList() << "1,000.00" << 1 << false << "8,000.00" << QStringList() << "8,000.00"
        << false << L::YearlyCap
        << "Only 8,000.00 of the 9,250.00 collected in 2024-25 can be claimed: the yearly limit for small "
           "donations is 8,000.00.";
    // Ten times 150.00 is 1,500.00, below both the 3,000.00 collected and the 8,000.00 cap, so the
    // matching rule decides.
    QTest::newRow("matching rule binds")
        << 2025 << "3,000.00" << QStringList() << "150.00" << 1 << false << "1,500.00" << QStringList() << "1,500.00"
        << false << L::MatchingRule
        << "Only 1,500.00 of the 3,000.00 collected in 2024-25 can be claimed: small donations can be claimed on "
           "up to ten times the donations Gift Aid is claimed on in the same tax year (150.00 in 2024-25, so up "
           "to 1,500.00).";
    // Ten times 700.00 gives 7,000.00, which is below the 8,000.00 cap, so the reported limit is
    // the matching rule, not the cap.
    QTest::newRow("matching rule below the cap binds first")
        << 2025 << "9,000.00" << QStringList() << "700.00" << 1 << false << "7,000.00" << QStringList() << "7,000.00"
        << false << L::MatchingRule << "";
    // With no Gift Aid claimed the matching limit is zero, and the reason is given as NoGiftAid
    // rather than as the matching rule.
    QTest::newRow("no Gift Aid claimed")
        << 2025 << "100.00" << QStringList() << "0.00" << 1 << false << "0.00" << QStringList() << "0.00" << false
        << L::NoGiftAid
        << "None of the 100.00 collected in 2024-25 can be claimed: a top-up can be claimed only for a tax year in "
           "which Gift Aid is claimed too, and none has been claimed for this one.";
    // Before the scheme the cap is zero, and the result is NotInScheme even though Gift Aid was
    // claimed.
    QTest::newRow("before the scheme") << 2013 << "100.00" << QStringList() << "100.00" << 1 << false << "0.00"
                                       << QStringList() << "0.00" << false << L::NotInScheme << "";
    // With nothing collected nothing is lost, so the result is None with no note, even though no
    // Gift Aid was claimed.
    QTest::newRow("nothing collected, no Gift Aid") << 2025 << "0.00" << QStringList() << "0.00" << 1 << false << "0.00"
                                                    << QStringList() << "0.00" << false << L::None << "";
    // Up to 5 April 2017 each building has a limit of its own, beside the yearly one.
    QTest::newRow("2016-17: two buildings, each its own limit")
        << 2017 << "8,500.00" << QStringList{"9,000.00", "3,000.00"} << "5,000.00" << 1 << false << "8,000.00"
        << QStringList{"8,000.00", "3,000.00"} << "19,000.00" << true << L::BuildingLimit
        << "Only 19,000.00 of the 20,500.00 collected in 2016-17 can be claimed: the donations collected in each "
           "community building can be claimed up to 8,000.00 a building.";
    // Up to 2016-17 each building is capped on its own: in the row above, 8,500.00 outside is cut
    // to 8,000.00 and the 9,000.00 building to 8,000.00, while the 3,000.00 building is kept,
    // giving 19,000.00; here, in 2015-16, a building's own limit is 5,000.00, so 6,000.00 becomes
    // 5,000.00.
    QTest::newRow("2015-16: a building's own limit is 5,000")
        << 2016 << "0.00" << QStringList{"6,000.00"} << "1,000.00" << 1 << false << "0.00" << QStringList{"5,000.00"}
        << "5,000.00" << true << L::BuildingLimit << "";
    // The building's 3,000.00 is under its own limit, so only the outside amount is cut (8,500.00
    // to 8,000.00) and the reason is the yearly cap, with a total of 11,000.00.
    QTest::newRow("2016-17: one building, only the yearly limit cuts")
        << 2017 << "8,500.00" << QStringList{"3,000.00"} << "5,000.00" << 1 << false << "8,000.00"
        << QStringList{"3,000.00"} << "11,000.00" << true << L::YearlyCap << "";
    // From 6 April 2017 one building counts as collected anywhere.
    QTest::newRow("2017-18: one building, one yearly limit")
        << 2018 << "2,000.00" << QStringList{"7,000.00"} << "2,000.00" << 1 << false << "2,000.00"
        << QStringList{"6,000.00"} << "8,000.00" << false << L::YearlyCap << "";
    // In the row above, 2,000.00 plus 7,000.00 collected anywhere is capped to 8,000.00 as one
    // amount, outside first and the building the remaining 6,000.00. Here, going by buildings
    // gives 8,000.00 plus 5,000.00 = 13,000.00, against 8,000.00 counted anywhere, so the claim
    // goes by buildings and the 1,000.00 outside drops to zero.
    QTest::newRow("2017-18: two buildings, by buildings gives more")
        << 2018 << "1,000.00" << QStringList{"9,000.00", "5,000.00"} << "5,000.00" << 1 << false << "0.00"
        << QStringList{"8,000.00", "5,000.00"} << "13,000.00" << true << L::BuildingLimit
        << "Only 13,000.00 of the 15,000.00 collected in 2017-18 can be claimed: claimed by community buildings, "
           "the donations collected in each building's council area count up to 8,000.00 a building, and those "
           "collected elsewhere do not count.";
    // Counted anywhere, 6,000.00 + 1,000.00 + 500.00 = 7,500.00 is under the cap, while going by
    // buildings would give only 1,500.00, so the anywhere reading wins and nothing is cut.
    QTest::newRow("2017-18: two buildings, anywhere gives more")
        << 2018 << "6,000.00" << QStringList{"1,000.00", "500.00"} << "5,000.00" << 1 << false << "6,000.00"
        << QStringList{"1,000.00", "500.00"} << "7,500.00" << false << L::None << "";
    // By buildings the amounts would be 8,000.00 each, 16,000.00 in all, but ten times 1,200.00
    // caps the claim at 12,000.00; the first building keeps 8,000.00 and the cut falls on the
    // second, leaving 4,000.00.
    QTest::newRow("two buildings, matching rule binds")
        << 2020 << "0.00" << QStringList{"9,000.00", "9,000.00"} << "1,200.00" << 1 << false << "0.00"
        << QStringList{"8,000.00", "4,000.00"} << "12,000.00" << true << L::MatchingRule << "";
    // Connected charities share one limit in equal parts, in whole pence.
    QTest::newRow("connected, three claim")
        << 2025 << "4,000.00" << QStringList() << "1,000.00" << 3 << false << "2,666.66" << QStringList() << "2,666.66"
        << false << L::SharedCap
        << "Only 2,666.66 of the 4,000.00 collected in 2024-25 can be claimed: the yearly limit for small "
           "donations, 8,000.00, is shared equally by the 3 connected charities that claim, 2,666.66 each.";
    // In the row above, 8,000.00 / 3 = 2,666.666… is cut down to 2,666.66; here the 2015-16 cap of
    // 5,000.00 is shared by two, giving 2,500.00 each.
    QTest::newRow("connected, 2015-16") << 2016 << "4,000.00" << QStringList() << "1,000.00" << 2 << false << "2,500.00"
                                        << QStringList() << "2,500.00" << false << L::SharedCap << "";
    // When connected charities claim by buildings the limit is not split: the building is cut from
    // 9,000.00 to its own 8,000.00, with two claimants.
    QTest::newRow("connected by buildings, one building")
        << 2025 << "0.00" << QStringList{"9,000.00"} << "2,000.00" << 2 << true << "0.00" << QStringList{"8,000.00"}
        << "8,000.00" << true << L::BuildingLimit << "";
    // Connected charities claiming by buildings leave a charity with no building nothing to claim,
    // even outside any building.
    QTest::newRow("connected by buildings, none here")
        << 2025 << "500.00" << QStringList() << "100.00" << 2 << true << "0.00" << QStringList() << "0.00" << true
        << L::BuildingLimit
        << "None of the 500.00 collected in 2024-25 can be claimed: the connected charities claim by community "
           "buildings, and this charity has none.";
}

void TestTopUps::claimable()
{
    QFETCH(int, yearEnded);
    QFETCH(QString, noBuilding);
    QFETCH(QStringList, buildings);
    QFETCH(QString, giftAid);
    QFETCH(int, claimants);
    QFETCH(bool, connectedByBuildings);
    QFETCH(QString, outside);
    QFETCH(QStringList, perBuilding);
    QFETCH(QString, total);
    QFETCH(bool, byBuildings);
    QFETCH(TopUpLimit, limit);
    QFETCH(QString, note);

    // Builds the whole input year from the row and calls TopUpClaimable once; every check below
    // reads the same result.
    TopUpYear year;
    year.taxYearEnded = yearEnded;
    year.noBuilding = M(noBuilding);
    year.buildings = Amounts(buildings);
    year.giftAidClaimed = M(giftAid);
    year.connectedClaimants = claimants;
    year.connectedClaimByBuildings = connectedByBuildings;
    const TopUpAllowance a = TopUpClaimable(year);

    QCOMPARE(a.noBuilding.format(), outside);
    QStringList got;
    for (const Money &m : a.buildings)
        got << m.format();
    QCOMPARE(got, perBuilding);
    QCOMPARE(a.total.format(), total);
    // Checks in Money arithmetic, not just in text, that the outside and per-building parts add up
    // to the total.
    QCOMPARE(
        a.noBuilding +
            [&] {
                Money s;
                for (const Money &m : a.buildings)
                    s += m;
                return s;
            }(),
        a.total);
    QCOMPARE(a.byBuildings, byBuildings);
    QCOMPARE(a.limit, limit);
    // A note must exist exactly when some limit applies, so rows that leave the expected note
    // empty still require a note whenever their limit is not None.
    QCOMPARE(a.note.isEmpty(), limit == TopUpLimit::None);
    // The wording is compared only in rows that give it.
    if (!note.isEmpty())
        QCOMPARE(a.note, note);
}

void TestTopUps::topUp_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("topUp");
    QTest::newRow("8,000.00 at 20%") << "8,000.00" << 20 << "2,000.00";
    QTest::newRow("30.00 at 20%") << "30.00" << 20 << "7.50";
    QTest::newRow("5,000.00 at 22%") << "5,000.00" << 22 << "1,410.26";
    QTest::newRow("0.10 at 20%, half to the even penny") << "0.10" << 20 << "0.02";
}

void TestTopUps::topUp()
{
    QFETCH(QString, amount);
    QFETCH(int, rate);
    QFETCH(QString, topUp);
    QCOMPARE(TopUpOn(M(amount), rate).format(), topUp);
}

// The claim window ends on 5 April two years after the tax year ends: 2022-23 ends on 5 April
// 2023, so the last day is 5 April 2025 and 6 April 2025 is beyond it.
void TestTopUps::timeLimit_data()
{
    QTest::addColumn<int>("yearEnded");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("beyond");
    QTest::addColumn<QString>("text");
    QTest::newRow("last day inside") << 2023 << QDate(2025, 4, 5) << false
                                     << "A top-up on small donations collected in 2022-23 can be claimed until "
                                        "5 April 2025.";
    QTest::newRow("first day outside")
        << 2023 << QDate(2025, 4, 6) << true
        << "Small donations collected in 2022-23 can no longer be claimed on: a top-up had to be claimed by "
           "5 April 2025, two years after the end of the tax year.";
    // A date before the tax year has even ended is still inside the window, and the text still
    // gives the deadline.
    QTest::newRow("during the year itself") << 2010 << QDate(2009, 12, 1) << false
                                            << "A top-up on small donations collected in 2009-10 can be claimed "
                                               "until 5 April 2012.";
}

void TestTopUps::timeLimit()
{
    QFETCH(int, yearEnded);
    QFETCH(QDate, today);
    QFETCH(bool, beyond);
    QFETCH(QString, text);
    // Both functions take the same year and date; the wording switches to the past tense exactly
    // when the boolean turns true.
    QCOMPARE(TopUpBeyondTimeLimit(yearEnded, today), beyond);
    QCOMPARE(TopUpTimeLimitText(yearEnded, today), text);
}

QTEST_GUILESS_MAIN(TestTopUps)
#include "tst_topups.moc"
