/*
 * Mounts a tmpfs of a fixed size over the object's temporary folder, so writes there run out of
 * space at a known point, and unmounts it when the object is destroyed. Mounting needs privileges;
 * on failure errno is kept, so a test can tell missing rights from a real error.
 */
#include "tests/support/SmallDisk.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace quill::test {

SmallDisk::SmallDisk(qint64 bytes)
{
    // The size is in bytes; mode 0700 limits the mounted folder to its owner.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0)
        m_mounted = true;
    else
        m_errno = errno;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallDisk::notPermitted() const
{
    // EPERM and EACCES mean the process lacks the rights to mount; any other errno is a real
    // error.
    return m_errno == EPERM || m_errno == EACCES;
}

QString SmallDisk::error() const
{
    return QString::fromLocal8Bit(std::strerror(m_errno));
}

} // namespace quill::test
