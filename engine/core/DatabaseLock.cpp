#include "engine/core/DatabaseLock.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <sys/stat.h>

namespace quill {

QString ResolveDatabasePath(const QString &path)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath(); // empty for a missing file or a dangling link
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

DatabaseLock::DatabaseLock(QString databasePath) : m_path(std::move(databasePath)) {}

DatabaseLock::~DatabaseLock()
{
    unlock();
}

QString DatabaseLock::LockPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

QString DatabaseLock::FileKeyLockPath(const QString &databasePath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(databasePath).constData(), &st) != 0)
        return {};
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quillmere-%1-%2.lock")
                                               .arg(qulonglong(st.st_dev), 0, 16)
                                               .arg(qulonglong(st.st_ino), 0, 16));
}

DatabaseLock::Outcome DatabaseLock::take(std::unique_ptr<QLockFile> &lock, const QString &path)
{
    if (lock)
        return Outcome::Locked;
    auto candidate = std::make_unique<QLockFile>(path);
    candidate->setStaleLockTime(0); // only a lock whose process has gone is stale, however old
    if (candidate->tryLock(0)) {
        lock = std::move(candidate);
        return Outcome::Locked;
    }
    switch (candidate->error()) {
    case QLockFile::LockFailedError:
        if (!candidate->getLockInfo(&m_pid, &m_host, &m_app)) {
            m_pid = 0;
            m_host.clear();
            m_app.clear();
        }
        return Outcome::HeldByOther;
    case QLockFile::PermissionError:
        return Outcome::NoPermission;
    default:
        return Outcome::Failed;
    }
}

DatabaseLock::Outcome DatabaseLock::tryLock()
{
    Outcome o = take(m_beside, LockPath(m_path));
    if (o == Outcome::Locked) {
        const QString keyed = FileKeyLockPath(m_path);
        // Without a temporary folder to write in, the lock beside the file still stands.
        if (!keyed.isEmpty() && take(m_keyed, keyed) == Outcome::HeldByOther)
            o = Outcome::HeldByOther;
    }
    if (o != Outcome::Locked)
        unlock();
    return o;
}

void DatabaseLock::unlock()
{
    if (m_keyed)
        m_keyed->unlock();
    m_keyed.reset();
    if (m_beside)
        m_beside->unlock();
    m_beside.reset();
}

QString DatabaseLock::heldText() const
{
    const QString shown = QDir::toNativeSeparators(m_path);
    if (m_pid > 0)
        return QStringLiteral("The database %1 is in use by another copy of Quillmere (process %2, \"%3\", on %4). "
                              "Close that copy first.")
            .arg(shown).arg(m_pid).arg(m_app, m_host);
    return QStringLiteral("The database %1 is in use by another copy of Quillmere. Close that copy first.").arg(shown);
}

} // namespace quill
