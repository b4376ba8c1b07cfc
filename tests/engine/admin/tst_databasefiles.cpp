// The file operations under backup, restore and rebuild: what start-up clears of a killed
// operation and what it must never touch.
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/TestSession.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/Database.h"
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <unistd.h>

using namespace quill;
using quill::test::FileHash;
using quill::test::TestSession;

namespace {

// Creates or truncates the file at path and checks that every byte was written; it makes both the
// plain leftovers and the unreadable file that takes the database's name.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Uses POSIX link() because QFile::link makes symbolic links. The new name shares the live
// database's inode and holds no copy, and the helper returns false on any error, such as a name
// that already exists.
bool hardLink(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Lists regular files, hidden and system ones included, sorted by name, so a test can compare a
// whole folder exactly. Without QDir::Dirs, subfolders and the . and .. entries are left out, but
// symbolic links to files are still listed.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Each slot is a QtTest case, and a slot ending in _data supplies the rows for the slot of the
// same name, which runs once per row.
class TestDatabaseFiles : public QObject {
    Q_OBJECT
private slots:
    void removeLeftovers_data();
    void removeLeftovers();
    void failureRemovesCopyAndReopens_data();
    void failureRemovesCopyAndReopens();
    void replacedFileThatWillNotOpenIsPutBack();
    void copyHoldsWhatTheConnectionSees_data();
    void copyHoldsWhatTheConnectionSees();
};

// The rows pair a file name with how the entry is made and whether clean-up must remove it. The
// same name can turn up with different kinds: quillbook.old as a hard link to the live file is
// removed, but as a plain file or a symbolic link it stays. So the outcome depends on both the
// shape of the name and what the entry is.
void TestDatabaseFiles::removeLeftovers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // "file", "link to live", "symlink to live"
    QTest::addColumn<bool>("removed");

    // What a killed operation leaves.
    QTest::newRow("a backup in the making") << "quillbook.bak.partial-0a1b2c"
                                            << "file" << true;
    QTest::newRow("its journal") << "quillbook.bak.partial-0a1b2c-journal"
                                 << "file" << true;
    QTest::newRow("a rebuild in the making") << "quillbook.new.partial-ffffff"
                                             << "file" << true;
    QTest::newRow("a restored copy in the making") << "quillbook.mdb.restoring-123456"
                                                   << "file" << true;
    QTest::newRow("a safety copy in the making") << "quillbook.mdb.before-restore.keeping-abcdef"
                                                 << "file" << true;
    QTest::newRow("a backup of another name in the making") << "march.bak.partial-00ff00"
                                                            << "file" << true;
    // A kill between the two steps of a swap: a name of ours that is only the live file again.
    QTest::newRow("quillbook.old, a second name of the live file") << "quillbook.old"
                                                                   << "link to live" << true;
    QTest::newRow("a safety copy, a second name of the live file") << "quillbook.mdb.before-restore"
                                                                   << "link to live" << true;
    QTest::newRow("a dated safety copy, a second name of the live file")
        << "quillbook.mdb.before-restore-2026-12-14-094501"
        << "link to live" << true;

    // What is the user's, or real data, stays.
    QTest::newRow("the database's own journal (rolled back on opening)") << "quillbook.mdb-journal"
                                                                         << "file" << false;
    QTest::newRow("a real quillbook.old") << "quillbook.old"
                                          << "file" << false;
    QTest::newRow("a rebuilt file the user kept") << "quillbook.new"
                                                  << "file" << false;
    QTest::newRow("a real safety copy") << "quillbook.mdb.before-restore-2026-12-14-094501"
                                        << "file" << false;
    QTest::newRow("the backup") << "quillbook.bak"
                                << "file" << false;
    // A hard link to the live file is not enough by itself: the name must also have one of the
    // shapes removed above.
    QTest::newRow("a name of the user's that is a second name of the database") << "mine.mdb"
                                                                                << "link to live" << false;
    QTest::newRow("a symbolic link named quillbook.old") << "quillbook.old"
                                                         << "symlink to live" << false;
    QTest::newRow("not quite our shape") << "notes.partial-12345"
                                         << "file" << false;
    // This is the same shape as the first row except for upper-case hex, and it is kept, so the
    // suffix is matched case-sensitively.
    QTest::newRow("capital letters are not ours") << "quillbook.bak.partial-0A1B2C"
                                                  << "file" << false;
}

// Makes one leftover beside a closed database and runs the clean-up. It then checks the returned
// list, whether the entry is still there, and that the live file is unchanged byte for byte.
void TestDatabaseFiles::removeLeftovers()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    TestSession ts;
    ts.addDonor(1, QStringLiteral("Abbott"));
    // The connection is closed first so that the folder holds only the database file, which the
    // file count at the end relies on.
    ts.s.Db.close();
    const QString path = ts.dir() + QLatin1Char('/') + name;
    if (kind == QLatin1String("file"))
        writeFile(path, "left behind");
    else if (kind == QLatin1String("link to live"))
        QVERIFY(hardLink(ts.s.DatabasePath, path));
    else
        QVERIFY(QFile::link(ts.s.DatabasePath, path));
    // The hash is taken after the link is made, so comparing it later shows that removing one name
    // of the file left the data reached through the other untouched.
    const QByteArray live = FileHash(ts.s.DatabasePath);

    const QStringList gone = DatabaseFiles::RemoveLeftovers(ts.s);

    // RemoveLeftovers returns the full paths it removed: exactly this one path when the row
    // expects removal, and an empty list otherwise.
    QCOMPARE(gone, removed ? QStringList{path} : QStringList{});
    // QFileInfo::exists follows symbolic links, so isSymLink is checked as well to detect the link
    // entry itself.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    QCOMPARE(FileHash(ts.s.DatabasePath), live);
    // Deleting a hard link only drops a name, so the live path must still be a regular file.
    QCOMPARE(QFileInfo(ts.s.DatabasePath).isFile(), true);
    // When the entry is kept there are two files, the database and the leftover; a symbolic link
    // counts here because QDir::Files lists links to files.
    QCOMPARE(filesIn(ts.dir()).size(), removed ? 1 : 2);
}

// placed says whether the new file had been renamed onto its target before the failure. message is
// the only text the prompter may show, with CRLF line breaks: the heading, then the cause, and,
// only when nothing was placed, a blank line and the reassurance.
void TestDatabaseFiles::failureRemovesCopyAndReopens_data()
{
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("message");
    QTest::newRow("before the copy is in place")
        << false << "Not done:\r\nthe disk is on fire\r\n\r\nAll is as it was.";
    QTest::newRow("after it") << true << "Done, not finished:\r\nthe disk is on fire";
}

void TestDatabaseFiles::failureRemovesCopyAndReopens()
{
    QFETCH(bool, placed);
    QFETCH(QString, message);
    TestSession ts;
    quill::test::AnsweringPrompter answers;
    ts.s.prompter = &answers;
    const QString target = ts.dir() + QStringLiteral("/quillbook.bak");
    {
        // The job is declared inside this block so that it is destroyed before the checks below
        // run.
        DatabaseFiles::Replacement job(ts.s);
        // makeTemp names a new file beside the target, and the check below pins its .partial-
        // suffix.
        const QString tmp = job.makeTemp(target, DatabaseFiles::Tag::Partial);
        QVERIFY(tmp.startsWith(target + QStringLiteral(".partial-")));
        writeFile(tmp, "half");
        // A journal next to the temporary file, as SQLite leaves while writing, must also be
        // removed when the failure comes before placement.
        if (!placed)
            writeFile(tmp + QStringLiteral("-journal"), "its journal");
        // Renaming onto the target and then calling placed() marks the point after which the new
        // file stays, even when the operation fails.
        if (placed) {
            QVERIFY(QFile::rename(tmp, target));
            job.placed();
        }
        // The connection is closed as the real operation would leave it, so the isOpen check
        // afterwards shows that reportFailure reopens it.
        ts.s.Db.close(); // the operation had closed the database
        // The three texts are the heading used before placement, the line added only in that case,
        // and the heading used after placement; each row's message shows which of them appear.
        job.reportFailure(FileOpError(QStringLiteral("the disk is on fire")), QStringLiteral("Not done"),
                          QStringLiteral("All is as it was."), QStringLiteral("Done, not finished"));
    }
    QCOMPARE(answers.texts(), QStringList{message});
    QCOMPARE(answers.shown[0].icon, Prompter::Icon::Exclamation);
    QVERIFY(ts.s.Db.isOpen());
    // Before placement, both the temporary file and its journal are gone. After placement, the
    // placed backup stays beside the database.
    QCOMPARE(filesIn(ts.dir()),
             placed ? QStringList({"quillbook.bak", "quillbook.mdb"}) : QStringList{"quillbook.mdb"});
}

void TestDatabaseFiles::replacedFileThatWillNotOpenIsPutBack()
{
    TestSession ts;
    ts.addDonor(1, QStringLiteral("Abbott"));
    // The contents checksum is taken while the connection is open, to show at the end that the
    // same rows are back in use.
    const QByteArray data = quill::test::ContentChecksum(ts.s.Db);
    ts.s.Db.close();
    // The swap has happened: the old file is kept aside and something unreadable has the name.
    const QString kept = ts.s.DatabasePath + QStringLiteral(".before-restore");
    // The file is renamed, not copied, so kept is the very file whose contents were checksummed.
    QVERIFY(QFile::rename(ts.s.DatabasePath, kept));
    writeFile(ts.s.DatabasePath, "not a database at all");
    quill::test::AnsweringPrompter answers;
    ts.s.prompter = &answers;

    DatabaseFiles::Replacement job(ts.s);
    // Marks the swap as done, the state in which openReplaced is called.
    job.placed();
    // openReplaced returns false when the file now holding the name fails to open, and the word
    // passed in appears in the message.
    QVERIFY(!job.openReplaced(kept, QStringLiteral("restored")));

    QCOMPARE(answers.shown.size(), 1);
    const QString text = answers.shown[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("The restored database could not be opened:\r\n")) &&
                 text.endsWith(QStringLiteral("Your previous database has been put back and is in use.")),
             qPrintable(text));
    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(quill::test::ContentChecksum(ts.s.Db), data);
    // Neither the unreadable file nor the kept name remains, because the kept file has taken the
    // database's name again.
    QCOMPARE(filesIn(ts.dir()), QStringList{"quillbook.mdb"});
}

// A page-for-page copy holds every committed row, wherever SQLite keeps it: in the file itself
// (copied as it is on disk), or still in the write-ahead log of a file another program keeps
// that way (a backup chosen for restore), which a copy of the file alone would lose.
void TestDatabaseFiles::copyHoldsWhatTheConnectionSees_data()
{
    QTest::addColumn<QString>("journalMode");
    QTest::newRow("rollback journal") << QStringLiteral("DELETE");
    QTest::newRow("write-ahead log, not yet written back") << QStringLiteral("WAL");
}

void TestDatabaseFiles::copyHoldsWhatTheConnectionSees()
{
    QFETCH(QString, journalMode);
    TestSession ts;
    // Fifty rows are written through the session's own connection and checksummed, and then that
    // connection is closed.
    for (int i = 1; i <= 50; ++i)
        ts.addDonor(i, QStringLiteral("Donor %1").arg(i));
    const QByteArray data = quill::test::ContentChecksum(ts.s.Db);
    ts.s.Db.close();

    // Another program holds the file open in its own way, with rows of its own added last.
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(ts.s.DatabasePath).constData(), &other), SQLITE_OK);
    // The guard closes the connection on every exit, including an early return from a failed
    // QCOMPARE. The connection stays open until then, so in WAL mode the -wal file and its frames
    // exist throughout the copy.
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    // wal_autocheckpoint=0 stops SQLite from writing the log back into the main file, so in WAL
    // mode row 51 exists only in the -wal file. In DELETE mode the insert commits straight into
    // the file.
    const QByteArray setUp = "PRAGMA journal_mode=" + journalMode.toLatin1() +
                             "; PRAGMA wal_autocheckpoint=0; "
                             "INSERT INTO [Donors] ([Donor Number], [Surname]) VALUES (51, 'Last')";
    QCOMPARE(sqlite3_exec(other, setUp.constData(), nullptr, nullptr, nullptr), SQLITE_OK);

    Database source;
    // A read-only reader sees committed WAL frames, so this connection's view includes row 51.
    source.open(ts.s.DatabasePath, Database::Mode::ReadOnly);
    const QString copy = ts.dir() + QStringLiteral("/copy.mdb");
    DatabaseFiles::CopyPages(source, copy);
    // The expected checksum comes from the source connection, which sees all 51 rows, and not from
    // the main file alone.
    const QByteArray expected = quill::test::ContentChecksum(source);
    source.close();
    // This proves the other program's row changed the contents, so a copy that lost it would fail
    // the comparisons below.
    QVERIFY(expected != data);

    Database copied;
    copied.open(copy);
    QCOMPARE(copied.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toInt(), 51);
    QCOMPARE(quill::test::ContentChecksum(copied), expected);
    // quick_check returns the single value ok for a file with no damage it can detect.
    QCOMPARE(copied.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestDatabaseFiles)
#include "tst_databasefiles.moc"
