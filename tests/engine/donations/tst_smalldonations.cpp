// Aggregated small donations: the checks of the entry window, their own numbering, the tax at
// the basic rate of the last day, amending, the list lines and the refusals for claimed rows.
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "engine/donations/SmallDonations.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;
using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

namespace {

// Packs the five entry boxes, in window order, into the entry that SaveSmallDonation takes.
SmallDonationEntry Entry(const QString &details, const QString &fund, const QString &from, const QString &to,
                         const QString &amount)
{
    return {details, fund, from, to, amount};
}

// Counts rows in [Small Donations]. Used to show that a refused save adds nothing and an amend
// adds no row.
qint64 Count(Database &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM [Small Donations]")).toLongLong();
}

// Stores a row already claimed: May 2004, amount 100.00 with tax 28.21, claimed on 1 September
// 2004, under the number given. The claimed-row refusals need such a row to act on.
void AddClaimed(TestSession &t, qint32 number)
{
    t.addSmallDonation({.number = number,
                        .details = "Plate",
                        .from = QDate(2004, 5, 1),
                        .to = QDate(2004, 5, 31),
                        .amount = "100.00",
                        .tax = "28.21",
                        .claimed = true,
                        .claimedOn = QDate(2004, 9, 1)});
}

} // namespace

// Every slot builds its own TestSession, so rows, rates and the clock never carry over between
// slots.
class TestSmallDonations : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void ownNumberingAndTaxOfTheLastDay();
    void noRateStoresNoTax();
    void amendAfterTheRateChanged();
    void claimedRowsRefused_data();
    void claimedRowsRefused();
    void deleteAsksWithDetailsAndAmount();
    void listLines();
    void boxesOnLeaving_data();
    void boxesOnLeaving();
};

void TestSmallDonations::refusals_data()
{
    // The five boxes: details, fund, date from, date to, amount.
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("message");
    // Each row lists the five boxes and the one exclamation notice expected.
    QTest::newRow("no details") << QStringList{"", "General", "01/05/2004", "31/05/2004", "10.00"}
                                << "No details specified";
    // The first failure in the order the user is told about them is the one shown.
    QTest::newRow("nothing at all") << QStringList{"", "", "", "", ""} << "No details specified";
    // Text that does not read as an amount counts as no amount set.
    QTest::newRow("amount not a number") << QStringList{"Plate", "General", "01/05/2004", "31/05/2004", "ten"}
                                         << "No amount set";
    QTest::newRow("no date from") << QStringList{"Plate", "General", "", "31/05/2004", "10.00"} << "No date from set";
    // An impossible date such as 31 February counts as no date set.
    QTest::newRow("no date to") << QStringList{"Plate", "General", "01/05/2004", "31/02/2004", "10.00"}
                                << "No date to set";
    // The order check compares parsed days, so a start of 1 June after an end of 31 May is
    // refused.
    QTest::newRow("from a day after to") << QStringList{"Plate", "General", "01/06/2004", "31/05/2004", "10.00"}
                                         << "Date from cannot be after date to";
    // Both the order and the fund are wrong here, and the order message is the one shown. The
    // order is therefore checked before the fund.
    QTest::newRow("from after to, no fund")
        << QStringList{"Plate", "", "01/06/2005", "31/05/2004", "10.00"} << "Date from cannot be after date to";
    QTest::newRow("no fund") << QStringList{"Plate", "", "01/05/2004", "31/05/2004", "10.00"} << "No fund set";
}

void TestSmallDonations::refusals()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, message);
    TestSession t;
    // The rate for the year ended 2005 covers the May 2004 dates, so a missing-rate notice plays
    // no part in these refusals.
    t.setRate(2005, 22);
    t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::Exclamation);
    // A refused save returns an empty optional rather than a number.
    QVERIFY(!SaveSmallDonation(t.s, Entry(boxes[0], boxes[1], boxes[2], boxes[3], boxes[4])));
    QVERIFY(t.prompter.done());
    QCOMPARE(Count(t.s.Db), 0);
}

void TestSmallDonations::ownNumberingAndTaxOfTheLastDay()
{
    TestSession t;
    t.setRate(2004, 10);
    t.setRate(2005, 22);
    t.addDonor(1, "Smith");
    // Stores three ordinary donations numbered 100, 200 and 300. Small donations still start at 1,
    // so their numbering is separate from [Donations].
    for (int n = 1; n <= 3; ++n)
        t.s.Db.exec(QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Amount]) "
                                   "VALUES (?, 1, '2004-05-01', 10000)"),
                    {n * 100});

    // 20 March to 10 April 2004: the year ended 5 April 2005 by its last day, at that year's rate.
    QCOMPARE(SaveSmallDonation(t.s,
                               Entry("Collection plate", "Building Fund Appeal", "20/03/2004", "10/04/2004", "100.00")),
             std::optional<qint32>(1));
    // One day only: accepted.
    QCOMPARE(SaveSmallDonation(t.s, Entry("Box", "General", "01-Mar-2004", "01/03/2004", "1,234.5")),
             std::optional<qint32>(2));
    QVERIFY(t.prompter.done());

    const auto first = ReadSmallDonation(t.s.Db, 1);
    QVERIFY(first);
    QCOMPARE(first->details, QString("Collection plate"));
    QCOMPARE(first->fund, QString("Building Fund Ap")); // cut to 16
    QCOMPARE(first->dateFrom, QDate(2004, 3, 20));
    QCOMPARE(first->dateTo, QDate(2004, 4, 10));
    QCOMPARE(first->amount, Money::fromPounds(100));
    QCOMPARE(first->taxYear, 2005);
    // 100.00 at 22 gives 100 × 22 ÷ 78 = 28.205, stored as 2821 pence.
    QCOMPARE(first->tax, Money::fromPence(2821));
    QVERIFY(!first->claimed);
    // An unclaimed row keeps [Date Claimed] as NULL.
    QVERIFY(t.s.Db.scalar("SELECT [Date Claimed] FROM [Small Donations] WHERE [Donation Number] = 1").isNull());

    const auto second = ReadSmallDonation(t.s.Db, 2);
    QCOMPARE(second->taxYear, 2004);
    // Worked: 1,234.50 × 10 ÷ 90 = 137.1666…, which rounds to 13717 pence.
    QCOMPARE(second->tax, Money::fromPence(13717)); // 1,234.50 at 10%
}

void TestSmallDonations::noRateStoresNoTax()
{
    TestSession t;
    // No rate is set at all. The save shows an information notice but still stores the row as
    // number 1.
    t.prompter.expect("Warning - no tax rate set for donation date", Answer::Ok, Buttons::Ok, Icon::Information);
    QCOMPARE(SaveSmallDonation(t.s, Entry("Plate", "General", "01/05/2004", "31/05/2004", "50.00")),
             std::optional<qint32>(1));
    QVERIFY(t.prompter.done());
    // The stored tax equals a default-constructed Money.
    QCOMPARE(ReadSmallDonation(t.s.Db, 1)->tax, Money());
}

void TestSmallDonations::amendAfterTheRateChanged()
{
    TestSession t;
    t.setRate(2005, 22);
    QCOMPARE(SaveSmallDonation(t.s, Entry("Plate", "General", "01/05/2004", "31/05/2004", "100.00")),
             std::optional<qint32>(1));
    QCOMPARE(SaveSmallDonation(t.s, Entry("Box", "General", "01/05/2004", "31/05/2004", "5.00")),
             std::optional<qint32>(2));
    QCOMPARE(ReadSmallDonation(t.s.Db, 1)->tax, Money::fromPence(2821));

    // Changes the rate directly in the table between saves. The amend below shows the tax is
    // worked out again rather than kept from the stored figure.
    t.s.Db.exec(QStringLiteral("UPDATE [Tax Rates] SET [Tax Rate] = 20 WHERE [Year Ended] = 2005"));
    // The third argument names the row to rewrite. The call returns that same number rather than a
    // new one.
    QCOMPARE(SaveSmallDonation(t.s, Entry("Plate and box", "General", "01/05/2004", "31/05/2004", "150.00"), 1),
             std::optional<qint32>(1));
    QVERIFY(t.prompter.done());
    const auto row = ReadSmallDonation(t.s.Db, 1);
    QCOMPARE(row->details, QString("Plate and box"));
    QCOMPARE(row->amount, Money::fromPounds(150));
    // Worked: 150.00 × 20 ÷ 80 = 37.50.
    QCOMPARE(row->tax, Money::fromPence(3750)); // at the rate as it is now
    QCOMPARE(Count(t.s.Db), 2);                 // rewritten, not added
    // Row 2 was not amended, so it keeps the tax worked at 22: 5.00 × 22 ÷ 78 = 1.41.
    QCOMPARE(ReadSmallDonation(t.s.Db, 2)->tax, Money::fromPence(141));
}

void TestSmallDonations::claimedRowsRefused_data()
{
    QTest::addColumn<QString>("action");
    // An invalid QVariant means no line is selected. The value 7 is the claimed row that
    // AddClaimed stores.
    QTest::addColumn<QVariant>("selected");
    QTest::addColumn<QString>("message");
    QTest::newRow("amend, no line") << "amend" << QVariant() << "No donation selected";
    QTest::newRow("delete, no line") << "delete" << QVariant() << "No donation selected";
    // The amend and delete refusals differ in wording and final punctuation, and each is matched
    // exactly.
    QTest::newRow("amend claimed") << "amend" << QVariant(7)
                                   << "You cannot amend a donation on which the tax has been claimed.";
    QTest::newRow("delete claimed") << "delete" << QVariant(7)
                                    << "You cannot delete a donation for which you have claimed the tax";
    // Claimed after the amend window was opened: saving would unclaim tax already claimed.
    QTest::newRow("save over claimed") << "save" << QVariant(7)
                                       << "You cannot amend a donation on which the tax has been claimed.";
}

void TestSmallDonations::claimedRowsRefused()
{
    QFETCH(QString, action);
    QFETCH(QVariant, selected);
    QFETCH(QString, message);
    TestSession t;
    t.setRate(2005, 22);
    AddClaimed(t, 7);
    // Concatenates every column a refused action could alter. One comparison afterwards then shows
    // that none of them changed.
    const QByteArray before = t.s.Db
                                  .scalar("SELECT [Details] || [Amount] || [Claimed?] || [Date Claimed] || "
                                          "[Tax Recoverable] FROM [Small Donations]")
                                  .toByteArray();
    // Turns the row's QVariant into the optional selection that the three entry points take.
    const std::optional<qint32> sel = selected.isValid() ? std::optional<qint32>(selected.toInt()) : std::nullopt;
    t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::Exclamation);
    // Each action goes through its own entry point. Save passes the selection as the row to
    // rewrite, as an amend would.
    if (action == "amend")
        QVERIFY(!MayAmendSmallDonation(t.s, sel));
    else if (action == "delete")
        QVERIFY(!DeleteSmallDonation(t.s, sel));
    else
        QVERIFY(!SaveSmallDonation(t.s, Entry("Changed", "General", "01/05/2004", "31/05/2004", "5.00"), sel));
    QVERIFY(t.prompter.done());
    QCOMPARE(t.s.Db
                 .scalar("SELECT [Details] || [Amount] || [Claimed?] || [Date Claimed] || [Tax Recoverable] FROM "
                         "[Small Donations]")
                 .toByteArray(),
             before);
}

void TestSmallDonations::deleteAsksWithDetailsAndAmount()
{
    TestSession t;
    t.setRate(2005, 22);
    // The result is not checked here. The empty table gives this row number 1.
    SaveSmallDonation(t.s, Entry("Plate \"Easter\"", "General", "01/05/2004", "31/05/2004", "1234.5"));
    // An unclaimed row may be amended, so no refusal is shown.
    QVERIFY(MayAmendSmallDonation(t.s, 1));
    // The question quotes the details exactly as typed, inner quotes included, and shows the
    // amount with a pound sign, thousands comma and two decimals.
    const QString question = QString::fromUtf8(
        "Are you sure you wish to delete the selected aggregated donation \"Plate \"Easter\"\" of £1,234.50");
    t.prompter.expect(question, Answer::No, Buttons::YesNo, Icon::None);
    // No keeps the row and returns false. The second call asks the same question again, and Yes
    // removes the row.
    QVERIFY(!DeleteSmallDonation(t.s, 1));
    QCOMPARE(Count(t.s.Db), 1);
    t.prompter.expect(question, Answer::Yes, Buttons::YesNo, Icon::None);
    QVERIFY(DeleteSmallDonation(t.s, 1));
    QCOMPARE(Count(t.s.Db), 0);
    QVERIFY(t.prompter.done());
}

void TestSmallDonations::listLines()
{
    TestSession t;
    t.setRate(2005, 22);
    AddClaimed(t, 3);
    // The new row takes number 4, one past the stored claimed row 3.
    SaveSmallDonation(t.s, Entry(QString::fromUtf8("Siân's coffee morning"), "General", "01/05/2004", "31/05/2004",
                                 "1234567.891"));
    // List dates follow the session's DefaultDateFormat at the moment the lines are built: long
    // here, short further down.
    t.s.DefaultDateFormat = kLongDateFormat;
    const std::vector<SmallDonationLine> lines = SmallDonationLines(t.s);
    QCOMPARE(lines.size(), size_t(2));
    // In number order, each line carrying its number; the columns line up in a fixed-pitch font.
    QCOMPARE(lines[0].number, 3);
    // Each line holds the details, fund, both dates, the amount right-aligned and "yes" or " no"
    // for claimed, all in fixed-width columns.
    QCOMPARE(lines[0].text,
             QString(
                 "Plate                                   General         01-May-2004  31-May-2004        100.00 yes"));
    QCOMPARE(lines[1].number, 4);
    QCOMPARE(lines[1].text,
             QString::fromUtf8(
                 "Siân's coffee morning                   General         01-May-2004  31-May-2004  1,234,567.89  no"));
    t.s.DefaultDateFormat = kShortDateFormat;
    QVERIFY(SmallDonationLines(t.s)[0].text.contains("01/05/2004  31/05/2004  "));
}

void TestSmallDonations::boxesOnLeaving_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    // Date notices carry no icon; amount notices carry the exclamation icon.
    const int none = int(Icon::None), warning = int(Icon::Exclamation);
    // Today (the day the program started) is 07/03/2005; the clock now reads 08/03/2005.
    QTest::newRow("date empty") << "date"
                                << ""
                                << ""
                                << "" << none;
    QTest::newRow("date rewritten") << "date"
                                    << "1/2/05"
                                    << "01/02/2005"
                                    << "" << none;
    // Today's own date is not in the future and passes without a notice.
    QTest::newRow("date today") << "date"
                                << "7 Mar 2005"
                                << "07/03/2005"
                                << "" << none;
    // An impossible date empties the box.
    QTest::newRow("not a date") << "date"
                                << "31/02/2005"
                                << ""
                                << "Invalid date" << none;
    // The future is judged against Today, the start day, not the clock. 08/03/2005 is therefore
    // refused, yet the box is set to the clock's date, which is that same day.
    QTest::newRow("after Today") << "date"
                                 << "08/03/2005"
                                 << "08/03/2005"
                                 << "Cannot enter date in the future" << none;
    // Any later date is likewise replaced by the clock's date, 08/03/2005.
    QTest::newRow("far future") << "date"
                                << "01/01/2030"
                                << "08/03/2005"
                                << "Cannot enter date in the future" << none;
    // A date before the scheme's first day is reset to Today, 07/03/2005, not to the clock's date.
    QTest::newRow("before the scheme") << "date"
                                       << "05/04/2000"
                                       << "07/03/2005"
                                       << "Cannot enter date earlier than 06/04/2000" << none;
    // 6 April 2000 itself is accepted, so the lower bound includes that day.
    QTest::newRow("first day") << "date"
                               << "06/04/2000"
                               << "06/04/2000"
                               << "" << none;
    QTest::newRow("amount") << "amount"
                            << "1234.5"
                            << "1,234.50"
                            << "" << none;
    // A leading pound sign is dropped before the amount is read.
    QTest::newRow("amount in pounds") << "amount" << QString::fromUtf8("£12") << "12.00"
                                      << "" << none;
    QTest::newRow("zero") << "amount"
                          << "0"
                          << ""
                          << "Invalid amount" << warning;
    QTest::newRow("negative") << "amount"
                              << "-5"
                              << ""
                              << "Invalid amount" << warning;
    // Unreadable text empties the box silently, unlike zero and negatives, which raise a notice.
    QTest::newRow("not a number") << "amount"
                                  << "five"
                                  << ""
                                  << "" << none;
}

void TestSmallDonations::boxesOnLeaving()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(int, icon);
    // The session is built with Today set to 7 March. Moving the clock one day later shows which
    // check uses which date.
    TestSession t(QDate(2005, 3, 7));
    t.clock.setDate(QDate(2005, 3, 8));
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon(icon));
    QCOMPARE(box == "date" ? SmallDonationDateLeft(t.s, typed) : SmallDonationAmountLeft(t.s, typed), shown);
    QVERIFY(t.prompter.done());
}

QTEST_GUILESS_MAIN(TestSmallDonations)
#include "tst_smalldonations.moc"
