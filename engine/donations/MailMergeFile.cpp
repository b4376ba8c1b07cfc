#include "engine/donations/MailMergeFile.h"

namespace quill {

namespace {
// Lines are gathered in memory and written in pieces this large: few system calls, and a
// failed write still carries the system's reason (a buffered file would report it only as an
// unknown error when closed).
constexpr qint64 kChunk = 1 << 16;
} // namespace

MailMergeFile::MailMergeFile(const QString &path, const QStringList &header) : m_file(path), m_header(header) {}

bool MailMergeFile::open()
{
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && m_buffer.open(QIODevice::ReadWrite);
    if (!m_ok) {
        m_error = m_file.errorString();
        return false;
    }
    // The byte-order mark tells a word processor's mail merge and a spreadsheet that the file
    // is UTF-8; without it they read "Ó Briain" in the desktop's old character set.
    m_buffer.write("\xEF\xBB\xBF", 3);
    for (int i = 0; i < m_header.size(); ++i)
        field(m_header[i], i + 1 == m_header.size());
    return true;
}

void MailMergeFile::field(const QVariant &value, bool last)
{
    m_csv.WriteCsvField(value, !last);
    if (last && m_buffer.size() >= kChunk)
        flush();
}

bool MailMergeFile::flush()
{
    if (!m_ok)
        return false;
    // A write that only part fits (the disk filling up) is followed by one that fails with
    // the system's reason.
    const QByteArray &bytes = m_buffer.data();
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            m_error = m_file.errorString();
            m_ok = false;
            break;
        }
        done += n;
    }
    m_buffer.buffer().clear();
    m_buffer.seek(0);
    return m_ok;
}

bool MailMergeFile::commit()
{
    if (flush() && m_csv.ok() && m_file.commit())
        return true;
    if (m_error.isEmpty())
        m_error = m_file.errorString();
    m_file.cancelWriting();
    return false;
}

} // namespace quill
