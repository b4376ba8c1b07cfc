#pragma once
#include "engine/core/CsvWriter.h"
#include <QBuffer>
#include <QStringList>

namespace quill {

class WholeFile;

// A mail-merge data file being written: a header line of field names, then lines of fields,
// each field quoted (a quote inside doubled), CR LF line ends, UTF-8 with a byte-order mark
// (so programs that guess a character set read it as UTF-8). It goes into a WholeFile, which
// replaces the target only when every byte is on disk, so a failure (a full disk, a folder
// that cannot be written to) leaves whatever was there before and says why.
class MailMergeFile {
public:
    // Begins the file in `out` (already open) with the byte-order mark and the header line.
    MailMergeFile(WholeFile &out, const QStringList &header);

    // Writes one field; the last field of a line ends it.
    void field(const QVariant &value, bool last = false);
    // Hands the last lines to the file. False when anything failed; the file's error() says why.
    bool finish();
    // False once a write has failed: the rest of the lines need not be gathered.
    bool ok() const;

private:
    bool flush();

    WholeFile &m_out;
    QBuffer m_buffer;
    CsvWriter m_csv{&m_buffer};
};

} // namespace quill
