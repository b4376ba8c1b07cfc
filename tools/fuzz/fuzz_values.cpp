// libFuzzer harness for the readers of what people type and the writer of mail-merge
// fields. Built and run by scripts/fuzz (clang only; not part of the normal build).
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include "engine/core/CsvWriter.h"
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // An amount that reads reads back the same from its own plain form.
    if (const auto m = quill::Money::parse(text)) {
        const std::int64_t u = m->units();
        const std::int64_t a = u < 0 ? -u : u;
        const QString exact = (u < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10000) + u'.'
                            + QString::number(a % 10000).rightJustified(4, u'0');
        const auto back = quill::Money::parse(exact);
        if (!back || back->units() != u)
            std::abort();
        if (!quill::Money::parse(m->format()))
            std::abort();
    }

    // A date that reads reads back the same from each display form.
    if (const auto d = quill::ParseDate(text)) {
        for (const QString &pattern : {quill::kShortDateFormat, quill::kLongDateFormat}) {
            const auto back = quill::ParseDate(quill::FormatDate(*d, pattern));
            if (!back || *back != *d)
                std::abort();
        }
    }

    // A quoted field always undoes to the value it was given.
    const QByteArray field = quill::CsvWriter::Field(text);
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        std::abort();
    QByteArray inner = field.mid(1, field.size() - 2);
    if (inner.replace("\"\"", "\"") != text.toUtf8())
        std::abort();
    return 0;
}
