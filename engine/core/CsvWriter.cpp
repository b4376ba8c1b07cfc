/*
 * Writes CSV one quoted field at a time to a device. Field and AppendField wrap the text in double
 * quotes and double each quote inside it. WriteCsvField ends each field with a comma or CRLF.
 * After a short write m_ok stays false.
 */
#include "engine/core/CsvWriter.h"
#include "engine/core/Dates.h"
#include <QIODevice>

namespace quill {

QByteArray CsvWriter::Field(const QVariant &value)
{
    // Null and invalid values both give an empty quoted field.
    if (value.isNull() || !value.isValid())
        return QByteArrayLiteral("\"\"");
    QString t;
    if (value.typeId() == QMetaType::QDate)
        t = FormatDate(value.toDate(), kShortDateFormat);
    else
        t = value.toString();
    t.replace(u'"', QStringLiteral("\"\""));
    return '"' + t.toUtf8() + '"';
}

void CsvWriter::AppendField(QByteArray &out, QByteArrayView utf8)
{
    out += '"';
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '"') {
            // For a"b, this copies a" and adds a second quote, so the output is "a""b".
            out.append(utf8.sliced(from, i + 1 - from));
            out += '"';
            from = i + 1;
        }
    }
    out.append(utf8.sliced(from));
    out += '"';
}

void CsvWriter::WriteCsvField(const QVariant &value, bool more)
{
    QByteArray bytes = Field(value);
    bytes += more ? QByteArrayLiteral(",") : QByteArrayLiteral("\r\n");
    if (m_device->write(bytes) != bytes.size())
        m_ok = false;
}

} // namespace quill
