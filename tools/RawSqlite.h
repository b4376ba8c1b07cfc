#pragma once
// Plain SQLite, for the benchmark's baselines: the same work done without the engine.
#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <sqlite3.h>

namespace quill::bench {

struct Raw {
    sqlite3 *db = nullptr;
    explicit Raw(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=FULL");
    }
    ~Raw() { sqlite3_close(db); }
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK)
            qFatal("%s: %s", sql, err);
    }
    // Steps a statement with dates bound as text, reading every column of every row.
    qint64 rows(const char *sql, const QList<QDate> &dates)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(db));
        for (int i = 0; i < dates.size(); ++i) {
            const QByteArray d = dates[i].toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(st, i + 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        }
        qint64 n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++n;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
        }
        sqlite3_finalize(st);
        return n;
    }
};

} // namespace quill::bench
