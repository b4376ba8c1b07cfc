// A claim is either wholly marked or not at all: this program runs itself as a child that
// reconciles (or undoes) a claim of 100,000 donations, kills it with SIGKILL at random moments,
// and checks that every donation of the claim is marked, or none is. Named with "reliability"
// so that only full runs take its time.
#include "tests/support/KillHarness.h"
#include "tests/support/TestSession.h"
#include "engine/claims/ClaimHistory.h"
#include "engine/claims/Reconcile.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// The count checked after every kill: initTestCase writes 99,900 individual donations and 100
// aggregated ones, so the two tables together hold exactly kDonations rows.
constexpr int kDonations = 100000;
// The child passes all three dates to MarkClaimed but only kClaimDay to UnReconcileDay, so an
// unreconcile run undoes the claim day that initTestCase used when it built claimed.mdb; every
// generated donation date (2025-26) lies between kStart and kEnd.
const QDate kStart(2000, 4, 6), kEnd(2026, 12, 14), kClaimDay(2026, 12, 15);

// The child: one operation on the file, then "done".
int RunChild(const QString &op, const QString &path)
{
    Database db;
    db.open(path);
    // The marker is written after the file is open and before the operation starts, and the
    // harness is built with this same text; the flush sends it to the parent while the child is
    // still running.
    std::printf("start\n");
    std::fflush(stdout);
    if (op == QLatin1String("mark"))
        MarkClaimed(db, kStart, kEnd, kClaimDay);
    else
        UnReconcileDay(db, kClaimDay);
    // "done" is printed only after close returns, so its presence in the output shows that both
    // the operation and the close finished.
    db.close();
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

// Reopens a run's file, warns without failing if SQLite's quick_check reports anything but "ok",
// and counts flagged rows in both donation tables; the caller accepts only 0 or kDonations.
qint64 Claimed(const QString &path)
{
    Database db;
    db.open(path); // a kill's journal is rolled back here
    const QString check = db.scalar(QStringLiteral("PRAGMA quick_check")).toString();
    if (check != QLatin1String("ok"))
        qWarning("quick_check: %s", qPrintable(check));
    return db
        .scalar(QStringLiteral("SELECT (SELECT count(*) FROM [Donations] WHERE [Claimed?] <> 0) + "
                               "(SELECT count(*) FROM [Small Donations] WHERE [Claimed?] <> 0)"))
        .toLongLong();
}

} // namespace

class TestClaimReliability : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedPartWay_data();
    void killedPartWay();

private:
    QTemporaryDir m_dir;
    QString m_unclaimed, m_claimed; // the register before and after the claim
};

void TestClaimReliability::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // 1,000 donors with a declaration, 100 donations each, and 100 aggregated donations.
    TestSession t(kEnd);
    {
        Transaction tr(t.s.Db);
        for (int d = 1; d <= 1000; ++d)
            t.addDonor(d, QStringLiteral("Donor%1").arg(d), QStringLiteral("Ann"), QStringLiteral("Ms"), true, kStart);
        std::vector<DonationRow> gifts;
        for (int i = 1; i <= kDonations - 100; ++i)
            gifts.push_back({.number = i,
                             .donor = 1 + i % 1000,
                             .date = QDate(2025, 4, 6).addDays(i % 365),
                             .amount = "10.00",
                             .tax = "2.50",
                             .reference = ""});
        t.addDonations(gifts);
        std::vector<SmallDonationRow> small;
        for (int i = 1; i <= 100; ++i)
            small.push_back({.number = i,
                             .details = "Collection",
                             .from = QDate(2025, 4, 6).addDays(i),
                             .to = QDate(2025, 4, 6).addDays(i + 6),
                             .amount = "5.00",
                             .tax = "1.25"});
        t.addSmallDonations(small);
        tr.commit();
    }
    t.s.Db.close();
    m_unclaimed = m_dir.filePath(QStringLiteral("unclaimed.mdb"));
    QVERIFY(QFile::copy(t.s.DatabasePath, m_unclaimed));
    m_claimed = m_dir.filePath(QStringLiteral("claimed.mdb"));
    QVERIFY(QFile::copy(m_unclaimed, m_claimed));
    {
        Database db;
        db.open(m_claimed);
        // MarkClaimed reports only individual donations, 99,900 here; the 100 aggregated ones
        // bring Claimed to 100,000.
        QCOMPARE(MarkClaimed(db, kStart, kEnd, kClaimDay).donations, kDonations - 100);
    }
    QCOMPARE(Claimed(m_claimed), kDonations);
}

void TestClaimReliability::killedPartWay_data()
{
    QTest::addColumn<QString>("op");
    QTest::newRow("reconcile") << "mark";
    QTest::newRow("unreconcile") << "unreconcile";
}

void TestClaimReliability::killedPartWay()
{
    QFETCH(QString, op);
    // Each run starts from the opposite state: marking starts unclaimed and must end at 100,000
    // flagged rows, unreconciling starts claimed and must end at 0.
    const QString before = op == "mark" ? m_unclaimed : m_claimed;
    const qint64 none = op == "mark" ? 0 : kDonations, all = op == "mark" ? kDonations : 0;
    const QString path = m_dir.filePath(QStringLiteral("run.mdb"));
    QProcessEnvironment job;
    job.insert(QStringLiteral("QUILL_CLAIM_CHILD"), op);
    job.insert(QStringLiteral("QUILL_CLAIM_FILE"), path);
    const KillHarness harness(job, "start\n");
    // Rebuilds run.mdb before every run: a -journal left by a killed child is deleted so it cannot
    // be rolled back onto the new copy, and owner read and write are set so the child can write to
    // the copy.
    auto fresh = [&] {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::copy(before, path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };

    // How long the whole operation takes here, uninterrupted.
    fresh();
    QElapsedTimer whole;
    whole.start();
    const ChildRun full = harness.toEnd();
    QVERIFY2(full.finished && full.output.contains(QStringLiteral("done")), qPrintable(full.output));
    // A floor of 50 ms keeps the random range below from being tiny when the full run is very
    // fast.
    const qint64 duration = std::max<qint64>(whole.elapsed(), 50);
    QCOMPARE(Claimed(path), all);

    const quint32 seed = KillSeed(op);
    QRandomGenerator random(seed);
    KillTally tally;
    for (int i = 0; i < 12; ++i) {
        fresh();
        // Kill moments are drawn from 0 to 6/5 of the measured time (500 ms gives 0-599 ms), so
        // some kills may come after the operation ends; the landed() check at the end requires at
        // least one to fall inside it. "at" is in ms and is multiplied by 1000 before being passed
        // to killedAfter; the seed is printed so a failing run can be repeated.
        const int at = int(random.bounded(quint32(duration * 6 / 5)));
        const ChildRun r = harness.killedAfter(qint64(at) * 1000);
        const qint64 n = Claimed(path);
        QVERIFY2(n == none || n == all,
                 qPrintable(QStringLiteral("%1 claimed after a kill at %2 ms (seed %3)").arg(n).arg(at).arg(seed)));
        tally.add(r, n == all);
    }
    qInfo("%s of %d rows (about %lld ms): %s (seed %u)", qPrintable(op), kDonations, duration,
          qPrintable(tally.summary()), seed);
    QVERIFY2(tally.landed() > 0, qPrintable(QStringLiteral("no kill landed inside the operation: ") + tally.summary()));
}

int main(int argc, char **argv)
{
    // The parent sets QUILL_CLAIM_CHILD in the child's environment, so the same binary runs one
    // operation instead of the test when the variable is present.
    const QString op = qEnvironmentVariable("QUILL_CLAIM_CHILD");
    if (!op.isEmpty()) {
        QCoreApplication app(argc, argv);
        return RunChild(op, qEnvironmentVariable("QUILL_CLAIM_FILE"));
    }
    QCoreApplication app(argc, argv);
    TestClaimReliability test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_claimreliability.moc"
