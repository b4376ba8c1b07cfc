// Backup and restore: the questions and messages in their order, what ends up in the backup
// file, the database and the "Last Backup" setting, and what a refusal leaves untouched.
#include "tests/support/DamagedRegister.h"
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "engine/admin/BackupRestore.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/Dates.h"
#include "engine/core/Settings.h"
#include "engine/core/ShownPath.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <unistd.h>

using namespace quill;
using quill::test::AnsweringPrompter;
using quill::test::ContentChecksum;
using quill::test::DamageDonations;
using quill::test::FileHash;
using quill::test::MakeRegister;
using quill::test::TestSession;
using Answer = Prompter::Answer;
using Buttons = Prompter::Buttons;
using Icon = Prompter::Icon;

namespace {

// What lies in a folder, apart from the database, its backup and their expected companions:
// a temporary copy or a journal left behind shows up here.
QStringList strayFiles(const QString &dir, const QStringList &expected)
{
    // These are the names in the folder that are not in expected.
    QStringList out;
    for (const QString &name : quill::test::FilesIn(dir))
        if (!expected.contains(name))
            out << name;
    return out;
}

// A backup of the session's data as it is now, made by the engine.
void makeBackup(TestSession &ts, const QString &path)
{
    // This is SQLite's VACUUM INTO on the open connection, so it asks nothing and does not touch
    // the "Last Backup" setting.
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
    void restoreBringsOlderVersionUpToDate();
    void eachSafetyCopyKeptUnderItsOwnName();
    void safetyCopyLeftAsSecondNameOfLiveIsNotReused();
    void restoreRefusedWhileDatabaseHasOtherNames();
    void damagedBackupRefusedInPlainWords();
    void backupToAFullDisk();
};

void TestBackupRestore::backup_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("overwrite");
    // With no file there, the copy goes ahead without a question, so overwrite is true.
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
    // The older backup is written before the second donor is added, so it differs from what a new
    // backup would hold.
    if (existing) {
        QFile f(bak);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older backup");
    }
    ts.addDonor(2, QStringLiteral("Zoë Brontë"));
    const QByteArray data = ContentChecksum(ts.s.Db);
    const QByteArray oldBackup = FileHash(bak);

    // The overwrite question is expected only when a backup file is already there.
    if (existing)
        ts.prompter.expect(BackupText::OverwriteBackup, overwrite ? Answer::Yes : Answer::No, Buttons::YesNo,
                           Icon::None);
    ts.prompter.expect(overwrite ? BackupText::Completed : BackupText::Cancelled, Answer::Ok, Buttons::Ok, Icon::None);
    Backup(ts.s, bak);
    QVERIFY(ts.prompter.done());

    // After the backup the database is open again at its own path.
    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(ts.s.Db.path(), ts.s.DatabasePath);
    if (overwrite) {
        QCOMPARE(ContentChecksum(bak), data);
        // 07/03/2005 is the session's today, written dd/mm/yyyy even though the display format is
        // the long one.
        QCOMPARE(GetParameter(ts.s.Db, Param::LastBackup), QStringLiteral("07/03/2005"));
    } else {
        QCOMPARE(FileHash(bak), oldBackup);
        QCOMPARE(GetParameter(ts.s.Db, Param::LastBackup), QString());
    }
    // No temporary copy or journal is left beside the database and the backup.
    QCOMPARE(strayFiles(ts.dir(), {"quillbook.mdb", "quillbook.bak"}), QStringList());
}

void TestBackupRestore::backupWhenDatabaseMissing()
{
    TestSession ts;
    // The session now names a database file that does not exist. The backup is refused with a
    // message and no file is made.
    ts.s.DatabasePath = ts.dir() + QStringLiteral("/elsewhere.mdb");
    ts.prompter.expect(BackupText::DatabaseMissing, Answer::Ok, Buttons::Ok, Icon::None);
    Backup(ts.s, ts.dir() + QStringLiteral("/quillbook.bak"));
    QVERIFY(ts.prompter.done());
    QVERIFY(!QFileInfo::exists(ts.dir() + QStringLiteral("/quillbook.bak")));
}

void TestBackupRestore::backupToFolderThatDoesNotExist()
{
    TestSession ts;
    AnsweringPrompter answers;
    ts.s.prompter = &answers;
    // The message's text after its opening is not compared, only its start and its icon. Last
    // Backup stays empty.
    Backup(ts.s, ts.dir() + QStringLiteral("/no such folder/quillbook.bak"));
    QCOMPARE(answers.shown.size(), 1);
    QVERIFY2(answers.shown[0].text.startsWith(QStringLiteral("The backup could not be made")),
             qPrintable(answers.shown[0].text));
    QCOMPARE(answers.shown[0].icon, Icon::Exclamation);
    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(GetParameter(ts.s.Db, Param::LastBackup), QString());
}

void TestBackupRestore::restoreRefusals_data()
{
    QTest::addColumn<QString>("backupName");
    QTest::addColumn<bool>("proceed");
    QTest::addColumn<bool>("overwrite");
    // last and lastIcon are the final message and its icon, stored as an int.
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("lastIcon");
    QTest::newRow("No at the warning") << "quillbook.bak" << false << false << BackupText::Abandoned
                                       << int(Icon::Information);
    QTest::newRow("backup file missing") << "missing.bak" << true << false << BackupText::BackupMissing
                                         << int(Icon::None);
    QTest::newRow("No at the overwrite question")
        << "quillbook.bak" << true << false << BackupText::RestoreAbandoned << int(Icon::None);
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
    makeBackup(ts, bak);
    // This donor is added after the backup, so a restore that went ahead would lose it.
    ts.addDonor(7, QStringLiteral("Newer"));
    const QByteArray before = ContentChecksum(ts.s.Db);
    const QString chosen = ts.dir() + QLatin1Char('/') + backupName;

    ts.prompter.expect(BackupText::RestoreWarning, proceed ? Answer::Yes : Answer::No, Buttons::YesNo, Icon::Question);
    // The overwrite question comes only after Yes at the warning and only when the chosen file
    // exists. For "missing.bak" the next message is BackupMissing.
    if (proceed && QFileInfo::exists(chosen))
        ts.prompter.expect(BackupText::OverwriteDatabase(ts.s.DatabasePath, chosen),
                           overwrite ? Answer::Yes : Answer::No, Buttons::YesNo, Icon::None);
    ts.prompter.expect(last, Answer::Ok, Buttons::Ok, Icon(lastIcon));
    Restore(ts.s, chosen);
    QVERIFY(ts.prompter.done());

    QVERIFY(ts.s.Db.isOpen());
    // Each refusal leaves the database open with the newer donor.
    QCOMPARE(ContentChecksum(ts.s.Db), before);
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
    // A backup reports three stages: copy, check and save.
    QCOMPARE(progress.stages, QStringList({Stage::Copying, Stage::Checking, Stage::SavingBackup}));
    progress.stages.clear();
    const QByteArray backedUp = ContentChecksum(bak);
    ts.addDonor(2, QStringLiteral("Later"));
    const QByteArray replaced = ContentChecksum(ts.s.Db);
    // A journal that an earlier program left empty beside the database must not outlive it.
    ts.s.Db.close();
    const QString journal = ts.s.DatabasePath + QStringLiteral("-journal");
    QVERIFY(QFile(journal).open(QIODevice::WriteOnly));
    ts.s.Db.open(ts.s.DatabasePath);
    QVERIFY(QFileInfo::exists(journal));

    const QString kept = BeforeRestorePath(ts.s);
    // The first safety copy of 7 March 2005 takes the suffix -1.
    QCOMPARE(kept, ts.s.DatabasePath + QStringLiteral(".before-restore-2005-03-07-1"));
    ts.prompter.expect(BackupText::RestoreWarning, Answer::Yes, Buttons::YesNo, Icon::Question)
        .expect(BackupText::OverwriteDatabase(ts.s.DatabasePath, bak), Answer::Yes, Buttons::YesNo, Icon::None)
        .expect(BackupText::RestoreCompleted(kept), Answer::Ok, Buttons::Ok, Icon::None);
    Restore(ts.s, bak);
    QVERIFY(ts.prompter.done());
    QVERIFY2(BackupText::RestoreCompleted(kept).endsWith(QStringLiteral("Your previous database is kept as ") +
                                                         QDir::toNativeSeparators(kept) + QLatin1Char('.')),
             qPrintable(BackupText::RestoreCompleted(kept)));
    // A restore reports copying and checking the backup, checking again, and keeping the safety
    // copy.
    QCOMPARE(progress.stages,
             QStringList({Stage::CopyingBackup, Stage::CheckingBackup, Stage::Checking, Stage::KeepingSafetyCopy}));

    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(ts.s.Db.path(), ts.s.DatabasePath);
    QCOMPARE(ContentChecksum(ts.s.Db), backedUp);
    // Only Abbott remains, since Later was added after the backup.
    QCOMPARE(ts.s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toInt(), 1);
    // The database it replaced is kept beside it.
    QCOMPARE(ContentChecksum(kept), replaced);
    QCOMPARE(strayFiles(ts.dir(), {"quillbook.mdb", "quillbook.bak", "quillbook.mdb.before-restore-2005-03-07-1"}),
             QStringList());
}

void TestBackupRestore::restoreRepairsOldBackup()
{
    TestSession ts;
    // An earlier version left the end of continuing declarations and some tax empty.
    ts.addDonor(1, QStringLiteral("Abbott"), {}, {}, true, QDate(2004, 5, 1));
    // The backup is made with these fields empty, and then the live tables are emptied, so the
    // values checked afterwards can only come from the restored backup.
    ts.s.Db.exec(QStringLiteral("UPDATE [Donors] SET [Declaration To] = NULL"));
    ts.s.Db.exec(QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Amount], "
                                "[Tax Recoverable]) VALUES (1, 1, '2004-06-12', 1000000, NULL)"));
    const QString bak = ts.dir() + QStringLiteral("/old.bak");
    makeBackup(ts, bak);
    ts.s.Db.exec(QStringLiteral("DELETE FROM [Donors]"));
    ts.s.Db.exec(QStringLiteral("DELETE FROM [Donations]"));

    ts.prompter.expect(BackupText::RestoreWarning, Answer::Yes)
        .expect(BackupText::OverwriteDatabase(ts.s.DatabasePath, bak), Answer::Yes)
        .expect(BackupText::RestoreCompleted(BeforeRestorePath(ts.s)));
    Restore(ts.s, bak);
    QVERIFY(ts.prompter.done());

    // The empty end of a continuing declaration comes back as 31 December 2199, and the empty tax
    // comes back as 0 rather than NULL.
    QCOMPARE(DateFromDb(ts.s.Db.scalar(QStringLiteral("SELECT [Declaration To] FROM [Donors]"))), QDate(2199, 12, 31));
    const QVariant tax = ts.s.Db.scalar(QStringLiteral("SELECT [Tax Recoverable] FROM [Donations]"));
    QVERIFY(!tax.isNull());
    QCOMPARE(tax.toLongLong(), 0);
}

void TestBackupRestore::restoreBringsOlderVersionUpToDate()
{
    TestSession ts;
    ts.addDonor(1, QStringLiteral("Abbott"));
    ts.s.Db.exec(QStringLiteral("INSERT INTO [Donations] ([Donation Number], [Donor Number], [Date], [Fund], [Amount], "
                                "[Tax Recoverable]) VALUES (1, 1, '2004-06-12', 'Roof', 1000000, 0)"));
    // A backup made by a version before funds had a table of their own and donations a tax year.
    const QString bak = ts.dir() + QStringLiteral("/old.bak");
    makeBackup(ts, bak);
    {
        Database old;
        old.open(bak);
        // The views and the index go before the columns they use, since SQLite will not drop a
        // column that a view or index refers to. The block closes old before the restore.
        old.exec(QStringLiteral("DROP VIEW [Selected Donations]"));
        old.exec(QStringLiteral("DROP VIEW [Donors and Donations]"));
        old.exec(QStringLiteral("DROP TABLE [Funds]"));
        old.exec(QStringLiteral("DROP INDEX [Unclaimed donations by tax year]"));
        old.exec(QStringLiteral("ALTER TABLE [Donations] DROP COLUMN [Tax Year]"));
        old.exec(QStringLiteral("ALTER TABLE [Donors] DROP COLUMN [Outside UK?]"));
    }

    const QString kept = BeforeRestorePath(ts.s);
    ts.prompter.expect(BackupText::RestoreWarning, Answer::Yes)
        .expect(BackupText::OverwriteDatabase(ts.s.DatabasePath, bak), Answer::Yes)
        .expect(BackupText::RestoreCompleted(kept, {QStringLiteral("Database updated to Version 2.0.0")}));
    Restore(ts.s, bak);
    QVERIFY(ts.prompter.done());

    // In place already brought up to date: the fund lookups work without a restart.
    QVERIFY(ts.s.Db.hasTable(QStringLiteral("Funds")));
    QCOMPARE(ts.s.Db.scalar(QStringLiteral("SELECT group_concat([Fund Name]) FROM [Funds]")).toString(),
             QStringLiteral("Roof"));
    // 12 June 2004 lies in the tax year ending 5 April 2005, stored as 2005.
    QCOMPARE(ts.s.Db.scalar(QStringLiteral("SELECT [Tax Year] FROM [Donations]")).toInt(), 2005);
    QVERIFY(ts.s.Db.hasView(QStringLiteral("Donors and Donations")));
    // The field the backup lacked is there, No for its donor.
    QCOMPARE(ts.s.Db.scalar(QStringLiteral("SELECT [Outside UK?] FROM [Donors and Donations]")).toInt(), 0);
    // With the indexes on the field it lacked.
    QCOMPARE(ts.s.Db
                 .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                        "'Unclaimed donations by tax year'"))
                 .toInt(),
             1);
}

void TestBackupRestore::eachSafetyCopyKeptUnderItsOwnName()
{
    TestSession ts;
    ts.addDonor(1, QStringLiteral("Abbott"));
    const QString bak = ts.dir() + QStringLiteral("/quillbook.bak");
    makeBackup(ts, bak);
    // A safety copy of the earlier, undated kind is the user's to remove.
    QVERIFY(QFile::copy(bak, ts.s.DatabasePath + QStringLiteral(".before-restore")));

    QList<QByteArray> states;
    AnsweringPrompter answers;
    ts.s.prompter = &answers;
    // Before each restore a new donor is added and the state is recorded, so states[i - 1] is what
    // copy -i must hold.
    for (int i = 1; i <= 7; ++i) {
        // The backup restored by mistake, again and again, each time over other work.
        ts.addDonor(100 + i, QStringLiteral("Work %1").arg(i));
        states << ContentChecksum(ts.s.Db);
        const QString kept = BeforeRestorePath(ts.s);
        QCOMPARE(kept, ts.s.DatabasePath + QStringLiteral(".before-restore-2005-03-07-%1").arg(i));
        Restore(ts.s, bak);
        QCOMPARE(answers.texts().last(), BackupText::RestoreCompleted(kept));
    }
    const QStringList copies = SafetyCopies(ts.s);
    // Only the five newest, -3 to -7, are expected to remain after the loop. The two oldest are
    // removed.
    QCOMPARE(copies.size(), kKeptSafetyCopies);
    for (int i = 3; i <= 7; ++i) {
        const QString copy = copies[i - 3];
        QCOMPARE(copy, ts.s.DatabasePath + QStringLiteral(".before-restore-2005-03-07-%1").arg(i));
        QCOMPARE(ContentChecksum(copy), states[i - 1]);
    }
    // The undated copy is left alone by that pruning.
    QVERIFY(QFileInfo::exists(ts.s.DatabasePath + QStringLiteral(".before-restore")));

    // A new day starts its own count, after the copies of earlier days.
    FixedClock tomorrow(QDate(2005, 3, 8));
    ts.s.clock = &tomorrow;
    // The count starts again at 1 on a new day.
    QCOMPARE(BeforeRestorePath(ts.s), ts.s.DatabasePath + QStringLiteral(".before-restore-2005-03-08-1"));
}

void TestBackupRestore::safetyCopyLeftAsSecondNameOfLiveIsNotReused()
{
    TestSession ts;
    ts.addDonor(1, QStringLiteral("Abbott"));
    const QString bak = ts.dir() + QStringLiteral("/quillbook.bak");
    makeBackup(ts, bak);
    ts.addDonor(2, QStringLiteral("Later"));
    const QByteArray before = ContentChecksum(ts.s.Db);
    // A restore killed between making the safety copy (a second name of the live file) and the
    // rename: that "copy" is the live file and changes with it.
    const QString stale = BeforeRestorePath(ts.s);
    // link returns 0 when the second name was made.
    QCOMPARE(::link(QFile::encodeName(ts.s.DatabasePath).constData(), QFile::encodeName(stale).constData()), 0);

    AnsweringPrompter answers;
    ts.s.prompter = &answers;
    Restore(ts.s, bak);
    // The restore still completes. The link is not taken as a finished safety copy.
    QVERIFY2(answers.texts().last().startsWith(BackupText::Completed), qPrintable(answers.texts().join(" / ")));

    const QStringList copies = SafetyCopies(ts.s);
    // Exactly one copy remains, and it holds the database from before the restore.
    QCOMPARE(copies.size(), 1);
    QCOMPARE(answers.texts().last(), BackupText::RestoreCompleted(copies[0]));
    QCOMPARE(ContentChecksum(copies[0]), before);
    // A real, separate file: the restored database's writes do not reach it.
    ts.addDonor(3, QStringLiteral("After the restore"));
    ts.s.Db.close();
    // The database is closed before the check, and the copy is then compared with the live file.
    QVERIFY(!DatabaseFiles::SameFile(copies[0], ts.s.DatabasePath));
    QCOMPARE(ContentChecksum(copies[0]), before);
    QCOMPARE(strayFiles(ts.dir(), {"quillbook.mdb", "quillbook.bak", QFileInfo(copies[0]).fileName()}), QStringList());
}

void TestBackupRestore::restoreRefusedWhileDatabaseHasOtherNames()
{
    TestSession ts;
    ts.addDonor(1, QStringLiteral("Abbott"));
    const QString bak = ts.dir() + QStringLiteral("/quillbook.bak");
    makeBackup(ts, bak);
    ts.addDonor(2, QStringLiteral("Later"));
    const QByteArray before = ContentChecksum(ts.s.Db);
    QDir(ts.dir()).mkdir(QStringLiteral("shared"));
    const QString other = ts.dir() + QStringLiteral("/shared/register.mdb");
    // This gives the live database a second name in another folder.
    QCOMPARE(::link(QFile::encodeName(ts.s.DatabasePath).constData(), QFile::encodeName(other).constData()), 0);

    ts.prompter.expect(BackupText::RestoreWarning, Answer::Yes)
        .expect(BackupText::RestoreRefusedForLinks(ts.s.DatabasePath), Answer::Ok, Buttons::Ok, Icon::Exclamation);
    Restore(ts.s, bak);
    QVERIFY(ts.prompter.done());
    QVERIFY(BackupText::RestoreRefusedForLinks(ts.s.DatabasePath).contains(QStringLiteral("hard link")));
    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(ContentChecksum(ts.s.Db), before);
    QVERIFY(DatabaseFiles::SameFile(other, ts.s.DatabasePath));
    QCOMPARE(strayFiles(ts.dir(), {"quillbook.mdb", "quillbook.bak"}), QStringList());
}

// A damaged backup is refused in the user's words; what SQLite found goes to the details.
void TestBackupRestore::damagedBackupRefusedInPlainWords()
{
    TestSession ts;
    const QString bak = ts.dir() + QStringLiteral("/damaged.bak");
    MakeRegister(bak);
    DamageDonations(bak);
    const QByteArray before = ContentChecksum(ts.s.Db);

    ts.prompter.expect(BackupText::RestoreWarning, Answer::Yes, Buttons::YesNo, Icon::Question);
    // The message names the backup by ShownPath and says the database is unchanged.
    ts.prompter.expect(ShownPath(bak) + QStringLiteral(" is damaged.\r\n\r\nThe backup file cannot be restored. "
                                                       "Your database has not been changed."),
                       Answer::Ok, Buttons::Ok, Icon::Exclamation);
    Restore(ts.s, bak);
    QVERIFY(ts.prompter.done());
    // There is exactly one entry in the details, and it is not empty.
    QCOMPARE(ts.prompter.details().size(), 1);
    QVERIFY2(!ts.prompter.details().first().isEmpty(), "the check's findings belong in the details");
    QCOMPARE(ContentChecksum(ts.s.Db), before);
    // The copy that was checked goes with the refusal.
    QCOMPARE(strayFiles(ts.dir(), {"quillbook.mdb", "damaged.bak"}), QStringList());
}

// A backup onto a disk with too little room (a small memory stick, say): the user is told in
// plain words, the earlier backup stays as it was, and no part of a copy is left behind.
void TestBackupRestore::backupToAFullDisk()
{
    TestSession ts;
    {
        // The 300 donors are added in one transaction. This makes the database too big for the 64k
        // disk mounted below, which the test expects to fill.
        Transaction tx(ts.s.Db);
        for (int i = 1; i <= 300; ++i)
            ts.addDonor(i, QStringLiteral("Donor %1").arg(i));
        tx.commit();
    }
    QTemporaryDir disk;
    // Mounting needs privileges, so without them the test is skipped instead of failing.
    if (::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        QSKIP("mounting a small tmpfs is not permitted here; the full-disk test needs root with CAP_SYS_ADMIN");
    // The guard unmounts the disk on every way out, including an early return from a failed check,
    // before disk removes its folder. MNT_DETACH unmounts even if the disk is still in use.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH); });
    const QString bak = disk.path() + QStringLiteral("/quillbook.bak");
    {
        QFile f(bak);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older backup");
    }
    const QByteArray before = ContentChecksum(ts.s.Db);

    AnsweringPrompter answers;
    ts.s.prompter = &answers;
    Backup(ts.s, bak);
    // There are two messages: the question about the existing backup, then the failure.
    QCOMPARE(answers.texts().size(), 2);
    QCOMPARE(answers.texts().first(), BackupText::OverwriteBackup);
    const QString said = answers.texts().last();
    QVERIFY2(said.startsWith(QStringLiteral("The backup could not be made:\r\nThe copy to ")) &&
                 said.contains(QStringLiteral("could not be written because there is not enough space on the disk.")) &&
                 said.endsWith(QStringLiteral("Your database and any earlier backup file are unchanged.")),
             qPrintable(said));
    QCOMPARE(answers.shown.last().icon, Prompter::Icon::Exclamation);
    QFile kept(bak);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("an older backup"));
    // Hidden files are listed too, so a partial copy under a hidden name would show up. Only the
    // old backup remains.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("quillbook.bak")});
    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(ContentChecksum(ts.s.Db), before);
}

QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
