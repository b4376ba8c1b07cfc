#pragma once
// Plain SQLite beside Qt SQL, in one place: the connection under a Database, a connection of
// its own, and a statement stepped by hand. For the reads where Qt SQL's boxing of every value
// costs (the big lists, the full check of a file) and for the benchmark's baselines. Every
// failure is a DbError with SQLite's own words and result code, under the message the caller
// gives.
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace quill {

class Database;

namespace RawSqlite {

// The SQLite connection under an open Database (Qt's driver hands it out; the plugin and this
// program share the one system SQLite library); nullptr when there is none.
sqlite3 *HandleOf(const Database &db);

// A connection of its own to `path` (sqlite3_open_v2's flags), closed with the object; when the
// file cannot be opened, a DbError with `failure` as its message.
class Connection {
public:
    Connection(const QString &path, int flags, const QString &failure);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// A statement prepared on `db` with its texts bound in order (a DbError with `refused` as its
// message when SQLite refuses it), and one step of it: true for a row, false at the end, and a
// DbError with `failure` as its message when it fails. The caller finalizes the statement.
sqlite3_stmt *Prepare(sqlite3 *db, const QString &sql, const QString &refused, const QStringList &binds = {});
bool Step(sqlite3_stmt *st, const QString &sql, const QString &failure);

// One statement, prepared on `db` with its texts bound in order, finalized with the object. A
// statement SQLite refuses, or a step that fails, is a DbError with `failure` as its message
// (the refusal with `refused`, when given).
class Statement {
public:
    Statement(sqlite3 *db, const QString &sql, const QString &failure, const QStringList &binds = {},
              const QString &refused = {});
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool next(); // true while there is a row
    sqlite3_stmt *get() const { return m_st; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_st, column); }
    QString text(int column) const; // no value reads as the empty text

private:
    QString m_sql, m_failure;
    sqlite3_stmt *m_st = nullptr;
};

} // namespace RawSqlite
} // namespace quill
