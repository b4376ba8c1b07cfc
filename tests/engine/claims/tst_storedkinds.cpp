// Values of the wrong kind where amounts and dates belong: found and told plainly, and
// every export and claim refuses while one of them falls in its selection, naming the rows.
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimOds.h"
#include "engine/claims/ClaimSchedule.h"
#include "engine/claims/ClaimSpreadsheet.h"
#include "engine/claims/Reconcile.h"
#include "engine/claims/TaxStatus.h"
#include "engine/core/Money.h"
#include "engine/core/StoredKinds.h"
#include "engine/donations/Acknowledge.h"
#include "engine/donations/Statements.h"
#include <QTest>

using namespace quill;
using quill::test::ScriptedFileChooser;
using quill::test::TestSession;
using Answer = Prompter::Answer;

namespace {

// Donations 1 and 3 are sound; 2 is given the value under test.
void Fixture(TestSession &t, const QString &column, const QVariant &value)
{
    // Smith's declaration runs from 2000 to 2199, so it covers every date used here and no
    // donation is turned away for falling outside the declaration.
    t.addDonor(1, "Smith", "John", "Mr", true, QDate(2000, 4, 6), QDate(2199, 12, 31));
    t.setRate(2006, 22);
    // All three donations share the same donor, day and sums, so the overwritten column is the
    // only thing that sets donation 2 apart from 1 and 3.
    for (int n = 1; n <= 3; ++n)
        t.addDonation(n, 1, QDate(2005, 6, 1), "10.00", "2.8205");
    // An empty column name leaves all three donations sound; soundRegisterSaysNothing passes empty
    // values for this reason.
    if (!column.isEmpty())
        t.s.Db.exec("UPDATE [Donations] SET [" + column + "] = ? WHERE [Donation Number] = 2", {value});
}

// One claim period, 6 April 2005 to 5 April 2006, which holds the fixture's donation day of 1 June
// 2005.
ClaimPeriods Periods()
{
    ClaimPeriods p;
    p.append(QDate(2005, 4, 6), QDate(2006, 4, 5));
    return p;
}

} // namespace

class TestStoredKinds : public QObject {
    Q_OBJECT
private slots:
    void foundAtStart();
    void soundRegisterSaysNothing();
    void refusedWhileInTheSelection_data();
    void refusedWhileInTheSelection();
    void everyExportAndClaimRefuses_data();
    void everyExportAndClaimRefuses();
};

void TestStoredKinds::foundAtStart()
{
    TestSession t;
    Fixture(t, "Amount", "ten pounds");
    // A bare integer such as 20050601 is not read as a date, though its digits look like one.
    t.s.Db.exec("UPDATE [Donations] SET [Date] = 20050601 WHERE [Donation Number] = 3");
    // The aggregated row is added by hand so that its Amount can hold 50000.5, a fraction that the
    // expected list reports as not an amount.
    t.s.Db.exec(
        "INSERT INTO [Small Donations] ([Donation Number], [Details], [Fund], [Date from], [Date to], [Amount], "
        "[Claimed?], [Tax Recoverable], [Tax Year]) VALUES (7, 'Collection', 'General', '2005-06-01', "
        "'2005-06-30', 50000.5, 0, 14102, 2006)");
    const std::vector<WrongKind> found = FindWrongKinds(t.s.Db);
    const std::vector<WrongKind> expected{{"Donations", "2", "Amount", "ten pounds"},
                                          {"Donations", "3", "Date", "20050601"},
                                          {"Small Donations", "7", "Amount", "50000.5"}};
    // The vector is compared whole, so the order matters as well as the rows: Donations before
    // Small Donations, and donation numbers rising within each table.
    QCOMPARE(found, expected);

    const QString told = WrongKindText::Found(found);
    QVERIFY2(told.contains("Donation 2: its Amount holds \"ten pounds\", which is not an amount"), qPrintable(told));
    QVERIFY2(told.contains("Donation 3: its Date holds \"20050601\", which is not a date"), qPrintable(told));
    QVERIFY2(told.contains("Aggregated donation 7: its Amount holds \"50000.5\""), qPrintable(told));
    // Two messages in turn: the found text with the ShowThem question as a Yes/No warning, then,
    // after Yes, the list of rows as an information box with only Ok.
    t.prompter
        .expect(told + "\r\n\r\n" + WrongKindText::ShowThem, Answer::Yes, Prompter::Buttons::YesNo,
                Prompter::Icon::Exclamation)
        .expect(WrongKindText::List(found), Answer::Ok, Prompter::Buttons::Ok, Prompter::Icon::Information);
    TellOfWrongKinds(t.prompter, found);
    QVERIFY(t.prompter.done());
}

void TestStoredKinds::soundRegisterSaysNothing()
{
    TestSession t;
    Fixture(t, {}, {});
    // A whole number written as a REAL by another tool is still an amount.
    t.s.Db.exec("UPDATE [Donations] SET [Amount] = 100000.0 WHERE [Donation Number] = 2");
    QVERIFY(FindWrongKinds(t.s.Db).empty());
    TellOfWrongKinds(t.prompter, FindWrongKinds(t.s.Db)); // the scripted prompter fails the test on any message
    // The check runs over the whole period and must not throw, because an exception here would end
    // the test as a failure.
    RefuseWrongKindsInSpan(t.s.Db, "The claim", QDate(2005, 4, 6), QDate(2006, 4, 5), true);
}

void TestStoredKinds::refusedWhileInTheSelection_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<bool>("refused");
    // afterIt, 1 July 2005, comes after the fixture's donation day of 1 June 2005, so a span
    // starting there leaves a dated donation 2 out of the selection.
    const QDate inSpan(2005, 4, 6), afterIt(2005, 7, 1);
    QTest::newRow("text in Amount") << "Amount" << QVariant("ten pounds") << false << inSpan << true;
    QTest::newRow("a fraction in Tax Recoverable") << "Tax Recoverable" << QVariant(2820.5) << false << inSpan << true;
    QTest::newRow("a number in Date") << "Date" << QVariant(20050601) << false << inSpan << true;
    QTest::newRow("words in Date") << "Date" << QVariant("June") << false << inSpan << true;
    // A date that is no date belongs to no span, so it could be in any: refused all the same.
    QTest::newRow("a number in Date, another span") << "Date" << QVariant(20050601) << false << afterIt << true;
    QTest::newRow("text in Amount, outside the span")
        << "Amount" << QVariant("ten pounds") << false << afterIt << false;
    // A donation already claimed is outside the selection even when its date is in the span, so
    // its bad Amount is not refused.
    QTest::newRow("text in Amount, claimed before") << "Amount" << QVariant("ten pounds") << true << inSpan << false;
}

void TestStoredKinds::refusedWhileInTheSelection()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(bool, claimed);
    QFETCH(QDate, start);
    QFETCH(bool, refused);
    TestSession t;
    Fixture(t, column, value);
    if (claimed)
        t.s.Db.exec("UPDATE [Donations] SET [Claimed?] = -1 WHERE [Donation Number] = 2");
    // said stays empty unless StoredValueError is thrown, so its emptiness shows whether the call
    // was refused.
    QString said;
    try {
        RefuseWrongKindsInSpan(t.s.Db, "The claim", start, QDate(2006, 4, 5), true);
    } catch (const StoredValueError &e) {
        said = e.message();
    }
    QCOMPARE(!said.isEmpty(), refused);
    if (refused) {
        QVERIFY2(said.startsWith("The claim cannot be made"), qPrintable(said));
        QVERIFY2(said.contains("Donation 2: its " + column + " holds"), qPrintable(said));
        // Only the bad row is named; the sound donations 1 and 3 must not show up in the message.
        QVERIFY2(!said.contains("Donation 1") && !said.contains("Donation 3"), qPrintable(said));
    }
}

void TestStoredKinds::everyExportAndClaimRefuses_data()
{
    QTest::addColumn<QString>("operation");
    // Seven operations, each run once against the same fixture with text in donation 2's Amount.
    for (const char *op : {"spreadsheet", "schedule file", "printed schedule", "schedule preview", "reconcile",
                           "acknowledgements", "statements"})
        QTest::newRow(op) << op;
}

// Each asks nothing, writes nothing and marks nothing: the refusal names the row first.
void TestStoredKinds::everyExportAndClaimRefuses()
{
    QFETCH(QString, operation);
    // The session day, 1 June 2006, falls after the period ends on 5 April 2006.
    TestSession t(QDate(2006, 6, 1));
    Fixture(t, "Amount", "ten pounds");
    ScriptedFileChooser files; // any dialog asked for fails the test
    t.s.fileChooser = &files;
    const QDate start(2005, 4, 6), end(2006, 4, 5);
    QString said;
    try {
        if (operation == "spreadsheet")
            ExportClaimSpreadsheet(t.s, Periods(), start, end);
        else if (operation == "schedule file")
            ExportClaimSchedule(t.s, Periods(), start, end, {});
        else if (operation == "printed schedule")
            PrintClaim(t.s, nullptr, Periods(), start, end);
        else if (operation == "schedule preview")
            PreviewClaim(t.s, nullptr, Periods(), start, end);
        else if (operation == "reconcile")
            ReconcileClaim(t.s, nullptr, Periods(), start, end);
        else if (operation == "acknowledgements")
            AcknowledgeDonations(t.s, {1, 2, 3});
        else {
            // lastFile is passed by reference for WriteStatements to fill in; its value is not
            // checked here.
            QString lastFile;
            WriteStatements(t.s, "05/04/2006", {1}, lastFile, {});
        }
    } catch (const StoredValueError &e) {
        said = e.message();
    }
    // Every operation gives the same message shape, "cannot be made" followed by the row,
    // whichever export or claim refused.
    QVERIFY2(said.contains("cannot be made") && said.contains("Donation 2: its Amount holds \"ten pounds\""),
             qPrintable(said));
    QVERIFY(files.requests.isEmpty());
    // Both flags are counted, so marking by reconcile and by acknowledgements are each caught in
    // one query.
    QCOMPARE(t.s.Db.scalar("SELECT count(*) FROM [Donations] WHERE [Claimed?] <> 0 OR [Acknowledged?] <> 0").toInt(),
             0);
    // No answers were scripted for this prompter, so done() confirms that no question came before
    // the refusal.
    QVERIFY(t.prompter.done());
}

QTEST_MAIN(TestStoredKinds)
#include "tst_storedkinds.moc"
