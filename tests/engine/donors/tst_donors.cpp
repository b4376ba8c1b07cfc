// The donor form's rules without a window: references, declarations and the re-pricing of a
// donor's donations, deletion with its questions, and the find window's list.
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/donors/DeleteDonor.h"
#include "engine/donors/DonorRecord.h"
#include "engine/donors/DonorTax.h"
#include "engine/donors/FindList.h"
#include <QTest>

using namespace quill;
using quill::test::ContentChecksum;
using quill::test::TestSession;
using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

// Window captions, passed as the last argument to expect, so each prompt is matched against the
// window that raises it.
static const QString kEditing = QStringLiteral("Editing existing Donor");
static const QString kInserting = QStringLiteral("Inserting New Donor");

// A donation with the tax given, so a test can see exactly which rows are re-priced.
static void addDonation(TestSession &t, qint32 number, qint32 donor, QDate date, const QString &amount,
                        const QString &tax, bool claimed = false)
{
    // Every donation goes into tax year 2005 with an empty reference. Only the date, amount, tax
    // and claimed flag vary between calls.
    t.addDonation({.number = number,
                   .donor = donor,
                   .date = date,
                   .taxYear = 2005,
                   .amount = amount,
                   .tax = tax,
                   .claimed = claimed,
                   .reference = QStringLiteral("")});
}

// Reads one donation's stored tax and formats it, so taxes can be compared as text such as
// "28.21".
static QString taxOf(TestSession &t, qint32 donation)
{
    return Money::fromDb(t.s.Db.scalar(QStringLiteral("SELECT [Tax Recoverable] FROM [Donations] "
                                                      "WHERE [Donation Number] = ?"),
                                       {donation}),
                         QStringLiteral("Donations"), donation, QStringLiteral("Tax Recoverable"))
        .format();
}

// Builds the form the donor window shows for a stored donor: editing mode, the number as
// reference, the stored texts and the stored kind. Dates and postcode are left for each caller to
// set.
static DonorForm formFor(const DonorRecord &r)
{
    DonorForm f;
    f.inserting = false;
    f.reference = QString::number(r.number);
    f.text = r.text;
    f.kind = r.kind();
    return f;
}

class TestDonors : public QObject {
    Q_OBJECT
private slots:
    void declarationKindChange_data();
    void declarationKindChange();
    void declarationStartIsTheSchemeStart();
    void validReference_data();
    void validReference();
    void insertKeepsNamesAndCuts();
    void referenceTakenBeforeSave();
    void checkDateFields_data();
    void checkDateFields();
    void movingDeclarationRepricesExactly_data();
    void movingDeclarationRepricesExactly();
    void claimedDonationQuestion_data();
    void claimedDonationQuestion();
    void oneOffToContinuingRefused();
    void noneToOneOffReprices();
    void donorChangedAndFormEmpty();
    void deleteAnsweredNo_data();
    void deleteAnsweredNo();
    void deleteWithoutDonations();
    void findList();
};

void TestDonors::declarationKindChange_data()
{
    QTest::addColumn<int>("stored"); // -1 inserting; else 0 neither, 1 one-off, 2 continuing, 3 both flags
    QTest::addColumn<DeclarationKind>("chosen");
    QTest::addColumn<QString>("refusal"); // empty: allowed
    QTest::addColumn<DeclarationKind>("shown");
    using K = DeclarationKind;
    const QString toNone = QStringLiteral("Cannot change existing one-off donor to none");
    const QString toOneOff = QStringLiteral("Cannot change continuing donor to one-off");
    // When inserting there is no stored donor, so every kind is allowed and shown as chosen.
    for (K k : {K::None, K::OneOff, K::Continuing})
        QTest::addRow("inserting, any kind %d", int(k)) << -1 << k << "" << k;
    QTest::newRow("neither to one-off") << 0 << K::OneOff << "" << K::OneOff;
    QTest::newRow("neither to continuing") << 0 << K::Continuing << "" << K::Continuing;
    // A one-off donor may become continuing but not none. A continuing donor may become none but
    // not one-off. A refusal keeps the stored kind on show.
    QTest::newRow("one-off to none") << 1 << K::None << toNone << K::OneOff;
    QTest::newRow("one-off to continuing") << 1 << K::Continuing << "" << K::Continuing;
    QTest::newRow("continuing to none") << 2 << K::None << "" << K::None;
    QTest::newRow("continuing to one-off") << 2 << K::OneOff << toOneOff << K::Continuing;
    // Both flags stored (an old file): each way out is refused.
    QTest::newRow("both to none") << 3 << K::None << toNone << K::OneOff;
    QTest::newRow("both to one-off") << 3 << K::OneOff << toOneOff << K::Continuing;
}

void TestDonors::declarationKindChange()
{
    QFETCH(int, stored);
    QFETCH(DeclarationKind, chosen);
    QFETCH(QString, refusal);
    QFETCH(DeclarationKind, shown);
    DonorRecord r;
    r.oneOff = stored == 1 || stored == 3;
    r.declaration = stored == 2 || stored == 3;
    // A null record stands for a donor not stored yet, which is the inserting case.
    const KindChange change = DeclarationKindChange(stored < 0 ? nullptr : &r, chosen);
    QCOMPARE(change.allowed, refusal.isEmpty());
    QCOMPARE(change.refusal, refusal);
    QCOMPARE(change.kept, shown);
}

void TestDonors::declarationStartIsTheSchemeStart()
{
    // The text has no leading zeros, and it parses back to exactly SchemeStart.
    QCOMPARE(DeclarationStartText(), QStringLiteral("6/4/2000"));
    QCOMPARE(ParseDate(DeclarationStartText()), std::optional<QDate>(SchemeStart()));
}

void TestDonors::validReference_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << "abc"
                             << "Reference must be a number";
    QTest::newRow("empty") << ""
                           << "Reference must be a number";
    QTest::newRow("fraction") << "1.5"
                              << "Reference must be a number";
    // 2147483648 is one past the largest 32-bit signed value. It fails to parse as a number, while
    // 2147483647 below is accepted.
    QTest::newRow("beyond 32 bits") << "2147483648"
                                    << "Reference must be a number";
    QTest::newRow("huge") << "99999999999999999999"
                          << "Reference must be a number";
    // Zero and negatives do parse, so they get the greater-than-zero message instead.
    QTest::newRow("zero") << "0"
                          << "Reference must be greater than zero";
    QTest::newRow("negative") << "-3"
                              << "Reference must be greater than zero";
    // validReference stores donor 7 first, so 7 is taken and 8 is free.
    QTest::newRow("in use") << "7"
                            << "This donor number is already in use";
    QTest::newRow("largest") << "2147483647"
                             << "";
    QTest::newRow("free") << "8"
                          << "";
}

void TestDonors::validReference()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    TestSession t;
    t.addDonor(7, "Smith");
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::Exclamation, kInserting);
    // On success the parsed number is written through this pointer.
    qint32 n = 0;
    QCOMPARE(ValidReference(t.s, text, kInserting, &n), message.isEmpty());
    if (message.isEmpty())
        QCOMPARE(n, text.toInt());
    QVERIFY(t.prompter.done());
}

void TestDonors::insertKeepsNamesAndCuts()
{
    TestSession t;
    DonorForm f;
    f.text[DonorRecord::Title] = "Mrs";
    f.text[DonorRecord::Surname] = QString::fromUtf8("O'Brien-Smithsonian-Jones"); // 25 characters
    f.text[DonorRecord::FirstNames] = QString::fromUtf8("Zoë Siân");
    // 300 characters, beyond the 255 kept.
    f.text[DonorRecord::Salutation] = QString(300, u'x');
    f.text[DonorRecord::PostCode] = "AB1 2CD";
    f.kind = DeclarationKind::Continuing;
    f.declarationDate = "1/5/2004";
    f.startDate = "6/4/2004";
    // A new donor saved with the reference box emptied takes the proposed number.
    const auto n = SaveDonor(t.s, f, 42, nullptr, kInserting);
    QVERIFY(t.prompter.done());
    QCOMPARE(n.value_or(0), 42);
    // The reference box receives 42 without padding, unlike the six-digit reference in the one-off
    // window.
    QCOMPARE(f.reference, QString("42"));
    // The declaration date is rewritten as a two-digit day and month and a four-digit year.
    QCOMPARE(f.declarationDate, QString("01/05/2004"));
    const auto r = LoadDonor(t.s.Db, 42);
    QVERIFY(r);
    // The 25-character surname is cut to its first 16 characters; the accented first names are
    // kept whole.
    QCOMPARE(r->text[DonorRecord::Surname], QString::fromUtf8("O'Brien-Smithson"));
    QCOMPARE(r->text[DonorRecord::FirstNames], QString::fromUtf8("Zoë Siân"));
    QCOMPARE(r->text[DonorRecord::Salutation].size(), 255);
    QCOMPARE(r->kind(), DeclarationKind::Continuing);
    QCOMPARE(r->from, QDate(2004, 4, 6));
    QCOMPARE(r->to, QDate(2199, 12, 31)); // an empty end date is the open end
    QCOMPARE(r->declarationDate, QDate(2004, 5, 1));

    // No surname, and a refused postcode question: nothing stored.
    const QByteArray before = ContentChecksum(t.s.Db);
    DonorForm empty;
    t.prompter.expect("You must enter a surname", Answer::Ok, Buttons::Ok, Icon::Exclamation, kInserting);
    // The surname check refuses first. Once a surname is typed, the next call reaches the postcode
    // question.
    QVERIFY(!SaveDonor(t.s, empty, 43, nullptr, kInserting));
    empty.text[DonorRecord::Surname] = "Jones";
    t.prompter.expect("No PostCode set - do you wish to continue?", Answer::No, Buttons::YesNo, Icon::Question,
                      kInserting);
    QVERIFY(!SaveDonor(t.s, empty, 43, nullptr, kInserting));
    QVERIFY(t.prompter.done());
    QCOMPARE(ContentChecksum(t.s.Db), before);
}

void TestDonors::referenceTakenBeforeSave()
{
    // The reference box was checked when it was left; another donor took the number since.
    TestSession t;
    DonorForm f;
    f.reference = "5";
    f.text[DonorRecord::Surname] = "Brown";
    f.text[DonorRecord::PostCode] = "X1";
    // Donor 5 is added after the form already holds 5, so the save must check the number again
    // rather than trust the earlier check.
    t.addDonor(5, "Green");
    const QByteArray before = ContentChecksum(t.s.Db);
    t.prompter.expect("This donor number is already in use", Answer::Ok, Buttons::Ok, Icon::Exclamation, kInserting);
    // The proposed number 6 is not used as a fallback. The typed reference wins and the save is
    // refused.
    QVERIFY(!SaveDonor(t.s, f, 6, nullptr, kInserting));
    QVERIFY(t.prompter.done());
    QCOMPARE(ContentChecksum(t.s.Db), before);
    QCOMPARE(LoadDonor(t.s.Db, 5)->text[DonorRecord::Surname], QString("Green"));
}

void TestDonors::checkDateFields_data()
{
    QTest::addColumn<QString>("decl");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    // Two-digit years, dashes and month names are all read as dates.
    QTest::newRow("all good") << "1/5/04"
                              << "6-4-2004"
                              << "5 Apr 2010"
                              << "";
    // An empty end date passes, and stays empty after the check.
    QTest::newRow("end empty") << "1/5/2004"
                               << "6/4/2004"
                               << ""
                               << "";
    QTest::newRow("declaration") << "31/02/2004"
                                 << "6/4/2004"
                                 << ""
                                 << "Declaration date is invalid";
    QTest::newRow("start") << "1/5/2004"
                           << "soon"
                           << ""
                           << "Start date is invalid";
    QTest::newRow("end") << "1/5/2004"
                         << "6/4/2004"
                         << "never"
                         << "End date is invalid";
    // A start after the end passes. Only each date's own validity is checked here, not their
    // order.
    QTest::newRow("order not checked") << "1/5/2004"
                                       << "6/4/2010"
                                       << "6/4/2004"
                                       << "";
}

void TestDonors::checkDateFields()
{
    QFETCH(QString, decl);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    TestSession t;
    DonorForm f;
    f.kind = DeclarationKind::Continuing;
    f.declarationDate = decl;
    f.startDate = start;
    f.endDate = end;
    if (!message.isEmpty())
        t.prompter.expect(message, Answer::Ok, Buttons::Ok, Icon::Exclamation, kEditing);
    QCOMPARE(CheckDateFields(t.s, f, kEditing), message.isEmpty());
    QVERIFY(t.prompter.done());
    if (message.isEmpty()) {
        // After a pass the start box is rewritten in one fixed format. A non-empty end box also
        // becomes a ten-character date.
        QCOMPARE(f.startDate, FormatDate(*ParseDate(start), "dd/mm/yyyy"));
        QVERIFY(end.isEmpty() ? f.endDate.isEmpty() : f.endDate.size() == 10);
    }
    // Other kinds have no dates to check.
    f.kind = DeclarationKind::None;
    // Even nonsense in the start box passes once the kind is not continuing.
    f.startDate = "nonsense";
    QVERIFY(CheckDateFields(t.s, f, kEditing));
}

// Donor 1 has a continuing declaration from 6/4/2002, open-ended, and five donations of 100.00
// whose stored tax is right for it. Rates: 2003 20%, 2004 22%, 2005 25% (100.00 -> 25.00,
// 28.21, 33.33).
void TestDonors::movingDeclarationRepricesExactly_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("taxes"); // donations 1..5 afterwards
    const QStringList all = {"25.00", "25.00", "28.21", "33.33", "33.33"};
    QTest::newRow("unchanged dates") << "6/4/2002"
                                     << "" << all;
    // An end of 5 April 2004 leaves out donations 4 and 5, and both are re-priced to 0.00.
    QTest::newRow("end moved earlier") << "6/4/2002"
                                       << "5/4/2004" << QStringList{"25.00", "25.00", "28.21", "0.00", "0.00"};
    // The end day is inclusive. Donation 4 on 1 September 2004 keeps 33.33, while donation 5 on
    // the next day is cleared.
    QTest::newRow("end on a donation's day") << "6/4/2002"
                                             << "1/9/2004" << QStringList{"25.00", "25.00", "28.21", "33.33", "0.00"};
    // A start of 1 January 2003 leaves out donation 1 from June 2002.
    QTest::newRow("start moved later") << "1/1/2003"
                                       << "" << QStringList{"0.00", "25.00", "28.21", "33.33", "33.33"};
    // Donation 2 (31 January 2003) and donation 3 (30 June 2003, the end day) lie inside the new
    // range; the rest are cleared.
    QTest::newRow("both ends") << "1/1/2003"
                               << "30/6/2003" << QStringList{"0.00", "25.00", "28.21", "0.00", "0.00"};
}

void TestDonors::movingDeclarationRepricesExactly()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, taxes);
    TestSession t;
    t.setRate(2003, 20);
    t.setRate(2004, 22);
    t.setRate(2005, 25);
    t.addDonor(1, "Smith", "Ann", "Mrs", true, QDate(2002, 4, 6));
    // Donations 1 and 2 fall in the year ended 2003 at rate 20 (100 × 20 ÷ 80 = 25.00). Donation 3
    // falls in 2004 at 22 (28.21). Donations 4 and 5 fall in 2005 at 25 (100 × 25 ÷ 75 = 33.33).
    addDonation(t, 1, 1, QDate(2002, 6, 1), "100", "25.00");
    addDonation(t, 2, 1, QDate(2003, 1, 31), "100", "25.00");
    addDonation(t, 3, 1, QDate(2003, 6, 30), "100", "28.21");
    addDonation(t, 4, 1, QDate(2004, 9, 1), "100", "33.33");
    addDonation(t, 5, 1, QDate(2004, 9, 2), "100", "33.33");
    // Donor 2 has the same declaration and a donation on the same day as donation 5, so any wrong
    // match by date would show.
    t.addDonor(2, "Other", {}, {}, true, QDate(2002, 4, 6));
    addDonation(t, 6, 2, QDate(2004, 9, 2), "100", "33.33");

    const auto stored = LoadDonor(t.s.Db, 1);
    DonorForm f = formFor(*stored);
    // A postcode is set so the save asks no postcode question; nothing is queued for the prompter.
    f.text[DonorRecord::PostCode] = "AB1";
    f.declarationDate = "1/5/2002";
    f.startDate = start;
    f.endDate = end;
    // When editing, the proposed number 3 is ignored and the donor keeps number 1.
    QCOMPARE(SaveDonor(t.s, f, 3, &*stored, kEditing).value_or(0), 1);
    QVERIFY(t.prompter.done());
    for (int i = 0; i < 5; ++i)
        QCOMPARE(taxOf(t, i + 1), taxes[i]);
    QCOMPARE(taxOf(t, 6), QString("33.33")); // another donor's donation is never touched
    const auto after = LoadDonor(t.s.Db, 1);
    QCOMPARE(after->from, *ParseDate(start));
    QCOMPARE(after->to, end.isEmpty() ? QDate(2199, 12, 31) : *ParseDate(end));

    // The same change once more finds nothing to re-price.
    const auto r = RecalculateDonorTax(t.s, 1, false, true, after->from, after->to);
    QCOMPARE(r.written, 0);
}

void TestDonors::claimedDonationQuestion_data()
{
    QTest::addColumn<int>("answer"); // to the question about donation 2
    QTest::addColumn<QStringList>("taxes");
    // Yes keeps the claimed row's tax and goes on clearing. No stops at the claimed row: donation
    // 3 keeps its tax, while donation 1, cleared before the question, stays cleared.
    QTest::newRow("Yes: claimed keeps its tax, the rest cleared")
        << int(Answer::Yes) << QStringList{"0.00", "28.21", "0.00", "0.00"};
    QTest::newRow("No: stops, later rows keep their tax")
        << int(Answer::No) << QStringList{"0.00", "28.21", "28.21", "0.00"};
}

void TestDonors::claimedDonationQuestion()
{
    QFETCH(int, answer);
    QFETCH(QStringList, taxes);
    TestSession t;
    // All four donations fall in the year ended 5 April 2004 at rate 22. 100 × 22 ÷ 78 rounds to
    // 28.21.
    t.setRate(2004, 22);
    t.addDonor(1, "Smith", "Ann", "Mrs", true, QDate(2002, 4, 6));
    addDonation(t, 1, 1, QDate(2003, 6, 1), "100", "28.21");
    addDonation(t, 2, 1, QDate(2003, 7, 1), "100", "28.21", true);
    addDonation(t, 3, 1, QDate(2003, 8, 1), "100", "28.21");
    addDonation(t, 4, 1, QDate(2003, 9, 1), "100", "0.00", true); // claimed but no tax: no question

    const auto stored = LoadDonor(t.s.Db, 1);
    DonorForm f = formFor(*stored);
    f.text[DonorRecord::PostCode] = "AB1";
    // Changing to no declaration clears the tax of each unclaimed donation to 0.00.
    f.kind = DeclarationKind::None;
    // This question joins its lines with \r\n, unlike the \n used by the delete questions.
    t.prompter.expect("Warning - you cannot clear the tax from a donation on which tax has been claimed\r\n"
                      "Donation made on 01/07/2003\r\nDo you wish to continue?",
                      Answer(answer), Buttons::YesNo, Icon::Question);
    // The save reports success whichever answer is given.
    QVERIFY(SaveDonor(t.s, f, 2, &*stored, kEditing));
    QVERIFY(t.prompter.done());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(taxOf(t, i + 1), taxes[i]);
    // The new declaration is stored whatever the answer.
    QCOMPARE(LoadDonor(t.s.Db, 1)->kind(), DeclarationKind::None);
}

void TestDonors::oneOffToContinuingRefused()
{
    TestSession t;
    t.setRate(2004, 22);
    // Donor 1 is stored as one-off, with three donations each taxed at 28.21.
    t.addDonor(1, "Smith", "Ann", "Mrs", false, {}, {}, true);
    addDonation(t, 1, 1, QDate(2003, 5, 1), "100", "28.21");
    addDonation(t, 2, 1, QDate(2003, 6, 1), "100", "28.21");
    addDonation(t, 3, 1, QDate(2004, 5, 1), "100", "28.21");
    const QByteArray before = ContentChecksum(t.s.Db);

    const auto stored = LoadDonor(t.s.Db, 1);
    DonorForm f = formFor(*stored);
    f.text[DonorRecord::PostCode] = "AB1";
    // The surname change is made together with the declaration change, and it is not stored when
    // the declaration is refused.
    f.text[DonorRecord::Surname] = "Smythe";
    f.kind = DeclarationKind::Continuing;
    f.declarationDate = "1/6/2004";
    f.startDate = "1/6/2003";
    f.endDate = "";
    // Only 1 May 2003 lies before the start of 1 June 2003; 1 June itself is covered. The open end
    // is shown as 31/12/2199.
    for (const char *d : {"01/05/2003"})
        t.prompter.expect(QStringLiteral("Continuing donation from 01/06/2003 to 31/12/2199 does not cover donation "
                                         "made on %1")
                              .arg(QLatin1String(d)),
                          Answer::Ok, Buttons::Ok, Icon::Exclamation, kEditing);
    // After every uncovered donation has been named, a single "Changes not saved" notice ends the
    // refusal.
    t.prompter.expect("Changes not saved", Answer::Ok, Buttons::Ok, Icon::Exclamation, kEditing);
    QVERIFY(!SaveDonor(t.s, f, 2, &*stored, kEditing));
    QVERIFY(t.prompter.done());
    QCOMPARE(ContentChecksum(t.s.Db), before);

    // Every uncovered donation is named, not just the first.
    f.startDate = "1/1/2004";
    t.prompter.expect("Continuing donation from 01/01/2004 to 31/12/2199 does not cover donation made on 01/05/2003")
        .expect("Continuing donation from 01/01/2004 to 31/12/2199 does not cover donation made on 01/06/2003")
        .expect("Changes not saved");
    QVERIFY(!SaveDonor(t.s, f, 2, &*stored, kEditing));
    QVERIFY(t.prompter.done());
    QCOMPARE(ContentChecksum(t.s.Db), before);

    // A start that covers them all: saved, and the taxes stay as they were.
    f.startDate = "6/4/2000";
    QVERIFY(SaveDonor(t.s, f, 2, &*stored, kEditing));
    QCOMPARE(LoadDonor(t.s.Db, 1)->kind(), DeclarationKind::Continuing);
    QCOMPARE(taxOf(t, 1), QString("28.21"));
}

void TestDonors::noneToOneOffReprices()
{
    TestSession t;
    t.setRate(2004, 22);
    t.addDonor(1, "Smith");
    // The donation is stored with no tax. After the change to one-off it is priced for the year
    // ended 5 April 2004: 100 × 22 ÷ 78 = 28.21.
    addDonation(t, 1, 1, QDate(2003, 6, 1), "100", "0");
    const auto stored = LoadDonor(t.s.Db, 1);
    DonorForm f = formFor(*stored);
    f.text[DonorRecord::PostCode] = "AB1";
    f.kind = DeclarationKind::OneOff;
    QVERIFY(SaveDonor(t.s, f, 2, &*stored, kEditing));
    QCOMPARE(LoadDonor(t.s.Db, 1)->kind(), DeclarationKind::OneOff);
    QCOMPARE(taxOf(t, 1), QString("28.21"));
}

void TestDonors::donorChangedAndFormEmpty()
{
    DonorRecord r;
    r.text[DonorRecord::Surname] = "Smith";
    // Town has no value in the record, so whatever the Town box holds counts as equal.
    r.isNull[DonorRecord::Town] = true;
    r.declaration = true;
    DonorForm f;
    f.text = r.text;
    f.kind = DeclarationKind::Continuing;
    f.startDate = "1/1/2004"; // dates are not compared
    QVERIFY(!DonorChanged(r, f));
    f.text[DonorRecord::Town] = "Leeds"; // a field without value equals any box
    QVERIFY(!DonorChanged(r, f));
    f.text[DonorRecord::Surname] = "smith"; // exact, case and all
    QVERIFY(DonorChanged(r, f));
    f.text[DonorRecord::Surname] = "Smith";
    f.kind = DeclarationKind::None;
    QVERIFY(DonorChanged(r, f));

    // FormEmpty ignores the reference and salutation boxes, but a filled end date counts as
    // content.
    DonorForm e;
    e.reference = "12";
    e.text[DonorRecord::Salutation] = "Dear Ann";
    QVERIFY(FormEmpty(e));
    e.endDate = "1/1/2005";
    QVERIFY(!FormEmpty(e));
}

// Donor 1 with donations 1 (unclaimed), 2 (claimed), 3 and 4 (unclaimed) and a regular
// donation plan; No at any question leaves every table as it was.
void TestDonors::deleteAnsweredNo_data()
{
    QTest::addColumn<int>("noAt"); // index of the question answered No; -1: all Yes
    QTest::newRow("printed it out?") << 0;
    QTest::newRow("delete all donations?") << 1;
    QTest::newRow("first unclaimed") << 2;
    QTest::newRow("second unclaimed, after one Yes") << 3;
    QTest::newRow("third unclaimed") << 4;
    QTest::newRow("regular donations") << 5;
    QTest::newRow("the donor") << 6;
    QTest::newRow("all Yes") << -1;
}

void TestDonors::deleteAnsweredNo()
{
    QFETCH(int, noAt);
    TestSession t;
    t.addDonor(1, QString::fromUtf8("O'Brien"), "Zoe", "Ms");
    t.addDonor(2, "Keep");
    // Donation 2 is claimed, so no unclaimed-donation question is raised for it. Donation 5 and
    // the second regular-donation row belong to donor 2.
    addDonation(t, 1, 1, QDate(2004, 5, 1), "1234.5", "0");
    addDonation(t, 2, 1, QDate(2004, 6, 1), "10", "0", true);
    addDonation(t, 3, 1, QDate(2004, 7, 1), "20", "0");
    addDonation(t, 4, 1, QDate(2004, 8, 1), "30", "0");
    addDonation(t, 5, 2, QDate(2004, 8, 1), "30", "0");
    t.s.Db.exec("INSERT INTO [Regular Donations] ([Donor Number], [Interval], [Reference]) VALUES (1, 'm', 'x')");
    t.s.Db.exec("INSERT INTO [Regular Donations] ([Donor Number], [Interval], [Reference]) VALUES (2, 'm', 'y')");
    const QByteArray before = ContentChecksum(t.s.Db);

    // The donor's name as the questions show it: surname, title, then first initial.
    const QString name = QString::fromUtf8("O'Brien, Ms Z");
    // The questions in the order asked: the print-out check, deleting all donations, one per
    // unclaimed donation in date order, the regular donations, then the donor.
    const QList<std::pair<QString, Icon>> questions = {
        {"There are donations associated with this donor\nYou must ensure that you print out all the information "
         "before you delete\nHave you done so?",
         Icon::Exclamation},
        {"About to delete all donations associated with " + name + "\nAre you sure you wish to continue?",
         Icon::Exclamation},
        {"Donation of 1,234.50 dated 01/05/2004 has not been claimed for tax\nDo you wish to continue?",
         Icon::Exclamation},
        {"Donation of 20.00 dated 01/07/2004 has not been claimed for tax\nDo you wish to continue?",
         Icon::Exclamation},
        {"Donation of 30.00 dated 01/08/2004 has not been claimed for tax\nDo you wish to continue?",
         Icon::Exclamation},
        {"About to delete all regular donations associated with " + name + "\nDo you wish to continue?", Icon::None},
        {"Are you sure you wish to delete " + name + "?", Icon::None},
    };
    // Queues Yes replies up to and including the one No. Questions after it are never asked.
    for (int i = 0; i < questions.size(); ++i) {
        const bool no = i == noAt;
        t.prompter.expect(questions[i].first, no ? Answer::No : Answer::Yes, Buttons::YesNo, questions[i].second);
        if (no) {
            // A No to an unclaimed-donation question also brings an "Operation abandoned" notice;
            // a No anywhere else stops without one.
            if (i >= 2 && i <= 4)
                t.prompter.expect("Operation abandoned", Answer::Ok, Buttons::Ok, Icon::Information);
            break;
        }
    }
    QCOMPARE(DeleteDonor(t.s, 1), noAt < 0);
    QVERIFY(t.prompter.done());
    auto count = [&](const char *table, int donor) {
        return t.s.Db
            .scalar(QStringLiteral("SELECT count(*) FROM [%1] WHERE [Donor Number] = ?").arg(QLatin1String(table)),
                    {donor})
            .toInt();
    };
    // For each No, the whole database content is exactly as before, so no partial deletion is left
    // behind.
    if (noAt >= 0) {
        QCOMPARE(ContentChecksum(t.s.Db), before);
    } else {
        QCOMPARE(count("Donors", 1), 0);
        QCOMPARE(count("Donations", 1), 0);
        QCOMPARE(count("Regular Donations", 1), 0);
        QCOMPARE(count("Donors", 2), 1); // nobody else's rows
        QCOMPARE(count("Donations", 2), 1);
        QCOMPARE(count("Regular Donations", 2), 1);
    }
}

void TestDonors::deleteWithoutDonations()
{
    TestSession t;
    t.addDonor(3, "Lone", "Sam", "Mr");
    // With no donations and no regular donations, only the final question about the donor is
    // asked.
    t.prompter.expect("Are you sure you wish to delete Lone, Mr S?", Answer::Yes, Buttons::YesNo, Icon::None);
    QVERIFY(DeleteDonor(t.s, 3));
    QVERIFY(t.prompter.done());
    QVERIFY(!LoadDonor(t.s.Db, 3));
}

void TestDonors::findList()
{
    TestSession t;
    // Inserts a donor row straight into the table with a fixed title, first name and address. The
    // postcode may be NULL.
    auto add = [&](int n, const QString &surname, const QVariant &postcode, bool oneOff = false) {
        t.s.Db.exec("INSERT INTO [Donors] ([Donor Number], [Title], [Surname], [First Names], [Address Line 1], "
                    "[Town or County], [PostCode], [One Off?]) VALUES (?, 'Mr', ?, 'John', '1 High St', 'Leeds', ?, ?)",
                    {n, surname, postcode, YesNo(oneOff)});
    };
    // Surnames containing % and _, and one starting with a non-ASCII letter, exercise literal
    // matching and case folding.
    add(1, "100% Trust", "LS1 1AA");
    add(2, "1000 Club", "LS1 2BB");
    add(3, "Smith", QVariant(), true); // no postcode: never listed
    add(4, "smith_jones", "ls2 9ZZ");
    add(5, "Smithers", "LS2 1AA");
    add(6, "Østergaard", "LS3 1AA");

    // Runs the find with surname and postcode filters and an optional sort column. It keeps only
    // the donor numbers, in list order.
    auto numbers = [&](const QString &surname, const QString &postcode, const QString &sortBy = {}) {
        QList<int> out;
        for (const auto &l : FindDonorLines(t.s.Db, surname, postcode, sortBy))
            out << l.donorNumber;
        return out;
    };
    // With no filters, every donor with a postcode is listed, here in number order.
    QCOMPARE(numbers("", ""), (QList<int>{1, 2, 4, 5, 6}));
    QCOMPARE(numbers("100%", ""), (QList<int>{1}));        // "%" typed matches itself
    QCOMPARE(numbers("smith_", ""), (QList<int>{4}));      // and so does "_"
    QCOMPARE(numbers("SMITH", "ls2"), (QList<int>{4, 5})); // without regard to case
    QCOMPARE(numbers("østerg", ""), (QList<int>{6}));      // every letter's case, not only A-Z
    // By name as a reader looks it up, letter by letter: numbers by value, "Ø" among the O's,
    // blanks and punctuation set aside ("smith_jones" after "Smithers").
    QCOMPARE(numbers("", "", "Surname"), (QList<int>{1, 2, 6, 5, 4}));
    // The "Sm" filter keeps donors 5 and 4, and sorting by surname puts Smithers first.
    QCOMPARE(numbers("Sm", "", "Surname"), (QList<int>{5, 4}));

    const auto lines = FindDonorLines(t.s.Db, "Smithers", "", {});
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines[0].text, "00005 N    " + QString("Smithers, Mr J").leftJustified(28) + "1 High St, Leeds  LS2 1AA");
}

QTEST_GUILESS_MAIN(TestDonors)
#include "tst_donors.moc"
