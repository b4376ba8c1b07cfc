// The reminder to back up when the program closes: which text and icon for how long ago the
// last backup was made.
#include "tests/support/TestSession.h"
#include "engine/admin/BackupReminder.h"
#include "engine/core/Settings.h"
#include <QTest>

using namespace quill;
using quill::test::TestSession;
using Icon = Prompter::Icon;

// Each slot checks the reminder against the fixed date of 7 March 2005.
class TestBackupReminder : public QObject {
    Q_OBJECT
private slots:
    void reminder_data();
    void reminder();
    void askReadsTheSetting_data();
    void askReadsTheSetting();
};

// The stored date is always read as dd/mm/yyyy. dateFormat only changes how it is shown, as the
// long-format rows with the same input show. An empty, unreadable or impossible date gives the
// "recently" warning.
void TestBackupReminder::reminder_data()
{
    QTest::addColumn<QString>("lastBackup");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Icon>("icon");
    // Today is 7 March 2005.
    const QString never = QStringLiteral("Warning your data has not been backed up recently");
    const QString tenDays = QStringLiteral("Warning your data has not been backed up for over ten days");
    QTest::newRow("never") << ""
                           << "dd/mm/yyyy" << never << Icon::Exclamation;
    QTest::newRow("not a date") << "soon"
                                << "dd/mm/yyyy" << never << Icon::Exclamation;
    QTest::newRow("impossible day") << "31/02/2005"
                                    << "dd/mm/yyyy" << never << Icon::Exclamation;
    QTest::newRow("today") << "07/03/2005"
                           << "dd/mm/yyyy"
                           << "Your data was last backed up on 07/03/2005" << Icon::Information;
    QTest::newRow("1 day") << "06/03/2005"
                           << "dd/mm/yyyy"
                           << "Your data was last backed up on 06/03/2005" << Icon::Information;
    // From 25 February to 7 March 2005 is 3 days to the end of February, a 28-day month, plus 7
    // days, which makes 10. That is still Information.
    QTest::newRow("10 days") << "25/02/2005"
                             << "dd/mm/yyyy"
                             << "Your data was last backed up on 25/02/2005" << Icon::Information;
    QTest::newRow("10 days, long format") << "25/02/2005"
                                          << "dd-mmm-yyyy"
                                          << "Your data was last backed up on 25-Feb-2005" << Icon::Information;
    // Eleven days is over ten, so this gets the warning and the exclamation icon, whatever the
    // format.
    QTest::newRow("11 days") << "24/02/2005"
                             << "dd/mm/yyyy" << tenDays << Icon::Exclamation;
    QTest::newRow("11 days, long format") << "24/02/2005"
                                          << "dd-mmm-yyyy" << tenDays << Icon::Exclamation;
    QTest::newRow("a year") << "07/03/2004"
                            << "dd/mm/yyyy" << tenDays << Icon::Exclamation;
    // A date after today (the clock was wrong when the backup was made) is not overdue.
    QTest::newRow("in the future") << "08/03/2005"
                                   << "dd/mm/yyyy"
                                   << "Your data was last backed up on 08/03/2005" << Icon::Information;
}

void TestBackupReminder::reminder()
{
    QFETCH(QString, lastBackup);
    QFETCH(QString, dateFormat);
    QFETCH(QString, text);
    QFETCH(Icon, icon);
    const BackupReminder r = BackupReminderFor(lastBackup, QDate(2005, 3, 7), dateFormat);
    // Every text ends with the question after a CR LF.
    QCOMPARE(r.text, text + "\r\nDo you wish to backup your data?");
    QCOMPARE(r.icon, icon);
}

void TestBackupReminder::askReadsTheSetting_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::newRow("Yes") << Prompter::Answer::Yes;
    QTest::newRow("No") << Prompter::Answer::No;
}

// The stored 26/02/2005 is 9 days before today, so the reminder is Information. It is shown in the
// session's dd-mmm-yyyy format, and AskToBackUp returns true only for Yes.
void TestBackupReminder::askReadsTheSetting()
{
    QFETCH(Prompter::Answer, answer);
    TestSession t; // today is 7 March 2005
    SetParameter(t.s.Db, Param::LastBackup, QStringLiteral("26/02/2005"));
    t.s.DefaultDateFormat = QStringLiteral("dd-mmm-yyyy");
    t.prompter.expect("Your data was last backed up on 26-Feb-2005\r\nDo you wish to backup your data?", answer,
                      Prompter::Buttons::YesNo, Icon::Information);
    QCOMPARE(AskToBackUp(t.s), answer == Prompter::Answer::Yes);
    QVERIFY(t.prompter.done());
}

QTEST_GUILESS_MAIN(TestBackupReminder)
#include "tst_backupreminder.moc"
