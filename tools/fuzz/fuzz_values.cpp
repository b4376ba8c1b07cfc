// The checks every fuzzed input goes through: the readers of what people type (amounts, dates)
// and the writer of mail-merge lines. Built two ways: with libFuzzer by scripts/fuzz (clang, for
// long runs), and with the normal compiler by fuzz_seeded.cpp, which CTest runs on a fixed set
// of seeded inputs so that a broken check fails the build's tests.
#include "engine/core/CsvWriter.h"
#include "engine/core/Dates.h"
#include "engine/core/Money.h"
#include <QBuffer>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

// What the display form of an amount must read back as: rounded to whole pence, halves away
// from zero.
std::int64_t RoundedToPence(std::int64_t units)
{
    const std::int64_t a = units < 0 ? -units : units;
    const std::int64_t pence = a / 100 + (a % 100 >= 50 ? 1 : 0);
    return (units < 0 ? -pence : pence) * 100;
}

void CheckAmount(const QString &text)
{
    const auto m = quill::Money::parse(text);
    if (!m)
        return;
    // An amount that reads reads back the same from its exact plain form...
    const std::int64_t u = m->units();
    const std::int64_t a = u < 0 ? -u : u;
    const QString exact = (u < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10000) + u'.' +
                          QString::number(a % 10000).rightJustified(4, u'0');
    const auto back = quill::Money::parse(exact);
    if (!back || back->units() != u)
        std::abort();
    // ...and as the same amount, to the penny, from its display form (the largest amounts
    // round up past what the reader takes, and are refused rather than misread).
    const std::int64_t pence = RoundedToPence(u);
    const auto shown = quill::Money::parse(m->format());
    if (pence > quill::Money::kMaxUnits || pence < -quill::Money::kMaxUnits ? bool(shown)
                                                                            : !shown || shown->units() != pence)
        std::abort();
}

void CheckDate(const QString &text)
{
    const auto d = quill::ParseDate(text);
    if (!d)
        return;
    // A date that reads reads back the same from each display form.
    for (const QString &pattern : {quill::kShortDateFormat, quill::kLongDateFormat}) {
        const auto back = quill::ParseDate(quill::FormatDate(*d, pattern));
        if (!back || *back != *d)
            std::abort();
    }
}

// Reads one CSV line as a word processor's merge does: quoted fields, doubled quotes inside,
// CR LF at the end. Anything else is a broken line.
bool ReadCsvLine(const QByteArray &line, QList<QByteArray> &fields)
{
    if (!line.endsWith("\r\n"))
        return false;
    qsizetype i = 0;
    const qsizetype end = line.size() - 2;
    for (;;) {
        if (i >= end || line[i] != '"')
            return false;
        QByteArray field;
        for (++i;; ++i) {
            if (i >= end)
                return false;
            if (line[i] == '"') {
                if (i + 1 < end && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            field += line[i];
        }
        fields << field;
        if (i == end)
            return true;
        if (line[i] != ',')
            return false;
        ++i;
    }
}

void CheckCsvLine(const QString &text)
{
    // The input split at '|' gives the fields of one line; each comes back whole, in order.
    const QStringList values = text.split(u'|');
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    quill::CsvWriter w(&buffer);
    for (qsizetype i = 0; i < values.size(); ++i)
        w.WriteCsvField(values[i], i + 1 < values.size());
    QList<QByteArray> fields;
    if (!w.ok() || !ReadCsvLine(buffer.data(), fields) || fields.size() != values.size())
        std::abort();
    for (qsizetype i = 0; i < values.size(); ++i)
        if (fields[i] != values[i].toUtf8())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckAmount(text);
    CheckDate(text);
    CheckCsvLine(text);
    return 0;
}
