#include "engine/donations/MailMergeFile.h"
#include "engine/core/ReportRunner.h"

namespace quill {

namespace {
// Lines are gathered in memory and written in pieces this large: few system calls, and a
// failed write still carries the system's reason.
constexpr qint64 kChunk = 1 << 16;
} // namespace

MailMergeFile::MailMergeFile(WholeFile &out, const QStringList &header) : m_out(out)
{
    m_buffer.open(QIODevice::ReadWrite);
    // The byte-order mark tells a word processor's mail merge and a spreadsheet that the file
    // is UTF-8; without it they read "Ó Briain" in the desktop's old character set.
    m_buffer.write("\xEF\xBB\xBF", 3);
    for (int i = 0; i < header.size(); ++i)
        field(header[i], i + 1 == header.size());
}

bool MailMergeFile::ok() const
{
    return m_out.ok() && m_csv.ok();
}

void MailMergeFile::field(const QVariant &value, bool last)
{
    m_csv.WriteCsvField(value, !last);
    if (last && m_buffer.size() >= kChunk)
        flush();
}

bool MailMergeFile::flush()
{
    m_out.write(m_buffer.data());
    m_buffer.buffer().clear();
    m_buffer.seek(0);
    return m_out.ok();
}

bool MailMergeFile::finish()
{
    if (!m_csv.ok())
        m_out.fail(QStringLiteral("a line could not be put together"));
    return flush();
}

} // namespace quill
