/*
 * Writes, checks and puts in place copies of the database file on disk. A copy gets a temporary
 * name beside its target (TempPathBeside, or Replacement::makeTemp), is filled by VacuumInto or
 * CopyPages, is checked against expected RowCounts by CheckDatabaseFile or CheckOpenDatabase, and
 * is synced by SyncFile and SyncFolderOf. Replace or SwapIn then gives it the target's name.
 * Replacement removes its temporary unless placed() was called, and reopens the live database
 * before reporting a failure. Failures become FileOpError, with the cause put in the user's words
 * from the SQLite result code, and every link and rename goes through the replaceable table
 * Calls().
 */
#include "engine/admin/DatabaseFiles.h"
#include "engine/admin/FullCheck.h"
#include "engine/core/Database.h"
#include "engine/core/RawSqlite.h"
#include "engine/core/Session.h"
#include "engine/core/ShownPath.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <sqlite3.h>

namespace quill {

// With no details a plain message is shown; otherwise the details go into the expandable part of
// the message.
void ReportFileOpError(Prompter &p, const QString &text, const FileOpError &e)
{
    if (e.details().isEmpty())
        p.message(text, Prompter::Icon::Exclamation);
    else
        p.detailedMessage(text, e.details(), Prompter::Icon::Exclamation);
}

namespace {

// What went wrong, in the user's words, by the code SQLite reported.
QString PlainCause(const DbError &e)
{
    // Several codes share one wording. Any code not listed here gets the generic "unexpected
    // problem" text.
    switch (e.code()) {
    case SQLITE_FULL: return QStringLiteral("there is not enough space on the disk");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("the file is in use by another program");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("the file is damaged");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return QStringLiteral("the file or its folder cannot be written to");
    case SQLITE_IOERR: return QStringLiteral("the disk could not be read or written");
    default: return QStringLiteral("of an unexpected problem with the database");
    }
}

} // namespace

namespace DatabaseFiles {

namespace {

// strerror's text is decoded in the local 8-bit encoding so that it reads correctly inside a
// QString message.
QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The core tables: a database of this program has held them in every version.
bool hasCoreTables(Database &db, const QString &schema)
{
    // The name is matched without regard to case in the given schema's sqlite_master. Both Donors
    // and Donations must be present for the result to be true.
    const QString sql =
        QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE")
            .arg(Database::Quote(schema));
    return db.scalar(sql, {QStringLiteral("Donors")}).toInt() > 0 &&
           db.scalar(sql, {QStringLiteral("Donations")}).toInt() > 0;
}

} // namespace

// Keys are lower-cased table names, so expected and found counts match however a table's name is
// cased. SQLite's own tables are left out; the underscore is escaped because LIKE would otherwise
// treat it as any character.
RowCounts CountRows(Database &db, const QString &schema)
{
    const QString s = Database::Quote(schema);
    QStringList tables;
    {
        // The name query sits in its own block, so it is finished before the count queries run on
        // the same connection.
        QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' "
                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")
                                  .arg(s));
        while (q.next())
            tables << q.value(0).toString();
    }
    RowCounts counts;
    for (const QString &t : tables)
        counts.insert(t.toLower(),
                      db.scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(s, Database::Quote(t))).toLongLong());
    return counts;
}

// The name is "<target>.<tag>-" followed by six hex digits, zero-padded. For example, a draw of
// 0xab12 gives "-00ab12". A name is taken only if neither it nor its "-journal" exists. This is
// the form RemoveLeftovers looks for.
QString TempPathBeside(const QString &target, const QString &tag)
{
    const QFileInfo info(target);
    for (;;) {
        const QString candidate =
            info.absoluteFilePath() + QLatin1Char('.') + tag + QLatin1Char('-') +
            QString::number(QRandomGenerator::global()->bounded(0x1000000), 16).rightJustified(6, QLatin1Char('0'));
        if (!QFileInfo::exists(candidate) && !QFileInfo::exists(candidate + QStringLiteral("-journal")))
            return candidate;
    }
}

// Removes every file in the target's folder whose name starts with "<name>.<tag>-", including the
// -journal files left beside such copies.
void RemoveStaleTemps(const QString &target, const QString &tag)
{
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QLatin1Char('.') + tag + QLatin1Char('-');
    const QDir dir = info.absoluteDir();
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(prefix))
            QFile::remove(dir.filePath(name));
    }
}

namespace {

// The folders where an operation on the database works: the database's own and the working
// directory, once each.
QStringList OperationFolders(const Session &s)
{
    // SameFile keeps the database folder from being listed twice when the working directory is the
    // same folder under another path.
    const QString dbFolder = QFileInfo(s.DatabasePath).absolutePath();
    QStringList folders{dbFolder};
    if (!s.WorkingDirectory.isEmpty() && !SameFile(s.WorkingDirectory, dbFolder))
        folders << QDir(s.WorkingDirectory).absolutePath();
    return folders;
}

// Removes the names of ours (quillbook.old, a safety copy) that are only a second name of the
// live file: plain names of the same file, never a symbolic link or a real copy.
void DropSecondNamesOfLive(const Session &s, QStringList &removed)
{
    // A link count below 2 means the live file has no other name, so there is nothing to look for.
    const QFileInfo live(s.DatabasePath);
    struct stat liveStat {};
    if (::stat(QFile::encodeName(live.absoluteFilePath()).constData(), &liveStat) != 0 || liveStat.st_nlink < 2)
        return;
    // Safety copies are named "<database>.before-restore-...", so this prefix finds every one of
    // them.
    const QString safetyPrefix = live.fileName() + QStringLiteral(".before-restore");
    for (const QString &folder : OperationFolders(s)) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name != Session::kOldName && !name.startsWith(safetyPrefix))
                continue;
            const QString path = dir.filePath(name);
            struct stat st {};
            // lstat does not follow links, so S_ISREG rejects a symbolic link. Equal device and
            // inode mean the same file, and the path check spares the live name itself.
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_dev == liveStat.st_dev && st.st_ino == liveStat.st_ino &&
                QFileInfo(path).absoluteFilePath() != live.absoluteFilePath() && QFile::remove(path))
                removed << path;
        }
    }
}

} // namespace

// Removes half-made copies of the three tags, then our own second names of the live file. Returns
// the removed paths.
QStringList RemoveLeftovers(const Session &s)
{
    // Matches "<something>.<tag>-<6 hex>" with an optional "-journal". This is the form
    // TempPathBeside produces for these tags.
    static const QRegularExpression copyInTheMaking(
        QStringLiteral("\\.(%1|%2|%3)-[0-9a-f]{6}(-journal)?$").arg(Tag::Partial, Tag::Restoring, Tag::Keeping));
    QStringList removed;
    for (const QString &folder : OperationFolders(s)) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString path = dir.filePath(name);
            if (copyInTheMaking.match(name).hasMatch() && QFile::remove(path))
                removed << path;
        }
    }
    DropSecondNamesOfLive(s, removed);
    return removed;
}

// Our own second names are dropped first, so the count left is of names the program did not make.
// The result is 0 when the database cannot be stat'ed.
int OtherNamesOfDatabase(const Session &s)
{
    QStringList removed;
    DropSecondNamesOfLive(s, removed);
    struct stat st {};
    if (::stat(QFile::encodeName(s.DatabasePath).constData(), &st) != 0)
        return 0;
    return int(st.st_nlink) - 1;
}

// The journal is removed too, since a copy written through SQLite may leave one beside it.
void RemoveCopy(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// On failure the partial copy is removed before the reworded error is thrown, so nothing is left
// under the destination name.
void VacuumInto(Database &db, const QString &dest)
{
    // The name goes in as a bound value: whatever it holds, it is only ever a file name.
    try {
        db.exec(QStringLiteral("VACUUM INTO ?"), {QFileInfo(dest).absoluteFilePath()});
    } catch (const DbError &e) {
        RemoveCopy(dest);
        throw FileOpError(QStringLiteral("The copy to %1 could not be written because %2.")
                              .arg(ShownPath(dest), PlainCause(e)),
                          e.details());
    }
}

namespace {

// The engine's result code for a failed write or read of the copy, so that the user is told
// the cause in the same words as for a copy SQLite writes itself.
int CodeForErrno(int err)
{
    // Quota and file-size limits are reported as a full disk, and permission or read-only cases as
    // a file that cannot be written.
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return SQLITE_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return SQLITE_CANTOPEN;
    default: return SQLITE_IOERR;
    }
}

// The copy through SQLite's backup interface: for a file the engine keeps in a write-ahead log,
// or a connection in the middle of a transaction of its own, whose pages are not all in the file.
void CopyThroughBackup(sqlite3 *source, const QString &dest, const std::function<FileOpError(sqlite3 *, int)> &fail)
{
    // The open and each later step hand the connection to fail() when they go wrong. fail() takes
    // the message from it and closes it.
    sqlite3 *out = nullptr;
    const QByteArray path = QFile::encodeName(QFileInfo(dest).absoluteFilePath());
    int rc = sqlite3_open_v2(path.constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Nothing names the copy until it has been checked and synced, and a failure throws it
    // away: it is written without a journal and without syncs of its own.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(out, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw fail(out, rc);
    // Both sides use the "main" schema. The source's state is whatever its connection sees, its
    // own open transaction included.
    sqlite3_backup *b = sqlite3_backup_init(out, "main", source, "main");
    if (!b)
        throw fail(out, sqlite3_errcode(out));
    // A step of -1 copies every page at once. finish's code is used in preference when it reports
    // the error.
    const int step = sqlite3_backup_step(b, -1);
    rc = sqlite3_backup_finish(b);
    if (step != SQLITE_DONE)
        throw fail(out, rc != SQLITE_OK ? rc : step);
    // A close that fails is reported by its code alone, with no connection left to read a message
    // from.
    rc = sqlite3_close(out);
    if (rc != SQLITE_OK)
        throw fail(nullptr, rc);
}

} // namespace

// Picks the backup interface or a direct page read, depending on the connection and the journal
// mode. Either way the result is a page-for-page copy at dest.
void CopyPages(Database &db, const QString &dest)
{
    // The raw handle is needed for both the backup interface and the file pointer.
    sqlite3 *source = RawSqlite::HandleOf(db);
    if (!source)
        throw FileOpError(QStringLiteral("The database connection cannot be read directly."));
    // Builds, but does not throw, the error for a failed SQLite call. It closes conn when one is
    // given and removes the partial copy first.
    const auto fail = [&](sqlite3 *conn, int code) {
        const QString why = QString::fromUtf8(conn ? sqlite3_errmsg(conn) : sqlite3_errstr(code));
        sqlite3_close(conn);
        RemoveCopy(dest);
        const DbError e(QStringLiteral("The copy could not be written"), {}, why, code);
        return FileOpError(QStringLiteral("The copy to %1 could not be written because %2.")
                               .arg(ShownPath(dest), PlainCause(e)),
                           e.details());
    };
    // The same as fail(), for a failed system call. The errno is mapped to an SQLite code so that
    // the user sees the same wording, with the system text kept in the details.
    const auto failWith = [&](int err) {
        const int code = CodeForErrno(err);
        const QString why = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errstr(code)), systemError(err));
        RemoveCopy(dest);
        const DbError e(QStringLiteral("The copy could not be written"), {}, why, code);
        return FileOpError(QStringLiteral("The copy to %1 could not be written because %2.")
                               .arg(ShownPath(dest), PlainCause(e)),
                           e.details());
    };

    // A connection of ours with work of its own under way, or a file in write-ahead-log form,
    // has pages that are not (all) in the file: SQLite's backup interface copies what the
    // connection sees.
    if (sqlite3_get_autocommit(source) == 0) {
        // There is an open transaction of the connection's own, whose changes may not yet be in
        // the file.
        CopyThroughBackup(source, dest, fail);
        return;
    }
    // Otherwise the file itself is the database: it is read, page for page, through the
    // connection's own handle on it (never a second descriptor, which would drop the
    // connection's locks on Linux) while a read transaction holds off every writer, so the copy
    // is of one state of the file. A journal left by a writer that stopped part-way is rolled
    // back by SQLite as the transaction starts. The same bytes as the backup interface writes,
    // at the speed of a file copy.
    if (sqlite3_exec(source, "BEGIN; SELECT count(*) FROM main.sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        // The extended code is read before ROLLBACK, which would replace it.
        const int code = sqlite3_extended_errcode(source);
        sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
        throw fail(nullptr, code);
    }
    // Ends the read transaction on every way out, thrown errors included, so writers are never
    // held off after the copy.
    const auto endRead = qScopeGuard([&] { sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr); });
    // Page size, page count and journal mode are read inside the transaction, so they describe the
    // same state as the bytes copied.
    qint64 pageSize = 0, pageCount = 0;
    QString journalMode;
    {
        RawSqlite::Statement size(source, QStringLiteral("PRAGMA main.page_size"), QStringLiteral("The copy failed"));
        pageSize = size.next() ? size.integer(0) : 0;
        RawSqlite::Statement count(source, QStringLiteral("PRAGMA main.page_count"), QStringLiteral("The copy failed"));
        pageCount = count.next() ? count.integer(0) : 0;
        RawSqlite::Statement mode(source, QStringLiteral("PRAGMA main.journal_mode"),
                                  QStringLiteral("The copy failed"));
        journalMode = mode.next() ? mode.text(0).toLower() : QString();
    }
    sqlite3_file *file = nullptr;
    // Write-ahead-log mode, an unknown page size, or no usable file object means the bytes cannot
    // be taken from the file directly, so the backup interface is used.
    if (journalMode == QLatin1String("wal") || pageSize <= 0 ||
        sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods) {
        CopyThroughBackup(source, dest, fail);
        return;
    }

    const QByteArray path = QFile::encodeName(QFileInfo(dest).absoluteFilePath());
    // O_TRUNC clears anything a file of that name held before, so the copy ends exactly at total
    // bytes.
    const int out = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        throw failWith(errno);
    // For example, 250 pages of 4096 bytes give 1,024,000 bytes to copy.
    const qint64 total = pageSize * pageCount;
    // Whole pages at a time, a few megabytes each.
    const qint64 chunk = std::max<qint64>(pageSize, (4 * 1024 * 1024 / pageSize) * pageSize);
    // A smaller database needs no bigger buffer; 3 pages of 4096 give a 12,288-byte buffer. With a
    // total of 0 the buffer still holds one page, and the loop does not run.
    QByteArray buffer(int(std::min(chunk, std::max<qint64>(total, pageSize))), Qt::Uninitialized);
    for (qint64 at = 0; at < total;) {
        // The last read is shorter when total is not a multiple of the buffer. In the
        // 1,024,000-byte case a single read covers it all.
        const int n = int(std::min<qint64>(buffer.size(), total - at));
        // The read goes through the connection's own file object, at the same offset as in the
        // copy.
        if (const int rc = file->pMethods->xRead(file, buffer.data(), n, at); rc != SQLITE_OK) {
            ::close(out);
            throw fail(nullptr, rc);
        }
        // pwrite may write less than asked, so the loop continues from where it stopped. An
        // interrupted call is retried.
        for (int written = 0; written < n;) {
            const ssize_t w = ::pwrite(out, buffer.constData() + written, size_t(n - written), off_t(at + written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A write of zero bytes has no errno, so it is reported as a full disk.
                const int err = w < 0 ? errno : ENOSPC;
                ::close(out);
                throw failWith(err);
            }
            written += int(w);
        }
        at += n;
    }
    // close can report a write error held back until then, so its result is checked too.
    if (::close(out) != 0)
        throw failWith(errno);
}

// The result is correct only if the check returns exactly one row, "ok". A failing check throws,
// with up to ten problems as details.
void CheckOpenDatabase(Database &db, const QString &schema, const RowCounts *expected, const QString &shownName,
                       Depth depth)
{
    const QString s = Database::Quote(schema);
    QStringList problems;
    // The full check of the file runs only for the main schema of a connection that has a file
    // path. Other cases use SQLite's own check, limited to ten reported problems.
    if (depth == Depth::Full && schema == QLatin1String("main") && !db.path().isEmpty()) {
        problems = FullCheck(db.path()).findings;
    } else {
        const QString pragma = depth == Depth::Full ? QStringLiteral("integrity_check") : QStringLiteral("quick_check");
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA %1.%2(10)").arg(s, pragma));
        while (q.next())
            problems << q.value(0).toString();
    }
    if (problems != QStringList{QStringLiteral("ok")})
        throw FileOpError(QStringLiteral("%1 is damaged.").arg(shownName), problems.join(QStringLiteral("\n")));

    // A file without our application id is still accepted when it holds the core tables.
    const int appId = db.scalar(QStringLiteral("PRAGMA %1.application_id").arg(s)).toInt();
    if (appId != Database::kApplicationId && !hasCoreTables(db, schema))
        throw FileOpError(QStringLiteral("%1 is not a Quillmere database.").arg(shownName));

    // Only the tables in expected are compared; extra tables in the file are not checked. A table
    // that is missing shows as 0 found, not -1.
    if (expected) {
        const RowCounts found = CountRows(db, schema);
        for (auto it = expected->begin(); it != expected->end(); ++it) {
            const qint64 have = found.value(it.key(), -1);
            if (have != it.value())
                throw FileOpError(QStringLiteral("%1 does not hold every row of the table %2 (%3 expected, %4 found).")
                                      .arg(shownName, it.key())
                                      .arg(it.value())
                                      .arg(have < 0 ? 0 : have));
        }
    }
}

// The file is opened read-only, so checking it never changes it.
void CheckDatabaseFile(const QString &path, const RowCounts *expected, Depth depth, const QString &shownName)
{
    const QString name = shownName.isEmpty() ? ShownPath(path) : shownName;
    Database copy;
    try {
        copy.open(path, Database::Mode::ReadOnly);
        CheckOpenDatabase(copy, QStringLiteral("main"), expected, name, depth);
    } catch (const OpenError &e) {
        // The open error's own path is replaced by the name the caller chose to show.
        throw FileOpError(QString(e.message()).replace(ShownPath(path), name));
    } catch (const DbError &e) {
        throw FileOpError(QStringLiteral("%1 could not be checked because %2.").arg(name, PlainCause(e)), e.details());
    }
}

// errno is saved before close, which could overwrite it.
void SyncFile(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileOpError(
            QStringLiteral("%1 could not be opened to save it to disk: %2").arg(ShownPath(path), systemError(errno)));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0)
        throw FileOpError(QStringLiteral("%1 could not be saved to disk: %2").arg(ShownPath(path), systemError(err)));
}

// Syncing the folder makes a file created or renamed in it survive a crash.
void SyncFolderOf(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileOpError(
            QStringLiteral("The folder of %1 could not be opened: %2").arg(ShownPath(path), systemError(errno)));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename itself has happened.
    if (rc != 0 && err != EINVAL && err != ENOTSUP)
        throw FileOpError(
            QStringLiteral("The folder of %1 could not be saved to disk: %2").arg(ShownPath(path), systemError(err)));
}

// Built once, holding the system's link and rename. Replace and SwapIn call through this table
// only, so the table can be given other functions.
FileSystemCalls &Calls()
{
    static FileSystemCalls calls{&::link, &::rename};
    return calls;
}

// rename replaces an existing `to` in one step, so that name always refers to either the old file
// or the new one.
void Replace(const QString &from, const QString &to)
{
    if (Calls().rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw FileOpError(QStringLiteral("%1 could not be renamed to %2: %3")
                              .arg(ShownPath(from), ShownPath(to), systemError(errno)));
}

// Afterwards live names newFile's content and keep names the former live file. keep must not exist
// beforehand.
void SwapIn(const QString &newFile, const QString &live, const QString &keep)
{
    const QByteArray n = QFile::encodeName(newFile), l = QFile::encodeName(live), k = QFile::encodeName(keep);
    // With a hard link the live name is never missing: it names the old file until the rename puts
    // the new one in its place.
    if (Calls().link(l.constData(), k.constData()) == 0) {
        // The live file now has a second name; one rename replaces it.
        if (Calls().rename(n.constData(), l.constData()) != 0) {
            // errno is saved before unlink can change it. Removing the link leaves the live file
            // as it was.
            const int err = errno;
            ::unlink(k.constData());
            throw FileOpError(QStringLiteral("%1 could not take the place of %2: %3")
                                  .arg(ShownPath(newFile), ShownPath(live), systemError(err)));
        }
        return;
    }
    // keep already exists, and nothing has been changed yet.
    if (errno == EEXIST)
        throw FileOpError(QStringLiteral("%1 already exists.").arg(ShownPath(keep)));

    // No hard links here: two renames, the first undone when the second fails.
    if (Calls().rename(l.constData(), k.constData()) != 0)
        throw FileOpError(QStringLiteral("%1 could not be renamed to %2: %3")
                              .arg(ShownPath(live), ShownPath(keep), systemError(errno)));
    // Between these two renames the live name does not exist. A failure here tries to give the old
    // file its name back.
    if (Calls().rename(n.constData(), l.constData()) != 0) {
        const int err = errno;
        if (Calls().rename(k.constData(), l.constData()) != 0)
            throw FileOpError(
                QStringLiteral("%1 could not take the place of %2 (%3), and the database could not be "
                               "given its name back: it is now %4. Rename it to %5 before you start "
                               "Quillmere again.")
                    .arg(ShownPath(newFile), ShownPath(live), systemError(err), ShownPath(keep), ShownPath(live)));
        throw FileOpError(QStringLiteral("%1 could not take the place of %2: %3")
                              .arg(ShownPath(newFile), ShownPath(live), systemError(err)));
    }
}

// Returns true if the session's connection is already open on the database file. Otherwise it
// tries to open the file and shows the open error when it cannot.
bool ReopenLive(Session &s)
{
    if (s.Db.isOpen() && SameFile(s.Db.path(), s.DatabasePath))
        return true;
    try {
        s.Db.open(s.DatabasePath);
        return true;
    } catch (const OpenError &e) {
        s.prompter->message(e.message(), Prompter::Icon::Exclamation);
        return false;
    }
}

// The more specific types are tested first, so each error gives the message written for the user
// where it has one.
QString Describe(const std::exception &e)
{
    if (auto f = dynamic_cast<const FileOpError *>(&e))
        return f->message();
    if (auto o = dynamic_cast<const OpenError *>(&e))
        return o->message();
    if (auto d = dynamic_cast<const DbError *>(&e))
        return d->userText();
    return QString::fromLocal8Bit(e.what());
}

// A copy not marked placed() is removed with its journal when the Replacement goes away.
Replacement::~Replacement()
{
    if (!m_temp.isEmpty())
        RemoveCopy(m_temp);
}

// Copies of this tag left by an earlier run are removed before a new name is chosen and
// remembered.
QString Replacement::makeTemp(const QString &target, const QString &tag)
{
    RemoveStaleTemps(target, tag);
    m_temp = TempPathBeside(target, tag);
    return m_temp;
}

// The temporary now has the target's name, so the destructor must not remove it.
void Replacement::placed()
{
    m_temp.clear();
    m_placed = true;
}

// The half-made copy is removed and the live database reopened before the message is shown. The
// message depends on whether the copy was already placed.
void Replacement::reportFailure(const std::exception &e, const QString &notDone, const QString &unchanged,
                                const QString &unfinished)
{
    if (!m_temp.isEmpty()) {
        RemoveCopy(m_temp);
        m_temp.clear();
    }
    ReopenLive(m_s);
    const QString why = QStringLiteral(":\r\n") + Describe(e);
    const QString text = m_placed ? unfinished + why : notDone + why + QStringLiteral("\r\n\r\n") + unchanged;
    QString details;
    if (auto f = dynamic_cast<const FileOpError *>(&e))
        details = f->details();
    else if (auto d = dynamic_cast<const DbError *>(&e))
        details = d->details();
    if (details.isEmpty())
        m_s.prompter->message(text, Prompter::Icon::Exclamation);
    else
        m_s.prompter->detailedMessage(text, details, Prompter::Icon::Exclamation);
}

// Returns false, after telling the user the outcome, when the file now under the database's name
// will not open.
bool Replacement::openReplaced(const QString &kept, const QString &what)
{
    try {
        m_s.Db.open(m_s.DatabasePath);
        return true;
    } catch (const OpenError &e) {
        // The new file was checked a moment ago; should it still not open, the database it
        // replaced goes back in its place.
        QString outcome;
        try {
            Replace(kept, m_s.DatabasePath);
            m_s.Db.open(m_s.DatabasePath);
            outcome = QStringLiteral("Your previous database has been put back and is in use.");
        } catch (const std::exception &) {
            outcome = QStringLiteral("Your previous database is kept as %1.").arg(ShownPath(kept));
        }
        m_s.prompter->message(QStringLiteral("The ") + what + QStringLiteral(" database could not be opened:\r\n") +
                                  e.message() + QStringLiteral("\r\n\r\n") + outcome,
                              Prompter::Icon::Exclamation);
        return false;
    }
}

// When both paths exist they are compared by device and inode, so hard links and symbolic links
// count as the same file.
bool SameFile(const QString &a, const QString &b)
{
    struct stat sa {
    }, sb{};
    const bool ea = ::stat(QFile::encodeName(a).constData(), &sa) == 0;
    const bool eb = ::stat(QFile::encodeName(b).constData(), &sb) == 0;
    if (ea && eb)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // For a path that does not exist, only its folder is canonicalized. For example, a new file in
    // a linked folder matches the same name in the folder the link points to.
    auto resolved = [](const QString &p) {
        const QFileInfo info(p);
        QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (dir.isEmpty())
            dir = info.absolutePath();
        return QDir::cleanPath(dir + QLatin1Char('/') + info.fileName());
    };
    return resolved(a) == resolved(b);
}

// Each of the three companion files is removed if present. The first one that cannot be removed
// stops the loop with an error.
void RemoveLeftoverJournal(const QString &dbPath)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString p = dbPath + QLatin1String(suffix);
        if (QFileInfo::exists(p) && !QFile::remove(p))
            throw FileOpError(QStringLiteral("%1 could not be removed.").arg(ShownPath(p)));
    }
}

} // namespace DatabaseFiles
} // namespace quill
