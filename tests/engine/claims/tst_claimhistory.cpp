// Claim history: the days of the old claims, the claims with their totals and dates (donations
// and aggregated donations of one day merged), claimed rows without a day, and undoing one
// claim day, which lets the same claim be made again with the same totals.
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/claims/ClaimSelection.h"
#include "engine/claims/Reconcile.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Dates.h"
#include "engine/core/TaxRules.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;
using Answer = Prompter::Answer;

namespace {

// Any claimedOn text but "no" marks the donation claimed, and the text is read as an ISO day; an
// empty text therefore gives a claimed row whose day is a null QDate, the shape of the day-less
// rows in history. Every donation goes to donor 1.
void addDonation(TestSession &t, int number, QDate date, const QString &amount, const QString &claimedOn)
{
    t.addDonation({.number = number,
                   .donor = 1,
                   .date = date,
                   .amount = amount,
                   .claimed = claimedOn != "no",
                   .claimedOn = QDate::fromString(claimedOn, Qt::ISODate)});
}

// Works like addDonation for the aggregated table: "no" leaves the row unclaimed, an empty text
// claims it without a day. Every row gets the same details text.
void addSmall(TestSession &t, int number, QDate from, QDate to, const QString &amount, const QString &claimedOn)
{
    t.addSmallDonation({.number = number,
                        .details = QStringLiteral("Collection"),
                        .from = from,
                        .to = to,
                        .amount = amount,
                        .claimed = claimedOn != "no",
                        .claimedOn = QDate::fromString(claimedOn, Qt::ISODate)});
}

// Claims of 1 May 2006 (both kinds), 1 July 2006 (aggregated only), 1 January 2007 (donations
// only), 1 January 2008 (aggregated only, after every donation claim), and claimed rows of an
// older file that carry no day.
void history(TestSession &t)
{
    // Donor 1's declaration runs from 6 April 2000, before every donation below, so no gift falls
    // outside it.
    t.addDonor(1, "Smith", "John", "Mr", true, QDate(2000, 4, 6));
    addDonation(t, 1, QDate(2005, 6, 1), "10.00", "2006-05-01");
    addDonation(t, 2, QDate(2005, 9, 1), "1,020.00", "2006-05-01");
    addSmall(t, 1, QDate(2005, 4, 10), QDate(2005, 10, 31), "5.00", "2006-05-01");
    addSmall(t, 2, QDate(2006, 1, 1), QDate(2006, 3, 31), "7.00", "2006-07-01");
    addDonation(t, 3, QDate(2006, 8, 1), "2.50", "2007-01-01");
    addSmall(t, 3, QDate(2007, 1, 1), QDate(2007, 6, 30), "4.00", "2008-01-01");
    // These two claimed rows carry no day; LoadClaims merges them into the first, day-less line:
    // 3.00 plus 1.00 makes 4.00.
    addDonation(t, 4, QDate(2001, 8, 1), "3.00", "");
    addSmall(t, 4, QDate(2001, 1, 1), QDate(2001, 3, 31), "1.00", "");
    // The only unclaimed row, so it appears in no claim line; it is also why 8 of the 9 history
    // rows count as claimed below.
    addDonation(t, 5, QDate(2007, 2, 1), "9.99", "no");
}

// Renders each claim LoadClaims returns with the short date format, keeping its order, so a
// comparison checks both the text and the order.
QStringList lines(Database &db)
{
    QStringList out;
    for (const Claim &c : LoadClaims(db))
        out << c.AsString(kShortDateFormat);
    return out;
}

} // namespace

class TestClaimHistory : public QObject {
    Q_OBJECT
private slots:
    void oldClaimDays();
    void claimsMerged();
    void unReconcile_data();
    void unReconcile();
    void unReconcileIsAllOrNothing();
    void claimAgainAfterUndoing();
};

void TestClaimHistory::oldClaimDays()
{
    TestSession t;
    history(t);
    // The donations' days only; the day-less group first, as the database orders it.
    QCOMPARE(OldClaimDays(t.s.Db), (std::vector<QDate>{QDate(), QDate(2006, 5, 1), QDate(2007, 1, 1)}));
    // A database with no donations at all gives no days rather than one null day.
    TestSession empty;
    QVERIFY(OldClaimDays(empty.s.Db).empty());
}

void TestClaimHistory::claimsMerged()
{
    TestSession t;
    history(t);
    // Worked total for 2006-05-01: 10.00 and 1,020.00 in donations plus 5.00 aggregated give
    // 1,035.00. The range runs from the aggregated row's start (10/04/2005) to its end
    // (31/10/2005), which is later than donation 2's date of 01/09/2005.
    QCOMPARE(lines(t.s.Db), (QStringList{
                                "                  4.00      01/01/2001      01/08/2001",
                                "01/05/2006    1,035.00      10/04/2005      31/10/2005",
                                "01/07/2006        7.00      01/01/2006      31/03/2006",
                                "01/01/2007        2.50      01/08/2006      01/08/2006",
                                "01/01/2008        4.00      01/01/2007      30/06/2007",
                            }));
    // Index 1 is the 2006-05-01 claim. With the long format the amount sits in the same column,
    // but the date columns are spaced differently.
    QCOMPARE(LoadClaims(t.s.Db)[1].AsString(kLongDateFormat),
             QStringLiteral("01-May-2006    1,035.00     10-Apr-2005     31-Oct-2005"));
    TestSession empty;
    QVERIFY(LoadClaims(empty.s.Db).empty());
}

void TestClaimHistory::unReconcile_data()
{
    QTest::addColumn<QDate>("day"); // the line chosen; null for none
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("undone");
    QTest::addColumn<int>("claimedLeft"); // claimed rows of both tables afterwards

    // The confirmation shows the chosen day in the short date format.
    const QString confirm = "OK to unreconcile donations previously claimed on 01/05/2006?";
    // Claimed rows before any undo: donations 1 to 4 and aggregated rows 1 to 4 make 8. With no
    // day chosen nothing is asked beyond the warning, and the count stays at 8.
    QTest::newRow("nothing chosen") << QDate() << "" << QStringList{"You must select an item in the list"} << false
                                    << 8;
    QTest::newRow("No") << QDate(2006, 5, 1) << "No" << QStringList{confirm} << false << 8;
    // Undoing 2006-05-01 clears donations 1 and 2 and aggregated row 1, so 8 - 3 = 5 are left.
    QTest::newRow("Yes: both tables") << QDate(2006, 5, 1) << "Yes" << QStringList{confirm} << true << 5;
    // A day found only in the aggregated table still counts as a claim day: clearing aggregated
    // row 2 leaves 7.
    QTest::newRow("aggregated-only day") << QDate(2006, 7, 1) << "Yes"
                                         << QStringList{"OK to unreconcile donations previously claimed on 01/07/2006?"}
                                         << true << 7;
}

void TestClaimHistory::unReconcile()
{
    QFETCH(QDate, day);
    QFETCH(QString, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, undone);
    QFETCH(int, claimedLeft);
    TestSession t;
    history(t);
    // Each expected message is scripted with its answer. An empty answer stands for the plain
    // warning, which has only an Ok button and the exclamation icon; the others take Yes or No
    // with no icon.
    for (const QString &m : messages)
        t.prompter.expect(m,
                          answer == "Yes"  ? Answer::Yes
                          : answer == "No" ? Answer::No
                                           : Answer::Ok,
                          answer.isEmpty() ? Prompter::Buttons::Ok : Prompter::Buttons::YesNo,
                          answer.isEmpty() ? Prompter::Icon::Exclamation : Prompter::Icon::None);
    // The null day of the first row is passed as std::nullopt, the case where no line of the list
    // is chosen.
    QCOMPARE(UnReconcileClaim(t.s, day.isValid() ? std::optional<QDate>(day) : std::nullopt), undone);
    // Fails if any scripted message was never shown.
    QVERIFY(t.prompter.done());
    QCOMPARE(t.s.Db
                 .scalar("SELECT (SELECT count(*) FROM [Donations] WHERE [Claimed?] <> 0) + "
                         "(SELECT count(*) FROM [Small Donations] WHERE [Claimed?] <> 0)")
                 .toInt(),
             claimedLeft);
    // The day stays written on the rows; it is gone from the history.
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations] WHERE [Date Claimed] = '2006-05-01'").toInt(), 2);
    // When a day was chosen, it is listed only if the undo was refused or answered No.
    if (day.isValid()) {
        bool listed = false;
        for (const Claim &c : LoadClaims(t.s.Db))
            listed = listed || c.DateClaimed == day;
        QCOMPARE(listed, !undone);
    }
}

void TestClaimHistory::unReconcileIsAllOrNothing()
{
    TestSession t;
    history(t);
    // The trigger aborts every update of the aggregated table, so undoing 2006-05-01 fails after
    // or before the donations update.
    t.s.Db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON [Small Donations] BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QVERIFY_THROWS_EXCEPTION(std::exception, UnReconcileDay(t.s.Db, QDate(2006, 5, 1)));
    // All four claimed donations are still claimed, so the donations half of the failed undo did
    // not stay written.
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations] WHERE [Claimed?] <> 0").toInt(), 4);
}

void TestClaimHistory::claimAgainAfterUndoing()
{
    // Today is 1 May 2006, the day MarkClaimed writes onto the rows and the day undone below.
    TestSession t(QDate(2006, 5, 1));
    t.addDonor(1, "Smith", "John", "Mr", true, QDate(2000, 4, 6));
    addDonation(t, 1, QDate(2005, 6, 1), "10.00", "no");
    addDonation(t, 2, QDate(2006, 4, 5), "20.00", "no");
    addSmall(t, 1, QDate(2005, 4, 10), QDate(2005, 10, 31), "5.00", "no");
    const ClaimPeriods periods = ClaimPeriodsFor("Trust", {}, QDate(2006, 5, 1), t.prompter);
    const QDate start(2000, 4, 6), end(2006, 5, 1);
    const auto before = AllPeriodTotals(t.s.Db, periods, start, end);
    QCOMPARE(before.back().amount.format(), QStringLiteral("0.00"));
    // Worked total: 10.00 (1 June 2005) plus 20.00 (5 April 2006) plus the 5.00 collection give
    // 35.00. All three fall in the period at index 3, and the last period, after 5 April 2006,
    // holds nothing.
    QCOMPARE(before[3].amount.format(), QStringLiteral("35.00")); // the tax year ended 5 April 2006

    const MarkedCounts marked = MarkClaimed(t.s.Db, start, end, t.s.Today);
    // Two donations and one aggregated row are marked, the same three that make the 35.00.
    QCOMPARE(marked.donations + marked.aggregated, 3);
    QCOMPARE(AllPeriodTotals(t.s.Db, periods, start, end)[3].amount.format(), QStringLiteral("0.00"));
    // Undoing today's claim reports the three rows it cleared.
    QCOMPARE(UnReconcileDay(t.s.Db, t.s.Today), 3);
    const auto again = AllPeriodTotals(t.s.Db, periods, start, end);
    // After the undo, every period's amount and tax match the figures from before the first claim,
    // so the same claim can be made again.
    for (size_t i = 0; i < before.size(); ++i) {
        QCOMPARE(again[i].amount, before[i].amount);
        QCOMPARE(again[i].tax, before[i].tax);
    }
    // The second claim marks the two donations again; the history then holds one line for today,
    // not two.
    QCOMPARE(MarkClaimed(t.s.Db, start, end, t.s.Today).donations, 2);
    // The line runs to 05/04/2006, donation 2's date, because that is later than the collection's
    // end of 31/10/2005.
    QCOMPARE(lines(t.s.Db), QStringList{"01/05/2006       35.00      10/04/2005      05/04/2006"});
}

QTEST_MAIN(TestClaimHistory)
#include "tst_claimhistory.moc"
