// The top-ups a claim holds, read from the register for its message: per tax year outside the
// community buildings and in each, the buildings and connected charities named from their
// tables, and nothing for a claim without a top-up.
#include "tests/support/TestSession.h"
#include "engine/claims/Collections.h"
#include "engine/core/Database.h"
#include "engine/core/QuillError.h"
#include "engine/core/Settings.h"
#include "engine/online/ClaimGasds.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;

namespace {

// A row of [Claim Top-ups]; building 0 is none (NULL). Amounts in pence.
void AddTopUp(TestSession &t, qint32 claim, int year, qint32 building, qint64 collected, qint64 claimed)
{
    t.s.Db.exec(QStringLiteral("INSERT INTO [Claim Top-ups] ([Claim Number], [Tax Year], [Building Number], "
                               "[Collected], [Claimed], [Top-up]) VALUES (?, ?, ?, ?, ?, ?)"),
                {claim, year, building ? QVariant(building) : QVariant(), Money::fromPence(collected).toDb(),
                 Money::fromPence(claimed).toDb(), Money::fromPence(claimed / 4).toDb()});
}

void AddBuilding(TestSession &t, qint32 number, const QString &name, const QString &address, const QString &postcode)
{
    t.s.Db.exec(QStringLiteral("INSERT INTO [Community Buildings] ([Building Number], [Name], [Address], [Postcode]) "
                               "VALUES (?, ?, ?, ?)"),
                {number, name, address, postcode});
}

void AddConnected(TestSession &t, qint32 number, const QString &name, const QString &reference)
{
    t.s.Db.exec(QStringLiteral("INSERT INTO [Connected Charities] ([Charity Number], [Name], [Reference]) "
                               "VALUES (?, ?, ?)"),
                {number, name, reference});
}

// A section as one line a part, to compare whole: "years 2024:100.00 2025:...", "building ...".
QStringList Lines(const GasdsSection &g)
{
    const auto years = [](const std::vector<GasdsAmount> &ys) {
        QStringList out;
        for (const GasdsAmount &y : ys)
            out << QStringLiteral("%1:%2").arg(y.year).arg(y.amount.format());
        return out.join(u' ');
    };
    QStringList lines{QStringLiteral("connected %1").arg(g.connected ? "yes" : "no")};
    for (const auto &[name, reference] : g.charities)
        lines << QStringLiteral("charity %1 %2").arg(name, reference);
    lines << QStringLiteral("years ") + years(g.years);
    for (const GasdsBuilding &b : g.buildings)
        lines << QStringLiteral("building %1 | %2 | %3 | %4").arg(b.name, b.address, b.postcode, years(b.claims));
    lines << QStringLiteral("adjustment ") + g.adjustment.format();
    return lines;
}

} // namespace

class TestClaimGasds : public QObject {
    Q_OBJECT
private slots:
    void claimWithoutTopUpsHasNone_data();
    void claimWithoutTopUpsHasNone();
    void topUpsByYearAndBuilding();
    void charitiesOnlyWhenConnected();
    void lostBuildingIsSaid();
};

void TestClaimGasds::claimWithoutTopUpsHasNone_data()
{
    QTest::addColumn<int>("rows"); // 0: none; 1: only another claim's; 2: only rows of nothing claimed
    QTest::newRow("no rows") << 0;
    QTest::newRow("another claim's") << 1;
    QTest::newRow("nothing claimed") << 2;
}

void TestClaimGasds::claimWithoutTopUpsHasNone()
{
    QFETCH(int, rows);
    TestSession t;
    AddBuilding(t, 1, QStringLiteral("Church Hall"), QStringLiteral("1 Church Lane"), QStringLiteral("TR1 2AB"));
    if (rows == 1)
        AddTopUp(t, 8, 2025, 0, 10000, 10000);
    if (rows == 2) {
        // Collected, but nothing of it claimed in this claim (over the year's limit, say).
        AddTopUp(t, 7, 2025, 0, 10000, 0);
        AddTopUp(t, 7, 2025, 1, 10000, 0);
    }
    QVERIFY(!GasdsForClaim(t.s.Db, 7));
}

void TestClaimGasds::topUpsByYearAndBuilding()
{
    TestSession t;
    AddBuilding(t, 1, QStringLiteral("Church Hall"), QStringLiteral("1 Church Lane"), QStringLiteral("TR1 2AB"));
    AddBuilding(t, 2, QStringLiteral("Village Hall"), QStringLiteral("2 The Green"), QStringLiteral("TR3 4EF"));
    AddBuilding(t, 3, QStringLiteral("Unused Hall"), QStringLiteral("3 Far Lane"), QStringLiteral("TR9 9ZZ"));
    AddTopUp(t, 7, 2025, 0, 900000, 800000); // over the limit: the amount claimed on is written
    AddTopUp(t, 7, 2024, 0, 12345, 12345);
    AddTopUp(t, 7, 2025, 2, 30000, 30000);
    AddTopUp(t, 7, 2024, 2, 10000, 10000);
    AddTopUp(t, 7, 2024, 2, 5050, 5050); // a second row of one year and building is added in
    AddTopUp(t, 7, 2025, 1, 7500, 7500);
    AddTopUp(t, 7, 2023, 1, 100, 0); // nothing claimed: not written
    AddTopUp(t, 8, 2025, 3, 10000, 10000);
    const std::optional<GasdsSection> g = GasdsForClaim(t.s.Db, 7);
    QVERIFY(g);
    QCOMPARE(Lines(*g), (QStringList{"connected no", "years 2024:123.45 2025:8,000.00",
                                     "building Church Hall | 1 Church Lane | TR1 2AB | 2025:75.00",
                                     "building Village Hall | 2 The Green | TR3 4EF | 2024:150.50 2025:300.00",
                                     "adjustment 0.00"}));

    // Only in buildings: no year outside them.
    const std::optional<GasdsSection> other = GasdsForClaim(t.s.Db, 8);
    QVERIFY(other);
    QCOMPARE(Lines(*other),
             (QStringList{"connected no", "years ", "building Unused Hall | 3 Far Lane | TR9 9ZZ | 2025:100.00",
                          "adjustment 0.00"}));
}

void TestClaimGasds::charitiesOnlyWhenConnected()
{
    TestSession t;
    AddConnected(t, 2, QStringLiteral("Friends of the Lighthouse"), QStringLiteral("X9"));
    AddConnected(t, 1, QStringLiteral("St Mawes Trust"), QStringLiteral("AB123"));
    AddTopUp(t, 7, 2025, 0, 10000, 10000);
    for (const QString &value : {QStringLiteral("No"), QString(), QStringLiteral("Yes")}) {
        SetParameter(t.s.Db, TopUpParam::Connected, value);
        const std::optional<GasdsSection> g = GasdsForClaim(t.s.Db, 7);
        QVERIFY(g);
        const QStringList lines = Lines(*g);
        if (value == QLatin1String("Yes"))
            QCOMPARE(lines.mid(0, 3), (QStringList{"connected yes", "charity St Mawes Trust AB123",
                                                   "charity Friends of the Lighthouse X9"}));
        else
            QCOMPARE(lines.mid(0, 2), (QStringList{"connected no", "years 2025:100.00"}));
    }
}

// A claim naming a building the register no longer has cannot be sent as if the money were
// collected elsewhere.
void TestClaimGasds::lostBuildingIsSaid()
{
    TestSession t;
    AddTopUp(t, 7, 2025, 4, 10000, 10000);
    try {
        GasdsForClaim(t.s.Db, 7);
        QFAIL("a top-up in an unknown building was read");
    } catch (const QuillError &e) {
        QVERIFY2(e.userText().contains(QLatin1String("community building that is no longer recorded")),
                 qPrintable(e.userText()));
        QVERIFY(!e.userText().contains(QLatin1String("[")));
        QVERIFY(e.details().contains(QLatin1String("building 4")));
    }
}

QTEST_GUILESS_MAIN(TestClaimGasds)
#include "tst_claimgasds.moc"
