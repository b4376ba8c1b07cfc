#pragma once
#include <QString>
#include <memory>

class QLockFile;

namespace quill {

// The real file behind a database name: symbolic links followed, so that the lock, the
// temporary copies, the renames and the safety copy all happen beside the file itself and a
// link stays a link. A name that leads nowhere yet is returned as it is.
QString ResolveDatabasePath(const QString &path);

// One program at a time per database file. Two locks: one beside the real file, with the
// holder's process number (every name reached through symbolic links meets it, and it holds
// across a restore that puts a new file in place), and one taken on the file itself (an
// flock() of the real file, which belongs to its device and file number), which a second name
// made by a hard link in another folder meets too, whatever temporary folder each program has.
// The flock() is of a kind of its own: it never touches the byte-range locks SQLite keeps on
// the same file. Its descriptor stays open while the lock is held, so the database connection
// must be closed before unlock() (closing a descriptor of a file drops this process's
// byte-range locks on it). Held until unlock() or the end of the object.
class DatabaseLock {
public:
    // `databasePath` should be resolved (ResolveDatabasePath) already.
    explicit DatabaseLock(QString databasePath);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    enum class Outcome { Locked, HeldByOther, NoPermission, Failed };
    // Takes the lock beside the file and, when the file exists, the one keyed to it. Call it
    // again once a missing file has been made, to take the second.
    Outcome tryLock();
    void unlock();

    // Who holds it, after HeldByOther (0 and empty texts when unknown).
    qint64 holderPid() const { return m_pid; }
    QString holderHost() const { return m_host; }
    QString holderApp() const { return m_app; }

    // The lock beside the file: "<database>.lock".
    static QString LockPath(const QString &databasePath);
    // The refusal a second program is shown, in words for the user.
    QString heldText() const;

private:
    Outcome take(std::unique_ptr<QLockFile> &lock, const QString &path);
    Outcome takeOnFile();

    QString m_path;
    std::unique_ptr<QLockFile> m_beside;
    int m_fileLock = -1; // the descriptor holding the flock() of the database file
    qint64 m_pid = 0;
    QString m_host, m_app;
};

} // namespace quill
