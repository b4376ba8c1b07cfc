// Tax clean-up: each unclaimed donation whose stored tax disagrees with its declaration is
// offered in turn, in the order recorded; Yes corrects it, No leaves it, Cancel ends the scan
// with the answers already given standing.
#include "tests/support/TestSession.h"
#include "engine/claims/CleanUpTax.h"
#include "engine/core/Dates.h"
#include "engine/core/TaxRules.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;
using Answer = Prompter::Answer;

namespace {

// Smith has a declaration from 2004, Jones none, Brown is a one-off donor. Rates are known
// for the years ended 2005 and 2006, not for 2007.
void fixture(TestSession &t)
{
    t.addDonor(1, "Smith", "John Robert", "Mr", true, QDate(2004, 1, 1));
    t.addDonor(2, "Jones", "Ann", "Mrs");
    t.addDonor(3, "Brown", "Ann", "Ms", false, {}, {}, true);
    t.setRate(2005, 22);
    t.setRate(2006, 22);
}

QString taxes(TestSession &t)
{
    QStringList out;
    QSqlQuery q = t.s.Db.exec("SELECT [Donation Number], [Tax Recoverable] FROM [Donations] ORDER BY 1");
    while (q.next())
        out << q.value(0).toString() + u'=' + Money::fromDb(q.value(1), "Donations", q.value(0), "Tax").format();
    return out.join(u' ');
}

Answer answerOf(const QString &a)
{
    return a == "Yes" ? Answer::Yes : a == "No" ? Answer::No : Answer::Cancel;
}

} // namespace

class TestCleanUpTax : public QObject {
    Q_OBJECT
private slots:
    void clearUnwarranted_data();
    void clearUnwarranted();
    void calculateMissing_data();
    void calculateMissing();
};

void TestCleanUpTax::clearUnwarranted_data()
{
    QTest::addColumn<QStringList>("answers"); // to the questions in turn
    QTest::addColumn<QString>("after");
    QTest::newRow("Yes, No") << QStringList{"Yes", "No"} << "1=0.00 2=2.82 3=2.82 4=2.82 5=0.00 6=2.82 7=2.82";
    QTest::newRow("No, Yes") << QStringList{"No", "Yes"} << "1=2.82 2=2.82 3=2.82 4=2.82 5=0.00 6=2.82 7=0.00";
    QTest::newRow("Cancel first") << QStringList{"Cancel"} << "1=2.82 2=2.82 3=2.82 4=2.82 5=0.00 6=2.82 7=2.82";
    QTest::newRow("Yes, Cancel keeps the Yes")
        << QStringList{"Yes", "Cancel"} << "1=0.00 2=2.82 3=2.82 4=2.82 5=0.00 6=2.82 7=2.82";
}

void TestCleanUpTax::clearUnwarranted()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, after);
    TestSession t;
    fixture(t);
    t.addDonation(1, 2, QDate(2005, 6, 1), "10.00", "2.82");       // Jones: no declaration
    t.addDonation(2, 3, QDate(2005, 6, 1), "10.00", "2.82");       // one-off: covered, kept
    t.addDonation(3, 1, QDate(2005, 6, 1), "10.00", "2.82");       // covered
    t.addDonation(4, 2, QDate(2005, 6, 1), "10.00", "2.82", true); // claimed: never touched
    t.addDonation(5, 2, QDate(2005, 7, 1), "10.00", "0");          // no tax: nothing to clear
    t.addDonation(6, 1, QDate(2004, 1, 1), "10.00", "2.82");       // first day of the declaration
    t.addDonation(7, 1, QDate(2003, 12, 31), "10.00", "2.82");     // the day before it
    const QStringList questions{"Donation for Jones, Mrs A has tax set but no valid declaration on 01/06/2005\r\n"
                                "Do you wish to correct this?",
                                "Donation for Smith, Mr J R has tax set but no valid declaration on 31/12/2003\r\n"
                                "Do you wish to correct this?"};
    for (int i = 0; i < answers.size(); ++i)
        t.prompter.expect(questions[i], answerOf(answers[i]), Prompter::Buttons::YesNoCancel, Prompter::Icon::None);
    if (answers.contains("Cancel"))
        t.prompter.expect("Operation abandoned'", Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::None);
    ClearUnwarrantedTax(t.s);
    QVERIFY(t.prompter.done());
    QCOMPARE(taxes(t), after);
}

void TestCleanUpTax::calculateMissing_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("after");
    QTest::newRow("Yes, Yes") << QStringList{"Yes", "Yes"} << "1=2.82 2=0.00 3=0.00 4=0.00 5=0.00 6=28.21";
    QTest::newRow("No, Yes") << QStringList{"No", "Yes"} << "1=0.00 2=0.00 3=0.00 4=0.00 5=0.00 6=28.21";
    QTest::newRow("Cancel") << QStringList{"Cancel"} << "1=0.00 2=0.00 3=0.00 4=0.00 5=0.00 6=0.00";
}

void TestCleanUpTax::calculateMissing()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, after);
    TestSession t;
    fixture(t);
    t.addDonation(1, 1, QDate(2005, 6, 1), "10.00", "0");       // covered, rate 22
    t.addDonation(2, 1, QDate(2006, 6, 1), "10.00", "0");       // covered, no rate for 2007
    t.addDonation(3, 2, QDate(2005, 6, 1), "10.00", "0");       // Jones: not covered
    t.addDonation(4, 1, QDate(2005, 6, 1), "10.00", "0", true); // claimed
    t.addDonation(5, 1, QDate(2003, 12, 31), "10.00", "0");     // before the declaration
    t.addDonation(6, 3, QDate(2006, 1, 1), "100.00", "0");      // one-off donor
    const QStringList questions{"Donation for Smith, Mr J R has no tax set but a valid declaration on 01/06/2005\r\n"
                                "Do you wish this tax to be calculated?",
                                "Donation for Brown, Ms A has no tax set but a valid declaration on 01/01/2006\r\n"
                                "Do you wish this tax to be calculated?"};
    for (int i = 0; i < answers.size(); ++i)
        t.prompter.expect(questions[i], answerOf(answers[i]), Prompter::Buttons::YesNoCancel, Prompter::Icon::None);
    if (answers.contains("Cancel"))
        t.prompter.expect("Operation abandoned", Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::None);
    CalculateMissingTax(t.s);
    QVERIFY(t.prompter.done());
    QCOMPARE(taxes(t), after);
}

QTEST_MAIN(TestCleanUpTax)
#include "tst_cleanuptax.moc"
