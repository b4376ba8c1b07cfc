#pragma once

class QSqlDatabase;
struct sqlite3;

namespace quill {

// SQLite's own handle of a Qt connection, for the few reads that must not pay for a QString or
// a QVariant per value (lists of the whole register). Null when the driver is not SQLite's.
sqlite3 *RawConnection(const QSqlDatabase &db);

} // namespace quill
