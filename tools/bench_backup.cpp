// Backup and rebuild of the large register, each beside a bare VACUUM INTO of the same file
// in the same run: the checks, syncs and renames that make them safe should cost little more
// than the copy itself.
#include "engine/admin/BackupRestore.h"
#include "engine/admin/UpdateDatabase.h"
#include "tools/bench.h"
#include "engine/core/Database.h"
#include "engine/core/Session.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
            qFatal("expected \"%s\", the operation said: %s", qPrintable(text), qPrintable(shown.join(QStringLiteral(" / "))));
        shown.clear();
    }
};

// A session on a copy of the large register in its own folder.
struct Copy {
    QString dir;
    Session s;
    YesPrompter prompter;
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
};

// The baseline: the engine's own copy of the file, nothing checked, nothing synced.
double VacuumIntoBaseline(const QString &source, const QString &dest, int repeats)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(source.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(source));
    const double ms = BestOf(repeats, [&] {
        QFile::remove(dest);
        const QByteArray sql = "VACUUM INTO '" + dest.toUtf8().replace("'", "''") + "'";
        char *err = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK)
            qFatal("VACUUM INTO failed: %s", err);
    });
    sqlite3_close(db);
    QFile::remove(dest);
    return ms;
}

void backupSection(Context &c)
{
    Copy copy(c, QStringLiteral("backup"));
    const QString bak = copy.dir + QStringLiteral("/quillbook.bak");
    const double ours = BestOf(3, [&] {
        Backup(copy.s, bak);
        copy.prompter.expectLast(BackupText::Completed);
    });
    const double base = VacuumIntoBaseline(copy.s.DatabasePath, copy.dir + QStringLiteral("/baseline.bak"), 3);
    Report(QStringLiteral("Backup, %1 donations (%2 MB)").arg(c.donations).arg(QFileInfo(c.largeDb).size() / 1000000),
           ours, base);

    // What the safety costs, part by part: the full check of the copy that the house rules
    // ask for, and the quicker structural check that leaves out index-against-table.
    {
        Database b;
        b.open(bak, Database::Mode::ReadOnly);
        const double full = BestOf(1, [&] { b.exec(QStringLiteral("PRAGMA integrity_check")); });
        const double quick = BestOf(1, [&] { b.exec(QStringLiteral("PRAGMA quick_check")); });
        Report(QStringLiteral("  of which: integrity_check of the copy"), full, base);
        Report(QStringLiteral("  (for comparison: quick_check of the copy)"), quick, base);
    }

    const double restore = BestOf(2, [&] {
        Restore(copy.s, bak);
        copy.prompter.expectLast(BackupText::Completed);
    });
    Report(QStringLiteral("Restore, %1 donations").arg(c.donations), restore, base);
}

void rebuildSection(Context &c)
{
    Copy copy(c, QStringLiteral("rebuild"));
    const double ours = BestOf(2, [&] {
        UpdateAndCompact(copy.s);
        copy.prompter.expectLast(UpdateText::Completed);
    });
    const double base = VacuumIntoBaseline(copy.s.DatabasePath, copy.dir + QStringLiteral("/baseline.mdb"), 2);
    Report(QStringLiteral("UpdateAndCompact, %1 donations").arg(c.donations), ours, base);
}

} // namespace

QUILL_BENCH_SECTION("backup", backupSection);
QUILL_BENCH_SECTION("updateandcompact", rebuildSection);

} // namespace quill::bench
