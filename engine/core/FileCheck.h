#pragma once
#include <QString>
#include <QStringList>
#include <atomic>

namespace quill {

// The whole database file read back and checked by the engine (every page of every table and
// index), through a read-only connection of its own:
// opening reads only the catalogue, so damage in the data pages would otherwise show only
// when something (a backup, say) reads them. Runs on any thread; changes nothing.
struct FileCheckResult {
    bool completed = false;   // false: stopped by `cancel`, or the file could not be opened
    QStringList problems;     // what the engine found wrong; empty when the file is sound
};
FileCheckResult CheckWholeFile(const QString &path, const std::atomic_bool *cancel = nullptr);

// What the user is told when the check finds damage: what it means and what to do.
QString DamagedFileText(const QString &path);

} // namespace quill
