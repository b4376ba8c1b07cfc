// quill_bench: times the operations that must stay fast on a large register, each beside
// the same work done in plain SQLite in the same run (the machines are shared and noisy:
// the ratio holds where an absolute time does not).
#include "tools/bench.h"
#include "tools/RawSqlite.h"
#include "engine/core/Database.h"
#include "engine/core/Dates.h"
#include "engine/donors/DonorList.h"
#include "tools/sampledata/SampleData.h"
#include "engine/core/Session.h"
#include "engine/core/TaxRules.h"
#include "engine/core/ValidateDatabase.h"
#include "engine/donations/Donations.h"
#include <QCommandLineParser>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>

namespace quill::bench {

// A function-local static is built on its first call, so the Registrar objects that other files
// create during static initialisation can add their sections before main runs, whatever order
// those files are initialised in.
std::vector<Section> &Sections()
{
    static std::vector<Section> s;
    return s;
}

// Takes the vector by value, so the sort below leaves the caller's timings in their round order.
// An empty vector gives runs 0 and every figure 0.
Stats StatsOf(std::vector<double> ms)
{
    Stats s;
    s.runs = int(ms.size());
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    // Odd counts take the middle value and even counts average the two middle ones: {4, 1, 3, 2}
    // sorts to {1, 2, 3, 4}, giving (2 + 3) / 2 = 2.5, while five values give ms[2].
    s.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    s.min = ms.front();
    s.max = ms.back();
    return s;
}

// Nanoseconds turned into milliseconds as a double, so a 1,250,000 ns run reads 1.25.
static double TimeOnce(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

// Round i puts ours first when i is even and the baseline first when it is odd: with runs = 5,
// ours leads in rounds 0, 2 and 4. a[i] and b[i] always come from the same round, which is what
// FromRounds pairs.
Timed Alternate(int runs, const std::function<void()> &ours, const std::function<void()> &base,
                const std::function<void()> &prepare)
{
    std::vector<double> a, b;
    // Each side goes first in turn: the one that follows the other may find its pages already
    // in the system's memory, or the disk still busy with the other's writes.
    const auto run = [&](const std::function<void()> &fn, std::vector<double> &into) {
        // prepare is called before the timer starts in TimeOnce, so resetting files costs neither
        // side.
        if (prepare)
            prepare();
        into.push_back(TimeOnce(fn));
    };
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            run(ours, a);
            run(base, b);
        } else {
            run(base, b);
            run(ours, a);
        }
    }
    return FromRounds(a, b);
}

// Pairs only as many rounds as the shorter side has and skips rounds whose baseline took no time.
// The ratio's run count can therefore be lower than runs. A round of 10 ms against 4 ms gives 2.5.
Timed FromRounds(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0)
            ratios.push_back(a[i] / b[i]);
    return {StatsOf(a), StatsOf(b), StatsOf(ratios)};
}

// Median, then fastest and slowest, each to one decimal, as in "12.3 (11.9-14.0)".
static QString Figure(const Stats &s)
{
    return QStringLiteral("%1 (%2-%3)").arg(s.median, 0, 'f', 1).arg(s.min, 0, 'f', 1).arg(s.max, 0, 'f', 1);
}

void Report(const QString &what, const Timed &t, const QString &baseline, const Goal &goal)
{
    // The ratio of the two medians, not the median of the round ratios. Ours 30 ms against a 20 ms
    // baseline gives 1.50. A baseline median of 0 reports 0 rather than dividing by zero.
    const double ratio = t.base.median > 0 ? t.ours.median / t.base.median : 0.0;
    QStringList bounds;
    if (goal.maxMs > 0)
        bounds << QStringLiteral("<= %1 ms").arg(goal.maxMs);
    if (goal.maxRatio > 0)
        bounds << QStringLiteral("<= %1x").arg(goal.maxRatio);
    // A bound of 0 or below always passes and both bounds must hold. With Goal{0, 1.5} and a ratio
    // of 1.6 the line ends ": NOT MET".
    const bool met = (goal.maxMs <= 0 || t.ours.median <= goal.maxMs) && (goal.maxRatio <= 0 || ratio <= goal.maxRatio);
    // The spread of the rounds' own ratios beside the ratio of the medians: on a busy machine one
    // figure alone can hide how far a single run strays.
    const QString spread =
        t.ratio.runs > 0 ? QStringLiteral(" (rounds %1-%2)").arg(t.ratio.min, 0, 'f', 2).arg(t.ratio.max, 0, 'f', 2)
                         : QString();
    // Without a goal the line reads "goal none" with no met or not-met suffix.
    std::printf("%s\n    ours %s ms | baseline (%s) %s ms | ratio %.2f%s | goal %s%s\n", qPrintable(what),
                qPrintable(Figure(t.ours)), qPrintable(baseline), qPrintable(Figure(t.base)), ratio, qPrintable(spread),
                goal.any() ? qPrintable(bounds.join(QStringLiteral(" and "))) : "none",
                goal.any() ? (met ? ": met" : ": NOT MET") : "");
    // Flushed at once so each figure shows as its section finishes, even when stdout is piped.
    std::fflush(stdout);
}

void Note(const QString &what, const Stats &s, const QString &unit)
{
    std::printf("%s\n    %s %s (median of %d, min-max)\n", qPrintable(what), qPrintable(Figure(s)), qPrintable(unit),
                s.runs);
    std::fflush(stdout);
}

// Keeps the fastest run; starting at 1e300 lets the first run always replace it. A repeats of 0 or
// less returns 1e300 itself.
double BestOf(int repeats, const std::function<void()> &fn)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Any earlier copy is removed first because QFile::copy will not overwrite an existing file. Owner
// read and write are set so the copy is writable whatever the source's permissions were.
QString CopyOfLarge(const Context &c, const QString &name)
{
    const QString path = c.workDir + QLatin1Char('/') + name;
    QFile::remove(path);
    if (!QFile::copy(c.largeDb, path))
        qFatal("cannot copy the large database");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

namespace {

void addDonationSection(Context &c)
{
    const int n = 10000;
    const QString path = CopyOfLarge(c, QStringLiteral("adddonation.mdb"));
    // The same file without the two indexes of unclaimed donations, for what they cost.
    const QString bare = CopyOfLarge(c, QStringLiteral("adddonation-bare.mdb"));
    {
        // Scoped so this connection closes before any timing begins.
        Raw r(bare);
        r.exec("DROP INDEX IF EXISTS [Unclaimed donations by date]");
        r.exec("DROP INDEX IF EXISTS [Unclaimed donations by tax year]");
    }
    Session s;
    s.Db.open(path);
    s.Today = QDate(2026, 12, 14);
    const QDate first(2024, 4, 6);
    // Donor numbers step by 37 modulo the donor count, so with 100000 donors i = 3 gives donor
    // 112. Dates cycle through 900 days starting from `first`.
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i)
            AddDonation(s, QString::number(1 + (i * 37) % c.donors),
                        FormatDate(first.addDays(i % 900), kShortDateFormat), QStringLiteral("BENCH"),
                        QStringLiteral("General"), QStringLiteral("25.00"));
    };
    // The same rows in plain SQLite, one prepared INSERT: in one transaction, rolled back so that
    // every run adds to the same register, or each row committed on its own.
    auto rawInsert = [&](Raw &raw, int count, bool inOne) {
        if (inOne)
            raw.exec("BEGIN");
        sqlite3_stmt *st = nullptr;
        // Each row takes its Donation Number from MAX + 1 over the table, so the rows inserted
        // earlier in the same loop count too.
        sqlite3_prepare_v2(raw.db,
                           "INSERT INTO [Donations] ([Donation Number],[Donor Number],[Date],[Tax Year],[Reference],"
                           "[Fund],[Amount],[Tax Recoverable],[Claimed?],[Acknowledged?]) "
                           "VALUES ((SELECT MAX([Donation Number])+1 FROM [Donations]),?,?,2025,'BENCH','General',"
                           "250000,62500,0,0)",
                           -1, &st, nullptr);
        for (int i = 0; i < count; ++i) {
            sqlite3_bind_int(st, 1, 1 + (i * 37) % c.donors);
            // d outlives the bind call. With SQLITE_TRANSIENT, SQLite keeps its own copy of the
            // text in any case.
            const QByteArray d = first.addDays(i % 900).toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(st, 2, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE)
                qFatal("baseline insert failed");
            // The reset lets the same statement step again; the next iteration rebinds both
            // parameters.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (inOne)
            raw.exec("ROLLBACK");
    };
    {
        // A second connection to the same file that the session holds open. Each side's rows are
        // undone before the other runs, so both start from the same register.
        Raw raw(path);
        const Timed t = Alternate(
            c.runs,
            [&] {
                // The transaction is destroyed without a commit, so every run leaves the register
                // as it found it.
                Transaction tx(s.Db); // rolled back
                add(n);
            },
            [&] { rawInsert(raw, n, true); });
        Report(QStringLiteral("AddDonation x %1 in one transaction").arg(n), t,
               QStringLiteral("plain prepared INSERT of the same rows"));
    }
    // Closed so that the index comparison below runs on plain connections only.
    s.Db.close();
    {
        // Both sides are plain SQLite on copies of the same file, so the only difference between
        // them is the two dropped indexes.
        Raw with(path), without(bare);
        const Timed t = Alternate(
            c.runs, [&] { rawInsert(with, n, true); }, [&] { rawInsert(without, n, true); });
        Report(QStringLiteral("Plain INSERT x %1 with every index").arg(n), t,
               QStringLiteral("the same without the two indexes of unclaimed donations"));
        // The difference of the medians in ms, times 1000 and divided by n, gives µs per row: 400
        // ms with and 300 ms without, at n = 10000, is 10.0 µs.
        std::printf("    the two indexes of unclaimed donations cost %.1f us per inserted donation (%.1f us with, "
                    "%.1f us without)\n",
                    (t.ours.median - t.base.median) * 1000.0 / n, t.ours.median * 1000.0 / n,
                    t.base.median * 1000.0 / n);
    }
    if (c.oneByOne) {
        // A sync per donation: seconds per run on a quiet disk, minutes on a busy one; so only on
        // request, and with fewer donations. What the runs add is deleted again before each run,
        // through a connection of neither side.
        const int m = 1000;
        s.Db.open(path);
        Raw raw(path);
        Database reset;
        reset.open(path);
        // The highest number before any run. The prepare step deletes everything above it, so each
        // run adds its rows to the same register.
        const qint64 last = reset.scalar(QStringLiteral("SELECT MAX([Donation Number]) FROM [Donations]")).toLongLong();
        const Timed t = Alternate(
            c.runs, [&] { add(m); }, [&] { rawInsert(raw, m, false); },
            [&] { reset.exec(QStringLiteral("DELETE FROM [Donations] WHERE [Donation Number] > ?"), {last}); });
        // Closed before Report so that no connection stays open while the section finishes.
        s.Db.close();
        reset.close();
        Report(QStringLiteral("AddDonation x %1 one by one (a sync each)").arg(m), t,
               QStringLiteral("the same prepared INSERT in autocommit"));
    }
    // Both copies are removed so later sections do not fill the scratch folder.
    QFile::remove(path);
    QFile::remove(bare);
}

// Registered during static initialisation under "adddonation", the name that --only is matched
// against.
Registrar addDonation("adddonation", addDonationSection);

} // namespace
} // namespace quill::bench

int main(int argc, char **argv)
{
    using namespace quill;
    // Some sections time windows; they need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable has to be set before QApplication is constructed, because the
    // application chooses its platform plugin then.
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Times Quillmere's operations on a large sample register."));
    p.addHelpOption();
    p.addOption({QStringLiteral("donors"), QStringLiteral("Donors in the sample."), QStringLiteral("n"),
                 QStringLiteral("100000")});
    p.addOption({QStringLiteral("donations"), QStringLiteral("Donations in the sample."), QStringLiteral("n"),
                 QStringLiteral("1000000")});
    p.addOption({QStringLiteral("db"), QStringLiteral("Keep the sample database here and reuse it when it exists."),
                 QStringLiteral("path")});
    p.addOption({QStringLiteral("only"), QStringLiteral("Run only the sections whose names contain this."),
                 QStringLiteral("text")});
    p.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each side of a figure (at least 5)."),
                 QStringLiteral("n"), QStringLiteral("5")});
    p.addOption({QStringLiteral("one-by-one"),
                 QStringLiteral("Also time donations added one at a time, a sync each (minutes on a busy disk).")});
    p.addOption({QStringLiteral("start-child"), QStringLiteral("(internal) run as the child of the start section."),
                 QStringLiteral("mode")});
    p.addOption({QStringLiteral("claim-child"),
                 QStringLiteral("(internal) run as the child of the claim window section."), QStringLiteral("mode")});
    p.process(app);
    // Child runs return before any sample is built or reused. Their folder or file comes as the
    // first positional argument, empty when none is given.
    if (p.isSet(QStringLiteral("claim-child")))
        return bench::ClaimChild(app, p.value(QStringLiteral("claim-child")), p.positionalArguments().value(0));
    if (p.isSet(QStringLiteral("start-child")))
        return bench::StartChild(app, p.value(QStringLiteral("start-child")), p.positionalArguments().value(0));

    // The scratch folder, and the generated large.mdb when no --db is given, is deleted when
    // `work` goes out of scope at the end of main.
    QTemporaryDir work;
    bench::Context c;
    c.workDir = work.path();
    c.donors = p.value(QStringLiteral("donors")).toInt();
    c.donations = p.value(QStringLiteral("donations")).toInt();
    // A value that is not a number converts to 0, which this raises to 5 like any count below 5.
    c.runs = std::max(5, p.value(QStringLiteral("runs")).toInt());
    c.oneByOne = p.isSet(QStringLiteral("one-by-one"));
    c.templatePath = QCoreApplication::applicationDirPath() + QStringLiteral("/empty.mdb");
    c.largeDb = p.isSet(QStringLiteral("db")) ? QFileInfo(p.value(QStringLiteral("db"))).absoluteFilePath()
                                              : work.filePath(QStringLiteral("large.mdb"));

    // The sample is built only when the file is absent, so a --db path that exists is reused as it
    // stands.
    if (!QFileInfo::exists(c.largeDb)) {
        // Built under a .tmp name and renamed at the end, so a build cut short never leaves a
        // partial file under the final name for the next run to reuse.
        const QString tmp = c.largeDb + QStringLiteral(".tmp");
        QFile::remove(tmp);
        QFile::copy(c.templatePath, tmp);
        QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        SampleOptions o;
        o.donors = c.donors;
        o.donations = c.donations;
        o.today = QDate(2026, 12, 14);
        QElapsedTimer t;
        t.start();
        {
            // Scoped so the database is closed before the file is renamed.
            Database db;
            db.open(tmp);
            GenerateSampleData(db, o);
        }
        QFile::rename(tmp, c.largeDb);
        std::printf("Sample register of %d donors and %d donations made in %.1f s (%.0f MB)\n", c.donors, c.donations,
                    t.elapsed() / 1000.0, QFileInfo(c.largeDb).size() / 1e6);
    } else {
        // A register made by an earlier version lacks indexes that the program adds at its
        // first start; without them every figure would be of a file the program never uses.
        struct Silent : Prompter {
            // Answers OK to anything CheckDatabase asks, so bringing the file up to date needs
            // nobody at the keyboard.
            Answer ask(const QString &, Buttons, Icon, const QString &) override { return Answer::Ok; }
        } silent;
        Session s;
        s.prompter = &silent;
        s.Db.open(c.largeDb);
        // Indexes are counted before and after the check; the difference is the number reported as
        // added.
        const int indexesBefore =
            s.Db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index'")).toInt();
        CheckDatabase(s);
        const int added = s.Db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index'")).toInt() -
                          indexesBefore;
        // The counts are read from the file itself, because a reused register can differ from the
        // --donors and --donations values.
        c.donors = s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Donors]")).toInt();
        c.donations = s.Db.scalar(QStringLiteral("SELECT count(*) FROM [Donations]")).toInt();
        std::printf("Using %s: %d donors, %d donations%s\n", qPrintable(c.largeDb), c.donors, c.donations,
                    added > 0 ? qPrintable(QStringLiteral(" (brought up to date as the program's first start "
                                                          "would: %1 indexes added)")
                                               .arg(added))
                              : "");
    }

    // The first three fields of /proc/loadavg are the 1, 5 and 15 minute averages. "?" is shown
    // where the file cannot be opened.
    const auto load = [] {
        QFile f(QStringLiteral("/proc/loadavg"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
    };
    std::printf("Each figure: the median of %d runs (fastest-slowest), the program and its baseline run in turn.\n"
                "Load average at the start: %s\n\n",
                c.runs, qPrintable(load()));
    const QString only = p.value(QStringLiteral("only"));
    // Sections run in the order they were registered. An empty --only runs them all; otherwise a
    // name needs only to contain the text.
    for (const bench::Section &s : bench::Sections())
        if (only.isEmpty() || QString::fromLatin1(s.name).contains(only)) {
            s.run(c);
            std::printf("  (load average now %s)\n", qPrintable(load()));
        }
    return 0;
}
