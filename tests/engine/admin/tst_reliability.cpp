// What a user's trust rests on: a backup, a restore or a rebuild killed at any moment leaves
// the database whole (as it was, or as the operation made it, never a mix); a file that is not
// a sound database of this program is never restored over the data; a full disk is reported
// and leaves no half file; the database itself is never taken as its own backup.
//
// The kill tests run this same program as a child (QUILL_RELIABILITY_CHILD set) that performs
// one operation on a sample register with a prompter answering Yes, and kill it with SIGKILL
// at a random moment.
#include "tests/support/DatabaseSnapshot.h"
#include "tests/support/KillHarness.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSession.h"
#include "engine/admin/BackupRestore.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/admin/UpdateDatabase.h"
#include "engine/core/Database.h"
#include "tools/sampledata/SampleData.h"
#include "engine/core/Settings.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using namespace quill;
using quill::test::AnsweringPrompter;
using quill::test::ChildRun;
using quill::test::ContentChecksum;
using quill::test::FileHash;
using quill::test::FilesIn;
using quill::test::KillHarness;
using quill::test::KillSeed;
using quill::test::SmallDisk;
using quill::test::TestSession;
using quill::test::WriteFile;
using Icon = Prompter::Icon;

namespace {

// When this variable is set, main runs one operation as the child instead of the tests. Its value
// is "op|dir": the text before the first '|' names the operation, and all the rest, further '|'
// included, is the working directory.
const char *kChildVariable = "QUILL_RELIABILITY_CHILD";
// The one fixed day given to the child's clock and Session, and to the full-disk test. The names
// the test expects beside the database, such as the safety copy checked below, are spelled for
// this day.
const QDate kToday(2024, 3, 7);

// ---- the child: one operation, every question answered Yes, every message on stdout ----

class ChildPrompter : public Prompter {
public:
    // Prints each message on one stdout line, with its CR LF pairs turned into " | ", so the
    // parent can search the output line by line. It answers Ok when Ok is the only button and Yes
    // otherwise, so no question stops the operation.
    Answer ask(const QString &text, Buttons buttons, Icon, const QString &) override
    {
        std::printf("message: %s\n", qPrintable(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" | "))));
        // Flushed at once: a SIGKILL later ends the process without flushing stdio, and the
        // parent's report would lose the text.
        std::fflush(stdout);
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
};

// The points of an operation where the child can be told to stop itself (QUILL_KILL_POINT): each
// stage it reports, and just before and just after each link and rename of its file swaps.
// Every point passed is printed, so the parent learns them from a run to the end.
QByteArray g_killAt;
// These number the links and renames in the order the one operation of this process makes them.
// "before link 1" is therefore its first link, and the counters never need resetting.
int g_links = 0, g_renames = 0;

// Every call prints "point: <name>", so a run to the end lists all points passed. When the name
// equals the one asked for, the process kills itself right there, with no destructor or clean-up
// running.
void Point(const QString &name)
{
    const QByteArray n = name.toUtf8();
    std::printf("point: %s\n", n.constData());
    // When QUILL_KILL_POINT is unset, g_killAt is empty and matches nothing, since every name
    // passed here carries a "stage", "before" or "after" prefix.
    if (n == g_killAt) {
        std::printf("stopping at: %s\n", n.constData());
        // Flushed before raise so the parent sees "stopping at:", which it requires to count the
        // run as having reached the point.
        std::fflush(stdout);
        ::raise(SIGKILL);
    }
    // Passing points still reach the pipe before the next step, so the output of a run killed
    // later is complete up to that moment.
    std::fflush(stdout);
}

// Stands in for ::link so the operation can be stopped just before the new name appears or just
// after it. It returns link's own result.
int PointedLink(const char *from, const char *to)
{
    const QString n = QStringLiteral("link %1").arg(++g_links);
    Point(QStringLiteral("before ") + n);
    const int rc = ::link(from, to);
    // errno is saved across the second Point, whose printf and fflush may change it. The caller
    // reads errno after a failed link.
    const int err = errno;
    Point(QStringLiteral("after ") + n);
    errno = err;
    return rc;
}

// The same wrapping for ::rename, numbered separately, so "rename 2" is the second rename whatever
// links come between.
int PointedRename(const char *from, const char *to)
{
    const QString n = QStringLiteral("rename %1").arg(++g_renames);
    Point(QStringLiteral("before ") + n);
    const int rc = ::rename(from, to);
    const int err = errno;
    Point(QStringLiteral("after ") + n);
    errno = err;
    return rc;
}

// Turns each stage the operation reports through Session::progress into a point named "stage
// <what>".
class PointedStages : public ProgressReporter {
public:
    void stage(const QString &what) override { Point(QStringLiteral("stage ") + what); }
};

// Sets up a Session as the program would in dir, with dir/bin as the executable directory where
// prepareRun placed the template. It then runs one operation. Exit code 3 means the database did
// not open, 2 an unknown operation, and 0 that the operation returned. Whether that operation
// succeeded shows only in the printed messages.
int RunChild(const QString &job)
{
    const QString op = job.section(QLatin1Char('|'), 0, 0);
    const QString dir = job.section(QLatin1Char('|'), 1);
    ChildPrompter prompter;
    FixedClock clock(kToday);
    Session s;
    s.WorkingDirectory = dir;
    s.ExecutableDirectory = dir + QStringLiteral("/bin");
    s.DatabasePath = s.workingFile(Session::kDatabaseName);
    s.Today = kToday;
    s.prompter = &prompter;
    s.clock = &clock;
    PointedStages stages;
    s.progress = &stages;
    // Read before anything runs, so even the first stage can be a kill point.
    g_killAt = qgetenv("QUILL_KILL_POINT");
    // From here on, the links and renames made through DatabaseFiles pass the Point calls above.
    // This has to be in place before the operation starts.
    DatabaseFiles::Calls() = {&PointedLink, &PointedRename};
    try {
        s.Db.open(s.DatabasePath);
    } catch (const OpenError &e) {
        std::printf("cannot open: %s\n", qPrintable(e.message()));
        return 3;
    }
    // Printed once the database is open. A random run must show this line, so a kill counted as
    // landing inside the operation did not come during start-up.
    std::printf("ready\n");
    std::fflush(stdout);
    // Only the operation is timed. The parent reads "done in N ms" from the full runs to scale its
    // random kill moments.
    QElapsedTimer timer;
    timer.start();
    if (op == QLatin1String("backup"))
        Backup(s, s.workingFile(Session::kBackupName));
    else if (op == QLatin1String("restore"))
        Restore(s, dir + QStringLiteral("/source.bak"));
    else if (op == QLatin1String("rebuild"))
        UpdateAndCompact(s);
    else
        return 2;
    std::printf("done in %lld ms\n", timer.elapsed());
    return 0;
}

// ---- helpers of the parent ----

// Bytes of the live file, read with no connection open on it.
QByteArray liveBytesHash(Session &s)
{
    // The connection is closed while hashing so the bytes on disk are read with nothing open on
    // them. The file is then reopened, so the caller's session stays usable.
    s.Db.close();
    const QByteArray h = FileHash(s.DatabasePath);
    s.Db.open(s.DatabasePath);
    return h;
}

// A copy in the making that a kill may leave: named so that nothing takes it for a database.
bool isTemporaryCopy(const QString &name)
{
    // A name holding any of the tags, wherever in the name, counts as a copy in the making. The
    // regular expression used for leftCopy below must keep the same three tags.
    for (const char *tag : {".partial-", ".restoring-", ".keeping-"})
        if (name.contains(QLatin1String(tag)))
            return true;
    return false;
}

} // namespace

class TestReliability : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedPartWay_data();
    void killedPartWay();
    void restoreRefusesUnsoundFile_data();
    void restoreRefusesUnsoundFile();
    void fullDisk_data();
    void fullDisk();
    void databaseIsNeverItsOwnBackup_data();
    void databaseIsNeverItsOwnBackup();

private:
    QTemporaryDir m_work;
    QString m_sample;   // a register of some 50,000 donations
    QString m_source;   // a backup of another state of it, for the restores
    QString m_template; // the template with one more fund, so a rebuild changes the data
    // Content checksum of m_sample: the "before" state, since prepareRun gives every run a copy of
    // m_sample as its live file.
    QByteArray m_sampleSum;
    // Builds one run's directory. Runs to the end and killed runs must start from the same files.
    void prepareRun(const QString &op, const QString &dir);
};

// Builds, once for all tests, the sample register and the restore source. The source is a VACUUM
// INTO copy with every seventh donation deleted and every eleventh donor renamed, so a restore
// changes the content. It also builds a template with one extra fund.
void TestReliability::initTestCase()
{
    QElapsedTimer t;
    t.start();
    m_sample = m_work.filePath(QStringLiteral("sample.mdb"));
    QVERIFY(QFile::copy(TestSession::templatePath(), m_sample));
    // Owner read and write are set on the copy so it can be written whatever permissions the
    // template carries.
    QFile::setPermissions(m_sample, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        Database db;
        db.open(m_sample);
        SampleOptions o;
        o.donors = 5000;
        o.donations = 50000;
        o.today = kToday;
        GenerateSampleData(db, o);
        QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM [Donations]")).toInt() >= 50000);
        m_sampleSum = ContentChecksum(db);

        m_source = m_work.filePath(QStringLiteral("source.bak"));
        // The copy is taken after the checksum, from the same connection, and changed only
        // afterwards in its own block.
        db.exec(QStringLiteral("VACUUM INTO ?"), {m_source});
    }
    {
        Database src;
        src.open(m_source);
        src.exec(QStringLiteral("DELETE FROM [Donations] WHERE [Donation Number] % 7 = 0"));
        src.exec(QStringLiteral("UPDATE [Donors] SET [Surname] = 'Restored' WHERE [Donor Number] % 11 = 0"));
    }
    m_template = m_work.filePath(QStringLiteral("empty.mdb"));
    QVERIFY(QFile::copy(TestSession::templatePath(), m_template));
    QFile::setPermissions(m_template, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        Database tpl;
        tpl.open(m_template);
        tpl.exec(QStringLiteral("INSERT INTO [Funds] ([Fund Name]) VALUES ('Kill Test Fund')"));
    }
    qInfo("sample register of %lld bytes made in %lld ms", QFileInfo(m_sample).size(), t.elapsed());
}

// Lays out dir/bin/empty.mdb and the live quillbook.mdb for every operation. A backup run also
// gets an older backup of plain text, which is no database, so its survival can be told by its
// bytes alone. A restore run gets source.bak.
void TestReliability::prepareRun(const QString &op, const QString &dir)
{
    QDir().mkpath(dir + QStringLiteral("/bin"));
    const QString live = dir + QStringLiteral("/quillbook.mdb");
    QVERIFY(QFile::copy(m_sample, live));
    QFile::setPermissions(live, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(QFile::copy(m_template, dir + QStringLiteral("/bin/empty.mdb")));
    if (op == QLatin1String("backup"))
        WriteFile(dir + QStringLiteral("/quillbook.bak"), "an older backup that must survive a failed one");
    if (op == QLatin1String("restore"))
        QVERIFY(QFile::copy(m_source, dir + QStringLiteral("/source.bak")));
}

void TestReliability::killedPartWay_data()
{
    QTest::addColumn<QString>("op");
    // Every point the operation must pass, in order: a point missing, or a new one not named
    // here, fails the test, so no stage can go untested.
    QTest::addColumn<QStringList>("points");
    // The first point from which the database is the operation's result; none for a backup.
    QTest::addColumn<QString>("swapped");
    // A backup makes no link and puts its copy in place with one rename. With no swap point, only
    // the general check that the database is before or after applies.
    QTest::newRow("backup") << "backup"
                            << QStringList{"stage " + Stage::Copying, "stage " + Stage::Checking,
                                           "stage " + Stage::SavingBackup, "before rename 1", "after rename 1"}
                            << QString();
    // A restore keeps a safety copy through a link, then renames twice. From "after rename 2"
    // onward the database must be the restored content, and at every earlier point it must be as
    // it was.
    QTest::newRow("restore") << "restore"
                             << QStringList{"stage " + Stage::CopyingBackup,
                                            "stage " + Stage::CheckingBackup,
                                            "stage " + Stage::Checking,
                                            "stage " + Stage::KeepingSafetyCopy,
                                            "before link 1",
                                            "after link 1",
                                            "before rename 1",
                                            "after rename 1",
                                            "before rename 2",
                                            "after rename 2"}
                             << "after rename 2";
    // A rebuild renames before it links. As with a restore, the second rename is the swap.
    QTest::newRow("rebuild") << "rebuild"
                             << QStringList{"stage " + Stage::CopyingIntoNew,
                                            "stage " + Stage::CheckingNew,
                                            "stage " + Stage::SavingNew,
                                            "before rename 1",
                                            "after rename 1",
                                            "before link 1",
                                            "after link 1",
                                            "before rename 2",
                                            "after rename 2"}
                             << "after rename 2";
}

// Three runs to the end learn the points passed, the typical duration and the result. Then one run
// is killed at each named point, followed by randomRuns runs killed at random moments. After each
// kill the directory, the database, the files beside it and the next start-up are checked. The
// last run is then taken to the end again.
void TestReliability::killedPartWay()
{
    QFETCH(QString, op);
    QFETCH(QStringList, points);
    QFETCH(QString, swapped);
    // QUILL_KILL_RUNS replaces the default of 12 random runs. Zero is allowed and skips the final
    // check that some random kill landed.
    const int randomRuns =
        qEnvironmentVariableIsSet("QUILL_KILL_RUNS") ? qEnvironmentVariableIntValue("QUILL_KILL_RUNS") : 12;
    // The random kill moments come from one seed, printed, and taken from QUILL_KILL_SEED when
    // set, so a failing run can be replayed exactly.
    const quint32 seed = KillSeed(op);
    const QString replay = QStringLiteral(" (random seed %1)").arg(seed);

    // QProcessEnvironment starts empty, so the child sees only the variable that makes it run op
    // in dir.
    auto job = [&](const QString &dir) {
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(kChildVariable), op + QLatin1Char('|') + dir);
        return KillHarness(env);
    };
    static const QRegularExpression pointLine(QStringLiteral("^point: (.*)$"), QRegularExpression::MultilineOption);

    // Runs to the end: the state they leave, the points passed, and how long the operation takes.
    const QString full = m_work.filePath(op + QStringLiteral("-full"));
    QList<qint64> times;
    // Each of the three full runs must pass exactly the listed points, in order. A stage added to
    // or dropped from the operation therefore fails here until the table above names it.
    for (int i = 0; i < 3; ++i) {
        QDir(full).removeRecursively();
        prepareRun(op, full);
        const ChildRun r = job(full).toEnd();
        const QString &out = r.output;
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(out));
        QVERIFY2(out.contains(BackupText::Completed) || out.contains(UpdateText::Completed), qPrintable(out));
        static const QRegularExpression doneIn(QStringLiteral("done in (\\d+) ms"));
        times << doneIn.match(out).captured(1).toLongLong();
        QStringList passed;
        for (auto it = pointLine.globalMatch(out); it.hasNext();)
            passed << it.next().captured(1);
        QCOMPARE(passed, points);
    }
    // After sorting, times[1] is the median of three. For example, 410, 380 and 395 ms give 395.
    // The floor of 1 ms keeps the random delays from all being zero.
    std::sort(times.begin(), times.end());
    const qint64 duration = std::max<qint64>(times[1], 1);
    const QByteArray before = m_sampleSum;
    // The checksum of the last full run's database is the one result a killed run may show besides
    // "before".
    const QByteArray after = ContentChecksum(full + QStringLiteral("/quillbook.mdb"));
    QVERIFY(!after.isEmpty());
    // Without a difference here, the "before or after" check below could not tell a finished
    // operation from an untouched one.
    QVERIFY(after != before);

    int killedBefore = 0, killedAfter = 0, finished = 0, leftCopy = 0, leftJournal = 0, randomLanded = 0;
    // One run per point, then the random ones.
    QRandomGenerator random(seed);
    // For a restore, 10 points plus 12 random runs gives 22 runs. Runs 0 to 9 are killed at the
    // points in table order.
    const int runs = int(points.size()) + randomRuns;
    for (int run = 0; run < runs; ++run) {
        const QString dir = m_work.filePath(QStringLiteral("%1-%2").arg(op).arg(run));
        prepareRun(op, dir);
        // Hashed before the child runs, so the checks after the kill compare against the bytes
        // this run started with.
        const QByteArray olderBackup = FileHash(dir + QStringLiteral("/quillbook.bak"));
        const QByteArray sourceBytes = FileHash(dir + QStringLiteral("/source.bak"));
        const bool atPoint = run < points.size();
        const QString point = atPoint ? points[run] : QString();
        QString what;
        bool ended = false;
        QString out;
        if (atPoint) {
            // The child is told the point and kills itself there, so the moment is exact rather
            // than timed.
            const ChildRun r = job(dir).killedAt(point);
            out = r.output;
            what = QStringLiteral("%1 stopped at \"%2\", it had said: %3").arg(op, point, out.trimmed());
            // The child reached the point and stopped itself there.
            QVERIFY2(r.killed && out.contains(QStringLiteral("stopping at: ") + point),
                     qPrintable(QStringLiteral("the point was not reached: ") + what));
        } else {
            // Kill moments spread over the whole operation; every other one falls in its last
            // third, where the copy is checked and takes its place.
            const double from = run % 2 ? 0.65 : 0.0, to = 1.05;
            // With a duration of 395 ms, an odd run draws a delay between 0.65 × 395 ≈ 257 ms and
            // 1.05 × 395 ≈ 415 ms, while an even run draws from 0. The bound past 1.0 lets some
            // kills fall after the end.
            const qint64 delayUs = qint64(duration * 1000 * (from + (to - from) * random.generateDouble()));
            const ChildRun r = job(dir).killedAfter(delayUs);
            out = r.output;
            QVERIFY2(out.contains(QStringLiteral("ready\n")), qPrintable(out));
            // A child that finished before the kill counts neither as a landed kill nor toward
            // killedBefore or killedAfter.
            ended = r.finished;
            if (!ended)
                ++randomLanded;
            what = QStringLiteral("%1 run %2, killed after %3 ms%4, it had said: %5")
                       .arg(op)
                       .arg(run)
                       .arg(delayUs / 1000)
                       .arg(replay, out.trimmed());
        }

        // Before anything is opened: beside the database only known names and copies in the
        // making, never a file or journal that could be taken for the database.
        for (const QString &name : FilesIn(dir)) {
            // The database's own journal is accepted only after a backup, and the safety copy only
            // under the one name spelled for the fixed day. Any other name, or a temporary copy
            // without one of the three tags, fails the run.
            const bool known = name == QLatin1String("quillbook.mdb") || name == QLatin1String("quillbook.bak") ||
                               name == QLatin1String("source.bak") || name == QLatin1String("quillbook.new") ||
                               name == QLatin1String("quillbook.old") ||
                               name == QLatin1String("quillbook.mdb.before-restore-2024-03-07-1")
                               // the database's own journal of a write cut short: rolled back on opening
                               || (name == QLatin1String("quillbook.mdb-journal") && op == QLatin1String("backup")) ||
                               isTemporaryCopy(name);
            QVERIFY2(known, qPrintable(QStringLiteral("unexpected file %1 after %2").arg(name, what)));
        }
        // Counts runs that left at least one copy in the making, for the summary only. The three
        // tags match isTemporaryCopy.
        leftCopy += FilesIn(dir).filter(QRegularExpression(QStringLiteral("\\.(partial|restoring|keeping)-"))).isEmpty()
                        ? 0
                        : 1;
        leftJournal += FilesIn(dir).contains(QStringLiteral("quillbook.mdb-journal")) ? 1 : 0;

        // The database: whole, and either as it was or as the operation made it.
        QString why;
        // An empty checksum means the file could not be read as a whole database, and why then
        // holds the reason for the failure message.
        const QByteArray now = ContentChecksum(dir + QStringLiteral("/quillbook.mdb"), &why);
        QVERIFY2(!now.isEmpty(), qPrintable(why + QStringLiteral(" after ") + what));
        QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("a mixed database after ") + what));
        if (atPoint && !swapped.isEmpty()) {
            // Which of the two is fixed by where it stopped: the last rename is the swap.
            const bool pastSwap = points.indexOf(point) >= points.indexOf(swapped);
            QVERIFY2(now == (pastSwap ? after : before),
                     qPrintable(QStringLiteral("the database is not %1 after %2")
                                    .arg(pastSwap ? QStringLiteral("the result") : QStringLiteral("as it was"), what)));
        }
        // Runs killed at a point never count as ended, so they fall into the before and after
        // counts.
        if (ended)
            ++finished;
        else if (now == before)
            ++killedBefore;
        else
            ++killedAfter;

        // The files beside it: each whole, or absent, or untouched.
        if (op == QLatin1String("backup")) {
            const QString bak = dir + QStringLiteral("/quillbook.bak");
            // The backup beside the database is either the older one, byte for byte, or a whole
            // copy with the sample's content. It is never a partial file.
            QVERIFY2(FileHash(bak) == olderBackup || ContentChecksum(bak) == before,
                     qPrintable(QStringLiteral("a broken backup after ") + what));
            // Once the one rename of a backup has happened, the new backup must be the one in
            // place.
            if (point == QLatin1String("after rename 1"))
                QVERIFY2(ContentChecksum(bak) == before, qPrintable(QStringLiteral("no backup after ") + what));
        } else if (op == QLatin1String("restore")) {
            // A safety copy is either absent or holds the data as it was. If the database already
            // shows the restored content, the copy must exist, so the old data is never left
            // without one.
            const QString kept = dir + QStringLiteral("/quillbook.mdb.before-restore-2024-03-07-1");
            QVERIFY2(!QFileInfo::exists(kept) || ContentChecksum(kept) == before,
                     qPrintable(QStringLiteral("a broken safety copy after ") + what));
            if (now == after)
                QVERIFY2(QFileInfo::exists(kept), qPrintable(QStringLiteral("no safety copy after ") + what));
            QCOMPARE(FileHash(dir + QStringLiteral("/source.bak")), sourceBytes);
        } else {
            // quillbook.new, when present, must already be the complete result, and quillbook.old
            // the complete former data. Once the database is the result, quillbook.old must exist.
            const QString nw = dir + QStringLiteral("/quillbook.new"), old = dir + QStringLiteral("/quillbook.old");
            QVERIFY2(!QFileInfo::exists(nw) || ContentChecksum(nw) == after,
                     qPrintable(QStringLiteral("a broken quillbook.new after ") + what));
            QVERIFY2(!QFileInfo::exists(old) || ContentChecksum(old) == before,
                     qPrintable(QStringLiteral("a broken quillbook.old after ") + what));
            if (now == after)
                QVERIFY2(QFileInfo::exists(old), qPrintable(QStringLiteral("no quillbook.old after ") + what));
        }

        // The next start clears what the kill left, under its lock, and leaves no name of ours
        // that is only the live file again.
        {
            // Stands for the next start, with only the directory and database path set.
            // RemoveLeftovers must take away every copy in the making and leave no other name that
            // SameFile finds to be the database, such as a link made part way. It must also leave
            // the content as the kill left it.
            Session next;
            next.WorkingDirectory = dir;
            next.DatabasePath = dir + QStringLiteral("/quillbook.mdb");
            DatabaseFiles::RemoveLeftovers(next);
            for (const QString &name : FilesIn(dir)) {
                QVERIFY2(!isTemporaryCopy(name),
                         qPrintable(QStringLiteral("%1 left at start-up after %2").arg(name, what)));
                if (name != QLatin1String("quillbook.mdb"))
                    QVERIFY2(!DatabaseFiles::SameFile(dir + QLatin1Char('/') + name, next.DatabasePath),
                             qPrintable(
                                 QStringLiteral("%1 is a second name of the database after %2").arg(name, what)));
            }
            QCOMPARE(ContentChecksum(next.DatabasePath), now);
        }

        // The next run of the operation goes through.
        if (run == runs - 1) {
            const ChildRun again = job(dir).toEnd();
            QVERIFY2(again.finished && again.exitCode == 0, qPrintable(again.output));
            for (const QString &name : FilesIn(dir))
                QVERIFY2(!isTemporaryCopy(name) && !name.endsWith(QLatin1String("-journal")),
                         qPrintable(QStringLiteral("%1 left after a further %2").arg(name, op)));
        }
        // Each run starts from a fresh directory of its own and removes it afterwards.
        QDir(dir).removeRecursively();
    }
    qInfo("%s: %lld kills at its named points and %d at random moments during an operation of about %lld ms: %d left "
          "the database as it was, %d as the operation made it, %d came after the end; %d left a copy in the making "
          "beside it (removed at the next start), %d a journal of the database's own (rolled back on opening)",
          qPrintable(op), qlonglong(points.size()), randomRuns, duration, killedBefore, killedAfter, finished, leftCopy,
          leftJournal);
    // Random kills that all came after the end have not tested the operation.
    QVERIFY2(randomRuns == 0 || randomLanded > 0,
             qPrintable(QStringLiteral("none of the %1 random kills landed inside the operation%2")
                            .arg(randomRuns)
                            .arg(replay)));
}

// reason is a fragment that the refusal text must contain for each kind of candidate file.
void TestReliability::restoreRefusesUnsoundFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a text file") << "text"
                                 << "not a Quillmere database";
    QTest::newRow("an empty file") << "empty"
                                   << "empty";
    QTest::newRow("a database cut short") << "truncated"
                                          << "damaged";
    QTest::newRow("a database with damaged pages") << "damaged"
                                                   << "damaged";
    QTest::newRow("another program's database") << "foreign"
                                                << "another program";
    QTest::newRow("the old Windows version's file") << "jet"
                                                    << "old Windows version";
}

// A candidate of each kind is offered for restore, with every question answered. Exactly two
// messages must appear: the usual warning, then a refusal with an exclamation icon. The live file,
// the candidate and the directory listing must stay byte for byte as they were, with the database
// still open.
void TestReliability::restoreRefusesUnsoundFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestSession ts;
    ts.addDonor(1, QStringLiteral("Abbott"));
    const QString candidate = ts.dir() + QStringLiteral("/candidate.bak");
    if (kind == QLatin1String("text")) {
        WriteFile(candidate, "Donor Number,Surname\r\n1,Abbott\r\n");
    } else if (kind == QLatin1String("empty")) {
        WriteFile(candidate, {});
    } else if (kind == QLatin1String("truncated") || kind == QLatin1String("damaged")) {
        Database db;
        // The sample is opened read-only, so making the candidate cannot change the shared file
        // other tests copy.
        db.open(m_sample, Database::Mode::ReadOnly);
        db.exec(QStringLiteral("VACUUM INTO ?"), {candidate});
        db.close();
        QFile f(candidate);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (kind == QLatin1String("truncated")) {
            // Half the pages are cut off the end of an otherwise sound copy.
            QVERIFY(f.resize(f.size() / 2));
        } else {
            // 8192 bytes of one repeated value overwrite the copy from a third of its length, so
            // the file still starts as a database.
            f.seek(f.size() / 3);
            f.write(QByteArray(8192, '\x5a'));
        }
    } else if (kind == QLatin1String("foreign")) {
        // A sound SQLite database with a schema of its own, holding none of the register's tables.
        Database other;
        other.create(candidate);
        other.exec(QStringLiteral("CREATE TABLE recipes (name TEXT, method TEXT)"));
        other.exec(QStringLiteral("INSERT INTO recipes VALUES ('scones', 'bake')"));
    } else {
        // The length 20 is given because the header holds NUL bytes, at which a plain C string
        // would stop. With 4076 zero bytes the file is 4096 bytes long.
        QByteArray jet("\x00\x01\x00\x00Standard Jet DB\x00", 20);
        jet += QByteArray(4076, '\0');
        WriteFile(candidate, jet);
    }
    const QByteArray candidateBytes = FileHash(candidate);
    const QByteArray liveBefore = liveBytesHash(ts.s);
    const QStringList filesBefore = FilesIn(ts.dir());

    AnsweringPrompter answers;
    ts.s.prompter = &answers;
    Restore(ts.s, candidate);

    // The refusal comes after the warning was answered. That means the candidate is judged once
    // the user has agreed, yet still before anything is written.
    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(answers.shown[0].text, BackupText::RestoreWarning);
    const QString refusal = answers.shown[1].text;
    QVERIFY2(refusal.contains(reason) && refusal.contains(QStringLiteral("cannot be restored")), qPrintable(refusal));
    QCOMPARE(answers.shown[1].icon, Icon::Exclamation);
    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(liveBytesHash(ts.s), liveBefore);
    QCOMPARE(FileHash(candidate), candidateBytes);
    QCOMPARE(FilesIn(ts.dir()), filesBefore);
}

void TestReliability::fullDisk_data()
{
    QTest::addColumn<QString>("op");
    QTest::newRow("backup onto a full disk") << "backup";
    QTest::newRow("rebuild on a full disk") << "rebuild";
}

// For a backup the live file sits in an ordinary directory and the older backup on a disk a third
// the sample's size. For a rebuild the live file sits on a disk 1.25 times its size. A 60 MB
// sample thus gets 20 MB or 75 MB: room for the one file, but not for a second copy.
void TestReliability::fullDisk()
{
    QFETCH(QString, op);
    const qint64 sampleSize = QFileInfo(m_sample).size();
    // Room for the database and a little, not for a second copy of it.
    SmallDisk disk(op == QLatin1String("backup") ? sampleSize / 3 : sampleSize + sampleSize / 4);
    QUILL_REQUIRE_SMALL_DISK(disk);

    QTemporaryDir home;
    const QString dir = op == QLatin1String("backup") ? home.path() : disk.path();
    // The template sits in the ordinary directory for both operations, so only the files the
    // operation writes go onto the small disk.
    QDir().mkpath(home.path() + QStringLiteral("/bin"));
    QVERIFY(QFile::copy(m_template, home.path() + QStringLiteral("/bin/empty.mdb")));
    Session s;
    FixedClock clock(kToday);
    AnsweringPrompter answers;
    s.WorkingDirectory = dir;
    s.ExecutableDirectory = home.path() + QStringLiteral("/bin");
    s.DatabasePath = s.workingFile(Session::kDatabaseName);
    s.Today = kToday;
    s.prompter = &answers;
    s.clock = &clock;
    QVERIFY(QFile::copy(m_sample, s.DatabasePath));
    QFile::setPermissions(s.DatabasePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString olderBackup = disk.path() + QStringLiteral("/quillbook.bak");
    if (op == QLatin1String("backup"))
        WriteFile(olderBackup, QByteArray(20000, 'b'));
    const QByteArray liveBefore = FileHash(s.DatabasePath);
    const QByteArray backupBefore = FileHash(olderBackup);
    // The listing of the small disk is compared at the end, so a half-written file left behind
    // fails the test.
    const QStringList diskBefore = FilesIn(disk.path());
    s.Db.open(s.DatabasePath);

    if (op == QLatin1String("backup")) {
        Backup(s, olderBackup);
        // The first question is whether to overwrite the existing backup. The full disk shows only
        // after that has been answered.
        QCOMPARE(answers.texts().first(), BackupText::OverwriteBackup);
        QVERIFY2(answers.texts().last().startsWith(QStringLiteral("The backup could not be made")),
                 qPrintable(answers.texts().join(QStringLiteral(" / "))));
        // A backup that failed must not be recorded as the last backup.
        QCOMPARE(GetParameter(s.Db, Param::LastBackup), QString());
    } else {
        UpdateAndCompact(s);
        QVERIFY2(answers.texts().last().startsWith(QStringLiteral("The database could not be rebuilt")),
                 qPrintable(answers.texts().join(QStringLiteral(" / "))));
        QVERIFY(!answers.texts().contains(UpdateText::Copied));
    }
    // The cause is named, in the engine's words or in plain ones.
    QVERIFY2(answers.texts().last().contains(QStringLiteral("full")) ||
                 answers.texts().last().contains(QStringLiteral("not enough space")),
             qPrintable(answers.texts().last()));
    QCOMPARE(answers.shown.last().icon, Icon::Exclamation);
    QVERIFY(!answers.texts().contains(BackupText::Completed));
    QVERIFY(s.Db.isOpen());
    // The connection is closed before hashing, so the bytes compared are the file on disk as the
    // failed operation left it.
    s.Db.close();
    QCOMPARE(FileHash(s.DatabasePath), liveBefore);
    QCOMPARE(FileHash(olderBackup), backupBefore);
    QCOMPARE(FilesIn(disk.path()).join(QLatin1Char(' ')), diskBefore.join(QLatin1Char(' ')));
}

void TestReliability::databaseIsNeverItsOwnBackup_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("spelling");
    // Two operations times four spellings give eight rows.
    for (const char *op : {"backup", "restore"})
        for (const char *spelling : {"same path", "another spelling", "symbolic link", "hard link"})
            QTest::addRow("%s, %s", op, spelling) << op << spelling;
}

// Each spelling names the live file itself: its own path, a path through sub/.., a symbolic link,
// or a hard link. Each must be refused with a message showing the path as given, with only an Ok
// button. The database stays open and unchanged, no last backup is recorded, and nothing is added
// beside it.
void TestReliability::databaseIsNeverItsOwnBackup()
{
    QFETCH(QString, op);
    QFETCH(QString, spelling);
    TestSession ts;
    ts.addDonor(1, QStringLiteral("Abbott"));
    QDir(ts.dir()).mkdir(QStringLiteral("sub"));
    QString chosen = ts.s.DatabasePath;
    if (spelling == QLatin1String("another spelling")) {
        chosen = ts.dir() + QStringLiteral("/sub/.././quillbook.mdb");
    } else if (spelling == QLatin1String("symbolic link")) {
        chosen = ts.dir() + QStringLiteral("/sub/quillbook.bak");
        QVERIFY(QFile::link(ts.s.DatabasePath, chosen));
    } else if (spelling == QLatin1String("hard link")) {
        chosen = ts.dir() + QStringLiteral("/sub/quillbook.bak");
        // A hard link gives the same file a second, independent name. No comparison of path
        // strings can show it is the database.
        QCOMPARE(::link(QFile::encodeName(ts.s.DatabasePath).constData(), QFile::encodeName(chosen).constData()), 0);
    }
    const QByteArray before = liveBytesHash(ts.s);

    if (op == QLatin1String("restore"))
        ts.prompter.expect(BackupText::RestoreWarning, Prompter::Answer::Yes);
    // Refused with the reason, the path as the user gave it.
    ts.prompter.expect(op == QLatin1String("backup") ? BackupText::BackupIsDatabase(chosen)
                                                     : BackupText::RestoreFromDatabase(chosen),
                       Prompter::Answer::Ok, Prompter::Buttons::Ok, Icon::None);
    if (op == QLatin1String("backup"))
        Backup(ts.s, chosen);
    else
        Restore(ts.s, chosen);
    QVERIFY(ts.prompter.done());

    QVERIFY(ts.s.Db.isOpen());
    QCOMPARE(GetParameter(ts.s.Db, Param::LastBackup), QString());
    QCOMPARE(liveBytesHash(ts.s), before);
    // Only the database remains in the directory: no backup, safety copy or copy in the making was
    // written there.
    QCOMPARE(FilesIn(ts.dir()), QStringList({"quillbook.mdb"}));
}

int main(int argc, char **argv)
{
    // A child needs only the application object and its one operation. Its exit code is
    // RunChild's, and no test slot runs.
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QCoreApplication app(argc, argv);
        return RunChild(qEnvironmentVariable(kChildVariable));
    }
    QCoreApplication app(argc, argv);
    TestReliability test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reliability.moc"
