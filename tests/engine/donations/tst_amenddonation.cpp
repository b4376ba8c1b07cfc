// Amending and deleting a donation: what counts as a change, Save with the tax year and tax
// worked out again, the boxes' rules, and the refusals for claimed donations.
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/donations/AmendDonation.h"
#include <QTest>

using namespace quill;
using quill::test::ContentChecksum;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Donor 1 Smith has a continuing declaration; donation 5 of 100.00 on 1 April 2004 (tax year
// 2004 at 23%); donation 6 is claimed; donation 7 acknowledged. The clock stands on 7 March 2005.
void SetUp(TestSession &t)
{
    // Donor 1's declaration runs from 6 April 2000, so every donation below is taxed unless a test
    // clears it.
    t.addDonor(1, "Smith", "John", "Mr", true, QDate(2000, 4, 6));
    // Rates are keyed by tax year, named for the year it ends in: 1 April 2004 falls in 2004, and
    // 100.00 there gets 100 x 23/77 = 29.87, the stored tax of donation 5.
    t.setRate(2004, 23);
    t.setRate(2005, 22);
    t.addDonation(
        {.number = 5, .donor = 1, .date = QDate(2004, 4, 1), .amount = "100.00", .tax = "29.87", .reference = "REF"});
    t.addDonation({.number = 6,
                   .donor = 1,
                   .date = QDate(2004, 4, 6),
                   .amount = "5.00",
                   .tax = "1.41",
                   .claimed = true,
                   .claimedOn = QDate(2004, 12, 1)});
    // Acknowledged but not claimed, so it can still be amended or deleted, as the refusal and
    // delete tests show.
    t.addDonation({.number = 7,
                   .donor = 1,
                   .date = QDate(2004, 4, 6),
                   .amount = "5.00",
                   .tax = "1.41",
                   .acknowledged = true,
                   .fund = "Roof"});
}

// Donation 5 as Row renders it, fields in Row's column order. Money is stored in whole
// ten-thousandths, so 100.00 is 1000000 and 29.87 is 298700.
const QString kDonation5 = "2004-04-01|2004|REF|General|1000000|298700|0|0|1";

// Reads one donation's nine columns and joins them with '|'. It returns "gone" when no row has
// that number, which is how a deletion is checked.
QString Row(Database &db, int number)
{
    QSqlQuery q = db.exec("SELECT [Date],[Tax Year],[Reference],[Fund],[Amount],[Tax Recoverable],[Claimed?],"
                          "[Acknowledged?],[Donor Number] FROM [Donations] WHERE [Donation Number] = ?",
                          {number});
    if (!q.next())
        return "gone";
    QStringList f;
    // Nine matches the columns of the SELECT above; a column added there needs this count raised.
    for (int i = 0; i < 9; ++i)
        f << q.value(i).toString();
    return f.join('|');
}

} // namespace

class TestAmendDonation : public QObject {
    Q_OBJECT
private slots:
    void save_data();
    void save();
    void cancelledDeclarationTakesTheTax();
    void showAndChanged();
    void boxes_data();
    void boxes();
    void amendAndDeleteRefusals_data();
    void amendAndDeleteRefusals();
    void deleteAsksWithATwoDigitYear();
};

void TestAmendDonation::save_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("fund");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("stored");

    // The expected stored row for every case that is refused or changes nothing.
    const QString unchanged = kDonation5;
    // Into the next tax year, at that year's rate: 100 x 22/78 = 28.21.
    QTest::newRow("1 April to 10 April 2004")
        << "10/04/2004"
        << "REF"
        << "General"
        << "100.00" << QStringList{} << "2004-04-10|2005|REF|General|1000000|282100|0|0|1";
    // The reference is cut to 12 characters and the fund to 16. The new amount is taxed again at
    // 23%: 10 x 23/77 = 2.987, stored as 2.99.
    QTest::newRow("amount and texts cut")
        << "01/04/2004"
        << "ABCDEFGHIJKLMNOP"
        << "abcdefghijklmnopqrst"
        << "10.00" << QStringList{} << "2004-04-01|2004|ABCDEFGHIJKL|abcdefghijklmnop|100000|29900|0|0|1";
    // The reference is compared with its blanks dropped, so " REF " equals the stored REF and only
    // Nothing to save is shown.
    QTest::newRow("blanks around the reference are no change")
        << "01/04/2004"
        << " REF "
        << "General"
        << "100.00" << QStringList{"Nothing to save"} << unchanged;
    QTest::newRow("blank date") << ""
                                << "REF"
                                << "General"
                                << "100.00" << QStringList{"Donation date is blank"} << unchanged;
    // One day after the clock's 7 March 2005.
    QTest::newRow("future date refused") << "08/03/2005"
                                         << "REF"
                                         << "General"
                                         << "100.00" << QStringList{"08/03/2005 is in the future"} << unchanged;
    // Tax year 2003 has no rate. The warning does not stop the save, which stores tax 0 and moves
    // the tax year to 2003.
    QTest::newRow("year without a rate") << "01/04/2003"
                                         << "REF"
                                         << "General"
                                         << "100.00" << QStringList{"Warning - no tax rate set for this date"}
                                         << "2003-04-01|2003|REF|General|1000000|0|0|0|1";
}

void TestAmendDonation::save()
{
    QFETCH(QString, date);
    QFETCH(QString, reference);
    QFETCH(QString, fund);
    QFETCH(QString, amount);
    QFETCH(QStringList, messages);
    QFETCH(QString, stored);
    TestSession t;
    SetUp(t);
    DonationRecord rs = *LoadDonation(t.s.Db, 5);
    // Refusals of the date come with the exclamation icon and the Amend donation title; any other
    // message is a plain OK box with no icon.
    for (const QString &m : messages) {
        if (m == "Donation date is blank" || m.endsWith("in the future"))
            t.prompter.expect(m, Answer::Ok, Buttons::Ok, Icon::Exclamation, "Amend donation");
        else
            t.prompter.expect(m, Answer::Ok, Buttons::Ok, Icon::None);
    }
    // The first box is the donor name as shown, then date, reference, fund and amount.
    const bool saved = SaveAmendment(t.s, rs, {"Smith, Mr J", date, reference, fund, amount});
    QVERIFY(t.prompter.done());
    QCOMPARE(Row(t.s.Db, 5), stored);
    // A save is reported exactly when the row changed, so the no-rate case counts as saved
    // although it warned.
    QCOMPARE(saved, stored != kDonation5);
    // The window goes on with what was saved: the same boxes are no longer a change.
    if (saved)
        QVERIFY(!DonationChanged(rs, ShowDonation(t.s, rs)));
}

void TestAmendDonation::cancelledDeclarationTakesTheTax()
{
    TestSession t;
    SetUp(t);
    // Clears every donor's declaration, so the amended donation is stored with tax 0 although tax
    // year 2004 has a rate.
    t.s.Db.exec("UPDATE [Donors] SET [Declaration?] = 0");
    DonationRecord rs = *LoadDonation(t.s.Db, 5);
    // An empty donor box still saves, and the donor number stays 1, as the stored row shows.
    QVERIFY(SaveAmendment(t.s, rs, {"", "01/04/2004", "NEW", "General", "100.00"}));
    QVERIFY(t.prompter.done());
    QCOMPARE(Row(t.s.Db, 5), QString("2004-04-01|2004|NEW|General|1000000|0|0|0|1"));
}

void TestAmendDonation::showAndChanged()
{
    TestSession t;
    SetUp(t);
    // The date box follows DefaultDateFormat, here the long one, which gives 06-Apr-2004.
    t.s.DefaultDateFormat = kLongDateFormat;
    const DonationRecord rs = *LoadDonation(t.s.Db, 7); // no reference stored
    const AmendDonationForm shown = ShowDonation(t.s, rs);
    QCOMPARE(shown.donor, QString("Smith, Mr J"));
    QCOMPARE(shown.date, QString("06-Apr-2004"));
    // A reference stored as null shows as an empty box.
    QCOMPARE(shown.reference, QString());
    QCOMPARE(shown.fund, QString("Roof"));
    QCOMPARE(shown.amount, QString("5.00"));
    QVERIFY(!DonationChanged(rs, shown));
    // Each check edits a copy of the shown form, so one edit never carries into the next.
    const auto changed = [&](auto edit) {
        AmendDonationForm f = shown;
        edit(f);
        return DonationChanged(rs, f);
    };
    QVERIFY(!changed([](AmendDonationForm &f) { f.date = "6/4/04"; })); // the same day, typed another way
    QVERIFY(!changed([](AmendDonationForm &f) { f.amount = "5"; }));    // the same amount
    QVERIFY(changed([](AmendDonationForm &f) { f.reference = " "; }));  // typed where none was stored
    QVERIFY(changed([](AmendDonationForm &f) { f.fund = "roof"; }));    // the fund exactly as stored
    QVERIFY(changed([](AmendDonationForm &f) { f.amount = "5.0001"; }));
    QVERIFY(changed([](AmendDonationForm &f) { f.date = "7/4/04"; }));
}

// isDate picks AmendDateText or AmendAmountText; shown is the box text afterwards, and message is
// the one prompt expected, empty for none.
void TestAmendDonation::boxes_data()
{
    QTest::addColumn<bool>("isDate");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date") << true << "2/4/2004"
                          << ""
                          << "02/04/2004";
    // An emptied date box is put back to the stored date without a message.
    QTest::newRow("empty date: the stored one, no message") << true << ""
                                                            << ""
                                                            << "01/04/2004";
    QTest::newRow("future date: the stored one") << true << "8/3/2005"
                                                 << "08/03/2005 is in the future"
                                                 << "01/04/2004";
    // 31 February does not exist, so the stored date comes back and the message names the typed
    // text.
    QTest::newRow("no date") << true << "31/02/2004"
                             << "31/02/2004 is not a valid date"
                             << "01/04/2004";
    // Amounts come back with thousands separators and two decimals.
    QTest::newRow("amount") << false << "1234.5"
                            << ""
                            << "1,234.50";
    // This box takes zero and negative amounts without a message.
    QTest::newRow("zero accepted") << false << "0"
                                   << ""
                                   << "0.00";
    QTest::newRow("negative accepted") << false << "-2"
                                       << ""
                                       << "-2.00";
    // Text that is no amount gives a message and a box reading 0.00, not the stored amount.
    QTest::newRow("no amount") << false << "abc"
                               << "Not a valid amount"
                               << "0.00";
}

void TestAmendDonation::boxes()
{
    QFETCH(bool, isDate);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    TestSession t;
    SetUp(t);
    const DonationRecord rs = *LoadDonation(t.s.Db, 5);
    // Date messages carry the exclamation icon and the Amend donation title; amount messages have
    // no icon and an empty title.
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, isDate ? Icon::Exclamation : Icon::None,
                          isDate ? "Amend donation" : "");
    QCOMPARE(isDate ? AmendDateText(t.s, rs, typed) : AmendAmountText(t.s, typed), shown);
    QVERIFY(t.prompter.done());
}

void TestAmendDonation::amendAndDeleteRefusals_data()
{
    QTest::addColumn<int>("selected"); // 0: no line selected
    QTest::addColumn<bool>("amend");
    QTest::addColumn<QString>("message");
    QTest::newRow("amend, nothing selected") << 0 << true << "No donation selected";
    QTest::newRow("delete, nothing selected") << 0 << false << "No donation selected";
    QTest::newRow("amend claimed") << 6 << true << "You cannot amend a donation for which you have claimed the tax";
    QTest::newRow("delete claimed") << 6 << false << "You cannot delete a donation for which you have claimed the tax";
    // An acknowledged donation is open to amending: no message, and DonationToAmend returns a
    // value.
    QTest::newRow("amend acknowledged") << 7 << true << "";
}

void TestAmendDonation::amendAndDeleteRefusals()
{
    QFETCH(int, selected);
    QFETCH(bool, amend);
    QFETCH(QString, message);
    TestSession t;
    SetUp(t);
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::Exclamation);
    const QByteArray before = ContentChecksum(t.s.Db);
    // The data's 0 stands for no selected line.
    const std::optional<qint32> line = selected ? std::optional<qint32>(selected) : std::nullopt;
    // DonationToAmend returns a value only where no refusal is expected; every delete case here is
    // refused, so DeleteDonation returns false.
    if (amend)
        QCOMPARE(DonationToAmend(t.s, line).has_value(), message.isEmpty());
    else
        QVERIFY(!DeleteDonation(t.s, line));
    QVERIFY(t.prompter.done());
    // Refusals and the amend lookup leave the stored content as it was.
    QCOMPARE(ContentChecksum(t.s.Db), before);
}

void TestAmendDonation::deleteAsksWithATwoDigitYear()
{
    TestSession t;
    SetUp(t);
    t.s.DefaultDateFormat = kLongDateFormat; // the question keeps its own pattern
    // Two decimals and a two-digit year: 6 April 2004 reads 06/04/04 even under the long default
    // format.
    const QString question = "Are you sure you want to delete this donation of 5.00 dated 06/04/04 from Smith, Mr J?";
    // Answering No keeps the donation, and DeleteDonation returns false.
    t.prompter.expect(question, Answer::No, Buttons::YesNo, Icon::Question);
    QVERIFY(!DeleteDonation(t.s, 7));
    // Only the date field is read, to show the row is still there after No.
    QCOMPARE(Row(t.s.Db, 7).section('|', 0, 0), QString("2004-04-06"));
    t.prompter.expect(question, Answer::Yes, Buttons::YesNo, Icon::Question); // acknowledged: may go
    QVERIFY(DeleteDonation(t.s, 7));
    QVERIFY(t.prompter.done());
    // After Yes the row is removed, so Row finds nothing.
    QCOMPARE(Row(t.s.Db, 7), QString("gone"));
}

QTEST_MAIN(TestAmendDonation)
#include "tst_amenddonation.moc"
