#pragma once
#include <QString>
#include <QStringList>

namespace quill {

struct Session;

namespace BackupText {
inline const QString DatabaseMissing = QStringLiteral("Unexpected error - database file does not exist");
inline const QString OverwriteBackup = QStringLiteral("OK to overwrite existing backup file?");
inline const QString Cancelled = QStringLiteral("Operation cancelled");
inline const QString Completed = QStringLiteral("Operation completed successfully");
inline const QString RestoreWarning =
    QStringLiteral("This will completely overwrite your existing data with data from the backup file\r\n"
                   "Before carrying out this operation, you are strongly recommended\r\n"
                   "to make a backup somewhere safe\r\n"
                   "Is it OK to proceed?");
inline const QString Abandoned = QStringLiteral("Operation abandoned");
inline const QString BackupMissing = QStringLiteral("Specified backup file does not exist");
inline const QString RestoreAbandoned = QStringLiteral("Restore abandoned");
// "OK to overwrite <database> with <backup>?"
QString OverwriteDatabase(const QString &databasePath, const QString &backupPath);
// Why a backup or restore path that leads to the database itself is refused, ending in
// "Operation cancelled".
QString BackupIsDatabase(const QString &backupPath);
QString RestoreFromDatabase(const QString &backupPath);
// A restore cannot give the database a new file while the file has other names.
QString RestoreRefusedForLinks(const QString &databasePath);
// "Operation completed successfully", then what the start-up check did to the restored data
// (`notes`, each a line) and where the database it replaced is kept.
QString RestoreCompleted(const QString &safetyCopy, const QStringList &notes = {});
} // namespace BackupText

// The backup file proposed each time the backup window opens: quillbook.bak in the working
// directory captured at start-up.
QString DefaultBackupPath(const Session &s);

// The name under which the next restore will keep the database it replaces, a name of its own
// for each restore: "<database>.before-restore-<yyyy-mm-dd>-<n>", n counting the restores of
// that day. The last kKeptSafetyCopies are kept; older ones are removed after a restore.
QString BeforeRestorePath(const Session &s);
// The safety copies there are, oldest first.
QStringList SafetyCopies(const Session &s);
inline constexpr int kKeptSafetyCopies = 5;

// Copies the database to `backupPath`, asking before an existing file is replaced. The copy
// is made by the engine into a temporary file beside the backup, checked and synced, and only
// then takes the backup's name. The copy gets the full check, unless the full check has found
// the database sound in exactly its present state (KnownSound), when reading every page of the
// copy back with its row counts is enough; "Last Backup" records Today once it is in place. The database
// itself is refused as a backup file. The database stays open throughout.
void Backup(Session &s, const QString &backupPath);

// Replaces the database with the backup at `backupPath`, after the two questions. The backup
// is checked first (a database of this program, undamaged), copied and checked beside the
// database, checked and brought up to date as at start-up, and then takes the database's name
// in one step; the database it replaces is kept as BeforeRestorePath(). The database is open
// again on every path out, and the success message comes only once the restored data is open.
void Restore(Session &s, const QString &backupPath);

} // namespace quill
