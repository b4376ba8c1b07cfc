#pragma once
// Plain SQLite, for the benchmark's baselines: the same work done without the engine, through
// the engine's own small helper for plain SQLite (a failure stops the benchmark with SQLite's words).
#include "engine/core/RawSqlite.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <sqlite3.h>

namespace quill::bench {

struct Raw {
    RawSqlite::Connection connection;
    sqlite3 *db = nullptr;
    explicit Raw(const QString &path)
        : connection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                     QStringLiteral("cannot open the baseline's file")),
          db(connection.handle())
    {
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=FULL");
    }
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK)
            qFatal("%s: %s", sql, err);
    }
    // Steps a statement with dates bound as text, reading every column of every row.
    qint64 rows(const char *sql, const QList<QDate> &dates)
    {
        QStringList binds;
        for (const QDate &d : dates)
            binds << d.toString(Qt::ISODate);
        RawSqlite::Statement st(db, QString::fromUtf8(sql), QStringLiteral("baseline statement failed"), binds);
        qint64 n = 0;
        while (st.next()) {
            ++n;
            for (int c = 0; c < sqlite3_column_count(st.get()); ++c)
                sqlite3_column_text(st.get(), c);
        }
        return n;
    }
};

} // namespace quill::bench
