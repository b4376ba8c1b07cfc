// Backup, restore and rebuild of the large register, each beside a bare VACUUM INTO of the same
// file in the same run: the checks, syncs and renames that make them safe should cost little
// more than the copy itself.
#include "engine/admin/BackupRestore.h"
#include "engine/admin/FullCheck.h"
#include "engine/admin/UpdateDatabase.h"
#include "tools/bench.h"
#include "engine/core/Database.h"
#include "engine/core/RawSqlite.h"
#include "engine/core/Session.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <sqlite3.h>

namespace quill::bench {
namespace {

// Answers every question Yes; stops the benchmark on anything but the expected success.
class YesPrompter : public Prompter {
public:
    QStringList shown;
    Answer ask(const QString &text, Buttons buttons, Icon, const QString &) override
    {
        shown << text;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
    void expectLast(const QString &text)
    {
        if (shown.isEmpty() || !shown.last().startsWith(text)) // a restore says more after it
            qFatal("expected \"%s\", the operation said: %s", qPrintable(text),
                   qPrintable(shown.join(QStringLiteral(" / "))));
        shown.clear();
    }
};

// The time an operation spends in each of the stages it reports, over several runs: where the
// time goes, beside the whole figure.
class StageClock : public ProgressReporter {
public:
    void begin()
    {
        m_current = QStringLiteral("(before the first stage)");
        m_order.removeAll(m_current);
        m_order.prepend(m_current);
        m_timer.start();
    }
    void stage(const QString &what) override
    {
        close();
        m_current = what;
        if (!m_order.contains(what))
            m_order << what;
        m_timer.start();
    }
    void end()
    {
        close();
        m_current.clear();
    }
    void reset()
    {
        m_ms.clear();
        m_order.clear();
    }
    void print() const
    {
        for (const QString &stage : m_order)
            Note(QStringLiteral("  stage: ") + stage, StatsOf(m_ms.value(stage)));
    }

private:
    void close()
    {
        if (!m_current.isEmpty())
            m_ms[m_current].push_back(m_timer.nsecsElapsed() / 1e6);
    }
    QElapsedTimer m_timer;
    QString m_current;
    QStringList m_order;
    QMap<QString, std::vector<double>> m_ms;
};

// A session on a copy of the large register in its own folder.
struct Copy {
    QString dir;
    Session s;
    YesPrompter prompter;
    StageClock stages;
    FixedClock clock{QDate(2026, 12, 14)};

    Copy(const Context &c, const QString &name)
    {
        dir = c.workDir + QLatin1Char('/') + name;
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        s.WorkingDirectory = dir;
        s.ExecutableDirectory = QFileInfo(c.templatePath).absolutePath();
        s.DatabasePath = s.workingFile(Session::kDatabaseName);
        s.Today = clock.currentDate();
        s.prompter = &prompter;
        s.progress = &stages;
        s.clock = &clock;
        if (!QFile::copy(c.largeDb, s.DatabasePath))
            qFatal("cannot copy the large database");
        QFile::setPermissions(s.DatabasePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        s.Db.open(s.DatabasePath);
    }
    ~Copy()
    {
        s.Db.close();
        QDir(dir).removeRecursively();
    }
    // Safety copies and quillbook.old of earlier runs, which each run would otherwise add to.
    void tidy()
    {
        for (const QString &f : QDir(dir).entryList(QDir::Files))
            if (f != QLatin1String("quillbook.mdb") && f != QLatin1String("quillbook.bak"))
                QFile::remove(dir + QLatin1Char('/') + f);
    }
};

// The baseline: the engine's own copy of the file, nothing checked, nothing synced. Its output
// is removed before each run (by the prepare step, untimed): deleting 150 MB is no part of a copy.
std::function<void()> VacuumInto(const QString &source, const QString &dest)
{
    return [source, dest] {
        const RawSqlite::Connection db(source, SQLITE_OPEN_READONLY, QStringLiteral("cannot open the source"));
        const QByteArray sql = "VACUUM INTO '" + dest.toUtf8().replace("'", "''") + "'";
        char *err = nullptr;
        if (sqlite3_exec(db.handle(), sql.constData(), nullptr, nullptr, &err) != SQLITE_OK)
            qFatal("VACUUM INTO failed: %s", err);
    };
}

double TimeOnce(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

void backupSection(Context &c)
{
    Copy copy(c, QStringLiteral("backup"));
    const QString bak = copy.dir + QStringLiteral("/quillbook.bak");
    const QString mb = QString::number(QFileInfo(c.largeDb).size() / 1000000);
    // Without a clean result of the full check for the file as it is, the copy gets the full
    // check itself (and its result then serves the backups after it).
    Note(QStringLiteral("  Backup with the full check of the copy (no clean check of the unchanged file yet)"),
         StatsOf({TimeOnce([&] {
             Backup(copy.s, bak);
             copy.prompter.expectLast(BackupText::Completed);
         })}));
    const Timed backup = Alternate(
        c.runs,
        [&] {
            copy.stages.begin();
            Backup(copy.s, bak);
            copy.stages.end();
            copy.prompter.expectLast(BackupText::Completed);
        },
        VacuumInto(copy.s.DatabasePath, copy.dir + QStringLiteral("/baseline.bak")),
        [&] { QFile::remove(copy.dir + QStringLiteral("/baseline.bak")); });
    Report(QStringLiteral("Backup after a clean full check of the unchanged file (page copy, quick_check and row "
                          "counts of the copy, sync), %1 donations (%2 MB)")
               .arg(c.donations)
               .arg(mb),
           backup, QStringLiteral("VACUUM INTO"), Goal{0, 1.5});
    copy.stages.print();
    copy.stages.reset();

    // The main part of a restore: the full check of the candidate as a restore makes it, beside
    // SQLite's own integrity_check and quick_check of the same file.
    {
        std::vector<double> ours, full, quick;
        QStringList leftToSqlite;
        for (int i = 0; i < c.runs; ++i) {
            ours.push_back(TimeOnce([&] {
                const DatabaseFiles::FullCheckResult r = DatabaseFiles::FullCheck(bak);
                if (r.findings != QStringList{QStringLiteral("ok")})
                    qFatal("the full check found: %s", qPrintable(r.findings.join(QStringLiteral(" / "))));
                leftToSqlite = r.checkedBySqlite;
            }));
            Database b;
            b.open(bak, Database::Mode::ReadOnly);
            full.push_back(TimeOnce([&] { b.exec(QStringLiteral("PRAGMA integrity_check")); }));
            quick.push_back(TimeOnce([&] { b.exec(QStringLiteral("PRAGMA quick_check")); }));
        }
        Note(QStringLiteral("  full check of the backup (pages, and each index read against its table, two threads)%1")
                 .arg(leftToSqlite.isEmpty()
                          ? QString()
                          : QStringLiteral("; left to SQLite: ") + leftToSqlite.join(QStringLiteral(", "))),
             StatsOf(ours));
        Note(QStringLiteral("  SQLite's integrity_check of the backup, default page cache"), StatsOf(full));
        Note(QStringLiteral("  SQLite's quick_check of the backup, default page cache"), StatsOf(quick));
    }

    const Timed restore = Alternate(
        c.runs,
        [&] {
            copy.stages.begin();
            Restore(copy.s, bak);
            copy.stages.end();
            copy.prompter.expectLast(BackupText::Completed);
        },
        VacuumInto(copy.s.DatabasePath, copy.dir + QStringLiteral("/baseline.mdb")), [&] { copy.tidy(); });
    Report(QStringLiteral("Restore (page copy of the backup, full check and row counts of the copy, start-up check, "
                          "sync, safety copy), %1 donations")
               .arg(c.donations),
           restore, QStringLiteral("VACUUM INTO"), Goal{0, 3});
    copy.stages.print();
}

void rebuildSection(Context &c)
{
    Copy copy(c, QStringLiteral("rebuild"));
    const Timed t = Alternate(
        c.runs,
        [&] {
            copy.stages.begin();
            UpdateAndCompact(copy.s);
            copy.stages.end();
            copy.prompter.expectLast(UpdateText::Completed);
        },
        VacuumInto(copy.s.DatabasePath, copy.dir + QStringLiteral("/baseline.mdb")), [&] { copy.tidy(); });
    Report(QStringLiteral("Update / Compress (rebuild from the template, checked), %1 donations").arg(c.donations), t,
           QStringLiteral("VACUUM INTO"), Goal{0, 2});
    copy.stages.print();
}

} // namespace

QUILL_BENCH_SECTION("backup", backupSection);
QUILL_BENCH_SECTION("updateandcompact", rebuildSection);

} // namespace quill::bench
