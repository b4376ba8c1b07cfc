#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

class QIODevice;

namespace quill {

// A mail-merge data file: every field quoted, a quote inside a value doubled,
// lines ending CR LF, written in UTF-8. Dates in the short form dd/mm/yyyy;
// a value with no value gives "".
class CsvWriter {
public:
    explicit CsvWriter(QIODevice *device) : m_device(device) {}
    void WriteCsvField(const QVariant &value, bool more);
    bool ok() const { return m_ok; }
    static QByteArray Field(const QVariant &value);
    // A text already in UTF-8, as Field writes it, added to the end of `out` (for big files, where
    // a QVariant and a QString a value cost too much).
    static void AppendField(QByteArray &out, QByteArrayView utf8);

private:
    QIODevice *m_device;
    bool m_ok = true;
};

} // namespace quill
