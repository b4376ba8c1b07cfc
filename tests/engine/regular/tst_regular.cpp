// Regular donation plans: the calendar rule, the set-up checks, processing a due payment (the
// donation and the plan's next step together), the plan list, amending and deleting a plan.
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/regular/Intervals.h"
#include "engine/regular/RegularPlans.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Tests regular donation plans: the rule for adding intervals, the set-up checks, processing a due
// payment, the plan list, amending a plan and deleting one. A date given to TestSession acts as
// today, which decides what is due, in the future or starred. AddPlan stores a plan through
// SavePlan as the set-up window does. Pick builds the payment form, and ProcessPayment then writes
// the donation and moves the plan on, or deletes it after its last payment. Every message goes
// through a scripted prompter, and done() checks all of them were shown. D dereferences
// ParseDate's result without checking it, so it is given only valid dates.
QDate D(const char *text)
{
    return *ParseDate(QString::fromLatin1(text));
}

// A plan stored as the set-up window stores it.
qint32 AddPlan(TestSession &t, qint32 donor, const QString &code, const QString &first, const QString &count,
               const QString &amount = QStringLiteral("10.00"), const QString &reference = QStringLiteral("SO"))
{
    // The form holds the typed text just as the window's boxes would, including the donor number
    // as text.
    PlanSetupForm f;
    f.donorRef = QString::number(donor);
    f.intervalCode = code;
    f.firstPayment = first;
    f.numberOfPayments = count;
    f.amount = amount;
    f.reference = reference;
    f.fund = QStringLiteral("General");
    // A blank count makes SavePlan ask whether the plan is unlimited. It is answered Yes here so
    // the plan is stored.
    if (count.isEmpty())
        t.prompter.expect(QStringLiteral("Assuming unlimited number of donations - is this correct?"), Answer::Yes);
    const auto rd = SavePlan(t.s, f);
    // qFatal is used because QVERIFY returns with no value, so it only works in functions that
    // return void.
    if (!rd)
        qFatal("plan not stored");
    return *rd;
}

// What the processing window hands over after the plan's line was clicked.
std::pair<SelectedPayment, PaymentForm> Pick(TestSession &t, qint32 rd)
{
    // The due date is the plan's next payment. The empty text passed to ShowPayment is what the
    // frequency box keeps if the interval code is unknown.
    const Plan p = *LoadPlan(t.s.Db, rd);
    return {SelectedPayment{rd, p.donor, p.next}, ShowPayment(t.s, p, QString())};
}

qint64 Count(TestSession &t, const char *table)
{
    // The table name is put inside square brackets. It is only called with fixed table names.
    return t.s.Db.scalar(QStringLiteral("SELECT count(*) FROM [%1]").arg(QLatin1String(table))).toLongLong();
}

// Takes a snapshot that refusals and failed transactions must leave unchanged. The defaulted ==
// compares all three members in one QCOMPARE.
struct PlanState {
    // Counts every row in Donations, not only this plan's. The tests using it have one plan, or
    // compare against a snapshot taken first.
    qint64 donations = 0;
    QDate next;
    bool exists = false;
    bool operator==(const PlanState &) const = default;
};

PlanState State(TestSession &t, qint32 rd)
{
    const auto p = LoadPlan(t.s.Db, rd);
    // A deleted plan gives an invalid date and false, which skipMovesOnWithoutADonation expects
    // once a plan ends.
    return {Count(t, "Donations"), p ? p->next : QDate(), bool(p)};
}

} // namespace

class TestRegular : public QObject {
    Q_OBJECT
private slots:
    void addInterval_data();
    void addInterval();
    void finalPaymentShownAtSetUp_data();
    void finalPaymentShownAtSetUp();
    void planRunsToItsLastPayment_data();
    void planRunsToItsLastPayment();
    void unlimitedPlanNeverEnds();
    void skipMovesOnWithoutADonation();
    void refusedPaymentsChangeNothing_data();
    void refusedPaymentsChangeNothing();
    void donationTax_data();
    void donationTax();
    void donationAndPlanStepAreOneTransaction_data();
    void donationAndPlanStepAreOneTransaction();
    void planListLines();
    void planListFilters_data();
    void planListFilters();
    void paymentBoxes();
    void setUpChecks_data();
    void setUpChecks();
    void setUpStoresThePlan();
    void amend_data();
    void amend();
    void amendBoxesPutTheStoredValueBack();
    void deleteAsksFirst();
};

void TestRegular::addInterval_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("n");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("expected");
    // A month from the 31st lands on the last day of a shorter month: 28/02 in 2005 and 29/02 in
    // leap 2004.
    QTest::newRow("month end to February") << "m" << 1 << D("31/01/2005") << D("28/02/2005");
    // Two months in one call from 31/01 give 31/03, not 28/03. The months are added from the
    // starting date at once, not one month at a time.
    QTest::newRow("two months in one step") << "m" << 2 << D("31/01/2005") << D("31/03/2005");
    QTest::newRow("leap February") << "m" << 1 << D("31/01/2004") << D("29/02/2004");
    // A negative count goes back, and the day is held to the month's end the same way.
    QTest::newRow("a month back") << "m" << -1 << D("31/03/2005") << D("28/02/2005");
    QTest::newRow("over the year end") << "m" << 1 << D("15/12/2004") << D("15/01/2005");
    // "q" adds three months per step: 30/11/2004 plus one quarter is 28/02/2005.
    QTest::newRow("quarter to February") << "q" << 1 << D("30/11/2004") << D("28/02/2005");
    QTest::newRow("two quarters") << "q" << 2 << D("31/08/2004") << D("28/02/2005");
    // "yyyy" adds years. A leap day plus one year gives 28/02/2005, and plus four years gives
    // 29/02/2008.
    QTest::newRow("leap day, a year on") << "yyyy" << 1 << D("29/02/2004") << D("28/02/2005");
    QTest::newRow("leap day, four years on") << "yyyy" << 4 << D("29/02/2004") << D("29/02/2008");
    // "ww" adds weeks: 9 weeks is 63 days, taking 03/01/2005 to 07/03/2005.
    QTest::newRow("nine weeks") << "ww" << 9 << D("03/01/2005") << D("07/03/2005");
    QTest::newRow("a week back") << "ww" << -1 << D("03/01/2005") << D("27/12/2004");
    // A count of zero returns the date unchanged. An unknown code gives an invalid QDate.
    QTest::newRow("none") << "m" << 0 << D("31/01/2005") << D("31/01/2005");
    QTest::newRow("unknown code") << "d" << 1 << D("31/01/2005") << QDate();
}

void TestRegular::addInterval()
{
    QFETCH(QString, code);
    QFETCH(int, n);
    QFETCH(QDate, from);
    QFETCH(QDate, expected);
    QCOMPARE(AddInterval(code, n, from), expected);
}

void TestRegular::finalPaymentShownAtSetUp_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // The final payment is the first payment plus the count less one intervals. For example, three
    // monthly payments from 31/01/2005 end two months on, on 31/03/2005.
    QTest::newRow("monthly 3") << "m"
                               << "31/01/2005"
                               << "3"
                               << ""
                               << "31/03/2005";
    QTest::newRow("monthly 2") << "m"
                               << "31/01/2005"
                               << "2"
                               << ""
                               << "28/02/2005";
    QTest::newRow("quarterly 2") << "q"
                                 << "30/11/2004"
                                 << "2"
                                 << ""
                                 << "28/02/2005";
    QTest::newRow("annually 2") << "yyyy"
                                << "29/02/2004"
                                << "2"
                                << ""
                                << "28/02/2005";
    // Ten weekly payments end nine weeks after 03/01/2005, which is 07/03/2005.
    QTest::newRow("weekly 10") << "ww"
                               << "03/01/2005"
                               << "10"
                               << ""
                               << "07/03/2005";
    QTest::newRow("one payment") << "m"
                                 << "15/01/2005"
                                 << "1"
                                 << ""
                                 << "15/01/2005";
    // A fractional count is rounded half to even. 2.5 becomes two payments, ending 28/02/2005; 3.5
    // becomes four, ending three months on, on 30/04/2005.
    QTest::newRow("2.5 is two") << "m"
                                << "31/01/2005"
                                << "2.5"
                                << ""
                                << "28/02/2005";
    QTest::newRow("3.5 is four") << "m"
                                 << "31/01/2005"
                                 << "3.5"
                                 << ""
                                 << "30/04/2005";
    // Shown in the short date form whatever the date option says.
    QTest::newRow("long first date") << "m"
                                     << "31-Jan-2005"
                                     << "3"
                                     << ""
                                     << "31/03/2005";
    // A first payment that is not a date clears the final payment box without any message.
    QTest::newRow("first payment not a date") << "m"
                                              << "soon"
                                              << "3"
                                              << ""
                                              << "";
    // A count that is not a number shows "Invalid number", clears the box, and shows no final
    // payment.
    QTest::newRow("not a number") << "m"
                                  << "31/01/2005"
                                  << "three"
                                  << "Invalid number"
                                  << "";
}

void TestRegular::finalPaymentShownAtSetUp()
{
    QFETCH(QString, code);
    QFETCH(QString, first);
    QFETCH(QString, count);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    TestSession t;
    // The long date format is turned on so the rows show that the final payment box still uses the
    // short form.
    t.s.DefaultDateFormat = kLongDateFormat;
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::None);
    PlanSetupForm f;
    f.intervalCode = code;
    f.firstPayment = first;
    f.numberOfPayments = count;
    // The box starts with "stale", so every row shows the box is rewritten or cleared each time,
    // never left as it was.
    f.finalPayment = QStringLiteral("stale");
    NumberOfPaymentsLostFocus(t.s, f);
    QCOMPARE(f.finalPayment, shown);
    if (!message.isEmpty()) {
        // A refused count also clears the count box and resets paymentCount to zero.
        QCOMPARE(f.numberOfPayments, QString());
        QCOMPARE(f.paymentCount, 0);
    }
    QVERIFY(t.prompter.done());
}

void TestRegular::planRunsToItsLastPayment_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("dues"); // every payment's due date, the last one ending the plan

    // Each row lists the due dates in the order they fall. The plan ends on the last one, after
    // exactly that many payments.
    QTest::newRow("monthly from the 15th")
        << "m"
        << "15/01/2005" << 3 << QStringList{"15/01/2005", "15/02/2005", "15/03/2005"};
    // Begun on the 31st the due dates drift to the 28th: the seventh falls 3 days before the
    // planned last payment (31/07/2005) and must still be the last.
    QTest::newRow("monthly from the 31st")
        << "m"
        << "31/01/2005" << 7 << QStringList{"31/01/2005", "28/02/2005", "28/03/2005", "28/04/2005",
                                            "28/05/2005", "28/06/2005", "28/07/2005"};
    // Stepping from the previous due date, 31/08 becomes 30/11, then 28/02, and then stays on the
    // 28th.
    QTest::newRow("quarterly from 31 August")
        << "q"
        << "31/08/2004" << 4 << QStringList{"31/08/2004", "30/11/2004", "28/02/2005", "28/05/2005"};
    // After 29/02/2004 every due date is 28/02, even in leap 2008, because each step starts from
    // the day before.
    QTest::newRow("annual from a leap day")
        << "yyyy"
        << "29/02/2004" << 5 << QStringList{"29/02/2004", "28/02/2005", "28/02/2006", "28/02/2007", "28/02/2008"};
    QTest::newRow("weekly") << "ww"
                            << "03/01/2005" << 3 << QStringList{"03/01/2005", "10/01/2005", "17/01/2005"};
    QTest::newRow("one payment") << "m"
                                 << "15/01/2005" << 1 << QStringList{"15/01/2005"};
}

void TestRegular::planRunsToItsLastPayment()
{
    QFETCH(QString, code);
    QFETCH(QString, first);
    QFETCH(int, count);
    QFETCH(QStringList, dues);
    // Today is 2010, so every due date is in the past and can be paid.
    TestSession t(QDate(2010, 1, 1));
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Mr"));
    const qint32 rd = AddPlan(t, 1, code, first, QString::number(count), QStringLiteral("12.50"));

    QStringList paid;
    for (int i = 0; i < dues.size(); ++i) {
        // Only the last payment's line is marked as the final one.
        const auto lines = PlanListLines(t.s, PlanFilter());
        QCOMPARE(int(lines.size()), 1);
        QCOMPARE(lines[0].text.endsWith(RegularText::FinalPayment), i == dues.size() - 1);

        // Each pass picks the plan's current next date, so the loop follows the plan from one
        // payment to the next.
        auto [selected, form] = Pick(t, rd);
        paid << FormatDate(selected.due, kShortDateFormat);
        // The last payment shows LastPaymentDeleting with an Ok button and no icon, then returns
        // Finished and deletes the plan.
        if (i == dues.size() - 1)
            t.prompter.expect(RegularText::LastPaymentDeleting, Answer::Ok, Buttons::Ok, Icon::None);
        const PaymentOutcome outcome = ProcessPayment(t.s, selected, form, false);
        QCOMPARE(outcome, i == dues.size() - 1 ? PaymentOutcome::Finished : PaymentOutcome::Advanced);
    }
    QCOMPARE(paid, dues);
    QVERIFY(!LoadPlan(t.s.Db, rd));
    QVERIFY(t.prompter.done());

    // One donation per payment, on its due date, for the plan's amount and reference.
    QSqlQuery q = t.s.Db.exec(QStringLiteral(
        "SELECT [Date], [Amount], [Reference], [Fund], [Donor Number] FROM [Donations] ORDER BY [Date]"));
    QStringList dated;
    while (q.next()) {
        dated << FormatDate(DateFromDb(q.value(0)), kShortDateFormat);
        QCOMPARE(q.value(1).toLongLong(), Money::parse("12.50")->units());
        QCOMPARE(q.value(2).toString(), QStringLiteral("SO"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("General"));
        QCOMPARE(q.value(4).toInt(), 1);
    }
    QCOMPARE(dated, dues);
}

void TestRegular::unlimitedPlanNeverEnds()
{
    TestSession t(QDate(2010, 1, 1));
    t.addDonor(1, QStringLiteral("Smith"));
    // A blank count, answered Yes, stores no last date and a count of zero.
    const qint32 rd = AddPlan(t, 1, "m", "31/01/2005", QString());
    QVERIFY(!LoadPlan(t.s.Db, rd)->last.isValid());
    QCOMPARE(LoadPlan(t.s.Db, rd)->numberOfPayments, 0);
    // Thirty steps alternate between paying, for even i, and skipping, for odd i, so 15 donations
    // are written.
    for (int i = 0; i < 30; ++i) {
        QVERIFY(!PlanListLines(t.s, PlanFilter())[0].text.endsWith(RegularText::FinalPayment));
        auto [selected, form] = Pick(t, rd);
        QCOMPARE(ProcessPayment(t.s, selected, form, i % 2 == 1), PaymentOutcome::Advanced);
    }
    // From 31/01/2005 the dates drift to the 28th at the first step. Thirty monthly steps then
    // reach 28/07/2007.
    QCOMPARE(LoadPlan(t.s.Db, rd)->next, D("28/07/2007"));
    QCOMPARE(Count(t, "Donations"), 15);
    QVERIFY(t.prompter.done());
}

void TestRegular::skipMovesOnWithoutADonation()
{
    TestSession t(QDate(2010, 1, 1));
    t.addDonor(1, QStringLiteral("Smith"));
    const qint32 rd = AddPlan(t, 1, "m", "15/01/2005", "2");
    auto [selected, form] = Pick(t, rd);
    form.amount.clear(); // Skip reads neither the amount nor the date
    form.actualDate = QStringLiteral("nonsense");
    QCOMPARE(ProcessPayment(t.s, selected, form, true), PaymentOutcome::Advanced);
    // A skip moves the next date to 15/02, keeps the plan, and writes no donation.
    QCOMPARE(State(t, rd), (PlanState{0, D("15/02/2005"), true}));
    // Skipping the last payment ends the plan, again without a donation.
    std::tie(selected, form) = Pick(t, rd);
    // The message is queued with only its text. The other arguments are left to the prompter's
    // defaults.
    t.prompter.expect(RegularText::LastPaymentDeleting);
    QCOMPARE(ProcessPayment(t.s, selected, form, true), PaymentOutcome::Finished);
    QCOMPARE(State(t, rd), (PlanState{0, QDate(), false}));
    QVERIFY(t.prompter.done());
}

void TestRegular::refusedPaymentsChangeNothing_data()
{
    // The change column names one thing to alter: "unselected", "tomorrow", "date:" or "amount:"
    // followed by the typed text, "nodonor" or "noplan".
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing selected") << "unselected" << false << "You must select a donation";
    // Having no payment selected, or one not yet due, refuses a skip too, with the same message.
    QTest::newRow("nothing selected, skip") << "unselected" << true << "You must select a donation";
    QTest::newRow("due tomorrow") << "tomorrow" << false << "This payment is not yet due - operation abandoned";
    QTest::newRow("due tomorrow, skip") << "tomorrow" << true << "This payment is not yet due - operation abandoned";
    QTest::newRow("no actual date") << "date:" << false << "You must enter an actual date";
    // 31/02/2005 is not a real date, so it is refused like a blank date.
    QTest::newRow("actual date not a date") << "date:31/02/2005" << false << "You must enter an actual date";
    QTest::newRow("no amount") << "amount:" << false << "No amount entered";
    // The amount must be a number above zero, so 0.00 and negative amounts are refused as not
    // valid.
    QTest::newRow("amount 0") << "amount:0.00" << false << "Amount not valid";
    QTest::newRow("amount negative") << "amount:-5" << false << "Amount not valid";
    QTest::newRow("amount not a number") << "amount:ten" << false << "Amount not valid";
    QTest::newRow("donor deleted") << "nodonor" << false << RegularText::DonorGone;
    QTest::newRow("plan deleted") << "noplan" << false << RegularText::PlanGone;
}

void TestRegular::refusedPaymentsChangeNothing()
{
    QFETCH(QString, change);
    QFETCH(bool, skip);
    QFETCH(QString, message);
    // Today is 07/03/2005. The tomorrow row starts the plan on 08/03 so its payment is not yet
    // due.
    TestSession t(QDate(2005, 3, 7));
    t.addDonor(1, QStringLiteral("Smith"));
    const qint32 rd = AddPlan(t, 1, "m", change == "tomorrow" ? "08/03/2005" : "07/03/2005", "3");
    auto [selected, form] = Pick(t, rd);
    // The selection is held in an optional so the unselected row can clear it.
    std::optional<SelectedPayment> picked = selected;
    const PlanState before = State(t, rd);
    if (change == "unselected")
        picked.reset();
    else if (change.startsWith("date:"))
        form.actualDate = change.mid(5);
    else if (change.startsWith("amount:"))
        form.amount = change.mid(7);
    else if (change == "nodonor")
        t.s.Db.exec(QStringLiteral("DELETE FROM [Donors]"));
    else if (change == "noplan")
        t.s.Db.exec(QStringLiteral("DELETE FROM [Regular Donations]"));
    t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::None);
    QCOMPARE(ProcessPayment(t.s, picked, form, skip), PaymentOutcome::Refused);
    QVERIFY(t.prompter.done());
    // The plan row is gone in the noplan case, so only the donation count is checked there.
    if (change != "noplan")
        QCOMPARE(State(t, rd), before);
    QCOMPARE(Count(t, "Donations"), 0);
}

void TestRegular::donationTax_data()
{
    QTest::addColumn<bool>("declaration");
    QTest::addColumn<bool>("rate");
    QTest::addColumn<QString>("tax");
    // 28.21 is the tax the 22 rate set for 2005 gives on 100.00. Without a declaration, or without
    // a rate, the tax is 0.00.
    QTest::newRow("declaration and rate") << true << true << "28.21";
    QTest::newRow("no declaration") << false << true << "0.00";
    QTest::newRow("declaration, no rate") << true << false << "0.00";
}

void TestRegular::donationTax()
{
    QFETCH(bool, declaration);
    QFETCH(bool, rate);
    QFETCH(QString, tax);
    TestSession t(QDate(2005, 3, 7));
    // The donor's declaration, when there is one, is dated 01/05/2004, before the payment.
    t.addDonor(1, QStringLiteral("Smith"), {}, {}, declaration, D("01/05/2004"));
    if (rate)
        t.setRate(2005, 22);
    // The reference is typed with blanks around it, which are trimmed when stored.
    const qint32 rd = AddPlan(t, 1, "m", "15/02/2005", QString(), QStringLiteral("100.00"), QStringLiteral(" ref  "));
    auto [selected, form] = Pick(t, rd);
    form.actualDate = QStringLiteral("01/03/2005"); // the money came later than due
    // A declaration with no rate shows a warning but still records the donation, with 0.00 tax.
    if (declaration && !rate)
        t.prompter.expect(QStringLiteral("Warning - no tax rate set for this date"));
    QCOMPARE(ProcessPayment(t.s, selected, form, false), PaymentOutcome::Advanced);
    QVERIFY(t.prompter.done());
    QSqlQuery q = t.s.Db.exec(QStringLiteral(
        "SELECT [Date], [Tax Year], [Tax Recoverable], [Reference], [Claimed?], [Acknowledged?] FROM [Donations]"));
    QVERIFY(q.next());
    QCOMPARE(DateFromDb(q.value(0)), D("01/03/2005"));
    // A donation dated 01/03/2005 falls in tax year 2005.
    QCOMPARE(q.value(1).toInt(), 2005);
    QCOMPARE(Money::fromUnits(q.value(2).toLongLong()).format(), tax);
    QCOMPARE(q.value(3).toString(), QStringLiteral("ref")); // blanks trimmed
    // A new donation is neither claimed nor acknowledged.
    QCOMPARE(q.value(4).toInt(), 0);
    QCOMPARE(q.value(5).toInt(), 0);
    // The plan moves on from its due date, not from the day the money came.
    QCOMPARE(LoadPlan(t.s.Db, rd)->next, D("15/03/2005"));
}

void TestRegular::donationAndPlanStepAreOneTransaction_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("step");
    // With three payments the plan's step is an UPDATE of its row. With one payment, that payment
    // is the last and the plan is deleted.
    QTest::newRow("plan moved on") << "3"
                                   << "UPDATE";
    QTest::newRow("last payment, plan deleted") << "1"
                                                << "DELETE";
}

void TestRegular::donationAndPlanStepAreOneTransaction()
{
    QFETCH(QString, count);
    QFETCH(QString, step);
    TestSession t(QDate(2010, 1, 1));
    t.addDonor(1, QStringLiteral("Smith"));
    const qint32 rd = AddPlan(t, 1, "m", "15/01/2005", count);
    // The plan's step fails after the donation was written (a full disk, say).
    t.s.Db.exec(QStringLiteral("CREATE TEMP TRIGGER fail BEFORE %1 ON [Regular Donations] "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                    .arg(step));
    auto [selected, form] = Pick(t, rd);
    const PlanState before = State(t, rd);
    // The failure comes out as a DbError, not as a refused outcome.
    QVERIFY_THROWS_EXCEPTION(DbError, ProcessPayment(t.s, selected, form, false));
    QCOMPARE(State(t, rd), before); // no donation without its plan step
    QVERIFY(t.prompter.done());
}

void TestRegular::planListLines()
{
    // Today is 07/03/2005. The three plans are added in an order different from the list's, so the
    // sorting by next payment shows.
    TestSession t(QDate(2005, 3, 7));
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John Paul"), QStringLiteral("Mr"));
    t.addDonor(2, QStringLiteral("Featherstonehaugh-Smythe"), QStringLiteral("Anne"), QStringLiteral("Mrs"));
    AddPlan(t, 1, "m", "07/03/2005", "3", QStringLiteral("1234.5"), QStringLiteral("STANDING"));
    AddPlan(t, 2, "q", "08/03/2005", QString(), QStringLiteral("5"), QString());
    AddPlan(t, 1, "ww", "01/03/2005", "1", QStringLiteral("2"), QStringLiteral("W"));
    const auto lines = PlanListLines(t.s, PlanFilter());
    QStringList texts;
    for (const auto &l : lines)
        texts << l.text;
    // By next payment: due dates on or before the day the program started are starred; an
    // empty reference leaves its twelve blanks; the last payment of a limited plan is marked.
    QCOMPARE(texts, (QStringList{
                        "* Smith, Mr J P          01/03/2005  W           General                   2.00 Final Payment",
                        "* Smith, Mr J P          07/03/2005  STANDING    General               1,234.50",
                        "  Featherstonehaugh-Smyth08/03/2005              General                   5.00",
                    }));
    // The line without the final-payment mark is exactly 79 characters long.
    QCOMPARE(texts[1].size(), 79);
    // The weekly plan, added third, comes first because its date is earliest, and its line carries
    // reference 3.
    QCOMPARE(lines[0].rdReference, 3);
}

void TestRegular::planListFilters_data()
{
    QTest::addColumn<QString>("boxes"); // A Q M W, a letter for each checked box
    QTest::addColumn<QList<int>>("plans");
    // The plans are added as weekly, monthly, quarterly, then annual, which gives references 1 to
    // 4. Their first payments run 04/01 back to 01/01, so the list by next payment reads 4, 3, 2,
    // 1.
    QTest::newRow("all") << "AQMW" << QList<int>{4, 3, 2, 1};
    QTest::newRow("annual") << "A" << QList<int>{4};
    QTest::newRow("quarterly") << "Q" << QList<int>{3};
    QTest::newRow("monthly") << "M" << QList<int>{2};
    QTest::newRow("weekly") << "W" << QList<int>{1};
    QTest::newRow("monthly and weekly") << "MW" << QList<int>{2, 1};
    QTest::newRow("none") << "" << QList<int>{};
}

void TestRegular::planListFilters()
{
    QFETCH(QString, boxes);
    QFETCH(QList<int>, plans);
    TestSession t;
    t.addDonor(1, QStringLiteral("Smith"));
    AddPlan(t, 1, "ww", "04/01/2005", "");
    AddPlan(t, 1, "m", "03/01/2005", "");
    AddPlan(t, 1, "q", "02/01/2005", "");
    AddPlan(t, 1, "yyyy", "01/01/2005", "");
    // A code only another tool could have written shows under no box.
    t.s.Db.exec(QStringLiteral("INSERT INTO [Regular Donations] ([Donor Number], [Next Payment], [Interval], [Amount]) "
                               "VALUES (1, '2005-01-01', 'd', 10000)"));
    PlanFilter f;
    // Each letter ticks its box, and a plan shows only when the box for its interval is ticked.
    f.annual = boxes.contains('A');
    f.quarterly = boxes.contains('Q');
    f.monthly = boxes.contains('M');
    f.weekly = boxes.contains('W');
    QList<int> listed;
    for (const auto &l : PlanListLines(t.s, f))
        listed << l.rdReference;
    QCOMPARE(listed, plans);
}

void TestRegular::paymentBoxes()
{
    TestSession t(QDate(2005, 3, 7));
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Mr"));
    const qint32 rd = AddPlan(t, 1, "q", "15/01/2005", "", QStringLiteral("1234567.5"));
    const PaymentForm f = Pick(t, rd).second;
    // The donor name is written as surname, comma, title and initials.
    QCOMPARE(f.donorName, QStringLiteral("Smith, Mr J"));
    QCOMPARE(f.amount, QStringLiteral("1,234,567.50")); // wider than its 11 places: never cut
    // An amount shorter than the box is padded on the left to 11 places.
    QCOMPARE(Pick(t, AddPlan(t, 1, "m", "15/01/2005", "", "5")).second.amount, QStringLiteral("       5.00"));
    QCOMPARE(f.frequency, QStringLiteral("Quarterly"));
    // The actual date starts as the due date.
    QCOMPARE(f.actualDate, QStringLiteral("15/01/2005"));
    // A code the program does not know leaves the frequency box as it was.
    Plan odd = *LoadPlan(t.s.Db, rd);
    odd.interval = QStringLiteral("d");
    QCOMPARE(ShowPayment(t.s, odd, QStringLiteral("Weekly")).frequency, QStringLiteral("Weekly"));

    // The boxes' own lost-focus rules.
    const QDate due = D("15/01/2005");
    // An actual date is rewritten in the short form. A blank takes the due date, and a blank with
    // no due date stays blank.
    QCOMPARE(ActualDateText(t.s, QStringLiteral("1/3/05"), due), QStringLiteral("01/03/2005"));
    QCOMPARE(ActualDateText(t.s, QString(), due), QStringLiteral("15/01/2005"));
    QCOMPARE(ActualDateText(t.s, QString(), QDate()), QString());
    // A date after today, 07/03/2005, shows this message with an exclamation icon and the regular
    // caption, and the due date is put back.
    t.prompter.expect(QStringLiteral("08/03/2005 is in the future"), Answer::Ok, Buttons::Ok, Icon::Exclamation,
                      RegularText::Caption);
    QCOMPARE(ActualDateText(t.s, QStringLiteral("8/3/2005"), due), QStringLiteral("15/01/2005"));
    // Shifting by a day crosses month ends, leap day included. Text that is not a date is returned
    // unchanged.
    QCOMPARE(ShiftedDateText(t.s, QStringLiteral("28/02/2005"), 1), QStringLiteral("01/03/2005"));
    QCOMPARE(ShiftedDateText(t.s, QStringLiteral("01/03/2004"), -1), QStringLiteral("29/02/2004"));
    QCOMPARE(ShiftedDateText(t.s, QStringLiteral("soon"), 1), QStringLiteral("soon"));
    // The actual amount is trimmed and formatted with thousands separators, and a blank stays
    // blank.
    QCOMPARE(ActualAmountText(t.s, QStringLiteral(" 1234.5 ")), QStringLiteral("1,234.50"));
    QCOMPARE(ActualAmountText(t.s, QString()), QString());
    // An amount in a form the program cannot read shows an error and clears the box.
    t.prompter.expect(QStringLiteral("Actual amount - invalid format"));
    QCOMPARE(ActualAmountText(t.s, QStringLiteral("12p")), QString());
    QVERIFY(t.prompter.done());
}

void TestRegular::setUpChecks_data()
{
    QTest::addColumn<QString>("donor");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("count");
    // A text starting with "?" is a question, expected with Yes and No buttons and answered No.
    // Any other text is a message with an Ok button.
    QTest::addColumn<QStringList>("messages"); // "?" before a text: a question answered No
    QTest::newRow("no donor") << ""
                              << "01/02/2005"
                              << "5"
                              << "3" << QStringList{"No donor selected"};
    // Only donor 1 exists, so donor 7 stands for a donor deleted after the list was filled.
    QTest::newRow("donor deleted since the list was filled")
        << "7"
        << "01/02/2005"
        << "5"
        << "3" << QStringList{"This donor no longer exists - please choose the donor again"};
    QTest::newRow("first payment not a date") << "1"
                                              << "30/02/2005"
                                              << "5"
                                              << "3" << QStringList{"Invalid first payment date"};
    QTest::newRow("amount not a number") << "1"
                                         << "01/02/2005"
                                         << "five"
                                         << "3" << QStringList{"Invalid amount"};
    QTest::newRow("amount 0") << "1"
                              << "01/02/2005"
                              << "0"
                              << "3" << QStringList{"Invalid amount"};
    QTest::newRow("count not a number") << "1"
                                        << "01/02/2005"
                                        << "5"
                                        << "x" << QStringList{"Number of payments - invalid input"};
    QTest::newRow("count 0") << "1"
                             << "01/02/2005"
                             << "5"
                             << "0" << QStringList{"Number of payments - must not be zero or negative"};
    QTest::newRow("count -2") << "1"
                              << "01/02/2005"
                              << "5"
                              << "-2" << QStringList{"Number of payments - must not be zero or negative"};
    // The count is rounded before the check, so 0.4 becomes zero and is refused.
    QTest::newRow("count 0.4 rounds to 0") << "1"
                                           << "01/02/2005"
                                           << "5"
                                           << "0.4" << QStringList{"Number of payments - must not be zero or negative"};
    // More than 32767 payments is refused.
    QTest::newRow("count beyond 16 bits") << "1"
                                          << "01/02/2005"
                                          << "5"
                                          << "40000" << QStringList{"Number of payments - must not be more than 32767"};
    // Answering No to the unlimited question refuses the plan with a second message.
    QTest::newRow("unlimited refused") << "1"
                                       << "01/02/2005"
                                       << "5"
                                       << ""
                                       << QStringList{"?Assuming unlimited number of donations - is this correct?",
                                                      "No regular donation created"};
}

void TestRegular::setUpChecks()
{
    QFETCH(QString, donor);
    QFETCH(QString, first);
    QFETCH(QString, amount);
    QFETCH(QString, count);
    QFETCH(QStringList, messages);
    TestSession t;
    t.addDonor(1, QStringLiteral("Smith"));
    for (const QString &m : messages) {
        if (m.startsWith(u'?'))
            t.prompter.expect(m.mid(1), Answer::No, Buttons::YesNo, Icon::Question);
        else
            t.prompter.expect(m, Answer::Ok, Buttons::Ok, Icon::None);
    }
    PlanSetupForm f;
    f.donorRef = donor;
    f.donorName = QStringLiteral("Smith, ");
    f.firstPayment = first;
    f.amount = amount;
    f.numberOfPayments = count;
    f.fund = QStringLiteral("General");
    // The typed form is copied so the test can show that a refused save leaves the boxes as the
    // user typed them.
    const PlanSetupForm typed = f;
    QVERIFY(!SavePlan(t.s, f));
    QVERIFY(t.prompter.done());
    QCOMPARE(Count(t, "Regular Donations"), 0);
    // The typed values stay for the user to correct.
    QCOMPARE(f.firstPayment, typed.firstPayment);
    QCOMPARE(f.amount, typed.amount);
    QCOMPARE(f.numberOfPayments, typed.numberOfPayments);
}

void TestRegular::setUpStoresThePlan()
{
    TestSession t;
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("John"));
    // The default fund is changed to "Roof" so clearing the form can be seen to use it, not
    // "General".
    t.s.DefaultFundName = QStringLiteral("Roof");
    // DonorBoxes gives the donor's number and name for a donor that exists, and nothing for donor
    // 2, who does not.
    QCOMPARE(DonorBoxes(t.s.Db, 1),
             std::make_optional(std::make_pair(QStringLiteral("1"), QStringLiteral("Smith, John"))));
    QVERIFY(!DonorBoxes(t.s.Db, 2));

    PlanSetupForm f;
    f.donorRef = QStringLiteral("1");
    f.donorName = QStringLiteral("Smith, John");
    f.intervalCode = IntervalCode::Quarterly;
    f.firstPayment = QStringLiteral("30/11/2004");
    f.numberOfPayments = QStringLiteral("2");
    // A thousands separator is accepted, so "1,000" is stored as 1000 pounds.
    f.amount = QStringLiteral("1,000");
    f.reference = QStringLiteral("ABCDEFGHIJ");
    f.fund = QStringLiteral("General");
    const auto rd = SavePlan(t.s, f);
    QVERIFY(rd);
    const Plan p = *LoadPlan(t.s.Db, *rd);
    QCOMPARE(p.donor, 1);
    QCOMPARE(p.next, D("30/11/2004"));
    QCOMPARE(p.numberOfPayments, 2);
    QCOMPARE(p.interval, QStringLiteral("q"));
    QCOMPARE(p.reference, QStringLiteral("ABCDEFGHIJ"));
    QCOMPARE(p.fund, QStringLiteral("General"));
    QCOMPARE(p.amount, Money::fromPounds(1000));
    // Two quarterly payments from 30/11/2004 end one quarter on, on 28/02/2005.
    QCOMPARE(p.last, D("28/02/2005"));
    // The boxes are cleared for the next plan: monthly, the default fund.
    QVERIFY(!FormHasData(f));
    QCOMPARE(f.fund, QStringLiteral("Roof"));
    QCOMPARE(f.intervalCode, QStringLiteral("m"));
    QCOMPARE(f.paymentCount, 0);

    // Unlimited, answered Yes: no count and no last payment.
    f.donorRef = QStringLiteral("1");
    f.firstPayment = QStringLiteral("1/3/2005");
    f.amount = QStringLiteral("5");
    t.prompter.expect(QStringLiteral("Assuming unlimited number of donations - is this correct?"), Answer::Yes,
                      Buttons::YesNo, Icon::Question);
    const Plan u = *LoadPlan(t.s.Db, *SavePlan(t.s, f));
    QCOMPARE(u.numberOfPayments, 0);
    QVERIFY(u.last.isNull());
    // An unlimited plan's last payment is stored as NULL in the table, not as an empty date.
    QVERIFY(t.s.Db
                .scalar(QStringLiteral("SELECT [Last Payment] FROM [Regular Donations] WHERE [RD Reference] = ?"),
                        {u.rdReference})
                .isNull());
    QVERIFY(t.prompter.done());

    // Only the fund and the final payment boxes do not count as data on the form.
    PlanSetupForm only;
    only.fund = QStringLiteral("General");
    only.finalPayment = QStringLiteral("01/01/2005");
    QVERIFY(!FormHasData(only));
    only.reference = QStringLiteral("x");
    QVERIFY(FormHasData(only));
}

void TestRegular::amend_data()
{
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("next");
    // A question row holds the question text, then "|" and the answer, OK or Cancel. Any other
    // non-empty text is a message with an Ok button.
    QTest::addColumn<QString>("message"); // "?" first: the question, then its answer after "|"
    QTest::addColumn<int>("outcome");     // AmendOutcome
    QTest::addColumn<QString>("stored");  // reference|amount|next|last afterwards

    // The plan has four monthly payments from 15/03/2005, so its last is 15/06/2005.
    const QString question =
        "?This action will change the last payment date from 15/06/2005 to 20/06/2005 - OK to continue|";
    // Moving the next payment moves the last payment by the same amount: 20/03 gives 20/06 and
    // 08/03 gives 08/06, but only after OK. A long-form date is accepted.
    QTest::newRow("later, agreed") << true << "SO"
                                   << "10.00"
                                   << "20-Mar-2005" << question + "OK" << int(AmendOutcome::Saved)
                                   << "SO|10.00|20/03/2005|20/06/2005";
    QTest::newRow("later, cancelled") << true << "SO"
                                      << "10.00"
                                      << "20/03/2005" << question + "Cancel" << int(AmendOutcome::Refused)
                                      << "SO|10.00|15/03/2005|15/06/2005";
    QTest::newRow("a week earlier")
        << true << "SO"
        << "10.00"
        << "08/03/2005"
        << "?This action will change the last payment date from 15/06/2005 to 08/06/2005 - OK to continue|OK"
        << int(AmendOutcome::Saved) << "SO|10.00|08/03/2005|08/06/2005";
    // An unlimited plan has no last payment to move, so no question is asked.
    QTest::newRow("unlimited plan asks nothing") << false << "SO"
                                                 << "10.00"
                                                 << "20/03/2005"
                                                 << "" << int(AmendOutcome::Saved) << "SO|10.00|20/03/2005|";
    QTest::newRow("blanks added to the reference")
        << true << "SO  "
        << "10.00"
        << "15/03/2005"
        << "" << int(AmendOutcome::Saved) << "SO|10.00|15/03/2005|15/06/2005";
    // The reference is stored trimmed and the amount formatted, so " NEW " and "12.5" are stored
    // as NEW and 12.50.
    QTest::newRow("new reference and amount") << true << " NEW "
                                              << "12.5"
                                              << "15/03/2005"
                                              << "" << int(AmendOutcome::Saved) << "NEW|12.50|15/03/2005|15/06/2005";
    // The amount and date are compared by value, so "10" and "15/3/2005" leave the plan unchanged.
    QTest::newRow("nothing changed") << true << "SO"
                                     << "10"
                                     << "15/3/2005"
                                     << "" << int(AmendOutcome::Unchanged) << "SO|10.00|15/03/2005|15/06/2005";
    // Each refusal shows its message and leaves every stored value as it was.
    QTest::newRow("next payment not a date")
        << true << "SO"
        << "10.00"
        << "31/02/2005"
        << "Next payment - invalid date" << int(AmendOutcome::Refused) << "SO|10.00|15/03/2005|15/06/2005";
    QTest::newRow("amount not a number") << true << "SO"
                                         << "ten"
                                         << "15/03/2005"
                                         << "Amount - not a valid number" << int(AmendOutcome::Refused)
                                         << "SO|10.00|15/03/2005|15/06/2005";
    QTest::newRow("amount 0") << true << "SO"
                              << "0"
                              << "15/03/2005"
                              << "Amount must be greater than 0.00" << int(AmendOutcome::Refused)
                              << "SO|10.00|15/03/2005|15/06/2005";
}

void TestRegular::amend()
{
    QFETCH(bool, limited);
    QFETCH(QString, reference);
    QFETCH(QString, amount);
    QFETCH(QString, next);
    QFETCH(QString, message);
    QFETCH(int, outcome);
    QFETCH(QString, stored);
    TestSession t;
    t.addDonor(1, QStringLiteral("Smith"));
    const qint32 rd = AddPlan(t, 1, "m", "15/03/2005", limited ? "4" : "");
    QCOMPARE(LoadPlan(t.s.Db, rd)->last, limited ? D("15/06/2005") : QDate());
    // Donations already made from the plan are never touched.
    t.s.Db.exec(QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Reference], "
                               "[Amount]) VALUES (1, 1, '2005-02-15', 'SO', 100000)"));
    // The question and the answer are split at "|" and queued with OK and Cancel buttons.
    if (message.startsWith(u'?')) {
        const QString answer = message.section(u'|', 1);
        t.prompter.expect(message.mid(1).section(u'|', 0, 0), answer == "OK" ? Answer::Ok : Answer::Cancel,
                          Buttons::OkCancel, Icon::None);
    } else if (!message.isEmpty()) {
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::None);
    }
    // ShowPlan fills every box, and the row then overwrites only these three.
    AmendForm f = ShowPlan(t.s, *LoadPlan(t.s.Db, rd), QString());
    f.reference = reference;
    f.amount = amount;
    f.nextPayment = next;
    QCOMPARE(int(SaveAmendment(t.s, rd, f)), outcome);
    QVERIFY(t.prompter.done());
    const Plan p = *LoadPlan(t.s.Db, rd);
    // The stored values are joined as reference|amount|next|last. An unlimited plan's last payment
    // is blank.
    QCOMPARE(QStringList({p.reference, p.amount.format(), FormatDate(p.next, kShortDateFormat),
                          p.last.isValid() ? FormatDate(p.last, kShortDateFormat) : QString()})
                 .join(u'|'),
             stored);
    // Amending never changes the number of payments.
    QCOMPARE(p.numberOfPayments, limited ? 4 : 0);
    QCOMPARE(t.s.Db.scalar(QStringLiteral("SELECT [Date] || [Reference] || [Amount] FROM [Donations]")).toString(),
             QStringLiteral("2005-02-15SO100000"));
}

void TestRegular::amendBoxesPutTheStoredValueBack()
{
    TestSession t;
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("Ann"), QStringLiteral("Ms"));
    const Plan p = *LoadPlan(t.s.Db, AddPlan(t, 1, "yyyy", "15/03/2005", "", "1234"));
    const AmendForm shown = ShowPlan(t.s, p, QString());
    QCOMPARE(shown.donor, QStringLiteral("Smith, Ms A"));
    QCOMPARE(shown.frequency, QStringLiteral("Annual"));
    QCOMPARE(shown.amount, QStringLiteral("1,234.00"));
    QCOMPARE(shown.nextPayment, QStringLiteral("15/03/2005"));
    // A form shown and not edited counts as unchanged.
    QVERIFY(!PlanChanged(p, shown));

    // A valid amount is reformatted. A zero or unreadable amount shows its message and puts the
    // plan's stored amount back.
    QCOMPARE(AmendAmountText(t.s, p, QStringLiteral("99.5")), QStringLiteral("99.50"));
    t.prompter.expect(QStringLiteral("Amount must be greater than 0.00"));
    QCOMPARE(AmendAmountText(t.s, p, QStringLiteral("0")), QStringLiteral("1,234.00"));
    t.prompter.expect(QStringLiteral("Amount must be a number"));
    QCOMPARE(AmendAmountText(t.s, p, QStringLiteral("lots")), QStringLiteral("1,234.00"));
    t.s.DefaultDateFormat = kLongDateFormat;
    // The next-payment box is written in the session's date format, here the long one. An invalid
    // date shows a message and puts back the stored date in that format.
    QCOMPARE(AmendNextPaymentText(t.s, p, QStringLiteral("1/4/05")), QStringLiteral("01-Apr-2005"));
    t.prompter.expect(QStringLiteral("Next payment must be a valid date"));
    QCOMPARE(AmendNextPaymentText(t.s, p, QStringLiteral("someday")), QStringLiteral("15-Mar-2005"));
    QVERIFY(t.prompter.done());
}

void TestRegular::deleteAsksFirst()
{
    TestSession t;
    t.addDonor(1, QStringLiteral("Smith"));
    const qint32 rd = AddPlan(t, 1, "m", "15/03/2005", "4");
    const QString question = QStringLiteral("Are you sure you wish to delete this regular donation?");
    // Answering No returns false and keeps the plan. Answering Yes returns true and deletes it.
    t.prompter.expect(question, Answer::No, Buttons::YesNo, Icon::None);
    QVERIFY(!DeletePlan(t.s, rd));
    QVERIFY(LoadPlan(t.s.Db, rd));
    t.prompter.expect(question, Answer::Yes, Buttons::YesNo, Icon::None);
    QVERIFY(DeletePlan(t.s, rd));
    QVERIFY(!LoadPlan(t.s.Db, rd));
    QVERIFY(t.prompter.done());
}

QTEST_GUILESS_MAIN(TestRegular)
#include "tst_regular.moc"
