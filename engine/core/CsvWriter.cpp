#include "engine/core/CsvWriter.h"
#include "engine/core/Dates.h"
#include <QIODevice>

namespace quill {

QByteArray CsvWriter::Field(const QVariant &value)
{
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

void CsvWriter::WriteCsvField(const QVariant &value, bool more)
{
    QByteArray bytes = Field(value);
    bytes += more ? QByteArrayLiteral(",") : QByteArrayLiteral("\r\n");
    if (m_device->write(bytes) != bytes.size())
        m_ok = false;
}

} // namespace quill
