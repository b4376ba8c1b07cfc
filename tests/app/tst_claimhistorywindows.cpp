// The claim history windows and the tax clean-up window: what each lists, undoing a claim day
// from the list, and the clean-up's two scans run from their boxes.
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/claims/frmCleanUpTax.h"
#include "app/claims/frmOldTaxClaims.h"
#include "app/claims/frmUnReconcile.h"
#include "engine/core/Money.h"
#include <QCheckBox>
#include <QListWidget>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;

namespace {

// Adds a donation. The default claimedOn, "no", leaves it unclaimed, and any other text marks it
// claimed. An empty claimedOn parses to an invalid date, which gives a claim without a day.
void AddDonation(TestSession &t, int number, int donor, QDate date, const QString &amount, const QString &tax,
                 const QString &claimedOn = "no")
{
    t.addDonation({.number = number,
                   .donor = donor,
                   .date = date,
                   .amount = amount,
                   .tax = tax,
                   .claimed = claimedOn != "no",
                   .claimedOn = QDate::fromString(claimedOn, Qt::ISODate)});
}

// Adds a small donation, always claimed on the given day and always with "Collection" as its
// details.
void AddSmall(TestSession &t, int number, QDate from, QDate to, const QString &amount, QDate claimedOn)
{
    t.addSmallDonation({.number = number,
                        .details = "Collection",
                        .from = from,
                        .to = to,
                        .amount = amount,
                        .claimed = true,
                        .claimedOn = claimedOn});
}

// Claims of 1 May 2006 (both kinds) and 1 July 2006 (aggregated only), and a claimed donation
// of an older file without a day.
void History(TestSession &t)
{
    // Every donation in the history belongs to this one donor.
    t.addDonor(1, "Smith", "John", "Mr", true, QDate(2000, 4, 6));
    // The 10.00 donation and the 5.00 small donation share the claim of 1 May 2006, which the
    // lists show as one line of 15.00.
    AddDonation(t, 1, 1, QDate(2005, 6, 1), "10.00", "2.82", "2006-05-01");
    AddSmall(t, 1, QDate(2005, 4, 10), QDate(2005, 10, 31), "5.00", QDate(2006, 5, 1));
    // This small donation alone makes up the claim of 1 July 2006.
    AddSmall(t, 2, QDate(2006, 1, 1), QDate(2006, 3, 31), "7.00", QDate(2006, 7, 1));
    // Claimed with an empty day, the claim of an older file.
    AddDonation(t, 2, 1, QDate(2001, 8, 1), "3.00", "0.85", "");
}

// Returns the item texts in list order, so a comparison checks order and content together.
QStringList Lines(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The expected list lines give the claim day, the total, and the earliest and latest dates the
// claim covers; the day-less claim leaves its day column blank. kMay is 10.00 plus 5.00, running
// from 10/04/2005 to 31/10/2005, the small donation's span.
const QString kNoDay = "                  3.00      01/08/2001      01/08/2001";
const QString kMay = "01/05/2006       15.00      10/04/2005      31/10/2005";
const QString kJuly = "01/07/2006        7.00      01/01/2006      31/03/2006";

} // namespace

// Each slot is one test; a _data slot supplies the rows for the slot named without it.
class TestClaimHistoryWindows : public QObject {
    Q_OBJECT
private slots:
    void oldTaxClaims();
    void unReconcile_data();
    void unReconcile();
    void cleanUp_data();
    void cleanUp();
};

// Opens the old tax claims list, checks its lines and closes it with Escape.
void TestClaimHistoryWindows::oldTaxClaims()
{
    TestSession t;
    History(t);
    QWidget owner;
    // The handler is set before the window is shown; it checks the window and closes it with
    // Escape.
    WhenModal<frmOldTaxClaims>([&](frmOldTaxClaims *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Old Tax Claims"));
        // The day of aggregated donations only is not among them; the day-less claim is blank.
        QCOMPARE(Lines(Child<QListWidget>(w, "lstClaims")), (QStringList{"", "01/05/2006"}));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    ShowOldTaxClaims(t.s, &owner);
    QVERIFY(t.prompter.done());
}

// A step is "line:N" to click row N or "ok" to press OK. A message is its text, then after a bar
// the answer, Yes or No, or Ok when none is given.
void TestClaimHistoryWindows::unReconcile_data()
{
    QTest::addColumn<QStringList>("steps"); // line:N (click), ok, exit
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("after"); // the list afterwards

    const QStringList all{kNoDay, kMay, kJuly};
    QTest::newRow("nothing chosen") << QStringList{"ok"} << QStringList{"You must select an item in the list"} << all;
    // The claim without a day cannot be chosen: there is nothing to undo.
    QTest::newRow("the day-less claim") << QStringList{"line:0", "ok"}
                                        << QStringList{"You must select an item in the list"} << all;
    // Answering No leaves all three lines.
    QTest::newRow("answered No") << QStringList{"line:1", "ok"}
                                 << QStringList{"OK to unreconcile donations previously claimed on 01/05/2006?|No"}
                                 << all;
    // Answering Yes removes the May line, undoing that claim day.
    QTest::newRow("undone") << QStringList{"line:1", "ok"}
                            << QStringList{"OK to unreconcile donations previously claimed on 01/05/2006?|Yes"}
                            << QStringList{kNoDay, kJuly};
    // After a day is undone nothing stays chosen, so pressing OK again asks for a choice.
    QTest::newRow("aggregated-only day, then nothing chosen")
        << QStringList{"line:2", "ok", "ok"}
        << QStringList{"OK to unreconcile donations previously claimed on 01/07/2006?|Yes",
                       "You must select an item in the list"}
        << QStringList{kNoDay, kMay};
}

void TestClaimHistoryWindows::unReconcile()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, after);
    TestSession t;
    History(t);
    // section(u'|', 1) is empty when a message has no bar, and that makes its answer Ok.
    for (const QString &m : messages) {
        const QString answer = m.section(u'|', 1);
        t.prompter.expect(m.section(u'|', 0, 0), answer == "Yes"  ? Answer::Yes
                                                 : answer == "No" ? Answer::No
                                                                  : Answer::Ok);
    }
    QWidget owner;
    WhenModal<frmUnReconcile>([&](frmUnReconcile *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("UnReconcile"));
        auto *list = Child<QListWidget>(w, "lstClaims");
        QCOMPARE(Lines(list), (QStringList{kNoDay, kMay, kJuly}));
        for (const QString &step : steps) {
            if (step.startsWith("line:")) {
                const int row = step.section(u':', 1).toInt();
                // Clicks the centre of the row's rectangle in the list's viewport, the widget that
                // takes the list's mouse events.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            } else if (step == "ok") {
                Click(w, "cmdOK");
            }
        }
        QCOMPARE(Lines(list), after);
        Click(w, "cmdExit");
        QVERIFY(!w->isVisible());
    });
    ShowUnReconcile(t.s, &owner);
    QVERIFY(t.prompter.done());
}

// Donation 1 belongs to Jones, who has no valid declaration yet has 2.82 tax set. Donation 2
// belongs to Smith, who has a valid declaration yet no tax. Each tick runs one scan, which asks
// about the donation it finds.
void TestClaimHistoryWindows::cleanUp_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addColumn<bool>("calculate");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("taxes"); // of donations 1 and 2 afterwards

    const QString clearQ = "Donation for Jones, Mrs A has tax set but no valid declaration on 01/06/2005\r\n"
                           "Do you wish to correct this?";
    const QString calcQ = "Donation for Smith, Mr J has no tax set but a valid declaration on 01/06/2005\r\n"
                          "Do you wish this tax to be calculated?";
    QTest::newRow("neither ticked") << false << false << "cmdOK" << QStringList{} << "2.82 0.00";
    QTest::newRow("both") << true << true << "cmdOK" << QStringList{clearQ + "|Yes", calcQ + "|Yes"} << "0.00 2.82";
    // Cancel on the first question brings the abandoned message, but the second scan still asks.
    // Answering No to it leaves both taxes as they were.
    QTest::newRow("first cancelled, second still runs")
        << true << true << "cmdOK" << QStringList{clearQ + "|Cancel", "Operation abandoned'", calcQ + "|No"}
        << "2.82 0.00";
    // Yes to the calculation alone sets donation 2's tax to 2.82 as well.
    QTest::newRow("second only") << false << true << "cmdOK" << QStringList{calcQ + "|Yes"} << "2.82 2.82";
    // The Cancel button runs neither scan, whatever is ticked.
    QTest::newRow("Cancel button") << true << true << "cmdCancel" << QStringList{} << "2.82 0.00";
}

void TestClaimHistoryWindows::cleanUp()
{
    QFETCH(bool, clear);
    QFETCH(bool, calculate);
    QFETCH(QString, button);
    QFETCH(QStringList, messages);
    QFETCH(QString, taxes);
    TestSession t;
    // The expected 2.82 on a 10.00 donation comes from the rate set here.
    t.setRate(2006, 22);
    t.addDonor(1, "Smith", "John", "Mr", true, QDate(2000, 4, 6));
    t.addDonor(2, "Jones", "Ann", "Mrs");
    AddDonation(t, 1, 2, QDate(2005, 6, 1), "10.00", "2.82");
    AddDonation(t, 2, 1, QDate(2005, 6, 1), "10.00", "0");
    for (const QString &m : messages) {
        const QString a = m.section(u'|', 1);
        t.prompter.expect(m.section(u'|', 0, 0), a == "Yes"      ? Answer::Yes
                                                 : a == "No"     ? Answer::No
                                                 : a == "Cancel" ? Answer::Cancel
                                                                 : Answer::Ok);
    }
    RecordingHelpViewer help;
    t.s.helpViewer = &help;
    QWidget owner;
    WhenModal<frmCleanUpTax>([&](frmCleanUpTax *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Clean up tax recorded in database"));
        // Help is pressed before anything else, and its topic must be the clean-up page.
        Click(w, "cmdHelp");
        QCOMPARE(help.topics, QStringList{"/Admin/CleanUp_Tax"});
        Child<QCheckBox>(w, "chkClearTax")->setChecked(clear);
        Child<QCheckBox>(w, "chkSetTax")->setChecked(calculate);
        Click(w, button);
        QVERIFY(!w->isVisible());
    });
    ShowCleanUpTax(t.s, &owner);
    QVERIFY(t.prompter.done());
    // Reads each donation's stored tax back and formats it, so the stored "0" of donation 2
    // compares as "0.00".
    QStringList stored;
    for (int n : {1, 2})
        stored << Money::fromDb(t.s.Db.scalar("SELECT [Tax Recoverable] FROM [Donations] WHERE [Donation Number] = ?",
                                              {n}),
                                "Donations", n, "Tax Recoverable")
                      .format();
    QCOMPARE(stored.join(u' '), taxes);
}

QTEST_MAIN(TestClaimHistoryWindows)
#include "tst_claimhistorywindows.moc"
