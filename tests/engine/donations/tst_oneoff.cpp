// Saving a one-off donation with its donor: checks and questions in order, the new one-off
// donor, changed details and their restore.
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "engine/core/Money.h"
#include "engine/donations/OneOff.h"
#include <QTest>

using namespace quill;
using quill::test::ContentChecksum;
using quill::test::TestSession;
using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

// Builds a new-donor form that passes every check: title, names, a salutation made from the
// surname, a postcode, a valid date, a fund and a positive amount. Each refusals row can then
// spoil exactly one field.
static OneOffForm newPerson(const QString &surname = QStringLiteral("Smith"))
{
    OneOffForm f;
    f.text[DonorRecord::Title] = "Mr";
    f.text[DonorRecord::Surname] = surname;
    f.text[DonorRecord::FirstNames] = "Bob";
    f.text[DonorRecord::Salutation] = "Mr " + surname;
    f.text[DonorRecord::PostCode] = "LS1 1AA";
    f.date = "01/02/2005";
    f.fund = "General";
    f.amount = "100.00";
    return f;
}

// Every slot builds its own TestSession, so no donors, rates or queued replies carry over from one
// slot to the next.
class TestOneOff : public QObject {
    Q_OBJECT
private slots:
    void firstSaveMakesDonor42();
    void refusals_data();
    void refusals();
    void longSurnameAsksAboutChanges();
    void duplicateDonor();
    void foundDonorUntouched();
    void dateAndAmountBoxes_data();
    void dateAndAmountBoxes();
};

void TestOneOff::firstSaveMakesDonor42()
{
    // With donor 41 already stored, the new-donor question proposes 42, shown padded to six digits
    // as 000042.
    TestSession t;
    t.setRate(2005, 22);
    t.addDonor(41, "Earlier");
    // The surname is 14 characters, including an accent, an apostrophe and a hyphen. That is
    // within the 16 characters kept, so storing it changes nothing and no changed-details question
    // follows the new-donor one.
    OneOffForm f = newPerson(QString::fromUtf8("Zoë O'Brien-Sm"));
    t.prompter.expect("OK to add new donor number 000042?", Answer::Yes, Buttons::YesNo, Icon::None);
    QVERIFY(SaveOneOff(t.s, f));
    QVERIFY(t.prompter.done());
    QCOMPARE(f.reference, QString("000042"));
    // After a successful save the date, amount and fund boxes are emptied for the next donation.
    // The reference box now holds the new donor's number.
    QVERIFY(f.date.isEmpty() && f.amount.isEmpty() && f.fund.isEmpty());
    QCOMPARE(f.text[DonorRecord::Surname], QString::fromUtf8("Zoë O'Brien-Sm")); // donor fields stay
    const auto d = LoadDonor(t.s.Db, 42);
    QVERIFY(d);
    QCOMPARE(d->kind(), DeclarationKind::OneOff);
    QCOMPARE(d->text[DonorRecord::Surname], QString::fromUtf8("Zoë O'Brien-Sm"));
    // The donation dated 01/02/2005 falls in the tax year ended 5 April 2005, whose rate is 22.
    // The expected 28.21 agrees with 100.00 × 22 ÷ 78 = 28.205, rounded to the penny.
    QCOMPARE(Money::fromDb(t.s.Db.scalar("SELECT [Tax Recoverable] FROM [Donations] WHERE [Donor Number] = 42"),
                           QStringLiteral("Donations"), 42, QStringLiteral("Tax Recoverable"))
                 .format(),
             QString("28.21"));

    // A second save straight after: no question about a new donor. The fund box, emptied by
    // the first save and never visited, is asked about as batch entry asks; Yes gives the
    // fund this window gives an empty box.
    f.date = "02/02/2005";
    // The reference box now holds 000042, so the donor is known and the save raises no new-donor
    // question.
    f.amount = "10";
    t.prompter.expect("Warning - fund is blank. Use General?", Answer::Yes, Buttons::YesNo, Icon::None);
    QVERIFY(SaveOneOff(t.s, f));
    QVERIFY(t.prompter.done());
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations] WHERE [Donor Number] = 42").toInt(), 2);
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations] WHERE [Fund] = 'General'").toInt(), 2);
    // Only donors 41 and 42 exist, so the second save wrote no further donor row.
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donors]").toInt(), 2);
}

void TestOneOff::refusals_data()
{
    // Each row names the one field to spoil, the value put into it and the single message
    // expected. A message ending in a question mark is answered No; any other is a notice answered
    // Ok.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("no surname") << "surname"
                                << ""
                                << "No surname set";
    QTest::newRow("no postcode, No") << "postcode"
                                     << ""
                                     << "No PostCode set - do you wish to continue?";
    // 31 February is well formed but does not exist, and it gets the same message as an empty
    // date.
    QTest::newRow("date") << "date"
                          << "31/02/2005"
                          << "Invalid date set";
    QTest::newRow("empty date") << "date"
                                << ""
                                << "Invalid date set";
    QTest::newRow("amount text") << "amount"
                                 << "12abc"
                                 << "Invalid amount set";
    QTest::newRow("empty amount") << "amount"
                                  << ""
                                  << "Invalid amount set";
    // Zero and negative amounts do parse, so they get their own message rather than the
    // invalid-amount one.
    QTest::newRow("zero") << "amount"
                          << "0.00"
                          << "Amount must be greater than 0.00";
    QTest::newRow("negative") << "amount"
                              << "-5"
                              << "Amount must be greater than 0.00";
    // An empty field name spoils nothing. With an empty database the first donor proposed is
    // 000001, and answering No stops the save.
    QTest::newRow("new donor refused") << ""
                                       << ""
                                       << "OK to add new donor number 000001?";
    QTest::newRow("blank fund, No") << "fund"
                                    << ""
                                    << "Warning - fund is blank. Use General?";
}

void TestOneOff::refusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    TestSession t;
    OneOffForm f = newPerson();
    // Any field name not matched here, such as the empty one, leaves the form exactly as newPerson
    // built it.
    if (field == "surname")
        f.text[DonorRecord::Surname] = value;
    else if (field == "postcode")
        f.text[DonorRecord::PostCode] = value;
    else if (field == "date")
        f.date = value;
    else if (field == "amount")
        f.amount = value;
    else if (field == "fund")
        f.fund = value;
    // Takes a checksum of the whole database content before the save. Comparing it afterwards
    // shows that a refused save writes nothing at all, not even a donor row.
    const QByteArray before = ContentChecksum(t.s.Db);
    // Queues only the row's own message. The reply is chosen from the text: No to a question, Ok
    // to a notice.
    t.prompter.expect(message, message.endsWith('?') ? Answer::No : Answer::Ok);
    QVERIFY(!SaveOneOff(t.s, f));
    QVERIFY(t.prompter.done());
    QCOMPARE(ContentChecksum(t.s.Db), before);
    // The reference stays empty even when the refusal is the new-donor question itself, so no
    // number is left on the form.
    QVERIFY(f.reference.isEmpty());
}

void TestOneOff::longSurnameAsksAboutChanges()
{
    TestSession t;
    t.setRate(2005, 22);
    OneOffForm f = newPerson("Featherstonehaughs"); // 18 characters; 16 are stored
    // Three prompts come in order. First the new-donor question; then, because the stored surname
    // is cut and no longer matches the box, the changed-details question; after No, a notice that
    // the form was restored.
    t.prompter.expect("OK to add new donor number 000001?", Answer::Yes)
        .expect("Some personal details have been changed - accept changes?", Answer::No, Buttons::YesNo, Icon::None)
        .expect("Donation not saved - data in form restored", Answer::Ok, Buttons::Ok, Icon::Information);
    QVERIFY(!SaveOneOff(t.s, f));
    QVERIFY(t.prompter.done());
    // The restore copies the stored, cut surname back into the box, so the form now matches the
    // donor row.
    QCOMPARE(f.text[DonorRecord::Surname], QString("Featherstonehaug"));
    // The number stays on the form because the donor row was written before the changed-details
    // question was asked.
    QCOMPARE(f.reference, QString("000001"));
    QVERIFY(LoadDonor(t.s.Db, 1)); // the new donor stays
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations]").toInt(), 0);
    QCOMPARE(f.amount, QString("100.00")); // the donation fields are kept for another try

    // Changing the third address line of a known donor asks too; Yes rewrites the row.
    f.text[DonorRecord::Address3] = "Little Snoring";
    // The surname now matches the stored row, so only the third address line differs. The form
    // carries reference 000001, so no new-donor question comes first.
    t.prompter.expect("Some personal details have been changed - accept changes?", Answer::Yes);
    QVERIFY(SaveOneOff(t.s, f));
    QVERIFY(t.prompter.done());
    QCOMPARE(LoadDonor(t.s.Db, 1)->text[DonorRecord::Address3], QString("Little Snoring"));
}

void TestOneOff::duplicateDonor()
{
    TestSession t;
    // Donor 7 is Smithson. After the update, every stored donor shares the new form's postcode,
    // LS1 1AA.
    t.addDonor(7, "Smithson", "Ann", "Mrs");
    t.setRate(2005, 22);
    t.s.Db.exec("UPDATE [Donors] SET [PostCode] = 'LS1 1AA'");
    OneOffForm f = newPerson("Smith");
    const QByteArray before = ContentChecksum(t.s.Db);
    // The warning names the possible match as surname, title and first initial. Cancel on the
    // Ok/Cancel box stops the save before anything is written.
    t.prompter.expect("Duplicate donor may exist\nSmithson, Mrs A\nUse Find to see all duplicates\nContinue to save?",
                      Answer::Cancel, Buttons::OkCancel, Icon::None);
    QVERIFY(!SaveOneOff(t.s, f));
    QVERIFY(t.prompter.done());
    QCOMPARE(ContentChecksum(t.s.Db), before);

    // Without the check box no search is made.
    f.checkDuplicate = false;
    // With the search skipped, the save goes straight to the new-donor question, which proposes 8,
    // the number after the stored donor 7.
    t.prompter.expect("OK to add new donor number 000008?", Answer::Yes);
    QVERIFY(SaveOneOff(t.s, f));
    QVERIFY(t.prompter.done());
}

void TestOneOff::foundDonorUntouched()
{
    TestSession t;
    t.setRate(2005, 22);
    t.addDonor(3, "Jones", "Ann", "Mrs"); // town etc. stored as empty texts
    // Sets the salutation to NULL so that field has no value, and sets a postcode so no postcode
    // question can be asked.
    t.s.Db.exec("UPDATE [Donors] SET [Salutation] = NULL, [PostCode] = 'X1'");
    OneOffForm f;
    f.text[DonorRecord::Salutation] = "typed before Find"; // a field without value leaves its box
    // Fills the form from the stored row. The reference comes back padded to six digits, and the
    // NULL salutation leaves the typed text in its box.
    ShowDonorRecord(*LoadDonor(t.s.Db, 3), f);
    QCOMPARE(f.reference, QString("000003"));
    QCOMPARE(f.text[DonorRecord::Salutation], QString("typed before Find"));
    f.date = "1/1/2005";
    f.amount = "5";
    f.fund = "General";
    // The form carries a known reference, so there is no new-donor question. The salutation box
    // differs only from a NULL field, so there is no changed-details question either.
    QVERIFY(SaveOneOff(t.s, f)); // no questions at all
    QVERIFY(t.prompter.done());
    // The donation is filed under the found donor, 3, rather than under a new number.
    QCOMPARE(t.s.Db.scalar("SELECT [Donor Number] FROM [Donations]").toInt(), 3);
}

void TestOneOff::dateAndAmountBoxes_data()
{
    // isDate chooses which box function runs. message is the notice expected, empty for none, and
    // shown is the text the box holds afterwards.
    QTest::addColumn<bool>("isDate");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // The clock stands on 7 March 2005.
    QTest::newRow("date") << true << "1/2/05"
                          << ""
                          << "01/02/2005";
    QTest::newRow("empty date") << true << ""
                                << ""
                                << "";
    // A date that does not exist, one in the future, or one before 06/04/2000 is reported, and the
    // box is reset to the clock's date, 07/03/2005.
    QTest::newRow("no date") << true << "31/02/2005"
                             << "Invalid date"
                             << "07/03/2005";
    QTest::newRow("future") << true << "8/3/2005"
                            << "Cannot enter date in the future"
                            << "07/03/2005";
    QTest::newRow("too early") << true << "5/4/2000"
                               << "Cannot enter date earlier than 06/04/2000"
                               << "07/03/2005";
    // A valid amount is shown with a thousands comma and two decimals.
    QTest::newRow("amount") << false << "1234.5"
                            << ""
                            << "1,234.50";
    // Text that is not a number empties the box without any notice. Zero and negatives empty it
    // with a notice.
    QTest::newRow("not a number") << false << "12x"
                                  << ""
                                  << "";
    QTest::newRow("zero") << false << "0"
                          << "Invalid amount"
                          << "";
    QTest::newRow("negative") << false << "-1.00"
                              << "Invalid amount"
                              << "";
}

void TestOneOff::dateAndAmountBoxes()
{
    QFETCH(bool, isDate);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    TestSession t;
    // A notice is queued only for rows that expect one.
    if (!message.isEmpty())
        t.prompter.expect(message);
    QCOMPARE(isDate ? DonationDateText(t.s, typed) : DonationAmountText(t.s, typed), shown);
    QVERIFY(t.prompter.done());
}

QTEST_GUILESS_MAIN(TestOneOff)
#include "tst_oneoff.moc"
