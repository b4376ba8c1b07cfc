#include "engine/core/DatabaseLock.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

namespace {

// The process holding an flock() of the file (from the kernel's table of locks), or 0.
qint64 FlockHolder(const struct stat &st)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the device in hex, the file number.
    const QString key = QStringLiteral("%1:%2:%3")
                            .arg(qulonglong(major(st.st_dev)), 2, 16, QLatin1Char('0'))
                            .arg(qulonglong(minor(st.st_dev)), 2, 16, QLatin1Char('0'))
                            .arg(qulonglong(st.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 6 && f[1] == "FLOCK" && QString::fromLatin1(f[5]) == key && f[0] != "->")
            return f[4].toLongLong();
    }
    return 0;
}

} // namespace

DatabaseLock::Outcome DatabaseLock::takeOnFile()
{
    if (m_fileLock >= 0)
        return Outcome::Locked;
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // A file not made yet is locked once it is (tryLock again); a file that cannot be read is
    // refused when it is opened, with its own message. The lock beside it stands either way.
    if (fd < 0)
        return Outcome::Locked;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fileLock = fd;
        return Outcome::Locked;
    }
    const int err = errno;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (err != EWOULDBLOCK)
        return Outcome::Locked; // a file system without such locks: the lock beside the file stands
    m_pid = known ? FlockHolder(st) : 0;
    m_host.clear();
    m_app.clear();
    return Outcome::HeldByOther;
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
    case QLockFile::PermissionError: return Outcome::NoPermission;
    default: return Outcome::Failed;
    }
}

DatabaseLock::Outcome DatabaseLock::tryLock()
{
    Outcome o = take(m_beside, LockPath(m_path));
    if (o == Outcome::Locked)
        o = takeOnFile();
    if (o != Outcome::Locked)
        unlock();
    return o;
}

void DatabaseLock::unlock()
{
    if (m_fileLock >= 0)
        ::close(m_fileLock); // the flock() goes with the descriptor
    m_fileLock = -1;
    if (m_beside)
        m_beside->unlock();
    m_beside.reset();
}

QString DatabaseLock::heldText() const
{
    const QString shown = QDir::toNativeSeparators(m_path);
    if (m_pid > 0 && !m_app.isEmpty())
        return QStringLiteral("The database %1 is in use by another copy of Quillmere (process %2, \"%3\", on %4). "
                              "Close that copy first.")
            .arg(shown)
            .arg(m_pid)
            .arg(m_app, m_host);
    if (m_pid > 0)
        return QStringLiteral("The database %1 is in use by another copy of Quillmere (process %2). "
                              "Close that copy first.")
            .arg(shown)
            .arg(m_pid);
    return QStringLiteral("The database %1 is in use by another copy of Quillmere. Close that copy first.").arg(shown);
}

} // namespace quill
