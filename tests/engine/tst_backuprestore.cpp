// Backup and restore: the questions and messages in their order, what ends up in the backup
// file, the database and the "Last Backup" setting, and what a refusal leaves untouched.
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "engine/admin/BackupRestore.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/Dates.h"
#include "engine/core/Settings.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace quill;
using quill::test::AnsweringPrompter;
using quill::test::ContentChecksum;
using quill::test::FileHash;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// What lies in a folder, apart from the database, its backup and their expected companions:
// a temporary copy or a journal left behind shows up here.
QStringList strayFiles(const QString &dir, const QStringList &expected)
{
    // Only regular files are listed; the Hidden and System flags make dot-files and system-marked
    // leftovers show too, while subfolders never do. An empty result means nothing beyond the
    // expected names is there.
    QStringList out;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!expected.contains(name))
            out << name;
    return out;
}

// A backup of the session's data as it is now, made by the engine.
void makeBackup(TestSession &ts, const QString &path)
{
    // SQLite's VACUUM INTO writes a fresh copy of the open database to the bound path without
    // touching the source. No question is asked, and the "Last Backup" setting is left as it was.
    ts.s.Db.exec(QStringLiteral("VACUUM INTO ?"), {path});
}

} // namespace

class TestBackupRestore : public QObject {
    Q_OBJECT
private slots:
    void backup_data();
    void backup();
    void backupWhenDatabaseMissing();
    void backupToFolderThatDoesNotExist();
    void restoreRefusals_data();
    void restoreRefusals();
    void restoreReplacesDatabase();
    void restoreRepairsOldBackup();
};

void TestBackupRestore::backup_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("overwrite");
    // With no backup file there is no overwrite question, so the backup goes ahead; overwrite is
    // true here only so that Completed is the message expected.
    QTest::newRow("no backup yet: no question") << false << true;
    QTest::newRow("existing backup, Yes") << true << true;
    QTest::newRow("existing backup, No") << true << false;
}

void TestBackupRestore::backup()
{
    QFETCH(bool, existing);
    QFETCH(bool, overwrite);
    TestSession ts;
    // The backup date is written dd/mm/yyyy whatever the display format.
    ts.s.DefaultDateFormat = kLongDateFormat;
    ts.addDonor(1, QStringLiteral("Abbott"));
    const QString bak = ts.dir() + QStringLiteral("/quillbook.bak");
    // The older backup is a few bytes of text, not a database. The Yes row therefore proves it is
    // replaced, and the No row proves it is left byte for byte.
    if (existing) {
        QFile f(bak);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older backup");
    }
    // Donor 2 is added after the old file is written, and its accented letters put non-ASCII text
    // into the rows that the checksum compares.
    ts.addDonor(2, QStringLiteral("Zoë Brontë"));
    const QByteArray data = ContentChecksum(ts.s.Db);
    // oldBackup is compared only in the No row, where the file was written above.
    const QByteArray oldBackup = FileHash(bak);

    // Questions are queued in the order they must be asked. The overwrite question comes only when
    // a file is already there, then one message: Completed on Yes or when there was no question,
    // Cancelled on No.
    if (existing)
        ts.prompter.expect(BackupText::OverwriteBackup, overwrite ? Answer::Yes : Answer::No, Buttons::YesNo, Icon::None);
    ts.prompter.expect(overwrite ? BackupText::Completed : BackupText::Cancelled, Answer::Ok, Buttons::Ok, Icon::None);
    Backup(ts.s, bak);
    QVERIFY(ts.prompter.done());

    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(ts.s.Db.path(), ts.s.DatabasePath);
    if (overwrite) {
        QCOMPARE(ContentChecksum(bak), data);
        // The setting reads day 07, month 03, year 2005 in dd/mm/yyyy, although the display format
        // was set to the long one.
        QCOMPARE(GetParameter(ts.s.Db, Param::LastBackup), QStringLiteral("07/03/2005"));
    } else {
        QCOMPARE(FileHash(bak), oldBackup);
        QCOMPARE(GetParameter(ts.s.Db, Param::LastBackup), QString());
    }
    // Neither answer may leave a temporary copy or a journal beside the database and the backup.
    QCOMPARE(strayFiles(ts.dir(), {"quillbook.mdb", "quillbook.bak"}), QStringList());
}

void TestBackupRestore::backupWhenDatabaseMissing()
{
    TestSession ts;
    // DatabasePath now names a file that is not there while the connection stays on the real one,
    // so Backup reports DatabaseMissing and writes nothing.
    ts.s.DatabasePath = ts.dir() + QStringLiteral("/elsewhere.mdb");
    ts.prompter.expect(BackupText::DatabaseMissing, Answer::Ok, Buttons::Ok, Icon::None);
    Backup(ts.s, ts.dir() + QStringLiteral("/quillbook.bak"));
    QVERIFY(ts.prompter.done());
    QVERIFY(!QFileInfo::exists(ts.dir() + QStringLiteral("/quillbook.bak")));
}

void TestBackupRestore::backupToFolderThatDoesNotExist()
{
    TestSession ts;
    // The failure text carries details that vary, so an answering prompter replaces the queued
    // expectations. Only the text's start, the icon and the number of messages are checked.
    AnsweringPrompter answers;
    ts.s.prompter = &answers;
    Backup(ts.s, ts.dir() + QStringLiteral("/no such folder/quillbook.bak"));
    // One message only: the target file does not exist, so no overwrite question comes first.
    QCOMPARE(answers.shown.size(), 1);
    QVERIFY2(answers.shown[0].text.startsWith(QStringLiteral("The backup could not be made")), qPrintable(answers.shown[0].text));
    QCOMPARE(answers.shown[0].icon, Icon::Exclamation);
    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(GetParameter(ts.s.Db, Param::LastBackup), QString());
}

void TestBackupRestore::restoreRefusals_data()
{
    QTest::addColumn<QString>("backupName");
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("lastIcon");
    QTest::newRow("No at the warning") << "quillbook.bak" << false << false << BackupText::Abandoned << int(Icon::Information);
    // Proceed is true, but the chosen file does not exist, so the overwrite question is skipped
    // and BackupMissing follows the warning.
    QTest::newRow("backup file missing") << "missing.bak" << true << false << BackupText::BackupMissing << int(Icon::None);
    QTest::newRow("No at the overwrite question") << "quillbook.bak" << true << false << BackupText::RestoreAbandoned
                                                  << int(Icon::None);
}

void TestBackupRestore::restoreRefusals()
{
    QFETCH(QString, backupName);
    QFETCH(bool, proceed);
    QFETCH(bool, overwrite);
    QFETCH(QString, last);
    QFETCH(int, lastIcon);
    TestSession ts;
    const QString bak = ts.dir() + QStringLiteral("/quillbook.bak");
    // The backup is taken before donor 7 is added, so a restore that went ahead would change the
    // checksum compared at the end.
    makeBackup(ts, bak);
    ts.addDonor(7, QStringLiteral("Newer"));
    const QByteArray before = ContentChecksum(ts.s.Db);
    const QString chosen = ts.dir() + QLatin1Char('/') + backupName;

    ts.prompter.expect(BackupText::RestoreWarning, proceed ? Answer::Yes : Answer::No, Buttons::YesNo, Icon::Question);
    // The overwrite question is queued only when the warning is answered Yes and the chosen file
    // exists, matching the three rows above.
    if (proceed && QFileInfo::exists(chosen))
        ts.prompter.expect(BackupText::OverwriteDatabase(ts.s.DatabasePath, chosen), overwrite ? Answer::Yes : Answer::No,
                           Buttons::YesNo, Icon::None);
    ts.prompter.expect(last, Answer::Ok, Buttons::Ok, Icon(lastIcon));
    Restore(ts.s, chosen);
    QVERIFY(ts.prompter.done());

    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(ContentChecksum(ts.s.Db), before);
    // The .before-restore name is not among the expected files, so a refusal must not leave a
    // safety copy either.
    QCOMPARE(strayFiles(ts.dir(), {"quillbook.mdb", "quillbook.bak"}), QStringList());
}

void TestBackupRestore::restoreReplacesDatabase()
{
    TestSession ts;
    // The window is told each stage of the two long copies, in order.
    struct : ProgressReporter {
        QStringList stages;
        void stage(const QString &what) override { stages << what; }
    } progress;
    ts.s.progress = &progress;
    ts.addDonor(1, QStringLiteral("Abbott"), {}, {}, true, QDate(2004, 5, 1));
    const QString bak = ts.dir() + QStringLiteral("/quillbook.bak");
    ts.prompter.expect(BackupText::Completed);
    Backup(ts.s, bak);
    QCOMPARE(progress.stages, QStringList({Stage::Copying, Stage::Checking, Stage::SavingBackup}));
    progress.stages.clear();
    const QByteArray backedUp = ContentChecksum(bak);
    // Donor 2 exists only after the backup, so `replaced` differs from `backedUp`, and the restore
    // must drop donor 2.
    ts.addDonor(2, QStringLiteral("Later"));
    const QByteArray replaced = ContentChecksum(ts.s.Db);
    // A journal that an earlier program left empty beside the database must not outlive it.
    ts.s.Db.close();
    const QString journal = ts.s.DatabasePath + QStringLiteral("-journal");
    QVERIFY(QFile(journal).open(QIODevice::WriteOnly));
    ts.s.Db.open(ts.s.DatabasePath);
    QVERIFY(QFileInfo::exists(journal));

    ts.prompter.expect(BackupText::RestoreWarning, Answer::Yes, Buttons::YesNo, Icon::Question)
        .expect(BackupText::OverwriteDatabase(ts.s.DatabasePath, bak), Answer::Yes, Buttons::YesNo, Icon::None)
        .expect(BackupText::Completed, Answer::Ok, Buttons::Ok, Icon::None);
    Restore(ts.s, bak);
    QVERIFY(ts.prompter.done());
    // Four stages in this order: the backup is checked, copied over, the result checked, and then
    // the replaced file is kept.
    QCOMPARE(progress.stages, QStringList({Stage::CheckingBackup, Stage::CopyingBackup, Stage::Checking,
                                           Stage::KeepingSafetyCopy}));

    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(ts.s.Db.path(), ts.s.DatabasePath);
    QCOMPARE(ContentChecksum(ts.s.Db), backedUp);
    QCOMPARE(ts.s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toInt(), 1);
    // The database it replaced is kept beside it.
    QCOMPARE(BeforeRestorePath(ts.s), ts.s.DatabasePath + QStringLiteral(".before-restore"));
    // The safety copy holds the data as it was just before the restore, donor 2 included.
    QCOMPARE(ContentChecksum(BeforeRestorePath(ts.s)), replaced);
    // The journal is not among the expected names, so the restore must not leave it beside the
    // database.
    QCOMPARE(strayFiles(ts.dir(), {"quillbook.mdb", "quillbook.bak", "quillbook.mdb.before-restore"}), QStringList());
}

void TestBackupRestore::restoreRepairsOldBackup()
{
    TestSession ts;
    // An earlier version left the end of continuing declarations and some tax empty.
    ts.addDonor(1, QStringLiteral("Abbott"), {}, {}, true, QDate(2004, 5, 1));
    ts.s.Db.exec(QStringLiteral("UPDATE [Donors] SET [Declaration To] = NULL"));
    ts.s.Db.exec(QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Amount], "
                                "[Tax Recoverable]) VALUES (1, 1, '2004-06-12', 1000000, NULL)"));
    const QString bak = ts.dir() + QStringLiteral("/old.bak");
    makeBackup(ts, bak);
    // The live tables are emptied, so the rows checked after the restore can only have come from
    // the backup.
    ts.s.Db.exec(QStringLiteral("DELETE FROM [Donors]"));
    ts.s.Db.exec(QStringLiteral("DELETE FROM [Donations]"));

    ts.prompter.expect(BackupText::RestoreWarning, Answer::Yes)
        .expect(BackupText::OverwriteDatabase(ts.s.DatabasePath, bak), Answer::Yes)
        .expect(BackupText::Completed);
    Restore(ts.s, bak);
    QVERIFY(ts.prompter.done());

    // The empty end date comes back as 31/12/2199, the same open-ended date that MakeRegister
    // gives its donors.
    QCOMPARE(DateFromDb(ts.s.Db.scalar(QStringLiteral("SELECT [Declaration To] FROM [Donors]"))), QDate(2199, 12, 31));
    const QVariant tax = ts.s.Db.scalar(QStringLiteral("SELECT [Tax Recoverable] FROM [Donations]"));
    QVERIFY(!tax.isNull());
    // The empty tax comes back as a stored 0 rather than a NULL.
    QCOMPARE(tax.toLongLong(), 0);
}

// QTEST_GUILESS_MAIN builds main on a QCoreApplication, so these tests run without a widget
// application.
QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
