#include "engine/core/PdfFile.h"
#include "engine/core/PrintSurface.h"
#include "engine/core/ShownPath.h"
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quill {

namespace {

QString SystemReason(int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return QStringLiteral("there is not enough space on the disk");
    return QString::fromLocal8Bit(std::strerror(err));
}

// Less room than this left on the disk of a PDF that failed: the disk filled up.
constexpr qint64 kNearlyFull = 1024 * 1024;

bool DiskNearlyFull(const QString &path)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) != 0)
        return false;
    return qint64(st.f_bavail) * qint64(st.f_frsize) < kNearlyFull;
}

} // namespace

PdfFileInMaking::PdfFileInMaking(const QString &target) : m_target(QFileInfo(target).absoluteFilePath())
{
    const QFileInfo info(m_target);
    for (int attempt = 0;; ++attempt) {
        const QString candidate =
            info.absolutePath() + QStringLiteral("/.") + info.completeBaseName() + u'.' +
            QString::number(QRandomGenerator::global()->bounded(0x1000000), 16).rightJustified(6, u'0') +
            QStringLiteral(".pdf");
        // 0666: the umask makes it the mode every other file the user saves gets.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // A file it replaces keeps its mode (one the user made private stays so).
            struct stat existing {};
            if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
                ::fchmod(fd, existing.st_mode & 07777);
            ::close(fd);
            m_temp = candidate;
            return;
        }
        if (errno != EEXIST || attempt > 100)
            throw PrintError(
                QStringLiteral("The file %1 cannot be written: %2").arg(ShownPath(m_target), SystemReason(errno)));
    }
}

PdfFileInMaking::~PdfFileInMaking()
{
    discard();
}

void PdfFileInMaking::discard()
{
    if (m_temp.isEmpty())
        return;
    ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
}

QString PdfFileInMaking::failureText(const QString &why) const
{
    // Asked while the file still takes its room: a full disk shows as one.
    const QString reason = DiskNearlyFull(m_temp.isEmpty() ? m_target : m_temp)
                               ? QStringLiteral("there is not enough space on the disk")
                               : why;
    return QStringLiteral("The PDF file %1 could not be written whole: %2. Nothing was saved under that name, and an "
                          "earlier file of that name is unchanged. Make room on the disk or choose another folder, "
                          "then print again.")
        .arg(ShownPath(m_target), reason);
}

void PdfFileInMaking::fail(const QString &why)
{
    const QString text = failureText(why);
    discard();
    throw PrintError(text);
}

void PdfFileInMaking::place(const QString &writeError, qint64 bytesWritten)
{
    if (m_temp.isEmpty())
        fail(QStringLiteral("the file in the making has gone"));
    if (!writeError.isEmpty())
        fail(writeError);
    const QByteArray temp = QFile::encodeName(m_temp);
    {
        const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            fail(SystemReason(errno));
        struct stat st {};
        const bool sized = ::fstat(fd, &st) == 0;
        // Some file systems tell of a write that failed only here.
        const int synced = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        if (synced != 0)
            fail(SystemReason(err));
        if (!sized || (bytesWritten >= 0 && qint64(st.st_size) != bytesWritten))
            fail(QStringLiteral("the file on the disk is not as long as what was written"));
    }
    const QString defect = PdfDefect(m_temp);
    if (!defect.isEmpty())
        fail(defect);
    if (::rename(temp.constData(), QFile::encodeName(m_target).constData()) != 0)
        fail(SystemReason(errno));
    m_temp.clear();
    // The rename on disk too; a folder that cannot be synced still has the file.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

QString PdfDefect(const QString &path)
{
    const QString cut = QStringLiteral("the file was cut short");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    const qint64 size = f.size();
    constexpr qint64 kTail = 1024;
    if (size < 16 || !f.seek(std::max<qint64>(0, size - kTail)))
        return cut;
    const QByteArray tail = f.read(kTail);
    // "startxref", the offset, "%%EOF", and nothing after it but line ends.
    const qsizetype eof = tail.lastIndexOf("%%EOF");
    if (eof < 0 || !tail.mid(eof + 5).trimmed().isEmpty())
        return cut;
    const qsizetype start = tail.lastIndexOf("startxref", eof);
    if (start < 0)
        return cut;
    bool ok = false;
    const qint64 xref = tail.mid(start + 9, eof - start - 9).trimmed().toLongLong(&ok);
    // The table must be where the end says: a piece missing from the middle moves it.
    if (!ok || xref <= 0 || xref >= size || !f.seek(xref) || f.read(4) != "xref")
        return QStringLiteral("a part of the file is missing");
    return {};
}

} // namespace quill
