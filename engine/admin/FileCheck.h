#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

namespace quill {

class Database;

// The whole database file read back and checked by the engine, as fully as SQLite's
// integrity_check does (every page of every table and index, and every index against its
// table; see FullCheck.h), through read-only connections of its own: opening reads only the
// catalogue, so damage in the data pages, or a record changed under its index, would otherwise
// show only when something (a backup, a claim's totals) reads them. Runs on any thread;
// changes nothing. A check that finds the file sound, and the file unchanged from its start to
// its end, is remembered for that state of the file (see KnownSound).
struct FileCheckResult {
    bool completed = false; // false: stopped by `cancel`, or the file could not be opened
    QStringList problems;   // what the engine found wrong; empty when the file is sound
};
FileCheckResult CheckWholeFile(const QString &path, const std::atomic_bool *cancel = nullptr);

// What the user is told when the check finds damage: what it means and what to do.
QString DamagedFileText(const QString &path);

// One state of a database file: which file it is (device and number), its size and time of
// change, and the change counter SQLite keeps in its header and raises with every transaction
// that writes. Any write, by this program or any other, gives another state.
struct FileState {
    quint64 device = 0, inode = 0;
    qint64 size = 0, modifiedNs = 0;
    quint32 changeCounter = 0;
    bool operator==(const FileState &) const = default;
};
// The state of the main file of `db`, read through its own connection (never a second
// descriptor on the file, which would drop the connection's locks); nothing when it cannot be.
std::optional<FileState> ReadFileState(Database &db);

// Whether the full check has found the file sound in exactly this state, in this run of the
// program; and the record of it (by CheckWholeFile, or by a backup whose page-for-page copy of
// the file in that state passed the full check).
bool KnownSound(const FileState &state);
void RecordSound(const FileState &state);

} // namespace quill
