/*
 * Reads query results row by row straight from a Database's own SQLite connection: the constructor
 * prepares the statement once, next() steps it, the column readers look at the current row, and
 * the destructor finalizes it.
 */
#include "engine/core/Database.h"
#include "engine/core/RawSqlite.h"
#include <sqlite3.h>

namespace quill {

RowStream::RowStream(Database &db, const QString &sql) : m_sql(sql)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("The database is not open"), sql);
    sqlite3 *conn = RawSqlite::HandleOf(db);
    if (!conn)
        throw DbError(QStringLiteral("The database connection cannot be read directly"), sql);
    m_stmt = RawSqlite::Prepare(conn, sql, QStringLiteral("The database refused a statement"));
}

RowStream::~RowStream()
{
    sqlite3_finalize(m_stmt);
}

bool RowStream::next()
{
    return RawSqlite::Step(m_stmt, m_sql, QStringLiteral("A database operation failed"));
}

qint64 RowStream::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString RowStream::text(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The length comes from sqlite3_column_bytes after the text call, so text holding zero bytes
    // is read whole; a NULL gives an empty QString.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

bool RowStream::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

RowStream::Kind RowStream::kind(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Real;
    case SQLITE_TEXT: return Kind::Text;
    case SQLITE_BLOB: return Kind::Blob;
    default: return Kind::Null;
    }
}

QByteArrayView RowStream::bytes(int column) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The view points into SQLite's own buffer, which holds only until the next step or the
    // stream's destruction; copy it to keep it.
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

} // namespace quill
