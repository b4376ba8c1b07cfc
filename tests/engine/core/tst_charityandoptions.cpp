// The charity's details and the user's options: the checks, the questions, what is stored
// and what reaches the session.
#include "tests/support/TestSession.h"
#include "engine/claims/ScheduleChecks.h"
#include "engine/core/CharityDetails.h"
#include "engine/core/Options.h"
#include "engine/core/Settings.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Outcome = CharityDetailsOutcome;

// Each test builds its own TestSession; the scripted prompter checks every message the engine
// shows, along with its buttons and the answer given.
class TestCharityAndOptions : public QObject {
    Q_OBJECT
private slots:
    void store_data();
    void store();
    void cancel_data();
    void cancel();
    void options_data();
    void options();
    void optionsReachTheNextStart();
    void giftLimitFromText_data();
    void giftLimitFromText();
};

// Names and references are trimmed before their 40-character limit is checked; message is the
// prompt expected, and an empty one means no prompt at all.
void TestCharityAndOptions::store_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Answer>("answer"); // to the blank reference question
    QTest::addColumn<Outcome>("outcome");

    // Exactly on the limit, so it must be accepted.
    const QString forty(40, u'a');
    QTest::newRow("40 characters") << forty << "XR1"
                                   << "" << Answer::Ok << Outcome::Stored;
    QTest::newRow("40 after trimming") << "  " + forty + " "
                                       << " XR1 "
                                       << "" << Answer::Ok << Outcome::Stored;
    // Letters outside the first plane count one each, as everywhere else.
    QTest::newRow("40 characters, two of them emoji")
        << QString(38, u'a') + QStringLiteral("\U0001F600\U0001F64F") << "XR1"
        << "" << Answer::Ok << Outcome::Stored;
    // One character over keeps the dialog open and stores nothing.
    QTest::newRow("41 characters") << forty + "b"
                                   << "XR1" << CharityText::NameTooLong << Answer::Ok << Outcome::KeepOpen;
    QTest::newRow("no name") << ""
                             << "XR1" << CharityText::NoName << Answer::Ok << Outcome::KeepOpen;
    QTest::newRow("a name of spaces") << "   "
                                      << "XR1" << CharityText::NoName << Answer::Ok << Outcome::KeepOpen;
    // With both fields empty only the missing name is reported, so the name is checked before the
    // reference.
    QTest::newRow("no name, no reference") << ""
                                           << "" << CharityText::NoName << Answer::Ok << Outcome::KeepOpen;
    // A blank reference prompts a Yes/No question: Yes stores the details with no reference, No
    // closes without storing.
    QTest::newRow("blank reference, Yes") << "Mill Trust"
                                          << "" << CharityText::BlankReference << Answer::Yes << Outcome::Stored;
    QTest::newRow("reference of spaces, No") << "Mill Trust"
                                             << "  " << CharityText::BlankReference << Answer::No << Outcome::Closed;
    QTest::newRow("40-character reference") << "Mill Trust" << QString(40, u'9') << "" << Answer::Ok << Outcome::Stored;
    QTest::newRow("41-character reference")
        << "Mill Trust" << QString(41, u'9') << CharityText::ReferenceTooLong << Answer::Ok << Outcome::KeepOpen;
    // The trailing blank is trimmed away, which brings 41 characters down to the 40 allowed.
    QTest::newRow("41 trimmed to 40") << "Mill Trust" << QString(40, u'9') + " "
                                      << "" << Answer::Ok << Outcome::Stored;
}

void TestCharityAndOptions::store()
{
    QFETCH(QString, name);
    QFETCH(QString, reference);
    QFETCH(QString, message);
    QFETCH(Answer, answer);
    QFETCH(Outcome, outcome);

    TestSession t;
    // Seeded values show that a refused or closed store leaves what was stored untouched.
    SetParameter(t.s.Db, Param::CharityName, QStringLiteral("Old Name"));
    SetParameter(t.s.Db, Param::TaxReference, QStringLiteral("OLD1"));
    // Only the blank-reference message is a question with Yes and No buttons; every other message
    // is a notice answered with Ok.
    const bool question = message == CharityText::BlankReference;
    if (!message.isEmpty())
        t.prompter.expect(message, question ? answer : Answer::Ok,
                          question ? Prompter::Buttons::YesNo : Prompter::Buttons::Ok, Prompter::Icon::None);
    // The fields are passed untrimmed; trimming is up to StoreCharityDetails.
    QCOMPARE(StoreCharityDetails(t.s, {name, reference}), outcome);
    // done() is true only once every expected prompt has been shown.
    QVERIFY(t.prompter.done());
    const bool stored = outcome == Outcome::Stored;
    const CharityDetails now = StoredCharityDetails(t.s.Db);
    QCOMPARE(now.name, stored ? name.trimmed() : QStringLiteral("Old Name"));
    QCOMPARE(now.reference, stored ? reference.trimmed() : QStringLiteral("OLD1"));
    // The main window's caption takes a new name only at the next start.
    QVERIFY(t.s.CharityName.isEmpty());
}

// Cancelling with no name stored reports FailedToInitialise through a notice; with a name stored
// the dialog just closes.
void TestCharityAndOptions::cancel_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("no name stored") << "" << Outcome::FailedToInitialise;
    QTest::newRow("a name stored") << "Mill Trust" << Outcome::Closed;
}

void TestCharityAndOptions::cancel()
{
    QFETCH(QString, stored);
    QFETCH(Outcome, outcome);
    TestSession t;
    if (!stored.isEmpty())
        SetParameter(t.s.Db, Param::CharityName, stored);
    if (outcome == Outcome::FailedToInitialise)
        t.prompter.expect(CharityText::FailedToInitialise, Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::None);
    QCOMPARE(CancelCharityDetails(t.s), outcome);
    QVERIFY(t.prompter.done());
    // Cancelling never writes, so the stored name, or its absence, is unchanged.
    QCOMPARE(GetParameter(t.s.Db, Param::CharityName), stored);
}

// The fund is stored exactly as typed, spaces included, but an empty or all-blank fund falls back
// to General; capitalisation is stored as the text 0 or 1.
void TestCharityAndOptions::options_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("fund");
    QTest::addColumn<bool>("capitalisation");
    QTest::addColumn<QString>("storedFund");
    QTest::addColumn<QString>("storedCapitalisation");
    QTest::newRow("long dates, a fund, off") << "dd-mmm-yyyy"
                                             << "Roof Appeal" << false << "Roof Appeal"
                                             << "0";
    QTest::newRow("short dates, on") << "dd/mm/yyyy"
                                     << "General" << true << "General"
                                     << "1";
    QTest::newRow("fund kept as typed") << "dd/mm/yyyy"
                                        << " roof " << true << " roof "
                                        << "1";
    QTest::newRow("emptied fund") << "dd/mm/yyyy"
                                  << "" << true << "General"
                                  << "1";
    QTest::newRow("fund of blanks") << "dd-mmm-yyyy"
                                    << "   " << false << "General"
                                    << "0";
}

void TestCharityAndOptions::options()
{
    QFETCH(QString, format);
    QFETCH(QString, fund);
    QFETCH(bool, capitalisation);
    QFETCH(QString, storedFund);
    QFETCH(QString, storedCapitalisation);
    TestSession t;
    // The preset value shows that StoreOptions overwrote the session field.
    t.s.DefaultFundName = QStringLiteral("Before");
    StoreOptions(t.s, {format, fund, capitalisation});
    // At once in the session...
    QCOMPARE(t.s.DefaultDateFormat, format);
    QCOMPARE(t.s.DefaultFundName, storedFund);
    QCOMPARE(t.s.Capitalisation, qint16(capitalisation ? 1 : 0));
    // ...and stored.
    QCOMPARE(GetParameter(t.s.Db, Param::DefaultDateFormat), format);
    QCOMPARE(GetParameter(t.s.Db, Param::DefaultFundName), storedFund);
    QCOMPARE(GetParameter(t.s.Db, Param::Capitalisation), storedCapitalisation);
}

// Reopening the same file in a new Session and loading from it shows the options went to the
// database and not just into memory.
void TestCharityAndOptions::optionsReachTheNextStart()
{
    TestSession t;
    StoreOptions(t.s, {QStringLiteral("dd-mmm-yyyy"), QStringLiteral("Roof Appeal"), false});
    Session next;
    next.Db.open(t.s.DatabasePath);
    LoadOptions(next);
    QCOMPARE(next.DefaultDateFormat, QStringLiteral("dd-mmm-yyyy"));
    QCOMPARE(next.DefaultFundName, QStringLiteral("Roof Appeal"));
    QCOMPARE(next.Capitalisation, qint16(0));
    // A fresh session, before anything is loaded, stands on the same defaults as an empty
    // settings table.
    Session fresh;
    QCOMPARE(fresh.DefaultDateFormat, OptionDefault::DateFormat);
    QCOMPARE(fresh.DefaultFundName, OptionDefault::FundName);
    QCOMPARE(fresh.Capitalisation, OptionDefault::Capitalisation);
}

// The generated main runs every private slot declared in the class, including the two defined
// below it.
QTEST_GUILESS_MAIN(TestCharityAndOptions)
void TestCharityAndOptions::giftLimitFromText_data()
{
    // The rows accept plain amounts with optional blanks, a pound sign and thousands commas; zero,
    // negative amounts, exponents, words and empty text are refused.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("limit"); // empty: refused
    QTest::newRow("whole pounds") << "30"
                                  << "30.00";
    QTest::newRow("smallest penny") << "0.01"
                                    << "0.01";
    QTest::newRow("with blanks, pound sign and comma") << QString::fromUtf8(" £1,000 ") << "1,000.00";
    QTest::newRow("zero") << "0.00"
                          << "";
    QTest::newRow("just under zero") << "-0.01"
                                     << "";
    QTest::newRow("exponent") << "2e1"
                              << "";
    QTest::newRow("words") << "twenty"
                           << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCharityAndOptions::giftLimitFromText()
{
    QFETCH(QString, typed);
    QFETCH(QString, limit);
    const std::optional<Money> read = GiftLimitFromText(typed);
    // A value must be returned exactly when the row expects a limit.
    QCOMPARE(read.has_value(), !limit.isEmpty());
    if (read)
        QCOMPARE(read->format(), limit);
}

#include "tst_charityandoptions.moc"
