#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include "engine/core/QuillError.h"

namespace quill {

class Database;
class Prompter;
struct Session;

// A file operation on a database copy that failed, worded for the user; what SQLite itself
// said, if anything, is kept apart for the message box's details.
class FileOpError : public QuillError {
public:
    explicit FileOpError(const QString &message, const QString &details = {}) : QuillError(message, details) {}
    QString message() const { return userText(); }
};

// Tells a failure to the user: the plain text, with the technical details in the box's details
// section when the failure carries any.
void ReportFileOpError(Prompter &p, const QString &text, const FileOpError &e);

// The pieces from which backup, restore and rebuild are made. A database file is only ever
// replaced by a complete, checked and synced copy, moved into place by one rename: a crash or
// a full disk at any moment leaves the old file or the new one, never a mix and never nothing.
// None of these opens a database file with anything but SQLite while a connection is open on
// it (on Linux a second descriptor on the file, once closed, silently drops SQLite's locks).
// What a long copy tells the window while it works (through Session::reportStage).
namespace Stage {
inline const QString Copying = QStringLiteral("Copying the database...");
inline const QString Checking = QStringLiteral("Checking the copy...");
inline const QString SavingBackup = QStringLiteral("Saving the backup to disk...");
inline const QString CheckingBackup = QStringLiteral("Checking the backup file...");
inline const QString CopyingBackup = QStringLiteral("Copying the backup...");
inline const QString KeepingSafetyCopy = QStringLiteral("Keeping a safety copy of your database...");
inline const QString CopyingIntoNew = QStringLiteral("Copying your data into a new database...");
inline const QString CheckingNew = QStringLiteral("Checking the new database...");
inline const QString SavingNew = QStringLiteral("Saving the new database to disk...");
} // namespace Stage

namespace DatabaseFiles {

// The tags of copies in the making (see TempPathBeside): a backup's, a restored copy's and a
// safety copy's. Nothing else is ever named so.
namespace Tag {
inline const QString Partial = QStringLiteral("partial");
inline const QString Restoring = QStringLiteral("restoring");
inline const QString Keeping = QStringLiteral("keeping");
} // namespace Tag

// Rows per table (the engine's own tables left out), keyed by table name in lower case.
using RowCounts = QMap<QString, qint64>;
RowCounts CountRows(Database &db, const QString &schema = QStringLiteral("main"));

// A fresh name in the folder of `target` for a copy in the making: "<target>.<tag>-XXXXXX".
// Nothing of that shape is ever taken for the database itself.
QString TempPathBeside(const QString &target, const QString &tag);
// Removes copies in the making that a crash left beside `target` (and their journals).
void RemoveStaleTemps(const QString &target, const QString &tag);

// Clears what a backup, restore or rebuild killed part-way left in the folders of the
// database and of the working directory: copies in the making ("<name>.partial-…",
// ".restoring-…", ".keeping-…") with their journals, and a name of ours (quillbook.old or a
// safety copy) that is only a second name of the live file, which a kill between the two
// steps of a swap leaves: it holds no copy of anything and would change with the database.
// To be called at start-up, under the program's lock, before the database is opened.
// Returns the paths removed.
QStringList RemoveLeftovers(const Session &s);

// How many other names (hard links) the database file has, once a name of ours that a kill
// left as a second name of it has been dropped. Restore and rebuild give the database a new
// file, which would leave such names showing the old data, so they refuse while there are any.
int OtherNamesOfDatabase(const Session &s);

// Removes a copy in the making with whatever journal the engine kept beside it.
void RemoveCopy(const QString &path);

// A consistent copy of the database open on `db`, written by SQLite to `dest`, which must not
// exist yet. Works on a read-only connection too.
void VacuumInto(Database &db, const QString &dest);
// The same, page for page: no row is read and written again, so it takes a fraction of the
// time; free pages are copied with the rest, as a file copy would. The file is read through the
// connection's own handle under a read transaction (SQLite's backup interface when the
// connection is in a transaction of its own or the file keeps a write-ahead log).
void CopyPages(Database &db, const QString &dest);

// How deep the engine's own check goes. A file from outside (a backup offered for restore,
// the template) gets the full check, indexes against tables. A copy the engine has just
// written from our own open database gets the structural check of every page: it reads the
// whole file back for a fraction of the time, and the row counts below vouch for the content.
enum class Depth { Full, Structure };

// Checks a database (open on `db`, under `schema`): the engine's integrity check, ours by
// application id or by the core tables, and, when given, the rows of every table. The full
// check of `main` reads the file through connections of its own (see FullCheck.h), so `db` must
// hold nothing uncommitted.
void CheckOpenDatabase(Database &db, const QString &schema, const RowCounts *expected, const QString &shownName,
                       Depth depth = Depth::Full);
// Opens `path` read-only and checks it as above; throws FileOpError, which names the file
// `shownName` when given (a copy is spoken of as the file it was copied from).
void CheckDatabaseFile(const QString &path, const RowCounts *expected = nullptr, Depth depth = Depth::Full,
                       const QString &shownName = {});

// fsync of a file (never the live database while it is open) and of a folder.
void SyncFile(const QString &path);
void SyncFolderOf(const QString &path);

// Renames `from` over `to` in one step (replacing `to`); throws FileOpError.
void Replace(const QString &from, const QString &to);
// Puts `newFile` in the place of `live` and keeps the file it replaces as `keep`, which must
// not exist. With hard links the live name never goes missing, even for a moment; without
// them (some file systems) two renames are made and the first is undone when the second fails.
void SwapIn(const QString &newFile, const QString &live, const QString &keep);

// True when both names lead to the same file: the same path spelled another way, a symbolic
// link or a hard link. A name that does not exist yet is compared by its resolved folder.
bool SameFile(const QString &a, const QString &b);

// Removes what a closed connection may have left beside a database: a journal or write-ahead
// log that would otherwise be applied to whatever file takes the name next. Only to be called
// when no connection is open on `dbPath`.
void RemoveLeftoverJournal(const QString &dbPath);

// Puts the live database (Session::DatabasePath) back in use as Db when it is not; tells the
// user and returns false when it cannot be opened.
bool ReopenLive(Session &s);

// What went wrong, in words for the user, from any error these operations throw.
QString Describe(const std::exception &e);

// The steps that every backup, restore and rebuild takes when it fails, in one place: the copy
// in the making is removed, the database is put back in use, and the user is told what holds;
// and, once a new file has taken the database's name, what happens when it will not open.
class Replacement {
public:
    explicit Replacement(Session &s) : m_s(s) {}
    ~Replacement(); // a copy still in the making is removed
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    // A fresh name beside `target` for the copy in the making (stale ones of the same tag
    // removed first), remembered so that a failure removes it.
    QString makeTemp(const QString &target, const QString &tag);
    // The copy has taken its final name: from here on a failure no longer means "unchanged".
    void placed();
    bool isPlaced() const { return m_placed; }

    // Removes the copy in the making, puts the database back in use and tells the user what
    // went wrong: before placed() "<notDone>:", the reason, and `unchanged` (what is as it
    // was); after it "<unfinished>:" and the reason.
    void reportFailure(const std::exception &e, const QString &notDone, const QString &unchanged,
                       const QString &unfinished);

    // Opens the database that has just taken the live name. Should it not open, `kept` (the
    // file it replaced) goes back in its place. `what` names it ("restored", "rebuilt").
    // False, with the user told, when the new database could not be opened.
    bool openReplaced(const QString &kept, const QString &what);

private:
    Session &m_s;
    QString m_temp;
    bool m_placed = false;
};

// The file-system calls that can fail part-way through a swap; tests put failing ones in.
struct FileSystemCalls {
    int (*link)(const char *from, const char *to);
    int (*rename)(const char *from, const char *to);
};
FileSystemCalls &Calls();

} // namespace DatabaseFiles
} // namespace quill
