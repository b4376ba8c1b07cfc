// Batch entry of donations: the boxes' rules, and Save with its checks in order, then every
// named row stored in one go with consecutive numbers and its tax, or nothing stored at all.
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "engine/core/Database.h"
#include "engine/donations/BatchEntry.h"
#include <QTest>

using namespace quill;
using quill::test::ContentChecksum;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Donors of the fixture: 1 Smith with a continuing declaration, 2 Jones without one, 3 Brown a
// one-off donor. The basic rate is 22% from the year ended 5 April 2004; none before.
void SetUp(TestSession &t)
{
    // Smith's declaration runs from 6 April 2000, so his donations are taxed; Jones has none and
    // gets tax 0.
    t.addDonor(1, "Smith", "John", "Mr", true, QDate(2000, 4, 6));
    t.addDonor(2, "Jones", "Bob", "Mr");
    // Brown has no declaration, yet her donations are taxed, as the one-off case in save_data
    // shows.
    t.addDonor(3, "Brown", "Ann", "Mrs", false, {}, {}, true);
    // Only tax years 2004 and 2005 have a rate; a date in tax year 2003 or earlier warns and
    // stores tax 0.
    t.setRate(2004, 22);
    t.setRate(2005, 22);
    // Donation 41 already stored: the batch goes on from 42.
    t.addDonation({.number = 41, .donor = 2, .date = QDate(2004, 5, 1), .amount = "1.00", .fund = QVariant()});
}

// "row|donor|name|date|reference|fund|amount" into the form.
BatchRows Form(const QStringList &rows)
{
    // Rows are keyed by their place on the form, so places not listed stay gaps; an empty field
    // between bars gives an empty box.
    BatchRows form;
    for (const QString &r : rows) {
        const QStringList f = r.split('|');
        // The fields after the row number fill the donor reference, donor name, date, reference,
        // fund and amount boxes, in that order.
        form[f[0].toInt()] = {f[1], f[2], f[3], f[4], f[5], f[6]};
    }
    return form;
}

// The stored donations after 41: "number|donor|date|tax year|reference|fund|amount|tax|claimed|acknowledged".
QStringList Stored(Database &db)
{
    QStringList out;
    // Only donations after the fixture's 41 are listed, in number order, so each case sees just
    // what the batch stored.
    QSqlQuery q = db.exec("SELECT [Donation Number],[Donor Number],[Date],[Tax Year],[Reference],[Fund],[Amount],"
                          "[Tax Recoverable],[Claimed?],[Acknowledged?],[Date Claimed] IS NULL FROM [Donations] "
                          "WHERE [Donation Number] > 41 ORDER BY 1");
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < 8; ++i)
            f << q.value(i).toString();
        // The three flags share one field, claimed/acknowledged/claim-date-is-null, so "0/0/1" is
        // a new donation: not claimed, not acknowledged, no claim date.
        f << q.value(8).toString() + "/" + q.value(9).toString() + "/" + q.value(10).toString();
        out << f.join('|');
    }
    return out;
}

void Expect(TestSession &t, const QStringList &messages)
{
    // "text" is an OK message; "text=>Yes" / "text=>No" a Yes/No question.
    for (const QString &m : messages) {
        // Without "=>" the answer part is empty, which marks an OK message; every message here has
        // no icon.
        const QString text = m.section("=>", 0, 0);
        const QString answer = m.section("=>", 1);
        if (answer.isEmpty())
            t.prompter.expect(text, Answer::Ok, Buttons::Ok, Icon::None);
        else
            t.prompter.expect(text, answer == "Yes" ? Answer::Yes : Answer::No, Buttons::YesNo, Icon::None);
    }
}

} // namespace

class TestBatchEntry : public QObject {
    Q_OBJECT
private slots:
    void save_data();
    void save();
    void refusedSaveKeepsTheRowsButEmptiesThoseWithoutDonor();
    void interruptedSaveStoresNoRow();
    void donorRefLostFocus_data();
    void donorRefLostFocus();
    void amountBox_data();
    void amountBox();
    void pickedDonorAndDirtyForm();
};

void TestBatchEntry::save_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("stored");

    const QString smith = "Smith, Mr J", jones = "Jones, Mr B";
    // Rows 2 and 5 become 42 and 43, after the stored 41. Smith's 100.00 in tax year 2005 gets 100
    // x 22/78 = 28.21; Jones, without a declaration, gets 0.
    QTest::newRow("rows 2 and 5 get consecutive numbers")
        << QStringList{"2|1|" + smith + "|12/06/2004|R1|General|100.00", "5|2|" + jones + "|01/07/2004|R2|Roof|5.00"}
        << QStringList{}
        << QStringList{"42|1|2004-06-12|2005|R1|General|1000000|282100|0/0/1",
                       "43|2|2004-07-01|2005|R2|Roof|50000|0|0/0/1"};
    // 1 May 2003 is in tax year 2004, taxed 10 x 22/78 = 2.82. 5 April 2003 is the last day of tax
    // year 2003, which has no rate, so it warns and stores 0.
    QTest::newRow("one-off donor taxed, tax years either side of 5 April")
        << QStringList{"0|3|Brown, Mrs A|01/05/2003|A|General|10.00", "1|3|Brown, Mrs A|05/04/2003|B|General|10.00"}
        << QStringList{"Warning - no tax rate set for this date"}
        << QStringList{"42|3|2003-05-01|2004|A|General|100000|28200|0/0/1",
                       "43|3|2003-04-05|2003|B|General|100000|0|0/0/1"};
    // The year 05 reads as 2005. The reference is cut to 12 characters and the fund to 16, and all
    // four decimals of 1,234.5678 are kept as 12345678.
    QTest::newRow("texts cut to the columns")
        << QStringList{"0|2|" + jones + "|1/1/05|ABCDEFGHIJKLMNOPQRST|abcdefghijklmnopqrst|1,234.5678"} << QStringList{}
        << QStringList{"42|2|2005-01-01|2005|ABCDEFGHIJKL|abcdefghijklmnop|12345678|0|0/0/1"};
    // The reference question comes before the fund question. " 7 " is trimmed to 7.00 and taxed 7
    // x 22/78 = 1.97, and the blank fund is stored as General.
    QTest::newRow("blank reference and fund answered Yes")
        << QStringList{"4|1|" + smith + "|1/1/2005||| 7 "}
        << QStringList{"Warning - reference is blank - continue?=>Yes", "Warning - fund is blank. Use General?=>Yes"}
        << QStringList{"42|1|2005-01-01|2005||General|70000|19700|0/0/1"};
    // A row with no donor reference is passed over; with none left, Save only says so and returns
    // 0.
    QTest::newRow("only a row without donor")
        << QStringList{"3||x|1/1/2005|R|General|5.00"} << QStringList{"No donations to save"} << QStringList{};
    // Row 0 passes its checks, but the zero on row 1 stops the save, so nothing at all is stored.
    QTest::newRow("amount 0.00 stops every row")
        << QStringList{"0|1|" + smith + "|1/1/2005|R|General|5.00", "1|2|" + jones + "|1/1/2005|R|General|0.00"}
        << QStringList{"Amount is zero or negative for " + jones} << QStringList{};
    QTest::newRow("negative amount") << QStringList{"0|2|" + jones + "|1/1/2005|R|General|-1.00"}
                                     << QStringList{"Amount is zero or negative for " + jones} << QStringList{};
    // Each refusal names the row's donor as the name box shows it.
    QTest::newRow("blank amount") << QStringList{"0|2|" + jones + "|1/1/2005|R|General|"}
                                  << QStringList{"Blank amount for " + jones} << QStringList{};
    QTest::newRow("no date") << QStringList{"0|2|" + jones + "|31/02/2005|R|General|1.00"}
                             << QStringList{"Invalid date for " + jones} << QStringList{};
    // Rows 0 to 2 pass, but No on row 3 stops the whole batch: every row is checked before any is
    // stored.
    QTest::newRow("No to the blank reference on row 3")
        << QStringList{"0|1|" + smith + "|1/1/2005|R|General|5.00", "1|1|" + smith + "|1/1/2005|R|General|5.00",
                       "2|1|" + smith + "|1/1/2005|R|General|5.00", "3|2|" + jones + "|1/1/2005||General|5.00"}
        << QStringList{"Warning - reference is blank - continue?=>No"} << QStringList{};
    QTest::newRow("No to the default fund")
        << QStringList{"0|1|" + smith + "|1/1/2005|R||5.00"} << QStringList{"Warning - fund is blank. Use General?=>No"}
        << QStringList{};
    // The donor number is checked again: no donation is ever stored without its donor.
    QTest::newRow("donor number that is no number")
        << QStringList{"0|1|" + smith + "|1/1/2005|R|General|5.00", "1|1x||1/1/2005|R|General|5.00"}
        << QStringList{"Not a valid number"} << QStringList{};
    // The name box counts for nothing here: donor 99 does not exist, so the batch is refused
    // whatever name the row shows.
    QTest::newRow("donor number of no donor")
        << QStringList{"0|1|" + smith + "|1/1/2005|R|General|5.00", "1|99|Gone, Mr X|1/1/2005|R|General|5.00"}
        << QStringList{"Donor not found"} << QStringList{};
}

void TestBatchEntry::save()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, stored);
    TestSession t;
    SetUp(t);
    BatchRows form = Form(rows);
    // Taken before the save so a refusal can be shown to have written nothing.
    const QByteArray before = ContentChecksum(t.s.Db);
    Expect(t, messages);
    // SaveBatch returns how many donations it stored, 0 when refused.
    QCOMPARE(SaveBatch(t.s, form), int(stored.size()));
    QVERIFY(t.prompter.done());
    QCOMPARE(Stored(t.s.Db), stored);
    // A refused save leaves the content as it was; a successful one clears the form.
    if (stored.isEmpty())
        QCOMPARE(ContentChecksum(t.s.Db), before);
    else
        QVERIFY(!BatchDirty(form)); // a save empties the form
}

void TestBatchEntry::refusedSaveKeepsTheRowsButEmptiesThoseWithoutDonor()
{
    TestSession t;
    SetUp(t);
    BatchRows form = Form({"0|1|Smith, Mr J|1/1/2005|R|General|5.00", "1||stale|2/2/2005|Q|Roof|9.00",
                           "2|2|Jones, Mr B|1/1/2005||General|5.00", "3||x|3/3/2005|P|Roof|1.00"});
    Expect(t, {"Warning - reference is blank - continue?=>No"});
    // Refused: nothing is stored, and 0 is returned.
    QCOMPARE(SaveBatch(t.s, form), 0);
    QVERIFY(t.prompter.done());
    // Row 1 was emptied before row 2 stopped the save; row 3, after it, was never reached.
    QVERIFY(form[1].isEmpty());
    // Rows with a donor keep every box after the refusal, so they can be corrected and saved
    // again.
    QCOMPARE(form[0].amount, QString("5.00"));
    QCOMPARE(form[2].donorName, QString("Jones, Mr B"));
    QCOMPARE(form[3].date, QString("3/3/2005"));
}

void TestBatchEntry::interruptedSaveStoresNoRow()
{
    TestSession t;
    SetUp(t);
    // The third row's write fails, as a full disk would make it.
    t.s.Db.exec("CREATE TEMP TRIGGER fail_third BEFORE INSERT ON [Donations] WHEN NEW.[Amount] = 30000 "
                "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    // The trigger matches 30000, the stored form of 3.00, so rows 0 and 1 are written before row 2
    // fails.
    BatchRows form = Form({"0|1|Smith, Mr J|1/1/2005|R|General|1.00", "1|2|Jones, Mr B|1/1/2005|R|General|2.00",
                           "2|1|Smith, Mr J|1/1/2005|R|General|3.00"});
    const QByteArray before = ContentChecksum(t.s.Db);
    // The database error comes out of SaveBatch as DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, SaveBatch(t.s, form));
    // Unchanged content means the two rows already written were undone along with the failed one.
    QCOMPARE(ContentChecksum(t.s.Db), before);
    QCOMPARE(form[2].amount, QString("3.00")); // still on the form, to save again
    // Without the trigger, the same form saves all three rows as 42 to 44.
    t.s.Db.exec("DROP TRIGGER fail_third");
    QCOMPARE(SaveBatch(t.s, form), 3);
    QCOMPARE(Stored(t.s.Db).size(), 3);
}

void TestBatchEntry::donorRefLostFocus_data()
{
    // typed is the donor reference text; ref, name and found are what DonorRefLostFocus returns
    // for the boxes; message is the prompt expected, empty for none.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    // An empty box clears the name without a message and finds no donor.
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "" << false;
    QTest::newRow("donor") << "1"
                           << ""
                           << "1"
                           << "Smith, Mr J" << true;
    QTest::newRow("one-off donor accepted") << "3"
                                            << ""
                                            << "3"
                                            << "Brown, Mrs A" << true;
    // Text that is no number keeps the typed reference and gives back the name passed in, here
    // "before".
    QTest::newRow("no number: the text stays") << "1a"
                                               << "Not a valid number"
                                               << "1a"
                                               << "before" << false;
    // A figure too large for a donor number is refused like text that is no number: the typed text
    // stays and the old name comes back.
    QTest::newRow("too big for a donor number") << "99999999999"
                                                << "Not a valid number"
                                                << "99999999999"
                                                << "before" << false;
    // A valid number with no donor clears both boxes after the message.
    QTest::newRow("no such donor") << "99"
                                   << "Donor not found"
                                   << ""
                                   << "" << false;
}

void TestBatchEntry::donorRefLostFocus()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, ref);
    QFETCH(QString, name);
    QFETCH(bool, found);
    TestSession t;
    SetUp(t);
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::None);
    // The last argument is the name box's current text, returned unchanged when the typed
    // reference is no number.
    const DonorRefResult r = DonorRefLostFocus(t.s, typed, "before");
    QVERIFY(t.prompter.done());
    QCOMPARE(r.donorRef, ref);
    QCOMPARE(r.donorName, name);
    QCOMPARE(r.found, found);
}

void TestBatchEntry::amountBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The thousands separator is accepted and put back, with two decimals.
    QTest::newRow("thousands") << "1,234.5"
                               << "1,234.50";
    // A pound sign and the blanks around the figure are dropped.
    QTest::newRow("pound sign and blanks") << " £12 "
                                           << "12.00";
    QTest::newRow("zero kept for Save to refuse") << "0"
                                                  << "0.00";
    QTest::newRow("negative") << "-5"
                              << "-5.00";
    // The third decimal rounds half away from zero: 1.005 becomes 1.01.
    QTest::newRow("three decimals round half away") << "1.005"
                                                    << "1.01";
    // Five decimals give an empty box rather than a rounded amount.
    QTest::newRow("five decimals is no amount") << "1.00001"
                                                << "";
    QTest::newRow("letters") << "12x"
                             << "";
    // An empty box stays empty.
    QTest::newRow("empty") << ""
                           << "";
}

void TestBatchEntry::amountBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QCOMPARE(BatchAmountText(typed), shown);
}

void TestBatchEntry::pickedDonorAndDirtyForm()
{
    TestSession t;
    SetUp(t);
    // The picked name is surname and first names in full, not the title and initial used on the
    // rows.
    QCOMPARE(PickedDonorName(t.s.Db, 1), std::optional<QString>("Smith, John"));
    // A number with no donor gives no name.
    QCOMPARE(PickedDonorName(t.s.Db, 99), std::nullopt);
    BatchRows form;
    // A form with no rows is not dirty.
    QVERIFY(!BatchDirty(form));
    form[9].fund = "Roof"; // one fund box alone keeps the window open
    QVERIFY(BatchDirty(form));
}

QTEST_MAIN(TestBatchEntry)
#include "tst_batchentry.moc"
