#pragma once
#include "engine/core/CsvWriter.h"
#include <QBuffer>
#include <QSaveFile>
#include <QStringList>

namespace quill {

// A mail-merge data file being written: a header line of field names, then lines of fields,
// each field quoted (a quote inside doubled), CR LF line ends, UTF-8 with a byte-order mark
// (so programs that guess a character set read it as UTF-8). Written through a
// temporary file that replaces the target only when every byte is on disk, so a failure (a
// full disk, a folder that cannot be written to) leaves whatever was there before and says why.
class MailMergeFile {
public:
    MailMergeFile(const QString &path, const QStringList &header);

    // False when the file cannot be made; error() says why.
    bool open();
    // Writes one field; the last field of a line ends it.
    void field(const QVariant &value, bool last = false);
    // Puts the file in place. False when anything failed; error() says why.
    bool commit();
    QString error() const { return m_error; }
    // False once a write has failed: the rest of the lines need not be gathered.
    bool ok() const { return m_ok && m_csv.ok(); }

private:
    bool flush();

    QSaveFile m_file;
    QStringList m_header;
    QBuffer m_buffer;
    CsvWriter m_csv{&m_buffer};
    QString m_error;
    bool m_ok = false;
};

} // namespace quill
