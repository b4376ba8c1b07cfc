// The windows that write data for letters: acknowledging donations (several lines chosen with
// single clicks, the list rebuilt after the marking, Exit hiding the window) and annual
// statements (the tax year box, Select All and Invert Selection, "Running" and "Complete").
#include "tests/support/Files.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSession.h"
#include "tests/support/WindowTest.h"
#include "app/donations/frmAcknowledge.h"
#include "app/donations/frmStatements.h"
#include "app/shell/frmMain.h"
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace quill;
using namespace quill::test;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// Every gift is stored with the tax year ended 5 April 2004, whatever its date.
void Gift(TestSession &t, qint32 n, qint32 donor, QDate date, const QString &amount)
{
    t.addDonation({.number = n, .donor = donor, .date = date, .taxYear = 2004, .amount = amount});
}

QListView *List(QWidget *w, const char *name)
{
    return Child<QListView>(w, QLatin1String(name));
}

// A single click on a line, as the user makes it: it selects or deselects that line alone.
void ClickLine(QListView *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
}

QList<int> SelectedRows(QListView *list)
{
    QList<int> rows;
    for (const QModelIndex &i : list->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class TestMailMergeWindows : public QObject {
    Q_OBJECT
private slots:
    void acknowledgeChosenLines();
    void statementsFromTheMenu();
};

void TestMailMergeWindows::acknowledgeChosenLines()
{
    TestSession t;
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("Ann"), QStringLiteral("Mrs"), true, QDate(2004, 1, 1));
    Gift(t, 1, 1, QDate(2004, 5, 1), "10.00");
    Gift(t, 2, 1, QDate(2004, 6, 1), "20.00");
    Gift(t, 3, 1, QDate(2004, 7, 1), "30.00");
    frmMain main(t.s);
    const QString path = QDir(t.dir()).filePath("letters.csv");
    ScriptedFileChooser files;
    files.answer(path);
    t.s.fileChooser = &files;

    frmAcknowledge *first = nullptr;
    WhenModal<frmAcknowledge>([&](frmAcknowledge *w) {
        first = w;
        QCOMPARE(w->windowTitle(), QStringLiteral("Acknowledge Donations"));
        QListView *list = List(w, "lstDonations");
        QCOMPARE(list->toolTip(), QStringLiteral("Select the donations you wish to acknowledge"));
        QCOMPARE(Numbers(list), (QList<qint32>{1, 2, 3}));
        QVERIFY(list->model()->index(1, 0).data().toString().startsWith("Smith, Mrs A        Yes  01/06/2004  "));

        t.prompter.expect("No donations selected", Answer::Ok, Buttons::Ok, Icon::None);
        Click(w, "cmdOK");
        // Each click selects or deselects its own line.
        ClickLine(list, 2);
        ClickLine(list, 0);
        ClickLine(list, 1);
        ClickLine(list, 1);
        QCOMPARE(SelectedRows(list), (QList<int>{0, 2}));

        t.prompter.expect("Do you wish to generate data for letters?", Answer::Yes, Buttons::YesNo, Icon::None);
        Click(w, "cmdOK");
        // Marked and gone from the list; nothing is selected.
        QCOMPARE(Numbers(list), QList<qint32>{2});
        QVERIFY(SelectedRows(list).isEmpty());
        Click(w, "cmdExit");
        QVERIFY(!w->isVisible());
    });
    Item(&main, "mnuAcknowledge")->trigger();
    QVERIFY(t.prompter.done());
    // Lines in list order, not click order.
    const QList<QByteArray> lines = ReadFile(path).split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[1].contains("\"01/05/2004\",\"10.00\""));
    QVERIFY(lines[2].contains("\"01/07/2004\",\"30.00\""));

    // Hidden, not closed: the same window comes back, refreshed.
    Gift(t, 4, 1, QDate(2004, 8, 1), "40.00");
    WhenModal<frmAcknowledge>([&](frmAcknowledge *w) {
        QCOMPARE(w, first);
        QCOMPARE(Numbers(List(w, "lstDonations")), (QList<qint32>{2, 4}));
    });
    Item(&main, "mnuAcknowledge")->trigger();
    QVERIFY(t.prompter.done());
}

void TestMailMergeWindows::statementsFromTheMenu()
{
    TestSession t(QDate(2005, 3, 7));
    t.addDonor(1, QStringLiteral("Smith"), QStringLiteral("Ann"), QStringLiteral("Mrs"), true, QDate(2003, 1, 1));
    t.addDonor(2, QStringLiteral("Adams"), QStringLiteral("Bob"), QStringLiteral("Mr"), true, QDate(2003, 1, 1));
    t.addDonor(3, QStringLiteral("Jones"), QStringLiteral("Cy"), QStringLiteral("Mr"), true, QDate(2003, 1, 1));
    Gift(t, 1, 1, QDate(2003, 5, 1), "10.00");
    Gift(t, 2, 2, QDate(2003, 6, 1), "20.00");
    Gift(t, 3, 3, QDate(2003, 7, 1), "30.00");
    frmMain main(t.s);
    QTemporaryDir dir;
    const QString path = dir.filePath("statements.csv");
    const QString missing = dir.filePath("gone/statements.csv");
    ScriptedFileChooser files;
    files.answer(path).answer(missing).answer(path);
    t.s.fileChooser = &files;

    WhenModal<frmStatements>([&](frmStatements *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Annual Statements"));
        QCOMPARE(Child<QWidget>(w, "cmdMailMerge")->toolTip(), QStringLiteral("Generates Data File for MailMerge"));
        QLabel *status = Child<QLabel>(w, "lblStatus");
        QLineEdit *year = Child<QLineEdit>(w, "txtTaxYearEnded");
        QListView *list = List(w, "lstDonors");
        QCOMPARE(status->text(), QString());
        QCOMPARE(list->model()->rowCount(), 3);

        // The year alone, then a date that is not 5 April.
        year->setFocus();
        QTest::keyClicks(year, QStringLiteral("2004"));
        QTest::keyClick(year, Qt::Key_Tab);
        QCOMPARE(year->text(), QStringLiteral("05/04/2004"));
        year->setFocus();
        year->selectAll();
        QTest::keyClicks(year, QStringLiteral("30/06/2004"));
        t.prompter.expect("Date set to 5th April", Answer::Ok, Buttons::Ok, Icon::None);
        QTest::keyClick(year, Qt::Key_Tab);
        QCOMPARE(year->text(), QStringLiteral("05/04/2004"));

        t.prompter.expect("No donors selected", Answer::Ok, Buttons::Ok, Icon::None);
        Click(w, "cmdMailMerge");
        // Invert with nothing selected selects every line; Select All, then Invert, selects none.
        Item(w, "mnuInvertSelection")->trigger();
        QCOMPARE(SelectedRows(list), (QList<int>{0, 1, 2}));
        Item(w, "mnuInvertSelection")->trigger();
        QVERIFY(SelectedRows(list).isEmpty());
        ClickLine(list, 1);
        Item(w, "mnuInvertSelection")->trigger();
        QCOMPARE(SelectedRows(list), (QList<int>{0, 2}));
        Item(w, "mnuSelectAll")->trigger();
        QCOMPARE(SelectedRows(list), (QList<int>{0, 1, 2}));

        Click(w, "cmdMailMerge");
        QCOMPARE(status->text(), QStringLiteral("Complete"));
        QCOMPARE(ReadFile(path).count('\n'), 4);

        // A file that cannot be written: said, and not "Complete".
        t.prompter.expect("The statement data could not be written to " + missing +
                              " (No such file or directory). Nothing was saved: check that the disk has room and "
                              "that the folder can be written to, then try again.",
                          Answer::Ok, Buttons::Ok, Icon::Exclamation);
        Click(w, "cmdMailMerge");
        QCOMPARE(status->text(), QString());
        Click(w, "cmdExit");
        QVERIFY(!w->isVisible());
    });
    Item(&main, "mnuStatements")->trigger();
    QVERIFY(t.prompter.done());
    QCOMPARE(files.requests.size(), 2);
    QCOMPARE(files.requests[1].proposedName, path);

    // Shown again: the year kept, the list read afresh with nothing selected, and the file
    // dialog proposing the last file chosen.
    WhenModal<frmStatements>([&](frmStatements *w) {
        QCOMPARE(Child<QLineEdit>(w, "txtTaxYearEnded")->text(), QStringLiteral("05/04/2004"));
        QVERIFY(SelectedRows(List(w, "lstDonors")).isEmpty());
        Item(w, "mnuSelectAll")->trigger();
        Click(w, "cmdMailMerge");
    });
    Item(&main, "mnuStatements")->trigger();
    QVERIFY(t.prompter.done());
    QCOMPARE(files.requests.size(), 3);
    QCOMPARE(files.requests[2].proposedName, missing);
}

QTEST_MAIN(TestMailMergeWindows)
#include "tst_mailmergewindows.moc"
