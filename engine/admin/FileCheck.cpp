#include "engine/admin/FileCheck.h"
#include "engine/admin/FullCheck.h"
#include "engine/core/Database.h"
#include "engine/core/RawSqlite.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>

namespace quill {

namespace {

std::mutex &SoundLock()
{
    static std::mutex m;
    return m;
}

QList<FileState> &SoundStates()
{
    static QList<FileState> states;
    return states;
}

} // namespace

std::optional<FileState> ReadFileState(Database &db)
{
    sqlite3 *conn = db.isOpen() ? RawSqlite::HandleOf(db) : nullptr;
    if (!conn || db.path().isEmpty())
        return std::nullopt;
    // Read under a shared lock, so no writer can be half-way through the header or the file.
    const bool ownTransaction = sqlite3_get_autocommit(conn) != 0;
    if (ownTransaction &&
        sqlite3_exec(conn, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
        return std::nullopt;
    }
    std::optional<FileState> state;
    sqlite3_file *file = nullptr;
    unsigned char counter[4] = {};
    struct stat st {};
    if (sqlite3_file_control(conn, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods &&
        file->pMethods->xRead(file, counter, 4, 24) == SQLITE_OK &&
        ::stat(QFile::encodeName(db.path()).constData(), &st) == 0) {
        FileState s;
        s.device = quint64(st.st_dev);
        s.inode = quint64(st.st_ino);
        s.size = qint64(st.st_size);
        s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.changeCounter = quint32(counter[0]) << 24 | quint32(counter[1]) << 16 | quint32(counter[2]) << 8 | counter[3];
        state = s;
    }
    if (ownTransaction)
        sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
    return state;
}

bool KnownSound(const FileState &state)
{
    const std::lock_guard<std::mutex> hold(SoundLock());
    return SoundStates().contains(state);
}

void RecordSound(const FileState &state)
{
    const std::lock_guard<std::mutex> hold(SoundLock());
    // Only the latest state of each file can still be current.
    SoundStates().removeIf([&](const FileState &s) { return s.device == state.device && s.inode == state.inode; });
    SoundStates().append(state);
}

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
    const std::optional<FileState> before = ReadFileState(db);
    try {
        // The full check: a record changed on the disk reads as well-formed, and only matching
        // it against its indexes shows it. On two threads, it takes a few seconds on a million
        // donations, on connections of its own and never the window's.
        const DatabaseFiles::FullCheckResult r = DatabaseFiles::FullCheck(path, 20, cancel);
        if (!r.cancelled) {
            result.completed = true;
            if (r.findings != QStringList{QStringLiteral("ok")})
                result.problems = r.findings;
        }
    } catch (const DbError &e) {
        // A page so damaged that the check itself cannot go on is damage too; a stop asked
        // for, or another program holding the file past the wait, is not.
        if (e.code() == SQLITE_CORRUPT || e.code() == SQLITE_NOTADB) {
            result.problems << e.driverMessage();
            result.completed = true;
        }
    }
    if (cancel && cancel->load())
        result.completed = false;
    if (!result.completed) {
        result.problems.clear();
    } else if (result.problems.isEmpty() && before && ReadFileState(db) == before) {
        // Nothing wrote to the file while it was checked: the result holds for this state.
        RecordSound(*before);
    }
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
