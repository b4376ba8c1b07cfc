// The check of the whole file: a sound register passes, one whose [Donations] pages are
// overwritten (it still opens and lists its donors) is found damaged without being changed,
// and a backup never puts a damaged copy in the place of a good backup.
#include "tests/support/DamagedRegister.h"
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "engine/admin/BackupRestore.h"
#include "engine/core/Database.h"
#include "engine/admin/FileCheck.h"
#include "engine/core/Session.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

class TestFileCheck : public QObject {
    Q_OBJECT
private slots:
    void soundFilePasses();
    void damagedDonationsAreFound_data();
    void damagedDonationsAreFound();
    void stoppedCheckTellsNothing();
    void backupNeverReplacesAGoodBackupWithADamagedCopy_data();
    void backupNeverReplacesAGoodBackupWithADamagedCopy();
    void backupAfterACleanCheck();
};

void TestFileCheck::soundFilePasses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Session::kDatabaseName);
    MakeRegister(path);
    const FileCheckResult r = CheckWholeFile(path);
    QVERIFY(r.completed);
    QCOMPARE(r.problems, QStringList());
}

namespace {

void Damage(const QString &path, const QString &how)
{
    if (how == QLatin1String("pages"))
        DamageDonations(path);
    else
        FlipBitInADonation(path);
}

// The Backup command on the register at `path`, as the program runs it in `dir`.
void BackUp(const QString &dir, const QString &path, const QString &backup, Prompter &prompter)
{
    FixedClock clock(QDate(2005, 3, 7));
    Session s;
    s.prompter = &prompter;
    s.clock = &clock;
    s.WorkingDirectory = dir;
    s.ExecutableDirectory = QStringLiteral(QUILL_BIN_DIR);
    s.DatabasePath = path;
    s.Db.open(path);
    Backup(s, backup);
    s.Db.close();
}

} // namespace

void TestFileCheck::damagedDonationsAreFound_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("pages overwritten") << "pages";
    // Every page still well-formed: SQLite's quick check passes it.
    QTest::newRow("one bit flipped in a record") << "bit";
}

void TestFileCheck::damagedDonationsAreFound()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString path = dir.filePath(Session::kDatabaseName);
    MakeRegister(path);
    Damage(path, how);
    const QByteArray before = FileHash(path);
    {
        // It opens as at start-up, and its donors can be listed: nothing shows the damage yet.
        Database db;
        db.open(path);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toInt(), 20);
    }
    const FileCheckResult r = CheckWholeFile(path);
    QVERIFY(r.completed);
    QVERIFY(!r.problems.isEmpty());
    QCOMPARE(FileHash(path), before);
    const QString told = DamagedFileText(path);
    QVERIFY(told.contains(QDir::toNativeSeparators(path)));
    QVERIFY(told.contains(QStringLiteral("restore your last good backup")));
    QVERIFY(told.contains(QStringLiteral("Update / Compress database")));
    QVERIFY(told.contains(QStringLiteral("The file has not been changed.")));
}

void TestFileCheck::stoppedCheckTellsNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Session::kDatabaseName);
    MakeRegister(path);
    DamageDonations(path);
    const std::atomic_bool stop{true};
    const FileCheckResult r = CheckWholeFile(path, &stop);
    QVERIFY(!r.completed);
    QVERIFY(r.problems.isEmpty());
}

void TestFileCheck::backupNeverReplacesAGoodBackupWithADamagedCopy_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("checkedBefore");
    QTest::newRow("pages overwritten") << "pages" << false;
    QTest::newRow("one bit flipped in a record") << "bit" << false;
    // The file was found sound, then changed on the disk: that result no longer holds.
    QTest::newRow("a bit flipped after a clean check") << "bit" << true;
}

void TestFileCheck::backupNeverReplacesAGoodBackupWithADamagedCopy()
{
    QFETCH(QString, how);
    QFETCH(bool, checkedBefore);
    QTemporaryDir dir;
    const QString path = dir.filePath(Session::kDatabaseName), backup = dir.filePath(Session::kBackupName);
    MakeRegister(path);
    QVERIFY(QFile::copy(path, backup)); // the last good backup
    if (checkedBefore)
        QVERIFY(CheckWholeFile(path).problems.isEmpty());
    QTest::qWait(20); // a change of the file shows in its time of change
    Damage(path, how);
    const QByteArray goodBackup = FileHash(backup), damaged = FileHash(path);

    AnsweringPrompter prompter; // Yes to replacing the backup
    BackUp(dir.path(), path, backup, prompter);

    QVERIFY2(!prompter.texts().contains(BackupText::Completed), qPrintable(prompter.texts().join(" | ")));
    QCOMPARE(FileHash(backup), goodBackup);
    QCOMPARE(FileHash(path), damaged);
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QCOMPARE(names, (QStringList{Session::kBackupName, Session::kDatabaseName}));
}

// A file the check has just found sound, unchanged since: the backup is made and checked, and
// a second backup of the unchanged file is as good.
void TestFileCheck::backupAfterACleanCheck()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(Session::kDatabaseName), backup = dir.filePath(Session::kBackupName);
    MakeRegister(path);
    QVERIFY(CheckWholeFile(path).problems.isEmpty());

    AnsweringPrompter prompter;
    BackUp(dir.path(), path, backup, prompter);
    QCOMPARE(prompter.texts().last(), BackupText::Completed);
    QVERIFY(CheckWholeFile(backup).problems.isEmpty());
}

QTEST_GUILESS_MAIN(TestFileCheck)
#include "tst_filecheck.moc"
