#include "engine/core/FileCheck.h"
#include "engine/core/Database.h"
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <sqlite3.h>

namespace quill {

namespace {

sqlite3 *rawHandle(Database &db)
{
    const QVariant h = db.handle().driver()->handle();
    return (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) ? *static_cast<sqlite3 *const *>(h.data()) : nullptr;
}

int stopWhenCancelled(void *cancel)
{
    return static_cast<const std::atomic_bool *>(cancel)->load() ? 1 : 0;
}

} // namespace

FileCheckResult CheckWholeFile(const QString &path, const std::atomic_bool *cancel)
{
    FileCheckResult result;
    Database db; // a connection of this thread's own, never the program's
    try {
        db.open(path, Database::Mode::ReadOnly);
    } catch (const OpenError &e) {
        if (e.kind() == OpenError::Kind::Damaged)
            result.problems << e.details();
        result.completed = e.kind() == OpenError::Kind::Damaged;
        return result;
    }
    sqlite3 *conn = rawHandle(db);
    if (conn && cancel)
        sqlite3_progress_handler(conn, 10000, &stopWhenCancelled, const_cast<std::atomic_bool *>(cancel));
    try {
        // quick_check reads and checks every page of every table and index, as the full check
        // does, but leaves out matching each index against its table: on a register of a
        // million donations that is the difference between holding the file (and making the
        // user's next save wait) for a moment and for many seconds.
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA quick_check(20)"));
        while (q.next())
            result.problems << q.value(0).toString();
        if (result.problems == QStringList{QStringLiteral("ok")})
            result.problems.clear();
        result.completed = !(cancel && cancel->load());
    } catch (const DbError &e) {
        // A page so damaged that the check itself cannot go on is damage too; a stop asked
        // for, or another program holding the file past the wait, is not.
        if (e.code() == SQLITE_CORRUPT || e.code() == SQLITE_NOTADB) {
            result.problems << e.driverMessage();
            result.completed = true;
        }
    }
    if (conn)
        sqlite3_progress_handler(conn, 0, nullptr, nullptr);
    if (!result.completed)
        result.problems.clear();
    return result;
}

QString DamagedFileText(const QString &path)
{
    return QStringLiteral(
               "Quillmere has found damage in your database file %1.\r\n\r\n"
               "Some of your records may be missing or wrong, and more may be lost if you go on entering data. "
               "Keep your earlier backups: a backup made now may not be a good copy.\r\n\r\n"
               "What to do: restore your last good backup (Administration, Backup/Restore). If you have no good "
               "backup, Update / Compress database (Administration) may save what can still be read.\r\n\r\n"
               "The file has not been changed.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

} // namespace quill
