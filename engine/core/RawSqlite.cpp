/*
 * Wraps SQLite's C API for reads stepped by hand. HandleOf takes the sqlite3 pointer out of the Qt
 * driver's handle variant, and Connection opens and closes a handle of its own. Prepare and Step
 * turn SQLite result codes into DbError. Statement joins the two functions and keeps the SQL and
 * the message, so that any failing step names both.
 */
#include "engine/core/RawSqlite.h"
#include "engine/core/Database.h"
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>

namespace quill::RawSqlite {

sqlite3 *HandleOf(const Database &db)
{
    const QVariant h = db.handle().driver()->handle();
    // The variant is read as a sqlite3* only when its type name matches exactly; any other driver
    // gives nullptr rather than a misread pointer.
    return (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) ? *static_cast<sqlite3 *const *>(h.data()) : nullptr;
}

Connection::Connection(const QString &path, int flags, const QString &failure)
{
    const QByteArray p = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const int rc = sqlite3_open_v2(p.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails. Its message is more specific
        // than the generic text for the code, and it is closed here because a throwing constructor
        // skips the destructor.
        const QString why = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(failure, {}, why, rc);
    }
}

Connection::~Connection()
{
    sqlite3_close(m_db);
}

sqlite3_stmt *Prepare(sqlite3 *db, const QString &sql, const QString &refused, const QStringList &binds)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray s = sql.toUtf8();
    if (const int rc = sqlite3_prepare_v2(db, s.constData(), int(s.size()), &st, nullptr); rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        throw DbError(refused, sql, why, rc);
    }
    for (int i = 0; i < binds.size(); ++i) {
        const QByteArray b = binds[i].toUtf8();
        // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, because b
        // is freed at the end of each pass.
        sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    return st;
}

bool Step(sqlite3_stmt *st, const QString &sql, const QString &failure)
{
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DbError(failure, sql, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))), rc);
}

Statement::Statement(sqlite3 *db, const QString &sql, const QString &failure, const QStringList &binds,
                     const QString &refused)
    : m_sql(sql), m_failure(failure), m_st(Prepare(db, sql, refused.isEmpty() ? failure : refused, binds))
{
}

Statement::~Statement()
{
    sqlite3_finalize(m_st);
}

bool Statement::next()
{
    return Step(m_st, m_sql, m_failure);
}

QString Statement::text(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column));
    // A NULL column gives a null pointer and reads as empty text. The byte count keeps the whole
    // value without a strlen.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, column)) : QString();
}

} // namespace quill::RawSqlite
