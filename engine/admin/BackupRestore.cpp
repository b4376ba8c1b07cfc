#include "engine/admin/BackupRestore.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/admin/FileCheck.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include "engine/core/ShownPath.h"
#include "engine/core/ValidateDatabase.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <future>

namespace quill {

namespace {

using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

// Takes down what the start-up check says about the restored copy, for the final message.
class NoteTaker : public Prompter {
public:
    Answer ask(const QString &text, Buttons buttons, Icon, const QString &) override
    {
        notes << text;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QStringList notes;
};

struct SafetyCopy {
    QString path;
    QDate date;
    int number;
};

// The dated safety copies beside the database, oldest first.
QList<SafetyCopy> DatedSafetyCopies(const Session &s)
{
    const QFileInfo live(s.DatabasePath);
    const QRegularExpression shape(QLatin1Char('^') + QRegularExpression::escape(live.fileName()) +
                                   QStringLiteral("\\.before-restore-(\\d{4}-\\d{2}-\\d{2})-(\\d{1,6})$"));
    QList<SafetyCopy> out;
    const QDir dir = live.absoluteDir();
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = shape.match(name);
        const QDate date = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
        if (date.isValid())
            out.append({dir.filePath(name), date, m.captured(2).toInt()});
    }
    std::sort(out.begin(), out.end(), [](const SafetyCopy &a, const SafetyCopy &b) {
        return a.date != b.date ? a.date < b.date : a.number < b.number;
    });
    return out;
}

// After a restore: the last few safety copies stay, the one just made always among them.
void RemoveOldSafetyCopies(const Session &s, const QString &justMade)
{
    QList<SafetyCopy> copies = DatedSafetyCopies(s);
    copies.removeIf([&](const SafetyCopy &c) { return c.path == justMade; });
    for (qsizetype i = 0; i + (kKeptSafetyCopies - 1) < copies.size(); ++i)
        QFile::remove(copies[i].path);
}

// Keeps the live file under `keep`: a second name for it when the file system has hard links
// (instant, and the live name is never touched), otherwise a checked copy made by the engine.
void KeepCopyOfLive(Session &s, const QString &keep)
{
    DatabaseFiles::RemoveStaleTemps(keep, DatabaseFiles::Tag::Keeping);
    const QString tmp = DatabaseFiles::TempPathBeside(keep, DatabaseFiles::Tag::Keeping);
    const QByteArray live = QFile::encodeName(s.DatabasePath), t = QFile::encodeName(tmp);
    try {
        if (DatabaseFiles::Calls().link(live.constData(), t.constData()) != 0) {
            const DatabaseFiles::RowCounts counts = DatabaseFiles::CountRows(s.Db);
            DatabaseFiles::CopyPages(s.Db, tmp);
            DatabaseFiles::CheckDatabaseFile(tmp, &counts, DatabaseFiles::Depth::Structure);
        }
        DatabaseFiles::SyncFile(tmp);
        DatabaseFiles::Replace(tmp, keep);
    } catch (...) {
        DatabaseFiles::RemoveCopy(tmp);
        throw;
    }
}

} // namespace

QString BackupText::OverwriteDatabase(const QString &databasePath, const QString &backupPath)
{
    return QStringLiteral("OK to overwrite ") + databasePath + QStringLiteral(" with ") + backupPath + QLatin1Char('?');
}

QString DefaultBackupPath(const Session &s)
{
    return s.workingFile(Session::kBackupName);
}

QString BackupText::BackupIsDatabase(const QString &backupPath)
{
    return QStringLiteral("The backup file you chose, ") + ShownPath(backupPath) +
           QStringLiteral(", is your database file itself (under this or another name). A backup must be a "
                          "separate file: choose another name or folder with Setup.\r\n\r\n") +
           Cancelled;
}

QString BackupText::RestoreFromDatabase(const QString &backupPath)
{
    return QStringLiteral("The backup file you chose, ") + ShownPath(backupPath) +
           QStringLiteral(", is your database file itself (under this or another name), so there is nothing to "
                          "restore from it. Choose the backup file with Setup.\r\n\r\n") +
           Cancelled;
}

QString BackupText::RestoreRefusedForLinks(const QString &databasePath)
{
    return QStringLiteral("Your database file, ") + ShownPath(databasePath) +
           QStringLiteral(", also has another name elsewhere on this disk (a hard link). A restore gives the "
                          "database a new file, and that other name would go on showing the old data, so the "
                          "backup has not been restored. Your database has not been changed.\r\n\r\n"
                          "To restore, first make the database a file of its own: remove the other name, or "
                          "copy the database to a new file and use that copy.");
}

QString BackupText::RestoreCompleted(const QString &safetyCopy, const QStringList &notes)
{
    QString text = Completed;
    if (!notes.isEmpty())
        text += QStringLiteral("\r\n\r\n") + notes.join(QStringLiteral("\r\n"));
    return text + QStringLiteral("\r\n\r\nYour previous database is kept as ") + ShownPath(safetyCopy) +
           QLatin1Char('.');
}

QString BeforeRestorePath(const Session &s)
{
    const QDate today = s.currentDate();
    int number = 1;
    for (const SafetyCopy &c : DatedSafetyCopies(s))
        if (c.date == today)
            number = std::max(number, c.number + 1);
    for (;; ++number) {
        const QString path = s.DatabasePath + QStringLiteral(".before-restore-") + today.toString(Qt::ISODate) +
                             QLatin1Char('-') + QString::number(number);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

QStringList SafetyCopies(const Session &s)
{
    QStringList out;
    for (const SafetyCopy &c : DatedSafetyCopies(s))
        out << c.path;
    return out;
}

void Backup(Session &s, const QString &backupPath)
{
    Prompter &p = *s.prompter;
    if (!QFileInfo::exists(s.DatabasePath)) {
        p.message(BackupText::DatabaseMissing);
        return;
    }
    // A backup written over the database itself would be no backup at all.
    if (DatabaseFiles::SameFile(backupPath, s.DatabasePath)) {
        p.message(BackupText::BackupIsDatabase(backupPath));
        return;
    }
    if (QFileInfo::exists(backupPath) && p.ask(BackupText::OverwriteBackup, Buttons::YesNo) != Answer::Yes) {
        p.message(BackupText::Cancelled);
        return;
    }

    DatabaseFiles::Replacement job(s);
    try {
        if (!DatabaseFiles::ReopenLive(s))
            return;
        const DatabaseFiles::RowCounts counts = DatabaseFiles::CountRows(s.Db);
        // The copy is page for page: when the full check has found the database sound in
        // exactly its present state (the check after start-up, or the last backup), the copy's
        // pages are those pages, and reading them all back with the row counts shows they
        // arrived. Otherwise the copy gets the full check, so that a record damaged on the
        // disk never makes a backup that reports success.
        const std::optional<FileState> live = ReadFileState(s.Db);
        const bool vouched = live && KnownSound(*live);
        const QString tmp = job.makeTemp(backupPath, DatabaseFiles::Tag::Partial);
        s.reportStage(Stage::Copying);
        DatabaseFiles::CopyPages(s.Db, tmp);
        s.reportStage(Stage::Checking);
        DatabaseFiles::CheckDatabaseFile(tmp, &counts,
                                         vouched ? DatabaseFiles::Depth::Structure : DatabaseFiles::Depth::Full);
        if (live && !vouched)
            RecordSound(*live);
        s.reportStage(Stage::SavingBackup);
        DatabaseFiles::SyncFile(tmp);
        DatabaseFiles::Replace(tmp, backupPath);
        job.placed();
        DatabaseFiles::SyncFolderOf(backupPath);
        SetParameter(s.Db, Param::LastBackup, FormatDate(s.Today, kShortDateFormat));
        // That one small write of ours is the only change since the file was found sound: the
        // next backup of the file as it now is may reuse the result.
        if (live)
            if (const std::optional<FileState> after = ReadFileState(s.Db))
                RecordSound(*after);
    } catch (const std::exception &e) {
        job.reportFailure(e, QStringLiteral("The backup could not be made"),
                          QStringLiteral("Your database and any earlier backup file are unchanged."),
                          QStringLiteral("The backup is in ") + ShownPath(backupPath) +
                              QStringLiteral(", but it could not be finished"));
        return;
    }
    p.message(BackupText::Completed);
}

void Restore(Session &s, const QString &backupPath)
{
    Prompter &p = *s.prompter;
    if (p.ask(BackupText::RestoreWarning, Buttons::YesNo, Icon::Question) != Answer::Yes) {
        p.message(BackupText::Abandoned, Icon::Information);
        return;
    }
    if (!QFileInfo::exists(backupPath)) {
        p.message(BackupText::BackupMissing);
        return;
    }
    if (DatabaseFiles::SameFile(backupPath, s.DatabasePath)) {
        p.message(BackupText::RestoreFromDatabase(backupPath));
        return;
    }
    if (DatabaseFiles::OtherNamesOfDatabase(s) > 0) {
        p.message(BackupText::RestoreRefusedForLinks(s.DatabasePath), Icon::Exclamation);
        return;
    }
    // Only a sound database of this program may take the place of the user's data. The backup
    // is copied beside the database and the copy checked in full before anything is asked:
    // what has been checked is exactly what would be put in place, and the copy is read once.
    const auto refuse = [&](const FileOpError &e) {
        ReportFileOpError(p,
                          QStringLiteral(
                              "%1\r\n\r\nThe backup file cannot be restored. Your database has not been changed.")
                              .arg(e.message()),
                          e);
    };
    DatabaseFiles::Replacement job(s);
    QString tmp;
    DatabaseFiles::RowCounts counts;
    {
        Database source;
        try {
            try {
                source.open(backupPath, Database::Mode::ReadOnly);
                counts = DatabaseFiles::CountRows(source);
            } catch (const OpenError &e) {
                throw FileOpError(e.message());
            } catch (const DbError &e) {
                throw FileOpError(QStringLiteral("%1 is damaged.").arg(ShownPath(backupPath)), e.details());
            }
        } catch (const FileOpError &e) {
            refuse(e);
            return;
        }
        try {
            tmp = job.makeTemp(s.DatabasePath, DatabaseFiles::Tag::Restoring);
            s.reportStage(Stage::CopyingBackup);
            DatabaseFiles::CopyPages(source, tmp);
        } catch (const std::exception &e) {
            job.reportFailure(e, QStringLiteral("The backup could not be restored"),
                              QStringLiteral("Your database has not been changed."), {});
            return;
        }
    }
    // The copy goes to disk while it is checked: the check reads it from memory, and the disk
    // is otherwise idle meanwhile. Nothing takes the database's name before both are done, and
    // a refused copy is thrown away only once the sync has ended (the future's end, before the
    // job's).
    std::future<void> synced = std::async(std::launch::async, [tmp] { DatabaseFiles::SyncFile(tmp); });
    try {
        s.reportStage(Stage::CheckingBackup);
        DatabaseFiles::CheckDatabaseFile(tmp, &counts, DatabaseFiles::Depth::Full, ShownPath(backupPath));
    } catch (const FileOpError &e) {
        refuse(e);
        return;
    }
    if (p.ask(BackupText::OverwriteDatabase(s.DatabasePath, backupPath), Buttons::YesNo) != Answer::Yes) {
        p.message(BackupText::RestoreAbandoned);
        return;
    }

    // Everything up to the rename works beside the database and can be thrown away.
    NoteTaker notes;
    Session restored;
    QString keep;
    try {
        if (!DatabaseFiles::ReopenLive(s))
            return;
        // The whole check and repair of start-up runs on the copy, so a backup of an earlier
        // version takes the database's name already brought up to date, in one step.
        s.reportStage(Stage::Checking);
        restored.prompter = &notes;
        restored.clock = s.clock;
        restored.Db.open(tmp);
        const auto writes = [&] {
            return std::make_pair(restored.Db.scalar(QStringLiteral("PRAGMA main.schema_version")).toLongLong(),
                                  restored.Db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong());
        };
        const auto before = writes();
        try {
            CheckDatabase(restored);
        } catch (const OpenError &e) {
            // Said of the backup the user chose, not of the copy in the making.
            throw FileOpError(QString(e.message()).replace(ShownPath(tmp), ShownPath(backupPath)));
        }
        // The copy was checked in full a moment ago: only what the start-up check wrote to it
        // (an older version brought up to date) is read back again.
        if (writes() != before)
            DatabaseFiles::CheckOpenDatabase(restored.Db, QStringLiteral("main"), &counts, ShownPath(backupPath),
                                             DatabaseFiles::Depth::Structure);
        restored.Db.close();
        // Whatever the start-up check wrote since the copy was synced goes to disk too.
        synced.get();
        DatabaseFiles::SyncFile(tmp);
        s.reportStage(Stage::KeepingSafetyCopy);
        keep = BeforeRestorePath(s);
        KeepCopyOfLive(s, keep);

        s.Db.close();
        // A journal left beside the old file would be played into the restored one.
        DatabaseFiles::RemoveLeftoverJournal(s.DatabasePath);
        DatabaseFiles::Replace(tmp, s.DatabasePath);
        job.placed();
        DatabaseFiles::SyncFolderOf(s.DatabasePath);
    } catch (const std::exception &e) {
        restored.Db.close();
        job.reportFailure(e, QStringLiteral("The backup could not be restored"),
                          QStringLiteral("Your database has not been changed."),
                          QStringLiteral("The backup has been restored, but it could not be finished"));
        return;
    }

    if (!job.openReplaced(keep, QStringLiteral("restored")))
        return;
    // The restored file's fields may be narrower than the current ones, as at start-up.
    s.AddressLine1Width = restored.AddressLine1Width;
    s.AddressLine2Width = restored.AddressLine2Width;
    s.AddressLine3Width = restored.AddressLine3Width;
    s.TownWidth = restored.TownWidth;
    RemoveOldSafetyCopies(s, keep);
    p.message(BackupText::RestoreCompleted(keep, notes.notes));
}

} // namespace quill
