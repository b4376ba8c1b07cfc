#pragma once
#include <QString>
#include <QStringList>
#include <atomic>

namespace quill::DatabaseFiles {

// The full check of a database file, as SQLite's integrity_check makes it, in SQLite's words.
//
// integrity_check compares each index with its table by searching the index once for every row:
// on a million donations with five indexes that is five million searches, over three seconds,
// most of a restore. Here every page is checked as before (quick_check), and each index is read
// once in its own order, and each table once, on two threads, each with a connection of its own:
// an index matches its table when it holds as many entries as the table has rows for it (counted
// from its pages, so that nothing the reading skipped is missed), the two give the same sum of
// row fingerprints, its entries rise strictly in the index's order, and a unique index repeats
// no key. Whatever cannot be read that way (an index on an expression, a collation of our own, a
// filter other than a plain comparison of one field) is left to SQLite's own check of its table,
// and so is any table where a difference is found: the findings are always SQLite's words.
struct FullCheckResult {
    QStringList findings;        // {"ok"} when sound
    QStringList checkedBySqlite; // the tables SQLite's own check was run on
    bool cancelled = false;      // stopped by `cancel`: the findings say nothing
};
// `cancel`, when given and set, stops the check soon after (any thread may set it).
FullCheckResult FullCheck(const QString &path, int limit = 10, const std::atomic_bool *cancel = nullptr);

} // namespace quill::DatabaseFiles
