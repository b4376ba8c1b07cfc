/*
 * Turns stored donor fields into the texts that lists and prompts show: the initials of the first
 * names, the "Surname, Title I N" name and the one-line address. Each formatter has a plain-text
 * form and a QSqlRecord form that reads the named columns, with null read as empty text.
 * DonorDisplayName fetches one donor's three name fields through a cached statement.
 */
#include "engine/donors/DonorNames.h"
#include "engine/core/Database.h"

namespace quill {

// Scans once, treating the character after any space as a word start, so runs of spaces are
// skipped. For example, "  john  paul" gives "J P".
QString Initials(const QString &text)
{
    QString out;
    bool atWordStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u' ') {
            atWordStart = true;
            continue;
        }
        if (!atWordStart)
            continue;
        atWordStart = false;
        if (!out.isEmpty())
            out += u' ';
        // A letter may be two UTF-16 units; keep it whole.
        const qsizetype len = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        out += text.mid(i, len).toUpper();
    }
    return out;
}

QString FormatDonorName(const QString &title, const QString &surname, const QString &firstNames)
{
    return surname + QStringLiteral(", ") + title + u' ' + Initials(firstNames);
}

// A null column reads as empty text, so the formatters treat a missing value and an empty one
// alike.
static QString text(const QSqlRecord &row, const char *name)
{
    const QVariant v = row.value(QLatin1String(name));
    return v.isNull() ? QString() : v.toString();
}

QString FormatDonorName(const QSqlRecord &row)
{
    return FormatDonorName(text(row, "Title"), text(row, "Surname"), text(row, "First Names"));
}

// For example, ("1 High St", "", "Flat 2", "Leeds", "LS1 1AA") gives "1 High St, Flat 2, Leeds
// LS1 1AA". An empty town and postcode still leave the two spaces.
QString FormatAddress(const QString &line1, const QString &line2, const QString &line3, const QString &town,
                      const QString &postcode)
{
    QString out;
    for (const QString *line : {&line1, &line2, &line3})
        if (!line->isEmpty())
            out += *line + QStringLiteral(", ");
    return out + town + QStringLiteral("  ") + postcode;
}

QString FormatAddress(const QSqlRecord &row)
{
    return FormatAddress(text(row, "Address Line 1"), text(row, "Address Line 2"), text(row, "Address Line 3"),
                         text(row, "Town or County"), text(row, "PostCode"));
}

QString DonorDisplayName(Database &db, qint32 donor)
{
    // The cached statement is reused on every call. finish() below releases its results whether or
    // not a row was found.
    QSqlQuery &q =
        db.cached(QStringLiteral("SELECT [Surname],[First Names],[Title] FROM [Donors] WHERE [Donor Number] = ?"));
    db.run(q, {donor});
    QString out;
    if (q.next())
        out = FormatDonorName(q.value(2).toString(), q.value(0).toString(), q.value(1).toString());
    q.finish();
    return out;
}

} // namespace quill
