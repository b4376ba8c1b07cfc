#include "engine/admin/BackupRestore.h"
#include "engine/admin/DatabaseFiles.h"
#include "engine/core/Dates.h"
#include "engine/core/Session.h"
#include "engine/core/Settings.h"
#include "engine/core/ShownPath.h"
#include "engine/core/ValidateDatabase.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quill {

namespace {

using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;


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
            DatabaseFiles::VacuumInto(s.Db, tmp);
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

QString BeforeRestorePath(const Session &s)
{
    return s.DatabasePath + QStringLiteral(".before-restore");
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
        p.message(BackupText::Cancelled);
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
        const QString tmp = job.makeTemp(backupPath, DatabaseFiles::Tag::Partial);
        s.reportStage(Stage::Copying);
        DatabaseFiles::VacuumInto(s.Db, tmp);
        s.reportStage(Stage::Checking);
        DatabaseFiles::CheckDatabaseFile(tmp, &counts, DatabaseFiles::Depth::Structure);
        s.reportStage(Stage::SavingBackup);
        DatabaseFiles::SyncFile(tmp);
        DatabaseFiles::Replace(tmp, backupPath);
        job.placed();
        DatabaseFiles::SyncFolderOf(backupPath);
        SetParameter(s.Db, Param::LastBackup, FormatDate(s.Today, kShortDateFormat));
    } catch (const std::exception &e) {
        job.reportFailure(e, QStringLiteral("The backup could not be made"),
                          QStringLiteral("Your database and any earlier backup file are unchanged."),
                          QStringLiteral("The backup is in ") + ShownPath(backupPath)
                              + QStringLiteral(", but it could not be finished"));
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
        p.message(BackupText::Cancelled);
        return;
    }
    // Only a sound database of this program may take the place of the user's data.
    try {
        s.reportStage(Stage::CheckingBackup);
        DatabaseFiles::CheckDatabaseFile(backupPath);
    } catch (const FileOpError &e) {
        p.message(QStringLiteral("%1\r\n\r\nThe backup file cannot be restored. Your database has not been changed.")
                      .arg(e.message()),
                  Icon::Exclamation);
        return;
    }
    if (p.ask(BackupText::OverwriteDatabase(s.DatabasePath, backupPath), Buttons::YesNo) != Answer::Yes) {
        p.message(BackupText::RestoreAbandoned);
        return;
    }

    // Everything up to the rename works beside the database and can be thrown away.
    DatabaseFiles::Replacement job(s);
    try {
        if (!DatabaseFiles::ReopenLive(s))
            return;
        const QString tmp = job.makeTemp(s.DatabasePath, DatabaseFiles::Tag::Restoring);
        {
            Database source;
            source.open(backupPath, Database::Mode::ReadOnly);
            const DatabaseFiles::RowCounts counts = DatabaseFiles::CountRows(source);
            s.reportStage(Stage::CopyingBackup);
            DatabaseFiles::VacuumInto(source, tmp);
            source.close();
            // The repair of start-up runs on the copy, so the restored data takes the
            // database's name already repaired, in the same single step.
            Database restored;
            restored.open(tmp);
            RepairMissingValues(restored);
            s.reportStage(Stage::Checking);
            DatabaseFiles::CheckOpenDatabase(restored, QStringLiteral("main"), &counts, ShownPath(backupPath),
                                             DatabaseFiles::Depth::Structure);
            restored.close();
        }
        DatabaseFiles::SyncFile(tmp);
        s.reportStage(Stage::KeepingSafetyCopy);
        KeepCopyOfLive(s, BeforeRestorePath(s));

        s.Db.close();
        // A journal left beside the old file would be played into the restored one.
        DatabaseFiles::RemoveLeftoverJournal(s.DatabasePath);
        DatabaseFiles::Replace(tmp, s.DatabasePath);
        job.placed();
        DatabaseFiles::SyncFolderOf(s.DatabasePath);
    } catch (const std::exception &e) {
        job.reportFailure(e, QStringLiteral("The backup could not be restored"),
                          QStringLiteral("Your database has not been changed."),
                          QStringLiteral("The backup has been restored, but it could not be finished"));
        return;
    }

    if (!job.openReplaced(BeforeRestorePath(s), QStringLiteral("restored")))
        return;
    p.message(BackupText::Completed);
}

} // namespace quill
